/*
 * Checks the terminal backend's key decoding. DecodeKey turns terminal bytes into a PC key, as a
 * character and scan code, together with a match kind: Complete, Partial while more bytes may
 * follow, None for bytes to drop, or Reply for the terminal's own answers. It also gives a length
 * to consume. DecodeTimedOut settles the bytes left once input has stopped, such as a lone Escape
 * or a sequence cut short. SentKeys drives both the full-sequence test and the prefix test. The
 * last tests cover added terminfo sequences and the PcKeyOf tables used by backends that receive
 * named keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "display/KeyCodes.h"
#include "display/terminal/Keys.h"
#include "tests/support/AllocationCounter.h"

namespace {

using terminal::DecodedKey;
using terminal::DecodeKey;
using terminal::KeyMatch;
using namespace keys;

// The length comes from the view, so an embedded NUL byte is counted.
DecodedKey Decode(std::string_view Bytes) {
  return DecodeKey(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
}

DecodedKey TimedOut(std::string_view Bytes) {
  return terminal::DecodeTimedOut(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
}

// Char 0 marks an extended key. For a character with Scan 0, the scan code is not checked.
struct SentKey {
  const char* Terminal;
  std::string_view Bytes;
  std::uint8_t Char;
  std::uint8_t Scan;  // checked for extended keys, and for characters where it is not 0
};

// What real terminals send, byte for byte, and what a PC's keyboard service
// gives for the same keys.
// clang-format off
constexpr SentKey SentKeys[] = {
    // The keys the program acts on.
    {"xterm", "\x1b[A", 0, KeyUp},             {"xterm", "\x1b[B", 0, KeyDown},
    {"xterm", "\x1b[C", 0, KeyRight},          {"xterm", "\x1b[D", 0, KeyLeft},
    {"xterm", "\x1b[H", 0, KeyHome},           {"xterm", "\x1b[F", 0, KeyEnd},
    {"xterm", "\x1b[2~", 0, KeyInsert},        {"xterm", "\x1b[3~", 0, KeyDelete},
    {"xterm", "\x1b[5~", 0, KeyPgUp},          {"xterm", "\x1b[6~", 0, KeyPgDn},
    {"xterm", "\x1bOP", 0, 59},                {"xterm", "\x1bOS", 0, 62},
    {"xterm", "\x1b[15~", 0, 63},              {"xterm", "\x1b[21~", 0, 68},
    {"xterm app", "\x1bOA", 0, KeyUp},         {"xterm app", "\x1bOD", 0, KeyLeft},
    {"xterm app", "\x1bOH", 0, KeyHome},       {"xterm app", "\x1bOF", 0, KeyEnd},
    {"xterm app", "\x1bOM", 13, ScanEnter},    {"rxvt", "\x1b[7~", 0, KeyHome},
    {"rxvt", "\x1b[8~", 0, KeyEnd},            {"rxvt", "\x1b[11~", 0, 59},
    {"rxvt", "\x1b[14~", 0, 62},               {"linux", "\x1b[[A", 0, 59},
    {"linux", "\x1b[[E", 0, 63},               {"linux", "\x1b[1~", 0, KeyHome},
    {"linux", "\x1b[4~", 0, KeyEnd},           {"tmux", "\x1b[1~", 0, KeyHome},
    {"screen", "\x1b[4~", 0, KeyEnd},          {"VTE", "\x1bOH", 0, KeyHome},
    {"Konsole", "\x1b[F", 0, KeyEnd},          {"kitty", "\x1b[27u", 27, ScanEscape},
    {"kitty", "\x1b[57414u", 13, ScanEnter},   {"kitty", "\x1b[13~", 0, 61},
    {"any", "\r", 13, ScanEnter},              {"any", "\x7f", 8, ScanBackspace},
    {"any", "\b", 8, ScanBackspace},           {"any", "\t", 9, ScanTab},
    {"any", "H", 'H', 0},                      {"any", "\x04", 4, 0},
    {"any", "\x03", 0, 0},                     {"kitty", "\x1b[99;5u", 0, 0},  // Ctrl-C: break
    {"utf-8", "\xc3\xa9", 0x82, 0},            {"utf-8", "\xe2\x96\x91", 0xB0, 0},
    // Shift, Ctrl and Alt with the function keys.
    {"xterm", "\x1b[1;2P", 0, 84},             {"xterm", "\x1b[1;2S", 0, 87},
    {"xterm", "\x1b[15;2~", 0, 88},            {"xterm", "\x1b[21;2~", 0, 93},
    {"xterm", "\x1b[1;5P", 0, 94},             {"xterm", "\x1b[21;5~", 0, 103},
    {"xterm", "\x1b[1;3P", 0, 104},            {"xterm", "\x1b[21;3~", 0, 113},
    {"xterm old", "\x1bO2P", 0, 84},           {"xterm old", "\x1bO5Q", 0, 95},
    {"rxvt", "\x1b[11^", 0, 94},               {"linux", "\x1b[25~", 0, 84},
    {"xterm", "\x1b[23~", 0, 133},             {"xterm", "\x1b[24~", 0, 134},
    {"xterm", "\x1b[23;2~", 0, 135},           {"xterm", "\x1b[24;2~", 0, 136},
    {"xterm", "\x1b[23;5~", 0, 137},           {"xterm", "\x1b[24;5~", 0, 138},
    {"xterm", "\x1b[23;3~", 0, 139},           {"xterm", "\x1b[24;3~", 0, 140},
    // Ctrl with the grey keys.
    {"xterm", "\x1b[1;5D", 0, 115},            {"xterm", "\x1b[1;5C", 0, 116},
    {"xterm", "\x1b[1;5F", 0, 117},            {"xterm", "\x1b[6;5~", 0, 118},
    {"xterm", "\x1b[1;5H", 0, 119},            {"xterm", "\x1b[5;5~", 0, 132},
    {"xterm", "\x1b[1;5A", 0, 141},            {"xterm", "\x1b[1;5B", 0, 145},
    {"xterm", "\x1b[2;5~", 0, 146},            {"xterm", "\x1b[3;5~", 0, 147},
    {"rxvt", "\x1b[7^", 0, 119},               {"rxvt", "\x1b[8^", 0, 117},
    {"rxvt", "\x1bOa", 0, 141},                {"rxvt", "\x1bOd", 0, 115},
    // Alt with the grey keys.
    {"xterm", "\x1b[1;3H", 0, 151},            {"xterm", "\x1b[1;3A", 0, 152},
    {"xterm", "\x1b[5;3~", 0, 153},            {"xterm", "\x1b[1;3D", 0, 155},
    {"xterm", "\x1b[1;3C", 0, 157},            {"xterm", "\x1b[1;3F", 0, 159},
    {"xterm", "\x1b[1;3B", 0, 160},            {"xterm", "\x1b[6;3~", 0, 161},
    {"xterm", "\x1b[2;3~", 0, 162},            {"xterm", "\x1b[3;3~", 0, 163},
    {"rxvt", "\x1b\x1b[A", 0, 152},            {"rxvt", "\x1b\x1b[6~", 0, 161},
    {"Windows Terminal", "\x1b[1;3B", 0, 160},
    // Shift with the cursor keys is the plain key.
    {"xterm", "\x1b[1;2H", 0, KeyHome},        {"xterm", "\x1b[1;2A", 0, KeyUp},
    {"xterm", "\x1b[6;2~", 0, KeyPgDn},        {"rxvt", "\x1b[a", 0, KeyUp},
    {"rxvt", "\x1b[7$", 0, KeyHome},
    // Alt with letters and digits, as terminals that send Alt as Escape do, and as kitty does.
    {"xterm", "\x1bq", 0, 16},                 {"xterm", "\x1bp", 0, 25},
    {"xterm", "\x1b" "a", 0, 30},                 {"xterm", "\x1bl", 0, 38},
    {"xterm", "\x1bz", 0, 44},                 {"xterm", "\x1bx", 0, 45},
    {"xterm", "\x1bm", 0, 50},                 {"xterm", "\x1bX", 0, 45},
    {"xterm", "\x1b" "1", 0, 120},             {"xterm", "\x1b" "9", 0, 128},
    {"xterm", "\x1b" "0", 0, 129},             {"xterm", "\x1b-", 0, 130},
    {"xterm", "\x1b=", 0, 131},                {"kitty", "\x1b[120;3u", 0, 45},
    {"kitty", "\x1b[97;4u", 0, 30},            {"kitty", "\x1b[49;3u", 0, 120},
    // Enter, Escape, Backspace and Tab with modifiers.
    {"st", "\n", 10, ScanEnter},               {"kitty", "\x1b[13;5u", 10, ScanEnter},
    {"kitty", "\x1b[13;2u", 13, ScanEnter},    {"xterm", "\x1b\r", 0, ScanEnter},
    {"kitty", "\x1b[27;3u", 0, ScanEscape},    {"xterm", "\x1b[Z", 0, ScanTab},
    {"kitty", "\x1b[100;5u", 4, 32},           {"kitty", "\x1b[127;3u", 0, ScanBackspace},
};
// clang-format on

TEST(KeyDecoding, RealTerminalSequencesGiveThePcKeys) {
  // The trace leaves out the first byte, often Escape, to keep it printable. Length must cover the
  // whole sequence, so nothing is left over. Ctrl-C entries expect Char 0 and Scan 0, which the
  // table marks as break.
  for (const SentKey& Sent : SentKeys) {
    DecodedKey Found = Decode(Sent.Bytes);
    SCOPED_TRACE(std::string(Sent.Terminal) + " " + std::string(Sent.Bytes.substr(1)));
    ASSERT_EQ(Found.Match, KeyMatch::Complete);
    EXPECT_EQ(Found.Length, Sent.Bytes.size());
    EXPECT_EQ(Found.Key.Char, Sent.Char);
    if (Sent.Char == 0 || Sent.Scan != 0) {
      EXPECT_EQ(Found.Key.Scan, Sent.Scan);
    }
  }
}

// Every shorter prefix of each listed sequence must be Partial, so the decoder may not settle
// early. For example, "\x1b[1" has to wait because "\x1b[1~" or "\x1b[1;5P" may follow. Decoding
// must also allocate nothing.
TEST(KeyDecoding, EveryProperPrefixWaitsForMore) {
  allocations::Watch Watch;
  for (const SentKey& Sent : SentKeys) {
    for (std::size_t Length = 1; Length < Sent.Bytes.size(); ++Length) {
      EXPECT_EQ(Decode(Sent.Bytes.substr(0, Length)).Match, KeyMatch::Partial) << Sent.Terminal << " cut at " << Length;
    }
  }
  EXPECT_EQ(Watch.Made(), 0u);
}

// Until the timeout, Escape alone stays Partial.
TEST(KeyDecoding, LoneEscapeIsEscapeOnlyOnceTheTimeoutHasPassed) {
  EXPECT_EQ(Decode("\x1b").Match, KeyMatch::Partial);
  DecodedKey Lone = TimedOut("\x1b");
  EXPECT_EQ(Lone.Match, KeyMatch::Complete);
  EXPECT_EQ(Lone.Key.Char, 27);
  // Escape with '[' or 'O' and nothing after them is Alt with that key:
  // Alt+O is an extended key, Alt+[ one the keyboard service drops.
  DecodedKey AltO = TimedOut("\x1bO");
  EXPECT_EQ(AltO.Match, KeyMatch::Complete);
  // Alt+O follows the letter rows: 'o' is ninth in "qwertyuiop", which starts at 16, so its code
  // is 24.
  EXPECT_EQ(AltO.Key.Scan, 24);
  EXPECT_EQ(TimedOut("\x1b[").Match, KeyMatch::None);
  // Alt+Escape.
  DecodedKey AltEscape = TimedOut("\x1b\x1b");
  EXPECT_EQ(AltEscape.Length, 2u);
  EXPECT_EQ(AltEscape.Key.Scan, ScanEscape);
  // A sequence cut short is dropped whole rather than read as Escape.
  DecodedKey Cut = TimedOut("\x1b[1;5");
  EXPECT_EQ(Cut.Match, KeyMatch::None);
  EXPECT_EQ(Cut.Length, 5u);
}

// Length stops at the end of the first key, leaving 'q' for the next call. Alt+X gives 45, one
// past z at 44.
TEST(KeyDecoding, KeysRunTogetherComeOneAtATime) {
  DecodedKey First = Decode("\x1b[Aq");
  EXPECT_EQ(First.Length, 3u);
  EXPECT_EQ(First.Key.Scan, KeyUp);
  DecodedKey Alt = Decode("\x1bxq");
  EXPECT_EQ(Alt.Length, 2u);
  EXPECT_EQ(Alt.Key.Scan, 45);
}

// Each case ends in 'x', and Length counts the bytes to skip before it, so the 'x' is always left
// for the next call. For example, "\x1b[>1;2c" is 7 bytes. A three-byte character and lone 0x80 or
// NUL bytes are dropped the same way.
TEST(KeyDecoding, UnknownSequencesDroppedCombinationsAndForeignCharactersAreDroppedWhole) {
  struct Case {
    std::string_view Bytes;
    std::size_t Dropped;
  };
  // clang-format off
  constexpr Case Cases[] = {
      {"\x1b[99~x", 5},           {"\x1b[1;5yx", 6},     {"\xe4\xb8\xadx", 3}, {"\x80x", 1},
      {std::string_view("\0x", 2), 1},
      {"\x1b[x", 3},              // Alt+[ then x, or nothing a keyboard sends
      {"\x1b;x", 2},              // Alt with a key that has no code of its own
      {"\x1b\x01x", 2},           // Ctrl+Alt+A
      {"\x1b[>1;2cx", 7},         // an answer to a question this program never asks
  };
  // clang-format on
  for (const Case& Each : Cases) {
    DecodedKey Found = Decode(Each.Bytes);
    SCOPED_TRACE(std::string(Each.Bytes.substr(1)));
    EXPECT_EQ(Found.Match, KeyMatch::None);
    EXPECT_EQ(Found.Length, Each.Dropped);
  }
}

// For a Reply, Key.Char holds the answer's last byte, 'u' or 'c', so the caller can tell which
// answer came. Length covers the whole answer, 5 for "\x1b[?1u".
TEST(KeyDecoding, TheTerminalsAnswersAreToldFromKeys) {
  DecodedKey Flags = Decode("\x1b[?1u");
  EXPECT_EQ(Flags.Match, KeyMatch::Reply);
  EXPECT_EQ(Flags.Key.Char, 'u');
  EXPECT_EQ(Flags.Length, 5u);
  DecodedKey Attributes = Decode("\x1b[?62;22c");
  EXPECT_EQ(Attributes.Match, KeyMatch::Reply);
  EXPECT_EQ(Attributes.Key.Char, 'c');
}

// Before it is added the sequence is unknown. Once added, its prefix is Partial and the whole is
// Complete as F10. Clearing the sequences again at the end means no other test sees the added
// entry.
TEST(KeyDecoding, TerminfoSequencesAreKnownToo) {
  terminal::ClearKeySequences();
  EXPECT_EQ(Decode("\x1b[200q").Match, KeyMatch::None);
  ASSERT_TRUE(terminal::AddKeySequence("\x1b[200q", NamedKey::F10));
  EXPECT_EQ(Decode("\x1b[200").Match, KeyMatch::Partial);
  DecodedKey Found = Decode("\x1b[200q");
  EXPECT_EQ(Found.Match, KeyMatch::Complete);
  EXPECT_EQ(Found.Key.Scan, KeyF10);
  terminal::ClearKeySequences();
}

// The shared table itself, for the backends that hand it keys and modifiers
// rather than bytes.
TEST(PcKeyTable, ModifiersGiveTheKeyboardServicesCodes) {
  // F1 is 59 and F10 is 68. Shift adds 25 (93), Ctrl adds 35 (F1 gives 94) and Alt adds 45 (F10
  // gives 113). Shift with Home gives plain Home, 71. When Alt is held with other modifiers, Alt
  // decides.
  struct Case {
    NamedKey Key;
    std::uint8_t Modifiers;
    std::uint8_t Char, Scan;
  };
  // clang-format off
  constexpr Case Cases[] = {
      {NamedKey::F1, 0, 0, 59},          {NamedKey::F10, ModShift, 0, 93},  {NamedKey::F1, ModCtrl, 0, 94},
      {NamedKey::F10, ModAlt, 0, 113},   {NamedKey::F11, 0, 0, 133},        {NamedKey::F12, ModAlt, 0, 140},
      {NamedKey::Home, ModShift, 0, 71}, {NamedKey::Home, ModCtrl, 0, 119}, {NamedKey::PgUp, ModCtrl, 0, 132},
      {NamedKey::Up, ModCtrl, 0, 141},   {NamedKey::Down, ModCtrl, 0, 145}, {NamedKey::Delete, ModAlt, 0, 163},
      {NamedKey::Enter, ModCtrl, 10, 28}, {NamedKey::KeypadEnter, 0, 13, 28},
      {NamedKey::Up, ModAlt | ModCtrl | ModShift, 0, 152},  // Alt wins
  };
  // clang-format on
  for (const Case& Each : Cases) {
    std::optional<platform::Key> Found = PcKeyOf(Each.Key, Each.Modifiers);
    ASSERT_TRUE(Found.has_value()) << static_cast<int>(Each.Key);
    EXPECT_EQ(Found->Char, Each.Char) << static_cast<int>(Each.Key);
    EXPECT_EQ(Found->Scan, Each.Scan) << static_cast<int>(Each.Key);
  }
  // Centre has no code with Alt, so PcKeyOf returns nothing.
  EXPECT_FALSE(PcKeyOf(NamedKey::Centre, ModAlt).has_value());
  // Letters: Alt gives Q 16 to M 50 in keyboard order, Ctrl the control codes.
  constexpr std::string_view Rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  // Alt counts up along each row: q is 16 to p 25, a is 30 to l 38, z is 44 to m 50. Ctrl gives 1
  // for a up to 26 for z.
  constexpr std::uint8_t RowStarts[] = {16, 30, 44};
  for (int Row = 0; Row < 3; ++Row) {
    for (std::size_t i = 0; i < Rows[Row].size(); ++i) {
      auto Letter = static_cast<std::uint8_t>(Rows[Row][i]);
      EXPECT_EQ(PcKeyOfCharacter(Letter, ModAlt)->Scan, RowStarts[Row] + i) << Letter;
      EXPECT_EQ(PcKeyOfCharacter(Letter, ModCtrl)->Char, Letter - 'a' + 1) << Letter;
    }
  }
  // '!' has no Alt code, while with no modifier it stays itself.
  EXPECT_FALSE(PcKeyOfCharacter('!', ModAlt).has_value());
  EXPECT_EQ(PcKeyOfCharacter('!', 0)->Char, '!');
}

}  // namespace
