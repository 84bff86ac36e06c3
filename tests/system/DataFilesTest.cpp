/*
 * Checks how sys::FindDataFile picks a file from the current directory. Each test makes a
 * temporary directory, fills it with empty files, changes into it, looks a name up and then
 * changes back. The first test works through a table of spellings. The second fills the directory
 * with hundreds of entries and expects the lookup to make no heap allocation.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "system/DataFiles.h"
#include "tests/resources/ProgramFixture.h"
#include "tests/support/AllocationCounter.h"

namespace {

TEST(DataFiles, NamesAreMatchedWithoutRegardToCase) {
  struct Case {
    const char* What;
    std::vector<std::string> Entries;
    std::string Found;
  };
  // Each case lists the entries written and the name the lookup must give. Longer, shorter or
  // prefixed names don't match, and when nothing matches, the spelling asked for comes back.
  const Case Cases[] = {
      {"the exact name", {"LANTERN3.DAT", "lantern3.dat"}, "LANTERN3.DAT"},
      {"lower case", {"lantern3.dat"}, "lantern3.dat"},
      {"mixed case", {"other", "Lantern3.Dat"}, "Lantern3.Dat"},
      {"two spellings: the lowest in byte order", {"lantern3.dat", "Lantern3.dat"}, "Lantern3.dat"},
      {"only longer or shorter names", {"LANTERN3.DATX", "LANTERN3.DA", "xLANTERN3.DAT"}, "LANTERN3.DAT"},
      {"nothing like it", {}, "LANTERN3.DAT"},
  };
  const std::filesystem::path Previous = std::filesystem::current_path();
  for (const Case& Each : Cases) {
    // A fresh directory for each case, so the entries of one case can't answer the next.
    fixture::TempDir Dir;
    for (const std::string& Entry : Each.Entries) fixture::WriteFile(Dir / Entry, {});
    // The lookup searches the current directory, so the test moves there and returns to Previous
    // before Dir is removed at the end of the iteration.
    std::filesystem::current_path(Dir.Path());
    EXPECT_EQ(std::string(sys::FindDataFile("LANTERN3.DAT")), Each.Found) << Each.What;
    std::filesystem::current_path(Previous);
  }
}

TEST(DataFiles, ALargeDirectoryIsReadWholeWithoutAllocating) {
  fixture::TempDir Dir;
  // Enough entries to take several reads of the directory.
  for (int i = 0; i < 400; ++i) fixture::WriteFile(Dir / ("entry-with-a-long-name-" + std::to_string(i)), {});
  fixture::WriteFile(Dir / "zephyrus.007", {});
  const std::filesystem::path Previous = std::filesystem::current_path();
  std::filesystem::current_path(Dir.Path());
  // Counting starts after the directory is filled and entered, so only the lookup's own
  // allocations are counted.
  allocations::Watch Watch;
  const std::string_view Found = sys::FindDataFile("ZEPHYRUS.007");
  EXPECT_EQ(Watch.Made(), 0u);
  // The lookup reports the lower-case name found on disk, not the upper-case spelling asked for.
  EXPECT_EQ(Found, "zephyrus.007");
  std::filesystem::current_path(Previous);
}

}  // namespace
