// What the build puts out for the issue: the texts in the reader's format and
// the companion issue files in the issue directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "issue/Content.h"
#include "tests/support/Files.h"

namespace {

using support::ReadFile;

// LANTERN_BINARY_DIR is the build directory, taken from the build.
const std::filesystem::path TextsDirectory = std::filesystem::path(LANTERN_BINARY_DIR) / "texts";

// Checks one built text as the reader will take it and gives its body line count, or -1.
int CheckBuiltText(const issue::CatalogueEntry& Entry) {
  const std::string Text = ReadFile(TextsDirectory / Entry.FileName);
  std::vector<std::string> Lines;
  // Lines are split only at CR LF. A bare LF stays inside its line, where the control-byte check
  // below catches it.
  for (std::size_t At = 0; At < Text.size();) {
    const std::size_t End = Text.find("\r\n", At);
    if (End == std::string::npos) {
      ADD_FAILURE() << Entry.FileName << " does not end with CR LF";
      return -1;
    }
    Lines.push_back(Text.substr(At, End - At));
    At = End + 2;
  }
  const std::vector<std::string> Header = {"Lantern #3, the magazine of the text-mode art scene",
                                           std::string(Entry.Title), "by " + std::string(Entry.Author),
                                           std::string(Entry.Marker)};
  // Four header lines, a count line and at least one body line are needed, so the file must have
  // six lines or more.
  if (Lines.size() < Header.size() + 2 || !std::equal(Header.begin(), Header.end(), Lines.begin())) {
    ADD_FAILURE() << Entry.FileName << " lacks its header and marker line";
    return -1;
  }
  // std::stoi throws if the count line does not begin with a number, which ends this test.
  const int Count = std::stoi(Lines[Header.size()]);
  EXPECT_EQ(Count, static_cast<int>(Lines.size() - Header.size() - 1))
      << Entry.FileName << ": the count is not the body's";
  for (std::size_t Index = Header.size() + 1; Index < Lines.size(); ++Index) {
    const std::string& Line = Lines[Index];
    EXPECT_LE(Line.size(), 79u) << Entry.FileName << " body line " << Index - Header.size();
    // The length 5 is given explicitly. The five bytes are bell, backspace, LF, CR and 0x1A.
    EXPECT_EQ(Line.find_first_of(std::string("\x07\x08\x0a\x0d\x1a", 5)), std::string::npos)
        << Entry.FileName << " body line " << Index - Header.size() << " holds a byte the console acts on";
  }
  return Count;
}

TEST(IssueFiles, BuiltTextsAreInTheReadersFormatAndVaryInLength) {
  std::vector<issue::CatalogueEntry> Entries(issue::ArticleCatalogue.begin(), issue::ArticleCatalogue.end());
  Entries.push_back(issue::EditorialEntry);
  std::vector<int> Counts;
  std::string Missing;
  for (const issue::CatalogueEntry& Entry : Entries) {
    // Missing texts are collected while the rest are still checked. The skip comes only after the
    // loop, so failures already found still count.
    if (!std::filesystem::exists(TextsDirectory / Entry.FileName)) {
      Missing += " " + std::string(Entry.FileName);
      continue;
    }
    // A text that failed gives -1, which is still counted among the short texts below.
    const int Count = CheckBuiltText(Entry);
    // The two short pieces are written to these lengths to exercise the window's edges.
    if (Entry.FileName == "news.txt") {
      EXPECT_EQ(Count, 14);
    }
    if (Entry.FileName == "compo.txt") {
      EXPECT_EQ(Count, 15);
    }
    Counts.push_back(Count);
  }
  if (!Missing.empty()) GTEST_SKIP() << "texts not written yet:" << Missing;

  const auto Some = [&](auto Test) { return std::count_if(Counts.begin(), Counts.end(), Test); };
  EXPECT_GE(Some([](int Count) { return Count <= 13; }), 1) << "no text shorter than the window";
  EXPECT_GE(Some([](int Count) { return Count > 400; }), 1) << "no text near the line store's limit";
  // More than eight texts must fall between 60 and 300 lines.
  EXPECT_GT(Some([](int Count) { return Count >= 60 && Count <= 300; }), 8) << "most texts should run 60 to 300 lines";
  int Total = 0;
  for (int Count : Counts) Total += Count;
  EXPECT_GE(Total, 1600);
  EXPECT_LE(Total, 2400);
}

TEST(IssueFiles, CompanionIssuesLieInTheIssueDirectoryUnderTheirNames) {
  std::vector<std::string> Names;
  // Only regular, non-empty files named "ZEPHYRUS.*" count. They are sorted because the directory
  // order is unspecified.
  for (const auto& Each : std::filesystem::directory_iterator(LANTERN_ISSUE_DIR))
    if (Each.path().filename().string().starts_with("ZEPHYRUS.") && Each.is_regular_file() && Each.file_size() > 0)
      Names.push_back(Each.path().filename().string());
  std::sort(Names.begin(), Names.end());
  EXPECT_EQ(Names, (std::vector<std::string>{"ZEPHYRUS.006", "ZEPHYRUS.007"}));
}

}  // namespace
