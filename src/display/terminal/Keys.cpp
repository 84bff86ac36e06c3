#include "display/terminal/Keys.h"

#include <array>
#include <cstring>
#include <optional>
#include <span>

#include "core/Glyphs.h"
#include "core/Utf8.h"

namespace terminal {
namespace {

using keys::ModAlt;
using keys::ModCtrl;
using keys::ModShift;
using keys::NamedKey;

constexpr std::uint8_t Escape = 0x1B;
constexpr std::size_t MaxAddedSequences = 32;
constexpr std::size_t MaxSequenceLength = 15;
// A control sequence still without its final byte after this many bytes is
// nothing a keyboard sends: it is dropped rather than waited on.
constexpr std::size_t LongestControlSequence = 32;

struct AddedSequence {
  std::array<char, MaxSequenceLength> Bytes;
  std::uint8_t Length;
  NamedKey Key;
};

struct KeyTables {
  std::array<AddedSequence, MaxAddedSequences> Added{};
  std::size_t AddedCount = 0;
};

KeyTables Tables;

struct FixedSequence {
  std::string_view Bytes;
  NamedKey Key;
};

// The Linux console's F1 to F5, the one family of key sequences that the
// grammar of control sequences below does not describe.
constexpr FixedSequence ConsoleSequences[] = {
    {"\x1b[[A", NamedKey::F1}, {"\x1b[[B", NamedKey::F2}, {"\x1b[[C", NamedKey::F3},
    {"\x1b[[D", NamedKey::F4}, {"\x1b[[E", NamedKey::F5},
};

constexpr DecodedKey Nothing(std::size_t Length) { return {KeyMatch::None, Length, {}}; }
constexpr DecodedKey NeedMore(std::size_t Length) { return {KeyMatch::Partial, Length, {}}; }
constexpr DecodedKey Break(std::size_t Length) { return {KeyMatch::Complete, Length, {0, 0}}; }

// A key the keyboard service delivers, or drops: then its bytes are dropped too.
DecodedKey Deliver(std::optional<platform::Key> Key, std::size_t Length) {
  if (!Key) return Nothing(Length);
  return {KeyMatch::Complete, Length, *Key};
}

DecodedKey Named(NamedKey Key, std::uint8_t Modifiers, std::size_t Length) {
  return Deliver(keys::PcKeyOf(Key, Modifiers), Length);
}

enum class Prefix : std::uint8_t { Equal, Longer, Shorter, Differ };

// Bytes against a known sequence: the same, a prefix of it, or it a prefix of Bytes.
Prefix Compare(const std::uint8_t* Bytes, std::size_t Length, std::string_view Known) {
  std::size_t Common = Length < Known.size() ? Length : Known.size();
  if (std::memcmp(Bytes, Known.data(), Common) != 0) return Prefix::Differ;
  if (Length == Known.size()) return Prefix::Equal;
  return Length < Known.size() ? Prefix::Shorter : Prefix::Longer;
}

// The three-way match against the terminal's own sequences and the console's;
// the longest complete match wins.
DecodedKey MatchTables(const std::uint8_t* Bytes, std::size_t Length) {
  DecodedKey Best = Nothing(0);
  bool Partial = false;
  auto Consider = [&](std::string_view Known, NamedKey Key) {
    switch (Compare(Bytes, Length, Known)) {
      case Prefix::Shorter:
        Partial = true;
        break;
      case Prefix::Equal:
      case Prefix::Longer:
        if (Known.size() > Best.Length) Best = Named(Key, 0, Known.size());
        break;
      case Prefix::Differ:
        break;
    }
  };
  for (std::size_t i = 0; i < Tables.AddedCount; ++i) {
    const AddedSequence& Added = Tables.Added[i];
    Consider({Added.Bytes.data(), Added.Length}, Added.Key);
  }
  for (const FixedSequence& Known : ConsoleSequences) Consider(Known.Bytes, Known.Key);
  if (Best.Length == 0) return Partial ? NeedMore(Length) : Nothing(0);
  return Best;
}

// xterm's modifier parameter is 1 plus the bits Shift 1, Alt 2, Ctrl 4 and
// Meta 8 (kitty adds Super 8, Hyper 16, Meta 32, Caps Lock 64, Num Lock 128).
// Meta and Super count as Alt; the lock bits change nothing on a PC.
std::uint8_t ModifiersOf(unsigned Parameter) {
  if (Parameter < 2) return 0;
  unsigned Bits = Parameter - 1;
  std::uint8_t Modifiers = 0;
  if ((Bits & 1) != 0) Modifiers |= ModShift;
  if ((Bits & (2 | 8 | 32)) != 0) Modifiers |= ModAlt;
  if ((Bits & 4) != 0) Modifiers |= ModCtrl;
  return Modifiers;
}

// The key numbers of "CSI n ~": the vt220 editing keys and function keys,
// rxvt's Home and End, and the Linux console's Shift+F1 to F8.
std::optional<NamedKey> NumberedKey(unsigned Number, std::uint8_t& Modifiers) {
  // clang-format off
  switch (Number) {
    case 1: case 7: return NamedKey::Home;
    case 2: return NamedKey::Insert;
    case 3: return NamedKey::Delete;
    case 4: case 8: return NamedKey::End;
    case 5: return NamedKey::PgUp;
    case 6: return NamedKey::PgDn;
    case 11: case 12: case 13: case 14: case 15:
      return static_cast<NamedKey>(static_cast<unsigned>(NamedKey::F1) + Number - 11);
    case 17: case 18: case 19: case 20: case 21:
      return static_cast<NamedKey>(static_cast<unsigned>(NamedKey::F6) + Number - 17);
    case 23: return NamedKey::F11;
    case 24: return NamedKey::F12;
    default: break;
  }
  // clang-format on
  constexpr unsigned ShiftedFunctionKeys[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (unsigned i = 0; i < 8; ++i) {
    if (ShiftedFunctionKeys[i] == Number) {
      Modifiers |= ModShift;
      return static_cast<NamedKey>(static_cast<unsigned>(NamedKey::F1) + i);
    }
  }
  return std::nullopt;
}

// The final letters of "CSI 1;m X" and "SS3 X".
std::optional<NamedKey> LetteredKey(std::uint8_t Final) {
  // clang-format off
  switch (Final) {
    case 'A': return NamedKey::Up;
    case 'B': return NamedKey::Down;
    case 'C': return NamedKey::Right;
    case 'D': return NamedKey::Left;
    case 'H': return NamedKey::Home;
    case 'F': return NamedKey::End;
    case 'E': return NamedKey::Centre;
    case 'P': return NamedKey::F1;
    case 'Q': return NamedKey::F2;
    case 'R': return NamedKey::F3;
    case 'S': return NamedKey::F4;
    case 'M': return NamedKey::KeypadEnter;
    default: return std::nullopt;
  }
  // clang-format on
}

// rxvt's arrows with Shift ("CSI a") or Ctrl ("SS3 a").
std::optional<NamedKey> RxvtArrow(std::uint8_t Final) {
  // clang-format off
  switch (Final) {
    case 'a': return NamedKey::Up;
    case 'b': return NamedKey::Down;
    case 'c': return NamedKey::Right;
    case 'd': return NamedKey::Left;
    default: return std::nullopt;
  }
  // clang-format on
}

// A keypad key in application keypad mode ("SS3 j" to "SS3 y", "SS3 X") is its character.
std::uint8_t KeypadCharacter(std::uint8_t Final) {
  constexpr std::string_view Keypad = "*+,-./0123456789";
  if (Final >= 'j' && Final <= 'y') return static_cast<std::uint8_t>(Keypad[Final - 'j']);
  return Final == 'X' ? '=' : 0;
}

// The keys of kitty's keyboard protocol ("CSI code;m u") that are not plain characters.
struct CodedKey {
  unsigned Code;
  NamedKey Key;
};
// clang-format off
constexpr CodedKey CodedKeys[] = {
    {27, NamedKey::Escape},       {13, NamedKey::Enter},    {9, NamedKey::Tab},       {127, NamedKey::Backspace},
    {8, NamedKey::Backspace},     {57414, NamedKey::KeypadEnter}, {57417, NamedKey::Left}, {57418, NamedKey::Right},
    {57419, NamedKey::Up},        {57420, NamedKey::Down},  {57421, NamedKey::PgUp},  {57422, NamedKey::PgDn},
    {57423, NamedKey::Home},      {57424, NamedKey::End},   {57425, NamedKey::Insert}, {57426, NamedKey::Delete},
    {57427, NamedKey::Centre},
};
// clang-format on
constexpr unsigned KeypadDigitZero = 57399;
// Codes 57409 to 57415; 57414, keypad Enter, is in the table above.
constexpr std::array<std::uint8_t, 7> KeypadSymbols = {'.', '/', '*', '-', '+', 0, '='};

DecodedKey CodedKeyOf(unsigned Code, std::uint8_t Modifiers, std::size_t Length) {
  for (const CodedKey& Coded : CodedKeys) {
    if (Coded.Code == Code) return Named(Coded.Key, Modifiers, Length);
  }
  if (Code >= KeypadDigitZero && Code < KeypadDigitZero + 10) Code = '0' + (Code - KeypadDigitZero);
  if (Code >= KeypadDigitZero + 10 && Code < KeypadDigitZero + 10 + KeypadSymbols.size()) {
    Code = KeypadSymbols[Code - KeypadDigitZero - 10];
  }
  if (Code >= 0x20 && Code < 0x7F) {
    auto Character = static_cast<std::uint8_t>(Code);
    if ((Modifiers & ModShift) != 0 && Character >= 'a' && Character <= 'z') Character -= 32;
    std::uint8_t Held = Modifiers & static_cast<std::uint8_t>(ModAlt | ModCtrl);
    if (Held == ModCtrl && (Character == 'c' || Character == 'C')) return Break(Length);
    return Deliver(keys::PcKeyOfCharacter(Character, Held), Length);
  }
  if (Code >= 0x80 && (Modifiers & (ModAlt | ModCtrl)) == 0) {
    std::uint8_t Character = core::Cp437Of(static_cast<char32_t>(Code));
    if (Character != 0) return {KeyMatch::Complete, Length, {Character, 0}};
  }
  return Nothing(Length);
}

bool IsFinal(std::uint8_t Byte) { return Byte >= 0x40 && Byte <= 0x7E; }

// A control sequence ("ESC [ ..." or, with Ss3, "ESC O ...") as keyboards send
// them: parameters separated by ';' (kitty's ':' sub-parameters are passed
// over), then a final byte. Extra are the modifiers of a leading Escape.
DecodedKey ControlSequence(const std::uint8_t* Bytes, std::size_t Length, bool Ss3, std::uint8_t Extra) {
  constexpr std::size_t MostParameters = 4;
  std::array<unsigned, MostParameters> Parameters{};
  std::size_t Count = 0;
  std::size_t At = 2;
  std::uint8_t Private = 0;
  if (!Ss3 && At < Length && Bytes[At] >= '<' && Bytes[At] <= '?') Private = Bytes[At++];
  bool Malformed = false;
  bool InSubParameter = false;
  for (; At < Length; ++At) {
    std::uint8_t Byte = Bytes[At];
    if (Byte >= '0' && Byte <= '9') {
      if (Count == 0) Count = 1;
      unsigned& Value = Parameters[Count - 1];
      if (!InSubParameter && Value < 1'000'000) Value = Value * 10 + (Byte - '0');
    } else if (Byte == ';') {
      InSubParameter = false;
      if (Count == 0) Count = 1;
      if (Count == MostParameters)
        Malformed = true;
      else
        ++Count;
    } else if (Byte == ':') {
      InSubParameter = true;
    } else if (Byte >= 0x30 && Byte <= 0x3F) {
      Malformed = true;
    } else if (Byte >= 0x20 && Byte <= 0x2F && Byte != '$') {
      Malformed = true;  // intermediate bytes: no key sends them
    } else {
      break;
    }
  }
  if (At == Length) return Length <= LongestControlSequence ? NeedMore(Length) : Nothing(Length);
  std::uint8_t Final = Bytes[At];
  std::size_t SequenceLength = At + 1;
  if (!IsFinal(Final) && Final != '$') return Nothing(At);
  if (Malformed) return Nothing(SequenceLength);
  if (Private != 0) {
    // "CSI ? flags u" answers the keyboard-enhancement query and "CSI ? ... c"
    // the device-attributes request; other private sequences answer questions
    // this program never asks.
    if (Private == '?' && (Final == 'u' || Final == 'c')) return {KeyMatch::Reply, SequenceLength, {Final, 0}};
    return Nothing(SequenceLength);
  }
  std::uint8_t Modifiers = Extra;
  if (Ss3) {
    // "SS3 5 P": an old xterm's modifier stands alone.
    Modifiers |= ModifiersOf(Parameters[0]);
    if (std::optional<NamedKey> Key = LetteredKey(Final)) return Named(*Key, Modifiers, SequenceLength);
    if (std::optional<NamedKey> Key = RxvtArrow(Final)) return Named(*Key, Modifiers | ModCtrl, SequenceLength);
    std::uint8_t Character = KeypadCharacter(Final);
    if (Character != 0)
      return Deliver(keys::PcKeyOfCharacter(Character, Modifiers & (ModAlt | ModCtrl)), SequenceLength);
    return Nothing(SequenceLength);
  }
  Modifiers |= ModifiersOf(Parameters[1]);
  // clang-format off
  switch (Final) {
    case '~': case '^': case '$': case '@': {
      if (Final == '^' || Final == '@') Modifiers |= ModCtrl;  // rxvt's own modifier finals
      if (Final == '$' || Final == '@') Modifiers |= ModShift;
      std::optional<NamedKey> Key = NumberedKey(Parameters[0], Modifiers);
      return Key ? Named(*Key, Modifiers, SequenceLength) : Nothing(SequenceLength);
    }
    case 'u':
      return CodedKeyOf(Parameters[0], Modifiers, SequenceLength);
    case 'Z':
      return Named(NamedKey::Tab, Modifiers | ModShift, SequenceLength);
    default:
      break;
  }
  // clang-format on
  if (std::optional<NamedKey> Key = LetteredKey(Final); Key && Final != 'M')
    return Named(*Key, Modifiers, SequenceLength);
  if (std::optional<NamedKey> Key = RxvtArrow(Final)) return Named(*Key, Modifiers | ModShift, SequenceLength);
  return Nothing(SequenceLength);
}

// One UTF-8 character typed; those outside code page 437 are dropped.
DecodedKey DecodeUtf8(const std::uint8_t* Bytes, std::size_t Length) {
  const core::Utf8Character Found = core::DecodeUtf8(std::span(Bytes, Length));
  // clang-format off
  switch (Found.Result) {
    case core::Utf8Result::NeedMore: return NeedMore(Length);
    case core::Utf8Result::Invalid: return Nothing(Found.Length);
    case core::Utf8Result::Complete: break;
  }
  // clang-format on
  std::uint8_t Character = core::Cp437Of(Found.Code);
  if (Character == 0) return Nothing(Found.Length);
  return {KeyMatch::Complete, Found.Length, {Character, 0}};
}

// Single bytes: the ASCII keys and the control codes, with the scan codes a PC gives them.
DecodedKey SingleByteKey(std::uint8_t Byte) {
  // clang-format off
  switch (Byte) {
    case '\r': return Named(NamedKey::Enter, 0, 1);
    case '\n': return Named(NamedKey::Enter, ModCtrl, 1);  // what terminals that tell them apart send for Ctrl+Enter
    case 0x7F:
    case 0x08: return Named(NamedKey::Backspace, 0, 1);
    case '\t': return Named(NamedKey::Tab, 0, 1);
    case Escape: return Named(NamedKey::Escape, 0, 1);
    default: return {KeyMatch::Complete, 1, {Byte, 0}};
  }
  // clang-format on
}

// Escape and the byte after it, sent together: a terminal that sends Alt as
// a leading Escape means Alt with that key.
DecodedKey AltKey(const std::uint8_t* Bytes, std::size_t Length, bool TimedOut) {
  std::uint8_t Second = Bytes[1];
  if (Second >= 0x20 && Second < 0x7F) return Deliver(keys::PcKeyOfCharacter(Second, ModAlt), 2);
  // clang-format off
  switch (Second) {
    case '\r': return Named(NamedKey::Enter, ModAlt, 2);
    case '\n': return Named(NamedKey::Enter, ModAlt | ModCtrl, 2);
    case 0x7F:
    case 0x08: return Named(NamedKey::Backspace, ModAlt, 2);
    case '\t': return Named(NamedKey::Tab, ModAlt, 2);
    default: break;
  }
  // clang-format on
  if (Second < 0x20) return Nothing(2);  // Ctrl+Alt with a letter: the keyboard service drops it
  DecodedKey Character = DecodeUtf8(Bytes + 1, Length - 1);
  if (Character.Match == KeyMatch::Partial && !TimedOut) return NeedMore(Length);
  return Nothing(1 + Character.Length);
}

DecodedKey Decode(const std::uint8_t* Bytes, std::size_t Length, bool TimedOut) {
  std::uint8_t First = Bytes[0];
  if (First == 0x03) return Break(1);
  if (First == 0x00) return Nothing(1);  // {0, 0} would read as break
  if (First >= 0x80) {
    DecodedKey Found = DecodeUtf8(Bytes, Length);
    return Found.Match == KeyMatch::Partial && TimedOut ? Nothing(Length) : Found;
  }
  if (First != Escape) return SingleByteKey(First);
  if (Length == 1) return TimedOut ? SingleByteKey(Escape) : NeedMore(1);

  DecodedKey Listed = MatchTables(Bytes, Length);
  if (Listed.Match == KeyMatch::Complete) return Listed;
  bool ListedPartial = Listed.Match == KeyMatch::Partial && !TimedOut;
  std::uint8_t Second = Bytes[1];
  if (Second == '[' || Second == 'O') {
    DecodedKey Found = ControlSequence(Bytes, Length, Second == 'O', 0);
    if (Found.Match == KeyMatch::Partial || ListedPartial) {
      if (!TimedOut) return NeedMore(Length);
      // Nothing more came: Escape and the bracket or the O were typed as Alt with it.
      return Length == 2 ? AltKey(Bytes, Length, true) : Nothing(Length);
    }
    return Found;
  }
  if (Second == Escape) {
    // Alt with a key whose own sequence starts with Escape (rxvt, and Alt+Escape).
    if (Length > 2 && (Bytes[2] == '[' || Bytes[2] == 'O')) {
      DecodedKey Inner = ControlSequence(Bytes + 1, Length - 1, Bytes[2] == 'O', ModAlt);
      if (Inner.Match == KeyMatch::Partial && !TimedOut) return NeedMore(Length);
      if (Inner.Match == KeyMatch::Complete || Inner.Match == KeyMatch::None) {
        return {Inner.Match, Inner.Length + 1, Inner.Key};
      }
    }
    if (Length == 2 && !TimedOut) return NeedMore(Length);
    return Named(NamedKey::Escape, ModAlt, 2);
  }
  return AltKey(Bytes, Length, TimedOut);
}

}  // namespace

DecodedKey DecodeKey(const std::uint8_t* Bytes, std::size_t Length) { return Decode(Bytes, Length, false); }

DecodedKey DecodeTimedOut(const std::uint8_t* Bytes, std::size_t Length) { return Decode(Bytes, Length, true); }

bool AddKeySequence(std::string_view Sequence, NamedKey Key) {
  if (Tables.AddedCount == MaxAddedSequences || Sequence.size() < 2 || Sequence.size() > MaxSequenceLength) {
    return false;
  }
  AddedSequence& Added = Tables.Added[Tables.AddedCount++];
  std::memcpy(Added.Bytes.data(), Sequence.data(), Sequence.size());
  Added.Length = static_cast<std::uint8_t>(Sequence.size());
  Added.Key = Key;
  return true;
}

void ClearKeySequences() { Tables.AddedCount = 0; }

}  // namespace terminal
