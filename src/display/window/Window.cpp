#include "display/window/Window.h"

#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>

#include "core/Glyphs.h"
#include "core/Utf8.h"
#include "display/BlinkClock.h"
#include "display/Display.h"
#include "display/KeyCodes.h"
#include "display/host/Host.h"
#include "display/vga/Vga.h"

namespace window {
namespace {

using display::Millisecond;
using display::Nanoseconds;
using platform::Key;

constexpr const char* Title = "Lantern #3";
constexpr int PictureWidth = vga::FrameWidth, PictureHeight = vga::FrameHeight;
// A VGA monitor shows the 400 lines of text mode on a 4:3 tube.
constexpr int FourThreeHeight = PictureWidth * 3 / 4;
// Room a window manager may take for the title bar and the panels when the
// first window size is chosen.
constexpr int DecorationRoom = 64;

struct WindowState {
  bool Started = false;
  Settings Chosen;
  SDL_Window* Window = nullptr;
  SDL_Renderer* Renderer = nullptr;
  SDL_Texture* Texture = nullptr;
  Uint32 WakeEvent = 0;   // sent by the break watcher
  bool SkipText = false;  // the key just pressed was delivered: its text is no second key
  Counters Counts;
};

WindowState Win;

// Read by the break watcher's thread.
std::atomic<bool> HandedOver{false};

Nanoseconds Now() { return display::MonotonicNow(); }

[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "lantern: cannot open a window: %s: %s\n", What, SDL_GetError());
  std::_Exit(1);
}

// Ctrl-C typed where the program was started (or sent by kill) is the
// program's break, as in a terminal. SDL cannot be woken from a signal handler,
// so the signal is taken by a thread of its own, which sets the break flag and
// wakes the event wait.
void* WatchBreak(void*) {
  sigset_t Watched;
  sigemptyset(&Watched);
  sigaddset(&Watched, SIGINT);
  for (;;) {
    int Signal = 0;
    if (sigwait(&Watched, &Signal) != 0 || HandedOver) continue;  // a child runs: the break is its own
    display::SignalBreak();
    SDL_Event Wake{};
    Wake.type = Win.WakeEvent;
    SDL_PushEvent(&Wake);
  }
  return nullptr;
}

// Blocked in every thread, SDL's included (so before SDL starts any), so that
// only the watcher takes the signal.
void BlockBreak() {
  sigset_t Watched;
  sigemptyset(&Watched);
  sigaddset(&Watched, SIGINT);
  pthread_sigmask(SIG_BLOCK, &Watched, nullptr);
}

void StartBreakWatcher() {
  pthread_t Watcher;
  if (pthread_create(&Watcher, nullptr, WatchBreak, nullptr) == 0) pthread_detach(Watcher);
}

// The largest whole-number scale whose window fits on the display.
int FirstScale(int PictureRows) {
  SDL_Rect Usable{};
  if (SDL_GetDisplayUsableBounds(0, &Usable) != 0) return 1;
  int Scale = std::min(Usable.w / PictureWidth, (Usable.h - DecorationRoom) / PictureRows);
  return std::max(Scale, 1);
}

// Draws the picture and the black around it. Every pixel is drawn each time,
// as a renderer's back buffer holds nothing certain after a present, but none
// twice: the border is filled as four bands rather than under the picture.
void Present(const vga::Frame& Picture, const vga::PictureInputs&, bool NewPicture) {
  if (NewPicture) {
    SDL_UpdateTexture(Win.Texture, nullptr, Picture.data(), PictureWidth * 4);
    ++Win.Counts.Rasterised;
  }
  int Width = 0, Height = 0;
  SDL_GetRendererOutputSize(Win.Renderer, &Width, &Height);
  Placement Place = PlacePicture(Width, Height, Win.Chosen.FourThree);
  const SDL_Rect Target{Place.X, Place.Y, Place.Width, Place.Height};
  const int Right = Place.X + Place.Width, Bottom = Place.Y + Place.Height;
  const SDL_Rect Border[] = {{0, 0, Width, Place.Y},
                             {0, Bottom, Width, Height - Bottom},
                             {0, Place.Y, Place.X, Place.Height},
                             {Right, Place.Y, Width - Right, Place.Height}};
  SDL_SetRenderDrawColor(Win.Renderer, 0, 0, 0, 255);
  for (const SDL_Rect& Band : Border)
    if (Band.w > 0 && Band.h > 0) SDL_RenderFillRect(Win.Renderer, &Band);
  SDL_RenderCopy(Win.Renderer, Win.Texture, nullptr, &Target);
  SDL_RenderPresent(Win.Renderer);
  ++Win.Counts.Presented;
}

void ToggleFullScreen() {
  bool Full = (SDL_GetWindowFlags(Win.Window) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(Win.Window, Full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(Full ? SDL_ENABLE : SDL_DISABLE);
  host::Damage();
}

// Takes the window off the screen. SDL itself is not shut down: the process
// ends right after, and SDL_Quit would unload the libraries it loaded, so that
// what they keep to the end could no longer be told apart from a leak of ours.
void CloseWindow() {
  if (Win.Texture != nullptr) SDL_DestroyTexture(Win.Texture);
  if (Win.Renderer != nullptr) SDL_DestroyRenderer(Win.Renderer);
  if (Win.Window != nullptr) SDL_DestroyWindow(Win.Window);
  Win.Texture = nullptr;
  Win.Renderer = nullptr;
  Win.Window = nullptr;
}

// The window closed under the running program: the end a hang-up of the
// terminal is, at once and with none of the program's closing steps, so
// extracted files stay where they are.
[[noreturn]] void EndByHangUp() {
  CloseWindow();
  signal(SIGHUP, SIG_DFL);
  sigset_t Unblock;
  sigemptyset(&Unblock);
  sigaddset(&Unblock, SIGHUP);
  pthread_sigmask(SIG_UNBLOCK, &Unblock, nullptr);
  raise(SIGHUP);
  std::_Exit(128 + SIGHUP);
}

void CloseRequested() {
  if (host::Ending()) {
    host::Close();
    return;
  }
  EndByHangUp();
}

void Queue(std::optional<Key> Pressed) {
  if (Pressed) host::QueueKey(*Pressed);
}

std::uint8_t ModifiersOf(Uint16 Held) {
  std::uint8_t Modifiers = 0;
  if ((Held & KMOD_SHIFT) != 0) Modifiers |= keys::ModShift;
  if ((Held & KMOD_ALT) != 0) Modifiers |= keys::ModAlt;
  if ((Held & KMOD_CTRL) != 0) Modifiers |= keys::ModCtrl;
  return Modifiers;
}

bool IsModifier(SDL_Keycode Symbol) {
  // clang-format off
  switch (Symbol) {
    case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LALT: case SDLK_RALT:
    case SDLK_LGUI: case SDLK_RGUI: case SDLK_MODE: case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
  // clang-format on
}

struct NamedSymbol {
  SDL_Keycode Symbol;
  keys::NamedKey Key;
};
// clang-format off
constexpr NamedSymbol NamedSymbols[] = {
    {SDLK_F1, keys::NamedKey::F1},         {SDLK_F2, keys::NamedKey::F2},
    {SDLK_F3, keys::NamedKey::F3},         {SDLK_F4, keys::NamedKey::F4},
    {SDLK_F5, keys::NamedKey::F5},         {SDLK_F6, keys::NamedKey::F6},
    {SDLK_F7, keys::NamedKey::F7},         {SDLK_F8, keys::NamedKey::F8},
    {SDLK_F9, keys::NamedKey::F9},         {SDLK_F10, keys::NamedKey::F10},
    {SDLK_F12, keys::NamedKey::F12},       {SDLK_HOME, keys::NamedKey::Home},
    {SDLK_UP, keys::NamedKey::Up},         {SDLK_PAGEUP, keys::NamedKey::PgUp},
    {SDLK_LEFT, keys::NamedKey::Left},     {SDLK_RIGHT, keys::NamedKey::Right},
    {SDLK_END, keys::NamedKey::End},       {SDLK_DOWN, keys::NamedKey::Down},
    {SDLK_PAGEDOWN, keys::NamedKey::PgDn}, {SDLK_INSERT, keys::NamedKey::Insert},
    {SDLK_DELETE, keys::NamedKey::Delete}, {SDLK_RETURN, keys::NamedKey::Enter},
    {SDLK_KP_ENTER, keys::NamedKey::KeypadEnter}, {SDLK_ESCAPE, keys::NamedKey::Escape},
    {SDLK_BACKSPACE, keys::NamedKey::Backspace},  {SDLK_TAB, keys::NamedKey::Tab},
};

// Without Num Lock the keypad is a second set of cursor keys.
struct KeypadKey {
  SDL_Scancode Code;
  keys::NamedKey Key;
};
constexpr KeypadKey KeypadKeys[] = {
    {SDL_SCANCODE_KP_7, keys::NamedKey::Home},   {SDL_SCANCODE_KP_8, keys::NamedKey::Up},
    {SDL_SCANCODE_KP_9, keys::NamedKey::PgUp},   {SDL_SCANCODE_KP_4, keys::NamedKey::Left},
    {SDL_SCANCODE_KP_5, keys::NamedKey::Centre}, {SDL_SCANCODE_KP_6, keys::NamedKey::Right},
    {SDL_SCANCODE_KP_1, keys::NamedKey::End},    {SDL_SCANCODE_KP_2, keys::NamedKey::Down},
    {SDL_SCANCODE_KP_3, keys::NamedKey::PgDn},   {SDL_SCANCODE_KP_0, keys::NamedKey::Insert},
    {SDL_SCANCODE_KP_PERIOD, keys::NamedKey::Delete},
};
// clang-format on

std::optional<keys::NamedKey> NamedKeyOf(const SDL_Keysym& Pressed) {
  for (const NamedSymbol& Each : NamedSymbols)
    if (Each.Symbol == Pressed.sym) return Each.Key;
  if ((Pressed.mod & KMOD_NUM) == 0) {
    for (const KeypadKey& Each : KeypadKeys)
      if (Each.Code == Pressed.scancode) return Each.Key;
  }
  return std::nullopt;
}

// Named keys, Alt and Ctrl combinations and the window's own keys come from
// the key press; the characters typed come from the text event that follows
// it, unless the press already gave the key.
void TakeKeyDown(const SDL_KeyboardEvent& Press) {
  Win.SkipText = false;
  const SDL_Keysym& Pressed = Press.keysym;
  if (IsModifier(Pressed.sym)) return;
  const bool Alt = (Pressed.mod & KMOD_ALT) != 0, Ctrl = (Pressed.mod & KMOD_CTRL) != 0;
  const bool Enter = Pressed.sym == SDLK_RETURN || Pressed.sym == SDLK_KP_ENTER;
  if (Pressed.sym == SDLK_F11 || (Alt && Enter)) {
    Win.SkipText = true;
    if (Press.repeat == 0) ToggleFullScreen();
    return;
  }
  if (host::Ending()) {
    if (Press.repeat == 0) host::Close();
    return;
  }
  if (Ctrl && !Alt && (Pressed.sym == SDLK_c || Pressed.sym == SDLK_PAUSE || Pressed.scancode == SDL_SCANCODE_PAUSE)) {
    Win.SkipText = true;
    display::SignalBreak();  // Ctrl-Break
    return;
  }
  const std::uint8_t Modifiers = ModifiersOf(Pressed.mod);
  if (std::optional<keys::NamedKey> Named = NamedKeyOf(Pressed)) {
    Win.SkipText = true;
    Queue(keys::PcKeyOf(*Named, Modifiers));
    return;
  }
  // Alt or Ctrl with a character key: the keyboard service's own codes. Both
  // together are left to the text, which is how AltGr types on many layouts.
  if (Alt != Ctrl) {
    Win.SkipText = true;
    if (Pressed.sym >= ' ' && Pressed.sym < 0x7F) {
      auto Character = static_cast<std::uint8_t>(Pressed.sym);
      if ((Pressed.mod & KMOD_SHIFT) != 0 && Character >= 'a' && Character <= 'z') Character -= 32;
      Queue(keys::PcKeyOfCharacter(Character, Modifiers));
    }
  }
}

// Typed characters in UTF-8, each as its code page 437 byte; characters the
// code page lacks are not typed.
void TakeText(const char* Text) {
  if (Win.SkipText || host::Ending()) {
    Win.SkipText = false;
    return;
  }
  std::span<const std::uint8_t> Bytes(reinterpret_cast<const std::uint8_t*>(Text), std::strlen(Text));
  while (!Bytes.empty()) {
    const core::Utf8Character Typed = core::DecodeUtf8(Bytes);
    if (Typed.Result != core::Utf8Result::Complete) break;  // SDL sends whole characters
    Bytes = Bytes.subspan(Typed.Length);
    std::uint8_t Character = core::Cp437Of(Typed.Code);
    if (Character != 0) Queue(keys::PcKeyOfCharacter(Character, 0));
  }
}

void Handle(const SDL_Event& Event) {
  switch (Event.type) {
    case SDL_QUIT:
      CloseRequested();
      break;
    case SDL_WINDOWEVENT:
      switch (Event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          CloseRequested();
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          host::Damage();  // the window may have lost what it showed, or its size
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
      TakeKeyDown(Event.key);
      break;
    case SDL_TEXTINPUT:
      TakeText(Event.text.text);
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      host::Forget();
      break;
    default:
      if (Event.type == Win.WakeEvent && host::Ending()) host::Close();
      break;
  }
}

// Handles the events already there, without waiting. A key press and the
// text it types are queued together, so text that comes later is typed on
// its own (pasted, or from an input method) and never skipped.
void Poll() {
  SDL_Event Event;
  while (SDL_PollEvent(&Event) == 1) Handle(Event);
  Win.SkipText = false;
}

// Blocks until an event comes or Deadline passes, then handles every event
// there is. Keys wake every sleep: they are queued while a wait goes on.
void Sleep(Nanoseconds Deadline, bool) {
  int Timeout = -1;
  if (Deadline != display::NoPhaseChange) {
    Nanoseconds Left = Deadline - Now();
    Timeout = Left <= 0 ? 0 : static_cast<int>((Left + Millisecond - 1) / Millisecond);
  }
  SDL_Event Event;
  bool Came = SDL_WaitEventTimeout(&Event, Timeout) == 1;
  if (Timeout != 0) ++Win.Counts.WakeUps;
  if (!Came) return;
  Handle(Event);
  Poll();
}

// Nothing is handed to the child: it runs without the window, which keeps its
// last frame; only the break watcher stands aside.
void HandOver(bool ToChild) { HandedOver = ToChild; }

// The last screen stays until a key pressed after it or a request to close
// the window.
void Ended(int) {}

void Closed() { CloseWindow(); }

// Now, Sleep, Poll, Present, HandOver, Ended, Closed, WaitTraced, BytesRgba.
constexpr host::Platform SdlHost = {
    display::MonotonicNow, Sleep, Poll, Present, HandOver, Ended, Closed, nullptr, false};

void Start() {
  if (Win.Started) return;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, Title);
  // A reader waits for its user for minutes at a time: the screen saver may come.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  BlockBreak();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) Fail("SDL_Init");
  const int PictureRows = Win.Chosen.FourThree ? FourThreeHeight : PictureHeight;
  const int Scale = FirstScale(PictureRows);
  Win.Window = SDL_CreateWindow(Title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, PictureWidth * Scale,
                                PictureRows * Scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (Win.Window == nullptr) Fail("SDL_CreateWindow");
  SDL_SetWindowMinimumSize(Win.Window, PictureWidth, PictureRows);
  Win.Renderer = SDL_CreateRenderer(Win.Window, -1, 0);
  if (Win.Renderer == nullptr) Fail("SDL_CreateRenderer");
  // The frame's pixels are 0xFFRRGGBB; taken without their alpha, the copy to
  // the window is a plain copy rather than a blend.
  Win.Texture =
      SDL_CreateTexture(Win.Renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, PictureWidth, PictureHeight);
  if (Win.Texture == nullptr) Fail("SDL_CreateTexture");
  SDL_SetTextureScaleMode(Win.Texture, SDL_ScaleModeNearest);
  Win.WakeEvent = SDL_RegisterEvents(1);
  StartBreakWatcher();
  // The reader has no use for the mouse: its events would only wake the waits.
  for (Uint32 Type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_FINGERDOWN,
                      SDL_FINGERUP, SDL_FINGERMOTION, SDL_KEYUP})
    SDL_EventState(Type, SDL_IGNORE);
  SDL_StartTextInput();
  host::Start(SdlHost);
  Win.Started = true;
}

// A window has no speaker of its own.
void Beep() {}

}  // namespace

constexpr platform::Backend Backend = host::BackendOf(Start, Beep);

void Choose(const Settings& Chosen) { Win.Chosen = Chosen; }

void Show() { host::Show(); }

Placement PlacePicture(int Width, int Height, bool FourThree) {
  const int Rows = FourThree ? FourThreeHeight : PictureHeight;
  int Scale = std::min(Width / PictureWidth, Height / Rows);
  Placement Place;
  if (Scale >= 1) {
    Place.Width = PictureWidth * Scale;
    Place.Height = Rows * Scale;
  } else if (Width * Rows <= Height * PictureWidth) {
    // Too small for the picture at its size: as large as it fits.
    Place.Width = Width;
    Place.Height = Width * Rows / PictureWidth;
  } else {
    Place.Height = Height;
    Place.Width = Height * PictureWidth / Rows;
  }
  Place.X = (Width - Place.Width) / 2;
  Place.Y = (Height - Place.Height) / 2;
  return Place;
}

void DrawableSize(int& Width, int& Height) {
  Width = Height = 0;
  if (Win.Renderer != nullptr) SDL_GetRendererOutputSize(Win.Renderer, &Width, &Height);
}

bool ReadPicture(std::uint32_t* Pixels, int Width, int Height) {
  if (Win.Renderer == nullptr) return false;
  SDL_Rect Whole{0, 0, Width, Height};
  if (SDL_RenderReadPixels(Win.Renderer, &Whole, SDL_PIXELFORMAT_ARGB8888, Pixels, Width * 4) != 0) return false;
  for (int i = 0; i < Width * Height; ++i) Pixels[i] |= 0xFF000000u;
  return true;
}

const Counters& Statistics() { return Win.Counts; }

}  // namespace window
