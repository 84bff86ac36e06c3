// The converter on bytes: what each construct ANSI editors write puts on the
// screen, and where it stops on anything else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "AnsiArt.h"
#include "GrammarCases.h"
#include "core/Files.h"
#include "core/ScreenImage.h"
#include "tests/support/TempDirectory.h"

namespace {

std::span<const std::uint8_t> AsBytes(const std::string& Text) {
  return {reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()};
}

// The expected image: blank cells, with the fixture's runs drawn in.
ansi::ScreenImage Picture(const std::vector<artcases::Cells>& Runs) {
  ansi::ScreenImage Image;
  for (std::size_t Cell = 0; Cell < Image.size(); Cell += 2) {
    Image[Cell] = ' ';
    Image[Cell + 1] = ansi::BlankAttribute;
  }
  for (const auto& Run : Runs)
    for (std::size_t Index = 0; Index < Run.Text.size(); ++Index) {
      const std::size_t Cell = core::CellOffset(Run.Column + static_cast<int>(Index), Run.Row);
      Image[Cell] = static_cast<std::uint8_t>(Run.Text[Index]);
      Image[Cell + 1] = Run.Attribute;
    }
  return Image;
}

// First differing cell as "(column, row)", for a readable failure.
std::string FirstDifference(const ansi::ScreenImage& Got, const ansi::ScreenImage& Want) {
  for (std::size_t Cell = 0; Cell < Got.size(); Cell += 2)
    if (Got[Cell] != Want[Cell] || Got[Cell + 1] != Want[Cell + 1]) {
      char Text[96];
      std::snprintf(Text, sizeof Text, "(%zu, %zu): got %02X/%02X, want %02X/%02X", Cell / 2 % 80 + 1, Cell / 160 + 1,
                    Got[Cell], Got[Cell + 1], Want[Cell], Want[Cell + 1]);
      return Text;
    }
  return "none";
}

TEST(AnsiGrammar, EachAcceptedConstructDrawsItsCells) {
  for (const auto& Case : artcases::AcceptedCases()) {
    SCOPED_TRACE(Case.Name);
    const ansi::Conversion Result = ansi::ConvertAnsi(AsBytes(Case.Bytes));
    ASSERT_TRUE(Result.Ok) << Result.Error << " at byte " << Result.ErrorOffset;
    const ansi::ScreenImage Want = Picture(Case.Expected);
    EXPECT_EQ(Result.Image, Want) << "first difference at " << FirstDifference(Result.Image, Want);
  }
}

TEST(AnsiGrammar, AnythingElseIsRejectedAtItsOffset) {
  for (const auto& Case : artcases::RejectedCases()) {
    SCOPED_TRACE(Case.Name);
    const ansi::Conversion Result = ansi::ConvertAnsi(AsBytes(Case.Bytes));
    ASSERT_FALSE(Result.Ok);
    EXPECT_EQ(Result.ErrorOffset, Case.Offset);
    EXPECT_NE(Result.Error.find(Case.Message), std::string::npos) << Result.Error;
  }
}

TEST(AnsiGrammar, SauceFieldsAreReadAndTrimmed) {
  const ansi::SauceRecord Sauce = ansi::ReadSauce(AsBytes("art\x1a" + artcases::Sauce("Lantern #3 title")));
  EXPECT_TRUE(Sauce.Present);
  EXPECT_EQ(Sauce.Title, "Lantern #3 title");
  EXPECT_EQ(Sauce.Author, "Sable");
  EXPECT_EQ(Sauce.Group, "Lantern");
  EXPECT_EQ(Sauce.Width, 80);
  EXPECT_FALSE(ansi::ReadSauce(AsBytes("no record here")).Present);
}

// Art cut off anywhere, as a partial download or a full disk leaves it,
// either draws what it has or names a byte inside what is there.
TEST(AnsiGrammar, EveryCutOfARealScreenConvertsOrStopsInsideIt) {
  const std::string Art =
      core::ReadWholeFile(std::filesystem::path(LANTERN_SOURCE_DIR) / "issue" / "screens" / "menu.ans").value_or("");
  ASSERT_GT(Art.size(), 1000u);
  for (std::size_t Length = 0; Length <= Art.size(); ++Length) {
    const ansi::Conversion Result = ansi::ConvertAnsi(AsBytes(Art.substr(0, Length)));
    if (!Result.Ok) {
      ASSERT_LT(Result.ErrorOffset, Length) << Result.Error;
    }
  }
}

// The program the build runs: a good file gives the image, a bad one names
// the file and the byte and leaves no output behind.
TEST(AnsiToScreenProgram, WritesTheImageOrNamesFileAndOffset) {
  const support::TempDirectory Directory;
  const auto Write = [&](const char* Name, const std::string& Bytes) {
    EXPECT_TRUE(core::WriteWholeFile(Directory / Name, Bytes));
    return Directory / Name;
  };
  const auto Run = [&](const std::string& Input, const std::string& Output, std::string& Messages) {
    const std::string Log = Directory / "messages";
    const std::string Command =
        std::string("'") + ANSI_TO_SCREEN + "' '" + Input + "' '" + Output + "' 2>'" + Log + "'";
    const int Status = std::system(Command.c_str());
    Messages = core::ReadWholeFile(Log).value_or("");
    return Status;
  };
  std::string Messages;

  const std::string Good = "\x1b[1;33mLantern";
  const std::string Image = Directory / "good.bin";
  ASSERT_EQ(Run(Write("good.ans", Good), Image, Messages), 0) << Messages;
  const std::string Bytes = core::ReadWholeFile(Image).value_or("");
  const ansi::Conversion Want = ansi::ConvertAnsi(AsBytes(Good));
  EXPECT_TRUE(std::ranges::equal(AsBytes(Bytes), Want.Image));

  const std::string Bad = Write("bad.ans", "abc\x1b[2J");
  const std::string Stale = Write("bad.bin", "old image");
  EXPECT_NE(Run(Bad, Stale, Messages), 0);
  EXPECT_NE(Messages.find(Bad + ": byte 3: "), std::string::npos) << Messages;
  EXPECT_FALSE(std::filesystem::exists(Stale));
}

}  // namespace
