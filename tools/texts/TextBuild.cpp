#include "tools/texts/TextBuild.h"

#include <array>
#include <cstdio>

namespace textbuild {

namespace {

// Glyphs of the code page's low control range, as the VGA font draws them.
constexpr std::array<char16_t, 32> LowGlyphs = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr char16_t HouseGlyph = 0x2302;  // byte 7Fh
constexpr std::array<char16_t, 128> HighHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// The first header line of every text file the issue carries.
constexpr std::string_view MagazineLine = "Lantern #3, the magazine of the text-mode art scene";

// Bytes that have a glyph but would not reach the screen as one: the console
// acts on 7, 8, 10 and 13, and the reader's file ends at 1Ah.
struct ReservedByte {
  unsigned char Byte;
  std::string_view Reason;
};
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
constexpr std::array<ControlName, 5> ControlNames = {{
    {0x09, "a tab; use spaces"},
    {0x0C, "a form feed"},
    {0x0D, "a carriage return without a line feed"},
    {0x1B, "an escape; colour codes belong in the screens, not in the texts"},
    {0x7F, "a delete"},
}};

// Reads one UTF-8 sequence at Text[At], advancing At; false for a malformed one.
bool DecodeCharacter(std::string_view Text, std::size_t& At, char32_t& Character) {
  const auto Lead = static_cast<unsigned char>(Text[At]);
  int Length = 0;
  char32_t Minimum = 0;
  if (Lead < 0x80) {
    Character = Lead;
    ++At;
    return true;
  } else if ((Lead & 0xE0) == 0xC0) {
    Length = 2, Minimum = 0x80, Character = Lead & 0x1F;
  } else if ((Lead & 0xF0) == 0xE0) {
    Length = 3, Minimum = 0x800, Character = Lead & 0x0F;
  } else if ((Lead & 0xF8) == 0xF0) {
    Length = 4, Minimum = 0x10000, Character = Lead & 0x07;
  } else {
    return false;
  }
  if (At + Length > Text.size()) return false;
  for (int Index = 1; Index < Length; ++Index) {
    const auto Next = static_cast<unsigned char>(Text[At + Index]);
    if ((Next & 0xC0) != 0x80) return false;
    Character = (Character << 6) | (Next & 0x3F);
  }
  if (Character < Minimum || Character > 0x10FFFF || (Character >= 0xD800 && Character <= 0xDFFF)) return false;
  At += Length;
  return true;
}

std::string Format(const char* Pattern, auto... Values) {
  char Buffer[160];
  std::snprintf(Buffer, sizeof Buffer, Pattern, Values...);
  return Buffer;
}

// Converts one source line, appending its code page 437 form to Output and any faults to Errors.
void ConvertLine(std::string_view Line, std::string_view Prefix, std::string& Output, std::vector<std::string>& Errors) {
  int Column = 0;
  std::size_t At = 0;
  while (At < Line.size()) {
    ++Column;
    const std::size_t Start = At;
    char32_t Character = 0;
    if (!DecodeCharacter(Line, At, Character)) {
      Errors.push_back(std::string(Prefix) + Format("malformed UTF-8 at column %d; save the text as UTF-8", Column));
      return;
    }
    const std::string_view Written = Line.substr(Start, At - Start);
    if (Character < 0x20 || Character == 0x7F) {
      std::string Name = Format("control character 0x%02X", static_cast<unsigned>(Character));
      for (const ControlName& Each : ControlNames)
        if (Each.Character == Character) Name = Format("control character 0x%02X, %.*s", static_cast<unsigned>(Character),
                                                       static_cast<int>(Each.Name.size()), Each.Name.data());
      Errors.push_back(std::string(Prefix) + Name + Format(" (column %d)", Column));
      continue;
    }
    const std::optional<unsigned char> Byte = ToCodePage437(Character);
    if (!Byte) {
      Errors.push_back(std::string(Prefix) + Format("character U+%04X '%.*s' at column %d has no code page 437 form",
                                                    static_cast<unsigned>(Character), static_cast<int>(Written.size()),
                                                    Written.data(), Column));
      continue;
    }
    bool Reserved = false;
    for (const ReservedByte& Each : ReservedBytes)
      if (Each.Byte == *Byte) {
        Errors.push_back(std::string(Prefix) + Format("character U+%04X '%.*s' at column %d becomes byte 0x%02X, %.*s",
                                                      static_cast<unsigned>(Character), static_cast<int>(Written.size()),
                                                      Written.data(), Column, *Byte, static_cast<int>(Each.Reason.size()),
                                                      Each.Reason.data()));
        Reserved = true;
      }
    if (!Reserved) Output.push_back(static_cast<char>(*Byte));
  }
  if (Column > MaxLineLength)
    Errors.push_back(std::string(Prefix) +
                     Format("line is %d characters long; the reader shows %d at most", Column, MaxLineLength));
}

}  // namespace

std::optional<unsigned char> ToCodePage437(char32_t Character) {
  if (Character >= 0x20 && Character < 0x7F) return static_cast<unsigned char>(Character);
  if (Character == 0) return std::nullopt;
  if (Character == HouseGlyph) return 0x7F;
  for (std::size_t Index = 1; Index < LowGlyphs.size(); ++Index)
    if (LowGlyphs[Index] == Character) return static_cast<unsigned char>(Index);
  for (std::size_t Index = 0; Index < HighHalf.size(); ++Index)
    if (HighHalf[Index] == Character) return static_cast<unsigned char>(0x80 + Index);
  return std::nullopt;
}

const issue::CatalogueEntry* FindEntry(std::string_view FileName) {
  if (FileName == issue::EditorialEntry.FileName) return &issue::EditorialEntry;
  for (const issue::CatalogueEntry& Entry : issue::ArticleCatalogue)
    if (Entry.FileName == FileName) return &Entry;
  return nullptr;
}

BuildResult BuildText(const issue::CatalogueEntry& Entry, std::string_view SourceName, std::string_view Source) {
  BuildResult Result;
  // Editors that write a byte order mark put it before the first line only.
  constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
  if (Source.starts_with(ByteOrderMark)) Source.remove_prefix(ByteOrderMark.size());

  std::vector<std::string_view> Lines;
  while (!Source.empty()) {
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
    const std::string Prefix = std::string(SourceName) + Format(":%zu: ", Index + 1);
    ConvertLine(Lines[Index], Prefix, Body, Result.Errors);
    Body += "\r\n";
  }
  const int Count = static_cast<int>(Lines.size());
  if (Count == 0)
    Result.Errors.push_back(std::string(SourceName) + ": the text is empty; the reader needs at least one line");
  if (Count > MaxBodyLines)
    Result.Errors.push_back(std::string(SourceName) +
                            Format(": the text has %d lines; the reader takes %d at most", Count, MaxBodyLines));
  if (!Result.Errors.empty()) return Result;

  Result.BodyLines = Count;
  for (std::string_view Header : {MagazineLine, Entry.Title}) (Result.Output += Header) += "\r\n";
  ((Result.Output += "by ") += Entry.Author) += "\r\n";
  (Result.Output += Entry.Marker) += "\r\n";
  (Result.Output += std::to_string(Count)) += "\r\n";
  Result.Output += Body;
  return Result;
}

}  // namespace textbuild
