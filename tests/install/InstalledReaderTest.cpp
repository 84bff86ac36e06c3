// The installed reader (cmake --install into a temporary prefix), started in a
// pseudo-terminal from folders that do not hold the issue.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "issue/Content.h"
#include "tests/support/PtyTerminal.h"
#include "tests/support/TempDirectory.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// LANTERN_INSTALL_PREFIX comes from the build. Every test starts the binary installed under it,
// and TearDown compares the tree's listing before and after each test.
const fs::path Prefix = LANTERN_INSTALL_PREFIX;
const fs::path Installed = Prefix / "bin" / "lantern";

// Every entry under Folder with its size and time, one per line.
std::string Listing(const fs::path& Folder) {
  // Each line holds the path, the size and the modification time in seconds and nanoseconds.
  // Because of the nanoseconds, a rewrite within the same second still changes the listing.
  std::string Lines;
  for (const auto& Entry : fs::recursive_directory_iterator(Folder)) {
    // The struct is zeroed, so an lstat that fails (its result is not checked) records zeros
    // rather than leftover values. lstat reports a link itself, not what it points to.
    struct stat Facts {};
    lstat(Entry.path().c_str(), &Facts);
    Lines += Entry.path().string() + " " + std::to_string(Facts.st_size) + " " + std::to_string(Facts.st_mtim.tv_sec) +
             "." + std::to_string(Facts.st_mtim.tv_nsec) + "\n";
  }
  return Lines;
}

// Only the direct children are listed, in the iterator's unspecified order. Callers only count
// them or take the single one.
std::vector<fs::path> Entries(const fs::path& Folder) {
  std::vector<fs::path> Found;
  for (const auto& Entry : fs::directory_iterator(Folder)) Found.push_back(Entry.path());
  return Found;
}

// Waits, reading the reader's output meanwhile, until Done holds; false on timeout.
template <typename Condition>
bool Await(pty::Terminal& Term, Condition Done, std::chrono::milliseconds Timeout = 8000ms) {
  // The deadline is fixed once. Done is checked before any waiting, so a condition that already
  // holds returns true at once.
  const auto Deadline = std::chrono::steady_clock::now() + Timeout;
  while (!Done()) {
    if (std::chrono::steady_clock::now() >= Deadline) return false;
    // Once the reader has exited there is no output left to pump. The loop then just sleeps, so it
    // can still wait for effects that come after the exit, such as a folder being removed.
    if (Term.Exited()) {
      std::this_thread::sleep_for(50ms);
    } else {
      Term.Pump(50ms);
    }
  }
  return true;
}

// Each test gets three fresh temporary directories. Empty is the start folder that holds no issue,
// Runtime is given as XDG_RUNTIME_DIR, and Temporary is given as TMPDIR.
class InstalledReader : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp leaves Before empty. TearDown tests Before for emptiness, so it then
    // compares nothing.
    if (!fs::exists(Installed)) GTEST_SKIP() << "nothing is installed in " << Prefix;
    Before = Listing(Prefix);
  }

  void TearDown() override {
    if (!Before.empty()) {
      EXPECT_EQ(Listing(Prefix), Before) << "the installed tree changed";
    }
  }

  // Env[0] must stay the XDG_RUNTIME_DIR entry, because the TMPDIR test replaces that entry by its
  // index.
  pty::Options Run(const fs::path& Where) const {
    pty::Options Options;
    Options.Program = Installed.string();
    Options.WorkingDirectory = Where.string();
    Options.Env = {"XDG_RUNTIME_DIR=" + Runtime.Path().string(), "TMPDIR=" + Temporary.Path().string()};
    return Options;
  }

  // The reader's working folder, once there is exactly one.
  fs::path WorkingFolder(pty::Terminal& Term) const {
    // Found stays empty if the wait times out. Each caller asserts that it is not empty.
    fs::path Found;
    Await(Term, [&] {
      std::vector<fs::path> Now = Entries(Runtime.Path());
      // Only a single entry is accepted. With none the folder is not made yet, and with two it
      // would be unclear which one belongs to this reader.
      if (Now.size() == 1) Found = Now[0];
      return !Found.empty();
    });
    return Found;
  }

  // From the start to an open article: its files are in the working folder.
  void OpenReading(pty::Terminal& Term, const fs::path& Folder) const {
    // The teaser's first 30 characters mark the start screen. The same check is used wherever a
    // test needs the reader to be up.
    ASSERT_TRUE(Term.WaitForText(issue::TeaserLine.substr(0, 30), 8000ms));
    // The output is let settle before each key is sent, so the key reaches the screen that was
    // just drawn.
    Term.Settle(300ms, 4000ms);
    Term.Send("\r");
    ASSERT_TRUE(Term.WaitForText("editorial", 8000ms)) << Term.ScreenText();
    Term.Settle(300ms);
    Term.Send("a");
    Term.Settle(400ms);
    Term.Send("\r");
    // The test takes LANTERN3.EXE appearing in the working folder as the sign that the article was
    // opened.
    ASSERT_TRUE(Await(Term, [&] { return fs::exists(Folder / "LANTERN3.EXE"); })) << Term.ScreenText();
    // The extraction and the reader's first page, which a slow build takes a while over.
    Term.Settle(500ms, 8000ms);
  }

  support::TempDirectory Empty, Runtime, Temporary;
  std::string Before;
};

TEST_F(InstalledReader, ReadsTheInstalledIssueInAPrivateFolderItRemovesAfterQ) {
  pty::Terminal Term(Run(Empty.Path()));
  const fs::path Folder = WorkingFolder(Term);
  ASSERT_FALSE(Folder.empty());
  // The folder must have the reader's name prefix, which the sweep test also uses for the folders
  // it plants.
  EXPECT_TRUE(Folder.filename().string().starts_with("lantern-reading-")) << Folder;
  struct stat Facts {};
  ASSERT_EQ(stat(Folder.c_str(), &Facts), 0);
  // Only the mode bits are compared. The folder must grant the owner everything and grant nobody
  // else anything.
  EXPECT_EQ(Facts.st_mode & 0777, 0700u);
  EXPECT_EQ(Facts.st_uid, geteuid());
  // The three issue files in the folder must be symbolic links into the installed share directory,
  // not copies.
  for (const char* Name : {"LANTERN3.DAT", "ZEPHYRUS.006", "ZEPHYRUS.007"})
    EXPECT_EQ(fs::read_symlink(Folder / Name), Prefix / "share" / "lantern" / Name);

  OpenReading(Term, Folder);
  // The start folder must stay empty through the whole reading.
  EXPECT_TRUE(Entries(Empty.Path()).empty()) << "the reading wrote where the reader was started";
  // Two escapes lead back to the list that shows "editorial". From there q ends the reader, and
  // the exit code must be 0.
  Term.Send("\x1b");
  Term.Settle(300ms);
  Term.Send("\x1b");
  ASSERT_TRUE(Term.WaitForText("editorial", 8000ms));
  Term.Settle(300ms);
  Term.Send("q");
  ASSERT_TRUE(Term.WaitForExit(8000ms));
  EXPECT_EQ(Term.ExitCode(), 0);
  EXPECT_TRUE(Await(Term, [&] { return !fs::exists(Folder); })) << "the working folder stayed";
}

// However the reader ends in the middle of a reading, its folder goes.
TEST_F(InstalledReader, EveryEndOfAReadingRemovesItsFolder) {
  // An ending either sends Keys through the terminal or, when Keys is null, sends Signal to the
  // reader.
  struct Ending {
    const char* Name;
    const char* Keys;
    int Signal;
  };
  // A process cannot handle SIGKILL itself. That case therefore passes only if something outside
  // the killed process removes the folder.
  const Ending Endings[] = {
      {"Ctrl-Break", "\x03", 0},
      {"hang-up", nullptr, SIGHUP},
      {"SIGKILL", nullptr, SIGKILL},
  };
  // All iterations share Runtime. A folder left by one ending would make the next WorkingFolder
  // see two entries and time out.
  for (const Ending& Each : Endings) {
    SCOPED_TRACE(Each.Name);
    pty::Terminal Term(Run(Empty.Path()));
    const fs::path Folder = WorkingFolder(Term);
    ASSERT_FALSE(Folder.empty());
    OpenReading(Term, Folder);
    if (Each.Keys != nullptr)
      Term.Send(Each.Keys);
    else
      Term.Signal(Each.Signal);
    ASSERT_TRUE(Term.WaitForExit(15000ms)) << Term.ScreenText();
    EXPECT_TRUE(Await(Term, [&] { return !fs::exists(Folder); })) << "the working folder stayed";
  }
}

// Both readers share Runtime, so two entries show that each reader made its own folder.
TEST_F(InstalledReader, TwoReadersAtOnceHaveAFolderEach) {
  pty::Terminal First(Run(Empty.Path()));
  pty::Terminal Second(Run(Empty.Path()));
  ASSERT_TRUE(First.WaitForText(issue::TeaserLine.substr(0, 30), 8000ms));
  ASSERT_TRUE(Second.WaitForText(issue::TeaserLine.substr(0, 30), 8000ms));
  EXPECT_EQ(Entries(Runtime.Path()).size(), 2u);
  First.Send("\x03");
  ASSERT_TRUE(First.WaitForExit(8000ms));
  // Pumping Second while waiting keeps it running. Its own folder must then be the one entry left.
  EXPECT_TRUE(Await(Second, [&] { return Entries(Runtime.Path()).size() == 1; }))
      << "the first reader's end took the second's folder, or left its own";
  Second.Send("\x03");
  ASSERT_TRUE(Second.WaitForExit(8000ms));
  EXPECT_TRUE(Await(Second, [&] { return Entries(Runtime.Path()).empty(); }));
}

// Without a private XDG_RUNTIME_DIR the folder is made in TMPDIR.
TEST_F(InstalledReader, WithoutAPrivateRuntimeFolderTheTemporaryOneServes) {
  // fs::perms::all makes Shared writable by everyone. This case and the empty setting on the next
  // line are the two runtime folders that must not be used.
  const fs::path Shared = Runtime.Path() / "shared";
  fs::create_directory(Shared);
  fs::permissions(Shared, fs::perms::all);
  for (const std::string& Setting : {std::string("XDG_RUNTIME_DIR="), "XDG_RUNTIME_DIR=" + Shared.string()}) {
    SCOPED_TRACE(Setting);
    pty::Options Options = Run(Empty.Path());
    // Only the runtime entry is replaced, so TMPDIR still points at Temporary.
    Options.Env[0] = Setting;
    pty::Terminal Term(Options);
    ASSERT_TRUE(Term.WaitForText(issue::TeaserLine.substr(0, 30), 8000ms));
    // The working folder must appear in TMPDIR and nothing may be made in the shared folder.
    EXPECT_EQ(Entries(Temporary.Path()).size(), 1u);
    EXPECT_TRUE(Entries(Shared).empty());
    Term.Send("\x03");
    ASSERT_TRUE(Term.WaitForExit(8000ms));
    EXPECT_TRUE(Await(Term, [&] { return Entries(Temporary.Path()).empty(); }));
  }
}

// A folder left by a reader killed with its watcher goes at the next start;
// one still locked by a living reader, or not made by a reader, stays.
TEST_F(InstalledReader, ALaterStartSweepsOnlyFoldersNobodyHolds) {
  // Three folders carry the reader's name prefix. Stale gets a link and no lock, Living gets a
  // link and a lock, and Other has neither.
  const fs::path Stale = Runtime.Path() / "lantern-reading-Stale1";
  const fs::path Living = Runtime.Path() / "lantern-reading-Alive1";
  const fs::path Other = Runtime.Path() / "lantern-reading-Other1";
  for (const fs::path& Folder : {Stale, Living, Other}) {
    fs::create_directory(Folder);
    std::ofstream(Folder / "ARTICLE.TXT") << "text";
  }
  // Only Stale and Living get the link into the share directory. Other shows that the name prefix
  // alone does not get a folder swept.
  fs::create_symlink(Prefix / "share" / "lantern" / "LANTERN3.DAT", Stale / "LANTERN3.DAT");
  fs::create_symlink(Prefix / "share" / "lantern" / "LANTERN3.DAT", Living / "LANTERN3.DAT");
  // This process holds an exclusive flock on the directory until the close at the end of the test.
  const int Held = open(Living.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(Held, 0);
  ASSERT_EQ(flock(Held, LOCK_EX), 0);

  pty::Terminal Term(Run(Empty.Path()));
  ASSERT_TRUE(Term.WaitForText(issue::TeaserLine.substr(0, 30), 8000ms));
  // The sweep must already have run by the time the start screen shows.
  EXPECT_FALSE(fs::exists(Stale));
  EXPECT_TRUE(fs::exists(Living / "ARTICLE.TXT"));
  EXPECT_TRUE(fs::exists(Other / "ARTICLE.TXT"));
  // Removing Stale removed its link. The file the link pointed to must still be there.
  EXPECT_TRUE(fs::exists(Prefix / "share" / "lantern" / "LANTERN3.DAT")) << "the sweep followed a link";
  Term.Send("\x03");
  ASSERT_TRUE(Term.WaitForExit(8000ms));
  close(Held);
}

// A folder with some of the issue's files is an issue folder: the presence
// checks speak as they always did, and no working folder is made.
TEST_F(InstalledReader, AFolderWithPartOfTheIssueGetsThePresenceChecks) {
  // Present lists the files created in the start folder. Message is the line the reader must
  // print.
  struct Case {
    std::vector<const char*> Present;
    const char* Message;
  };
  // In the first case lantern3.dat is missing. In the second both ZEPHYRUS files are missing and
  // zephyrus.006 is the one reported.
  const Case Cases[] = {
      {{"ZEPHYRUS.006", "ZEPHYRUS.007"}, "Lantern #3 data file not found! (lantern3.dat)"},
      {{"lantern3.dat"}, "Zephyrus issue #6 file not found! (zephyrus.006)"},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Message);
    support::TempDirectory Issue;
    for (const char* Name : Each.Present) std::ofstream(Issue / Name) << "x";
    pty::Terminal Term(Run(Issue.Path()));
    // The reader must end by itself, with no key sent, and with exit code 0.
    ASSERT_TRUE(Term.WaitForExit(8000ms));
    EXPECT_EQ(Term.ExitCode(), 0);
    EXPECT_NE(Term.ScreenText().find(Each.Message), std::string::npos) << Term.ScreenText();
    // A folder that holds the issue must not lead to any working folder in Runtime.
    EXPECT_TRUE(Entries(Runtime.Path()).empty());
  }
}

}  // namespace
