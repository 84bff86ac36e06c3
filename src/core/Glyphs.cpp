#include "core/Glyphs.h"

#include <array>

#include "core/CodePage437.h"
#include "core/Utf8.h"

namespace core {
namespace {

// The two blank bytes show as a plain space, as a VGA draws them: U+0000 is no
// printable character to a terminal.
constexpr char32_t ShownGlyph(std::uint8_t Character) {
  return Character == 0x00 || Character == 0xFF ? U' ' : core::Cp437ToUnicode(Character);
}

// Encoded once at compile time: the renderer copies these bytes for every cell.
constexpr std::array<GlyphBytes, 256> Utf8Table = [] {
  std::array<GlyphBytes, 256> Table{};
  for (std::size_t i = 0; i < 256; ++i) {
    const core::Utf8Bytes Encoded = core::EncodeUtf8(ShownGlyph(static_cast<std::uint8_t>(i)));
    Table[i] = {{Encoded.Bytes[0], Encoded.Bytes[1], Encoded.Bytes[2]}, Encoded.Length};
  }
  return Table;
}();

}  // namespace

char32_t GlyphOf(std::uint8_t Character) { return ShownGlyph(Character); }

const GlyphBytes& Utf8Of(std::uint8_t Character) { return Utf8Table[Character]; }

std::uint8_t Cp437Of(char32_t Code) {
  if (Code < 0x80) return static_cast<std::uint8_t>(Code);
  const std::optional<std::uint8_t> Byte = core::UnicodeToCp437(Code);
  return Byte && *Byte >= 0x80 ? *Byte : 0;
}

}  // namespace core
