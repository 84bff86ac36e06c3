// One reading in the reader as built, run in a real pseudo-terminal from an
// issue directory with the issue's own archive: menu, list, reader and back.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "issue/Content.h"
#include "tests/articles/Scratch.h"
#include "tests/support/PtyTerminal.h"

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// The names in Directory, in lower case.
std::set<std::string> Files(const std::string& Directory) {
  std::set<std::string> Names;
  for (const fs::directory_entry& Entry : fs::directory_iterator(Directory)) {
    std::string Name = Entry.path().filename().string();
    for (char& Character : Name) Character = static_cast<char>(std::tolower(static_cast<unsigned char>(Character)));
    Names.insert(Name);
  }
  return Names;
}

// Reads the program's output until Directory holds exactly Expected.
bool WaitForFiles(pty::Terminal& Term, const std::string& Directory, const std::set<std::string>& Expected) {
  const auto Deadline = std::chrono::steady_clock::now() + 5s;
  while (Files(Directory) != Expected) {
    if (std::chrono::steady_clock::now() > Deadline) return false;
    Term.Pump(50ms);
  }
  return true;
}

TEST(PtyReading, AnArticleIsReadAndTheListComesBack) {
  const fs::path Issue(LANTERN_ISSUE_DIR);
  for (const char* Name : {"lantern", "LANTERN3.DAT", "ZEPHYRUS.006", "ZEPHYRUS.007"}) {
    if (!fs::exists(Issue / Name)) GTEST_SKIP() << "the issue is not built: " << Name;
  }
  scratch::Directory Directory;
  for (const char* Name : {"lantern", "LANTERN3.DAT", "ZEPHYRUS.006", "ZEPHYRUS.007"})
    fs::copy_file(Issue / Name, fs::path(Directory.Path()) / Name);
  const std::set<std::string> Before = Files(Directory.Path());
  const issue::CatalogueEntry& First = issue::ArticleCatalogue[0];

  pty::Options Run;
  Run.Program = Directory / "lantern";
  Run.WorkingDirectory = Directory.Path();
  pty::Terminal Term(Run);
  ASSERT_TRUE(Term.WaitForText(issue::TeaserLine));
  Term.Send("\r");  // the title screen's wait for Enter
  ASSERT_TRUE(Term.WaitForText(" member info", 10s));
  Term.Settle(200ms);

  Term.Send("a");
  ASSERT_TRUE(Term.WaitForText(First.ListLabel, 5s));
  Term.Settle(200ms);

  Term.Send("\r");
  ASSERT_TRUE(Term.WaitForText("[16/", 10s)) << Term.ScreenText();
  Term.Settle(100ms);  // the rest of the frame that brought the counter
  EXPECT_NE(Term.RowText(3).find(First.Title), std::string::npos) << Term.RowText(3);
  EXPECT_EQ(Term.RowText(25).substr(0, 57), " lantern #3  use up/down/pgup/pgdn/home/end/enter/escape ");
  std::set<std::string> Reading = Before;
  Reading.insert({"lantern3.exe", std::string(First.FileName)});
  EXPECT_EQ(Files(Directory.Path()), Reading);

  Term.Send("\x1b[6~");  // Page Down
  ASSERT_TRUE(Term.WaitForText("[31/")) << Term.RowText(25);

  Term.Send("\x1b");
  EXPECT_TRUE(WaitForFiles(Term, Directory.Path(), Before));
  ASSERT_TRUE(Term.WaitForText(First.ListLabel));
  Term.Settle(200ms);

  Term.Send("\x1b");
  ASSERT_TRUE(Term.WaitForText(" member info"));
  Term.Settle(200ms);
  Term.Send("q");
  ASSERT_TRUE(Term.WaitForExit(10s));
  EXPECT_EQ(Term.ExitCode(), 0);
}

}  // namespace
