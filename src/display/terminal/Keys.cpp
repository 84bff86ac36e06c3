#include "display/terminal/Keys.h"

#include <array>
#include <cstring>

#include "display/terminal/Glyphs.h"

namespace terminal {
namespace {

struct KeySequence {
  std::string_view Bytes;
  std::uint8_t Scan;
};

// What the common terminals send for the extended keys: xterm in normal and
// application cursor mode (VTE, Konsole and Windows Terminal send the same),
// rxvt, the Linux console, and the vt220 forms that tmux and screen use.
// CSI forms with a modifier parameter are reduced to these before the lookup.
constexpr KeySequence KnownSequences[] = {
    {"\x1b[A", scan::Up},      {"\x1b[B", scan::Down},    {"\x1b[C", scan::Right},
    {"\x1b[D", scan::Left},    {"\x1b[H", scan::Home},    {"\x1b[F", scan::End},
    {"\x1bOA", scan::Up},      {"\x1bOB", scan::Down},    {"\x1bOC", scan::Right},
    {"\x1bOD", scan::Left},    {"\x1bOH", scan::Home},    {"\x1bOF", scan::End},
    {"\x1b[1~", scan::Home},   {"\x1b[4~", scan::End},    {"\x1b[7~", scan::Home},
    {"\x1b[8~", scan::End},    {"\x1b[2~", scan::Insert}, {"\x1b[3~", scan::Delete},
    {"\x1b[5~", scan::PgUp},   {"\x1b[6~", scan::PgDn},   {"\x1bOP", scan::F1},
    {"\x1bOQ", scan::F1 + 1},  {"\x1bOR", scan::F1 + 2},  {"\x1bOS", scan::F1 + 3},
    {"\x1b[11~", scan::F1},    {"\x1b[12~", scan::F1 + 1}, {"\x1b[13~", scan::F1 + 2},
    {"\x1b[14~", scan::F1 + 3}, {"\x1b[15~", scan::F1 + 4}, {"\x1b[17~", scan::F1 + 5},
    {"\x1b[18~", scan::F1 + 6}, {"\x1b[19~", scan::F1 + 7}, {"\x1b[20~", scan::F1 + 8},
    {"\x1b[21~", scan::F1 + 9}, {"\x1b[[A", scan::F1},     {"\x1b[[B", scan::F1 + 1},
    {"\x1b[[C", scan::F1 + 2}, {"\x1b[[D", scan::F1 + 3}, {"\x1b[[E", scan::F1 + 4},
    {"\x1b[P", scan::F1},      {"\x1b[Q", scan::F1 + 1},  {"\x1b[R", scan::F1 + 2},
    {"\x1b[S", scan::F1 + 3},  {"\x1b[E", 76},  // keypad 5 in xterm
    {"\x1bOE", 76},            {"\x1bOM", scan::Enter},   // keypad Enter in application mode
};

constexpr std::size_t MaxAddedSequences = 32;
constexpr std::size_t MaxSequenceLength = 15;

struct AddedSequence {
  std::array<char, MaxSequenceLength> Bytes;
  std::uint8_t Length;
  std::uint8_t Scan;
};

struct KeyTables {
  std::array<AddedSequence, MaxAddedSequences> Added{};
  std::size_t AddedCount = 0;
};

KeyTables Tables;

constexpr platform::Key Extended(std::uint8_t Scan) { return {0, Scan}; }

enum class Prefix : std::uint8_t { Equal, Longer, Shorter, Differ };

// Bytes against a known sequence: the same, a prefix of it, or it a prefix of Bytes.
Prefix Compare(const std::uint8_t* Bytes, std::size_t Length, std::string_view Known) {
  std::size_t Common = Length < Known.size() ? Length : Known.size();
  if (std::memcmp(Bytes, Known.data(), Common) != 0) return Prefix::Differ;
  if (Length == Known.size()) return Prefix::Equal;
  return Length < Known.size() ? Prefix::Shorter : Prefix::Longer;
}

// The three-way match against both tables; the longest complete match wins.
DecodedKey MatchTables(const std::uint8_t* Bytes, std::size_t Length) {
  DecodedKey Best{KeyMatch::None, 0, {}};
  bool Partial = false;
  auto Consider = [&](std::string_view Known, std::uint8_t Scan) {
    switch (Compare(Bytes, Length, Known)) {
      case Prefix::Shorter:
        Partial = true;
        break;
      case Prefix::Equal:
      case Prefix::Longer:
        if (Known.size() > Best.Length) Best = {KeyMatch::Complete, Known.size(), Extended(Scan)};
        break;
      case Prefix::Differ:
        break;
    }
  };
  for (std::size_t i = 0; i < Tables.AddedCount; ++i) {
    const AddedSequence& Added = Tables.Added[i];
    Consider({Added.Bytes.data(), Added.Length}, Added.Scan);
  }
  for (const KeySequence& Known : KnownSequences) Consider(Known.Bytes, Known.Scan);
  // A complete match is taken at once: no sequence of the fixed table is the
  // start of another, so waiting for more could only delay the key.
  if (Best.Match == KeyMatch::None && Partial) return {KeyMatch::Partial, Length, {}};
  return Best;
}

bool IsParameter(std::uint8_t Byte) { return Byte >= 0x30 && Byte <= 0x3F; }
bool IsFinal(std::uint8_t Byte) { return Byte >= 0x40 && Byte <= 0x7E; }

// CSI and SS3 sequences with a modifier parameter ("ESC [ 1 ; 5 A",
// "ESC [ 5 ; 2 ~", "ESC O 5 P") name the same key as their plain forms.
DecodedKey MatchControlSequence(const std::uint8_t* Bytes, std::size_t Length) {
  std::size_t End = 2;
  while (End < Length && IsParameter(Bytes[End])) ++End;
  if (End == Length) {
    return Length <= MaxSequenceLength + 4 ? DecodedKey{KeyMatch::Partial, Length, {}}
                                           : DecodedKey{KeyMatch::None, Length, {}};
  }
  std::size_t SequenceLength = End + 1;
  std::uint8_t Final = Bytes[End];
  if (!IsFinal(Final)) return {KeyMatch::None, End, {}};
  // The first parameter, kept for "~" keys; a modifier after ';' is dropped.
  std::size_t FirstEnd = 2;
  while (FirstEnd < End && Bytes[FirstEnd] != ';') ++FirstEnd;
  std::array<std::uint8_t, MaxSequenceLength + 1> Plain{};
  std::size_t PlainLength = 0;
  Plain[PlainLength++] = 0x1B;
  Plain[PlainLength++] = Bytes[1];
  if (Final == '~') {
    if (FirstEnd - 2 > MaxSequenceLength - 4) return {KeyMatch::None, SequenceLength, {}};
    for (std::size_t i = 2; i < FirstEnd; ++i) Plain[PlainLength++] = Bytes[i];
  }
  Plain[PlainLength++] = Final;
  DecodedKey Found = MatchTables(Plain.data(), PlainLength);
  if (Found.Match == KeyMatch::Complete && Found.Length == PlainLength) {
    return {KeyMatch::Complete, SequenceLength, Found.Key};
  }
  return {KeyMatch::None, SequenceLength, {}};
}

// One UTF-8 character typed; those outside code page 437 are dropped.
DecodedKey DecodeUtf8(const std::uint8_t* Bytes, std::size_t Length) {
  std::uint8_t Lead = Bytes[0];
  std::size_t Needed = Lead >= 0xF0 ? 4 : Lead >= 0xE0 ? 3 : 2;
  if (Lead < 0xC2 || Lead > 0xF4) return {KeyMatch::None, 1, {}};
  char32_t Code = Lead & (Needed == 2 ? 0x1F : Needed == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < Needed; ++i) {
    if (i == Length) return {KeyMatch::Partial, Length, {}};
    if ((Bytes[i] & 0xC0) != 0x80) return {KeyMatch::None, i, {}};
    Code = (Code << 6) | (Bytes[i] & 0x3F);
  }
  std::uint8_t Character = Cp437Of(Code);
  if (Character == 0) return {KeyMatch::None, Needed, {}};
  return {KeyMatch::Complete, Needed, {Character, 0}};
}

// Single bytes: the ASCII keys and the control codes, with the scan codes a PC gives them.
platform::Key SingleByteKey(std::uint8_t Byte) {
  switch (Byte) {
    case 0x0D:
    case 0x0A:  // some terminals send LF for Enter
      return {13, scan::Enter};
    case 0x7F:
    case 0x08:
      return {8, scan::Backspace};
    case 0x09:
      return {9, scan::Tab};
    case 0x1B:
      return {27, scan::Escape};
    default:
      return {Byte, 0};
  }
}

}  // namespace

DecodedKey DecodeKey(const std::uint8_t* Bytes, std::size_t Length) {
  std::uint8_t First = Bytes[0];
  if (First == 0x03) return {KeyMatch::Complete, 1, {0, 0}};
  if (First == 0x00) return {KeyMatch::None, 1, {}};  // {0, 0} would read as break
  if (First >= 0x80) return DecodeUtf8(Bytes, Length);
  if (First != 0x1B) return {KeyMatch::Complete, 1, SingleByteKey(First)};
  if (Length == 1) return {KeyMatch::Partial, 1, {}};
  DecodedKey Found = MatchTables(Bytes, Length);
  if (Found.Match != KeyMatch::None) return Found;
  if (Bytes[1] == '[' || Bytes[1] == 'O') return MatchControlSequence(Bytes, Length);
  // Escape followed by something that starts no sequence: Escape was pressed on its own.
  return {KeyMatch::Complete, 1, SingleByteKey(0x1B)};
}

DecodedKey DecodeTimedOut(const std::uint8_t* Bytes, std::size_t Length) {
  DecodedKey Found = DecodeKey(Bytes, Length);
  if (Found.Match != KeyMatch::Partial) return Found;
  if (Bytes[0] == 0x1B) return {KeyMatch::Complete, 1, SingleByteKey(0x1B)};
  return {KeyMatch::None, Length, {}};  // a UTF-8 character cut short
}

bool AddKeySequence(std::string_view Sequence, std::uint8_t Scan) {
  if (Tables.AddedCount == MaxAddedSequences || Sequence.size() < 2 || Sequence.size() > MaxSequenceLength) {
    return false;
  }
  AddedSequence& Added = Tables.Added[Tables.AddedCount++];
  std::memcpy(Added.Bytes.data(), Sequence.data(), Sequence.size());
  Added.Length = static_cast<std::uint8_t>(Sequence.size());
  Added.Scan = Scan;
  return true;
}

void ClearKeySequences() { Tables.AddedCount = 0; }

}  // namespace terminal
