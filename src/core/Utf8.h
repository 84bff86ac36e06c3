// UTF-8, one character at a time: decoding from a byte stream that may stop in
// the middle of a character (a terminal's input, a line of a text), and encoding.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace core {

enum class Utf8Result : std::uint8_t {
  Complete,  // Length bytes make the character Code
  NeedMore,  // the Length bytes there are begin a character: wait for the rest
  Invalid,   // Length bytes (at least one) cannot begin a character: drop them
};

struct Utf8Character {
  Utf8Result Result;
  std::uint8_t Length;
  char32_t Code;  // when Complete
};

// Decodes the character at the head of Bytes. Only the shortest form of a
// character up to U+10FFFF that is no surrogate counts: the second byte's range
// is checked with the first, so that NeedMore is said only where more bytes
// can still make a character, and Invalid takes the longest prefix that could.
// Empty Bytes need more.
constexpr Utf8Character DecodeUtf8(std::span<const std::uint8_t> Bytes) {
  if (Bytes.empty()) return {Utf8Result::NeedMore, 0, 0};
  const std::uint8_t Lead = Bytes[0];
  if (Lead < 0x80) return {Utf8Result::Complete, 1, Lead};
  std::uint8_t Length = 0;
  std::uint8_t Low = 0x80, High = 0xBF;  // the second byte's range
  char32_t Code = 0;
  if (Lead >= 0xC2 && Lead <= 0xDF) {
    Length = 2, Code = Lead & 0x1F;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3, Code = Lead & 0x0F;
    if (Lead == 0xE0) Low = 0xA0;   // below: overlong
    if (Lead == 0xED) High = 0x9F;  // above: surrogates
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4, Code = Lead & 0x07;
    if (Lead == 0xF0) Low = 0x90;   // below: overlong
    if (Lead == 0xF4) High = 0x8F;  // above: past U+10FFFF
  } else {
    return {Utf8Result::Invalid, 1, 0};  // a continuation byte, or a lead no character has
  }
  for (std::uint8_t i = 1; i < Length; ++i) {
    if (i == Bytes.size()) return {Utf8Result::NeedMore, i, 0};
    const std::uint8_t Next = Bytes[i];
    if (Next < Low || Next > High) return {Utf8Result::Invalid, i, 0};
    Code = (Code << 6) | (Next & 0x3F);
    Low = 0x80, High = 0xBF;
  }
  return {Utf8Result::Complete, Length, Code};
}

inline Utf8Character DecodeUtf8(std::string_view Text) {
  return DecodeUtf8(std::span(reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()));
}

// The UTF-8 form of one character.
struct Utf8Bytes {
  std::array<char, 4> Bytes{};
  std::uint8_t Length = 0;
  constexpr std::string_view View() const { return {Bytes.data(), Length}; }
};

// Encodes Code, which must be a character (up to U+10FFFF).
constexpr Utf8Bytes EncodeUtf8(char32_t Code) {
  Utf8Bytes Out;
  auto Put = [&](std::uint32_t Byte) { Out.Bytes[Out.Length++] = static_cast<char>(Byte); };
  if (Code < 0x80) {
    Put(Code);
  } else if (Code < 0x800) {
    Put(0xC0 | (Code >> 6));
    Put(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    Put(0xE0 | (Code >> 12));
    Put(0x80 | ((Code >> 6) & 0x3F));
    Put(0x80 | (Code & 0x3F));
  } else {
    Put(0xF0 | (Code >> 18));
    Put(0x80 | ((Code >> 12) & 0x3F));
    Put(0x80 | ((Code >> 6) & 0x3F));
    Put(0x80 | (Code & 0x3F));
  }
  return Out;
}

}  // namespace core
