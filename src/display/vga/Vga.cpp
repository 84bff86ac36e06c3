#include "display/vga/Vga.h"

#include <algorithm>

#include "display/vga/Font.h"

namespace vga {
namespace {

constexpr std::uint32_t Black = 0xFF000000u;
constexpr int TextRows = display::ScreenRows, TextColumns = display::ScreenColumns;

// The normal cursor shape, start line 6 and end line 7 for an 8-line cell, is
// set by the BIOS as lines 13-14 of a 16-line cell.
constexpr int CursorFirstLine = 13, CursorLastLine = 14;

// For each row byte, the eight dots as all-ones or all-zero masks, so that a
// pixel is Back ^ ((Fore ^ Back) & Mask) with no branch per dot.
constexpr std::array<std::array<std::uint32_t, 8>, 256> DotMasks = [] {
  std::array<std::array<std::uint32_t, 8>, 256> Masks{};
  for (int Bits = 0; Bits < 256; ++Bits)
    for (int Dot = 0; Dot < 8; ++Dot) Masks[Bits][Dot] = ((Bits >> (7 - Dot)) & 1) ? 0xFFFFFFFFu : 0u;
  return Masks;
}();

constexpr GlyphRows BlankGlyph{};

// What one cell of a text row needs for each of its 16 lines.
struct CellInk {
  const std::uint8_t* Glyph;
  std::uint32_t Back;
  std::uint32_t Difference;  // Fore ^ Back
  std::uint32_t NinthMask;   // all-ones where the ninth dot repeats the eighth
};

}  // namespace

void Rasterise(const TextModeState& State, Frame& Out) {
  if (State.DisplayBlank || State.Screen == nullptr || State.Dac == nullptr) {
    Out.fill(Black);
    return;
  }
  std::array<std::uint32_t, 16> Colours;
  for (int Colour = 0; Colour < 16; ++Colour) Colours[Colour] = ColourOf((*State.Dac)[State.PaletteRegisters[Colour]]);

  const std::uint8_t* Cell = State.Screen->data();
  std::uint32_t* Pixel = Out.data();
  std::array<CellInk, TextColumns> Row;
  for (int TextRow = 0; TextRow < TextRows; ++TextRow) {
    for (CellInk& Ink : Row) {
      const std::uint8_t Character = Cell[0], Attribute = Cell[1];
      Cell += 2;
      const std::uint32_t Fore = Colours[Attribute & 15], Back = Colours[(Attribute >> 4) & 7];
      // Bit 7 blinks: in the hidden phase the character shows only its background.
      const bool Hidden = (Attribute & 0x80) && !State.BlinkVisible;
      Ink = {Hidden ? BlankGlyph.data() : CharacterGenerator[Character].data(), Back, Fore ^ Back,
             NinthDotRepeats(Character) ? 0xFFFFFFFFu : 0u};
    }
    for (int Line = 0; Line < CellHeight; ++Line) {
      for (const CellInk& Ink : Row) {
        const std::uint8_t Bits = Ink.Glyph[Line];
        const std::array<std::uint32_t, 8>& Masks = DotMasks[Bits];
        for (int Dot = 0; Dot < 8; ++Dot) Pixel[Dot] = Ink.Back ^ (Ink.Difference & Masks[Dot]);
        Pixel[8] = Ink.Back ^ (Ink.Difference & Masks[7] & Ink.NinthMask);
        Pixel += CellWidth;
      }
    }
  }

  const bool CursorOnScreen = State.CursorColumn >= 1 && State.CursorColumn <= TextColumns && State.CursorRow >= 1 &&
                              State.CursorRow <= TextRows;
  if (State.CursorShown && State.CursorVisible && CursorOnScreen) {
    const std::size_t CellIndex =
        static_cast<std::size_t>((State.CursorRow - 1) * TextColumns + State.CursorColumn - 1);
    const std::uint32_t Fore = Colours[(*State.Screen)[CellIndex * 2 + 1] & 15];
    for (int Line = CursorFirstLine; Line <= CursorLastLine; ++Line) {
      std::uint32_t* Start = &Out[DotIndex(State.CursorColumn, State.CursorRow, Line, 0)];
      for (int Dot = 0; Dot < CellWidth; ++Dot) Start[Dot] = Fore;
    }
  }
}

namespace {

// Characters with at least one dot: only these show a blink.
const std::array<bool, 256>& InkedCharacters() {
  static const std::array<bool, 256> Inked = [] {
    std::array<bool, 256> Table{};
    for (std::size_t Character = 0; Character < Table.size(); ++Character) {
      const GlyphRows& Rows = CharacterGenerator[Character];
      Table[Character] = std::any_of(Rows.begin(), Rows.end(), [](std::uint8_t Row) { return Row != 0; });
    }
    return Table;
  }();
  return Inked;
}

}  // namespace

PictureInputs InputsOf(const TextModeState& State) {
  PictureInputs In;
  In.Blank = State.DisplayBlank;
  if (In.Blank) return In;
  In.Screen = *State.Screen;
  for (std::size_t Colour = 0; Colour < 16; ++Colour)
    In.Colours[Colour] = ColourOf((*State.Dac)[State.PaletteRegisters[Colour]]);
  const std::array<bool, 256>& Inked = InkedCharacters();
  for (std::size_t Cell = 0; Cell < In.Screen.size() && !In.Blinking; Cell += 2) {
    std::uint8_t Attribute = In.Screen[Cell + 1];
    In.Blinking = (Attribute & 0x80) != 0 && Inked[In.Screen[Cell]] &&
                  In.Colours[Attribute & 15] != In.Colours[(Attribute >> 4) & 7];
  }
  In.BlinkVisible = !In.Blinking || State.BlinkVisible;
  In.CursorShown = State.CursorShown && State.CursorColumn >= 1 && State.CursorColumn <= display::ScreenColumns &&
                   State.CursorRow >= 1 && State.CursorRow <= display::ScreenRows;
  In.CursorVisible = !In.CursorShown || State.CursorVisible;
  In.CursorColumn = In.CursorShown ? State.CursorColumn : 0;
  In.CursorRow = In.CursorShown ? State.CursorRow : 0;
  return In;
}

}  // namespace vga
