// The browser backend of the platform interface (display/Platform.h): the VGA
// rasteriser's picture of the screen on the page's canvas, keys from the
// page's keydown events through the shared key table, and waits that hand the
// page its main thread back. The program's procedures block as they would on
// a PC; while one of them waits, Asyncify unwinds the wasm stack to the page,
// and the page winds it up again when a key comes or the time is up.
//
// The page's side (web/index.html) is reached through Module.page: showFrame,
// showText, sleep, noteWait, beep and ended.
#include <emscripten.h>
#include <unistd.h>

#include <array>
#include <string_view>

#include "display/BlinkClock.h"
#include "display/Display.h"
#include "display/Platform.h"
#include "display/Timeline.h"
#include "display/terminal/Glyphs.h"
#include "display/vga/Vga.h"
#include "display/web/DomKeys.h"

namespace web {
namespace {

using display::Millisecond;
using display::Nanoseconds;

// The issue's files lie in this folder of the in-memory file system, with the
// program file that carries the screens; it is the current directory.
constexpr const char* IssueFolder = "/issue";
constexpr std::string_view ProgramFile = "/issue/lantern";

// The BIOS keyboard buffer holds 15 keys; a key pressed when it is full is lost.
constexpr std::size_t KeyBufferRoom = 15;

// Room for the page to hand over a keydown's key and code names, each NUL-terminated.
constexpr std::size_t KeyNameRoom = 32;

// The text mirror: 25 rows of up to 80 characters of up to 3 UTF-8 bytes, each row ended by a line feed.
constexpr std::size_t MirrorRowRoom = display::ScreenColumns * 3 + 1;

struct Page {
  bool Started = false;
  Nanoseconds Epoch = 0;  // the card's blink counters start here
  display::WaitTimeline Timeline;
  std::array<platform::Key, KeyBufferRoom> Keys{};
  std::size_t FirstKey = 0, KeyCount = 0;
  std::array<char, 2 * KeyNameRoom> KeyNames{};
  vga::PictureInputs Shown;
  bool Drawn = false;  // the canvas shows Shown
  // Rasterised as 0xFFRRGGBB, then turned in place into the canvas's RGBA byte order.
  vga::Frame Frame{};
  std::array<char, display::ScreenRows * MirrorRowRoom + 1> Mirror{};
};

Page Browser;

// The page's side.
EM_JS(void, ShowFrame, (const void* Pixels, int Bytes, const void* Colours), {
  Module.page.showFrame(HEAPU8.subarray(Pixels, Pixels + Bytes), HEAPU32.subarray(Colours >> 2, (Colours >> 2) + 16));
});
EM_JS(void, ShowText, (const char* Text), { Module.page.showText(UTF8ToString(Text)); });
EM_JS(void, NoteWait, (double Start, double End, int Milliseconds), { Module.page.noteWait(Start, End, Milliseconds); });
EM_JS(void, SoundBell, (), { Module.page.beep(); });
EM_JS(void, NoteEnd, (int ExitCode), { Module.page.ended(ExitCode); });
// Resolves at Deadline (performance.now() milliseconds; never when negative)
// or, with WakeOnKey, as soon as a key or Ctrl-Break comes.
EM_ASYNC_JS(void, SleepUntil, (double Deadline, int WakeOnKey), { await Module.page.sleep(Deadline, WakeOnKey); });
// The ended program's stack stays unwound for good: nothing ever winds it up.
EM_ASYNC_JS(void, StayEnded, (), { await new Promise(() => {}); });

Nanoseconds Now() { return static_cast<Nanoseconds>(emscripten_get_now() * 1e6); }

// When the picture shown next changes by itself (a blink or cursor phase), or display::NoPhaseChange.
Nanoseconds NextPhaseChange() {
  Nanoseconds Next =
      display::NextPhaseChange(Now() - Browser.Epoch, Browser.Shown.Blinking, Browser.Shown.CursorShown);
  return Next == display::NoPhaseChange ? Next : Browser.Epoch + Next;
}

void Sleep(Nanoseconds Deadline, bool WakeOnKey) {
  SleepUntil(Deadline == display::NoPhaseChange ? -1.0 : static_cast<double>(Deadline) / 1e6, WakeOnKey ? 1 : 0);
}

// Draws the screen on the canvas if its picture differs from the one shown.
void Present() {
  vga::TextModeState State = vga::ConsoleTextMode(Now() - Browser.Epoch);
  vga::PictureInputs Next = vga::InputsOf(State);
  if (Browser.Drawn && Next == Browser.Shown) return;
  Browser.Shown = Next;
  Browser.Drawn = true;

  vga::Rasterise(State, Browser.Frame);
  for (std::uint32_t& Pixel : Browser.Frame)
    Pixel = (Pixel & 0xFF00FF00u) | ((Pixel >> 16) & 0xFFu) | ((Pixel & 0xFFu) << 16);
  ShowFrame(Browser.Frame.data(), static_cast<int>(sizeof Browser.Frame), Browser.Shown.Colours.data());
}

// Hands the page the screen's text, row by row, code page 437 turned into
// Unicode and the spaces at each row's end left out.
void MirrorText() {
  const display::ScreenImage& Screen = display::ScreenMemory();
  std::size_t Length = 0;
  for (int Row = 0; Row < display::ScreenRows; ++Row) {
    const std::size_t RowStart = Length;
    std::size_t Kept = Length;  // the length up to the row's last character that is not a space
    for (int Column = 0; Column < display::ScreenColumns; ++Column) {
      const terminal::GlyphBytes& Glyph = terminal::Utf8Of(Screen[static_cast<std::size_t>((Row * 80 + Column) * 2)]);
      for (std::uint8_t Byte = 0; Byte < Glyph.Length; ++Byte) Browser.Mirror[Length++] = Glyph.Bytes[Byte];
      if (!(Glyph.Length == 1 && Glyph.Bytes[0] == ' ')) Kept = Length;
    }
    Length = Kept > RowStart ? Kept : RowStart;
    Browser.Mirror[Length++] = '\n';
  }
  Browser.Mirror[Length] = '\0';
  ShowText(Browser.Mirror.data());
}

platform::Key TakeKey() {
  platform::Key Found = Browser.Keys[Browser.FirstKey];
  Browser.FirstKey = (Browser.FirstKey + 1) % KeyBufferRoom;
  --Browser.KeyCount;
  return Found;
}

void QueueKey(platform::Key Key) {
  if (Browser.KeyCount == KeyBufferRoom) return;
  Browser.Keys[(Browser.FirstKey + Browser.KeyCount) % KeyBufferRoom] = Key;
  ++Browser.KeyCount;
}

}  // namespace
}  // namespace web

// The page's way in: called from its event handlers while the program sleeps.
extern "C" {

// Where the page writes a keydown's key name and code name before LanternKeyDown.
EMSCRIPTEN_KEEPALIVE char* LanternKeyNames() { return web::Browser.KeyNames.data(); }

// A keydown with its modifiers (1 Shift, 2 Alt, 4 Ctrl): 1 when the key is
// the program's, queued as the BIOS gives it, and the browser must not act on
// it; 0 when it stays the browser's.
EMSCRIPTEN_KEEPALIVE int LanternKeyDown(int Modifiers) {
  using web::Browser;
  Browser.KeyNames[web::KeyNameRoom - 1] = '\0';
  Browser.KeyNames.back() = '\0';
  const std::string_view Name(Browser.KeyNames.data());
  const std::string_view Code(Browser.KeyNames.data() + web::KeyNameRoom);
  const std::optional<platform::Key> Key = web::PcKeyOfEvent(Name, Code, static_cast<std::uint8_t>(Modifiers));
  if (!Key) return 0;
  if (Browser.Started) web::QueueKey(*Key);
  return 1;
}

// Ctrl-Break (Ctrl+C or Ctrl+Pause on the page).
EMSCRIPTEN_KEEPALIVE void LanternBreak() { display::SignalBreak(); }

}  // extern "C"

namespace platform {

using namespace web;

bool TakeOption(std::string_view) { return false; }
std::string_view OptionHelp() { return {}; }

void Start() {
  if (Browser.Started) return;
  Browser.Started = true;
  Browser.Epoch = Now();
  chdir(IssueFolder);
}

// The canvas shows the screen memory itself from the start, early text included.
void TextOutput(std::uint8_t) {}
void ScreenCleared() {}

Key WaitForKey() {
  Browser.Timeline.Restart();
  for (;;) {
    if (display::BreakPending()) return {0, 0};
    Present();
    if (Browser.KeyCount > 0) return TakeKey();
    MirrorText();
    Sleep(NextPhaseChange(), true);
  }
}

void Wait(std::uint16_t Milliseconds) {
  // The step that the wait follows has begun before its picture is drawn.
  const Nanoseconds Start = Now();
  Present();
  const Nanoseconds Deadline = Browser.Timeline.Next(Start, Milliseconds * Millisecond);
  for (Nanoseconds At = Start; At < Deadline; At = Now()) {
    const Nanoseconds Phase = NextPhaseChange();
    Sleep(Phase < Deadline ? Phase : Deadline, false);
    Present();
  }
  NoteWait(static_cast<double>(Start) / 1e6, emscripten_get_now(), Milliseconds);
}

void DiscardKeys() {
  Browser.FirstKey = 0;
  Browser.KeyCount = 0;
}

void Beep() { SoundBell(); }

// The next picture compares the colours, so a DAC change shows then.
void DacWritten(std::uint8_t) {}

std::string_view ProgramPath() { return ProgramFile; }

// No other program shares the page: the child runs in this process and the
// keys typed meanwhile stay queued. Taking the console back starts a new
// timeline, as after any hand-over.
void SwapHandlers() { Browser.Timeline.Restart(); }

void EndProgram(int ExitCode) {
  Present();
  MirrorText();
  NoteEnd(ExitCode);
  StayEnded();
  __builtin_unreachable();
}

}  // namespace platform
