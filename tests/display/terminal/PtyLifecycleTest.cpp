// The terminal handed back intact, however the program ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/display/terminal/ProbeRun.h"

namespace {

using namespace std::chrono_literals;

void ExpectModesRestored(const pty::Terminal& Term) {
  struct termios Now = Term.Modes();
  const struct termios& Before = Term.InitialModes();
  EXPECT_EQ(Now.c_iflag, Before.c_iflag);
  EXPECT_EQ(Now.c_oflag, Before.c_oflag);
  EXPECT_EQ(Now.c_lflag, Before.c_lflag);
  EXPECT_EQ(Now.c_cflag, Before.c_cflag);
  EXPECT_EQ(Now.c_cc[VMIN], Before.c_cc[VMIN]);
}

TEST(PtyLifecycle, TheTerminalIsRestoredOnEveryWayOut) {
  enum class Do { Key, Signal };
  struct Case {
    const char* Name;
    const char* Scene;
    Do Action;
    int Argument;  // the signal sent
    int ExitCode;  // -1: killed
    int KilledBy;
  };
  const Case Cases[] = {
      {"normal end", "end", Do::Key, 0, 0, 0},
      {"Ctrl-C", "end", Do::Signal, SIGINT, 255, 0},
      {"SIGTERM", "end", Do::Signal, SIGTERM, -1, SIGTERM},
      {"SIGHUP", "end", Do::Signal, SIGHUP, -1, SIGHUP},
      {"SIGQUIT", "end", Do::Signal, SIGQUIT, -1, SIGQUIT},
      {"segmentation fault", "segv", Do::Key, 0, -1, SIGSEGV},
      {"abort", "abort", Do::Key, 0, -1, SIGABRT},
      {"uncaught exception", "throw", Do::Key, 0, -1, SIGABRT},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Name);
    pty::Terminal Term(probe::Options(Each.Scene));
    ASSERT_TRUE(Term.WaitForText("READY"));
    EXPECT_FALSE(Term.Autowrap());
    EXPECT_EQ(Term.Modes().c_lflag & ICANON, 0u);
    if (Each.Action == Do::Key) {
      Term.Send("x");
    } else {
      Term.Signal(Each.Argument);
    }
    ASSERT_TRUE(Term.WaitForExit());
    EXPECT_EQ(Term.ExitCode(), Each.ExitCode);
    EXPECT_EQ(Term.KillSignal(), Each.KilledBy);
    ExpectModesRestored(Term);
    EXPECT_TRUE(Term.CursorVisible());
    EXPECT_TRUE(Term.Autowrap());
    // The program's screen stays; the shell goes on at the emulated cursor.
    EXPECT_EQ(Term.RowText(1).substr(0, 5), "READY");
    if (Each.ExitCode == 255) {
      EXPECT_EQ(Term.RowText(7).substr(2, 2), "^C");
      EXPECT_EQ(Term.CursorRow(), 8);
      EXPECT_EQ(Term.CursorColumn(), 1);
    } else {
      EXPECT_EQ(Term.CursorRow(), 7);
      EXPECT_EQ(Term.CursorColumn(), 3);
    }
  }
}

// Waits for the program's keyboard-enhancement question, answers it as kitty
// would, and waits for the program to push the enhancement.
bool AnswerAsAnEnhancedTerminal(pty::Terminal& Term) {
  if (!probe::Eventually(Term, [&Term] { return Term.Output().find("\x1b[?u") != std::string::npos; })) return false;
  Term.Send("\x1b[?1u");
  return probe::Eventually(Term, [&Term] { return Term.Output().find("\x1b[>1u") != std::string::npos; });
}

// A terminal that answers the keyboard-enhancement question (libvterm does
// not, so the test answers as kitty would) gets the enhancement pushed, and
// popped again on every way out, the crashes included.
TEST(PtyLifecycle, TheKeyboardEnhancementIsPushedWhenAnsweredAndPoppedOnEveryWayOut) {
  struct Case {
    const char* Name;
    const char* Scene;
    int Signal;  // 0: a key ends it
  };
  const Case Cases[] = {
      {"normal end", "end", 0},  {"Ctrl-C", "end", SIGINT},         {"SIGTERM", "end", SIGTERM},
      {"SIGHUP", "end", SIGHUP}, {"segmentation fault", "segv", 0},
  };
  constexpr std::string_view Push = "\x1b[>1u", Pop = "\x1b[<u";
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Name);
    pty::Terminal Term(probe::Options(Each.Scene));
    ASSERT_TRUE(Term.WaitForText("READY"));
    ASSERT_TRUE(AnswerAsAnEnhancedTerminal(Term));
    if (Each.Signal != 0) {
      Term.Signal(Each.Signal);
    } else {
      Term.Send("\x1b[120u");  // x, as the enhanced terminal sends it
    }
    ASSERT_TRUE(Term.WaitForExit());
    const std::string& Output = Term.Output();
    std::size_t Pushed = Output.rfind(Push);
    EXPECT_NE(Output.find(Pop, Pushed), std::string::npos);
    ExpectModesRestored(Term);
  }
}

// With the enhancement, Escape comes as a sequence of its own and acts at
// once, with no timeout to wait out.
TEST(PtyLifecycle, WithTheKeyboardEnhancementEscapeActsAtOnce) {
  pty::Terminal Term(probe::Options("keys"));
  ASSERT_TRUE(Term.WaitForText("READY"));
  ASSERT_TRUE(AnswerAsAnEnhancedTerminal(Term));
  Term.Send("\x1b[27u\x1b[97;3u\x1b[27u");
  ASSERT_TRUE(Term.WaitForText("27 0 30 27 ", std::chrono::milliseconds(1000)));
}

TEST(PtyLifecycle, CtrlZHandsTheTerminalBackAndResumingRepaints) {
  const support::TempDirectory Folder;
  const std::string Report = Folder / "stopped";
  pty::Terminal Term(probe::Options("jobshell", {"end", Report}));
  ASSERT_TRUE(Term.WaitForText("READY"));
  Term.Settle();
  Term.ClearOutput();
  Term.Send("\x1a");
  auto Deadline = std::chrono::steady_clock::now() + 5s;
  while (!std::filesystem::exists(Report) && std::chrono::steady_clock::now() < Deadline) Term.Pump(10ms);
  EXPECT_EQ(support::Exists(Report) ? support::ReadFile(Report) : "", "restored");
  // Repainted in full: cleared and drawn again, raw again.
  EXPECT_TRUE(probe::Eventually(Term, [&Term] {
    std::size_t Cleared = Term.Output().find("\x1b[2J");
    return Cleared != std::string::npos && Term.Output().find("READY", Cleared) != std::string::npos;
  }));
  EXPECT_EQ(Term.Modes().c_lflag & ICANON, 0u);
  EXPECT_FALSE(Term.Autowrap());
  Term.Send("x");
  ASSERT_TRUE(Term.WaitForExit());
  EXPECT_EQ(Term.ExitCode(), 0);
  ExpectModesRestored(Term);
}

TEST(PtyLifecycle, TextBeforeTheFirstClearLandsAtTheUsersCursor) {
  pty::Terminal Term(probe::Options("early"));
  ASSERT_TRUE(Term.WaitForExit());
  EXPECT_EQ(Term.ExitCode(), 3);
  EXPECT_EQ(Term.RowText(1).substr(0, 14), "Early \u263A text");
  EXPECT_EQ(Term.CursorRow(), 2);
  EXPECT_EQ(Term.CursorColumn(), 1);
  EXPECT_EQ(Term.Output().find("\x1b[2J"), std::string::npos);
  ExpectModesRestored(Term);
}

// While a child program runs the screen stays blank and
// keys typed meanwhile are neither echoed nor lost.
TEST(PtyLifecycle, KeysTypedWhileAChildRunsWaitForTheProgram) {
  pty::Terminal Term(probe::Options("swap"));
  ASSERT_TRUE(Term.WaitForText("READY"));
  Term.Send("x");
  Term.Pump(std::chrono::milliseconds(150));
  Term.Send("ab");
  Term.Pump(std::chrono::milliseconds(100));
  EXPECT_EQ(Term.Modes().c_lflag & (ECHO | ICANON), 0u);
  EXPECT_FALSE(Term.CursorVisible());
  EXPECT_EQ(Term.ScreenText().find_first_not_of(" \n"), std::string::npos);  // blank, as the display is
  ASSERT_TRUE(Term.WaitForText("BACK 97 98"));
  Term.Send("x");
  ASSERT_TRUE(Term.WaitForExit());
  EXPECT_EQ(Term.ExitCode(), 0);
  ExpectModesRestored(Term);
}

TEST(PtyLifecycle, CtrlCWhileAChildRunsLeavesTheProgramRunning) {
  pty::Terminal Term(probe::Options("swapbreak"));
  ASSERT_TRUE(Term.WaitForText("SURVIVED"));
  Term.Send("x");
  ASSERT_TRUE(Term.WaitForExit());
  EXPECT_EQ(Term.ExitCode(), 0);
}

TEST(PtyLifecycle, WithoutATerminalTheProgramSaysSoAndDrawsNothing) {
  const support::TempDirectory Folder;
  std::string Command =
      std::string(TERMINAL_PROBE) + " keys < /dev/null > " + (Folder / "out") + " 2> " + (Folder / "err");
  int Status = std::system(Command.c_str());
  ASSERT_TRUE(WIFEXITED(Status));
  EXPECT_NE(WEXITSTATUS(Status), 0);
  const std::string Message = support::ReadFile(Folder / "err");
  EXPECT_TRUE(support::ReadFile(Folder / "out").empty());
  EXPECT_NE(Message.find("terminal"), std::string::npos);
  EXPECT_EQ(std::count(Message.begin(), Message.end(), '\n'), 1);
}

}  // namespace
