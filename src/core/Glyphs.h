// Code page 437 as text shows it, in a terminal, a page's text or a test: every
// byte of screen content becomes a printable Unicode character, so no content
// byte can act as a control code.
#pragma once

#include <cstdint>

namespace core {

// The Unicode character shown for a code page 437 byte (0x00 and 0xFF show as a space).
char32_t GlyphOf(std::uint8_t Character);

// The UTF-8 bytes shown for a code page 437 byte: at most 3, not terminated.
struct GlyphBytes {
  char Bytes[3];
  std::uint8_t Length;
};
const GlyphBytes& Utf8Of(std::uint8_t Character);

// The code page 437 byte for a typed Unicode character; 0 when the code page
// has none. ASCII, control codes included, is its own byte; the glyphs of the
// control range are not typed as such.
std::uint8_t Cp437Of(char32_t Code);

}  // namespace core
