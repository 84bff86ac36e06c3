// What the page says of the reader for those who cannot see it: which of the
// article's lines are shown. The screen does not show their numbers, so the
// page asks the program.
#include <emscripten.h>

#include <algorithm>

#include "articles/Articles.h"

namespace {

// The reader's window shows this many lines.
constexpr int WindowLines = 15;

}  // namespace

extern "C" {

// The first line shown, the last, and how many the article has.
EMSCRIPTEN_KEEPALIVE int LanternReaderFirstLine() { return articles::TopLine(); }
EMSCRIPTEN_KEEPALIVE int LanternReaderLastLine() {
  return std::min<int>(articles::TopLine() + WindowLines - 1, articles::LineCount());
}
EMSCRIPTEN_KEEPALIVE int LanternReaderLineCount() { return articles::LineCount(); }

}  // extern "C"
