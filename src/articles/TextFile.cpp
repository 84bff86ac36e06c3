#include "articles/TextFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "system/RuntimeError.h"

namespace articles {
namespace {

constexpr std::uint8_t CarriageReturn = 13;
constexpr std::uint8_t LineFeed = 10;
constexpr std::uint8_t EndOfFileMark = 0x1A;
constexpr int NoCharacter = -1;

struct OpenText {
  int Handle = -1;
  std::array<std::uint8_t, 4096> Buffer{};
  std::size_t Position = 0;
  std::size_t Filled = 0;
  bool Ended = false;
};

OpenText File;

// The next character without taking it, or NoCharacter at the end.
int Peek() {
  if (File.Ended) return NoCharacter;
  if (File.Position == File.Filled) {
    ssize_t Count;
    do {
      Count = read(File.Handle, File.Buffer.data(), File.Buffer.size());
    } while (Count < 0 && errno == EINTR);
    if (Count < 0) sys::FileError("ReadArticle read");
    File.Position = 0;
    File.Filled = static_cast<std::size_t>(Count);
    if (Count == 0) {
      File.Ended = true;
      return NoCharacter;
    }
  }
  std::uint8_t Next = File.Buffer[File.Position];
  // Nothing after the end-of-file mark is ever read.
  if (Next == EndOfFileMark) {
    File.Ended = true;
    return NoCharacter;
  }
  return Next;
}

void Take() { ++File.Position; }

// Takes everything up to and including the line's end.
void SkipLine() {
  for (int Next = Peek(); Next != NoCharacter; Next = Peek()) {
    Take();
    if (Next == CarriageReturn) {
      if (Peek() == LineFeed) Take();
      return;
    }
  }
}

bool IsDigit(int Character) { return Character >= '0' && Character <= '9'; }

}  // namespace

void OpenArticleFile(const char* Name) {
  if (File.Handle >= 0) close(File.Handle);
  File.Handle = -1;
  int Handle;
  do {
    Handle = open(Name, O_RDONLY | O_CLOEXEC);
  } while (Handle < 0 && errno == EINTR);
  if (Handle < 0) sys::FileError("ReadArticle open");
  sys::SetReportNote({});  // the text is there: whatever the extractor said does not matter
  File.Handle = Handle;
  File.Position = 0;
  File.Filled = 0;
  File.Ended = false;
}

std::size_t ReadArticleLine(std::span<char> Into) {
  std::size_t Kept = 0;
  for (int Next = Peek(); Next != NoCharacter; Next = Peek()) {
    Take();
    if (Next == CarriageReturn) {
      if (Peek() == LineFeed) Take();
      break;
    }
    if (Kept < Into.size()) Into[Kept++] = static_cast<char>(Next);
  }
  return Kept;
}

std::int16_t ReadArticleNumber() {
  int Next = Peek();
  while (Next != NoCharacter && Next <= ' ') {
    Take();
    Next = Peek();
  }
  if (Next == NoCharacter) return 0;

  bool Negative = false;
  if (Next == '+' || Next == '-') {
    Negative = Next == '-';
    Take();
    Next = Peek();
  }
  // The whole word is taken before it is judged, as a word of letters is one
  // failure however long it is.
  bool Valid = IsDigit(Next);
  std::int32_t Value = 0;
  while (Next != NoCharacter && Next > ' ') {
    if (!IsDigit(Next)) {
      Valid = false;
    } else if (Valid) {
      Value = Value * 10 + (Next - '0');
      if (Value > 32768) Valid = false;
    }
    Take();
    Next = Peek();
  }
  if (Negative) Value = -Value;
  if (!Valid || Value > 32767) sys::RuntimeError(sys::InvalidNumericFormat, "ReadArticle line count");
  SkipLine();
  return static_cast<std::int16_t>(Value);
}

bool ArticleFileEnded() { return Peek() == NoCharacter; }

void CloseArticleFile() {
  int Handle = File.Handle;
  File.Handle = -1;
  File.Ended = true;
  if (close(Handle) != 0) sys::FileError("ReadArticle close");
}

}  // namespace articles
