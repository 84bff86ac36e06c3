/*
 * Tests the article list on the headless console by scripting keys and checking the list at each
 * key read. Each test pushes its keys, opens the list, and a key-read hook records four things:
 * the list's position, whether its six rows and bar match the catalogue, whether it was redrawn
 * since the last read, and what the reader's title row shows. SetUp draws the menu with choice 2
 * and keeps its image, so that leaving the list can be compared against it. Tests that read texts
 * first pack every catalogue entry into the archive with PackCatalogue.
 */
#include <gtest/gtest.h>
#include <unistd.h>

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
#include "tests/support/AllocationCounter.h"

using namespace reading;

namespace {

// The list as one key read finds it. Before every key read a mark is put on the
// list's last cell, so a key that redraws the list wipes it out.
struct ListStep {
  // The catalogue entry shown on the first visible row, counted from 1, as ListShows reads it.
  std::int16_t Top;
  // The visible row the bar stands on, 1 to 6.
  std::int16_t Row;
  bool Shown;         // the six rows show entries Top.. with the bar on Row
  bool Redrawn;       // the list was drawn since the last key read
  std::string Title;  // what the reader's title row shows
};

// ListShows compares only columns 52 to 79, so a mark in column 80 never upsets that check.
constexpr int MarkColumn = 80, MarkRow = 20;

// Screen rows 15 to 20 hold visible rows 1 to 6. Each row's columns 52 to 79 must show the first
// 28 characters of its entry's ListLabel, with attribute 0x4F on the bar row and 0x0F on the
// others. For example, Top 2 and Row 3 put entry 4 (catalogue index 3) on screen row 17 with the
// bar colour. With Top up to 10, the catalogue must hold at least 15 entries.
bool ListShows(int Top, int Row) {
  for (int Visible = 1; Visible <= 6; ++Visible) {
    const std::string Label(issue::ArticleCatalogue[static_cast<std::size_t>(Top + Visible - 2)].ListLabel);
    const std::uint8_t Attribute = Visible == Row ? 0x4F : 0x0F;
    if (headless::RowText(14 + Visible, 52, 79) != Label.substr(0, 28)) return false;
    for (int Column = 52; Column <= 79; ++Column)
      if (headless::AttributeAt(Column, 14 + Visible) != Attribute) return false;
  }
  return true;
}

class ArticleList : public ::testing::Test {
 protected:
  // The menu is drawn with choice 2 before any list opens. Menu keeps that exact screen, so a test
  // can check that Escape restores it byte for byte.
  void SetUp() override {
    StartConsole();
    flow::SetMenuChoice(2);
    flow::DrawMenuItems();
    flow::DrawMenuHighlight();
    Menu = display::ScreenMemory();
  }

  // Opens the list, runs Script, and returns what each key read found.
  std::vector<ListStep> Run(const Keys& Script) {
    std::vector<ListStep> Steps;
    // The hook runs at each key read, before the key is taken. It records first and then sets the
    // mark, so Redrawn is true only when something overwrote the mark after the previous read.
    headless::OnKeyRead([&Steps] {
      const std::int16_t Top = articles::ListTop(), Row = articles::ListRow();
      // Out-of-range positions give Shown false instead of letting ListShows index outside the
      // catalogue.
      const bool Valid = Top >= 1 && Top <= 10 && Row >= 1 && Row <= 6;
      Steps.push_back({Top, Row, Valid && ListShows(Top, Row), headless::CharAt(MarkColumn, MarkRow) != '#',
                       Trimmed(headless::RowText(3, 41))});
      display::ScreenMemory()[core::CellOffset(MarkColumn, MarkRow)] = '#';
    });
    // OpenArticleList takes its keys from the queue until it returns, so the whole script is
    // pushed first and must end with a key that leaves the list.
    Push(Script);
    articles::OpenArticleList();
    // The hook captures Steps by reference, so it is removed before Steps is returned and before
    // any later key read could call it.
    headless::OnKeyRead(nullptr);
    EXPECT_EQ(headless::KeysLeft(), 0u);
    return Steps;
  }

  // Every catalogue text, three numbered lines each.
  void PackCatalogue() {
    std::vector<std::pair<std::string, std::string>> Texts;
    for (const issue::CatalogueEntry& Entry : issue::ArticleCatalogue)
      Texts.emplace_back(Entry.FileName, Article(std::string(Entry.Marker), "3", Body(1, 3)));
    PackArchive(Texts);
  }

  scratch::Directory Directory;
  display::ScreenImage Menu{};
};

TEST_F(ArticleList, MovesRedrawOnceAndStopAtTheEnds) {
  struct Case {
    const char* What;
    Keys Script;
    std::int16_t Top, Row;
    bool Redrawn;
  };
  // Escape is added to each script, so the last step is the state after the script's final key.
  // Example: eight Downs reach Top 4, Row 6 (the sixth to eighth Downs scroll). Five Ups then
  // bring the bar to row 1, and the sixth Up scrolls to Top 3. Typed 'P', 'H', 'O' and 'G' act as
  // Down, Up, End and Home, while 'p', Page Down and Page Up leave the list undrawn.
  const Case Cases[] = {
      {"Up on entry 1", {UpKey}, 1, 1, true},
      {"five Downs", Repeated(DownKey, 5), 1, 6, true},
      {"the sixth Down scrolls", Repeated(DownKey, 6), 2, 6, true},
      {"Up on row 1 with ListTop 4 scrolls", Repeated(DownKey, 8) + Repeated(UpKey, 6), 3, 1, true},
      {"End", {EndKey}, 10, 6, true},
      {"Down at the end", {EndKey, DownKey}, 10, 6, true},
      {"End, Down, Up", {EndKey, DownKey, UpKey}, 10, 5, true},
      {"Home", {EndKey, UpKey, HomeKey}, 1, 1, true},
      {"letters share the codes", {Typed('P'), Typed('P'), Typed('H')}, 1, 2, true},
      {"O and G", {Typed('O')}, 10, 6, true},
      {"G after O", {Typed('O'), Typed('G')}, 1, 1, true},
      {"other letters", {DownKey, Typed('p')}, 1, 2, false},
      {"Page Down", {DownKey, PgDnKey}, 1, 2, false},
      {"Page Up", {DownKey, PgUpKey}, 1, 2, false},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.What);
    std::vector<ListStep> Steps = Run(Each.Script + Keys{EscapeKey});
    // One step per script key plus the step at the added Escape.
    ASSERT_EQ(Steps.size(), Each.Script.size() + 1);
    EXPECT_TRUE(Steps[0].Shown && Steps[0].Top == 1 && Steps[0].Row == 1) << "the list opens on entry 1";
    const ListStep& Last = Steps.back();
    EXPECT_EQ(Last.Top, Each.Top);
    EXPECT_EQ(Last.Row, Each.Row);
    EXPECT_EQ(Last.Redrawn, Each.Redrawn);
    if (Each.Redrawn) {
      EXPECT_TRUE(Last.Shown);
    }
  }
}

TEST_F(ArticleList, OpensOnEntryOneAndEscapeBringsTheMenuBack) {
  // After End and Escape, the screen must equal the saved menu and LastListKey must report 27. The
  // second run shows that the list reopens on entry 1, row 1, whatever position it was left at.
  Run({EndKey, EscapeKey});
  EXPECT_EQ(display::ScreenMemory(), Menu);
  EXPECT_EQ(articles::LastListKey(), 27);
  std::vector<ListStep> Again = Run({EscapeKey});
  EXPECT_TRUE(Again.at(0).Shown && Again[0].Top == 1 && Again[0].Row == 1);
}

TEST_F(ArticleList, HelpPageReturnsToTheListAsItWas) {
  for (platform::Key Help : {Typed(';'), F1Key}) {
    // Down, help closed by Enter, Down.
    std::vector<ListStep> Steps = Run({DownKey, Help, EnterKey, DownKey, EscapeKey});
    ASSERT_EQ(Steps.size(), 5u);
    EXPECT_FALSE(Steps[2].Shown) << "the help page is shown";
    EXPECT_FALSE(Steps[3].Redrawn) << "the list comes back from its save area";
    // Packs both values into one comparison: 12 means Top 1, Row 2.
    EXPECT_EQ(Steps[3].Top * 10 + Steps[3].Row, 12);
    EXPECT_TRUE(Steps[4].Shown && Steps[4].Row == 3);
  }
}

TEST_F(ArticleList, EnterReadsTheMarkedEntryAndTheListComesBack) {
  PackCatalogue();
  struct Case {
    Keys ToEntry;
    std::size_t Entry;
    std::int16_t Top, Row;
  };
  const Case Cases[] = {
      {Repeated(DownKey, 7) + Repeated(UpKey, 2), 6, 3, 4},
      {{EndKey}, 15, 10, 6},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Entry);
    const issue::CatalogueEntry& Expected = issue::ArticleCatalogue[Each.Entry - 1];
    // Enter, Escape in the reader, then Up in the list.
    std::vector<ListStep> Steps = Run(Each.ToEntry + Keys{EnterKey, EscapeKey, UpKey, EscapeKey});
    // Reads 0 to n−1 come before the n moving keys and read n before Enter. Read n+1 is the
    // reader's first key read, where Escape is taken. Read n+2 is back in the list before Up, and
    // read n+3 comes before the final Escape, giving Reading + 3 steps in all.
    const std::size_t Reading = Each.ToEntry.size() + 1;
    ASSERT_EQ(Steps.size(), Reading + 3);
    EXPECT_EQ(articles::CurrentArticle().FileName.View(), Expected.FileName);
    EXPECT_EQ(articles::CurrentArticle().Marker.View(), Expected.Marker);
    EXPECT_EQ(Steps[Reading].Title, Expected.Title) << "the reader shows the entry";
    const ListStep& Back = Steps[Reading + 1];
    EXPECT_EQ(Back.Top, Each.Top);
    EXPECT_EQ(Back.Row, Each.Row);
    EXPECT_FALSE(Back.Redrawn) << "the list is restored, not drawn";
    const ListStep& Moved = Steps[Reading + 2];
    EXPECT_TRUE(Moved.Shown);
    EXPECT_EQ(Moved.Row, Each.Row - 1);
  }
}

TEST_F(ArticleList, FilesExistOnlyWhileATextIsRead) {
  PackCatalogue();
  const std::string Text(issue::ArticleCatalogue[0].FileName);
  std::vector<std::vector<bool>> Seen;
  // Each read records whether the archive, the extractor and the extracted text exist. The three
  // reads come before Enter in the list, before Escape in the reader, and before the last Escape
  // back in the list.
  headless::OnKeyRead([&] {
    Seen.push_back(
        {scratch::Exists("LANTERN3.DAT"), scratch::Exists("LANTERN3.EXE"), scratch::Exists(sys::FindDataFile(Text))});
  });
  Push({EnterKey, EscapeKey, EscapeKey});
  articles::OpenArticleList();
  headless::OnKeyRead(nullptr);
  ASSERT_EQ(Seen.size(), 3u);
  EXPECT_EQ(Seen[0], (std::vector<bool>{true, false, false})) << "in the list";
  EXPECT_EQ(Seen[1], (std::vector<bool>{true, true, true})) << "while reading";
  EXPECT_EQ(Seen[2], (std::vector<bool>{true, false, false})) << "back in the list";
  EXPECT_EQ(headless::SwapCount(), 2) << "the console is handed to the extractor and taken back";
}

TEST_F(ArticleList, ArchiveRemovedWhileRunningEndsWithItsMessage) {
  PackCatalogue();
  int Reads = 0;
  // Read 1 comes before Enter, read 2 before Escape in the reader, and read 3 before Down back in
  // the list. Deleting the archive there means the next Enter finds it gone.
  headless::OnKeyRead([&Reads] {
    if (++Reads == 3) unlink("LANTERN3.DAT");
  });
  // Enter, Escape in the reader, then Down and Enter for the next text.
  Push({EnterKey, EscapeKey, DownKey, EnterKey});
  EXPECT_EQ(headless::RunProgram([] { articles::OpenArticleList(); }), 0);
  headless::OnKeyRead(nullptr);
  EXPECT_TRUE(ScreenShows("Lantern #3 data file not found! (lantern3.dat)"));
  EXPECT_FALSE(scratch::Exists("LANTERN3.EXE"));
}

TEST_F(ArticleList, TheRoadOfAReadingAllocatesNothing) {
  PackCatalogue();
  Push({DownKey, EnterKey, PgDnKey, DownKey, EscapeKey, EscapeKey});
  // The watch starts after the archive is packed and the keys are pushed, so only allocations made
  // while listing, reading, paging and returning are counted.
  allocations::Watch Watch;
  articles::OpenArticleList();
  EXPECT_EQ(Watch.Made(), 0u);
  EXPECT_EQ(headless::KeysLeft(), 0u);
}

}  // namespace
