// lantern-issue run as an editor runs it, on issues that new starts and the
// tests then change.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>

#include "tests/support/Files.h"
#include "tests/support/PtyTerminal.h"
#include "tests/support/TempDirectory.h"
#include "tools/ansi/AnsiArt.h"
#include "tools/placeholders/Placeholders.h"

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// Exit holds the tool's exit code, or -1 when the shell did not exit normally. Out and Errors hold
// what the tool wrote to stdout and stderr.
struct ToolRun {
  int Exit = -1;
  std::string Out, Errors;
};

// Runs lantern-issue with Arguments (and Environment before it) in Directory.
ToolRun Tool(const fs::path& Directory, const std::string& Arguments, const std::string& Environment = "") {
  // The command runs through the shell inside Directory, so each run overwrites out.txt and
  // errors.txt there. Environment comes before the tool as variable assignments that apply to that
  // one command.
  const std::string Command = "cd '" + Directory.string() + "' && " + Environment + " '" + LANTERN_ISSUE_TOOL + "' " +
                              Arguments + " >out.txt 2>errors.txt";
  const int Status = std::system(Command.c_str());
  // WEXITSTATUS is read only when WIFEXITED holds; an ending by signal is reported as -1.
  return {WIFEXITED(Status) ? WEXITSTATUS(Status) : -1, support::ReadFile(Directory / "out.txt"),
          support::ReadFile(Directory / "errors.txt")};
}

// Replaces the first match of Pattern in a file of the issue.
void Edit(const fs::path& File, const std::string& Pattern, const std::string& With) {
  // Pattern is an ECMAScript regex and With is a format string, so a $ in With refers to captures.
  // format_first_only leaves later matches alone, which is why each case picks text whose first
  // occurrence is the entry to be broken.
  const std::string Text = support::ReadFile(File);
  support::WriteFile(File,
                     std::regex_replace(Text, std::regex(Pattern), With, std::regex_constants::format_first_only));
}

class IssueTool : public ::testing::Test {
 protected:
  // Every fixture test starts from a fresh issue made by "new issue" in its own temporary
  // directory. If new fails, the test stops.
  void SetUp() override { ASSERT_EQ(Tool(Directory.Path(), "new issue").Exit, 0); }
  fs::path Issue() const { return fs::path(Directory.Path()) / "issue"; }
  support::TempDirectory Directory;
};

TEST_F(IssueTool, ANewIssueChecksClean) {
  const ToolRun Checked = Tool(Directory.Path(), "check issue");
  EXPECT_EQ(Checked.Exit, 0) << Checked.Out;
  // A clean check must print nothing at all on stdout.
  EXPECT_EQ(Checked.Out, "");
}

TEST_F(IssueTool, CheckReportsEachBrokenRuleWithFileAndLine) {
  struct Case {
    const char* Rule;
    std::function<void(const fs::path&)> Break;
    const char* Fault;
  };
  // Each expected fault reads file:line[:column]: message, with the line being where the broken
  // entry sits in the issue that new writes. The teaser case adds 20 x's, so the reported 77 means
  // the teaser new writes is 57 characters long. The fourteen-articles regex, whose $ matches only
  // at the end of the text, deletes the story15 entry from its header to the end of the file.
  const Case Cases[] = {
      {"malformed TOML", [](const fs::path& At) { Edit(At / "issue.toml", "teaser = \"", "teaser = \"\n"); },
       "issue/issue.toml:4:11: Error while parsing string: unescaped control characters other than TAB (U+0009) "
       "are explicitly prohibited"},
      {"a text missing", [](const fs::path& At) { fs::remove(At / "texts/story03.txt"); },
       "issue/issue.toml:39: article 3's text texts/story03.txt is missing"},
      {"a screen of 80x24",
       [](const fs::path& At) {
         std::string Art = support::ReadFile(At / "screens/menu.ans");
         // The index counts back from the end of the file, so the SAUCE record must be the file's
         // last 128 bytes. Offset 98 is the low byte of its TInfo2 field.
         Art[Art.size() - 128 + 98] = 24;  // the SAUCE record's line count
         support::WriteFile(At / "screens/menu.ans", Art);
       },
       "issue/screens/menu.ans:1: its SAUCE record says 80x24; a screen is 80x25"},
      {"a label of 30 characters",
       [](const fs::path& At) {
         // The new label is exactly 30 characters long.
         Edit(At / "issue.toml", "label = \"Article 2\"", "label = \"Thirty characters in its label\"");
       },
       "issue/issue.toml:37: article 2's label is 30 characters long; a list row, a space either side, holds 27 at "
       "most"},
      {"a title outside code page 437",
       [](const fs::path& At) {
         // The two curly quotes go into the file as UTF-8. Only the first offending character,
         // U+201C, is expected in the fault.
         Edit(At / "issue.toml", "title = \"Article 3\"", "title = \"Article \u201c3\u201d\"");
       },
       "issue/issue.toml:41: article 3's title: character U+201C '\u201c' has no printable code page 437 form"},
      {"a teaser longer than its row",
       [](const fs::path& At) { Edit(At / "issue.toml", "teaser = \"", "teaser = \"" + std::string(20, 'x')); },
       "issue/issue.toml:4: the teaser is 77 characters long; the intro's row holds 71 at most"},
      {"a file name that is not 8.3",
       [](const fs::path& At) {
         // The entry and the file are renamed together, so only the 8.3 rule breaks, not the rule
         // that the text must exist.
         Edit(At / "issue.toml", "story01.txt", "storyone1.txt");
         fs::rename(At / "texts/story01.txt", At / "texts/storyone1.txt");
       },
       "issue/issue.toml:26: article 1's file \"storyone1.txt\" is not an 8.3 name of lower-case letters, digits and "
       "hyphens ending in .txt"},
      {"two entries with one file",
       [](const fs::path& At) { Edit(At / "issue.toml", "file = \"story05.txt\"", "file = \"story04.txt\""); },
       "issue/issue.toml:53: article 5's file story04.txt is article 4's too"},
      {"fourteen articles",
       [](const fs::path& At) { Edit(At / "issue.toml", "\\[\\[articles\\]\\]\nfile = \"story15.txt\"[^[]*$", ""); },
       "issue/issue.toml:116: 14 articles; the list takes exactly 15"},
      {"a text line of 80 characters",
       [](const fs::path& At) { support::WriteFile(At / "texts/story02.txt", std::string(80, 'x') + "\n"); },
       "issue/texts/story02.txt:1: line is 80 characters long; the reader shows 79 at most"},
      {"a companion missing", [](const fs::path& At) { fs::remove(At / "companion/ZEPHYRUS.007"); },
       "issue/issue.toml:6: the companion companion/ZEPHYRUS.007 is missing"},
  };
  // Each case gets its own fresh issue instead of the fixture's, so one break never adds to
  // another. The fault must be the whole of stdout, and stderr must be the one-fault summary.
  for (const Case& Each : Cases) {
    support::TempDirectory Fresh;
    ASSERT_EQ(Tool(Fresh.Path(), "new issue").Exit, 0);
    Each.Break(fs::path(Fresh.Path()) / "issue");
    const ToolRun Checked = Tool(Fresh.Path(), "check issue");
    EXPECT_EQ(Checked.Exit, 1) << Each.Rule;
    EXPECT_EQ(Checked.Out, std::string(Each.Fault) + "\n") << Each.Rule;
    EXPECT_EQ(Checked.Errors, "lantern-issue: 1 fault in issue\n") << Each.Rule;
  }
}

// Faults in two different entries must both appear in one run, in issue.toml line order (22 before
// 39), with exit code 1.
TEST_F(IssueTool, CheckReportsEveryFaultAtOnce) {
  fs::remove(Issue() / "texts/story03.txt");
  Edit(Issue() / "issue.toml", "author = \"The Editor\"", "author = \"\"");
  const ToolRun Checked = Tool(Directory.Path(), "check issue");
  EXPECT_EQ(Checked.Exit, 1);
  EXPECT_EQ(Checked.Out,
            "issue/issue.toml:22: the editorial's author is empty\n"
            "issue/issue.toml:39: article 3's text texts/story03.txt is missing\n");
}

// These cover no arguments, a missing operand, an extra operand, unknown commands, build without
// its output folder, and an unknown option; all of them are usage errors with exit code 2.
TEST_F(IssueTool, UsageErrorsExitWithTwo) {
  for (const char* Arguments : {"", "check", "check a b", "publish issue", "build issue", "check --fast issue"})
    EXPECT_EQ(Tool(Directory.Path(), Arguments).Exit, 2) << Arguments;
  // SetUp has already made "issue" here, so a second new is refused with exit code 1, not treated
  // as a usage error with 2.
  EXPECT_EQ(Tool(Directory.Path(), "new issue").Exit, 1) << "new refuses a folder that holds an issue";
}

// Each placeholder screen, written out as ANSI art with a SAUCE record, must convert back cell for
// cell, and the record must read 80 by 25.
TEST(ScreenToAnsi, AnEditorsArtConvertsBackToTheSameScreen) {
  for (const core::ScreenImage& Screen : placeholders::Screens()) {
    const std::string Art = ansi::ScreenToAnsi(Screen, "a screen");
    const ansi::Conversion Back = ansi::ConvertAnsi({reinterpret_cast<const std::uint8_t*>(Art.data()), Art.size()});
    ASSERT_TRUE(Back.Ok) << Back.Error;
    EXPECT_EQ(Back.Image, Screen);
    EXPECT_EQ(Back.Sauce.Width, 80);
    EXPECT_EQ(Back.Sauce.Height, 25);
  }
}

// The build runs the project's own CMake build, so these take minutes.
TEST_F(IssueTool, ABuildThatFailsHalfWayLeavesOutAsItWas) {
  const fs::path Out = fs::path(Directory.Path()) / "out";
  fs::create_directories(Out);
  support::WriteFile(Out / "LANTERN3.DAT", "an earlier build");
  // Configures, then fails at the first compile.
  const ToolRun Built = Tool(Directory.Path(), "build issue out --build-dir=" + Directory.Path().string() + "/build",
                             "LANTERN_CMAKE_ARGS=-DCMAKE_CXX_COMPILER_LAUNCHER=false");
  // A compiler launcher of false makes every compile fail after CMake has configured, so the tool
  // must report the failure and exit with 1.
  EXPECT_EQ(Built.Exit, 1);
  EXPECT_NE(Built.Errors.find("lantern-issue: the build failed"), std::string::npos) << Built.Errors;
  EXPECT_EQ(support::ReadFile(Out / "LANTERN3.DAT"), "an earlier build");
  // The output folder must still hold exactly one entry, the earlier LANTERN3.DAT, and nothing
  // left over from the failed build.
  EXPECT_EQ(std::distance(fs::directory_iterator(Out), fs::directory_iterator()), 1);
}

// Changes the teaser, article 1's title, label and text, and the title screen, then builds the
// issue. Each change must then show up when the built program runs in a pseudo-terminal.
TEST_F(IssueTool, AChangedIssueBuildsAndReadsInATerminal) {
  Edit(Issue() / "issue.toml", "teaser = \"[^\"]*\"", "teaser = \"The second issue: made with new, read here.\"");
  Edit(Issue() / "issue.toml", "title = \"Article 1\"", "title = \"Lamps and Wicks\"");
  Edit(Issue() / "issue.toml", "label = \"Article 1\"", "label = \"Lamps and Wicks\"");
  support::WriteFile(Issue() / "texts/story01.txt", "Trim the wick before you light it.\n");
  core::ScreenImage Title = placeholders::Screens()[0];
  const std::string Own = "A TITLE OF ITS OWN";
  for (std::size_t At = 0; At < Own.size(); ++At) {
    // The 18 characters go on row 12, columns 30 to 47. Each one sets its character byte and then,
    // at the next offset, its attribute byte of 0x0E.
    Title[core::CellOffset(30 + static_cast<int>(At), 12)] = static_cast<std::uint8_t>(Own[At]);
    Title[core::CellOffset(30 + static_cast<int>(At), 12) + 1] = 0x0E;
  }
  support::WriteFile(Issue() / "screens/title.ans", ansi::ScreenToAnsi(Title, "title"));
  // The edited issue must check clean before the build is tried.
  ASSERT_EQ(Tool(Directory.Path(), "check issue").Out, "");

  const ToolRun Built = Tool(Directory.Path(), "build issue out --build-dir=" + Directory.Path().string() + "/build");
  // On failure the message shows the tool's stderr and the log it leaves in the build folder.
  ASSERT_EQ(Built.Exit, 0) << Built.Errors << support::ReadFile(fs::path(Directory.Path()) / "build/lantern-issue.log");
  const fs::path Out = fs::path(Directory.Path()) / "out";
  for (const char* Name : {"lantern", "LANTERN3.DAT", "ZEPHYRUS.006", "ZEPHYRUS.007"})
    EXPECT_TRUE(fs::exists(Out / Name)) << Name;

  pty::Options Reading;
  Reading.Program = (Out / "lantern").string();
  Reading.WorkingDirectory = Out.string();
  pty::Terminal Term(Reading);
  ASSERT_TRUE(Term.WaitForText("The second issue: made with new, read here.", 10s)) << Term.ScreenText();
  ASSERT_TRUE(Term.WaitForText("A TITLE OF ITS OWN", 10s)) << Term.ScreenText();
  // Enter leaves the intro. Settle gives the menu 200 ms before the next key, and after "a" the
  // labels of articles 1 and 2 must appear. Enter then opens the first article, whose text must
  // show and whose title must be on row 3.
  Term.Send("\r");
  ASSERT_TRUE(Term.WaitForText(" member info", 10s));
  Term.Settle(200ms);
  Term.Send("a");
  ASSERT_TRUE(Term.WaitForText(" Lamps and Wicks", 5s)) << Term.ScreenText();
  EXPECT_TRUE(Term.WaitForText(" Article 2", 1s));
  Term.Settle(200ms);
  Term.Send("\r");
  ASSERT_TRUE(Term.WaitForText("Trim the wick before you light it.", 10s)) << Term.ScreenText();
  EXPECT_NE(Term.RowText(3).find("Lamps and Wicks"), std::string::npos) << Term.RowText(3);
}

}  // namespace
