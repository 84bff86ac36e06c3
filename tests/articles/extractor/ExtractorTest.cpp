// The extractor and the packing tool, each really run as a child program on
// archives built here.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/articles/extractor/ArchiveSupport.h"

namespace {

namespace fs = std::filesystem;
using archivetest::ChildResult;
using archivetest::Exists;
using archivetest::ReadFile;
using archivetest::RunChild;
using archivetest::Scratch;
using archivetest::WriteFile;

// One ZIP entry as BuildArchive writes it. Mode goes into the upper 16 bits of the external
// attributes and DosAttributes into the lower ones, so S_IFREG | 0644 becomes 0x81A40000.
struct Member {
  std::string Name;
  std::string Data;
  std::uint32_t Mode = S_IFREG | 0644;  // stored as a Unix mode
  std::uint32_t DosAttributes = 0;
  // When set, the entry is stored raw with a CRC that is one bit off from the data's.
  bool WrongCrc = false;
};

// The built extractor with Members zipped behind it (none: no ZIP at all),
// made runnable at Path. Written with minizip directly, so that it can hold
// what the packing tool would never write.
void BuildArchive(const fs::path& Path, const std::vector<Member>& Members) {
  // owner_all leaves the copy readable, writable and runnable by its owner only.
  fs::copy_file(LANTERN_EXTRACTOR, Path, fs::copy_options::overwrite_existing);
  fs::permissions(Path, fs::perms::owner_all);
  if (Members.empty()) return;
  // APPEND_STATUS_CREATEAFTER adds the ZIP after the extractor's bytes already in the file. A
  // failing ASSERT returns from BuildArchive early.
  zipFile Zip = zipOpen64(Path.c_str(), APPEND_STATUS_CREATEAFTER);
  ASSERT_NE(Zip, nullptr);
  for (const Member& Each : Members) {
    zip_fileinfo Info{};
    Info.external_fa = (static_cast<uLong>(Each.Mode) << 16) | Each.DosAttributes;
    // A wrong CRC can only be written raw: stored, with the CRC given at the close.
    int Method = Each.WrongCrc ? 0 : Z_DEFLATED;
    // A version-made-by value of (3 << 8) | 20 names Unix as the host, so readers take the high
    // attribute bits as a Unix mode. Raw is 1 only for a WrongCrc entry.
    ASSERT_EQ(zipOpenNewFileInZip4_64(Zip, Each.Name.c_str(), &Info, nullptr, 0, nullptr, 0, nullptr, Method, 9,
                                      Each.WrongCrc ? 1 : 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                      (3 << 8) | 20, 0, 0),
              ZIP_OK);
    // An empty member gets no write, which leaves an entry of zero bytes.
    if (!Each.Data.empty()) {
      ASSERT_EQ(zipWriteInFileInZip(Zip, Each.Data.data(), static_cast<unsigned>(Each.Data.size())), ZIP_OK);
    }
    if (Each.WrongCrc) {
      // Right ^ 1 flips the lowest bit of the true CRC, so the entry is otherwise valid and fails
      // only its check.
      uLong Right = crc32(0L, reinterpret_cast<const Bytef*>(Each.Data.data()), static_cast<uInt>(Each.Data.size()));
      ASSERT_EQ(zipCloseFileInZipRaw64(Zip, Each.Data.size(), Right ^ 1u), ZIP_OK);
    } else {
      ASSERT_EQ(zipCloseFileInZip(Zip), ZIP_OK);
    }
  }
  ASSERT_EQ(zipClose(Zip, nullptr), ZIP_OK);
}

// The run happens in Root/work, so that anything written one level up, or
// anywhere by an absolute name, shows as written outside the directory.
struct Layout {
  // Area must stay declared first, because Work is built from Area.Path() and members are
  // initialised in declaration order.
  Scratch Area;
  fs::path Work = Area.Path() / "work";
  Layout() { fs::create_directory(Work); }
  // Runs ./LANTERN3.EXE from Work, with Arguments after it.
  ChildResult Extract(const std::vector<std::string>& Arguments) {
    std::vector<std::string> Command = {"./LANTERN3.EXE"};
    Command.insert(Command.end(), Arguments.begin(), Arguments.end());
    return RunChild(Command, Work);
  }
};

std::vector<std::string> Entries(const fs::path& Directory) {
  std::vector<std::string> Names;
  for (const fs::directory_entry& Entry : fs::directory_iterator(Directory))
    Names.push_back(Entry.path().filename().string());
  std::sort(Names.begin(), Names.end());
  return Names;
}

TEST(Extractor, WritesTheNamedMemberByteForByteAndSaysNothing) {
  struct Case {
    const char* Argument;
    const char* Written;
    std::string Expected;
    bool OldFilePresent;
  };
  const std::string Long = archivetest::Pattern(70000);
  const Case Cases[] = {
      {"fadework.txt", "fadework.txt", Long, false},
      {"fadework.txt", "fadework.txt", Long, true},        // a plain file of that name is replaced
      {"FADEWORK.TXT", "FADEWORK.TXT", Long, false},       // names match without regard to case
      {"blocks.txt", "blocks.txt", std::string(), false},  // an empty text
  };
  for (const Case& Each : Cases) {
    Layout Run;
    WriteFile(Run.Area.Path() / "fadework.txt", Long);
    WriteFile(Run.Area.Path() / "blocks.txt", "");
    // Each case packs both texts anew in its own Layout, and Pack runs from Work, the archive's
    // folder.
    archivetest::Pack(Run.Work / "LANTERN3.EXE", {Run.Area.Path() / "fadework.txt", Run.Area.Path() / "blocks.txt"});
    fs::permissions(Run.Work / "LANTERN3.EXE", fs::perms::owner_all);
    // 80000 bytes of 'o' outlast the 70000-byte text, so any tail left from the old file would
    // show.
    if (Each.OldFilePresent) WriteFile(Run.Work / Each.Written, std::string(80000, 'o'));
    ChildResult Result = Run.Extract({Each.Argument});
    EXPECT_EQ(Result.ExitCode, 0) << Each.Argument << ": " << Result.Errors;
    EXPECT_EQ(Result.Output, "");
    EXPECT_EQ(Result.Errors, "");
    // The listing must hold the archive and the file under the case of the name that was asked
    // for.
    std::vector<std::string> Expected = {"LANTERN3.EXE", Each.Written};
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Entries(Run.Work), Expected) << Each.Argument;
    EXPECT_TRUE(ReadFile(Run.Work / Each.Written) == Each.Expected) << Each.Argument;
  }
}

TEST(Extractor, RefusesWithOneLineAndWritesNothingOutsideTheDirectory) {
  struct Case {
    const char* What;
    std::vector<Member> Members;
    std::vector<std::string> Arguments;
    std::function<void(const fs::path& Root, const fs::path& Work)> Prepare;
  };
  // Names lies outside Layout's tree, so abs.txt appearing there means an absolute member was
  // written.
  Scratch Names;  // an absolute path that the archive may name
  const std::string Absolute = (Names.Path() / "abs.txt").string();
  const Member Good = {"text.txt", "good text\r\n"};
  const Case Cases[] = {
      {"a parent-directory member asked for", {{"../x", "escaped"}}, {"../x"}, nullptr},
      {"a parent-directory member, its base name asked for", {{"../x", "escaped"}}, {"x"}, nullptr},
      {"an absolute member", {{Absolute, "escaped"}}, {Absolute}, nullptr},
      {"a link entry", {{"link.txt", "../outside", S_IFLNK | 0777}}, {"link.txt"}, nullptr},
      {"a directory entry", {{"sub", "", S_IFDIR | 0755, 0x10}}, {"sub"}, nullptr},
      {"a CRC mismatch", {{"text.txt", "good text\r\n", S_IFREG | 0644, 0, true}}, {"text.txt"}, nullptr},
      {"a member not in the archive", {Good}, {"other.txt"}, nullptr},
      {"no ZIP behind the program", {}, {"text.txt"}, nullptr},
      {"no name", {Good}, {}, nullptr},
      {"two names", {Good}, {"text.txt", "text.txt"}, nullptr},
      {"a link present at the target name",
       {Good},
       {"text.txt"},
       [](const fs::path& Root, const fs::path& Work) {
         // The link at text.txt resolves from Work to Root/outside, and keep must stay as it was.
         WriteFile(Root / "outside", "keep");
         fs::create_symlink("../outside", Work / "text.txt");
       }},
      {"an archive cut short",
       {Good},
       {"text.txt"},
       [](const fs::path&, const fs::path& Work) {
         // Leaves only 40 bytes of the ZIP after the extractor.
         fs::resize_file(Work / "LANTERN3.EXE", fs::file_size(LANTERN_EXTRACTOR) + 40);
       }},
      {"a directory present at the target name",
       {Good},
       {"text.txt"},
       [](const fs::path&, const fs::path& Work) { fs::create_directory(Work / "text.txt"); }},
  };
  // Each case builds its own Layout, so it starts from a bare work folder that holds just the
  // archive.
  for (const Case& Each : Cases) {
    Layout Run;
    BuildArchive(Run.Work / "LANTERN3.EXE", Each.Members);
    if (Each.Prepare) Each.Prepare(Run.Area.Path(), Run.Work);
    // The listings and outside's contents are taken after Prepare, so a prepared link or directory
    // counts as already there.
    std::vector<std::string> RootBefore = Entries(Run.Area.Path()), WorkBefore = Entries(Run.Work);
    std::string OutsideBefore = Exists(Run.Area.Path() / "outside") ? ReadFile(Run.Area.Path() / "outside") : "";

    ChildResult Result = Run.Extract(Each.Arguments);
    EXPECT_NE(Result.ExitCode, 0) << Each.What;
    EXPECT_EQ(Result.Output, "") << Each.What;
    // Exactly one newline, and it must be the last character: the refusal is a single line on
    // stderr.
    EXPECT_EQ(std::count(Result.Errors.begin(), Result.Errors.end(), '\n'), 1) << Each.What << ": " << Result.Errors;
    EXPECT_EQ(Result.Errors.back(), '\n') << Each.What;
    EXPECT_EQ(Entries(Run.Area.Path()), RootBefore) << Each.What;
    EXPECT_EQ(Entries(Run.Work), WorkBefore) << Each.What;
    EXPECT_FALSE(Exists(Absolute)) << Each.What;
    if (Exists(Run.Area.Path() / "outside")) {
      EXPECT_EQ(ReadFile(Run.Area.Path() / "outside"), OutsideBefore) << Each.What;
    }
    // Where a link or directory was prepared at text.txt, symlink_status looks at the name itself,
    // which must not have become a regular file.
    if (Exists(Run.Work / "text.txt") && Each.Prepare) {
      EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(Run.Work / "text.txt"))) << Each.What;
    }
  }
}

// An editor's ordinary tools read the packed archive as it is.
TEST(Packer, ArchiveIsAnOrdinaryZipBehindTheExtractor) {
  // Skipped rather than failed where /usr/bin/unzip is missing.
  if (access("/usr/bin/unzip", X_OK) != 0) GTEST_SKIP() << "unzip is not installed";
  Scratch Area;
  const std::string Text = archivetest::Pattern(5000);
  WriteFile(Area.Path() / "zeph6.txt", Text);
  WriteFile(Area.Path() / "editor3.txt", "editorial\r\n");
  archivetest::Pack(Area.Path() / "LANTERN3.DAT", {Area.Path() / "zeph6.txt", Area.Path() / "editor3.txt"});

  // unzip -t tests each entry, and its output must hold the success line and no warning.
  ChildResult Tested = RunChild({"/usr/bin/unzip", "-t", "LANTERN3.DAT"}, Area.Path());
  EXPECT_EQ(Tested.ExitCode, 0) << Tested.Output << Tested.Errors;
  EXPECT_NE(Tested.Output.find("No errors detected"), std::string::npos) << Tested.Output;
  EXPECT_EQ(Tested.Output.find("warning"), std::string::npos) << Tested.Output;
  EXPECT_EQ(Tested.Errors, "");

  // unzip -p writes the member to stdout, which RunChild captures, so Output must equal the 5000
  // bytes exactly.
  ChildResult Piped = RunChild({"/usr/bin/unzip", "-p", "LANTERN3.DAT", "zeph6.txt"}, Area.Path());
  EXPECT_EQ(Piped.ExitCode, 0);
  EXPECT_TRUE(Piped.Output == Text);
  // The head of the archive is the extractor, unchanged.
  EXPECT_EQ(ReadFile(Area.Path() / "LANTERN3.DAT").substr(0, fs::file_size(LANTERN_EXTRACTOR)),
            ReadFile(LANTERN_EXTRACTOR));
}

}  // namespace
