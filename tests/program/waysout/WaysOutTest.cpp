// Every way the reader as built can end, tried in a real pseudo-terminal from
// a copy of the issue: after each, the terminal is as the user had it, nothing
// of the program runs on, and what the program left on the screen is there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/Glyphs.h"
#include "core/ScreenImage.h"
#include "issue/Content.h"
#include "tests/resources/ProgramFixture.h"
#include "tests/support/PtyTerminal.h"

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

const fs::path Issue(LANTERN_ISSUE_DIR);
constexpr const char* IssueFiles[] = {"lantern", "LANTERN3.DAT", "ZEPHYRUS.006", "ZEPHYRUS.007"};
const std::string StatusBar = " lantern #3  use up/down/pgup/pgdn/home/end/enter/escape ";

using fixture::FilesIn;
using fixture::Lower;

// The processes still in the session the program led (the extractor among
// them, had it been left behind), by name.
std::vector<std::string> ProcessesOfSession(pid_t Session) {
  std::vector<std::string> Found;
  for (const fs::directory_entry& Entry : fs::directory_iterator("/proc")) {
    const std::string Name = Entry.path().filename().string();
    if (Name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream Stat(Entry.path() / "stat");
    std::string Line;
    if (!std::getline(Stat, Line)) continue;
    const std::size_t Close = Line.rfind(')');
    if (Close == std::string::npos) continue;
    char State = 0;
    long Parent = 0, Group = 0, Its = 0;
    if (std::sscanf(Line.c_str() + Close + 1, " %c %ld %ld %ld", &State, &Parent, &Group, &Its) != 4) continue;
    if (Its == Session) Found.push_back(Line.substr(0, Close + 1));
  }
  return Found;
}

void ExpectModesAsBefore(const pty::Terminal& Term) {
  const struct termios Now = Term.Modes();
  const struct termios& Before = Term.InitialModes();
  EXPECT_EQ(Now.c_iflag, Before.c_iflag);
  EXPECT_EQ(Now.c_oflag, Before.c_oflag);
  EXPECT_EQ(Now.c_lflag, Before.c_lflag);
  EXPECT_EQ(Now.c_cflag, Before.c_cflag);
  EXPECT_EQ(std::memcmp(Now.c_cc, Before.c_cc, sizeof Now.c_cc), 0);
}

// The cells whose glyphs differ from the end screen carried in Program.
int EndScreenDifferences(const pty::Terminal& Term, const fixture::Bytes& Program) {
  constexpr int EndScreen = 6;
  const fixture::Bytes Screen = fixture::ScreenOfProgram(Program, EndScreen);
  int Differing = 0;
  for (int Row = 1; Row <= 25; ++Row)
    for (int Column = 1; Column <= 80; ++Column) {
      const std::uint8_t Glyph = Screen[core::CellOffset(Column, Row)];
      if (Term.CellAt(Column, Row).Glyph != core::GlyphOf(Glyph)) ++Differing;
    }
  return Differing;
}

// Reads the program's output for a while without waiting for anything.
void Watch(pty::Terminal& Term, std::chrono::milliseconds Length) {
  const auto Until = std::chrono::steady_clock::now() + Length;
  while (std::chrono::steady_clock::now() < Until && !Term.Exited()) Term.Pump(10ms);
}

// How a case doctors its copy of the issue before the run.
void RemoveArchive(const std::string& Dir) { fs::remove(Dir + "/LANTERN3.DAT"); }
void RemoveIssue6(const std::string& Dir) { fs::remove(Dir + "/ZEPHYRUS.006"); }
void RemoveIssue7(const std::string& Dir) { fs::remove(Dir + "/ZEPHYRUS.007"); }
void CutProgram(const std::string& Dir) { fs::resize_file(Dir + "/lantern", fs::file_size(Dir + "/lantern") - 1); }
void DirectoryForTheCopy(const std::string& Dir) { fs::create_directory(Dir + "/LANTERN3.EXE"); }
// The editorial's text with a line count of letters, packed by the issue's own tool.
void CountOfLetters(const std::string& Dir) {
  fixture::TempDir Source;
  const std::string Text = Source / std::string(issue::EditorialEntry.FileName);
  std::ofstream(Text, std::ios::binary) << "header\r\n" << issue::EditorialEntry.Marker << "\r\nmany\r\nline\r\n";
  ASSERT_EQ(fixture::Run({LANTERN_PACK, Dir + "/LANTERN3.DAT", LANTERN_EXTRACTOR, Text}), 0);
}

// An archive without the editorial's text, packed by the issue's own tool.
void NoEditorial(const std::string& Dir) {
  fixture::TempDir Source;
  const std::string Text = Source / std::string(issue::ArticleCatalogue[0].FileName);
  std::ofstream(Text, std::ios::binary) << "header\r\n";
  ASSERT_EQ(fixture::Run({LANTERN_PACK, Dir + "/LANTERN3.DAT", LANTERN_EXTRACTOR, Text}), 0);
}

// What the extractor said, on the line above the report of the text it did not leave.
std::string ExtractorSaidAboveTheReport() {
  std::string Said = "LANTERN3.EXE: " + std::string(issue::EditorialEntry.FileName) + ": not in the archive";
  return Said + std::string(80 - Said.size(), ' ') + "\nRuntime error 2 at ReadArticle open.";
}
const std::string MissingText = ExtractorSaidAboveTheReport();

// Where the run is taken before the way out is tried.
enum class Reach {
  Start,     // nowhere: start-up ends the run by itself
  Menu,      // the main menu, settled
  MenuFade,  // a quarter second into the fade from the menu to the member list
  Reader,    // the first article, settled
};

struct WayOut {
  const char* Name;
  void (*Doctor)(const std::string& Dir);
  Reach Before;
  const char* Keys;  // typed there, or nothing
  int Signal;        // sent there, or 0
  int ExitCode;      // -1: killed
  int KilledBy;
  const char* Shows;              // what the screen keeps; nullptr: the end screen
  std::vector<std::string> Gone;  // issue files the case removed
  std::vector<std::string> Left;  // files the run leaves beside the issue's
};

void PrintTo(const WayOut& Case, std::ostream* Out) { *Out << Case.Name; }

const std::string Article = std::string(issue::ArticleCatalogue[0].FileName);
const std::string Editorial = std::string(issue::EditorialEntry.FileName);

// clang-format off
const WayOut Cases[] = {
    {"q at the menu", nullptr, Reach::Menu, "q", 0, 0, 0, nullptr, {}, {}},
    {"no archive", RemoveArchive, Reach::Start, nullptr, 0, 0, 0, "Lantern #3 data file not found! (lantern3.dat)",
     {"lantern3.dat"}, {}},
    {"no issue #6", RemoveIssue6, Reach::Start, nullptr, 0, 0, 0, "Zephyrus issue #6 file not found! (zephyrus.006)",
     {"zephyrus.006"}, {}},
    {"no issue #7", RemoveIssue7, Reach::Start, nullptr, 0, 0, 0, "Zephyrus issue #7 file not found! (zephyrus.007)",
     {"zephyrus.007"}, {}},
    {"corrupted executable", CutProgram, Reach::Start, nullptr, 0, 0, 0, "FATAL ERROR: Executable is corrupted!!",
     {}, {}},
    {"a count that is not a number", CountOfLetters, Reach::Menu, "e", 0, 106, 0,
     "Runtime error 106 at ReadArticle line count.", {}, {"lantern3.exe", Editorial}},
    {"a text the archive lacks", NoEditorial, Reach::Menu, "e", 0, 2, 0, MissingText.c_str(), {},
     {"lantern3.exe"}},
    {"a directory where the copy goes", DirectoryForTheCopy, Reach::Menu, "e", 0, 5, 0,
     "Runtime error 5 at CopyArchive create.", {}, {"lantern3.exe"}},
    {"Ctrl-C at a key read", nullptr, Reach::Menu, "\x03", 0, 255, 0, "^C", {}, {}},
    {"Ctrl-C during a fade", nullptr, Reach::MenuFade, "\x03", 0, 255, 0, "^C", {}, {}},
    {"Ctrl-C while reading", nullptr, Reach::Reader, "\x03", 0, 255, 0, "^C", {}, {"lantern3.exe", Article}},
    // Like Ctrl-Break, an ending signal runs none of the program's closing
    // steps: what the reading extracted stays. A hang-up leaves nobody to
    // leave the reader, and the reading's files go as leaving it has them go.
    {"SIGTERM while reading", nullptr, Reach::Reader, nullptr, SIGTERM, -1, SIGTERM, StatusBar.c_str(), {},
     {"lantern3.exe", Article}},
    {"SIGHUP while reading", nullptr, Reach::Reader, nullptr, SIGHUP, -1, SIGHUP, StatusBar.c_str(), {}, {}},
    {"SIGQUIT while reading", nullptr, Reach::Reader, nullptr, SIGQUIT, -1, SIGQUIT, StatusBar.c_str(), {},
     {"lantern3.exe", Article}},
    {"SIGSEGV during a fade", nullptr, Reach::MenuFade, nullptr, SIGSEGV, -1, SIGSEGV, " member info", {}, {}},
    {"SIGABRT during a fade", nullptr, Reach::MenuFade, nullptr, SIGABRT, -1, SIGABRT, " member info", {}, {}},
};
// clang-format on

class IssueRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* Name : IssueFiles) {
      if (!fs::exists(Issue / Name)) GTEST_SKIP() << "the issue is not built: " << Name;
    }
    // The crashes and SIGQUIT would leave core files in the issue directory.
    struct rlimit NoCore {
      0, 0
    };
    setrlimit(RLIMIT_CORE, &NoCore);
  }

  // A fresh copy of the issue, in a directory of its own.
  void CopyIssue(const fixture::TempDir& Dir) {
    for (const char* Name : IssueFiles) fs::copy_file(Issue / Name, fs::path(Dir.Path()) / Name);
  }

  static void ToMenu(pty::Terminal& Term) {
    ASSERT_TRUE(Term.WaitForText(issue::TeaserLine, 10s)) << Term.ScreenText();
    Term.Send("\r");  // the title screen's wait for Enter
    ASSERT_TRUE(Term.WaitForText(" member info", 10s)) << Term.ScreenText();
    Term.Settle(200ms);
  }

  static void ToReader(pty::Terminal& Term) {
    ToMenu(Term);
    Term.Send("a");
    ASSERT_TRUE(Term.WaitForText(issue::ArticleCatalogue[0].ListLabel, 5s));
    Term.Settle(200ms);
    Term.Send("\r");
    ASSERT_TRUE(Term.WaitForText("[16/", 10s)) << Term.ScreenText();
    Term.Settle(100ms);
  }

  // What every way out must hand back.
  static void ExpectHandedBack(const pty::Terminal& Term, pid_t Session) {
    ExpectModesAsBefore(Term);
    EXPECT_TRUE(Term.CursorVisible());
    EXPECT_TRUE(Term.Autowrap());
    EXPECT_EQ(ProcessesOfSession(Session), std::vector<std::string>{});
  }
};

class WaysOut : public IssueRun, public ::testing::WithParamInterface<WayOut> {};

TEST_P(WaysOut, HandsTheTerminalBack) {
  const WayOut& Each = GetParam();
  fixture::TempDir Dir;
  CopyIssue(Dir);
  const fixture::Bytes Program = fixture::ReadFile(Dir / "lantern");
  if (Each.Doctor != nullptr) Each.Doctor(Dir.Path());
  if (HasFatalFailure()) return;

  pty::Options Run;
  Run.Program = Dir / "lantern";
  Run.WorkingDirectory = Dir.Path();
  pty::Terminal Term(Run);
  // clang-format off
  switch (Each.Before) {
    case Reach::Start: break;
    case Reach::Menu: ToMenu(Term); break;
    case Reach::MenuFade:
      ToMenu(Term);
      Term.Send("m");
      Watch(Term, 250ms);
      break;
    case Reach::Reader: ToReader(Term); break;
  }
  // clang-format on
  if (HasFatalFailure()) return;
  if (Each.Keys != nullptr) Term.Send(Each.Keys);
  if (Each.Signal != 0) Term.Signal(Each.Signal);

  ASSERT_TRUE(Term.WaitForExit(10s)) << Term.ScreenText();
  EXPECT_EQ(Term.ExitCode(), Each.ExitCode);
  EXPECT_EQ(Term.KillSignal(), Each.KilledBy);
  ExpectHandedBack(Term, Term.Pid());
  if (Each.Shows != nullptr) {
    EXPECT_NE(Term.ScreenText().find(Each.Shows), std::string::npos) << Term.ScreenText();
  } else {
    EXPECT_EQ(EndScreenDifferences(Term, Program), 0) << Term.ScreenText();
  }
  std::set<std::string> Expected;
  for (const char* Name : IssueFiles) Expected.insert(Lower(Name));
  for (const std::string& Name : Each.Gone) Expected.erase(Name);
  Expected.insert(Each.Left.begin(), Each.Left.end());
  EXPECT_EQ(FilesIn(Dir.Path()), Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, WaysOut, ::testing::ValuesIn(Cases), [](const auto& Case) {
  std::string Name;
  for (const char* At = Case.param.Name; *At != '\0'; ++At)
    if (std::isalnum(static_cast<unsigned char>(*At))) Name += *At;
  return Name;
});

// Ctrl-Z in the middle of an article under a shell's job control: the shell
// gets the terminal as the user had it, and "fg" brings the reader back where
// it was, to go on reading and quit.
using JobControl = IssueRun;
TEST_F(JobControl, CtrlZInTheReaderAndBackWithFg) {
  fixture::TempDir Dir;
  CopyIssue(Dir);
  const fixture::Bytes Program = fixture::ReadFile(Dir / "lantern");
  pty::Options Run;
  Run.Program = WAYSOUT_JOBSHELL;
  Run.Args = {Dir / "lantern"};
  Run.WorkingDirectory = Dir.Path();
  pty::Terminal Term(Run);
  ToReader(Term);
  if (HasFatalFailure()) return;
  Term.Send("\x1b[6~");  // Page Down
  ASSERT_TRUE(Term.WaitForText("[31/"));
  Term.Settle(100ms);

  Term.Send("\x1a");
  ASSERT_TRUE(Term.WaitForText("[stopped]")) << Term.ScreenText();
  Term.Settle(100ms);
  ExpectModesAsBefore(Term);
  EXPECT_TRUE(Term.CursorVisible());
  EXPECT_TRUE(Term.Autowrap());
  EXPECT_NE(Term.ScreenText().find(StatusBar), std::string::npos) << Term.ScreenText();

  Term.Send("fg\r");
  const auto Deadline = std::chrono::steady_clock::now() + 5s;
  while (Term.ScreenText().find("[stopped]") != std::string::npos && std::chrono::steady_clock::now() < Deadline)
    Term.Pump(50ms);
  Term.Settle(100ms);
  EXPECT_EQ(Term.ScreenText().find("[stopped]"), std::string::npos) << Term.ScreenText();
  EXPECT_EQ(Term.RowText(25).substr(0, StatusBar.size()), StatusBar);
  EXPECT_NE(Term.RowText(25).find("[31/"), std::string::npos) << Term.RowText(25);
  EXPECT_FALSE(Term.CursorVisible());

  Term.Send("\x1b[B");  // Down: the reading goes on from where it was
  ASSERT_TRUE(Term.WaitForText("[32/")) << Term.RowText(25);
  Term.Settle(100ms);
  Term.Send("\x1b");
  ASSERT_TRUE(Term.WaitForText(issue::ArticleCatalogue[0].ListLabel, 5s));
  Term.Settle(200ms);
  Term.Send("\x1b");
  ASSERT_TRUE(Term.WaitForText(" member info", 5s));
  Term.Settle(200ms);
  Term.Send("q");
  ASSERT_TRUE(Term.WaitForExit(10s));
  EXPECT_EQ(Term.ExitCode(), 0);
  ExpectHandedBack(Term, Term.Pid());
  EXPECT_EQ(EndScreenDifferences(Term, Program), 0) << Term.ScreenText();
  std::set<std::string> Expected;
  for (const char* Name : IssueFiles) Expected.insert(Lower(Name));
  EXPECT_EQ(FilesIn(Dir.Path()), Expected);
}

// The window closed while reading: the terminal hangs up under the program
// (TIOCVHANGUP on its terminal, which needs root), which then ends at once by
// SIGHUP, with nothing left running and what the reading extracted left as
// after the signal alone. There is no terminal left to hand back.
TEST_F(IssueRun, AHangupWhileReadingEndsTheRunAndErasesTheReadingsFiles) {
  fixture::TempDir Dir;
  CopyIssue(Dir);
  pty::Options Run;
  Run.Program = Dir / "lantern";
  Run.WorkingDirectory = Dir.Path();
  pty::Terminal Term(Run);
  ToReader(Term);
  if (HasFatalFailure()) return;

  char Device[256] = {};
  const std::string Input = "/proc/" + std::to_string(Term.Pid()) + "/fd/0";
  ASSERT_GT(readlink(Input.c_str(), Device, sizeof Device - 1), 0);
  const int Tty = open(Device, O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(Tty, 0) << Device;
  const int Hung = ioctl(Tty, TIOCVHANGUP);
  const int Error = errno;
  close(Tty);
  if (Hung != 0 && Error == EPERM) GTEST_SKIP() << "hanging up a terminal needs root";
  ASSERT_EQ(Hung, 0) << std::strerror(Error);

  ASSERT_TRUE(Term.WaitForExit(2s));
  EXPECT_EQ(Term.KillSignal(), SIGHUP);
  EXPECT_EQ(ProcessesOfSession(Term.Pid()), std::vector<std::string>{});
  std::set<std::string> Expected;
  for (const char* Name : IssueFiles) Expected.insert(Lower(Name));
  EXPECT_EQ(FilesIn(Dir.Path()), Expected);
}

}  // namespace
