/*
 * Checks the terminal key decoder on raw bytes. DecodeKey reports whether the start of a buffer is
 * a complete key, a prefix needing more bytes, or bytes to drop, along with how many bytes it used
 * and the PC character and scan code. One table of sequences from real terminals drives both the
 * full-match test and the prefix test. The other tests cover the timed-out Escape, keys arriving
 * together, unknown input, and sequences added at run time, which live in shared state that
 * ClearKeySequences empties.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "display/terminal/Keys.h"
#include "tests/support/AllocationCounter.h"

namespace {

using terminal::DecodedKey;
using terminal::DecodeKey;
using terminal::KeyMatch;
namespace scan = terminal::scan;

// Passes the view's length along, so the bytes need not be null-terminated and an embedded NUL is
// decoded like any other byte.
DecodedKey Decode(std::string_view Bytes) {
  return DecodeKey(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
}

// One table row: the terminal it comes from (used only for the trace), the bytes it sends, and the
// expected character and scan code. A nonzero Char with Scan 0 is a plain character whose scan
// code goes unchecked.
struct SentKey {
  const char* Terminal;
  std::string_view Bytes;
  std::uint8_t Char;
  std::uint8_t Scan;
};

// What real terminals send, byte for byte.
constexpr SentKey SentKeys[] = {
    {"xterm", "\x1b[A", 0, scan::Up},          {"xterm", "\x1b[B", 0, scan::Down},
    {"xterm", "\x1b[C", 0, scan::Right},       {"xterm", "\x1b[D", 0, scan::Left},
    {"xterm", "\x1b[H", 0, scan::Home},        {"xterm", "\x1b[F", 0, scan::End},
    {"xterm", "\x1b[2~", 0, scan::Insert},     {"xterm", "\x1b[3~", 0, scan::Delete},
    {"xterm", "\x1b[5~", 0, scan::PgUp},       {"xterm", "\x1b[6~", 0, scan::PgDn},
    {"xterm", "\x1bOP", 0, 59},                {"xterm", "\x1bOS", 0, 62},
    {"xterm", "\x1b[15~", 0, 63},              {"xterm", "\x1b[21~", 0, 68},
    {"xterm app", "\x1bOA", 0, scan::Up},      {"xterm app", "\x1bOD", 0, scan::Left},
    {"xterm app", "\x1bOH", 0, scan::Home},    {"xterm app", "\x1bOF", 0, scan::End},
    {"xterm ctrl", "\x1b[1;5A", 0, scan::Up},  {"xterm shift", "\x1b[1;2H", 0, scan::Home},
    {"xterm shift", "\x1b[1;2P", 0, 59},       {"xterm ctrl", "\x1b[5;5~", 0, scan::PgUp},
    {"xterm shift", "\x1b[15;2~", 0, 63},      {"xterm old", "\x1bO5B", 0, scan::Down},
    {"rxvt", "\x1b[7~", 0, scan::Home},        {"rxvt", "\x1b[8~", 0, scan::End},
    {"rxvt", "\x1b[11~", 0, 59},               {"rxvt", "\x1b[14~", 0, 62},
    {"linux", "\x1b[[A", 0, 59},               {"linux", "\x1b[[E", 0, 63},
    {"linux", "\x1b[1~", 0, scan::Home},       {"linux", "\x1b[4~", 0, scan::End},
    {"tmux", "\x1b[1~", 0, scan::Home},        {"screen", "\x1b[4~", 0, scan::End},
    {"VTE", "\x1bOH", 0, scan::Home},          {"Konsole", "\x1b[F", 0, scan::End},
    {"Windows Terminal", "\x1b[2~", 0, scan::Insert}, {"Windows Terminal", "\x1b[1;3B", 0, scan::Down},
    {"any", "\r", 13, scan::Enter},            {"any", "\n", 13, scan::Enter},
    {"any", "\x7f", 8, scan::Backspace},       {"any", "\b", 8, scan::Backspace},
    {"any", "\t", 9, scan::Tab},               {"any", "H", 'H', 0},
    {"any", "\x04", 4, 0},                     {"any", "\x03", 0, 0},  // Ctrl-C: break
    {"utf-8", "\xc3\xa9", 0x82, 0},            {"utf-8", "\xe2\x96\x91", 0xB0, 0},
};

TEST(KeyDecoding, RealTerminalSequencesGiveThePcKeys) {
  for (const SentKey& Sent : SentKeys) {
    DecodedKey Found = Decode(Sent.Bytes);
    // The trace skips the first byte, which is Escape in most rows, so the printed bytes stay
    // readable.
    SCOPED_TRACE(std::string(Sent.Terminal) + " " + std::string(Sent.Bytes.substr(1)));
    ASSERT_EQ(Found.Match, KeyMatch::Complete);
    EXPECT_EQ(Found.Length, Sent.Bytes.size());
    EXPECT_EQ(Found.Key.Char, Sent.Char);
    // The scan code is checked for keys without a character and for any row that names one, such
    // as Enter or Tab. Plain characters like 'H' leave it unchecked.
    if (Sent.Char == 0 || Sent.Scan != 0) {
      EXPECT_EQ(Found.Key.Scan, Sent.Scan);
    }
  }
}

TEST(KeyDecoding, EveryProperPrefixWaitsForMore) {
  // The watch spans every prefix decode, so waiting for more bytes must never allocate.
  allocations::Watch Watch;
  for (const SentKey& Sent : SentKeys) {
    // Lengths run from 1 to one byte short of the whole sequence. Single-byte rows have no proper
    // prefix and skip this loop.
    for (std::size_t Length = 1; Length < Sent.Bytes.size(); ++Length) {
      EXPECT_EQ(Decode(Sent.Bytes.substr(0, Length)).Match, KeyMatch::Partial)
          << Sent.Terminal << " cut at " << Length;
    }
  }
  EXPECT_EQ(Watch.Made(), 0u);
}

TEST(KeyDecoding, LoneEscapeIsEscapeOnlyOnceTheTimeoutHasPassed) {
  // A lone Escape could begin a sequence, so DecodeKey keeps waiting. Only DecodeTimedOut settles
  // it as key 27.
  EXPECT_EQ(Decode("\x1b").Match, KeyMatch::Partial);
  DecodedKey Lone = terminal::DecodeTimedOut(reinterpret_cast<const std::uint8_t*>("\x1b"), 1);
  EXPECT_EQ(Lone.Match, KeyMatch::Complete);
  EXPECT_EQ(Lone.Key.Char, 27);
  // A cut-short sequence that times out gives Escape and leaves the rest as typed keys.
  DecodedKey Cut = terminal::DecodeTimedOut(reinterpret_cast<const std::uint8_t*>("\x1b["), 2);
  // Only the Escape byte is consumed, so the '[' is decoded next as a key of its own.
  EXPECT_EQ(Cut.Length, 1u);
  EXPECT_EQ(Cut.Key.Char, 27);
}

TEST(KeyDecoding, KeysRunTogetherComeOneAtATime) {
  // Decoding stops after the three bytes of Up, leaving 'q' for the next call.
  DecodedKey First = Decode("\x1b[Aq");
  EXPECT_EQ(First.Length, 3u);
  EXPECT_EQ(First.Key.Scan, scan::Up);
  // Escape then a letter typed fast: Escape, and the letter stays.
  DecodedKey Escape = Decode("\x1bx");
  EXPECT_EQ(Escape.Length, 1u);
  EXPECT_EQ(Escape.Key.Char, 27);
}

TEST(KeyDecoding, UnknownSequencesAndForeignCharactersAreDroppedWhole) {
  struct Case {
    std::string_view Bytes;
    std::size_t Dropped;
  };
  // Each case gives the number of bytes dropped: an unknown sequence up to and including its final
  // byte, a three-byte UTF-8 character with no code page match, a stray continuation byte, or a
  // NUL. The trailing 'x' shows where the drop stops.
  constexpr Case Cases[] = {{"\x1b[99~x", 5}, {"\x1b[1;5Zx", 6}, {"\xe4\xb8\xadx", 3}, {"\x80x", 1}, {std::string_view("\0x", 2), 1}};
  for (const Case& Each : Cases) {
    DecodedKey Found = Decode(Each.Bytes);
    EXPECT_EQ(Found.Match, KeyMatch::None) << Each.Bytes;
    EXPECT_EQ(Found.Length, Each.Dropped) << Each.Bytes;
  }
}

TEST(KeyDecoding, TerminfoSequencesAreKnownToo) {
  // Added sequences are shared by every decode, so they are cleared before and after the test to
  // keep other tests independent of it.
  terminal::ClearKeySequences();
  EXPECT_EQ(Decode("\x1b[200q").Match, KeyMatch::None);
  ASSERT_TRUE(terminal::AddKeySequence("\x1b[200q", scan::F10));
  // Once the sequence is added, its prefix waits for more bytes instead of being dropped.
  EXPECT_EQ(Decode("\x1b[200").Match, KeyMatch::Partial);
  DecodedKey Found = Decode("\x1b[200q");
  EXPECT_EQ(Found.Match, KeyMatch::Complete);
  EXPECT_EQ(Found.Key.Scan, scan::F10);
  terminal::ClearKeySequences();
}

}  // namespace
