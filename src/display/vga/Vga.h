// The picture a VGA card makes of 80x25 colour text mode: 720x400 pixels, each
// cell 9x16 dots, every colour through the palette registers and the DAC.
// Plain C++ with no window library and no operating system calls, so every
// backend that shows the screen as pixels (a window, a browser canvas, the
// README's pictures) draws the same frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "display/Dac.h"
#include "display/Display.h"

namespace vga {

constexpr int CellWidth = 9, CellHeight = 16;
constexpr int FrameWidth = CellWidth * display::ScreenColumns, FrameHeight = CellHeight * display::ScreenRows;

// Everything the card's picture depends on.
struct TextModeState {
  const display::ScreenImage* Screen = nullptr;
  const display::DacPalette* Dac = nullptr;
  // Each register names the DAC entry of one of the 16 text colours.
  std::array<std::uint8_t, 16> PaletteRegisters = display::PaletteRegisters;
  bool DisplayBlank = false;            // sequencer screen-off: the whole frame is black
  bool BlinkVisible = true;             // blink phase: blinking characters shown
  bool CursorShown = false;             // the normal underline cursor shape is set
  bool CursorVisible = true;            // cursor blink phase
  int CursorColumn = 1, CursorRow = 1;  // 1-based
};

// One pixel 0xFFRRGGBB; row-major 720x400.
using Frame = std::array<std::uint32_t, FrameWidth * FrameHeight>;

// Where dot Dot of line Line of the cell at Column, Row (1-based) lies in a Frame.
constexpr std::size_t DotIndex(int Column, int Row, int Line, int Dot) {
  return static_cast<std::size_t>(((Row - 1) * CellHeight + Line) * FrameWidth + (Column - 1) * CellWidth + Dot);
}

// Draws the frame the card shows for State. Pure and allocation-free; without a
// screen or a DAC the frame is black, as when the display is blank.
void Rasterise(const TextModeState& State, Frame& Out);

// A DAC entry as an opaque pixel.
constexpr std::uint32_t ColourOf(display::PaletteEntry Entry) { return 0xFF000000u | display::RgbOf(Entry); }

// Everything the picture depends on, reduced to what shows: a blink or cursor
// phase that changes no pixel leaves it equal, and so does all but the
// blanking while the display is blank. A backend draws again only when the
// inputs differ from those of the picture it shows.
struct PictureInputs {
  display::ScreenImage Screen{};
  std::array<std::uint32_t, 16> Colours{};  // the 16 text colours as pixels
  bool Blank = false;
  bool Blinking = false;  // a blinking cell shows ink
  bool BlinkVisible = true;
  bool CursorShown = false;
  bool CursorVisible = true;
  int CursorColumn = 0, CursorRow = 0;
  friend bool operator==(const PictureInputs&, const PictureInputs&) = default;
};

// The inputs of the picture Rasterise draws for State (a screen and a DAC given).
PictureInputs InputsOf(const TextModeState& State);

// The card's state as the display services hold it now: the live screen, the
// live DAC, the cursor, blanking, and the blink phases NanosecondsSinceStart
// after the display started. It points into the display services, so it shows
// what they hold when it is drawn.
TextModeState ConsoleTextMode(std::int64_t NanosecondsSinceStart);

}  // namespace vga
