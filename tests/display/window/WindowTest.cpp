// The window backend itself, on SDL's dummy driver with the software
// renderer (set here, so that no real window opens even where a display is):
// keys pushed as the window system's events come out as BIOS keys, the window
// shows the card's picture and draws again only when it changed, waits keep
// keys, and the ways the window ends a run.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "core/ReadingFiles.h"
#include "display/Display.h"
#include "display/Platform.h"
#include "display/headless/Headless.h"
#include "display/vga/Vga.h"
#include "display/window/Window.h"
#include "tests/display/window/SdlEvents.h"
#include "tests/support/AllocationCounter.h"

namespace platform {
bool operator==(const Key& A, const Key& B) { return A.Char == B.Char && A.Scan == B.Scan; }
void PrintTo(const Key& Pressed, std::ostream* Out) {
  *Out << "{" << int(Pressed.Char) << ", " << int(Pressed.Scan) << "}";
}
}  // namespace platform

namespace {

using platform::Key;
using vga::FrameHeight;
using vga::FrameWidth;

using windowtest::CloseRequest;
using windowtest::KeyDown;
using windowtest::Text;

void Push(const std::vector<SDL_Event>& Events) {
  for (SDL_Event Event : Events) ASSERT_EQ(SDL_PushEvent(&Event), 1) << SDL_GetError();
}

// Pushes Key later, from another thread, as a user's key comes.
void PushLater(SDL_Event Event, std::chrono::milliseconds After) {
  std::thread([Event, After]() mutable {
    std::this_thread::sleep_for(After);
    SDL_PushEvent(&Event);
  }).detach();
}

constexpr Key Sentinel = {0, 68};  // F10, which no case presses

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    headless::StartConsole();
    display::HideCursor();
    display::CapturePalette();
    window::Backend.Start();
    window::Backend.DiscardKeys();
  }

  // The keys the program reads from Events, up to a sentinel pushed after them.
  static std::vector<Key> KeysFrom(std::vector<SDL_Event> Events) {
    Events.push_back(KeyDown(SDLK_F10));
    Push(Events);
    std::vector<Key> Keys;
    for (;;) {
      Key Next = window::Backend.WaitForKey();
      if (Next == Sentinel) return Keys;
      Keys.push_back(Next);
      if (Next == Key{0, 0}) return Keys;  // Ctrl-Break: the flag stays until the program ends
    }
  }

  // Lets the window take the events that came (a resize), as a key wait does.
  static void HandleEvents() { EXPECT_EQ(KeysFrom({}), std::vector<Key>{}); }

  // What the window shows, at its drawable's size.
  static std::vector<std::uint32_t> Shown(int& Width, int& Height) {
    window::DrawableSize(Width, Height);
    std::vector<std::uint32_t> Pixels(static_cast<std::size_t>(Width * Height));
    EXPECT_TRUE(window::ReadPicture(Pixels.data(), Width, Height)) << SDL_GetError();
    return Pixels;
  }

  // The card's picture of the console now, in the visible phases.
  static std::unique_ptr<vga::Frame> Expected() {
    auto Frame = std::make_unique<vga::Frame>();
    vga::Rasterise(vga::ConsoleTextMode(0), *Frame);
    return Frame;
  }

  // Screen cells with every character in a few attributes, none blinking.
  static void DrawCard() {
    constexpr std::uint8_t Attributes[] = {0x07, 0x1F, 0x2E, 0x4A, 0x70, 0x0C, 0x5B, 0x3D};
    display::ScreenImage& Screen = display::ScreenMemory();
    for (std::size_t Cell = 0; Cell < 2000; ++Cell) {
      Screen[Cell * 2] = static_cast<std::uint8_t>(Cell % 256);
      Screen[Cell * 2 + 1] = Attributes[Cell / 256];
    }
  }
};

TEST_F(Window, KeyEventsBecomeTheBiosKeysOnceEach) {
  struct Case {
    const char* Name;
    std::vector<SDL_Event> Events;
    std::vector<Key> Keys;
  };
  const Case Cases[] = {
      {"Enter", {KeyDown(SDLK_RETURN)}, {{13, 28}}},
      {"keypad Enter", {KeyDown(SDLK_KP_ENTER)}, {{13, 28}}},
      {"Ctrl+Enter", {KeyDown(SDLK_RETURN, KMOD_LCTRL)}, {{10, 28}}},
      {"Escape", {KeyDown(SDLK_ESCAPE)}, {{27, 1}}},
      {"F1, Shift/Ctrl/Alt+F1",
       {KeyDown(SDLK_F1), KeyDown(SDLK_F1, KMOD_LSHIFT), KeyDown(SDLK_F1, KMOD_RCTRL), KeyDown(SDLK_F1, KMOD_LALT)},
       {{0, 59}, {0, 84}, {0, 94}, {0, 104}}},
      {"cursor keys",
       {KeyDown(SDLK_UP), KeyDown(SDLK_PAGEDOWN), KeyDown(SDLK_HOME), KeyDown(SDLK_END)},
       {{0, 72}, {0, 81}, {0, 71}, {0, 79}}},
      {"Shift+Tab", {KeyDown(SDLK_TAB, KMOD_LSHIFT)}, {{0, 15}}},
      {"keypad without Num Lock",
       {KeyDown(SDLK_KP_8, KMOD_NONE, SDL_SCANCODE_KP_8), KeyDown(SDLK_KP_5, KMOD_NONE, SDL_SCANCODE_KP_5)},
       {{0, 72}, {0, 76}}},
      {"keypad with Num Lock types", {KeyDown(SDLK_KP_8, KMOD_NUM, SDL_SCANCODE_KP_8), Text("8")}, {{'8', 0}}},
      {"a letter with its text", {KeyDown(SDLK_a), Text("a")}, {{'a', 0}}},
      {"Shift+a", {KeyDown(SDLK_LSHIFT, KMOD_LSHIFT), KeyDown(SDLK_a, KMOD_LSHIFT), Text("A")}, {{'A', 0}}},
      {"a repeated",
       {KeyDown(SDLK_a), Text("a"), KeyDown(SDLK_a, KMOD_NONE, SDL_SCANCODE_A, true), Text("a")},
       {{'a', 0}, {'a', 0}}},
      {"Alt+x with the text X11 sends too", {KeyDown(SDLK_x, KMOD_LALT), Text("x")}, {{0, 45}}},
      {"Alt+1", {KeyDown(SDLK_1, KMOD_RALT), Text("1")}, {{0, 120}}},
      {"Ctrl+a, then b", {KeyDown(SDLK_a, KMOD_LCTRL), KeyDown(SDLK_b), Text("b")}, {{1, 30}, {'b', 0}}},
      {"AltGr as Ctrl+Alt types its character", {KeyDown(SDLK_q, KMOD_LCTRL | KMOD_RALT), Text("@")}, {{'@', 0}}},
      {"code page 437 characters", {Text("é"), Text("½"), Text("€"), Text("ñ")}, {{0x82, 0}, {0xAB, 0}, {0xA4, 0}}},
      {"text of several characters", {Text("ab")}, {{'a', 0}, {'b', 0}}},
      {"modifiers alone", {KeyDown(SDLK_LSHIFT, KMOD_LSHIFT), KeyDown(SDLK_LALT, KMOD_LALT)}, {}},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Name);
    EXPECT_EQ(KeysFrom(Each.Events), Each.Keys);
  }
}

TEST_F(Window, CtrlCAndCtrlBreakAreTheProgramsBreak) {
  struct Case {
    const char* Name;
    SDL_Event Press;
  };
  const Case Cases[] = {{"Ctrl+C", KeyDown(SDLK_c, KMOD_LCTRL)},
                        {"Ctrl+Break", KeyDown(SDLK_PAUSE, KMOD_RCTRL, SDL_SCANCODE_PAUSE)}};
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Name);
    display::InitConsole();  // clears the break flag
    window::Backend.DiscardKeys();
    EXPECT_EQ(KeysFrom({Each.Press, Text("c")}), std::vector<Key>({{0, 0}}));
    EXPECT_TRUE(display::BreakPending());
  }
}

TEST_F(Window, CtrlCWhereTheProgramWasStartedBreaksAKeyWait) {
  display::InitConsole();
  PushLater(Text("x"), std::chrono::milliseconds(3000));  // in case the signal is lost
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(getpid(), SIGINT);
  }).detach();
  EXPECT_EQ(window::Backend.WaitForKey(), (Key{0, 0}));
  EXPECT_TRUE(display::BreakPending());
}

TEST_F(Window, AltEnterAndF11SwitchFullScreenWithoutAKey) {
  SDL_Window* Shown = SDL_GetWindowFromID(1);
  ASSERT_NE(Shown, nullptr);
  EXPECT_EQ(KeysFrom({KeyDown(SDLK_RETURN, KMOD_LALT)}), std::vector<Key>{});
  EXPECT_NE(SDL_GetWindowFlags(Shown) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  EXPECT_EQ(KeysFrom({KeyDown(SDLK_F11), Text("")}), std::vector<Key>{});
  EXPECT_EQ(SDL_GetWindowFlags(Shown) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  // The dummy driver keeps the full screen's size; the tests after this want the first one.
  SDL_SetWindowSize(Shown, FrameWidth, FrameHeight);
  HandleEvents();
}

TEST_F(Window, KeysPressedDuringWaitsAndAChildsRunStayQueued) {
  Push({KeyDown(SDLK_a), Text("a"), KeyDown(SDLK_F1)});
  window::Backend.Wait(30);
  window::Backend.Wait(30);
  window::Backend.SwapHandlers();
  Push({KeyDown(SDLK_ESCAPE)});
  window::Backend.SwapHandlers();
  EXPECT_EQ(KeysFrom({}), std::vector<Key>({{'a', 0}, {0, 59}, {27, 1}}));
}

// From the fade's first step, where the clock is read before anything is
// drawn, to the end of its last wait.
TEST_F(Window, AFadeTakesItsSixtyFourStepsOfTenMilliseconds) {
  platform::UseBackend(window::Backend);
  display::CapturePalette();
  const auto Start = std::chrono::steady_clock::now();
  display::FadeOut();
  const auto Took = std::chrono::steady_clock::now() - Start;
  display::FadeIn();
  EXPECT_GE(Took, std::chrono::milliseconds(640));
  EXPECT_LT(Took, std::chrono::milliseconds(655));
}

TEST_F(Window, DiscardKeysEmptiesTheBufferOfKeysTypedEarlier) {
  Push({KeyDown(SDLK_a), Text("a")});
  window::Backend.Wait(10);
  Push({KeyDown(SDLK_b), Text("b")});
  window::Backend.DiscardKeys();
  EXPECT_EQ(KeysFrom({KeyDown(SDLK_c), Text("c")}), std::vector<Key>({{'c', 0}}));
}

TEST_F(Window, ShowsTheCardsPictureAtScaleOne) {
  DrawCard();
  display::SetDacEntry(1, 63, 10, 0);  // a changed DAC entry shows too
  window::Show();
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels = Shown(Width, Height);
  ASSERT_EQ(Width, FrameWidth);
  ASSERT_EQ(Height, FrameHeight);
  std::unique_ptr<vga::Frame> Frame = Expected();
  EXPECT_TRUE(std::equal(Frame->begin(), Frame->end(), Pixels.begin()));
}

TEST_F(Window, PlacementIsTheLargestWholeScaleCentred) {
  struct Case {
    int Width, Height;
    bool FourThree;
    window::Placement Place;
  };
  constexpr int W = FrameWidth, H = FrameHeight, Tube = FrameWidth * 3 / 4;  // Tube: the 4:3 height
  const Case Cases[] = {
      {W, H, false, {0, 0, W, H}},
      {2 * W, 2 * H, false, {0, 0, 2 * W, 2 * H}},
      {1920, 1080, false, {240, 140, 2 * W, 2 * H}},
      {2 * W - 1, 2 * H - 1, false, {359, 199, W, H}},
      {W, Tube, true, {0, 0, W, Tube}},
      {1920, 1080, true, {240, 0, 2 * W, 1080}},
      {3840, 2160, false, {120, 80, 5 * W, 5 * H}},
      {800, 600, true, {40, 30, W, Tube}},
      {W / 2, H / 2, false, {0, 0, W / 2, H / 2}},
      {1000, 300, false, {230, 0, W * 300 / H, 300}},
  };
  for (const Case& Each : Cases) {
    window::Placement Got = window::PlacePicture(Each.Width, Each.Height, Each.FourThree);
    EXPECT_EQ((std::vector<int>{Got.X, Got.Y, Got.Width, Got.Height}),
              (std::vector<int>{Each.Place.X, Each.Place.Y, Each.Place.Width, Each.Place.Height}))
        << Each.Width << "x" << Each.Height << (Each.FourThree ? " 4:3" : "");
  }
}

TEST_F(Window, DrawsAgainOnlyWhenThePictureChanges) {
  DrawCard();
  window::Show();
  const window::Counters Before = window::Statistics();
  auto Drawn = [&Before] { return window::Statistics().Rasterised - Before.Rasterised; };
  auto Presented = [&Before] { return window::Statistics().Presented - Before.Presented; };

  window::Backend.Wait(20);
  display::SetDacEntry(100, 63, 63, 63);  // no text colour uses entry 100
  display::MoveCursor(5, 5);              // the cursor is hidden
  window::Show();
  EXPECT_EQ(Drawn(), 0u);
  EXPECT_EQ(Presented(), 0u);

  display::SetDacEntry(7, 10, 20, 30);
  window::Show();
  EXPECT_EQ(Drawn(), 1u);
  display::ScreenMemory()[0] = 'Q';
  window::Show();
  EXPECT_EQ(Drawn(), 2u);
  display::BlankDisplay();
  window::Show();
  display::ScreenMemory()[0] = 'R';  // unseen while the display is blank
  window::Show();
  EXPECT_EQ(Drawn(), 3u);
  EXPECT_EQ(Presented(), 3u);
}

// The backend's own work between frames: events taken, keys decoded and
// queued, waits on the timeline. (Drawing a frame is SDL's renderer, which
// keeps a few blocks of its own for each copy it blits.)
TEST_F(Window, KeyReadsAndWaitsAllocateNothing) {
  DrawCard();
  window::Show();
  const std::vector<SDL_Event> Typed = {KeyDown(SDLK_a), Text("a"), KeyDown(SDLK_x, KMOD_LALT),
                                        Text("x"),       Text("é"), KeyDown(SDLK_PAGEDOWN)};
  // Once through first: SDL's event queue grows to the events in flight, then reuses its entries.
  KeysFrom(Typed);
  window::Backend.Wait(2);
  Push(Typed);
  allocations::Watch Watch;
  for (int Step = 0; Step < 8; ++Step) window::Backend.Wait(2);
  for (Key Expected : {Key{'a', 0}, Key{0, 45}, Key{0x82, 0}, Key{0, 81}})
    EXPECT_EQ(window::Backend.WaitForKey(), Expected);
  EXPECT_EQ(Watch.Made(), 0u);
}

TEST_F(Window, BlinkingTextIsDrawnOncePerBlinkPhase) {
  display::ScreenMemory()[0] = 'B';
  display::ScreenMemory()[1] = 0x8F;  // blinking white on black
  window::Show();
  const window::Counters Before = window::Statistics();
  const auto Start = std::chrono::steady_clock::now();
  window::Backend.Wait(1000);
  const double Phases = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count() * 70 / 16;
  // About 1000 ms at 16/70 s a phase: a frame for each phase change (4 or 5)
  // and no other. A machine too busy to run the wait on time may let a phase
  // pass unseen, but never draws one twice. SDL counts its timeouts in whole
  // milliseconds, so a sleep may end just before the change: at most two
  // wake-ups a phase, never a busy loop.
  const std::uint64_t Drawn = window::Statistics().Rasterised - Before.Rasterised;
  const std::uint64_t WakeUps = window::Statistics().WakeUps - Before.WakeUps;
  EXPECT_GE(Drawn, 2u);
  EXPECT_LE(static_cast<double>(Drawn), Phases + 1);
  EXPECT_LE(static_cast<double>(WakeUps), 2 * Phases + 2);
}

// Last of the suite: it leaves the window resized and stretched.
TEST_F(Window, ScalesByWholeNumbersCentredOnBlackAndStretchesTo43) {
  DrawCard();
  std::unique_ptr<vga::Frame> Frame = Expected();
  SDL_Window* Shown = SDL_GetWindowFromID(1);
  ASSERT_NE(Shown, nullptr);

  SDL_SetWindowSize(Shown, 1600, 900);  // 2x: 1440x800, 80 and 50 pixels of black around
  HandleEvents();
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels = Window::Shown(Width, Height);
  ASSERT_EQ(Width, 1600);
  ASSERT_EQ(Height, 900);
  std::size_t Wrong = 0;
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Width; ++X) {
      bool Inside = X >= 80 && X < 1520 && Y >= 50 && Y < 850;
      std::uint32_t Want =
          Inside ? (*Frame)[static_cast<std::size_t>((Y - 50) / 2 * FrameWidth + (X - 80) / 2)] : 0xFF000000u;
      if (Pixels[static_cast<std::size_t>(Y * Width + X)] != Want) ++Wrong;
    }
  }
  EXPECT_EQ(Wrong, 0u);

  // 4:3: the 400 lines over 540 rows, sharp-bilinear. A screen of
  // horizontal strokes, one line of the card's picture in each row of text:
  // every stroke keeps about the same weight down the window, within what
  // the filter's phase gives (by nearest neighbour a line took one row or
  // two, a third off the mean either way).
  display::ScreenImage& Screen = display::ScreenMemory();
  for (std::size_t Cell = 0; Cell < 2000; ++Cell) {
    Screen[Cell * 2] = 0xC4;  // a stroke across the cell
    Screen[Cell * 2 + 1] = 0x0F;
  }
  std::unique_ptr<vga::Frame> Strokes = Expected();
  window::Choose({.FourThree = true});
  constexpr int Tube = FrameWidth * 3 / 4;
  SDL_SetWindowSize(Shown, FrameWidth, Tube);
  HandleEvents();
  Pixels = Window::Shown(Width, Height);
  ASSERT_EQ(Width, FrameWidth);
  ASSERT_EQ(Height, Tube);
  constexpr int Column = 4;  // inside the first cell, where the stroke is
  constexpr int TextRow = FrameHeight / 25;
  int StrokeLine = -1;
  for (int Line = 0; Line < TextRow && StrokeLine < 0; ++Line)
    if (((*Strokes)[static_cast<std::size_t>(Line * FrameWidth + Column)] & 0xFF) != 0) StrokeLine = Line;
  ASSERT_GE(StrokeLine, 0);
  std::vector<double> Weights;
  for (int Row = 0; Row < 25; ++Row) {
    double Weight = 0;
    for (int Y = Row * Tube / 25; Y < (Row + 1) * Tube / 25; ++Y)
      Weight += Pixels[static_cast<std::size_t>(Y * Width + Column)] & 0xFF;
    Weights.push_back(Weight / 255);
  }
  const double Mean = std::accumulate(Weights.begin(), Weights.end(), 0.0) / 25;
  EXPECT_NEAR(Mean, static_cast<double>(Tube) / FrameHeight, 0.1);
  for (int Row = 0; Row < 25; ++Row)
    EXPECT_NEAR(Weights[static_cast<std::size_t>(Row)], Mean, Mean * 0.15) << "text row " << Row;
}

// The window cannot be made smaller than the picture at 1x.
TEST_F(Window, KeepsAtLeastThePicturesSize) {
  SDL_Window* Shown = SDL_GetWindowFromID(1);
  ASSERT_NE(Shown, nullptr);
  SDL_SetWindowSize(Shown, 300, 200);
  HandleEvents();
  int Width = 0, Height = 0;
  SDL_GetWindowSize(Shown, &Width, &Height);
  EXPECT_GE(Width, FrameWidth);
  EXPECT_GE(Height, FrameHeight);
}

using WindowDeathTest = Window;

TEST_F(WindowDeathTest, ClosingTheWindowEndsTheRunAtOnceAsAHangUp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Push({CloseRequest()});
        window::Backend.WaitForKey();
      },
      ::testing::KilledBySignal(SIGHUP), "");
  EXPECT_EXIT(
      {
        Push({KeyDown(SDLK_a), Text("a"), CloseRequest()});
        window::Backend.Wait(100);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGHUP), "");
}

// Closing the window is the hang-up of a terminal: a reading's files go, as
// leaving the reader would have them go. The program's own end (Ctrl-Break
// here) leaves them.
TEST_F(WindowDeathTest, ClosingTheWindowDuringAReadingErasesItsFiles) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A folder the death test's child, which runs the test afresh, finds too.
  const std::filesystem::path Folder = std::filesystem::temp_directory_path() / "lantern-window-reading-files";
  std::filesystem::create_directories(Folder);
  const std::string Copy = Folder / "LANTERN3.EXE", Text = Folder / "blocks.txt";
  auto Make = [&] {
    for (const std::string& Path : {Copy, Text}) std::fclose(std::fopen(Path.c_str(), "w"));
  };
  Make();
  EXPECT_EXIT(
      {
        core::HoldReadingFile(Copy);
        core::HoldReadingFile(Text);
        Push({CloseRequest()});
        window::Backend.WaitForKey();
      },
      ::testing::KilledBySignal(SIGHUP), "");
  EXPECT_FALSE(std::filesystem::exists(Copy));
  EXPECT_FALSE(std::filesystem::exists(Text));

  Make();
  EXPECT_EXIT(
      {
        core::HoldReadingFile(Copy);
        core::HoldReadingFile(Text);
        PushLater(CloseRequest(), std::chrono::milliseconds(100));
        window::Backend.EndProgram(255);
      },
      ::testing::ExitedWithCode(255), "");
  EXPECT_TRUE(std::filesystem::exists(Copy));
  EXPECT_TRUE(std::filesystem::exists(Text));
  std::filesystem::remove_all(Folder);
}

TEST_F(WindowDeathTest, TheLastScreenStaysUntilAKeyPressedAfterIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto Start = std::chrono::steady_clock::now();
  EXPECT_EXIT(
      {
        Push({KeyDown(SDLK_a), Text("a")});  // typed before the end: not the closing key
        PushLater(KeyDown(SDLK_LSHIFT, KMOD_LSHIFT), std::chrono::milliseconds(100));
        PushLater(KeyDown(SDLK_SPACE), std::chrono::milliseconds(500));
        window::Backend.EndProgram(7);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_GE(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(500));
  // A close request ends it too, with the program's exit code.
  EXPECT_EXIT(
      {
        PushLater(CloseRequest(), std::chrono::milliseconds(100));
        window::Backend.EndProgram(255);
      },
      ::testing::ExitedWithCode(255), "");
}

}  // namespace
