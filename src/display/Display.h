// Display services: the emulated 80x25 colour text screen, its cursor and
// colours, key and line input, waits, blanking, the save areas and the palette
// fades through the emulated VGA DAC.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/ScreenImage.h"

namespace display {

using core::ScreenBytes;
using core::ScreenColumns;
using core::ScreenImage;
using core::ScreenRows;

// DAC entries hold 6 bits per channel.
struct PaletteEntry {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};
using DacPalette = std::array<PaletteEntry, 256>;

// Sets up the console state; the first thing the program does.
void InitConsole();

// The live screen and the three save areas.
ScreenImage& ScreenMemory();
ScreenImage& MenuScreenSave();
ScreenImage& ListScreenSave();
ScreenImage& ReaderScreenSave();

// Attribute bits: 0-3 foreground, 4-6 background, 7 blink.
std::uint8_t CurrentAttribute();
void SetForeground(std::uint8_t Colour);
void SetBackground(std::uint8_t Colour);
void SetColors(std::uint8_t Foreground, std::uint8_t Background);

// 1-based; a move off the screen is ignored.
void MoveCursor(int Column, int Row);
int CursorColumn();
int CursorRow();

void ClearScreen();
void ClearToLineEnd();
void WriteText(std::string_view Text);
void WriteChar(std::uint8_t Character);
void WriteNumber(std::int32_t Value);
void WriteLineEnd();

// Reads one line with echo and throws it away: the wait for Enter.
void ReadLine();
// One key code; an extended key gives 0, then its scan code on the next call.
std::uint8_t GetKey();
void WaitMilliseconds(std::uint16_t Milliseconds);

void HideCursor();
void ShowCursor();
bool CursorShown();

void BlankDisplay();
void UnblankDisplay();
// The sequencer's clocking mode register: bit 5 set while the display is blank.
std::uint8_t ClockingMode();
bool DisplayBlank();

void SaveScreen(ScreenImage& Area);
void RestoreScreen(const ScreenImage& Area);

// The palette registers route the 16 text colours to these DAC entries.
// clang-format off
constexpr std::array<std::uint8_t, 16> PaletteRegisters = {0,  1,  2,  3,  4,  5,  20, 7,
                                                           56, 57, 58, 59, 60, 61, 62, 63};
// clang-format on

void SetDacEntry(std::uint8_t Index, std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue);
PaletteEntry GetDacEntry(std::uint8_t Index);
// The whole DAC as it is now, for drawing it or comparing it.
const DacPalette& Dac();
void CapturePalette();
const DacPalette& SavedPalette();
void FadeOut();
void FadeIn();
void FadeDown(DacPalette& Working, std::uint8_t First, std::uint8_t Last);
void FadeUp(const DacPalette& Target, std::uint8_t First, std::uint8_t Last);

std::uint16_t FadeStepDelay();
void SetFadeStepDelay(std::uint16_t Milliseconds);

// Ctrl-Break: only sets the break flag, so it is safe from a signal handler.
void SignalBreak() noexcept;
bool BreakPending() noexcept;

// What the console writes from here on is the message the program ends with
// (a start-up failure, the run-time error report, the ^C of Ctrl-Break): a
// backend whose screen goes with the program repeats it where the user
// started the program.
void BeginClosingMessage();
bool WritingClosingMessage();

}  // namespace display
