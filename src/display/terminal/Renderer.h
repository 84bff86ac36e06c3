// Turns the emulated screen (screen memory, palette registers, DAC, cursor,
// blanking, blink) into the fewest terminal bytes that bring the terminal from
// what it shows to what it should show.
#pragma once

#include <cstdint>
#include <string_view>

namespace terminal {

enum class ColourDepth : std::uint8_t { None, Ansi16, Palette256, TrueColour };

// Picks how colours are sent; the next frame repaints everything.
void SetColourDepth(ColourDepth Depth);

// Forgets what the terminal shows: the next frame clears it and draws every cell.
void InvalidateFrame();

// Clears the terminal in its default colours, autowrap off so that the last
// cell never scrolls, the cursor home.
constexpr std::string_view ClearWithoutWrap = "\x1b[0m\x1b[?7l\x1b[H\x1b[2J";

// The bytes of the next frame, valid until the next call. BlinkOn is the phase
// of the blink timer. Empty when the terminal already shows the screen.
std::string_view ComposeFrame(bool BlinkOn);

// Whether the screen has blinking cells whose glyphs show; only then does the
// blink timer need to run.
bool ScreenHasBlink();

// The nearest entry of the xterm 256-colour table (16-255; the first 16 are the user's own).
std::uint8_t Nearest256(std::uint32_t Rgb);
// The nearest of the 16 ANSI colours, numbered as SGR numbers them (0 black, 1 red, ...).
std::uint8_t Nearest16(std::uint32_t Rgb);

}  // namespace terminal
