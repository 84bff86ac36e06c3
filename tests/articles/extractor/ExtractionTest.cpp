// Extraction on the headless platform, with real files in a scratch directory
// and the real extractor run as a child.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "articles/Articles.h"
#include "display/Display.h"
#include "display/headless/Headless.h"
#include "tests/articles/extractor/ArchiveSupport.h"
#include "tests/support/AllocationCounter.h"

namespace {

namespace fs = std::filesystem;
using archivetest::Exists;
using archivetest::ReadFile;
using archivetest::WriteFile;

// SetUp gives each test a fresh headless console, and Area gives it a Scratch area; every file
// name below is relative.
class Extraction : public ::testing::Test {
 protected:
  void SetUp() override { headless::StartConsole(); }
  archivetest::Scratch Area{true};
};

// Returns the names in the current directory, sorted, so that listings compare as whole vectors
// whatever order the directory returns.
std::vector<std::string> Entries() {
  std::vector<std::string> Names;
  for (const fs::directory_entry& Entry : fs::directory_iterator("."))
    Names.push_back(Entry.path().filename().string());
  std::sort(Names.begin(), Names.end());
  return Names;
}

// Only the owner's execute bit is looked at, and stat follows a link to its target.
bool RunnableByOwner(const char* Path) {
  struct stat Status;
  return stat(Path, &Status) == 0 && (Status.st_mode & S_IXUSR) != 0;
}

TEST_F(Extraction, CopyArchiveDuplicatesByteForByte) {
  // The sizes cover an empty archive, an even 512 bytes and an odd 1031. From the second pass on,
  // the previous pass's copy is already in place.
  for (std::size_t Size : {std::size_t{0}, std::size_t{512}, std::size_t{1024 + 7}}) {
    const std::string Archive = archivetest::Pattern(Size);
    WriteFile("LANTERN3.DAT", Archive);
    allocations::Watch Heap;
    articles::CopyArchive();
    EXPECT_EQ(Heap.Made(), 0u) << Size;
    EXPECT_TRUE(ReadFile("LANTERN3.EXE") == Archive) << Size;
    EXPECT_TRUE(RunnableByOwner("LANTERN3.EXE")) << Size;
  }
}

TEST_F(Extraction, CopyArchiveReplacesAnEarlierCopy) {
  WriteFile("LANTERN3.DAT", "short archive");
  WriteFile("LANTERN3.EXE", std::string(3000, 'x'));
  chmod("LANTERN3.EXE", 0444);  // read-only stops nobody here (tests run as root) but must end runnable
  articles::CopyArchive();
  // Equal contents prove that the 3000-byte copy was cut down to the 13-byte archive, not
  // overwritten in place.
  EXPECT_EQ(ReadFile("LANTERN3.EXE"), "short archive");
  EXPECT_TRUE(RunnableByOwner("LANTERN3.EXE"));
}

TEST_F(Extraction, CopyFailuresEndWithTheRuntimeErrorReport) {
  struct Case {
    const char* What;
    std::function<void()> Prepare;
    int Code;
    const char* Report;
    bool FullDisk;
  };
  // Each case gives a preparation, a code and the start of the report on row 1. FullDisk lowers
  // the file-size limit instead of preparing a file.
  const Case Cases[] = {
      {"a directory named LANTERN3.EXE", [] { fs::create_directory("LANTERN3.EXE"); }, 5,
       "Runtime error 5 at CopyArchive create.", false},
      {"a link named LANTERN3.EXE", [] { fs::create_symlink("victim", "LANTERN3.EXE"); }, 5,
       "Runtime error 5 at CopyArchive create.", false},
      {"no archive", [] { fs::remove("LANTERN3.DAT"); }, 2, "Runtime error 2 at CopyArchive open.", false},
      // A write that stores only part of a block: the copy must not run truncated.
      {"a full disk", nullptr, 101, "Runtime error 101 at CopyArchive write.", true},
  };
  for (const Case& Each : Cases) {
    // A fresh Scratch and a second SetUp per case keep one case's files and screen from reaching
    // the next.
    archivetest::Scratch Inner(true);
    SetUp();
    WriteFile("LANTERN3.DAT", archivetest::Pattern(1024 + 7));
    // The link case points at victim, so its unchanged contents show that the copy did not write
    // through the link.
    WriteFile("victim", "keep");
    if (Each.Prepare) Each.Prepare();
    rlimit Before{};
    getrlimit(RLIMIT_FSIZE, &Before);
    // With SIGXFSZ ignored, a write past the limit fails instead of killing the process. A
    // 700-byte limit cannot hold the 1031-byte archive.
    if (Each.FullDisk) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit Small = Before;
      Small.rlim_cur = 700;
      setrlimit(RLIMIT_FSIZE, &Small);
    }
    int Code = headless::RunProgram([] { articles::CopyArchive(); });
    if (Each.FullDisk) {
      setrlimit(RLIMIT_FSIZE, &Before);
      signal(SIGXFSZ, SIG_DFL);
    }
    EXPECT_EQ(Code, Each.Code) << Each.What;
    EXPECT_EQ(headless::RowText(1).substr(0, std::string(Each.Report).size()), Each.Report) << Each.What;
    EXPECT_EQ(ReadFile("victim"), "keep") << Each.What;
  }
}

TEST_F(Extraction, EraseFileDeletesTheCopyUnderItsOtherCaseAndFailsSilently) {
  WriteFile("LANTERN3.DAT", "archive");
  WriteFile("fadework.txt", "text");
  articles::CopyArchive();
  // The copy is erased as lantern3.exe, the other case of its name. The missing file and the
  // directory raise no failure, and the directory stays.
  articles::EraseFile("fadework.txt");
  articles::EraseFile("lantern3.exe");
  articles::EraseFile("missing.txt");
  fs::create_directory("folder");
  articles::EraseFile("folder");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"LANTERN3.DAT", "folder"}));
}

// The directory through one reading, with the real extractor.
TEST_F(Extraction, OneReadingLeavesTheTextThenOnlyTheArchive) {
  const std::string Text = "Title line\r\nwren...editor3\r\n2\r\nfirst\r\nsecond\r\n";
  archivetest::Scratch Source;
  WriteFile(Source.Path() / "editor3.txt", Text);
  WriteFile(Source.Path() / "blocks.txt", "other");
  // A real archive packed from two texts, stored in the current directory as LANTERN3.DAT.
  archivetest::Pack(fs::current_path() / "LANTERN3.DAT", {Source.Path() / "editor3.txt", Source.Path() / "blocks.txt"});
  articles::CurrentArticle().FileName = "editor3.txt";
  display::WriteText("left from before");

  allocations::Watch CopyHeap;
  articles::CopyArchive();
  std::size_t MadeWhileExtracting = CopyHeap.Made();
  std::vector<std::string> AfterCopy = Entries();
  allocations::Watch RunHeap;
  articles::RunExtractor();
  MadeWhileExtracting += RunHeap.Made();
  std::vector<std::string> AfterRun = Entries();

  EXPECT_EQ(AfterCopy, (std::vector<std::string>{"LANTERN3.DAT", "LANTERN3.EXE"}));
  EXPECT_EQ(AfterRun, (std::vector<std::string>{"LANTERN3.DAT", "LANTERN3.EXE", "editor3.txt"}));
  EXPECT_EQ(ReadFile("editor3.txt"), Text);
  EXPECT_EQ(MadeWhileExtracting, 0u);
  // After the run there are two swaps and a display that is not blank. Row 1 holding only spaces
  // shows that the text written before was cleared.
  EXPECT_EQ(headless::SwapCount(), 2);
  EXPECT_FALSE(display::DisplayBlank());
  EXPECT_EQ(headless::RowText(1), std::string(80, ' '));

  // Erasing the text under its article name and the copy in lower case leaves only the archive.
  articles::EraseFile(articles::CurrentArticle().FileName);
  articles::EraseFile("lantern3.exe");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"LANTERN3.DAT"}));
}

// A stand-in extractor that reports what it was given and waits to be let go,
// so the display and the handlers can be looked at while it runs.
constexpr const char* ProbeScript =
    "#!/bin/sh\n"
    "printf '%s|' \"$0\" \"$#\" \"$@\" \"$(pwd)\" \"$LANTERN_PROBE\" > seen.part\n"
    "mv seen.part seen\n"
    "while [ ! -e go ]; do sleep 0.01; done\n";

// Polls up to 2000 times at 5 ms each, about 10 seconds in all, before giving false.
bool AwaitFile(const char* Name) {
  for (int Tries = 0; Tries < 2000; ++Tries) {
    if (Exists(Name)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST_F(Extraction, TheChildRunsWithTheTailWhileTheDisplayIsBlankAndTheSystemHandles) {
  // The script stands as the archive, and it renames seen.part so that seen only ever appears
  // complete.
  WriteFile("LANTERN3.DAT", ProbeScript);
  setenv("LANTERN_PROBE", "passed on", 1);
  articles::CurrentArticle().FileName = "gardener.txt";  // 12 characters: a 13-character tail

  bool BlankWhileRunning = false;
  int SwapsWhileRunning = -1;
  // RunExtractor waits while the script waits for go, so the reading runs on its own thread.
  std::thread Reading([] {
    articles::CopyArchive();
    articles::RunExtractor();
  });
  bool Started = AwaitFile("seen");
  if (Started) {
    BlankWhileRunning = display::DisplayBlank();
    SwapsWhileRunning = headless::SwapCount();
  }
  // go is written even if the script never started; the ASSERT comes after the join.
  WriteFile("go", "");
  Reading.join();
  unsetenv("LANTERN_PROBE");

  ASSERT_TRUE(Started);
  EXPECT_TRUE(BlankWhileRunning);
  EXPECT_EQ(SwapsWhileRunning, 1);
  EXPECT_EQ(headless::SwapCount(), 2);
  EXPECT_FALSE(display::DisplayBlank());
  // The expected line holds $0 as ./LANTERN3.EXE, one argument, the current directory and the
  // inherited variable.
  EXPECT_EQ(ReadFile("seen"), "./LANTERN3.EXE|1|gardener.txt|" + fs::current_path().string() + "|passed on|");
}

TEST_F(Extraction, ExecuteProgramSplitsTheTailAndNeverSearchesThePath) {
  const std::string Script = "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > seen\n";
  // Only on PATH: a name without a directory must not find it there.
  archivetest::Scratch OnPath;
  WriteFile(OnPath.Path() / "probe", Script);
  fs::permissions(OnPath.Path() / "probe", fs::perms::owner_all);
  const std::string OldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (OnPath.Path().string() + ":" + OldPath).c_str(), 1);
  // probe exists only on PATH, so neither directory may gain a seen file.
  articles::ExecuteProgram("probe", " one");
  setenv("PATH", OldPath.c_str(), 1);
  EXPECT_FALSE(Exists("seen"));
  EXPECT_FALSE(Exists(OnPath.Path() / "seen"));

  WriteFile("probe", Script);
  fs::permissions("probe", fs::perms::owner_all);
  struct Case {
    std::string Tail;
    std::string Seen;
  };
  // Tabs and runs of spaces split words, and an empty tail gives no argument. A 201-character tail
  // is cut to 126 characters: a space and 125 x's.
  const Case Cases[] = {
      {"  one\ttwo   three ", "3|one|two|three|"},
      {"", "0|"},
      {" " + std::string(200, 'x'), "1|" + std::string(125, 'x') + "|"},  // cut to 126 characters
  };
  for (const Case& Each : Cases) {
    fs::remove("seen");
    articles::ExecuteProgram("./probe", Each.Tail);
    EXPECT_EQ(ReadFile("seen"), Each.Seen) << Each.Tail;
  }
}

}  // namespace
