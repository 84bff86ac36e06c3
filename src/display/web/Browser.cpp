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

#include "core/Glyphs.h"
#include "core/ScreenImage.h"
#include "display/BlinkClock.h"
#include "display/Display.h"
#include "display/Platform.h"
#include "display/host/Host.h"
#include "display/vga/Vga.h"
#include "display/web/Browser.h"
#include "display/web/DomKeys.h"
#include "system/ProgramPath.h"

namespace web {
namespace {

using display::Millisecond;
using display::Nanoseconds;

// The issue's files lie in this folder of the in-memory file system, with the
// program file that carries the screens; it is the current directory.
constexpr const char* IssueFolder = "/issue";
constexpr std::string_view ProgramFile = "/issue/lantern";

// Room for the page to hand over a keydown's key and code names, each NUL-terminated.
constexpr std::size_t KeyNameRoom = 32;

// The text mirror: 25 rows of up to 80 characters of up to 3 UTF-8 bytes, each row ended by a line feed.
constexpr std::size_t MirrorRowRoom = display::ScreenColumns * 3 + 1;

struct Page {
  std::array<char, 2 * KeyNameRoom> KeyNames{};
  std::array<char, display::ScreenRows * MirrorRowRoom + 1> Mirror{};
  // The bar's text: the cells drawn in a bar's colours, as UTF-8.
  std::array<char, display::ScreenColumns * 3 + 1> Bar{};
  display::ScreenImage Mirrored{};  // the screen as the mirror last had it
  bool HaveMirrored = false;
};

Page Browser;

// The page's side.
// JavaScript inside, which the C++ formatter would break.
// clang-format off
EM_JS(void, ShowFrame, (const void* Pixels, int Bytes, const void* Colours), {
  Module.page.showFrame(HEAPU8.subarray(Pixels, Pixels + Bytes), HEAPU32.subarray(Colours >> 2, (Colours >> 2) + 16));
});
EM_JS(void, ShowText, (const char* Text, const char* Bar),
      { Module.page.showText(UTF8ToString(Text), UTF8ToString(Bar)); });
EM_JS(void, NoteWait, (double Start, double End, int Milliseconds),
      { Module.page.noteWait(Start, End, Milliseconds); });
EM_JS(void, SoundBell, (), { Module.page.beep(); });
EM_JS(void, NoteEnd, (int ExitCode), { Module.page.ended(ExitCode); });
// Resolves at Deadline (performance.now() milliseconds; never when negative)
// or, with WakeOnKey, as soon as a key or Ctrl-Break comes.
EM_ASYNC_JS(void, SleepUntil, (double Deadline, int WakeOnKey), { await Module.page.sleep(Deadline, WakeOnKey); });
// The ended program's stack stays unwound for good: nothing ever winds it up.
EM_ASYNC_JS(void, StayEnded, (), { await new Promise(() => {}); });
// clang-format on

Nanoseconds Now() { return static_cast<Nanoseconds>(emscripten_get_now() * 1e6); }

void Present(const vga::Frame& Picture, const vga::PictureInputs& Inputs, bool) {
  ShowFrame(Picture.data(), static_cast<int>(sizeof Picture), Inputs.Colours.data());
}

// Text drawn in its own background colour is seen by nobody.
bool Unseen(std::uint8_t Attribute) { return (Attribute & 0x0F) == ((Attribute >> 4) & 0x07); }

// The lightbars are white on blue (the menu) and white on red (the list).
bool InBar(std::uint8_t Attribute) { return Attribute == 0x1F || Attribute == 0x4F; }

// Hands the page the screen's text, row by row, code page 437 turned into
// Unicode, unseen text and the spaces at each row's end left out, and the
// text under the bar.
void MirrorText() {
  const display::ScreenImage& Screen = display::ScreenMemory();
  Browser.Mirrored = Screen;
  Browser.HaveMirrored = true;
  std::size_t Length = 0, BarLength = 0;
  for (int Row = 0; Row < display::ScreenRows; ++Row) {
    const std::size_t RowStart = Length;
    std::size_t Kept = Length;  // the length up to the row's last character that is not a space
    for (int Column = 0; Column < display::ScreenColumns; ++Column) {
      const std::size_t Cell = core::CellOffset(Column + 1, Row + 1);
      const std::uint8_t Attribute = Screen[Cell + 1];
      const core::GlyphBytes& Glyph = core::Utf8Of(Unseen(Attribute) ? ' ' : Screen[Cell]);
      for (std::uint8_t Byte = 0; Byte < Glyph.Length; ++Byte) Browser.Mirror[Length++] = Glyph.Bytes[Byte];
      if (!(Glyph.Length == 1 && Glyph.Bytes[0] == ' ')) Kept = Length;
      if (InBar(Attribute) && BarLength + Glyph.Length < Browser.Bar.size()) {
        for (std::uint8_t Byte = 0; Byte < Glyph.Length; ++Byte) Browser.Bar[BarLength++] = Glyph.Bytes[Byte];
      }
    }
    Length = Kept > RowStart ? Kept : RowStart;
    Browser.Mirror[Length++] = '\n';
  }
  Browser.Mirror[Length] = '\0';
  Browser.Bar[BarLength] = '\0';
  ShowText(Browser.Mirror.data(), Browser.Bar.data());
}

// Sleeps until Deadline, or a key at a key wait; the page gets the screen's
// text before the program waits for a key, as the screen then stands still.
// Text put up for a time (the teaser, the loading banner) is mirrored too,
// whenever the screen changed.
void Sleep(Nanoseconds Deadline, bool KeyWait) {
  if (KeyWait || !Browser.HaveMirrored || Browser.Mirrored != display::ScreenMemory()) MirrorText();
  SleepUntil(Deadline == display::NoPhaseChange ? -1.0 : static_cast<double>(Deadline) / 1e6, KeyWait ? 1 : 0);
}

// The page's events come through its calls into the program.
void Poll() {}

// No other program shares the page: the child runs in this process and the
// keys typed meanwhile stay queued.
void HandOver(bool) {}

// The last screen stays up, drawn as it blinks, until the page starts the
// program again (which leaves this run asleep for good).
void Ended(int ExitCode) {
  MirrorText();
  NoteEnd(ExitCode);
}

void Closed() {}

void TraceWait(Nanoseconds Start, Nanoseconds End, std::uint16_t Milliseconds) {
  NoteWait(static_cast<double>(Start) / 1e6, static_cast<double>(End) / 1e6, Milliseconds);
}

// In host::Platform's order.
constexpr host::Platform PageHost = {Now, Sleep, Poll, Present, HandOver, Ended, Closed, TraceWait, true};

void Start() {
  if (host::Started()) return;
  sys::SetProgramPath(ProgramFile);
  chdir(IssueFolder);
  host::Start(PageHost);
}

// The canvas shows the screen memory itself from the start, early text included.
void TextOutput(std::uint8_t) {}
void ScreenCleared() {}

void Beep() { SoundBell(); }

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
  if (host::Started()) host::QueueKey(*Key);
  return 1;
}

// Ctrl-Break (Ctrl+C or Ctrl+Pause on the page).
EMSCRIPTEN_KEEPALIVE void LanternBreak() { display::SignalBreak(); }

}  // extern "C"

namespace web {

constexpr platform::Backend Backend = host::BackendOf(Start, TextOutput, ScreenCleared, Beep);

}  // namespace web
