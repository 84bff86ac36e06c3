// The article reader: pulls the text out of the archive, reads its body into
// the line store and shows it fifteen lines at a time below the reader frame.
#include <array>
#include <span>
#include <string_view>

#include "articles/Articles.h"
#include "articles/TextFile.h"
#include "core/ReadingFiles.h"
#include "display/Display.h"
#include "display/KeyCodes.h"
#include "flow/Flow.h"
#include "issue/Content.h"
#include "resources/ResourceStore.h"
#include "system/DataFiles.h"

namespace articles {
namespace {

constexpr int StoreLines = 500;
constexpr int LineWidth = 79;
// The store keeps the line after the body free for the window to show.
constexpr std::int16_t MostLines = StoreLines - 1;
constexpr int WindowRows = 15;
constexpr int WindowTopRow = 7;
// Scrolled to the bottom, the window shows the last body line on this row and
// the free line after the body on the row below it.
constexpr int LastBodyRow = WindowRows - 1;

struct ReaderState {
  sys::FixedString<255> HeaderLine;
  std::int16_t LineCount = 0;
  std::int16_t LineTotal = 0;
  std::int16_t MaxTop = 0;
  std::int16_t TopLine = 1;
  std::uint8_t LastKey = 0;
  // Line n of the text is LineStore[n - 1].
  std::array<sys::FixedString<LineWidth>, StoreLines> LineStore{};
};

ReaderState State;

struct Segment {
  std::uint8_t Foreground;
  std::uint8_t Background;
  std::string_view Text;
};

void WriteSegments(std::span<const Segment> Segments) {
  for (const Segment& Each : Segments) {
    display::SetColors(Each.Foreground, Each.Background);
    display::WriteText(Each.Text);
  }
}

// Rows 8 to 24 blanked in the colours in force.
void ClearTextArea() {
  for (int Row = 8; Row <= 24; ++Row) {
    display::MoveCursor(1, Row);
    display::ClearToLineEnd();
  }
}

// The banner runs down the screen a row every 20 ms and stays on row 25.
void ShowLoadingBanner() {
  static constexpr std::array<Segment, 4> Banner = {{
      {14, 0, "lantern #3 "},
      {15, 4, " loading article ..                           "},
      {4, 0, " \xB2\xB2 "},
      {8, 0, "- line [xx/xx]"},
  }};
  static_assert(Banner[1].Text.size() == 46);
  for (int Row = 1; Row <= display::ScreenRows; ++Row) {
    display::MoveCursor(1, Row);
    WriteSegments(Banner);
    display::SetColors(15, 0);
    if (Row > 1) {
      display::MoveCursor(1, Row - 1);
      display::ClearToLineEnd();
    }
    display::WaitMilliseconds(20);
  }
}

// Row 25: the five segments, the counter's placeholder last.
void DrawStatusBar() {
  static constexpr std::array<Segment, 5> StatusBar = {{
      {7, 0, " "},
      {14, 0, "lantern #3 "},
      {12, 4, " use up/down/pgup/pgdn/home/end/enter/escape "},
      {4, 0, " \xB2\xB2 "},
      {8, 0, "- line [xx/xx]"},
  }};
  static_assert(StatusBar[2].Text.size() == 45 && StatusBar[4].Text.size() == 14);
  display::MoveCursor(1, display::ScreenRows);
  WriteSegments(StatusBar);
}

// Skips lines up to and including the marker line, or to the end of a file
// that has none.
void SkipHeader(std::string_view Marker) {
  std::array<char, 255> Line;
  for (;;) {
    display::SetColors(7, 0);
    State.HeaderLine = std::string_view(Line.data(), ReadArticleLine(Line));
    ClearTextArea();
    if (State.HeaderLine.View() == Marker || ArticleFileEnded()) return;
  }
}

// Reads the count and the body into the store. A count the store cannot hold
// is cut to what it can; a count below 1 shows as one blank line.
void ReadBody() {
  std::int16_t Count = ReadArticleNumber();
  if (Count > MostLines) Count = MostLines;
  bool Empty = Count < 1;
  State.LineCount = Empty ? std::int16_t{1} : Count;
  // The top line that puts the last body line on LastBodyRow. A text that fits
  // without scrolling keeps its own count as the limit instead of 1, so the one
  // such text the keys scroll (LastBodyRow lines, see LineTotal) can move its
  // last line up to the window's first row, the store's blank lines below it.
  State.MaxTop =
      State.LineCount > LastBodyRow ? static_cast<std::int16_t>(State.LineCount - LastBodyRow + 1) : State.LineCount;
  std::array<char, LineWidth> Line;
  if (Empty) {
    State.LineStore[0] = std::string_view();
  } else {
    for (int Number = 1; Number <= State.LineCount; ++Number) {
      State.LineStore[static_cast<std::size_t>(Number - 1)] = std::string_view(Line.data(), ReadArticleLine(Line));
    }
  }
  // The line just below the window when it is scrolled to the bottom
  // (MaxTop + WindowRows): the counter reads TopLine + WindowRows of LineTotal,
  // so the two figures meet at the bottom. The keys scroll only when it is more
  // than the window's rows, that is from a body of LastBodyRow lines up.
  State.LineTotal = static_cast<std::int16_t>(State.LineCount + 2);
}

// Brings TopLine into 1..MaxTop, then rewrites the fifteen rows and the counter.
void DrawReaderWindow() {
  if (State.TopLine < 1) State.TopLine = 1;
  if (State.TopLine > State.MaxTop) State.TopLine = State.MaxTop;
  static constexpr std::string_view Blank =
      "                                                                               ";
  static_assert(Blank.size() == LineWidth);
  display::SetColors(15, 0);
  for (int Row = 1; Row <= WindowRows; ++Row) {
    display::MoveCursor(1, WindowTopRow - 1 + Row);
    display::WriteText(Blank);
    display::MoveCursor(1, WindowTopRow - 1 + Row);
    display::WriteText(State.LineStore[static_cast<std::size_t>(State.TopLine + Row - 2)]);
  }
  display::SetColors(8, 0);
  display::MoveCursor(69, display::ScreenRows);
  display::WriteText("[");
  display::WriteNumber(State.TopLine + WindowRows);
  display::WriteText("/");
  display::WriteNumber(State.LineTotal > 16 ? State.LineTotal : 16);
  display::WriteText("] ");
  display::SetColors(15, 0);
}

// Every line a single space, so a shorter text read next shows blank rows below it.
void ClearLineStore() {
  for (auto& Line : State.LineStore) Line = " ";
}

void MoveTo(int Line) {
  State.TopLine = static_cast<std::int16_t>(Line);
  DrawReaderWindow();
}

void LineDown() { MoveTo(State.TopLine + 1); }
void LineUp() { MoveTo(State.TopLine - 1); }
void PageDown() { MoveTo(State.TopLine + WindowRows); }
void PageUp() { MoveTo(State.TopLine - WindowRows); }
void GoHome() { MoveTo(1); }
void GoEnd() { MoveTo(State.LineTotal); }

// Acts on each code as it comes until Escape or Enter.
void BrowseArticle() {
  // An extended key arrives as 0, which matches nothing, then its scan code;
  // the letters sharing a scan code act as that key.
  // clang-format off
  static constexpr keys::KeyAction Actions[] = {
      {keys::KeyDown, LineDown}, {keys::KeyUp, LineUp}, {keys::KeyPgDn, PageDown}, {keys::KeyPgUp, PageUp},
      {keys::KeyHome, GoHome},   {keys::KeyEnd, GoEnd}, {keys::KeyF1, flow::ShowReaderHelp},
  };
  // clang-format on
  for (;;) {
    std::uint8_t Code = display::GetKey();
    if (Code >= 'a' && Code <= 'z') Code = static_cast<std::uint8_t>(Code - 'a' + 'A');
    State.LastKey = Code;
    if (State.LineTotal > WindowRows) keys::DispatchKey(Actions, Code);
    if (Code == keys::KeyEscape || Code == keys::KeyEnter) return;
  }
}

}  // namespace

// The line in the window's first row.
std::int16_t TopLine() { return State.TopLine; }
// The number of body lines shown, after a count the store cannot hold was made one it can.
std::int16_t LineCount() { return State.LineCount; }
// The largest line allowed in the window's first row.
std::int16_t MaxTop() { return State.MaxTop; }
// The code the reader's key loop read last, letters in upper case.
std::uint8_t LastReaderKey() { return State.LastKey; }

// Shows CurrentArticle until Escape or Enter, then brings back the caller's
// screen and removes the extracted files.
void ReadArticle() {
  const ArticleRecord& Article = CurrentArticle();
  display::ClearScreen();
  flow::CheckArchivePresent();
  CopyArchive();
  RunExtractor();
  OpenArticleFile(sys::FindDataFile(Article.FileName));
  display::ClearScreen();
  ShowLoadingBanner();
  display::WaitMilliseconds(125);
  resources::LoadResource(resources::ReaderFrame, display::ScreenMemory(), 0, 0);
  display::SetColors(15, 0);
  display::MoveCursor(41, 3);
  display::WriteText(Article.Title);
  display::SetForeground(7);
  display::MoveCursor(41, 4);
  display::WriteText("by ");
  display::WriteText(Article.Author);
  SkipHeader(Article.Marker);
  DrawStatusBar();
  ReadBody();
  State.TopLine = 1;
  DrawReaderWindow();
  BrowseArticle();

  ClearLineStore();
  display::CapturePalette();
  display::FadeOut();
  display::ClearScreen();
  const bool Editorial = Article.Marker.View() == issue::EditorialEntry.Marker;
  display::RestoreScreen(Editorial ? display::MenuScreenSave() : display::ListScreenSave());
  display::FadeIn();
  CloseArticleFile();
  EraseFile(Article.FileName);
  EraseFile("lantern3.exe");
  core::ReleaseReadingFiles();
}

}  // namespace articles
