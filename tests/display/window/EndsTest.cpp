// The reader as built, with --window, at its ends: no display, signals from
// the terminal it was started from, and the closing message that must reach
// that terminal because the window takes its own copy with it. On SDL's dummy
// driver, so no display is needed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/display/window/WindowSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Slurp(const std::string& Path) {
  std::ifstream In(Path);
  std::stringstream Whole;
  Whole << In.rdbuf();
  return Whole.str();
}

class WindowEnds : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Issue.Missing().empty()) GTEST_SKIP() << "the issue is not built: " << Issue.Missing();
  }
  void TearDown() override {
    if (Reader > 0) windowtest::AwaitExit(Reader, 0);
  }

  // Starts the reader in a window with its output and errors in files of
  // their own, as a terminal would show them; Environment as for Spawn.
  void Start(std::vector<std::string> Environment) {
    const std::string Line = "exec ./lantern --window >'" + Output + "' 2>'" + Errors + "'";
    Environment.insert(Environment.begin(), {"SDL_VIDEODRIVER=dummy", "SDL_RENDER_DRIVER=software"});
    Reader = windowtest::Spawn({"/bin/sh", "-c", Line}, Issue.Path().string(), Environment);
    Started = std::chrono::steady_clock::now();
  }

  // The wait status within Seconds, and how long the run took.
  std::optional<int> Ended(double Seconds) {
    std::optional<int> Status = windowtest::AwaitExit(Reader, Seconds);
    Took = std::chrono::steady_clock::now() - Started;
    Reader = -1;
    return Status;
  }

  windowtest::IssueCopy Issue;
  const std::string Output = Issue / "stdout.txt", Errors = Issue / "stderr.txt";
  pid_t Reader = -1;
  std::chrono::steady_clock::time_point Started;
  std::chrono::steady_clock::duration Took{};
};

TEST_F(WindowEnds, WithNoDisplayItSaysSoInOneLineAndEndsAtOnce) {
  Start({"SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY="});
  std::optional<int> Status = Ended(10);
  ASSERT_TRUE(Status && WIFEXITED(*Status)) << "the reader did not end by itself";
  EXPECT_NE(WEXITSTATUS(*Status), 0);
  EXPECT_LT(Took, 1s);
  const std::string Said = Slurp(Errors);
  ASSERT_FALSE(Said.empty());
  EXPECT_EQ(Said.find('\n'), Said.size() - 1) << Said;
  EXPECT_LE(Said.size() - 1, 80u) << Said;
  EXPECT_EQ(Said.rfind("lantern: ", 0), 0u) << Said;
  EXPECT_NE(Said.find("display"), std::string::npos) << Said;
  EXPECT_EQ(Slurp(Output), "");
}

// Ctrl-C from the terminal is the program's Ctrl-Break, acted on at the next
// key read or text write as everywhere; the run then ends with no key awaited
// and the ^C line on the terminal too.
TEST_F(WindowEnds, CtrlCFromTheTerminalEndsTheRunWithItsLineThere) {
  struct Moment {
    const char* What;
    std::chrono::milliseconds After;  // from the start
    std::chrono::seconds Within;      // from the signal
  };
  // The title's key wait comes after the teaser's 3.3 s; 300 ms in, the
  // teaser is fading in, and the break waits for the title's key read.
  constexpr Moment Moments[] = {{"at the title's key wait", 4500ms, 1s}, {"during a fade", 300ms, 5s}};
  for (const Moment& When : Moments) {
    SCOPED_TRACE(When.What);
    Start({});
    std::this_thread::sleep_for(When.After);
    ASSERT_EQ(waitpid(Reader, nullptr, WNOHANG), 0) << "the reader ended early: " << Slurp(Errors);
    kill(Reader, SIGINT);
    const auto Signalled = std::chrono::steady_clock::now();
    std::optional<int> Status = Ended(10);
    ASSERT_TRUE(Status && WIFEXITED(*Status)) << "the reader did not end: " << Slurp(Errors);
    EXPECT_EQ(WEXITSTATUS(*Status), 255);
    EXPECT_LT(std::chrono::steady_clock::now() - Signalled, When.Within);
    EXPECT_EQ(Slurp(Output), "^C\n");
  }
}

TEST_F(WindowEnds, SigtermAndSighupEndTheRunAtOnce) {
  for (int Signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(Signal));
    Start({});
    std::this_thread::sleep_for(500ms);  // in the teaser's wait
    kill(Reader, Signal);
    const auto Signalled = std::chrono::steady_clock::now();
    std::optional<int> Status = Ended(10);
    ASSERT_TRUE(Status) << "the reader did not end";
    EXPECT_TRUE(WIFSIGNALED(*Status) && WTERMSIG(*Status) == Signal);
    EXPECT_LT(std::chrono::steady_clock::now() - Signalled, 1s);
  }
}

// A start-up failure is the program's own end: its line reaches the terminal
// at once, and the window stays with it until closed.
TEST_F(WindowEnds, AStartUpFailureReachesTheTerminalToo) {
  fs::remove(Issue.Path() / "ZEPHYRUS.007");
  Start({});
  std::string Said;
  for (int Tries = 0; Tries < 100 && Said.empty(); ++Tries) {
    std::this_thread::sleep_for(50ms);
    Said = Slurp(Output);
  }
  EXPECT_EQ(Said, "Zephyrus issue #7 file not found! (zephyrus.007)\n");
  std::this_thread::sleep_for(200ms);
  ASSERT_EQ(waitpid(Reader, nullptr, WNOHANG), 0) << "the window closed by itself";
  kill(Reader, SIGINT);  // closes the window left standing
  std::optional<int> Status = Ended(5);
  ASSERT_TRUE(Status && WIFEXITED(*Status));
  EXPECT_EQ(WEXITSTATUS(*Status), 0);
  EXPECT_EQ(Slurp(Output), Said) << "nothing more after the message";
}

}  // namespace
