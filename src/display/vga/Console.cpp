/*
 * Builds the card's state from the display services as they stand now: the live screen and DAC,
 * blanking, the cursor and both blink phases at the given time.
 */
#include "display/BlinkClock.h"
#include "display/vga/Vga.h"

namespace vga {

TextModeState ConsoleTextMode(std::int64_t NanosecondsSinceStart) {
  // PaletteRegisters is not set here, so it keeps its default of display::PaletteRegisters.
  TextModeState State;
  State.Screen = &display::ScreenMemory();
  State.Dac = &display::Dac();
  State.DisplayBlank = display::DisplayBlank();
  State.BlinkVisible = display::BlinkVisibleAt(NanosecondsSinceStart);
  State.CursorShown = display::CursorShown();
  State.CursorVisible = display::CursorVisibleAt(NanosecondsSinceStart);
  State.CursorColumn = display::CursorColumn();
  State.CursorRow = display::CursorRow();
  return State;
}

}  // namespace vga
