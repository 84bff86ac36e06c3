// Arbitrary bytes as ANSI art for the screen converter: it either draws an
// 80x25 image or names the offset of the first byte it refuses.
#include <cstdint>
#include <span>

#include "AnsiArt.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::span<const std::uint8_t> Bytes(Data, Size);
  const ansi::Conversion Result = ansi::ConvertAnsi(Bytes);
  if (Result.Ok) {
    fuzzing::Require(Result.Error.empty(), "a conversion that succeeds names no fault");
  } else {
    fuzzing::Require(!Result.Error.empty(), "a refusal says why");
    fuzzing::Require(Result.ErrorOffset < Size, "a refusal points into the file");
  }
  return 0;
}
