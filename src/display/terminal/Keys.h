// Decoding the bytes a terminal sends into the PC key codes the program reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "display/KeyCodes.h"
#include "display/Platform.h"

namespace terminal {

// How the bytes at the head of the input stand against the known sequences.
enum class KeyMatch : std::uint8_t {
  Complete,  // Length bytes make the key Key ({0, 0} is Ctrl-C: break)
  Partial,   // the start of a sequence: wait for more, or for the Escape timeout
  None,      // Length bytes mean nothing to the program, or a dropped combination: drop them
  Reply,     // Length bytes answer a query of ours; Key.Char is the answer's final byte
};

struct DecodedKey {
  KeyMatch Match;
  std::size_t Length;
  platform::Key Key;
};

// Decodes the key at the head of Bytes (at least one byte).
DecodedKey DecodeKey(const std::uint8_t* Bytes, std::size_t Length);

// The key for Bytes when no more will come within the Escape timeout: a lone
// Escape, Alt with '[' or 'O', or a sequence cut short.
DecodedKey DecodeTimedOut(const std::uint8_t* Bytes, std::size_t Length);

// Adds the terminal's own sequence for a key (from its terminfo entry); false
// when the table of such sequences is full or Sequence does not fit.
bool AddKeySequence(std::string_view Sequence, keys::NamedKey Key);

// Forgets the sequences added by AddKeySequence.
void ClearKeySequences();

}  // namespace terminal
