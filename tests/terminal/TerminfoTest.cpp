/*
 * Checks reading terminfo entries. ReadTerminfo looks up a terminal name and reports whether it
 * was found, its colour count and whether it claims direct colour, and it also registers the
 * entry's key strings with the key decoder. Because that key table is shared, each test clears it
 * around its reads.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/terminal/Keys.h"
#include "display/terminal/Terminfo.h"

namespace {

// Reads the whole file as bytes. A file that can't be opened gives an empty vector.
std::vector<std::uint8_t> ReadFile(const std::string& Path) {
  std::ifstream File(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}

TEST(Terminfo, SystemEntryGivesItsColoursAndKeys) {
  terminal::ClearKeySequences();
  terminal::TerminfoFacts Facts = terminal::ReadTerminfo("xterm-256color");
  ASSERT_TRUE(Facts.Found);
  EXPECT_EQ(Facts.Colours, 256);
  EXPECT_FALSE(Facts.DirectColour);
  EXPECT_FALSE(terminal::ReadTerminfo("no-such-terminal-here").Found);
  // A name made of '..' path parts is reported as not found.
  EXPECT_FALSE(terminal::ReadTerminfo("../../etc/passwd").Found);
  terminal::ClearKeySequences();
}

// An entry of our own, compiled by tic with the extended RGB flag and a key
// string no table knows.
TEST(Terminfo, OwnEntryWithRgbAndAnUnusualKey) {
  char Folder[] = "/tmp/lantern-terminfo-XXXXXX";
  ASSERT_NE(mkdtemp(Folder), nullptr);
  std::string Source = std::string(Folder) + "/lantern.src";
  // The entry binds kf5 to a string no built-in table knows, so decoding it to F5's scan code, 63,
  // shows the key came from this entry.
  std::ofstream(Source) << "lantern-test|lantern test terminal,\n\tcolors#256, RGB, kf5=\\E[99z,\n";
  std::string Compile = "tic -x -o " + std::string(Folder) + " " + Source + " 2>/dev/null";
  ASSERT_EQ(std::system(Compile.c_str()), 0);
  // TERMINFO points the lookup at the folder tic wrote into. It is unset right after the read, so
  // later lookups see the system entries.
  setenv("TERMINFO", Folder, 1);
  terminal::ClearKeySequences();
  terminal::TerminfoFacts Facts = terminal::ReadTerminfo("lantern-test");
  unsetenv("TERMINFO");
  ASSERT_TRUE(Facts.Found);
  EXPECT_TRUE(Facts.DirectColour);
  EXPECT_EQ(Facts.Colours, 256);
  auto Key = terminal::DecodeKey(reinterpret_cast<const std::uint8_t*>("\x1b[99z"), 5);
  EXPECT_EQ(Key.Match, terminal::KeyMatch::Complete);
  EXPECT_EQ(Key.Key.Scan, 63);
  terminal::ClearKeySequences();

  // Every truncation of a real entry is read safely.
  std::string Compiled = std::string(Folder) + "/l/lantern-test";
  std::vector<std::uint8_t> Entry = ReadFile(Compiled);
  ASSERT_FALSE(Entry.empty());
  // Every length from empty to one byte short of the full entry is parsed. The test only needs
  // each call to return, and no result is checked.
  for (std::size_t Length = 0; Length < Entry.size(); ++Length) {
    std::vector<std::uint8_t> Cut(Entry.begin(), Entry.begin() + static_cast<long>(Length));
    terminal::ParseTerminfo(Cut.data(), Cut.size());
  }
  terminal::ClearKeySequences();
  std::system(("rm -rf " + std::string(Folder)).c_str());
}

}  // namespace
