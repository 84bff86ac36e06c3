// lantern-compose-pictures SCREEN_DIR TEXT_DIR OUT_DIR: puts together, as screen
// images, what the reader shows once it has drawn over its art: the main menu
// with its labels and bar, the articles list with its rows, and a page of an
// article in the reader frame. The pictures target renders them for the docs.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Files.h"
#include "core/ScreenImage.h"
#include "issue/Content.h"

namespace {

using core::ScreenImage;

bool ReadImage(const std::string& Path, ScreenImage& Image) {
  const std::optional<std::string> Bytes = core::ReadWholeFile(Path);
  if (!Bytes || Bytes->size() < Image.size()) return false;
  std::copy_n(Bytes->begin(), Image.size(), Image.begin());
  return true;
}

bool WriteImage(const std::string& Path, const ScreenImage& Image) {
  return core::WriteWholeFile(Path, {reinterpret_cast<const char*>(Image.data()), Image.size()});
}

// Writes Text from (Column, Row), 1-based, as the console does: no wrap past
// column 80 is needed for anything drawn here.
int Put(ScreenImage& Image, int Column, int Row, std::string_view Text, std::uint8_t Foreground,
        std::uint8_t Background) {
  for (const char Character : Text) {
    if (Column > core::ScreenColumns) break;
    const std::size_t Cell = core::CellOffset(Column, Row);
    Image[Cell] = static_cast<std::uint8_t>(Character);
    Image[Cell + 1] = static_cast<std::uint8_t>((Background << 4) | Foreground);
    ++Column;
  }
  return Column;
}

// The menu as start-up leaves it: four labels, the bar on the editorial.
void DrawMenu(ScreenImage& Image) {
  constexpr std::array<std::string_view, 4> Labels = {" editorial    ", " articles    ", " member info ", " quit        "};
  for (int Item = 1; Item <= 4; ++Item) Put(Image, 62, 3 + Item, Labels[Item - 1], 7, 0);
  const int Column = Put(Image, 62, 4, " editorial  ", 15, 1);
  Put(Image, Column, 4, "\xB2", 1, 0);
}

// The articles list as it opens: entries 1 to 6, the bar on entry 1.
void DrawList(ScreenImage& Image) {
  for (int Row = 1; Row <= 6; ++Row) Put(Image, 52, 14 + Row, issue::ArticleCatalogue[Row - 1].ListLabel, 15, 0);
  Put(Image, 52, 15, issue::ArticleCatalogue[0].ListLabel, 15, 4);
}

// The body of a text in the reader's file format: the lines after the marker
// line and the line count.
bool ReadBody(const std::string& Path, std::string_view Marker, std::vector<std::string>& Body) {
  const std::optional<std::string> File = core::ReadWholeFile(Path);
  if (!File) return false;
  const std::string& Text = *File;
  std::vector<std::string> Lines;
  for (std::size_t Start = 0; Start < Text.size();) {
    std::size_t End = Text.find("\r\n", Start);
    if (End == std::string::npos) End = Text.size();
    Lines.push_back(Text.substr(Start, End - Start));
    Start = End + 2;
  }
  std::size_t Index = 0;
  while (Index < Lines.size() && Lines[Index] != Marker) ++Index;
  ++Index;
  while (Index < Lines.size() && Lines[Index].find_first_not_of(" \t") == std::string::npos) ++Index;
  if (Index >= Lines.size()) return false;
  const int Count = std::stoi(Lines[Index]);
  for (int Line = 1; Line <= Count && Index + Line < Lines.size(); ++Line) Body.push_back(Lines[Index + Line]);
  return Count > 0;
}

// The first page of an article: frame, title, author, fifteen lines, status row.
void DrawReaderPage(ScreenImage& Image, const issue::CatalogueEntry& Entry, const std::vector<std::string>& Body) {
  Put(Image, 41, 3, Entry.Title, 15, 0);
  Put(Image, Put(Image, 41, 4, "by ", 7, 0), 4, Entry.Author, 7, 0);
  int Column = Put(Image, 1, 25, " ", 7, 0);
  Column = Put(Image, Column, 25, "lantern #3 ", 14, 0);
  Column = Put(Image, Column, 25, " use up/down/pgup/pgdn/home/end/enter/escape ", 12, 4);
  Column = Put(Image, Column, 25, " \xB2\xB2 ", 4, 0);
  Put(Image, Column, 25, "- line [xx/xx]", 8, 0);
  for (int Row = 1; Row <= 15 && Row <= static_cast<int>(Body.size()); ++Row)
    Put(Image, 1, 6 + Row, std::string_view(Body[Row - 1]).substr(0, 79), 15, 0);
  const int Total = std::max(static_cast<int>(Body.size()) + 2, 16);
  Put(Image, 69, 25, "[16/" + std::to_string(Total) + "] ", 8, 0);
}

}  // namespace

int main(int Count, char** Arguments) {
  if (Count != 4) {
    std::fprintf(stderr, "usage: lantern-compose-pictures SCREEN_DIR TEXT_DIR OUT_DIR\n");
    return 2;
  }
  const std::string ScreenDir = Arguments[1];
  const std::string OutDir = Arguments[3];
  const issue::CatalogueEntry& Article = issue::ArticleCatalogue[0];
  const std::string TextFile = std::string(Arguments[2]) + "/" + std::string(Article.FileName);

  ScreenImage Menu, List, Frame;
  if (!ReadImage(ScreenDir + "/menu.bin", Menu) || !ReadImage(ScreenDir + "/list.bin", List) ||
      !ReadImage(ScreenDir + "/frame.bin", Frame)) {
    std::fprintf(stderr, "%s: cannot read the menu, list and frame screens; build lantern_screens first\n",
                 ScreenDir.c_str());
    return 1;
  }
  std::vector<std::string> Body;
  if (!ReadBody(TextFile, Article.Marker, Body)) {
    std::fprintf(stderr, "%s: no marker line \"%.*s\" with a line count; build lantern_texts first\n",
                 TextFile.c_str(), static_cast<int>(Article.Marker.size()), Article.Marker.data());
    return 1;
  }
  DrawMenu(Menu);
  DrawList(List);
  DrawReaderPage(Frame, Article, Body);
  if (!WriteImage(OutDir + "/menu-open.bin", Menu) || !WriteImage(OutDir + "/list-open.bin", List) ||
      !WriteImage(OutDir + "/reader-page.bin", Frame)) {
    std::fprintf(stderr, "%s: cannot write the composed screens\n", OutDir.c_str());
    return 1;
  }
  return 0;
}
