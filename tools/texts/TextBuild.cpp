/*
 * Converts one UTF-8 source text into the reader's form: code page 437 lines ending in CR LF,
 * preceded by header lines. BuildText strips a byte order mark, splits the source into lines and
 * drops blank lines at the end. It then passes each line through ConvertLine, which adds faults
 * that begin with "name:line: ". Each character is decoded, rejected if it is a control character,
 * mapped to code page 437 and rejected if it lands on a reserved byte. All faults of the whole
 * text are collected, and output is produced only when there are none. The output is the magazine,
 * the title, "by" plus the author, the marker, the line count and then the body.
 */
#include "tools/texts/TextBuild.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "core/CodePage437.h"
#include "core/Utf8.h"

namespace textbuild {

namespace {

// Bytes that have a glyph but would not reach the screen as one: the console
// acts on 7, 8, 10 and 13, and the reader's file ends at 1Ah.
struct ReservedByte {
  unsigned char Byte;
  std::string_view Reason;
};
// These entries are checked against the byte after conversion, so they catch characters whose code
// page 437 form is a control byte.
constexpr std::array<ReservedByte, 5> ReservedBytes = {{
    {0x07, "which the console rings as a bell"},
    {0x08, "which the console takes as a backspace"},
    {0x0A, "which the console takes as a line feed"},
    {0x0D, "which the console takes as a carriage return"},
    {0x1A, "which ends the reader's file"},
}};

struct ControlName {
  char32_t Character;
  std::string_view Name;
};
// These give a hint for some control characters; any other gets only its number. 0x0D reaches this
// table only when it is not just before a line feed, because BuildText strips that one.
constexpr std::array<ControlName, 5> ControlNames = {{
    {0x09, "a tab; use spaces"},
    {0x0C, "a form feed"},
    {0x0D, "a carriage return without a line feed"},
    {0x1B, "an escape; colour codes belong in the screens, not in the texts"},
    {0x7F, "a delete"},
}};

// Results longer than 159 characters are cut short by snprintf.
std::string Format(const char* Pattern, auto... Values) {
  char Buffer[160];
  std::snprintf(Buffer, sizeof Buffer, Pattern, Values...);
  return Buffer;
}

// Converts one source line, appending its code page 437 form to Output and any faults to Errors.
void ConvertLine(std::string_view Line, std::string_view Prefix, std::string& Output,
                 std::vector<std::string>& Errors) {
  // Column counts characters, not bytes, starting from 1.
  int Column = 0;
  std::size_t At = 0;
  while (At < Line.size()) {
    ++Column;
    // A character cut off by the line's end is as malformed as any other.
    const core::Utf8Character Decoded = core::DecodeUtf8(Line.substr(At));
    if (Decoded.Result != core::Utf8Result::Complete) {
      // Conversion of the line stops at the first malformed character, so the rest goes unchecked
      // and the length check below is skipped.
      Errors.push_back(std::string(Prefix) + Format("malformed UTF-8 at column %d; save the text as UTF-8", Column));
      return;
    }
    const char32_t Character = Decoded.Code;
    const std::string_view Written = Line.substr(At, Decoded.Length);
    At += Decoded.Length;
    // Control characters are reported and skipped, and conversion goes on, so one line can report
    // several faults.
    if (Character < 0x20 || Character == 0x7F) {
      std::string Name = Format("control character 0x%02X", static_cast<unsigned>(Character));
      for (const ControlName& Each : ControlNames)
        if (Each.Character == Character)
          Name = Format("control character 0x%02X, %.*s", static_cast<unsigned>(Character),
                        static_cast<int>(Each.Name.size()), Each.Name.data());
      Errors.push_back(std::string(Prefix) + Name + Format(" (column %d)", Column));
      continue;
    }
    const std::optional<std::uint8_t> Byte = core::UnicodeToCp437(Character);
    if (!Byte) {
      Errors.push_back(std::string(Prefix) + Format("character U+%04X '%.*s' at column %d has no code page 437 form",
                                                    static_cast<unsigned>(Character), static_cast<int>(Written.size()),
                                                    Written.data(), Column));
      continue;
    }
    bool Reserved = false;
    // Each byte appears once in the table, so at most one fault is added for a character.
    for (const ReservedByte& Each : ReservedBytes)
      if (Each.Byte == *Byte) {
        Errors.push_back(std::string(Prefix) + Format("character U+%04X '%.*s' at column %d becomes byte 0x%02X, %.*s",
                                                      static_cast<unsigned>(Character),
                                                      static_cast<int>(Written.size()), Written.data(), Column, *Byte,
                                                      static_cast<int>(Each.Reason.size()), Each.Reason.data()));
        Reserved = true;
      }
    // A reserved byte is left out of Output, which is used only when there are no faults.
    if (!Reserved) Output.push_back(static_cast<char>(*Byte));
  }
  // Column includes characters that were reported as faults. For example, a line of MaxLineLength
  // + 1 characters gets this fault.
  if (Column > MaxLineLength)
    Errors.push_back(std::string(Prefix) +
                     Format("line is %d characters long; the reader shows %d at most", Column, MaxLineLength));
}

}  // namespace

BuildResult BuildText(const TextHeader& Header, std::string_view SourceName, std::string_view Source) {
  BuildResult Result;
  // Editors that write a byte order mark put it before the first line only.
  constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
  // Only a mark at the very start is removed.
  if (Source.starts_with(ByteOrderMark)) Source.remove_prefix(ByteOrderMark.size());

  std::vector<std::string_view> Lines;
  while (!Source.empty()) {
    // A missing final '\n' makes the rest the last line, and a final '\n' adds no empty line
    // because the loop ends on the empty rest. For example, "a\r\nb\n" gives the lines "a" and
    // "b".
    const std::size_t End = Source.find('\n');
    std::string_view Line = Source.substr(0, End);
    if (Line.ends_with('\r')) Line.remove_suffix(1);
    Lines.push_back(Line);
    Source.remove_prefix(End == std::string_view::npos ? Source.size() : End + 1);
  }
  // Blank lines at the very end are an editor's leftovers, not part of the text.
  while (!Lines.empty() && Lines.back().empty()) Lines.pop_back();

  std::string Body;
  for (std::size_t Index = 0; Index < Lines.size(); ++Index) {
    // The prefix is "name:N: " with N counted from 1.
    const std::string Prefix = std::string(SourceName) + Format(":%zu: ", Index + 1);
    ConvertLine(Lines[Index], Prefix, Body, Result.Errors);
    Body += "\r\n";
  }
  const int Count = static_cast<int>(Lines.size());
  // The count is taken after trailing blank lines are dropped, so a file of only blank lines
  // counts as empty.
  if (Count == 0)
    Result.Errors.push_back(std::string(SourceName) + ": the text is empty; the reader needs at least one line");
  if (Count > MaxBodyLines)
    Result.Errors.push_back(std::string(SourceName) +
                            Format(": the text has %d lines; the reader takes %d at most", Count, MaxBodyLines));
  // When there is any fault, Output stays empty and BodyLines keeps its default.
  if (!Result.Errors.empty()) return Result;

  Result.BodyLines = Count;
  // The header lines are magazine, title, "by" plus author, marker and the line count, each ending
  // in CR LF.
  for (std::string_view Line : {Header.Magazine, Header.Title}) (Result.Output += Line) += "\r\n";
  ((Result.Output += "by ") += Header.Author) += "\r\n";
  (Result.Output += Header.Marker) += "\r\n";
  (Result.Output += std::to_string(Count)) += "\r\n";
  Result.Output += Body;
  return Result;
}

}  // namespace textbuild
