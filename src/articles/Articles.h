// Articles: the current article, the articles lightbar, the extraction of one
// text from the archive, and the reader.
#pragma once

#include <cstdint>
#include <string_view>

#include "issue/Content.h"
#include "system/FixedString.h"

namespace articles {

// What the reader is to show.
struct ArticleRecord {
  sys::FixedString<12> FileName;
  sys::FixedString<255> Title;
  sys::FixedString<255> Author;
  sys::FixedString<255> Marker;
};
ArticleRecord& CurrentArticle();
// Fills all four fields of CurrentArticle from Entry.
void ChooseArticle(const issue::CatalogueEntry& Entry);

// The articles lightbar: its state, its key loop, and what its keys do.
std::int16_t ListTop();
std::int16_t ListRow();
void SetListRow(std::int16_t Row);
std::uint8_t LastListKey();
void OpenArticleList();
void RunArticleList();
void DrawArticleList();
void DrawListHighlight();
void ListUp();
void ListDown();
void ListHome();
void ListEnd();
void SelectArticle();

// Getting one text out of the archive: the copy that runs as the extractor,
// the run, and the clean-up afterwards.
void CopyArchive();
void RunExtractor();
void EraseFile(std::string_view Name);
void ExecuteProgram(std::string_view Path, std::string_view Tail);
void SwapInterruptVectors();

// The reader of the current article and the state of its window.
void ReadArticle();
std::int16_t TopLine();
std::int16_t LineCount();
std::int16_t MaxTop();
std::uint8_t LastReaderKey();

}  // namespace articles
