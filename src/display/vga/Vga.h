// The picture a VGA card makes of 80x25 colour text mode: 720x400 pixels, each
// cell 9x16 dots, every colour through the palette registers and the DAC.
// Plain C++ with no window library and no operating system calls, so every
// backend that shows the screen as pixels (a window, a browser canvas, the
// README's pictures) draws the same frame.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "display/Display.h"

namespace vga {

constexpr int CellWidth = 9, CellHeight = 16, FrameWidth = 720, FrameHeight = 400;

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

// Draws the frame the card shows for State. Pure and allocation-free; without a
// screen or a DAC the frame is black, as when the display is blank.
void Rasterise(const TextModeState& State, Frame& Out);

// A DAC entry as a pixel. The DAC's 6 bits a channel are widened to 8 by
// repeating their top bits, so 0 stays black and 63 becomes full white.
constexpr std::uint32_t ColourOf(display::PaletteEntry Entry) {
  auto Channel = [](std::uint8_t Value) -> std::uint32_t {
    const std::uint32_t Six = Value & 63u;  // the DAC keeps six bits
    return (Six << 2) | (Six >> 4);
  };
  return 0xFF000000u | (Channel(Entry.Red) << 16) | (Channel(Entry.Green) << 8) | Channel(Entry.Blue);
}

// Phases of the card's blink counters, from the time since the display started.
// They count frames at 70 Hz: the character blink toggles every 16 frames, the
// cursor every 8; both start in their visible phase.
bool BlinkVisibleAt(std::int64_t NanosecondsSinceStart);   // toggles every 16/70 s, visible first
bool CursorVisibleAt(std::int64_t NanosecondsSinceStart);  // toggles every 8/70 s, visible first

// When nothing blinks: NextPhaseChange never comes.
constexpr std::int64_t NoPhaseChange = std::numeric_limits<std::int64_t>::max();

// The first time after NanosecondsSinceStart at which the phase of the blink
// (WithBlink) or of the cursor (WithCursor) changes, for sleeping until the
// picture changes; NoPhaseChange when neither is asked for.
std::int64_t NextPhaseChange(std::int64_t NanosecondsSinceStart, bool WithBlink, bool WithCursor);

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
// cursor, blanking, and the DAC copied into DacCopy, which the result points at.
TextModeState ConsoleTextMode(display::DacPalette& DacCopy, std::int64_t NanosecondsSinceStart);

}  // namespace vga
