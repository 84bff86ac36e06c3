// The card's character generator as text mode loads it: 256 glyphs of 16 rows,
// 8 dots a row, bit 7 the leftmost. The ninth dot of a cell is not stored: the
// card makes it while it shifts a row out (see NinthDotRepeats).
#pragma once

#include <array>
#include <cstdint>

namespace vga {

using GlyphRows = std::array<std::uint8_t, 16>;

// Generated at build time from the font file by tools/glyphs.
extern const std::array<GlyphRows, 256> CharacterGenerator;

// The line-drawing characters C0h-DFh repeat their eighth dot in the ninth, so
// their lines join across cells; every other character has background there.
constexpr bool NinthDotRepeats(std::uint8_t Character) { return Character >= 0xC0 && Character <= 0xDF; }

}  // namespace vga
