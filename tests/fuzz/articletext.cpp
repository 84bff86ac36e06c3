// Arbitrary bytes as the text file of the editorial, read by the reader itself:
// the header skipped up to the marker, the count, the body into the line store,
// then a few moves of the window and Escape.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "articles/Articles.h"
#include "display/Display.h"
#include "display/KeyCodes.h"
#include "display/Platform.h"
#include "display/headless/Headless.h"
#include "issue/Content.h"
#include "system/RuntimeError.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using fuzzing::Require;

constexpr int RanThrough = 1000;

struct Input {
  const std::uint8_t* Data = nullptr;
  std::size_t Size = 0;
};
Input Current;

void CheckWindow() {
  const std::int16_t Top = articles::TopLine();
  Require(articles::LineCount() >= 1 && articles::LineCount() <= 499, "the count shown lies in 1..499");
  Require(Top >= 1 && Top <= articles::MaxTop(), "the window's top line lies in 1..MaxTop");
  Require(articles::MaxTop() + 13 <= 499, "the window never reaches past the store");
}

}  // namespace

// The extraction, stood in for: the text the fuzzer made is what the extractor
// leaves. Every procedure of the extraction is defined here, so the real one
// (a child program per reading) is never linked in.
namespace articles {
void CopyArchive() {}
void RunExtractor() {
  fuzzing::WriteWholeFile(std::string(CurrentArticle().FileName.View()), Current.Data, Current.Size);
}
void EraseFile(std::string_view Name) { unlink(std::string(Name).c_str()); }
void ExecuteProgram(std::string_view, std::string_view) {}
void SwapInterruptVectors() {}
}  // namespace articles

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static const int Home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  static const bool Prepared = [] {
    const std::string Archive = fuzzing::ScratchDirectory() + "/LANTERN3.DAT";
    fuzzing::WriteWholeFile(Archive, nullptr, 0);
    return true;
  }();
  Require(Home >= 0 && Prepared && chdir(fuzzing::ScratchDirectory().c_str()) == 0, "the scratch directory is usable");
  Current = {Data, Size};

  headless::StartConsole();
  display::CapturePalette();
  articles::ArticleRecord& Article = articles::CurrentArticle();
  Article.FileName = issue::EditorialEntry.FileName;
  Article.Title = issue::EditorialEntry.Title;
  Article.Author = issue::EditorialEntry.Author;
  Article.Marker = issue::EditorialEntry.Marker;
  for (std::uint8_t Scan : {keys::KeyEnd, keys::KeyUp, keys::KeyPgUp, keys::KeyDown, keys::KeyPgDn})
    headless::PushExtended(Scan);
  headless::PushText("go");
  headless::PushKey(keys::KeyEscape);
  headless::OnKeyRead(CheckWindow);

  const int Exit = headless::RunProgram([] {
    articles::ReadArticle();
    platform::EndProgram(RanThrough);
  });
  // A count that is no number is the run-time error report; nothing else may end a reading.
  Require(Exit == RanThrough || Exit == sys::InvalidNumericFormat, "a reading ends normally or on error 106");
  if (Exit == RanThrough) Require(headless::KeysLeft() == 0, "the reading reads every key up to Escape");
  if (Exit != RanThrough) articles::EraseFile(issue::EditorialEntry.FileName);
  Require(fchdir(Home) == 0, "the fuzzer's own directory comes back");
  return 0;
}
