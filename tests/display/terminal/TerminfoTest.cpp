/*
 * Tests ReadTerminfo on the system's xterm-256color entry and on one compiled by tic into a
 * temporary directory that TERMINFO points to. Reading an entry registers its key strings for
 * DecodeKey, so each test clears the key table before and after to keep it from leaking. The
 * compiled entry is also fed to ParseTerminfo cut at every length.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "display/terminal/Keys.h"
#include "display/terminal/Terminfo.h"
#include "tests/support/Files.h"
#include "tests/support/TempDirectory.h"

namespace {

TEST(Terminfo, SystemEntryGivesItsColoursAndKeys) {
  terminal::ClearKeySequences();
  terminal::TerminfoFacts Facts = terminal::ReadTerminfo("xterm-256color");
  ASSERT_TRUE(Facts.Found);
  EXPECT_EQ(Facts.Colours, 256);
  EXPECT_FALSE(Facts.DirectColour);
  EXPECT_FALSE(terminal::ReadTerminfo("no-such-terminal-here").Found);
  // A name with path parts is not found.
  EXPECT_FALSE(terminal::ReadTerminfo("../../etc/passwd").Found);
  terminal::ClearKeySequences();
}

// An entry of our own, compiled by tic with the extended RGB flag and a key
// string no table knows.
TEST(Terminfo, OwnEntryWithRgbAndAnUnusualKey) {
  const support::TempDirectory Folder;
  const std::string Source = Folder / "lantern.src";
  support::WriteFile(Source, "lantern-test|lantern test terminal,\n\tcolors#256, RGB, kf5=\\E[99z,\n");
  // -x keeps extended capabilities such as RGB, which the DirectColour check needs.
  std::string Compile = "tic -x -o " + Folder.Path().string() + " " + Source + " 2>/dev/null";
  ASSERT_EQ(std::system(Compile.c_str()), 0);
  setenv("TERMINFO", Folder.Path().c_str(), 1);
  terminal::ClearKeySequences();
  terminal::TerminfoFacts Facts = terminal::ReadTerminfo("lantern-test");
  // Unset before the assertions so that a failing ASSERT cannot leave TERMINFO set for later
  // tests.
  unsetenv("TERMINFO");
  ASSERT_TRUE(Facts.Found);
  EXPECT_TRUE(Facts.DirectColour);
  EXPECT_EQ(Facts.Colours, 256);
  auto Key = terminal::DecodeKey(reinterpret_cast<const std::uint8_t*>("\x1b[99z"), 5);
  EXPECT_EQ(Key.Match, terminal::KeyMatch::Complete);
  // kf5 registers as the BIOS F5 scan code, 63.
  EXPECT_EQ(Key.Key.Scan, 63);
  terminal::ClearKeySequences();

  // Every truncation of a real entry is read safely.
  const std::string Entry = support::ReadFile(Folder / "l/lantern-test");
  ASSERT_FALSE(Entry.empty());
  for (std::size_t Length = 0; Length < Entry.size(); ++Length) {
    std::vector<std::uint8_t> Cut(Entry.begin(), Entry.begin() + static_cast<long>(Length));
    // The result is discarded: each cut passes as long as parsing returns.
    terminal::ParseTerminfo(Cut.data(), Cut.size());
  }
  terminal::ClearKeySequences();
}

}  // namespace
