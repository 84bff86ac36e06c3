#include "display/vga/Vga.h"

namespace vga {

TextModeState ConsoleTextMode(display::DacPalette& DacCopy, std::int64_t NanosecondsSinceStart) {
  for (int Index = 0; Index < 256; ++Index)
    DacCopy[static_cast<std::size_t>(Index)] = display::GetDacEntry(static_cast<std::uint8_t>(Index));
  TextModeState State;
  State.Screen = &display::ScreenMemory();
  State.Dac = &DacCopy;
  State.DisplayBlank = display::DisplayBlank();
  State.BlinkVisible = BlinkVisibleAt(NanosecondsSinceStart);
  State.CursorShown = display::CursorShown();
  State.CursorVisible = CursorVisibleAt(NanosecondsSinceStart);
  State.CursorColumn = display::CursorColumn();
  State.CursorRow = display::CursorRow();
  return State;
}

}  // namespace vga
