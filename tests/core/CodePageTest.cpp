// Code page 437 and UTF-8 as the program, the text build and the key decoder
// all read them.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/CodePage437.h"
#include "core/Utf8.h"

namespace {

using core::Utf8Result;

TEST(Utf8, DecodesOneCharacterAndSaysWhatIsMissingOrWrong) {
  struct Case {
    std::string Bytes;
    Utf8Result Result;
    std::uint8_t Length;
    char32_t Code;
  };
  // Length counts the bytes used. That is the whole of a complete character, or the bytes present
  // when more are needed. For an invalid one, it is the bytes before the breaking byte, or 1 for a
  // bad lead byte or an overlong form. Example: E2 94 80 gives (2 << 12) | (0x14 << 6) | 0 =
  // 0x2500.
  const Case Cases[] = {
      {"A", Utf8Result::Complete, 1, U'A'},
      {"A\xC3", Utf8Result::Complete, 1, U'A'},  // what follows is the next character's
      {"\xC3\xA9", Utf8Result::Complete, 2, 0xE9},
      {"\xE2\x94\x80", Utf8Result::Complete, 3, 0x2500},
      {"\xF0\x9F\x99\x82", Utf8Result::Complete, 4, 0x1F642},
      {"\xF4\x8F\xBF\xBF", Utf8Result::Complete, 4, 0x10FFFF},
      {"", Utf8Result::NeedMore, 0, 0},
      {"\xC3", Utf8Result::NeedMore, 1, 0},
      {"\xE0", Utf8Result::NeedMore, 1, 0},
      {"\xE2\x94", Utf8Result::NeedMore, 2, 0},
      {"\xF0\x9F\x99", Utf8Result::NeedMore, 3, 0},
      {"\x80", Utf8Result::Invalid, 1, 0},  // a continuation byte first
      {"\xFF", Utf8Result::Invalid, 1, 0},
      {"\xC0\xAF", Utf8Result::Invalid, 1, 0},  // overlong two-byte forms
      {"\xC1\xBF", Utf8Result::Invalid, 1, 0},
      {"\xE0\x80\x80", Utf8Result::Invalid, 1, 0},      // overlong three-byte form
      {"\xF0\x8F\xBF\xBF", Utf8Result::Invalid, 1, 0},  // overlong four-byte form
      {"\xED\xA0\x80", Utf8Result::Invalid, 1, 0},      // a surrogate
      {"\xF4\x90\x80\x80", Utf8Result::Invalid, 1, 0},  // past U+10FFFF
      {"\xF5\x80\x80\x80", Utf8Result::Invalid, 1, 0},
      {"\xE2\x41", Utf8Result::Invalid, 1, 0},  // the A is left for the next character
      {"\xE2\x94\x41", Utf8Result::Invalid, 2, 0},
      {"\xF0\x9F\x99\x1B", Utf8Result::Invalid, 3, 0},  // an Escape cuts a character short
  };
  // E0 alone needs more bytes, while E0 80 80 is invalid: the overlong form shows only once the
  // second byte is present.
  for (const Case& Each : Cases) {
    // Only the first character at the start of Bytes is decoded and reported.
    const core::Utf8Character Got = core::DecodeUtf8(Each.Bytes);
    EXPECT_EQ(Got.Result, Each.Result) << testing::PrintToString(Each.Bytes);
    EXPECT_EQ(Got.Length, Each.Length) << testing::PrintToString(Each.Bytes);
    // Code is checked only for complete characters, since the other results carry no code to
    // compare.
    if (Each.Result == Utf8Result::Complete) {
      EXPECT_EQ(static_cast<unsigned>(Got.Code), static_cast<unsigned>(Each.Code))
          << testing::PrintToString(Each.Bytes);
    }
  }
}

TEST(Utf8, EncodingDecodesBackAtEveryLengthBoundary) {
  // Each code sits at an edge between encoded lengths. 0xD7FF and 0xE000 step around the
  // surrogates, which the decoder rejects.
  for (char32_t Code : {0x00, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF}) {
    const core::Utf8Bytes Encoded = core::EncodeUtf8(Code);
    const std::size_t Expected = Code < 0x80 ? 1 : Code < 0x800 ? 2 : Code < 0x10000 ? 3 : 4;
    ASSERT_EQ(Encoded.Length, Expected) << std::hex << static_cast<unsigned>(Code);
    const core::Utf8Character Back = core::DecodeUtf8(Encoded.View());
    EXPECT_EQ(Back.Result, Utf8Result::Complete) << std::hex << static_cast<unsigned>(Code);
    EXPECT_EQ(Back.Length, Expected) << std::hex << static_cast<unsigned>(Code);
    EXPECT_EQ(static_cast<unsigned>(Back.Code), static_cast<unsigned>(Code));
  }
  // U+2591 is the shade that byte 0xB0 draws, here written as a UTF-8 literal.
  EXPECT_EQ(core::EncodeUtf8(0x2591).View(), "\u2591");
}

// Byte 0 is left out because it maps to U+0000, for which UnicodeToCp437 gives no byte.
TEST(CodePage437, EveryByteButTheEmptyOneComesBackFromItsCharacter) {
  for (int Byte = 1; Byte < 256; ++Byte) {
    const char32_t Code = core::Cp437ToUnicode(static_cast<std::uint8_t>(Byte));
    EXPECT_EQ(core::UnicodeToCp437(Code), std::optional<std::uint8_t>(static_cast<std::uint8_t>(Byte)))
        << "byte " << Byte << " draws U+" << std::hex << static_cast<unsigned>(Code);
  }
}

TEST(CodePage437, GlyphsOfBothHalvesAndTheBlanks) {
  struct Case {
    std::uint8_t Byte;
    char32_t Code;
  };
  // Samples from the control symbols, printable ASCII, 0x7F and the upper half, including 0xFF,
  // which draws a no-break space.
  const Case Cases[] = {
      {0x00, 0x0000}, {0x01, 0x263A}, {0x07, 0x2022}, {0x1A, 0x2192}, {0x1F, 0x25BC}, {0x20, U' '},
      {0x7E, U'~'},   {0x7F, 0x2302}, {0x80, 0x00C7}, {0x9E, 0x20A7}, {0xB0, 0x2591}, {0xC9, 0x2554},
      {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
  };
  for (const Case& Each : Cases)
    EXPECT_EQ(static_cast<unsigned>(core::Cp437ToUnicode(Each.Byte)), static_cast<unsigned>(Each.Code))
        << int(Each.Byte);
}

// Besides the controls, these also map to no byte: 0x80, a curly quote, an emoji, 0xFFFF and
// 0x110000, which is past the last code point.
TEST(CodePage437, CharactersWithoutAByteHaveNone) {
  // The control characters have none: their bytes draw symbols instead.
  for (char32_t Code : {0x0000, 0x0001, 0x0009, 0x001B, 0x007F, 0x0080, 0x2019, 0x1F642, 0xFFFF, 0x110000})
    EXPECT_EQ(core::UnicodeToCp437(Code), std::nullopt) << std::hex << static_cast<unsigned>(Code);
}

}  // namespace
