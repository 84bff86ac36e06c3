/*
 * Builds the headless expectations and the process plumbing that the window tests check against.
 * RunHeadless plays a visit on the headless platform and uses CaptureConsole to snapshot the
 * console at each key read, at each wait and at the end. Rasterise turns a snapshot into the
 * card's picture. PictureDifferences and HashMatches accept the window's pixels or frame hash if
 * any of the four blink and cursor phases matches. Spawn and AwaitExit start a child with default
 * signal handling and wait for it with a deadline.
 */
#include "tests/display/window/WindowSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <thread>

namespace windowtest {

namespace fs = std::filesystem;

ConsoleState CaptureConsole() {
  ConsoleState State;
  State.Screen = display::ScreenMemory();
  State.Dac = display::Dac();
  State.Blank = display::DisplayBlank();
  State.CursorShown = display::CursorShown();
  State.CursorColumn = display::CursorColumn();
  State.CursorRow = display::CursorRow();
  return State;
}

namespace {
// Passed to Scratch along with the issue directory, so the copy also holds the module the reader
// loads for --window.
constexpr std::string_view WindowModule[] = {"lantern-window.so"};
}  // namespace

IssueCopy::IssueCopy() : Scratch(LANTERN_ISSUE_DIR, WindowModule) {}

Course RunHeadless(std::span<const visit::Step> Steps, const visit::Scratch& Issue, const std::string& Program) {
  Course Run;
  // What was on the screen before: nothing, as in a new window.
  display::ScreenMemory().fill(0);
  display::MoveCursor(1, 1);
  const visit::Outcome Result =
      visit::Run(Steps, Issue.Path(), Program,
                 {[&Run](std::size_t, const visit::Step*) { Run.KeyReads.push_back(CaptureConsole()); },
                  [&Run](const visit::Step*, int, std::uint16_t) { Run.Waits.push_back(CaptureConsole()); }});
  // A visit may end while the program still reads keys (the window was closed).
  if (!Result.OutOfKeys) Run.End = CaptureConsole();
  Run.ExitCode = Result.ExitCode;
  return Run;
}

void Rasterise(const ConsoleState& State, bool BlinkVisible, bool CursorVisible, vga::Frame& Out) {
  vga::TextModeState Card;
  Card.Screen = &State.Screen;
  Card.Dac = &State.Dac;
  Card.DisplayBlank = State.Blank;
  Card.BlinkVisible = BlinkVisible;
  Card.CursorShown = State.CursorShown;
  Card.CursorVisible = CursorVisible;
  Card.CursorColumn = State.CursorColumn;
  Card.CursorRow = State.CursorRow;
  vga::Rasterise(Card, Out);
}

namespace {

// The window may have been read in any combination of blink on or off and cursor on or off, so
// each of the four is tried.
constexpr bool Phases[4][2] = {{true, true}, {true, false}, {false, true}, {false, false}};

bool SameColours(const vga::Frame& Expected, const std::uint32_t* Pixels) {
  for (std::size_t i = 0; i < Expected.size(); ++i)
    if (((Expected[i] ^ Pixels[i]) & 0xFFFFFFu) != 0) return false;
  return true;
}

}  // namespace

std::string PictureDifferences(const ConsoleState& State, const std::uint32_t* Pixels) {
  auto Frame = std::make_unique<vga::Frame>();
  for (const auto& Phase : Phases) {
    Rasterise(State, Phase[0], Phase[1], *Frame);
    if (SameColours(*Frame, Pixels)) return {};
  }
  // When no phase matches, the report uses the phase with both blink and cursor visible.
  Rasterise(State, true, true, *Frame);
  std::size_t Count = 0, First = 0;
  // Scanning downward leaves First at the lowest differing index, while Count counts every
  // difference; differences at 10 and 900 give Count 2 and First 10.
  for (std::size_t i = Frame->size(); i-- > 0;) {
    if ((((*Frame)[i] ^ Pixels[i]) & 0xFFFFFFu) == 0) continue;
    ++Count;
    First = i;
  }
  char Text[160];
  // With a width of 720, index 1441 is reported as (1, 2).
  std::snprintf(Text, sizeof Text, "%zu pixels differ; the first at (%zu, %zu): expected %06X, shown %06X", Count,
                First % vga::FrameWidth, First / vga::FrameWidth, (*Frame)[First] & 0xFFFFFFu,
                Pixels[First] & 0xFFFFFFu);
  return Text;
}

bool HashMatches(const ConsoleState& State, std::uint64_t Hash) {
  auto Frame = std::make_unique<vga::Frame>();
  for (const auto& Phase : Phases) {
    Rasterise(State, Phase[0], Phase[1], *Frame);
    if (visits::HashOf(Frame->data(), Frame->size()) == Hash) return true;
  }
  return false;
}

pid_t Spawn(const std::vector<std::string>& Arguments, const std::string& Directory,
            const std::vector<std::string>& Environment) {
  std::vector<std::string> Copy = Arguments;
  std::vector<char*> Argv;
  for (std::string& Each : Copy) Argv.push_back(Each.data());
  Argv.push_back(nullptr);
  pid_t Child = fork();
  if (Child < 0) throw std::runtime_error("fork failed");
  if (Child == 0) {
    // A child inherits ignored signals and the signal mask through execv, so both are reset; this
    // lets SIGINT, SIGTERM and SIGHUP act on the started program.
    for (int Signal = 1; Signal < NSIG; ++Signal) signal(Signal, SIG_DFL);
    sigset_t None;
    sigemptyset(&None);
    sigprocmask(SIG_SETMASK, &None, nullptr);
    int Empty = open("/dev/null", O_RDONLY);
    if (Empty >= 0) dup2(Empty, STDIN_FILENO);
    for (const std::string& Setting : Environment) {
      std::size_t Equals = Setting.find('=');
      std::string Name = Setting.substr(0, Equals);
      // Both "NAME=" and a setting with no '=' end up here, because npos + 1 wraps to 0, so the
      // variable is removed.
      if (Equals + 1 >= Setting.size()) {
        unsetenv(Name.c_str());
      } else {
        setenv(Name.c_str(), Setting.c_str() + Equals + 1, 1);
      }
    }
    // Exit status 126 means the directory change failed and 127 means execv failed; execv does no
    // PATH search, so Arguments[0] must be a path.
    if (!Directory.empty() && chdir(Directory.c_str()) != 0) _exit(126);
    execv(Argv[0], Argv.data());
    _exit(127);
  }
  return Child;
}

std::optional<int> AwaitExit(pid_t Child, double Seconds) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
  for (;;) {
    int Status = 0;
    pid_t Done = waitpid(Child, &Status, WNOHANG);
    if (Done == Child) return Status;
    // A negative result, for example when the child was already reaped, gives nothing back and
    // kills nothing.
    if (Done < 0) return std::nullopt;
    if (std::chrono::steady_clock::now() > Deadline) {
      // The child is killed, then reaped so that no zombie is left behind.
      kill(Child, SIGKILL);
      waitpid(Child, &Status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::vector<std::uint8_t> ReadBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) throw std::runtime_error("cannot read " + Path);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

}  // namespace windowtest
