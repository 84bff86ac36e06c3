// What the display services of this reader, a text-mode magazine shown in a
// terminal, need from outside the program: keys, time, showing the screen as it
// stands, the bell, the program's own path, and handing the console to a child.
// The backend is chosen when a program is linked: the terminal for the reader,
// the scripted headless platform for the tests.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// One keystroke as the BIOS keyboard service delivers it: a character code, or
// 0 and a scan code for an extended key. {0, 0} is Ctrl-Break.
struct Key {
  std::uint8_t Char = 0;
  std::uint8_t Scan = 0;
};

// Takes a command-line option meant for the platform (such as the terminal's
// colour depth); false when Option is not one of them. Runs before Start.
bool TakeOption(std::string_view Option);
// The platform's options for the program's --help text, one line each.
std::string_view OptionHelp();

// Takes over the console for the run; the first step of InitConsole.
void Start();

// Every character the console's text output handles, as it is handled. Until
// the first ClearScreen the screen's content is the user's own, so a backend
// may show such early text (a start-up failure) where the user's cursor is.
void TextOutput(std::uint8_t Character);

// ClearScreen has run.
void ScreenCleared();

// Shows the screen as it now stands, then blocks until a key is there.
// Returns {0, 0} when Ctrl-Break interrupted the wait.
Key WaitForKey();

// Shows the screen as it now stands, then lets that much time pass. Keys
// pressed meanwhile stay queued.
void Wait(std::uint16_t Milliseconds);

// Empties the keyboard buffer.
void DiscardKeys();

// Rings the bell: the console was asked to write character 7.
void Beep();

// A DAC port write has happened; the entry already holds its new value.
void DacWritten(std::uint8_t Index);

// The full path of the running program's own file.
std::string_view ProgramPath();

// Hands the console to a child program (the system's own handling of the
// terminal and of break) and, called again, takes it back.
void SwapHandlers();

// Shows the screen as it now stands and ends the program with this exit code.
[[noreturn]] void EndProgram(int ExitCode);

}  // namespace platform
