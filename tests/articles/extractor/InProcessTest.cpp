// The extractor run inside the reader's own process, as the browser edition
// runs it: the same checks and messages as the program at the archive's head,
// a failure that returns to the caller instead of ending it, and one reading
// that leaves the same files behind as with a child process.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "articles/Articles.h"
#include "articles/extractor/Extract.h"
#include "display/Display.h"
#include "display/headless/Headless.h"
#include "system/RuntimeError.h"
#include "tests/articles/extractor/ArchiveSupport.h"

namespace {

namespace fs = std::filesystem;
using archivetest::ReadFile;
using archivetest::WriteFile;

std::string Said;
void Collect(std::string_view Line) { Said.append(Line).append("\n"); }

int OpenDescriptors() {
  int Count = 0;
  DIR* Listing = opendir("/proc/self/fd");
  while (readdir(Listing) != nullptr) ++Count;
  closedir(Listing);
  return Count;
}

std::vector<std::string> Entries() {
  std::vector<std::string> Names;
  for (const fs::directory_entry& Entry : fs::directory_iterator("."))
    Names.push_back(Entry.path().filename().string());
  std::sort(Names.begin(), Names.end());
  return Names;
}

// An archive of two texts as the build packs it, in the current directory as LANTERN3.EXE.
void PackCopy(const std::string& Text) {
  archivetest::Scratch Source;
  WriteFile(Source.Path() / "editor3.txt", Text);
  WriteFile(Source.Path() / "blocks.txt", "other");
  archivetest::Pack(fs::current_path() / "LANTERN3.EXE", {Source.Path() / "editor3.txt", Source.Path() / "blocks.txt"});
  fs::permissions("LANTERN3.EXE", fs::perms::owner_all);
}

TEST(ExtractInProcess, SaysWhatTheChildSaysAndLeavesNothingOpen) {
  archivetest::Scratch Area(true);
  PackCopy("text\r\n");
  fs::copy_file(LANTERN_EXTRACTOR, "NOTZIP.EXE");  // the extractor with no archive behind it
  struct Case {
    std::vector<std::string> Command;
    int Code;
  };
  const Case Cases[] = {
      {{"./LANTERN3.EXE", "editor3.txt"}, 0},     // a text of the archive
      {{"./LANTERN3.EXE", "other.txt"}, 1},       // not in the archive
      {{"./LANTERN3.EXE", "../editor3.txt"}, 1},  // a path out of the folder
      {{"./LANTERN3.EXE"}, 1},                    // no text named
      {{"./NOTZIP.EXE", "editor3.txt"}, 1},       // no archive behind the extractor
  };
  for (const Case& Each : Cases) {
    fs::remove("editor3.txt");
    archivetest::ChildResult Child = archivetest::RunChild(Each.Command, fs::current_path());
    const std::vector<std::string> AfterChild = Entries();
    fs::remove("editor3.txt");

    std::vector<const char*> Arguments;
    for (const std::string& Word : Each.Command) Arguments.push_back(Word.c_str());
    Said.clear();
    const int Before = OpenDescriptors();
    const int Code = extractor::Extract(static_cast<int>(Arguments.size()), Arguments.data(), Arguments[0], Collect);

    EXPECT_EQ(Code, Each.Code) << Each.Command.back();
    EXPECT_EQ(Child.ExitCode, Each.Code) << Each.Command.back();
    EXPECT_EQ(Said, Child.Errors) << Each.Command.back();
    EXPECT_EQ(OpenDescriptors(), Before) << Each.Command.back();
    EXPECT_EQ(Entries(), AfterChild) << Each.Command.back();
    if (Each.Code == 0) {
      EXPECT_EQ(ReadFile("editor3.txt"), "text\r\n");
    }
  }
}

class InProcessChild : public ::testing::Test {
 protected:
  void SetUp() override { headless::StartConsole(); }
  archivetest::Scratch Area{true};
};

TEST_F(InProcessChild, OneReadingLeavesTheTextThenOnlyTheArchive) {
  const std::string Text = "Title line\r\nwren...editor3\r\n2\r\nfirst\r\nsecond\r\n";
  PackCopy(Text);
  fs::rename("LANTERN3.EXE", "LANTERN3.DAT");
  articles::CurrentArticle().FileName = "editor3.txt";

  articles::CopyArchive();
  articles::RunExtractor();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"LANTERN3.DAT", "LANTERN3.EXE", "editor3.txt"}));
  EXPECT_EQ(ReadFile("editor3.txt"), Text);
  EXPECT_EQ(headless::SwapCount(), 2);
  EXPECT_FALSE(display::DisplayBlank());

  articles::EraseFile(articles::CurrentArticle().FileName);
  articles::EraseFile("lantern3.exe");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"LANTERN3.DAT"}));
}

// What the extractor said explains the report that follows its missing text;
// a copy that is not there says nothing, as a program that could not start.
TEST_F(InProcessChild, ARefusalBecomesTheNoteOfTheReport) {
  PackCopy("text\r\n");
  struct Case {
    const char* Program;
    const char* Note;
  };
  const Case Cases[] = {
      {"./LANTERN3.EXE", "LANTERN3.EXE: nothere.txt: not in the archive"},
      {"./MISSING.EXE", "Runtime error 2 at OpenArticleFile."},
  };
  for (const Case& Each : Cases) {
    SetUp();
    articles::ExecuteProgram(Each.Program, " nothere.txt");
    EXPECT_FALSE(archivetest::Exists("nothere.txt")) << Each.Program;
    EXPECT_EQ(headless::RunProgram([] { sys::RuntimeError(sys::FileNotFound, "OpenArticleFile"); }), 2);
    EXPECT_EQ(headless::RowText(1).substr(0, std::string(Each.Note).size()), Each.Note) << Each.Program;
  }
}

}  // namespace
