/*
 * Finds the compiled terminfo entry for a terminal name and takes a few facts from it.
 * ReadTerminfo tries each directory in turn, under both forms of subdirectory, reads the first
 * file that opens into one static buffer and passes it to ParseTerminfo. The parser checks the
 * header and works out where each section begins. It then reads the colour count, registers key
 * sequences through AddKeySequence, and searches the extended section for RGB. A failed bounds
 * check returns whatever facts were gathered up to that point.
 */
#include "display/terminal/Terminfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "display/terminal/Keys.h"

namespace terminal {
namespace {

// Compiled entries are a few kilobytes; anything larger is not one.
std::array<std::uint8_t, 32768> EntryBuffer;

// Little-endian 16-bit signed value: the bytes FF FF give 65535 and then -1, so the negative
// counts and offsets the callers check for come out negative here too.
int Short(const std::uint8_t* At) {
  int Value = At[0] | (At[1] << 8);
  return Value >= 0x8000 ? Value - 0x10000 : Value;
}

// Little-endian 32-bit value; the final cast turns a set top bit into a negative number.
std::int32_t Long(const std::uint8_t* At) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(At[0]) | (static_cast<std::uint32_t>(At[1]) << 8) |
                                   (static_cast<std::uint32_t>(At[2]) << 16) |
                                   (static_cast<std::uint32_t>(At[3]) << 24));
}

// The standard string capabilities that hold the sequences of the keys the
// program knows (kdch1, kcud1, kf1, kf10, kf2-kf9, khome, kich1, kcub1, knp,
// kpp, kcuf1, kcuu1, kend), by their place in the compiled entry, and the key
// each one sends.
struct KeyCapability {
  int Index;
  keys::NamedKey Key;
};
// ParseTerminfo skips any index at or beyond the entry's own string count.
constexpr KeyCapability KeyCapabilities[] = {
    {59, keys::NamedKey::Delete}, {61, keys::NamedKey::Down},   {66, keys::NamedKey::F1},   {67, keys::NamedKey::F10},
    {68, keys::NamedKey::F2},     {69, keys::NamedKey::F3},     {70, keys::NamedKey::F4},   {71, keys::NamedKey::F5},
    {72, keys::NamedKey::F6},     {73, keys::NamedKey::F7},     {74, keys::NamedKey::F8},   {75, keys::NamedKey::F9},
    {76, keys::NamedKey::Home},   {77, keys::NamedKey::Insert}, {79, keys::NamedKey::Left}, {81, keys::NamedKey::PgDn},
    {82, keys::NamedKey::PgUp},   {83, keys::NamedKey::Right},  {87, keys::NamedKey::Up},   {164, keys::NamedKey::End},
};
// The colour count's place among the numbers; it is read only when the entry has more numbers than
// this.
constexpr int MaxColoursIndex = 13;

// A string at Offset in a table of Size bytes, or empty when it runs off the end.
std::string_view StringAt(const std::uint8_t* Table, int Size, int Offset) {
  // A negative offset, an offset past the table, or a string with no terminator inside the table
  // all give an empty view, so no read leaves the table.
  if (Offset < 0 || Offset >= Size) return {};
  const void* End = std::memchr(Table + Offset, 0, static_cast<std::size_t>(Size - Offset));
  if (End == nullptr) return {};
  return {reinterpret_cast<const char*>(Table + Offset),
          static_cast<std::size_t>(static_cast<const std::uint8_t*>(End) - (Table + Offset))};
}

}  // namespace

TerminfoFacts ParseTerminfo(const std::uint8_t* Data, std::size_t Length) {
  TerminfoFacts Facts;
  // The header is six 16-bit values.
  if (Length < 12) return Facts;
  int Magic = Short(Data);
  if (Magic != 0432 && Magic != 01036) return Facts;
  // Only the number width differs between the two magic formats.
  int NumberSize = Magic == 01036 ? 4 : 2;
  int NamesSize = Short(Data + 2), BoolCount = Short(Data + 4), NumberCount = Short(Data + 6);
  int StringCount = Short(Data + 8), TableSize = Short(Data + 10);
  if (NamesSize < 0 || BoolCount < 0 || NumberCount < 0 || StringCount < 0 || TableSize < 0) return Facts;
  // Names and booleans take one byte each, and the numbers start on an even offset: 12 + 25 + 38 =
  // 75 is rounded up to 76.
  std::size_t At = 12 + static_cast<std::size_t>(NamesSize + BoolCount);
  if (At % 2 != 0) ++At;
  std::size_t Numbers = At;
  At += static_cast<std::size_t>(NumberCount * NumberSize);
  std::size_t Strings = At;
  At += static_cast<std::size_t>(StringCount * 2);
  std::size_t Table = At;
  At += static_cast<std::size_t>(TableSize);
  // Every section must fit inside Length before any of it is read; only then is Found set.
  if (At > Length) return Facts;
  Facts.Found = true;

  auto NumberAt = [&](std::size_t Base, int Index) {
    const std::uint8_t* Place = Data + Base + static_cast<std::size_t>(Index * NumberSize);
    return NumberSize == 4 ? Long(Place) : Short(Place);
  };
  // Colours stays -1 when the entry has too few numbers.
  if (NumberCount > MaxColoursIndex) Facts.Colours = NumberAt(Numbers, MaxColoursIndex);
  // 0x1000000 is 256 × 256 × 256.
  if (Facts.Colours >= 0x1000000) Facts.DirectColour = true;
  for (const KeyCapability& Key : KeyCapabilities) {
    if (Key.Index >= StringCount) continue;
    std::string_view Sequence = StringAt(Data + Table, TableSize, Short(Data + Strings + Key.Index * 2));
    // Only sequences that begin with Escape are registered.
    if (!Sequence.empty() && Sequence[0] == '\x1b') AddKeySequence(Sequence, Key.Key);
  }

  // The extended part, where "RGB" lives: counts, values, then the names
  // behind the string values, each name in the order bools, numbers, strings.
  if (At % 2 != 0) ++At;
  // The extended header is five 16-bit values; the fourth is not used here.
  if (At + 10 > Length) return Facts;
  int ExtBools = Short(Data + At), ExtNumbers = Short(Data + At + 2), ExtStrings = Short(Data + At + 4);
  int ExtTableSize = Short(Data + At + 8);
  if (ExtBools < 0 || ExtNumbers < 0 || ExtStrings < 0 || ExtTableSize < 0) return Facts;
  At += 10;
  std::size_t ExtBoolsAt = At;
  At += static_cast<std::size_t>(ExtBools);
  if (At % 2 != 0) ++At;
  std::size_t ExtNumbersAt = At;
  At += static_cast<std::size_t>(ExtNumbers * NumberSize);
  std::size_t ExtOffsets = At;
  int NameCount = ExtBools + ExtNumbers + ExtStrings;
  // After the offsets of the string values comes one offset for each name, across all three kinds.
  At += static_cast<std::size_t>((ExtStrings + NameCount) * 2);
  std::size_t ExtTable = At;
  if (At + static_cast<std::size_t>(ExtTableSize) > Length) return Facts;
  const std::uint8_t* ExtData = Data + ExtTable;
  // The names start where the last string value ends.
  int NamesStart = 0;
  // The names begin just past the last string value's terminator. With values "abc" at 0 and "" at
  // 4, the loop gives 4 and then 5, so NamesStart is 5.
  for (int i = 0; i < ExtStrings; ++i) {
    int Offset = Short(Data + ExtOffsets + i * 2);
    std::string_view Value = StringAt(ExtData, ExtTableSize, Offset);
    if (Offset >= 0 && !Value.empty() && Offset + static_cast<int>(Value.size()) + 1 > NamesStart) {
      NamesStart = Offset + static_cast<int>(Value.size()) + 1;
    } else if (Offset >= 0 && Value.empty() && Offset + 1 > NamesStart && Offset < ExtTableSize) {
      NamesStart = Offset + 1;
    }
  }
  for (int i = 0; i < NameCount; ++i) {
    // Name offsets count from NamesStart, not from the start of the table.
    int NameOffset = Short(Data + ExtOffsets + static_cast<std::size_t>((ExtStrings + i) * 2));
    std::string_view Name = StringAt(ExtData + NamesStart, ExtTableSize - NamesStart, NameOffset);
    if (Name != "RGB") continue;
    // RGB counts when it is a true boolean, a positive number, or any string.
    if (i < ExtBools) {
      Facts.DirectColour = Facts.DirectColour || Data[ExtBoolsAt + static_cast<std::size_t>(i)] == 1;
    } else if (i < ExtBools + ExtNumbers) {
      Facts.DirectColour = Facts.DirectColour || NumberAt(ExtNumbersAt, i - ExtBools) > 0;
    } else {
      Facts.DirectColour = true;
    }
  }
  return Facts;
}

TerminfoFacts ReadTerminfo(std::string_view TermName) {
  // With no '/' the name cannot leave the searched directory, and with at most 128 bytes the path
  // fits: 3800 + 4 + 128 stays under 4096, and the zeroed buffer supplies the terminator.
  if (TermName.empty() || TermName.size() > 128 || TermName.find('/') != std::string_view::npos) return {};
  const char* Home = std::getenv("HOME");
  const char* Own = std::getenv("TERMINFO");
  // Searched in this order: TERMINFO, ~/.terminfo, then the system directories. The first file
  // that reads wins.
  const char* Places[] = {Own, nullptr, "/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  std::array<char, 4096> HomePlace{};
  if (Home != nullptr && std::strlen(Home) < HomePlace.size() - 16) {
    std::strcpy(HomePlace.data(), Home);
    std::strcat(HomePlace.data(), "/.terminfo");
    Places[1] = HomePlace.data();
  }
  for (const char* Place : Places) {
    if (Place == nullptr || std::strlen(Place) > 3800) continue;
    // Entries sit under their first letter, or its hexadecimal code on some systems.
    for (int Form = 0; Form < 2; ++Form) {
      std::array<char, 4096> Path{};
      std::strcpy(Path.data(), Place);
      std::size_t Length = std::strlen(Path.data());
      Path[Length++] = '/';
      if (Form == 0) {
        Path[Length++] = TermName[0];
      } else {
        constexpr char Hex[] = "0123456789abcdef";
        // 'x' (0x78) gives the directory "78".
        Path[Length++] = Hex[(static_cast<unsigned char>(TermName[0]) >> 4) & 15];
        Path[Length++] = Hex[static_cast<unsigned char>(TermName[0]) & 15];
      }
      Path[Length++] = '/';
      std::memcpy(Path.data() + Length, TermName.data(), TermName.size());
      int File = ::open(Path.data(), O_RDONLY | O_CLOEXEC);
      if (File < 0) continue;
      // One read fills the buffer. A longer entry is cut short and then fails the parser's length
      // checks, and an empty read moves on to the next path.
      ssize_t Read = ::read(File, EntryBuffer.data(), EntryBuffer.size());
      ::close(File);
      if (Read > 0) return ParseTerminfo(EntryBuffer.data(), static_cast<std::size_t>(Read));
    }
  }
  return {};
}

}  // namespace terminal
