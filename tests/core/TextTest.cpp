// The small shared facts: names without case, decimal numbers, where a cell
// lies in a screen image, and the resource trailer's layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

#include "core/ResourceTrailer.h"
#include "core/ScreenImage.h"
#include "core/Text.h"

namespace {

// Each pair is checked both ways round, so the comparison must give the same answer in either
// order. Names of different length never match. The punctuation pair differs by 32 byte for byte,
// just as upper and lower case letters do, and still must not match, so only A to Z and a to z
// fold.
TEST(Names, CompareWithOnlyTheAsciiLettersCaseIgnored) {
  struct Case {
    std::string_view A, B;
    bool Same;
  };
  const Case Cases[] = {
      {"LANTERN3.EXE", "lantern3.exe", true},
      {"Zephyrus.006", "zEPHYRUS.006", true},
      {"", "", true},
      {"LANTERN3.EXE", "LANTERN3.EX", false},
      {"LANTERN3.DAT", "LANTERN3.EXE", false},
      {"@[\\]^", "`{|}~", false},  // 32 apart like the letters, but no letters
      {"\xC9", "\xE9", false},     // no case beyond ASCII
  };
  for (const Case& Each : Cases) {
    EXPECT_EQ(core::SameNameIgnoringCase(Each.A, Each.B), Each.Same) << Each.A << " / " << Each.B;
    EXPECT_EQ(core::SameNameIgnoringCase(Each.B, Each.A), Each.Same) << Each.B << " / " << Each.A;
  }
}

// The int64 minimum has no positive counterpart in int64_t, so these cases check that both
// minimums come out with all their digits and the sign.
TEST(Decimal, DigitsWithTheSignOfNegativesUpToTheExtremes) {
  struct Case {
    std::int64_t Value;
    std::string_view Text;
  };
  const Case Cases[] = {
      {0, "0"},
      {7, "7"},
      {10, "10"},
      {102, "102"},
      {-1, "-1"},
      {-42, "-42"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const Case& Each : Cases) EXPECT_EQ(core::Decimal(Each.Value).View(), Each.Text);
}

// Columns and rows count from 1, each cell takes two bytes and a row takes 160, so (80, 1) is 79 *
// 2 = 158 and (1, 2) is 160. The last cell, (80, 25), starts at 3998, and its two bytes end the
// image at 4000.
TEST(ScreenImage, CellsLieRowByRowTwoBytesEach) {
  EXPECT_EQ(core::CellOffset(1, 1), 0u);
  EXPECT_EQ(core::CellOffset(2, 1), 2u);
  EXPECT_EQ(core::CellOffset(80, 1), 158u);
  EXPECT_EQ(core::CellOffset(1, 2), 160u);
  EXPECT_EQ(core::CellOffset(80, 25) + 2, core::ScreenImage{}.size());
}

// ChunkSizeBytes puts the least significant byte first and ChunkSizeAt reads it back. The all-ones
// size checks that the top byte comes back whole.
TEST(ResourceTrailer, SizesAreLittleEndianAndTheLengthCountsEveryPart) {
  constexpr std::array<std::uint8_t, 4> Bytes = core::ChunkSizeBytes(0x12345678);
  EXPECT_EQ(Bytes, (std::array<std::uint8_t, 4>{0x78, 0x56, 0x34, 0x12}));
  EXPECT_EQ(core::ChunkSizeAt(Bytes.data()), 0x12345678u);
  EXPECT_EQ(core::ChunkSizeAt(core::ChunkSizeBytes(0xFFFFFFFF).data()), 0xFFFFFFFFu);
  // The program file: the image and nine screens.
  EXPECT_EQ(core::TrailerBytes(10), 51u);
}

}  // namespace
