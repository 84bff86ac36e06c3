// What the VGA's DAC makes of its entries, for every edition that shows them:
// the terminal's colours and the rasteriser's pixels come from this one rule,
// so the same screen shows the same colours in each.
#pragma once

#include <cstdint>

#include "display/Display.h"

namespace display {

// A 6-bit DAC value as an 8-bit channel, widened by repeating its top bits as
// VGA emulators widen it, so 0 stays black and 63 becomes full white.
constexpr std::uint8_t ChannelOf(std::uint8_t Value) {
  const unsigned Six = Value & 63u;  // the DAC keeps six bits
  return static_cast<std::uint8_t>((Six << 2) | (Six >> 4));
}

// The 24-bit colour (0xRRGGBB) of a DAC entry.
constexpr std::uint32_t RgbOf(PaletteEntry Entry) {
  return (std::uint32_t{ChannelOf(Entry.Red)} << 16) | (std::uint32_t{ChannelOf(Entry.Green)} << 8) |
         ChannelOf(Entry.Blue);
}

// The DAC as a VGA loads it for colour text mode: the 64 EGA colours, bits 0-2
// the primary blue, green and red (42 each), bits 3-5 the secondary ones (21
// each); the entries above 63 stay black.
constexpr DacPalette PowerOnDac() {
  DacPalette Dac{};
  for (int Index = 0; Index < 64; ++Index) {
    auto Channel = [Index](int Primary, int Secondary) {
      return static_cast<std::uint8_t>(((Index >> Primary) & 1) * 42 + ((Index >> Secondary) & 1) * 21);
    };
    Dac[static_cast<std::size_t>(Index)] = {Channel(2, 5), Channel(1, 4), Channel(0, 3)};
  }
  return Dac;
}

}  // namespace display
