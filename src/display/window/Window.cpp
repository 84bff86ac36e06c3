#include "display/window/Window.h"

#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>

#include "core/Glyphs.h"
#include "core/ReadingFiles.h"
#include "core/Text.h"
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
constexpr const char* EndedTitle = "Lantern #3 (ended: press a key or close the window)";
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
  // The whole-number enlargement that a picture not shown at a whole-number
  // scale is filtered from, and whether it holds the picture presented.
  SDL_Texture* Enlarged = nullptr;
  int EnlargedAcross = 0, EnlargedDown = 0;
  bool EnlargedFresh = false;
  Uint32 WakeEvent = 0;   // sent by the signal watcher
  bool SkipText = false;  // the key just pressed was delivered: its text is no second key
  bool Software = false;  // SDL's own software renderer was chosen for this machine
  // The message the program ends with, as the terminal it was started from shows it.
  std::array<char, 1024> Message{};
  std::size_t MessageLength = 0;
  Counters Counts;
};

WindowState Win;

// Shared with the signal watcher's thread.
std::atomic<bool> HandedOver{false};
std::atomic<bool> BreakFromTerminal{false};  // Ctrl-C came from where the program was started
std::atomic<int> PendingEnd{0};              // SIGTERM or SIGHUP came

constexpr int WatchedSignals[] = {SIGINT, SIGTERM, SIGHUP};

Nanoseconds Now() { return display::MonotonicNow(); }

// One line in the program's style, cut to the 80 columns of a terminal.
[[noreturn]] void FailWith(const char* What, const char* Why) {
  std::array<char, 81> Line{};
  std::snprintf(Line.data(), Line.size(), "lantern: %s%s%s", What, Why[0] != '\0' ? ": " : "", Why);
  for (char& Each : Line)
    if (Each == '\n' || Each == '\r') Each = ' ';
  std::fprintf(stderr, "%s\n", Line.data());
  std::_Exit(1);
}

[[noreturn]] void Fail(const char* What) { FailWith(What, SDL_GetError()); }

sigset_t Watched() {
  sigset_t Set;
  sigemptyset(&Set);
  for (int Signal : WatchedSignals) sigaddset(&Set, Signal);
  return Set;
}

void Wake() {
  SDL_Event Wake{};
  Wake.type = Win.WakeEvent;
  SDL_PushEvent(&Wake);
}

// Signals from the terminal the program was started from (or sent by kill):
// Ctrl-C is the program's break, as in a terminal; SIGTERM and SIGHUP end it
// at once. SDL cannot be woken from a signal handler, so the signals are taken
// by a thread of their own, which notes them and wakes the event wait; the
// main thread acts on them.
void* WatchSignals(void*) {
  const sigset_t Set = Watched();
  for (;;) {
    int Signal = 0;
    if (sigwait(&Set, &Signal) != 0) continue;
    if (Signal == SIGINT) {
      if (HandedOver) continue;  // a child runs: the break is its own
      BreakFromTerminal = true;
      display::SignalBreak();
    } else {
      PendingEnd = Signal;
    }
    Wake();
  }
  return nullptr;
}

// Blocked in every thread, SDL's included (so before SDL starts any), so that
// only the watcher takes the signals.
void BlockSignals() {
  const sigset_t Set = Watched();
  pthread_sigmask(SIG_BLOCK, &Set, nullptr);
}

void StartSignalWatcher() {
  pthread_t Watcher;
  if (pthread_create(&Watcher, nullptr, WatchSignals, nullptr) == 0) pthread_detach(Watcher);
}

// Whether the machine has a graphics device to draw with: a render node the
// user may open.
bool HaveRenderNode() {
  DIR* Devices = opendir("/dev/dri");
  if (Devices == nullptr) return false;
  bool Found = false;
  while (dirent* Entry = readdir(Devices)) {
    if (std::strncmp(Entry->d_name, "renderD", 7) != 0) continue;
    if (faccessat(dirfd(Devices), Entry->d_name, R_OK | W_OK, 0) == 0) {
      Found = true;
      break;
    }
  }
  closedir(Devices);
  return Found;
}

// Whether Renderer draws with OpenGL on a rasteriser in software (Mesa's
// llvmpipe or softpipe, as on a virtual machine that has a render node but no
// graphics card).
bool OnSoftwareOpenGl(SDL_Renderer* Renderer) {
  SDL_RendererInfo Info{};
  if (SDL_GetRendererInfo(Renderer, &Info) != 0 || std::strncmp(Info.name, "opengl", 6) != 0) return false;
  using GetStringType = const unsigned char* (*)(unsigned);
  constexpr unsigned GlRenderer = 0x1F01;
  auto GetString = reinterpret_cast<GetStringType>(SDL_GL_GetProcAddress("glGetString"));
  const char* Name = GetString != nullptr ? reinterpret_cast<const char*>(GetString(GlRenderer)) : nullptr;
  if (Name == nullptr) return false;
  for (const char* Software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (std::strstr(Name, Software) != nullptr) return true;
  return false;
}

// SDL's own renderer, drawing into the window's frame buffer without OpenGL:
// on a machine without a graphics card it costs a fraction of the CPU and
// memory that OpenGL on a software rasteriser does. Hints the user set in the
// environment win over these.
void UseSoftwareRenderer() {
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  Win.Software = true;
}

// The largest whole-number scale whose window fits on the display.
int FirstScale(int PictureRows) {
  SDL_Rect Usable{};
  if (SDL_GetDisplayUsableBounds(0, &Usable) != 0) return 1;
  int Scale = std::min(Usable.w / PictureWidth, (Usable.h - DecorationRoom) / PictureRows);
  return std::max(Scale, 1);
}

// The picture at Across x Down times its size, dot by dot, for the linear
// filter to start from; made again only when its size changes.
SDL_Texture* Enlarged(int Across, int Down, bool NewPicture) {
  if (Win.Enlarged == nullptr || Win.EnlargedAcross != Across || Win.EnlargedDown != Down) {
    if (Win.Enlarged != nullptr) SDL_DestroyTexture(Win.Enlarged);
    Win.Enlarged = SDL_CreateTexture(Win.Renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                     PictureWidth * Across, PictureHeight * Down);
    if (Win.Enlarged == nullptr) return nullptr;
    SDL_SetTextureScaleMode(Win.Enlarged, SDL_ScaleModeLinear);
    Win.EnlargedAcross = Across;
    Win.EnlargedDown = Down;
    Win.EnlargedFresh = false;
  }
  if (NewPicture || !Win.EnlargedFresh) {
    SDL_SetRenderTarget(Win.Renderer, Win.Enlarged);
    SDL_RenderCopy(Win.Renderer, Win.Texture, nullptr, nullptr);
    SDL_SetRenderTarget(Win.Renderer, nullptr);
    Win.EnlargedFresh = true;
  }
  return Win.Enlarged;
}

// What is copied to the window for a picture of Place's size: the picture
// itself, dot by dot, at a whole-number scale; otherwise (4:3, a full screen
// of an odd size) sharp-bilinear, the largest whole-number enlargement that
// fits filtered linearly to the size, so that every line keeps its height
// and every dot its shape.
SDL_Texture* ScaledSource(const Placement& Place, bool NewPicture) {
  const int Across = Place.Width / PictureWidth, Down = Place.Height / PictureHeight;
  const bool Whole =
      Across >= 1 && Across == Down && Place.Width == PictureWidth * Across && Place.Height == PictureHeight * Down;
  if (Whole) {
    SDL_SetTextureScaleMode(Win.Texture, SDL_ScaleModeNearest);
    return Win.Texture;
  }
  if (Across > 1 || Down > 1) {
    if (SDL_Texture* Source = Enlarged(std::max(Across, 1), std::max(Down, 1), NewPicture)) return Source;
  }
  SDL_SetTextureScaleMode(Win.Texture, SDL_ScaleModeLinear);
  return Win.Texture;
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
  SDL_Texture* Source = ScaledSource(Place, NewPicture);
  const SDL_Rect Target{Place.X, Place.Y, Place.Width, Place.Height};
  const int Right = Place.X + Place.Width, Bottom = Place.Y + Place.Height;
  const SDL_Rect Border[] = {{0, 0, Width, Place.Y},
                             {0, Bottom, Width, Height - Bottom},
                             {0, Place.Y, Place.X, Place.Height},
                             {Right, Place.Y, Width - Right, Place.Height}};
  SDL_SetRenderDrawColor(Win.Renderer, 0, 0, 0, 255);
  for (const SDL_Rect& Band : Border)
    if (Band.w > 0 && Band.h > 0) SDL_RenderFillRect(Win.Renderer, &Band);
  SDL_RenderCopy(Win.Renderer, Source, nullptr, &Target);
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
  if (Win.Enlarged != nullptr) SDL_DestroyTexture(Win.Enlarged);
  if (Win.Texture != nullptr) SDL_DestroyTexture(Win.Texture);
  if (Win.Renderer != nullptr) SDL_DestroyRenderer(Win.Renderer);
  if (Win.Window != nullptr) SDL_DestroyWindow(Win.Window);
  Win.Enlarged = nullptr;
  Win.Texture = nullptr;
  Win.Renderer = nullptr;
  Win.Window = nullptr;
}

// Ends the run at once, of Signal, with none of the program's closing steps,
// as a terminal's reader ends of it. A hang-up (SIGHUP, or the window closed
// under the running program) leaves nobody to leave the reader, so the
// reading's files go as leaving it would have them go.
[[noreturn]] void EndBySignal(int Signal) {
  if (Signal == SIGHUP) core::EraseReadingFiles();
  CloseWindow();
  signal(Signal, SIG_DFL);
  sigset_t Unblock;
  sigemptyset(&Unblock);
  sigaddset(&Unblock, Signal);
  pthread_sigmask(SIG_UNBLOCK, &Unblock, nullptr);
  raise(Signal);
  std::_Exit(128 + Signal);
}

void CloseRequested() {
  if (host::Ending()) {
    host::Close();
    return;
  }
  EndBySignal(SIGHUP);
}

// A window manager may not heed the minimum size (none does under a bare X
// server): a window made smaller than the picture at 1x grows back.
void KeepMinimumSize() {
  if ((SDL_GetWindowFlags(Win.Window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED)) != 0) return;
  int Width = 0, Height = 0, Least = 0, Lowest = 0;
  SDL_GetWindowSize(Win.Window, &Width, &Height);
  SDL_GetWindowMinimumSize(Win.Window, &Least, &Lowest);
  if (Width < Least || Height < Lowest) SDL_SetWindowSize(Win.Window, std::max(Width, Least), std::max(Height, Lowest));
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
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          KeepMinimumSize();
          host::Damage();
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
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
      if (Event.type != Win.WakeEvent) break;
      if (const int Signal = PendingEnd; Signal != 0) EndBySignal(Signal);
      if (host::Ending()) host::Close();  // Ctrl-C from the terminal after the end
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

// The closing message goes where the user started the program too, since the
// window takes its copy with it; as a teletype prints it, in UTF-8.
void PrintClosingMessage() {
  std::size_t Done = 0;
  while (Done < Win.MessageLength) {
    const ssize_t Written = ::write(STDOUT_FILENO, Win.Message.data() + Done, Win.MessageLength - Done);
    if (Written < 0 && errno == EINTR) continue;
    if (Written <= 0) break;  // nowhere to print it
    Done += static_cast<std::size_t>(Written);
  }
  Win.MessageLength = 0;
}

// After a Ctrl-C from the terminal the user is at the terminal: the run ends
// there and then. Otherwise the last screen stays, the title saying how to
// close it, until a key pressed after it or a request to close the window.
void Ended(int) {
  PrintClosingMessage();
  if (BreakFromTerminal) {
    host::Close();
    return;
  }
  SDL_SetWindowTitle(Win.Window, EndedTitle);
}

void Closed() { CloseWindow(); }

// In host::Platform's order.
constexpr host::Platform SdlHost = {Now, Sleep, Poll, Present, HandOver, Ended, Closed, nullptr, false};

void Start() {
  if (Win.Started) return;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, Title);
  // A reader waits for its user for minutes at a time: the screen saver may come.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Without a display SDL would draw on a screen of its own that nobody sees.
  const bool DriverChosen = core::EnvironmentSet("SDL_VIDEODRIVER");
  if (!DriverChosen && !DisplayNamed())
    FailWith("no display for a window (neither DISPLAY nor WAYLAND_DISPLAY is set)", "");
  const bool RendererChosen = core::EnvironmentSet("SDL_RENDER_DRIVER");
  if (!RendererChosen && !HaveRenderNode()) UseSoftwareRenderer();
  BlockSignals();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) Fail("cannot open a window");
  const char* Driver = SDL_GetCurrentVideoDriver();
  if (!DriverChosen && Driver != nullptr &&
      (std::strcmp(Driver, "offscreen") == 0 || std::strcmp(Driver, "dummy") == 0))
    FailWith("no display for a window: cannot reach", std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "");
  const int PictureRows = Win.Chosen.FourThree ? FourThreeHeight : PictureHeight;
  const int Scale = FirstScale(PictureRows);
  Win.Window = SDL_CreateWindow(Title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, PictureWidth * Scale,
                                PictureRows * Scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (Win.Window == nullptr) Fail("cannot open a window");
  SDL_SetWindowMinimumSize(Win.Window, PictureWidth, PictureRows);
  Win.Renderer = SDL_CreateRenderer(Win.Window, -1, 0);
  if (Win.Renderer != nullptr && !RendererChosen && !Win.Software && OnSoftwareOpenGl(Win.Renderer)) {
    SDL_DestroyRenderer(Win.Renderer);
    UseSoftwareRenderer();
    Win.Renderer = SDL_CreateRenderer(Win.Window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (Win.Renderer == nullptr) Fail("cannot draw in the window");
  // The frame's pixels are 0xFFRRGGBB; taken without their alpha, the copy to
  // the window is a plain copy rather than a blend.
  Win.Texture =
      SDL_CreateTexture(Win.Renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, PictureWidth, PictureHeight);
  if (Win.Texture == nullptr) Fail("cannot draw in the window");
  SDL_SetTextureScaleMode(Win.Texture, SDL_ScaleModeNearest);
  Win.WakeEvent = SDL_RegisterEvents(1);
  StartSignalWatcher();
  // The reader has no use for the mouse: its events would only wake the waits.
  for (Uint32 Type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_FINGERDOWN,
                      SDL_FINGERUP, SDL_FINGERMOTION, SDL_KEYUP})
    SDL_EventState(Type, SDL_IGNORE);
  SDL_StartTextInput();
  host::Start(SdlHost);
  Win.Started = true;
}

// The screen already holds every character written; the window shows it, and
// keeps the closing message for the terminal.
void TextOutput(std::uint8_t Character) {
  if (!display::WritingClosingMessage() || Character == 7 || Character == 13) return;
  auto Put = [](char Byte) {
    if (Win.MessageLength < Win.Message.size()) Win.Message[Win.MessageLength++] = Byte;
  };
  if (Character == 8 || Character == 10) {
    Put(static_cast<char>(Character));
    return;
  }
  const core::GlyphBytes& Glyph = core::Utf8Of(Character);
  for (std::uint8_t i = 0; i < Glyph.Length; ++i) Put(Glyph.Bytes[i]);
}
void ScreenCleared() {}

// A window has no speaker of its own.
void Beep() {}

}  // namespace

constexpr platform::Backend Backend = host::BackendOf(Start, TextOutput, ScreenCleared, Beep);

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
