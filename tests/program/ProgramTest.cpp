// The reader as built, started in a pseudo-terminal from an issue directory.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/ResourceTrailer.h"
#include "core/ScreenImage.h"
#include "display/terminal/Glyphs.h"
#include "issue/Content.h"
#include "tests/resources/ProgramFixture.h"
#include "tests/support/PtyTerminal.h"

using namespace std::chrono_literals;

namespace {

const std::string BuiltReader = std::string(LANTERN_ISSUE_DIR) + "/lantern";

using fixture::ScreenOfProgram;

void Put(fixture::Bytes& Screen, int Column, int Row, std::string_view Text) {
  for (char Character : Text) {
    Screen[core::CellOffset(Column, Row)] = static_cast<std::uint8_t>(Character);
    ++Column;
  }
}

// The main-menu art with the four labels and the bar on Item.
fixture::Bytes MenuOn(const fixture::Bytes& Program, int Item) {
  fixture::Bytes Screen = ScreenOfProgram(Program, 4);
  Put(Screen, 62, 4, " editorial    ");
  Put(Screen, 62, 5, " articles    ");
  Put(Screen, 62, 6, " member info ");
  Put(Screen, 62, 7, " quit        ");
  constexpr std::string_view Bars[] = {" editorial  \xB2", " articles   \xB2", " member info\xB2", " quit       \xB2"};
  Put(Screen, 62, 3 + Item, Bars[Item - 1]);
  auto Paint = [&Screen](int Row, int From, int To, std::uint8_t Attribute) {
    for (int Column = From; Column <= To; ++Column)
      Screen[core::CellOffset(Column, Row) + 1] = Attribute;
  };
  Paint(4, 62, 75, 0x07);
  for (int Row = 5; Row <= 7; ++Row) Paint(Row, 62, 74, 0x07);
  Paint(3 + Item, 62, 73, 0x1F);
  Paint(3 + Item, 74, 74, 0x01);
  return Screen;
}

// The cells that differ from Expected, glyph by glyph; empty when they all match.
std::string Differences(const pty::Terminal& Term, const fixture::Bytes& Expected) {
  std::string Found;
  for (int Row = 1; Row <= 25; ++Row)
    for (int Column = 1; Column <= 80; ++Column) {
      const std::uint8_t Want = Expected[core::CellOffset(Column, Row)];
      if (Term.CellAt(Column, Row).Glyph != terminal::GlyphOf(Want) && Found.size() < 200)
        Found += "(" + std::to_string(Column) + "," + std::to_string(Row) + ") ";
    }
  return Found;
}

// The 16 text colours as a VGA shows them after power-on, in 24-bit form.
pty::Rgb TextColour(int Colour) {
  auto Channel = [Colour](int Primary, int Secondary) {
    return static_cast<std::uint8_t>(((Colour >> Primary) & 1) * 170 + ((Colour >> Secondary) & 1) * 85);
  };
  // Brown takes the darker green.
  if (Colour == 6) return {170, 85, 0};
  return {Channel(2, 3), Channel(1, 3), Channel(0, 3)};
}

// The cells whose colours differ from Expected's attributes, with the palette
// fully shown. A foreground counts only where a glyph shows it steadily.
std::string ColourDifferences(const pty::Terminal& Term, const fixture::Bytes& Expected) {
  std::string Found;
  for (int Row = 1; Row <= 25; ++Row)
    for (int Column = 1; Column <= 80; ++Column) {
      const std::size_t At = core::CellOffset(Column, Row);
      const std::uint8_t Glyph = Expected[At], Attribute = Expected[At + 1];
      const pty::Cell Shown = Term.CellAt(Column, Row);
      const pty::Rgb Foreground = TextColour(Attribute & 0x0F), Background = TextColour((Attribute >> 4) & 7);
      bool Wrong;
      if (Glyph == 0xDB) {
        // A full block shows its foreground only, drawn as a block or as a space on that colour.
        Wrong = (Shown.Glyph == U'\u2588' ? Shown.Foreground : Shown.Background) != Foreground;
      } else {
        Wrong = Shown.Background != Background;
        const bool Steady = (Attribute & 0x80) == 0 && Glyph != ' ' && Glyph != 0 && Glyph != 0xFF;
        if (Steady && Shown.Foreground != Foreground) Wrong = true;
      }
      if (Wrong && Found.size() < 200) Found += "(" + std::to_string(Column) + "," + std::to_string(Row) + ") ";
    }
  return Found;
}

// Reads the program's output until the screen shows Expected; the cells still
// different when the time is up.
std::string WaitForScreen(pty::Terminal& Term, const fixture::Bytes& Expected,
                          std::chrono::milliseconds Timeout = 8000ms) {
  const auto Deadline = std::chrono::steady_clock::now() + Timeout;
  std::string Left = Differences(Term, Expected);
  while (!Left.empty() && std::chrono::steady_clock::now() < Deadline) {
    Term.Pump(50ms);
    Left = Differences(Term, Expected);
  }
  return Left;
}

class Reader : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(BuiltReader)) GTEST_SKIP() << "the reader is not built";
    Program = fixture::ReadFile(BuiltReader);
    std::filesystem::copy_file(BuiltReader, Dir / "lantern");
    for (const char* Name : {"LANTERN3.DAT", "ZEPHYRUS.006", "ZEPHYRUS.007"}) fixture::WriteFile(Dir / Name, {1});
  }

  pty::Options Run(std::vector<std::string> Args = {}) const {
    pty::Options Options;
    Options.Program = Dir / "lantern";
    Options.Args = std::move(Args);
    Options.WorkingDirectory = Dir.Path();
    return Options;
  }

  fixture::TempDir Dir;
  fixture::Bytes Program;
};

TEST_F(Reader, OptionsAreSettledBeforeTheScreenIsTouched) {
  struct Case {
    std::vector<std::string> Args;
    int ExitCode;
    std::string Shows;
  };
  const Case Cases[] = {
      {{"--help"}, 0, "Usage: lantern"},
      {{"--version"}, 0, "lantern 3.0"},
      {{"--colors=16", "--version"}, 0, "lantern 3.0"},
      {{"--bogus"}, 2, "lantern: unknown option '--bogus'"},
      {{"issue"}, 2, "lantern: unknown argument 'issue'"},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Args.back());
    pty::Terminal Term(Run(Each.Args));
    ASSERT_TRUE(Term.WaitForExit());
    EXPECT_EQ(Term.ExitCode(), Each.ExitCode);
    EXPECT_NE(Term.ScreenText().find(Each.Shows), std::string::npos) << Term.ScreenText();
    // Plain text only: no escape sequence reached the terminal.
    EXPECT_EQ(Term.Output().find('\x1b'), std::string::npos);
  }
}

TEST_F(Reader, StartMenuHelpAndQuit) {
  pty::Terminal Term(Run({"--colors=truecolor"}));
  ASSERT_TRUE(Term.WaitForText(issue::TeaserLine));
  EXPECT_EQ(Term.RowText(10).substr(9, issue::TeaserLine.size()), issue::TeaserLine);

  ASSERT_EQ(WaitForScreen(Term, ScreenOfProgram(Program, 3)), "");
  Term.Send("\r");
  const fixture::Bytes Menu = MenuOn(Program, 1);
  ASSERT_EQ(WaitForScreen(Term, Menu), "");
  Term.Settle(300ms);
  EXPECT_EQ(ColourDifferences(Term, Menu), "");
  EXPECT_FALSE(Term.CursorVisible());

  Term.Send("\x1bOP");  // F1
  ASSERT_EQ(WaitForScreen(Term, ScreenOfProgram(Program, 8)), "");
  Term.Settle(300ms);
  EXPECT_EQ(ColourDifferences(Term, ScreenOfProgram(Program, 8)), "");
  Term.Send("\r");
  ASSERT_EQ(WaitForScreen(Term, Menu), "");
  Term.Settle(300ms);

  Term.Send("q");
  ASSERT_TRUE(Term.WaitForExit(8000ms));
  EXPECT_EQ(Term.ExitCode(), 0);
  EXPECT_EQ(Differences(Term, ScreenOfProgram(Program, 6)), "");
  EXPECT_EQ(ColourDifferences(Term, ScreenOfProgram(Program, 6)), "");
  EXPECT_TRUE(Term.CursorVisible());
  EXPECT_EQ(Term.CursorRow(), 24);
  EXPECT_EQ(Term.CursorColumn(), 1);
}

TEST_F(Reader, EditorialAndArticlesComeBackToTheMenu) {
  const std::string Archive = std::string(LANTERN_ISSUE_DIR) + "/LANTERN3.DAT";
  if (!std::filesystem::exists(Archive)) GTEST_SKIP() << "the issue's archive is not built";
  std::filesystem::copy_file(Archive, Dir / "LANTERN3.DAT", std::filesystem::copy_options::overwrite_existing);
  pty::Terminal Term(Run());
  ASSERT_EQ(WaitForScreen(Term, ScreenOfProgram(Program, 3)), "");
  Term.Send("\r");
  ASSERT_EQ(WaitForScreen(Term, MenuOn(Program, 1)), "");

  Term.Send("e");
  ASSERT_TRUE(Term.WaitForText(issue::EditorialEntry.Title));
  Term.Settle(300ms);
  Term.Send("\x1b");
  ASSERT_EQ(WaitForScreen(Term, MenuOn(Program, 1)), "");
  Term.Settle(300ms);

  Term.Send("a");
  ASSERT_TRUE(Term.WaitForText(issue::ArticleCatalogue[0].ListLabel));
  Term.Settle(300ms);
  Term.Send("\x1b");
  ASSERT_EQ(WaitForScreen(Term, MenuOn(Program, 2)), "");
  Term.Settle(300ms);

  Term.Send("q");
  ASSERT_TRUE(Term.WaitForExit(8000ms));
  EXPECT_EQ(Term.ExitCode(), 0);
  // The reading left nothing behind.
  std::size_t Entries = 0;
  for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator(Dir.Path())) ++Entries;
  EXPECT_EQ(Entries, 4u);
}

TEST_F(Reader, ACopyWithoutItsTrailerEndsWithTheFatalMessage) {
  fixture::Bytes Cut = Program;
  Cut.resize(Cut.size() - core::TrailerBytes(10));
  fixture::WriteFile(Dir / "lantern", Cut);
  pty::Terminal Term(Run());
  ASSERT_TRUE(Term.WaitForExit());
  EXPECT_EQ(Term.ExitCode(), 0);
  EXPECT_EQ(Term.RowText(1).substr(0, 38), "FATAL ERROR: Executable is corrupted!!");
  EXPECT_EQ(Term.CursorRow(), 2);
}

}  // namespace
