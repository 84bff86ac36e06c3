// The nine stand-in screens in resource order. Each keeps its screen's role and
// leaves blank what the program draws over it: the menu labels (columns 62-75,
// rows 4-7), the list rows (columns 52-80, rows 15-20), the reader's title and
// author (columns 41-80, rows 3-4) and the reader's text area (rows 7-25).
#include "tools/placeholders/Placeholders.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ScreenImage.h"

namespace {

using core::ScreenImage;

// Code page 437 box drawing and shades.
constexpr std::uint8_t Horizontal = 0xCD, Vertical = 0xBA, TopLeft = 0xC9, TopRight = 0xBB, BottomLeft = 0xC8,
                       BottomRight = 0xBC, Shade = 0xB1, Block = 0xDB;

// Draws onto a screen image with 1-based columns and rows, sending every write through Put.
struct Canvas {
  ScreenImage Cells{};
  // Every cell starts as a space in attribute 0x07, so anything never drawn is blank, and Blank
  // restores exactly this state.
  Canvas() {
    for (std::size_t i = 0; i < Cells.size(); i += 2) {
      Cells[i] = ' ';
      Cells[i + 1] = 0x07;
    }
  }
  void Put(int Column, int Row, std::uint8_t Character, std::uint8_t Attribute) {
    // Cells off the screen are dropped silently, so text that runs past the edge is cut rather
    // than wrapped.
    if (Column < 1 || Column > core::ScreenColumns || Row < 1 || Row > core::ScreenRows) return;
    const std::size_t At = core::CellOffset(Column, Row);
    Cells[At] = Character;
    Cells[At + 1] = Attribute;
  }
  void Text(int Column, int Row, std::string_view Line, std::uint8_t Attribute) {
    // The column advances once per byte of Line, so the text is drawn byte by byte.
    for (char Character : Line) Put(Column++, Row, static_cast<std::uint8_t>(Character), Attribute);
  }
  void Centre(int Row, std::string_view Line, std::uint8_t Attribute) {
    // Text starts at column 41 minus half its length. For example, "press Enter" has 11
    // characters, so 11 / 2 = 5 and it covers columns 36 to 46.
    Text(41 - static_cast<int>(Line.size()) / 2, Row, Line, Attribute);
  }
  void Box(int Left, int Top, int Right, int Bottom, std::uint8_t Attribute) {
    // The edges are drawn without their end cells, and the four corners are put last.
    for (int Column = Left + 1; Column < Right; ++Column) {
      Put(Column, Top, Horizontal, Attribute);
      Put(Column, Bottom, Horizontal, Attribute);
    }
    for (int Row = Top + 1; Row < Bottom; ++Row) {
      Put(Left, Row, Vertical, Attribute);
      Put(Right, Row, Vertical, Attribute);
    }
    Put(Left, Top, TopLeft, Attribute);
    Put(Right, Top, TopRight, Attribute);
    Put(Left, Bottom, BottomLeft, Attribute);
    Put(Right, Bottom, BottomRight, Attribute);
  }
  // Both bounds are inclusive on both axes.
  void Fill(int Left, int Top, int Right, int Bottom, std::uint8_t Character, std::uint8_t Attribute) {
    for (int Row = Top; Row <= Bottom; ++Row)
      for (int Column = Left; Column <= Right; ++Column) Put(Column, Row, Character, Attribute);
  }
  void Blank(int Left, int Top, int Right, int Bottom) { Fill(Left, Top, Right, Bottom, ' ', 0x07); }
};

void Masthead(Canvas& Screen, int Row) {
  // A shaded band over columns 3 to 38 and three rows, with the name on the middle row.
  Screen.Fill(3, Row, 38, Row + 2, Shade, 0x04);
  Screen.Text(8, Row + 1, " L A N T E R N   # 3 ", 0x4E);
}

ScreenImage TitleScreen() {
  Canvas Screen;
  Screen.Box(1, 1, 80, 23, 0x0C);
  Screen.Fill(20, 4, 61, 8, Block, 0x04);
  Screen.Text(28, 6, "  L A N T E R N   # 3  ", 0x4F);
  Screen.Centre(11, "a text-mode magazine", 0x07);
  Screen.Centre(14, "this build carries stand-in screens:", 0x08);
  Screen.Centre(15, "the issue's own art and credits are not part of it", 0x08);
  Screen.Centre(21, "press Enter", 0x0F);
  return Screen.Cells;
}

ScreenImage MainMenuArt() {
  Canvas Screen;
  Masthead(Screen, 2);
  Screen.Text(4, 7, "the issue's own art goes here", 0x08);
  // The box spans columns 59 to 78 and rows 2 to 9. Its blanked interior, columns 60 to 77 and
  // rows 3 to 8, contains the menu label area, columns 62 to 75 and rows 4 to 7.
  Screen.Box(59, 2, 78, 9, 0x01);
  Screen.Blank(60, 3, 77, 8);
  Screen.Text(3, 24, "Up/Down choose   Enter opens   e a m i q   F1 help   Esc quits", 0x08);
  return Screen.Cells;
}

ScreenImage ArticleListArt() {
  Canvas Screen;
  Masthead(Screen, 2);
  Screen.Text(52, 12, "articles", 0x0E);
  // The rows reach column 80, so the frame is open on the right.
  Screen.Fill(50, 13, 80, 13, Horizontal, 0x01);
  // The rules on rows 13 and 22 enclose list rows 15 to 20.
  Screen.Fill(50, 22, 80, 22, Horizontal, 0x01);
  Screen.Text(3, 24, "Up/Down/Home/End move   Enter reads   F1 help   Esc back", 0x08);
  return Screen.Cells;
}

ScreenImage EndScreen() {
  Canvas Screen;
  Screen.Fill(1, 2, 80, 4, Shade, 0x04);
  Screen.Centre(3, " thanks for reading Lantern #3 ", 0x4F);
  Screen.Centre(8, "see you in the next issue", 0x07);
  return Screen.Cells;
}

ScreenImage ReaderFrame() {
  Canvas Screen;
  Screen.Box(1, 1, 80, 6, 0x04);
  Screen.Text(4, 3, "title  :", 0x0C);
  Screen.Text(4, 4, "author :", 0x0C);
  // Column 80 is part of the title and author area, so this also clears the box's right edge on
  // rows 3 and 4.
  Screen.Blank(41, 3, 80, 4);
  // Rows 7 to 25 stay empty for the article text.
  Screen.Blank(1, 7, 80, 25);
  return Screen.Cells;
}

// Lines start at column 16, one per row from row 8. For example, four lines fill rows 8 to 11, and
// the closing hint sits on row 19.
ScreenImage HelpPage(std::string_view Title, std::initializer_list<std::string_view> Lines, std::string_view Close) {
  Canvas Screen;
  Screen.Box(10, 3, 71, 21, 0x01);
  Screen.Centre(5, Title, 0x0F);
  int Row = 8;
  for (std::string_view Line : Lines) Screen.Text(16, Row++, Line, 0x07);
  Screen.Centre(19, Close, 0x0E);
  return Screen.Cells;
}

ScreenImage MemberList() {
  Canvas Screen;
  // This uses the same box as the help pages, but with attribute 0x04 instead of 0x01.
  Screen.Box(10, 3, 71, 21, 0x04);
  Screen.Centre(5, "members", 0x0F);
  Screen.Centre(9, "the issue's own member list is not part of this build", 0x08);
  Screen.Centre(19, "Enter: back to the menu", 0x0E);
  return Screen.Cells;
}

}  // namespace

namespace placeholders {

// The order of this array is the resource order, and the screen-writing tool names index 0
// screen03.bin and counts up from there.
std::array<core::ScreenImage, 9> Screens() {
  return {
      TitleScreen(),
      MainMenuArt(),
      ArticleListArt(),
      EndScreen(),
      ReaderFrame(),
      HelpPage("main menu help",
               {"Up, Down     move the bar", "Enter        open the marked item", "e a m i q    open at once",
                "Esc          leave the magazine"},
               "Enter: back"),
      HelpPage("article list help",
               {"Up, Down     move the bar", "Home, End    first, last", "Enter        read the article",
                "Esc          back to the menu"},
               "Enter: back"),
      HelpPage("reader help",
               {"Up, Down     one line", "PgUp, PgDn   one page", "Home, End    top, bottom", "Enter, Esc   back"},
               "Enter or Esc: back"),
      MemberList(),
  };
}

}  // namespace placeholders
