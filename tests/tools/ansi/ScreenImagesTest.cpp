// The nine screens as built: in resource order, each with its SAUCE
// record, each leaving free what the program draws over it, and each help
// page naming exactly the keys of its screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AnsiArt.h"
#include "core/Files.h"
#include "core/ScreenImage.h"

namespace {

// Checks each of the nine screen sources under issue/screens against what the build made from them
// and against the screen layout rules. BuiltImages splits the build's comma-separated list of
// image paths, and the tests pair that list with Screens by index, so Screens must keep the
// build's order. Converted reads a source through ReadFile and ansi::ConvertAnsi and records a
// failure if the conversion reports an error. The free-area and help-page tests read cells of the
// converted image through core::CellOffset, which points at a character byte whose attribute byte
// follows it.
struct Area {
  int Left, Top, Right, Bottom;  // 1-based, inclusive
};

struct Screen {
  const char* Name;
  std::vector<Area> Free;  // cells the program writes over or leaves to the shell
};

// Resource order 3 to 11.
const std::vector<Screen> Screens = {
    {"title", {}},
    {"menu", {{62, 4, 75, 7}}},
    {"list", {{52, 15, 80, 20}}},
    {"end", {{1, 24, 80, 25}}},
    {"frame", {{41, 3, 80, 4}, {1, 7, 80, 25}}},
    {"menuhelp", {}},
    {"listhelp", {}},
    {"readhelp", {}},
    {"members", {}},
};

// If ReadWholeFile gives no value, the result is an empty vector rather than a stopped test.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& Path) {
  const std::string Bytes = core::ReadWholeFile(Path).value_or("");
  return {Bytes.begin(), Bytes.end()};
}

// LANTERN_SCREEN_IMAGES is a single comma-separated string, so "a.bin,b.bin" yields "a.bin" and
// then "b.bin". An empty string yields no paths, and the size assertions in the tests catch that.
std::vector<std::string> BuiltImages() {
  std::vector<std::string> Paths;
  std::stringstream List(LANTERN_SCREEN_IMAGES);
  for (std::string Path; std::getline(List, Path, ',');) Paths.push_back(Path);
  return Paths;
}

// For "menu" this gives <source dir>/issue/screens/menu.ans.
std::filesystem::path Source(const char* Name) {
  return std::filesystem::path(LANTERN_SOURCE_DIR) / "issue" / "screens" / (std::string(Name) + ".ans");
}

// This uses EXPECT rather than ASSERT, so the caller still gets back whatever image ConvertAnsi
// produced and keeps checking. The message names the screen and the byte offset of the error.
ansi::ScreenImage Converted(const char* Name) {
  const ansi::Conversion Result = ansi::ConvertAnsi(ReadFile(Source(Name)));
  EXPECT_TRUE(Result.Ok) << Name << ": byte " << Result.ErrorOffset << ": " << Result.Error;
  return Result.Image;
}

// Collects the character bytes of Row from column Left to column Right, then trims spaces at both
// ends. For example, cells reading "  Enter   " give "Enter", and a span that is all spaces gives
// an empty string.
std::string RowText(const ansi::ScreenImage& Image, int Row, int Left, int Right) {
  std::string Text;
  for (int Column = Left; Column <= Right; ++Column) Text += static_cast<char>(Image[core::CellOffset(Column, Row)]);
  const auto End = Text.find_last_not_of(' ');
  const auto Start = Text.find_first_not_of(' ');
  return End == std::string::npos ? std::string() : Text.substr(Start, End - Start + 1);
}

// Index 0 is resource 3, so the message adds 3. If the fifth path's stem is not "frame", it is
// reported as resource 7.
TEST(ScreenImages, TheBuildListsNineImagesInResourceOrder) {
  const std::vector<std::string> Paths = BuiltImages();
  ASSERT_EQ(Paths.size(), Screens.size());
  for (std::size_t Index = 0; Index < Paths.size(); ++Index)
    EXPECT_EQ(std::filesystem::path(Paths[Index]).stem(), Screens[Index].Name) << "resource " << Index + 3;
}

TEST(ScreenImages, EachSourceHasItsSauceAndBuildsToItsImage) {
  const std::vector<std::string> Paths = BuiltImages();
  ASSERT_EQ(Paths.size(), Screens.size());
  for (std::size_t Index = 0; Index < Screens.size(); ++Index) {
    SCOPED_TRACE(Screens[Index].Name);
    const ansi::SauceRecord Sauce = ansi::ReadSauce(ReadFile(Source(Screens[Index].Name)));
    EXPECT_TRUE(Sauce.Present);
    EXPECT_EQ(Sauce.Title.rfind("Lantern #3 ", 0), 0u) << Sauce.Title;
    EXPECT_FALSE(Sauce.Author.empty());
    EXPECT_EQ(Sauce.Group, "Lantern");
    EXPECT_EQ(Sauce.Width, 80);

    const ansi::ScreenImage Image = Converted(Screens[Index].Name);
    const std::vector<std::uint8_t> Built = ReadFile(Paths[Index]);
    // The four-iterator std::equal also returns false when the lengths differ, so a built image
    // that is too short or too long fails here.
    EXPECT_TRUE(std::equal(Built.begin(), Built.end(), Image.begin(), Image.end())) << Paths[Index];
    // The program shows attribute bit 7 as blink; no screen of this issue blinks.
    for (std::size_t Cell = 1; Cell < Image.size(); Cell += 2)
      ASSERT_EQ(Image[Cell] & 0x80, 0) << "blinking cell " << Cell / 2 % 80 + 1 << ", " << Cell / 160 + 1;
  }
}

// Each Area is walked row by row and column by column, inclusive at both ends. Menu's area,
// columns 62 to 75 on rows 4 to 7, covers 14 × 4 = 56 cells. Screens with an empty Free list are
// not checked here.
TEST(ScreenImages, AreasThatTheProgramDrawsOverAreBlank) {
  for (const Screen& S : Screens) {
    const ansi::ScreenImage Image = Converted(S.Name);
    for (const Area& A : S.Free)
      for (int Row = A.Top; Row <= A.Bottom; ++Row)
        for (int Column = A.Left; Column <= A.Right; ++Column) {
          const std::size_t Cell = core::CellOffset(Column, Row);
          // A cell is free only if both its character is a space and its attribute byte at Cell +
          // 1 is ansi::BlankAttribute. A space in any other colour still counts as drawn on.
          ASSERT_TRUE(Image[Cell] == ' ' && Image[Cell + 1] == ansi::BlankAttribute)
              << S.Name << " draws on (" << Column << ", " << Row << ")";
        }
  }
}

// Key names are read from columns 6 to 23, one per non-blank row, into a set. Their order on the
// page and any repeats therefore do not count.
TEST(ScreenImages, HelpPagesNameExactlyTheKeysOfTheirScreen) {
  struct Page {
    const char* Name;
    std::set<std::string> Keys;  // the key column, rows 8 to 21
    const char* Closing;         // row 23
  };
  const std::vector<Page> Pages = {
      {"menuhelp", {"Up, Down", "Enter", "e", "a", "m or i", "q", "F1", "Escape"}, "press Enter to close this page"},
      {"listhelp", {"Up, Down", "Home", "End", "Enter", "F1", "Escape"}, "press Enter to close this page"},
      {"readhelp",
       {"Up, Down", "PgUp, PgDn", "Home", "End", "F1", "Enter, Escape"},
       "press Enter or Escape to close this page"},
      {"members", {}, "press Enter to return to the menu"},
  };
  for (const Page& P : Pages) {
    SCOPED_TRACE(P.Name);
    const ansi::ScreenImage Image = Converted(P.Name);
    std::set<std::string> Keys;
    // A page with no keys, such as members, skips the scan. Keys stays empty, and nothing drawn in
    // that column is checked.
    if (!P.Keys.empty())
      for (int Row = 8; Row <= 21; ++Row)
        if (std::string Key = RowText(Image, Row, 6, 23); !Key.empty()) Keys.insert(Key);
    EXPECT_EQ(Keys, P.Keys);
    // The closing line is trimmed before it is compared, so only its text matters, not which
    // column within 2 to 79 it starts at.
    EXPECT_EQ(RowText(Image, 23, 2, 79), P.Closing);
  }
}

}  // namespace
