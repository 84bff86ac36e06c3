// The scripted headless platform: a virtual millisecond clock, a key script
// delivered as the BIOS would, a log of DAC writes and waits, and an end of
// program that a test catches with its exit code.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "display/Display.h"
#include "display/Platform.h"

namespace headless {

// Thrown by EndProgram; RunProgram turns it into the exit code.
struct ProgramEnded {
  int ExitCode;
};

// Thrown when the program reads a key the script does not have.
struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The headless platform's answers to the platform interface.
extern const platform::Backend Backend;

// Makes the headless platform the backend, empties the script and the log,
// sets the clock to 0.
void Reset();
// Reset, then a fresh console: light grey on black, cleared, cursor at (1, 1).
void StartConsole();

// The keys the program will read, in order, as the keyboard delivers them.
void PushKey(std::uint8_t Char, std::uint8_t Scan = 0);
void PushText(std::string_view Text);  // plain characters
void PushExtended(std::uint8_t Scan);  // cursor and function keys
void PushBreak();                      // Ctrl-Break
std::size_t KeysLeft();

// Virtual clock in milliseconds.
std::uint64_t Now();

// The log: every DAC write and every wait, in order. Off unless enabled.
struct Event {
  enum Kind : std::uint8_t { DacWrite, Wait } What;
  std::uint8_t Index;           // DacWrite: the entry
  std::uint16_t Milliseconds;   // Wait: its length
  display::PaletteEntry Value;  // DacWrite: what was written
};
void EnableLog(bool On);
std::size_t LogSize();
const Event& LogAt(std::size_t Position);

// Called at every wait and every key read, before it happens (for looking at a
// screen mid-fade or at the files during a reading).
void OnWait(std::function<void(std::uint16_t Milliseconds)> Hook);
void OnKeyRead(std::function<void()> Hook);

int SwapCount();
int BeepCount();

// Runs Body, which is expected to end the program, and returns its exit code.
int RunProgram(const std::function<void()>& Body);

// Reading the screen.
std::string RowText(int Row, int FromColumn = 1, int ToColumn = display::ScreenColumns);
std::uint8_t CharAt(int Column, int Row);
std::uint8_t AttributeAt(int Column, int Row);

}  // namespace headless
