// Arbitrary bytes from the terminal, arriving in pieces of arbitrary sizes with
// or without the Escape timeout passing between them, fed to the key decoder the
// way the terminal's key read feeds it: a 64-byte input buffer, decoded from
// its head, the bytes of each match dropped.
//
// Input: byte 0 gives how many piece sizes follow (0 to 7); each of those bytes
// is a size (low 5 bits, plus one) and whether the timeout passes after that
// piece (bit 7); the rest is the byte stream, cut into pieces by the sizes in turn.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "display/terminal/Keys.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using fuzzing::Require;
using terminal::DecodedKey;
using terminal::KeyMatch;

constexpr std::size_t InputRoom = 64;

struct Pending {
  std::array<std::uint8_t, InputRoom> Bytes{};
  std::size_t Length = 0;

  void Drop(std::size_t Count) {
    std::memmove(Bytes.data(), Bytes.data() + Count, Length - Count);
    Length -= Count;
  }
};

// What holds for any answer about the Length bytes at the head of Input.
void CheckAnswer(const DecodedKey& Found, const Pending& Input) {
  if (Found.Match == KeyMatch::Partial) {
    Require(Found.Length == Input.Length, "a partial match covers what is there");
    return;
  }
  Require(Found.Length >= 1, "a complete match or a drop takes at least one byte");
  Require(Found.Length <= Input.Length, "a match never reaches past the input");
  if (Found.Match != KeyMatch::Complete) return;
  const bool Break = Found.Key.Char == 0 && Found.Key.Scan == 0;
  // Ctrl-C: the byte, or with the keyboard enhancement its own sequence.
  if (Input.Bytes[0] == 0x03) Require(Break, "Ctrl-C reads as break");
  if (Break) Require(Input.Bytes[0] == 0x03 || Input.Bytes[0] == 0x1B, "only Ctrl-C reads as break");
  Require(Found.Key.Char != 0 || Found.Key.Scan != 0 || Break, "an extended key carries its scan code");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  const std::size_t Sizes = Data[0] % 8;
  if (Size < 1 + Sizes) return 0;
  const std::uint8_t* Pieces = Data + 1;
  const std::uint8_t* Stream = Data + 1 + Sizes;
  const std::size_t StreamSize = Size - 1 - Sizes;

  Pending Input;
  std::size_t Fed = 0;
  std::size_t Piece = 0;
  bool TimedOut = false;
  // Each pass either takes bytes from the stream or drops at least one from the
  // buffer, so the passes are bounded; more than that is a loop that spins.
  const std::size_t MostPasses = 4 * (StreamSize + 1);
  std::size_t Keys = 0;
  for (std::size_t Pass = 0;; ++Pass) {
    Require(Pass <= MostPasses, "decoding always makes progress");
    if (Input.Length > 0) {
      DecodedKey Found = terminal::DecodeKey(Input.Bytes.data(), Input.Length);
      CheckAnswer(Found, Input);
      if (Found.Match == KeyMatch::Partial && TimedOut) {
        Found = terminal::DecodeTimedOut(Input.Bytes.data(), Input.Length);
        CheckAnswer(Found, Input);
        Require(Found.Match != KeyMatch::Partial, "after the timeout nothing is left waiting");
      }
      if (Found.Match != KeyMatch::Partial) {
        if (Found.Match == KeyMatch::Complete) ++Keys;
        Input.Drop(Found.Length);
        continue;
      }
    }
    if (Fed == StreamSize) {
      if (Input.Length == 0) break;
      // No more bytes will come: the timeout passes on what is left.
      TimedOut = true;
      continue;
    }
    std::size_t Want = StreamSize - Fed;
    TimedOut = false;
    if (Sizes > 0) {
      const std::uint8_t Choice = Pieces[Piece++ % Sizes];
      Want = std::min<std::size_t>(Want, (Choice & 0x1F) + 1u);
      TimedOut = (Choice & 0x80) != 0;
    }
    const std::size_t Room = InputRoom - Input.Length;
    // A full buffer takes nothing more in; the key read then waits out the timeout.
    if (Room == 0) TimedOut = true;
    const std::size_t Taken = std::min(Want, Room);
    std::memcpy(Input.Bytes.data() + Input.Length, Stream + Fed, Taken);
    Input.Length += Taken;
    Fed += Taken;
  }
  Require(Keys <= StreamSize, "never more keys than bytes");
  return 0;
}
