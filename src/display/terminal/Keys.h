// Decoding the bytes a terminal sends into the PC key codes the program reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "display/Platform.h"

namespace terminal {

// How the bytes at the head of the input stand against the known sequences.
enum class KeyMatch : std::uint8_t {
  Complete,  // Length bytes make the key Key ({0, 0} is Ctrl-C: break)
  Partial,   // the start of a sequence: wait for more, or for the Escape timeout
  None,      // Length bytes mean nothing to the program: drop them
};

struct DecodedKey {
  KeyMatch Match;
  std::size_t Length;
  platform::Key Key;
};

// Scan codes of the keys the terminal can deliver.
namespace scan {
constexpr std::uint8_t Escape = 1, Backspace = 14, Tab = 15, Enter = 28, F1 = 59, F10 = 68, Home = 71,
                       Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PgDn = 81,
                       Insert = 82, Delete = 83;
}  // namespace scan

// Decodes the key at the head of Bytes (at least one byte).
DecodedKey DecodeKey(const std::uint8_t* Bytes, std::size_t Length);

// The key for Bytes when no more will come: a lone Escape, or a sequence cut short.
DecodedKey DecodeTimedOut(const std::uint8_t* Bytes, std::size_t Length);

// Adds the terminal's own sequence for an extended key (from its terminfo entry);
// false when the table of such sequences is full or Sequence does not fit.
bool AddKeySequence(std::string_view Sequence, std::uint8_t Scan);

// Forgets the sequences added by AddKeySequence.
void ClearKeySequences();

}  // namespace terminal
