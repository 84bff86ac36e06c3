/*
 * Drives the main menu through the headless console by scripting keys, running the menu loop and
 * comparing the screen, the menu choice, the last menu key and the page key. Each case opens the
 * menu with the bar on a starting item. It uses Drawn, which calls the menu's own drawing
 * procedures, to build the screen the menu should leave, so Drawn also changes the menu choice.
 * Hooks on key reads and waits look at the screen during the run. A script that runs out stops the
 * loop, and RunMenu turns that into -1.
 */
#include <array>
#include <vector>

#include "articles/Articles.h"
#include "flow/Flow.h"
#include "issue/Content.h"
#include "tests/flow/FlowFixture.h"
#include "tests/support/AllocationCounter.h"

using namespace flowtest;

namespace {

// Normal labels start at column 62. The editorial's label is 14 cells wide and ends at column 75;
// the other three are 13 cells wide and end at column 74.
constexpr std::array<std::string_view, 4> NormalLabels = {" editorial    ", " articles    ", " member info ",
                                                          " quit        "};
// Each label under the bar is 12 cells wide and fills columns 62 to 73, so the bar's edge cell
// comes next, at column 74.
constexpr std::array<std::string_view, 4> HighlightedLabels = {" editorial  ", " articles   ", " member info",
                                                               " quit       "};

// The helpers all work on the shared headless screen and the flow's menu state, so a case that
// calls Drawn to build an expected screen must call it again to put the menu back.
class Menu : public Issue {
 protected:
  // The main menu as start-up leaves it, with the bar on Choice.
  void OpenMenu(std::int16_t Choice) {
    StartConsole();
    Drawn(Choice);
    // Puts the cursor at column 1 of row 25.
    display::MoveCursor(1, 25);
  }

  // The menu art with the labels and the bar on Choice: what the screen should show.
  static display::ScreenImage Drawn(std::int16_t Choice) {
    // The art is reloaded first, so the labels and the bar are drawn over a fresh copy and nothing
    // from an earlier draw survives.
    resources::LoadResource(resources::MainMenuArt, display::ScreenMemory(), 0, 0);
    flow::SetMenuChoice(Choice);
    flow::DrawMenuItems();
    flow::DrawMenuHighlight();
    return Snapshot();
  }

  // Runs the menu loop on the scripted keys: the exit code, or -1 when the
  // script ran out with the menu still waiting.
  static int RunMenu() {
    try {
      // A case that never quits ends when the scripted keys run out, and the catch below turns
      // that into -1.
      return headless::RunProgram(flow::RunMainMenu);
    } catch (const headless::ScriptExhausted&) {
      return -1;
    }
  }

  // Marks a cell that only a redraw of the labels puts right again.
  static void Smudge() {
    // Column 63 of row 4 lies inside the editorial's label for every bar position, so a screen
    // that still holds the 'Z' shows that the labels were not redrawn.
    display::MoveCursor(63, 4);
    display::SetColors(15, 4);
    display::WriteChar('Z');
  }
};

TEST_F(Menu, LabelsAndBarOnEachItem) {
  StartConsole();
  // This is the art's own letter; finding it in the cell after a label proves that the label
  // stopped there.
  const char Art = ScreenLetter(resources::MainMenuArt);
  for (std::int16_t Choice = 1; Choice <= 4; ++Choice) {
    Drawn(Choice);
    for (int Item = 1; Item <= 4; ++Item) {
      // Item 1 sits on row 4 and item 4 on row 7.
      const int Row = 3 + Item;
      const std::string_view Normal = NormalLabels[static_cast<std::size_t>(Item - 1)];
      if (Item == Choice) {
        EXPECT_EQ(headless::RowText(Row, 62, 73), HighlightedLabels[static_cast<std::size_t>(Item - 1)]);
        for (int Column = 62; Column <= 73; ++Column) EXPECT_EQ(headless::AttributeAt(Column, Row), 0x1F);
        // The bar has one more cell after its 12-cell label, at column 74.
        EXPECT_EQ(headless::CharAt(74, Row), 0xB2);
        EXPECT_EQ(headless::AttributeAt(74, Row), 0x01);
        // The editorial's normal label is one cell longer than the bar.
        EXPECT_EQ(headless::CharAt(75, Row), Item == 1 ? ' ' : Art);
      } else {
        // End is the label's last column: 61 + 13 = 74 for items 2 to 4, and 61 + 14 = 75 for the
        // editorial.
        const int End = 61 + static_cast<int>(Normal.size());
        EXPECT_EQ(headless::RowText(Row, 62, End), Normal);
        for (int Column = 62; Column <= End; ++Column) EXPECT_EQ(headless::AttributeAt(Column, Row), 0x07);
        EXPECT_EQ(headless::CharAt(End + 1, Row), Art);
      }
    }
    // Drawing leaves the current attribute equal to the bar edge's attribute.
    EXPECT_EQ(display::CurrentAttribute(), 0x01);
  }
  // A choice outside the items draws no bar.
  for (std::int16_t Outside : {0, 5}) {
    resources::LoadResource(resources::MainMenuArt, display::ScreenMemory(), 0, 0);
    flow::SetMenuChoice(Outside);
    flow::DrawMenuItems();
    // Bare is taken between drawing the labels and drawing the highlight, so only the highlight's
    // effect is compared.
    const display::ScreenImage Bare = Snapshot();
    flow::DrawMenuHighlight();
    EXPECT_EQ(Snapshot(), Bare) << Outside;
  }
}

TEST_F(Menu, KeysThatMoveTheBarOrNothing) {
  // Choice and LastKey are the menu state expected after the script runs out. Redrawn says whether
  // the screen must equal a fresh Drawn(Choice) or still hold the smudge.
  struct Case {
    const char* What;
    std::int16_t From;
    std::vector<platform::Key> Keys;
    std::int16_t Choice;
    bool Redrawn;
    std::uint8_t LastKey;
  };
  // Up on item 1 and Down on item 4 keep the choice but still redraw, which wipes the smudge. Keys
  // the menu ignores, including the upper-case forms of the hot keys, leave even the smudge in
  // place.
  const Case Cases[] = {
      {"Up on item 1", 1, {{0, keys::KeyUp}}, 1, true, keys::KeyUp},
      {"Down on item 4", 4, {{0, keys::KeyDown}}, 4, true, keys::KeyDown},
      {"Up", 3, {{0, keys::KeyUp}}, 2, true, keys::KeyUp},
      {"Down twice", 1, {{0, keys::KeyDown}, {0, keys::KeyDown}}, 3, true, keys::KeyDown},
      {"H acts as Up", 3, {{'H', 0}}, 2, true, 'H'},
      {"P acts as Down", 2, {{'P', 0}}, 3, true, 'P'},
      {"E", 2, {{'E', 0}}, 2, false, 'E'},
      {"x", 2, {{'x', 0}}, 2, false, 'x'},
      {"PgDn", 2, {{0, keys::KeyPgDn}}, 2, false, keys::KeyPgDn},
      {"upper-case hot keys", 2, {{'A', 0}, {'M', 0}, {'I', 0}, {'Q', 0}}, 2, false, 'Q'},
  };
  for (const Case& Each : Cases) {
    headless::Reset();
    OpenMenu(Each.From);
    Smudge();
    // Before includes the smudge, so a case that expects no redraw proves the labels were left
    // alone.
    const display::ScreenImage Before = Snapshot();
    for (platform::Key Key : Each.Keys) headless::PushKey(Key.Char, Key.Scan);

    EXPECT_EQ(RunMenu(), -1) << Each.What;

    EXPECT_EQ(flow::MenuChoice(), Each.Choice) << Each.What;
    EXPECT_EQ(flow::LastMenuKey(), Each.LastKey) << Each.What;
    const display::ScreenImage After = Snapshot();
    // Drawn is called only after the state checks, because it sets the menu choice itself.
    EXPECT_EQ(After, Each.Redrawn ? Drawn(Each.Choice) : Before) << Each.What;
  }
}

TEST_F(Menu, PagesOpenAndTheMenuGoesOnAsBefore) {
  struct Case {
    const char* What;
    std::int16_t From;
    platform::Key Key;
    int Page;
    std::int16_t Choice;
  };
  // m and i move the bar to item 3 from anywhere, and Enter on item 3 opens the same member list.
  // F1 and ';' open the help and keep the choice.
  const Case Cases[] = {
      {"F1", 2, {0, keys::KeyF1}, resources::MainMenuHelp, 2},
      {"; acts as F1", 4, {';', 0}, resources::MainMenuHelp, 4},
      {"m", 1, {'m', 0}, resources::MemberList, 3},
      {"i", 4, {'i', 0}, resources::MemberList, 3},
      {"Enter on member info", 3, {13, 0}, resources::MemberList, 3},
  };
  for (const Case& Each : Cases) {
    headless::Reset();
    OpenMenu(Each.From);
    // The hot keys redraw before the page opens; the help key leaves the screen as it is.
    const display::ScreenImage Expected = Each.Page == resources::MemberList ? Drawn(Each.Choice) : Snapshot();
    // The Drawn call above left the choice at the expected value, so the menu is drawn again with
    // the bar on From before the run.
    Drawn(Each.From);
    headless::PushKey(Each.Key.Char, Each.Key.Scan);
    headless::PushExtended(keys::KeyUp);  // read by the page, which only reloads
    // Enter closes the page; the menu then waits on an empty script.
    headless::PushKey(keys::KeyEnter);
    int PageReads = 0;
    bool PageShown = true;
    headless::OnKeyRead([&] {
      // The page's two reads are the ones that find two keys and then one key left. The menu's
      // first read, with three left, and its last read, with none, are not counted.
      if (headless::KeysLeft() <= 2 && headless::KeysLeft() > 0) {
        ++PageReads;
        PageShown = PageShown && Shows(Each.Page) && PaletteFull();
      }
    });

    EXPECT_EQ(RunMenu(), -1) << Each.What;

    // Exactly two reads on the page: Up only reloaded it, and Enter closed it.
    EXPECT_EQ(PageReads, 2) << Each.What;
    EXPECT_TRUE(PageShown) << Each.What;
    EXPECT_EQ(Snapshot(), Expected) << Each.What;
    EXPECT_TRUE(PaletteFull()) << Each.What;
    EXPECT_EQ(flow::MenuChoice(), Each.Choice) << Each.What;
    // The last menu key is the key's character when it has one, otherwise its scan code.
    EXPECT_EQ(flow::LastMenuKey(), Each.Key.Char != 0 ? Each.Key.Char : Each.Key.Scan) << Each.What;
    // The page keeps the Enter that closed it as its key.
    EXPECT_EQ(flow::PageKey(), 13) << Each.What;
  }
}

TEST_F(Menu, QuitKeys) {
  struct Case {
    const char* What;
    std::int16_t From;
    std::uint8_t Key;
    std::int16_t BarAtQuit;
  };
  // q first moves the bar to item 4 and then quits; Escape quits with the bar where it was.
  const Case Cases[] = {
      {"q moves the bar to quit first", 1, 'q', 4},
      {"Escape", 2, keys::KeyEscape, 2},
      {"Enter on quit", 4, keys::KeyEnter, 4},
  };
  for (const Case& Each : Cases) {
    headless::Reset();
    OpenMenu(Each.From);
    const display::ScreenImage Expected = Drawn(Each.BarAtQuit);
    Drawn(Each.From);
    bool Seen = false;
    // Only the first wait is checked, because it shows the screen at the moment quitting begins;
    // the later waits belong to the fade and the end screen.
    headless::OnWait([&](std::uint16_t) {
      if (!Seen) {
        EXPECT_EQ(Snapshot(), Expected) << Each.What;
      }
      Seen = true;
    });
    headless::PushKey(Each.Key);
    // Quitting ends the program with 0 and leaves the end screen showing.
    EXPECT_EQ(RunMenu(), 0) << Each.What;
    EXPECT_TRUE(Shows(resources::EndScreen)) << Each.What;
  }
}

TEST_F(Menu, ReturnToMainMenuFadesInWithoutTheBar) {
  OpenMenu(2);
  const display::ScreenImage Menu2 = Snapshot();
  // ReturnToMainMenu brings back the saved menu screen; the article list art is loaded over the
  // live screen so that the restore can be seen.
  display::SaveScreen(display::MenuScreenSave());
  resources::LoadResource(resources::ArticleListArt, display::ScreenMemory(), 0, 0);
  int LitWaits = 0;
  headless::OnWait([&](std::uint16_t) {
    // Only lit waits with the menu art back in the corner are counted, which are the 64 steps of
    // the fade-in.
    if (PaletteBlack()) return;
    if (headless::CharAt(80, 25) != ScreenLetter(resources::MainMenuArt)) return;
    ++LitWaits;
    // During the fade, row 5 shows the articles label without the bar, although item 2 is the
    // choice.
    EXPECT_EQ(headless::RowText(5, 62, 74), NormalLabels[1]);
    EXPECT_EQ(headless::AttributeAt(62, 5), 0x07);
  });
  flow::ReturnToMainMenu();
  EXPECT_EQ(LitWaits, 64);
  // Once the fade ends the bar is back, exactly as in the saved menu.
  EXPECT_EQ(Snapshot(), Menu2);
  EXPECT_TRUE(PaletteFull());
}

TEST_F(Menu, ArticlesMarkItemTwoAndComeBackToIt) {
  OpenMenu(4);
  const display::ScreenImage Expected = Drawn(2);
  Drawn(4);
  headless::PushKey('a');
  headless::PushKey(keys::KeyEscape);
  EXPECT_EQ(RunMenu(), -1);
  // The saved menu screen already has the bar on item 2, so choosing articles moves the bar before
  // the screen is saved.
  EXPECT_EQ(display::MenuScreenSave(), Expected);
  EXPECT_EQ(Snapshot(), Expected);
  EXPECT_EQ(flow::MenuChoice(), 2);
}

TEST_F(Menu, EditorialWithTheArchiveGone) {
  OpenMenu(3);
  const display::ScreenImage Expected = Drawn(1);
  Drawn(3);
  // With the archive gone, the editorial cannot be read; the program ends with 0 and the error
  // text on row 1.
  std::filesystem::remove("LANTERN3.DAT");
  headless::PushKey('e');
  EXPECT_EQ(RunMenu(), 0);
  // The bar moved to item 1 before the menu screen was saved, even though the reading then failed.
  EXPECT_EQ(display::MenuScreenSave(), Expected);
  EXPECT_EQ(headless::RowText(1, 1, 46), "Lantern #3 data file not found! (lantern3.dat)");
  const articles::ArticleRecord& Article = articles::CurrentArticle();
  // The current article still holds the editorial's entry after the failed reading.
  EXPECT_EQ(Article.FileName.View(), issue::EditorialEntry.FileName);
  EXPECT_EQ(Article.Title.View(), issue::EditorialEntry.Title);
  EXPECT_EQ(Article.Author.View(), issue::EditorialEntry.Author);
  EXPECT_EQ(Article.Marker.View(), issue::EditorialEntry.Marker);
}

// Nine keys take the menu through the help, the member list and back. With the final read that
// finds the script empty, that makes ten sampled reads.
TEST_F(Menu, AMenuSessionAllocatesNothing) {
  OpenMenu(1);
  for (platform::Key Key : {platform::Key{0, keys::KeyDown},
                            {0, keys::KeyDown},
                            {0, keys::KeyUp},
                            {0, keys::KeyF1},
                            {13, 0},
                            {'m', 0},
                            {0, keys::KeyPgDn},
                            {13, 0},
                            {'x', 0}})
    headless::PushKey(Key.Char, Key.Scan);
  std::vector<std::size_t> Counts;
  // Reserving the room first keeps the test's own push_back from adding to the count.
  Counts.reserve(16);
  headless::OnKeyRead([&] { Counts.push_back(allocations::Count()); });
  EXPECT_EQ(RunMenu(), -1);
  ASSERT_EQ(Counts.size(), 10u);
  // The count at the last read equals the count at the first, so no allocation was counted while
  // the menu ran.
  EXPECT_EQ(Counts.back(), Counts.front());
}

}  // namespace
