/*
 * Tests the article reader on the headless console, with one text packed into a fresh archive for
 * each read. SetUp starts the console and chooses the first catalogue entry. Read packs a text
 * under that entry's file name, records a View at every key read, runs ReadArticle over the script
 * and then clears the hook. Views[i] is the screen before the i-th key is taken, so each view
 * shows the effect of all keys before it. The cases cover the window and its counter, the frame
 * colours, the loading banner, the limits of the text format, failures, the help page and the
 * editorial's way back to the menu.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "articles/Articles.h"
#include "core/ScreenImage.h"
#include "display/Display.h"
#include "display/headless/Headless.h"
#include "flow/Flow.h"
#include "issue/Content.h"
#include "system/DataFiles.h"
#include "tests/articles/Reading.h"

using namespace reading;

namespace {

const issue::CatalogueEntry& Fade = issue::ArticleCatalogue[0];
// Each text is built with the chosen entry's own marker, so the reader finds its body.
const std::string Marker(Fade.Marker);

class ArticleReader : public ::testing::Test {
 protected:
  void SetUp() override {
    StartConsole();
    articles::ChooseArticle(Fade);
  }

  // Reads Text as the chosen article with Script, returning the view at each key read.
  std::vector<View> Read(const std::string& Text, const Keys& Script) {
    PackArchive({{std::string(Fade.FileName), Text}});
    // RecordViews hands back a static vector that it clears on every call. Read returns a copy, so
    // views from an earlier Read survive the next one.
    std::vector<View>& Views = RecordViews();
    Push(Script);
    articles::ReadArticle();
    EXPECT_EQ(headless::KeysLeft(), 0u);
    headless::OnKeyRead(nullptr);
    return Views;
  }

  scratch::Directory Directory;
};

// The window as the lines it should show: Rows from the top, the rest blank.
std::vector<std::string> Window(std::vector<std::string> Rows) {
  // Padding with empty strings to the 15 window rows (screen rows 7 to 21) matches the trimmed
  // blank rows of a View.
  Rows.resize(15);
  return Rows;
}

// The same lines Body writes, without their CR LF, as they appear once trimmed from the screen.
std::vector<std::string> Numbered(int From, int To) {
  std::vector<std::string> Rows;
  for (int Number = From; Number <= To; ++Number) Rows.push_back("line " + std::to_string(Number));
  return Rows;
}

TEST_F(ArticleReader, WorkedValuesOfTheWindow) {
  // End, Home as "g", PgDn, PgUp as "i", Down as "p"; the views before each key and after the last.
  const Keys Script = {EndKey, Typed('g'), PgDnKey, Typed('i'), Typed('p'), EscapeKey};
  struct Case {
    int Count;
    std::int16_t MaxTop;
    std::vector<std::int16_t> Tops;
    std::vector<std::string> Counters;
  };
  // The counter's first number is Top + 15. For 100 lines, End goes to 87, giving 102. PgDn from 1
  // goes to 16, giving 31, and 'p' from 1 goes to 2, giving 17. For 5 or 13 lines, no key moves
  // the window.
  const Case Cases[] = {
      {5, 5, {1, 1, 1, 1, 1, 1}, {"[16/16]", "[16/16]", "[16/16]", "[16/16]", "[16/16]", "[16/16]"}},
      {13, 13, {1, 1, 1, 1, 1, 1}, {"[16/16]", "[16/16]", "[16/16]", "[16/16]", "[16/16]", "[16/16]"}},
      {14, 14, {1, 14, 1, 14, 1, 2}, {"[16/16]", "[29/16]", "[16/16]", "[29/16]", "[16/16]", "[17/16]"}},
      {15, 2, {1, 2, 1, 2, 1, 2}, {"[16/17]", "[17/17]", "[16/17]", "[17/17]", "[16/17]", "[17/17]"}},
      {100, 87, {1, 87, 1, 16, 1, 2}, {"[16/102]", "[102/102]", "[16/102]", "[31/102]", "[16/102]", "[17/102]"}},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE("count " + std::to_string(Each.Count));
    std::vector<View> Views = Read(Article(Marker, std::to_string(Each.Count), Body(1, Each.Count)), Script);
    EXPECT_EQ(articles::MaxTop(), Each.MaxTop);
    ASSERT_EQ(Views.size(), Each.Tops.size());
    for (std::size_t Step = 0; Step < Views.size(); ++Step) {
      const std::int16_t Top = Each.Tops[Step];
      EXPECT_EQ(Views[Step].Top, Top) << "step " << Step;
      EXPECT_EQ(Views[Step].Counter, Each.Counters[Step]) << "step " << Step;
      EXPECT_EQ(Views[Step].Window, Window(Numbered(Top, std::min(Top + 14, Each.Count)))) << "step " << Step;
    }
  }
}

TEST_F(ArticleReader, FrameTitleAuthorAndStatusBar) {
  std::vector<View> Views = Read(Article(Marker, "5", Body(1, 5)), {EscapeKey});
  const display::ScreenImage& Screen = Views.at(0).Screen;
  // Each cell is a character byte at CellOffset followed by its attribute byte, which Colour
  // reads.
  auto Cell = [&](int Column, int Row) { return Screen[core::CellOffset(Column, Row)]; };
  auto Colour = [&](int Column, int Row) { return Screen[core::CellOffset(Column, Row) + 1]; };
  auto Text = [&](int Column, int Row, std::size_t Length) {
    std::string Shown;
    for (std::size_t i = 0; i < Length; ++i) Shown += static_cast<char>(Cell(Column + static_cast<int>(i), Row));
    return Shown;
  };
  const std::string Title(Fade.Title), ByLine = "by " + std::string(Fade.Author);
  EXPECT_EQ(Text(41, 3, Title.size()), Title);
  EXPECT_EQ(Colour(41, 3), 0x0F);
  EXPECT_EQ(Text(41, 4, ByLine.size()), ByLine);
  EXPECT_EQ(Colour(41, 4), 0x07);

  const std::string Bar =
      std::string(" lantern #3  use up/down/pgup/pgdn/home/end/enter/escape ") + " \xB2\xB2 " + "- line [16/16] ";
  EXPECT_EQ(Text(1, 25, Bar.size()), Bar);
  struct Segment {
    int From, To;
    std::uint8_t Attribute;
  };
  // The status bar's colour runs: column 1, columns 2 to 12, 13 to 57, 58 to 61 and 62 to 76.
  for (const Segment& Each : {Segment{1, 1, 0x07}, {2, 12, 0x0E}, {13, 57, 0x4C}, {58, 61, 0x04}, {62, 76, 0x08}}) {
    for (int Column = Each.From; Column <= Each.To; ++Column) EXPECT_EQ(Colour(Column, 25), Each.Attribute) << Column;
  }
  EXPECT_EQ(Colour(1, 7), 0x0F);
  EXPECT_EQ(Colour(79, 21), 0x0F);
  // The three rows between the window and the status bar stay all spaces.
  for (int Row = 22; Row <= 24; ++Row) EXPECT_EQ(Text(1, Row, 80), std::string(80, ' ')) << Row;
}

TEST_F(ArticleReader, LoadingBannerRunsDownTheScreen) {
  // 30 characters of text, 27 spaces, four characters and the 14-character counter make 75, which
  // is the width RowText compares.
  const std::string Banner = "lantern #3  loading article .." + std::string(27, ' ') + " \xB2\xB2 " + "- line [xx/xx]";
  std::vector<std::pair<std::uint16_t, int>> Waits;  // length, row the banner stands on
  headless::OnWait([&](std::uint16_t Milliseconds) {
    // Only the first 26 waits are checked, which is the banner's whole run down the screen.
    if (Waits.size() >= 26) return;
    int Shown = 0;
    for (int Row = 1; Row <= 25; ++Row) {
      if (headless::RowText(Row, 1, 75) == Banner) {
        EXPECT_EQ(Shown, 0) << "the banner shows on one row at a time";
        Shown = Row;
      }
    }
    Waits.emplace_back(Milliseconds, Shown);
    // The row the banner has just left must be blank, so the banner moves instead of leaving
    // copies behind.
    if (Shown > 1) {
      EXPECT_EQ(headless::RowText(Shown - 1), std::string(80, ' '));
    }
    if (Shown > 0) {
      EXPECT_EQ(headless::AttributeAt(1, Shown), 0x0E);
      EXPECT_EQ(headless::AttributeAt(12, Shown), 0x4F);
      EXPECT_EQ(headless::AttributeAt(59, Shown), 0x04);
      EXPECT_EQ(headless::AttributeAt(62, Shown), 0x08);
    }
  });
  Read(Article(Marker, "5", Body(1, 5)), {EscapeKey});
  ASSERT_EQ(Waits.size(), 26u);
  // Waits of 20 ms with the banner on rows 1 to 25 in turn, then one final wait of 125 ms on row
  // 25.
  for (int Row = 1; Row <= 25; ++Row) EXPECT_EQ(Waits[Row - 1], std::make_pair(std::uint16_t{20}, Row));
  EXPECT_EQ(Waits[25], std::make_pair(std::uint16_t{125}, 25));
}

TEST_F(ArticleReader, TextFormatAndTheCountsItCannotShow) {
  struct Case {
    const char* What;
    std::string Text;
    std::vector<std::string> Rows;  // the first view, from the top
    std::string Counter;
    std::vector<std::string> EndRows;  // after End
    std::string EndCounter;
  };
  const std::string Long = "0123456789" + std::string(68, '-') + "abcdefghijklmnopqrstuvwxyz";
  const std::vector<std::string> Empty;
  // clang-format off
  const Case Cases[] = {
      {"a 100-character line shows its first 79", Article(Marker, "2", CrLf({Long, "next"})),
       {Long.substr(0, 79), "next"}, "[16/16]", {Long.substr(0, 79), "next"}, "[16/16]"},
      {"near misses of the marker stay header",
       CrLf({"MIR...FADE", "3", "x", Marker + " ", "4", "y", Marker, "2", "right one", "right two"}),
       {"right one", "right two"}, "[16/16]", {"right one", "right two"}, "[16/16]"},
      {"the marker on the first line", CrLf({Marker, "2", "a", "b"}), {"a", "b"}, "[16/16]", {"a", "b"}, "[16/16]"},
      {"blank lines before the count, words after it", CrLf({"h", Marker, "", "", " \t2 lines follow", "a", "b"}),
       {"a", "b"}, "[16/16]", {"a", "b"}, "[16/16]"},
      {"a file that ends early gives empty lines", CrLf({Marker, "20", "a", "b"}), {"a", "b"}, "[16/22]", Empty,
       "[22/22]"},
      {"a count above 499 shows 499 lines", Article(Marker, "600", Body(1, 600)), Numbered(1, 15), "[16/501]",
       Numbered(486, 499), "[501/501]"},
      {"a count of 0 shows one blank line", CrLf({Marker, "0", "not shown"}), Empty, "[16/16]", Empty, "[16/16]"},
      {"a negative count shows one blank line", CrLf({Marker, "-3", "not shown"}), Empty, "[16/16]", Empty,
       "[16/16]"},
      {"a file that ends right after the marker", "header\r\n" + Marker, Empty, "[16/16]", Empty, "[16/16]"},
      {"a file without its marker", CrLf({"header", "2", "a", "b"}), Empty, "[16/16]", Empty, "[16/16]"},
  };
  // clang-format on
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.What);
    // Views[0] is the first window. Views[1] is the window after End, read just before Enter
    // closes the reader.
    std::vector<View> Views = Read(Each.Text, {EndKey, EnterKey});
    ASSERT_EQ(Views.size(), 2u);
    EXPECT_EQ(Views[0].Window, Window(Each.Rows));
    EXPECT_EQ(Views[0].Counter, Each.Counter);
    EXPECT_EQ(Views[1].Window, Window(Each.EndRows));
    EXPECT_EQ(Views[1].Counter, Each.EndCounter);
  }
}

TEST_F(ArticleReader, FailuresLeaveTheExtractedFiles) {
  struct Case {
    const char* Packed;  // the text the archive holds
    int Code;
    const char* Report;
    bool TextLeft;
  };
  const Case Cases[] = {
      {"other.txt", 2, "Runtime error 2 at ReadArticle open.", false},  // the extractor leaves no text
      {"fadework.txt", 106, "Runtime error 106 at ReadArticle line count.", true},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Report);
    PackArchive({{Each.Packed, Article(Marker, "many", Body(1, 3))}});
    // RunProgram returns the program's exit code and leaves the runtime-error report on the
    // screen.
    EXPECT_EQ(headless::RunProgram([] { articles::ReadArticle(); }), Each.Code);
    EXPECT_TRUE(ScreenShows(Each.Report));
    EXPECT_TRUE(scratch::Exists("LANTERN3.EXE"));
    EXPECT_EQ(scratch::Exists(std::string(sys::FindDataFile(Fade.FileName))), Each.TextLeft);
  }
}

TEST_F(ArticleReader, HelpPageReturnsToTheSameLines) {
  struct Case {
    int Count;
    platform::Key Help;
    bool Opens;
  };
  for (const Case& Each :
       {Case{100, Typed(';'), true}, Case{100, F1Key, true}, Case{13, Typed(';'), false}, Case{13, F1Key, false}}) {
    // Only the typed ';' carries a character; F1 has a character of 0.
    SCOPED_TRACE("count " + std::to_string(Each.Count) + (Each.Help.Char ? " ;" : " F1"));
    const std::string Text = Article(Marker, std::to_string(Each.Count), Body(1, Each.Count));
    if (!Each.Opens) {
      // Only Escape and Enter act on a short text: the help key leaves the screen as it is.
      std::vector<View> Views = Read(Text, {Each.Help, EscapeKey});
      ASSERT_EQ(Views.size(), 2u);
      EXPECT_EQ(Views[1].Screen, Views[0].Screen);
      continue;
    }
    // Down twice, the help page closed by Escape, then Down goes on from line 3.
    std::vector<View> Views = Read(Text, {DownKey, Typed('P'), Each.Help, EscapeKey, DownKey, EscapeKey});
    ASSERT_EQ(Views.size(), 6u);
    EXPECT_NE(Views[3].Window[0], "line 3") << "the help page is shown";
    EXPECT_EQ(Views[4].Screen, Views[2].Screen);
    EXPECT_EQ(Views[4].Top, 3);
    EXPECT_EQ(Views[5].Top, 4);
    EXPECT_EQ(Views[5].Window[0], "line 4");
  }
}

TEST_F(ArticleReader, ShortTextAfterALongOneShowsBlankRows) {
  // A long text paged down first must leave no rows behind when a five-line text is read next.
  Read(Article(Marker, "100", Body(1, 100)), {PgDnKey, EscapeKey});
  std::vector<View> Views = Read(Article(Marker, "5", Body(1, 5)), {EscapeKey});
  EXPECT_EQ(Views.at(0).Window, Window(Numbered(1, 5)));
}

TEST_F(ArticleReader, TheEditorialReturnsToTheMenu) {
  flow::SetMenuChoice(1);
  flow::DrawMenuItems();
  flow::DrawMenuHighlight();
  const display::ScreenImage Menu = display::ScreenMemory();
  // The list's save area gets a screen other than the menu, while the menu stays on display. The
  // return is then expected to restore the menu, not what the save area holds.
  display::ClearScreen();
  display::WriteText("not the menu");
  display::SaveScreen(display::ListScreenSave());
  display::RestoreScreen(Menu);

  PackArchive({{std::string(issue::EditorialEntry.FileName),
                Article(std::string(issue::EditorialEntry.Marker), "3", Body(1, 3))}});
  std::vector<View>& Views = RecordViews();
  Push({EscapeKey});
  flow::ShowEditorial();
  headless::OnKeyRead(nullptr);
  ASSERT_EQ(Views.size(), 1u);
  EXPECT_EQ(Views[0].Window, Window(Numbered(1, 3)));
  EXPECT_EQ(display::ScreenMemory(), Menu);
  EXPECT_EQ(articles::CurrentArticle().FileName.View(), issue::EditorialEntry.FileName);
}

}  // namespace
