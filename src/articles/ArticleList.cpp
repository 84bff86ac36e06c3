// The current article and the articles lightbar: six rows of the catalogue over
// the list art, a red bar, and the reader behind Enter.
#include <array>

#include "articles/Articles.h"
#include "display/Display.h"
#include "display/KeyCodes.h"
#include "flow/Flow.h"
#include "issue/Content.h"
#include "resources/ResourceStore.h"

namespace articles {
namespace {

constexpr std::int16_t VisibleRows = 6;
constexpr std::int16_t EntryCount = static_cast<std::int16_t>(issue::ArticleCatalogue.size());
constexpr std::int16_t LastTop = EntryCount - VisibleRows + 1;
constexpr int FirstScreenRow = 14;  // visible row r is screen row 14 + r
constexpr int LabelColumn = 52;

struct ListState {
  ArticleRecord Current;
  std::int16_t Top = 1;
  std::int16_t Row = 1;
  std::uint8_t LastKey = 0;
};

ListState State;

const issue::CatalogueEntry& Entry(int Number) { return issue::ArticleCatalogue[static_cast<std::size_t>(Number - 1)]; }

}  // namespace

// The record that tells the reader which text to show.
ArticleRecord& CurrentArticle() { return State.Current; }

void ChooseArticle(const issue::CatalogueEntry& Entry) {
  State.Current.FileName = Entry.FileName;
  State.Current.Title = Entry.Title;
  State.Current.Author = Entry.Author;
  State.Current.Marker = Entry.Marker;
}

// The entry on the list's first visible row, 1..10.
std::int16_t ListTop() { return State.Top; }
// The visible row carrying the bar, 1..6.
std::int16_t ListRow() { return State.Row; }
// Puts the bar on a visible row; only a row in 1..6 is drawn.
void SetListRow(std::int16_t Row) { State.Row = Row; }
// The code the lightbar's key loop read last.
std::uint8_t LastListKey() { return State.LastKey; }

// Shows the list over the menu, on entry 1, and returns once Escape has brought the menu back.
void OpenArticleList() {
  State.Row = 1;
  State.Top = 1;
  display::SaveScreen(display::MenuScreenSave());
  display::CapturePalette();
  display::FadeOut();
  display::ClearScreen();
  resources::LoadResource(resources::ArticleListArt, display::ScreenMemory(), 0, 0);
  DrawArticleList();
  display::FadeIn();
  RunArticleList();
}

// Reads keys until Escape, which hands the screen back to the main menu.
void RunArticleList() {
  // Codes only: "H", "P", "G", "O" and ";" share them with the keys they act as.
  static constexpr keys::KeyAction Actions[] = {
      {keys::KeyUp, ListUp},     {keys::KeyDown, ListDown}, {keys::KeyEnter, SelectArticle},
      {keys::KeyHome, ListHome}, {keys::KeyEnd, ListEnd},   {keys::KeyF1, flow::ShowListHelp},
  };
  for (;;) {
    std::uint8_t Code = display::GetKey();
    if (Code == 0) Code = display::GetKey();
    State.LastKey = Code;
    keys::DispatchKey(Actions, Code);
    if (Code == keys::KeyEscape) {
      flow::ReturnToMainMenu();
      return;
    }
  }
}

// Draws the six visible rows, then the bar.
void DrawArticleList() {
  display::SetColors(15, 0);
  for (int Row = 1; Row <= VisibleRows; ++Row) {
    display::MoveCursor(LabelColumn, FirstScreenRow + Row);
    display::WriteText(Entry(State.Top + Row - 1).ListLabel);
  }
  DrawListHighlight();
}

// Draws the marked row in white on red.
void DrawListHighlight() {
  display::SetColors(15, 4);
  if (State.Row >= 1 && State.Row <= VisibleRows) {
    display::MoveCursor(LabelColumn, FirstScreenRow + State.Row);
    display::WriteText(Entry(State.Top + State.Row - 1).ListLabel);
  }
  display::SetColors(15, 0);
}

// Moves the bar up a row, or the window up an entry from the first row; always redraws.
void ListUp() {
  if (State.Row > 1) {
    --State.Row;
  } else if (State.Top > 1) {
    --State.Top;
  }
  DrawArticleList();
}

// Moves the bar down a row, or the window down an entry from the last row; always redraws.
void ListDown() {
  if (State.Row < VisibleRows) {
    ++State.Row;
  } else if (State.Top < LastTop) {
    ++State.Top;
  }
  DrawArticleList();
}

// Shows entries 1 to 6 with the bar on entry 1.
void ListHome() {
  State.Top = 1;
  State.Row = 1;
  DrawArticleList();
}

// Shows the last six entries with the bar on the last.
void ListEnd() {
  State.Top = LastTop;
  State.Row = VisibleRows;
  DrawArticleList();
}

// Reads the marked entry; the reader brings the list back as it was.
void SelectArticle() {
  display::SaveScreen(display::ListScreenSave());
  ChooseArticle(Entry(State.Top + State.Row - 1));
  display::CapturePalette();
  display::FadeOut();
  display::ClearScreen();
  display::FadeIn();
  ReadArticle();
}

}  // namespace articles
