/*
 * Turns the bytes of one ANSI art file into an 80x25 text-mode screen image, and turns a screen
 * image back into ANSI art with a SAUCE record. ConvertAnsi reads the SAUCE record off the end
 * first and trims it, with any comment block, from the art. It then walks the remaining bytes with
 * a Pen that carries the cursor and colours, and each ESC byte is parsed into a Sequence and
 * applied to that Pen. The first byte or sequence it cannot handle ends the conversion with that
 * byte's offset. ScreenToAnsi writes the cells in order and appends a new record, using the same
 * colour table.
 */
#include "AnsiArt.h"

#include <algorithm>
#include <string_view>

namespace ansi {

namespace {

// ReadSauce looks for the record only in the last 128 bytes; each comment line is 64 bytes, after
// a five-byte COMNT id.
constexpr std::size_t SauceSize = 128;
constexpr std::size_t CommentLineSize = 64;
constexpr std::string_view SauceId = "SAUCE00";
constexpr std::string_view CommentId = "COMNT";
// A 0x1A byte ends the drawing even when bytes remain before the record.
constexpr std::uint8_t EndOfFile = 0x1A;
constexpr std::uint8_t Escape = 0x1B;
// Longest parameter text we accept between ESC[ and the final byte.
constexpr int ParameterLimit = 9999;

// SAUCE field offsets inside the 128-byte record.
constexpr std::size_t SauceTitle = 7, SauceAuthor = 42, SauceGroup = 62, SauceDataType = 94, SauceFileType = 95,
                      SauceWidth = 96, SauceHeight = 98, SauceComments = 104;

// SGR colour numbers run black, red, green, yellow, blue, magenta, cyan, white;
// the text-mode attribute wants blue in bit 0 and red in bit 2.
constexpr std::array<std::uint8_t, 8> TextModeColour = {0, 4, 2, 6, 1, 5, 3, 7};

// Copies Size bytes from Offset and drops trailing spaces and NULs, so a padded "Night   " comes
// back as "Night" while inner spaces stay.
std::string SauceText(std::span<const std::uint8_t> Record, std::size_t Offset, std::size_t Size) {
  std::string Text(Record.begin() + Offset, Record.begin() + Offset + Size);
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\0')) Text.pop_back();
  return Text;
}

// The cursor and the pen of the art being drawn.
struct Pen {
  int Column = 0;  // 0-based; never 80 after a step, the wrap moves it on
  int Row = 0;     // 0-based; may pass the last row as long as nothing is drawn there
  int SavedColumn = 0;
  int SavedRow = 0;
  std::uint8_t Foreground = 7;
  std::uint8_t Background = 0;
  bool Bright = false;
  bool Blink = false;

  // Blink goes in bit 7, background in bits 4-6, bright in bit 3 and foreground in bits 0-2: after
  // SGR 1;31;44, Foreground is 4, Background is 1 and Bright is set, giving 0x10|0x08|0x04 = 0x1C.
  std::uint8_t Attribute() const {
    return static_cast<std::uint8_t>((Blink ? 0x80 : 0) | (Background << 4) | Foreground | (Bright ? 8 : 0));
  }
  // Only the colours return to grey on black; the cursor and the saved position stay.
  void Reset() {
    Foreground = 7;
    Background = 0;
    Bright = false;
    Blink = false;
  }
  // Column reaches 80 only right after a character in the last column or a forward move that lands
  // there, and both of those callers call this at once.
  void WrapIfAtEdge() {
    if (Column >= ScreenColumns) {
      Column = 0;
      ++Row;
    }
  }
};

struct Sequence {
  // A seventeenth parameter is rejected by ParseSequence rather than dropped.
  std::array<int, 16> Parameters{};
  int Count = 0;  // parameters given, empty ones included
  char Final = 0;
  std::size_t End = 0;  // offset just past the final byte
};

// Parses ESC [ params final starting at Start (the ESC); empty string on success.
std::string ParseSequence(std::span<const std::uint8_t> Data, std::size_t Start, Sequence& Out) {
  std::size_t At = Start + 1;
  if (At >= Data.size() || Data[At] != '[') return "escape byte not followed by '['";
  ++At;
  bool Any = false;
  int Value = 0;
  while (At < Data.size()) {
    const std::uint8_t Byte = Data[At];
    if (Byte >= '0' && Byte <= '9') {
      // The clamp at 10000 keeps long digit runs from overflowing int; a clamped value is out of
      // range for every command ApplySequence takes, so it still fails.
      Value = std::min(Value * 10 + (Byte - '0'), ParameterLimit + 1);
      Any = true;
    } else if (Byte == ';') {
      if (Out.Count == static_cast<int>(Out.Parameters.size())) return "too many parameters in escape sequence";
      Out.Parameters[Out.Count++] = Value;
      Value = 0;
      Any = true;
    } else if (Byte >= 0x40 && Byte <= 0x7E) {
      // With neither digits nor a ';' the final byte adds no parameter, so "ESC[m" has Count 0
      // while "ESC[0m" has Count 1.
      if (Any) {
        if (Out.Count == static_cast<int>(Out.Parameters.size())) return "too many parameters in escape sequence";
        Out.Parameters[Out.Count++] = Value;
      }
      Out.Final = static_cast<char>(Byte);
      Out.End = At + 1;
      return {};
    } else {
      // Private markers such as '?' and intermediate bytes fall here and fail the file.
      return "unsupported escape sequence";
    }
    ++At;
  }
  return "escape sequence cut off by the end of the art";
}

// A parameter that counts something: absent or 0 both mean 1.
int CountParameter(const Sequence& Seq, int Index) {
  // Missing and zero values both become 1, so "ESC[C" and "ESC[0C" each move one cell.
  const int Value = Index < Seq.Count ? Seq.Parameters[Index] : 0;
  return Value == 0 ? 1 : Value;
}

std::string ApplySelectGraphic(const Sequence& Seq, Pen& P) {
  if (Seq.Count == 0) {
    P.Reset();
    return {};
  }
  // Codes apply left to right, so "ESC[1;0m" ends with a plain pen and "ESC[0;1m" with a bright
  // one; an unknown code fails after the codes before it were applied.
  for (int Index = 0; Index < Seq.Count; ++Index) {
    const int Code = Seq.Parameters[Index];
    if (Code == 0) {
      P.Reset();
    } else if (Code == 1) {
      P.Bright = true;
    } else if (Code == 5) {
      P.Blink = true;
    } else if (Code >= 30 && Code <= 37) {
      P.Foreground = TextModeColour[Code - 30];
    } else if (Code >= 40 && Code <= 47) {
      P.Background = TextModeColour[Code - 40];
    } else {
      return "unsupported colour code " + std::to_string(Code);
    }
  }
  return {};
}

std::string ApplySequence(const Sequence& Seq, Pen& P) {
  switch (Seq.Final) {
    case 'm':
      return ApplySelectGraphic(Seq, P);
    case 'C': {
      if (Seq.Count > 1) return "cursor forward takes one parameter";
      const int Cells = CountParameter(Seq, 0);
      // Landing exactly on column 80 is allowed and wraps: from column 75, ESC[5C reaches 80 and
      // the pen moves to column 0 of the next row, while ESC[6C fails.
      if (P.Column + Cells > ScreenColumns) return "cursor forward past column 80";
      P.Column += Cells;
      P.WrapIfAtEdge();
      return {};
    }
    case 'H':
    case 'f': {
      if (Seq.Count > 2) return "cursor position takes two parameters";
      const int Row = CountParameter(Seq, 0);
      const int Column = CountParameter(Seq, 1);
      // Zero or missing coordinates count as 1, so ESC[H goes to the top-left; only values past
      // the screen fail, and the pen keeps them 0-based.
      if (Row > ScreenRows || Column > ScreenColumns) return "cursor position outside the 80x25 screen";
      P.Row = Row - 1;
      P.Column = Column - 1;
      return {};
    }
    case 's':
    case 'u':
      if (Seq.Count != 0) return "save and restore cursor take no parameters";
      if (Seq.Final == 's') {
        P.SavedColumn = P.Column;
        P.SavedRow = P.Row;
      } else {
        P.Column = P.SavedColumn;
        P.Row = P.SavedRow;
      }
      return {};
    default:
      return std::string("unsupported escape sequence ending in '") + Seq.Final + "'";
  }
}

// The art proper: everything before the SAUCE record and its comment block.
std::size_t ArtLength(std::span<const std::uint8_t> Bytes, const SauceRecord& Sauce) {
  if (!Sauce.Present) return Bytes.size();
  std::size_t Length = Bytes.size() - SauceSize;
  // The block is removed only when its COMNT id sits where Comments says it begins; with two
  // comment lines it spans 5 + 2*64 = 133 bytes before the record.
  const std::size_t CommentBlock = CommentId.size() + CommentLineSize * static_cast<std::size_t>(Sauce.Comments);
  if (Sauce.Comments > 0 && Length >= CommentBlock &&
      std::equal(CommentId.begin(), CommentId.end(), Bytes.begin() + (Length - CommentBlock)))
    Length -= CommentBlock;
  return Length;
}

}  // namespace

SauceRecord ReadSauce(std::span<const std::uint8_t> Bytes) {
  SauceRecord Sauce;
  // A file shorter than 128 bytes or without the SAUCE00 id gives Present false and every other
  // field at its default.
  if (Bytes.size() < SauceSize) return Sauce;
  const auto Record = Bytes.subspan(Bytes.size() - SauceSize);
  if (!std::equal(SauceId.begin(), SauceId.end(), Record.begin())) return Sauce;
  Sauce.Present = true;
  Sauce.Title = SauceText(Record, SauceTitle, 35);
  Sauce.Author = SauceText(Record, SauceAuthor, 20);
  Sauce.Group = SauceText(Record, SauceGroup, 20);
  Sauce.DataType = Record[SauceDataType];
  Sauce.FileType = Record[SauceFileType];
  // Width and height are stored low byte first.
  Sauce.Width = Record[SauceWidth] | (Record[SauceWidth + 1] << 8);
  Sauce.Height = Record[SauceHeight] | (Record[SauceHeight + 1] << 8);
  Sauce.Comments = Record[SauceComments];
  return Sauce;
}

Conversion ConvertAnsi(std::span<const std::uint8_t> Bytes) {
  Conversion Result;
  // Every cell starts blank, so cells the art never reaches come out as spaces in grey on black.
  for (std::size_t Cell = 0; Cell < Result.Image.size(); Cell += 2) {
    Result.Image[Cell] = ' ';
    Result.Image[Cell + 1] = BlankAttribute;
  }
  // The returned Result still holds the cells drawn before the error.
  const auto Fail = [&](std::size_t Offset, std::string Message) {
    Result.Ok = false;
    Result.ErrorOffset = Offset;
    Result.Error = std::move(Message);
    return Result;
  };

  Result.Sauce = ReadSauce(Bytes);
  if (Result.Sauce.Present) {
    const std::size_t Record = Bytes.size() - SauceSize;
    // Only character art of the ANSI or plain-text kind draws onto a text screen.
    if (Result.Sauce.DataType != 1 || Result.Sauce.FileType > 1)
      return Fail(Record + SauceDataType, "SAUCE record does not describe ANSI character art");
    // A width of 0 counts as unset and passes; the height is not checked here.
    if (Result.Sauce.Width != 0 && Result.Sauce.Width != ScreenColumns)
      return Fail(Record + SauceWidth, "SAUCE record gives a width other than 80 columns");
  }
  const auto Data = Bytes.first(ArtLength(Bytes, Result.Sauce));

  Pen P;
  std::size_t At = 0;
  while (At < Data.size()) {
    const std::uint8_t Byte = Data[At];
    if (Byte == EndOfFile) break;
    if (Byte == '\r') {
      P.Column = 0;
    } else if (Byte == '\n') {
      ++P.Row;
    } else if (Byte == Escape) {
      Sequence Seq;
      std::string Problem = ParseSequence(Data, At, Seq);
      if (Problem.empty()) Problem = ApplySequence(Seq, P);
      if (!Problem.empty()) return Fail(At, Problem);
      // Jumps past the final byte and skips the ++At below.
      At = Seq.End;
      continue;
    } else if (Byte < 0x20) {
      static constexpr char Hex[] = "0123456789ABCDEF";
      return Fail(At, std::string("control byte 0x") + Hex[Byte >> 4] + Hex[Byte & 15]);
    } else {
      // Rows past 25 are an error only once a character would land there, so trailing line feeds
      // do no harm.
      if (P.Row >= ScreenRows) return Fail(At, "art runs past row 25");
      // CellOffset takes 1-based positions, hence the +1 on the pen's 0-based ones.
      const std::size_t Cell = core::CellOffset(P.Column + 1, P.Row + 1);
      Result.Image[Cell] = Byte;
      Result.Image[Cell + 1] = P.Attribute();
      ++P.Column;
      P.WrapIfAtEdge();
    }
    ++At;
  }
  Result.Ok = true;
  return Result;
}

std::string ScreenToAnsi(const ScreenImage& Screen, std::string_view Title) {
  std::string Out = "\x1B[0m";
  // Starts at BlankAttribute because the leading SGR 0 already sets grey on black, so cells in
  // those colours need no sequence.
  int Current = BlankAttribute;
  for (std::size_t Cell = 0; Cell < Screen.size(); Cell += 2) {
    const std::uint8_t Character = Screen[Cell], Attribute = Screen[Cell + 1];
    if (Attribute != Current) {
      // SGR 0 first, since bold and blink have no SGR that turns them off alone.
      Out += "\x1B[0";
      if (Attribute & 0x08) Out += ";1";
      if (Attribute & 0x80) Out += ";5";
      // The table is its own inverse: attribute colour 4 maps back to SGR 31 and 1 to SGR 34.
      Out += ";3" + std::to_string(TextModeColour[Attribute & 0x07]);
      Out += ";4" + std::to_string(TextModeColour[(Attribute >> 4) & 0x07]) + "m";
      Current = Attribute;
    }
    // No line ends are written: 80 cells fill a row and the reading pen wraps to the next.
    Out.push_back(Character < 0x20 || Character == 0x7F ? ' ' : static_cast<char>(Character));
  }
  Out += "\x1B[0m\x1A";
  std::string Record(SauceSize, '\0');
  Record.replace(0, SauceId.size(), std::string(SauceId.begin(), SauceId.end()));
  for (std::size_t Field : {SauceTitle, SauceAuthor, SauceGroup})
    Record.replace(Field, Field == SauceTitle ? 35 : 20, Field == SauceTitle ? 35 : 20, ' ');
  Record.replace(SauceTitle, std::min<std::size_t>(Title.size(), 35), Title.substr(0, 35));
  Record.replace(82, 8, "19950101");
  const std::uint32_t Size = static_cast<std::uint32_t>(Out.size() - 1);  // the art without the end-of-file mark
  // The size goes low byte first into the four bytes from offset 90.
  for (int Byte = 0; Byte < 4; ++Byte) Record[90 + Byte] = static_cast<char>(Size >> (8 * Byte));
  Record[SauceDataType] = 1;  // character art
  Record[SauceFileType] = 1;  // ANSI
  Record[SauceWidth] = ScreenColumns;
  Record[SauceHeight] = ScreenRows;
  return Out + Record;
}

}  // namespace ansi
