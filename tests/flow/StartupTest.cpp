/*
 * Runs the whole program headless and checks what is shown and when: the fades, the teaser's hold,
 * the title, the menu and the end screen. It also checks the report when a data file is missing.
 * NameOfScreen tells screens apart by the corner cell, and RecordSight, called on every wait,
 * keeps the sequence of screens and palette phases. The data files are removed, or replaced by
 * directories, unreadable files or dangling links. This finds out which file start-up reports, and
 * that it stops after that one report.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "flow/Flow.h"
#include "issue/Content.h"
#include "tests/flow/FlowFixture.h"

using namespace flowtest;

namespace {

using Start = Issue;

// Dark is an all-black palette, Full a fully lit one, and Lit anything in between.
enum class Phase { Dark, Lit, Full };

struct Moment {
  std::string Screen;
  Phase Palette;
  bool operator==(const Moment&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const Moment& Each) {
  return Out << Each.Screen << (Each.Palette == Phase::Dark ? " dark" : Each.Palette == Phase::Lit ? " lit" : " full");
}

// Told by the bottom right cell, which nothing writes over.
std::string NameOfScreen() {
  const std::uint8_t Corner = headless::CharAt(80, 25);
  if (Corner == 'u') return "user";
  // Resources 3 to 11 each have their own letter in the corner.
  for (int n = 3; n <= 11; ++n)
    if (Corner == ScreenLetter(n)) return "resource " + std::to_string(n);
  // With no resource letter in the corner, a character at column 10 of row 10 means the teaser
  // line; otherwise the screen is blank.
  return headless::CharAt(10, 10) != ' ' ? "teaser" : "blank";
}

// What the user sees at each wait, with runs of the same sight folded into one.
std::vector<Moment> Sights;
void RecordSight() {
  Moment Now{NameOfScreen(), PaletteBlack() ? Phase::Dark : PaletteFull() ? Phase::Full : Phase::Lit};
  if (Sights.empty() || !(Sights.back() == Now)) Sights.push_back(Now);
}

TEST_F(Start, IntroMenuAndQuit) {
  Sights.clear();
  bool TeaserHeld = false;
  headless::OnWait([&](std::uint16_t Milliseconds) {
    RecordSight();
    // The 2000 ms wait is the teaser's hold, and during it the teaser line must sit fully lit at
    // column 10 of row 10.
    if (Milliseconds != 2000) return;
    TeaserHeld = PaletteFull() &&
                 headless::RowText(10, 10, 9 + static_cast<int>(issue::TeaserLine.size())) == issue::TeaserLine &&
                 headless::AttributeAt(10, 10) == 0x0F && headless::CharAt(9, 10) == ' ';
  });
  struct Read {
    std::uint64_t Clock;
    std::string Screen;
  };
  std::vector<Read> Reads;
  std::string TitleAtEnter;
  headless::OnKeyRead([&] {
    Reads.push_back({headless::Now(), NameOfScreen()});
    EXPECT_FALSE(display::CursorShown());
    EXPECT_TRUE(PaletteFull());
    // The seventh read is the Enter at the title, after the three letters and the three keys that
    // did not end the wait.
    if (Reads.size() != 7) return;
    TitleAtEnter = headless::RowText(1, 1, 4);
    // Where the three letters were typed, the cells read as spaces in attribute 0, while column 4
    // keeps the title's own letter in attribute 0x07.
    EXPECT_EQ(headless::AttributeAt(3, 1), 0x00);
    EXPECT_EQ(headless::AttributeAt(4, 1), 0x07);
  });
  // At the title: three letters, then keys that do not end the wait, then Enter.
  headless::PushText("abc");
  headless::PushExtended(keys::KeyUp);
  headless::PushExtended(keys::KeyF1);
  headless::PushKey(keys::KeyEscape);
  headless::PushKey(keys::KeyEnter);
  headless::PushText("q");

  EXPECT_EQ(headless::RunProgram(flow::RunProgram), 0);

  ASSERT_EQ(Reads.size(), 8u);
  // Each fade is 64 steps of 10 ms; the teaser stays 2 s in full view.
  EXPECT_EQ(Reads[0].Clock, 4u * 640 + 2000);
  EXPECT_EQ(Reads[0].Screen, "resource 3");
  EXPECT_EQ(TitleAtEnter, "   " + std::string(1, ScreenLetter(3)));
  // By the menu's read, the title's fade-out and the menu's fade-in add two more fades; the
  // scripted keys themselves add no time.
  EXPECT_EQ(Reads[7].Clock, 6u * 640 + 2000);
  EXPECT_EQ(Reads[7].Screen, "resource 4");
  EXPECT_TRUE(TeaserHeld);
  // Resource 3 is the title, resource 4 the menu and resource 6 the end screen, in the order the
  // run shows them.
  const std::vector<Moment> Expected = {
      {"user", Phase::Lit},       {"user", Phase::Dark},       {"teaser", Phase::Lit},     {"teaser", Phase::Full},
      {"teaser", Phase::Lit},     {"teaser", Phase::Dark},     {"resource 3", Phase::Lit}, {"resource 3", Phase::Full},
      {"resource 3", Phase::Lit}, {"resource 3", Phase::Dark}, {"resource 4", Phase::Lit}, {"resource 4", Phase::Full},
      {"resource 4", Phase::Lit}, {"resource 4", Phase::Dark}, {"resource 6", Phase::Lit}, {"resource 6", Phase::Full},
  };
  EXPECT_EQ(Sights, Expected);

  // The end screen stays, fully lit, with the normal cursor on row 24.
  EXPECT_TRUE(Shows(6));
  EXPECT_TRUE(PaletteFull());
  EXPECT_TRUE(display::CursorShown());
  EXPECT_EQ(display::CursorColumn(), 1);
  EXPECT_EQ(display::CursorRow(), 24);
  EXPECT_EQ(display::CurrentAttribute(), 0x07);
}

TEST_F(Start, OnlyTheFirstMissingDataFileIsReported) {
  const bool Root = geteuid() == 0;
  struct Case {
    const char* What;
    std::vector<std::string> Missing;
    std::string Directory;  // a directory in place of this file
    std::string Unreadable;
    std::string Dangling;  // a link to nothing in place of this file
    std::string_view Message;
  };
  // clang-format off
  const Case Cases[] = {
      {"all three missing", {"LANTERN3.DAT", "ZEPHYRUS.006", "ZEPHYRUS.007"}, "", "", "",
       "Lantern #3 data file not found! (lantern3.dat)"},
      {"the first issue missing", {"ZEPHYRUS.006"}, "", "", "", "Zephyrus issue #6 file not found! (zephyrus.006)"},
      {"the second issue missing", {"ZEPHYRUS.007"}, "", "", "", "Zephyrus issue #7 file not found! (zephyrus.007)"},
      {"a directory named like the archive", {}, "LANTERN3.DAT", "", "",
       "Lantern #3 data file not found! (lantern3.dat)"},
      {"a directory named like an issue in lower case", {}, "zephyrus.007", "", "",
       "Zephyrus issue #7 file not found! (zephyrus.007)"},
      {"an issue that cannot be read", {}, "", "ZEPHYRUS.006", "", "Zephyrus issue #6 file not found! (zephyrus.006)"},
      {"an issue linked to nothing", {}, "", "", "ZEPHYRUS.006", "Zephyrus issue #6 file not found! (zephyrus.006)"},
  };
  // clang-format on
  for (const Case& Each : Cases) {
    if (Root && !Each.Unreadable.empty()) continue;  // root reads everything
    // Each case starts with all three files present, one byte each; remove_all clears any
    // directory a previous case left under an upper-case name.
    for (const char* Name : {"LANTERN3.DAT", "ZEPHYRUS.006", "ZEPHYRUS.007"}) {
      std::filesystem::remove_all(Name);
      fixture::WriteFile(Name, {1});
    }
    for (const std::string& Name : Each.Missing) std::filesystem::remove(Name);
    if (!Each.Directory.empty()) {
      // In the lower-case case the upper-case file is removed, so the only entry under that name
      // in any case is the directory.
      std::filesystem::remove(Each.Directory == "zephyrus.007" ? "ZEPHYRUS.007" : Each.Directory);
      std::filesystem::create_directory(Each.Directory);
    }
    // Mode 0 leaves the file present but unreadable.
    if (!Each.Unreadable.empty()) chmod(Each.Unreadable.c_str(), 0);
    if (!Each.Dangling.empty()) {
      std::filesystem::remove(Each.Dangling);
      std::filesystem::create_symlink("nowhere", Each.Dangling);
    }
    headless::Reset();
    display::ScreenMemory().fill('u');
    headless::PushKey(keys::KeyEnter);

    EXPECT_EQ(headless::RunProgram(flow::RunProgram), 0) << Each.What;

    // The message sits at the start of row 1 and the rest of the 80 columns stay blank.
    EXPECT_EQ(headless::RowText(1), std::string(Each.Message) + std::string(80 - Each.Message.size(), ' '))
        << Each.What;
    EXPECT_EQ(headless::AttributeAt(1, 1), 0x07) << Each.What;
    EXPECT_EQ(headless::RowText(2), std::string(80, ' ')) << Each.What;
    EXPECT_EQ(display::CursorColumn(), 1);
    EXPECT_EQ(display::CursorRow(), 2);
    EXPECT_TRUE(display::CursorShown());
    EXPECT_TRUE(PaletteFull());
    // One key is still left, so the program ended at the report without reading the Enter.
    EXPECT_EQ(headless::KeysLeft(), 1u) << Each.What;
    // Restores the mode so the next case can remove and rewrite the file.
    if (!Each.Unreadable.empty()) chmod(Each.Unreadable.c_str(), 0644);
  }
}

TEST_F(Start, EmptyFilesAndNamesInAnyCaseArePresent) {
  // Only names in other cases remain, each with no bytes, and start-up must still accept them.
  for (const char* Name : {"LANTERN3.DAT", "ZEPHYRUS.006", "ZEPHYRUS.007"}) std::filesystem::remove(Name);
  fixture::WriteFile("lantern3.dat", {});
  fixture::WriteFile("Zephyrus.006", {});
  fixture::WriteFile("zephyrus.007", {});
  headless::PushKey(keys::KeyEnter);
  headless::PushKey(keys::KeyEscape);
  EXPECT_EQ(headless::RunProgram(flow::RunProgram), 0);
  EXPECT_TRUE(Shows(6));
  // Both keys were read: Enter at the title and Escape at the menu.
  EXPECT_EQ(headless::KeysLeft(), 0u);
}

}  // namespace
