// A typical art screen for measuring the renderer: about three quarters of the
// cells inked with shading, blocks, box lines and letters in runs, a dozen
// attributes, the VGA's colour text palette in the DAC.
#pragma once

#include <array>
#include <cstdint>

#include "display/Dac.h"
#include "display/Display.h"

namespace art {

inline void LoadVgaPalette() {
  const display::DacPalette PowerOn = display::PowerOnDac();
  for (int i = 0; i < 64; ++i) {
    const display::PaletteEntry Entry = PowerOn[static_cast<std::size_t>(i)];
    display::SetDacEntry(static_cast<std::uint8_t>(i), Entry.Red, Entry.Green, Entry.Blue);
  }
}

// Fills screen memory; returns the share of inked cells.
inline double DrawTypicalScreen() {
  constexpr std::array<std::uint8_t, 12> Attributes = {0x07, 0x0F, 0x08, 0x01, 0x09, 0x04,
                                                       0x0C, 0x0E, 0x1F, 0x4E, 0x71, 0x17};
  constexpr std::array<std::uint8_t, 14> Ink = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0xC4,
                                                0xCD, 0xB3, 'L',  'a',  'n',  't',  'e'};
  std::uint32_t Seed = 0x2545F491;
  auto Next = [&Seed](std::uint32_t Range) {
    Seed = Seed * 1664525u + 1013904223u;
    return (Seed >> 8) % Range;
  };
  display::ScreenImage& Screen = display::ScreenMemory();
  int Inked = 0;
  int Cell = 0;
  while (Cell < 2000) {
    // A run of one attribute, and within it runs of one glyph or of spaces.
    std::uint8_t Attribute = Attributes[Next(12)];
    int RunLength = 4 + static_cast<int>(Next(24));
    for (int i = 0; i < RunLength && Cell < 2000;) {
      bool Space = Next(4) == 0;
      std::uint8_t Glyph = Space ? ' ' : Ink[Next(14)];
      int GlyphRun = 1 + static_cast<int>(Next(6));
      for (int j = 0; j < GlyphRun && i < RunLength && Cell < 2000; ++j, ++i, ++Cell) {
        Screen[static_cast<std::size_t>(Cell * 2)] = Glyph;
        Screen[static_cast<std::size_t>(Cell * 2 + 1)] = Attribute;
        if (!Space) ++Inked;
      }
    }
  }
  return Inked / 2000.0;
}

}  // namespace art
