// What the display services of this reader need from outside the program:
// keys, time, showing the screen as it stands, the bell, and handing the
// console to a child. Each backend (the terminal, the window, the page, the
// scripted headless platform of the tests) answers with one table of these
// operations; a program chooses its backend once, before InitConsole, and
// every call goes to that table.
#pragma once

#include <cstdint>

namespace platform {

// One keystroke as the BIOS keyboard service delivers it: a character code, or
// 0 and a scan code for an extended key. {0, 0} is Ctrl-Break.
struct Key {
  std::uint8_t Char = 0;
  std::uint8_t Scan = 0;
};

struct Backend {
  // Takes over the console for the run; the first step of InitConsole.
  void (*Start)();
  // Every character the console's text output handles, as it is handled. Until
  // the first ClearScreen the screen's content is the user's own, so a backend
  // may show such early text (a start-up failure) where the user's cursor is.
  void (*TextOutput)(std::uint8_t Character);
  // ClearScreen has run.
  void (*ScreenCleared)();
  // Shows the screen as it now stands, then blocks until a key is there.
  // Returns {0, 0} when Ctrl-Break interrupted the wait.
  Key (*WaitForKey)();
  // Shows the screen as it now stands, then lets that much time pass. Keys
  // pressed meanwhile stay queued.
  void (*Wait)(std::uint16_t Milliseconds);
  // Empties the keyboard buffer.
  void (*DiscardKeys)();
  // Rings the bell: the console was asked to write character 7.
  void (*Beep)();
  // Hands the console to a child program (the system's own handling of the
  // terminal and of break) and, called again, takes it back.
  void (*SwapHandlers)();
  // Shows the screen as it now stands and ends the program with this exit
  // code; never returns.
  void (*EndProgram)(int ExitCode);
  // Test hook, may be null: a DAC port write has happened and the entry holds
  // its new value. Backends that show colours read the DAC when they draw.
  void (*DacWritten)(std::uint8_t Index);
};

// Makes Chosen the backend of every call below; once, at start (a test program
// may choose again between its cases).
void UseBackend(const Backend& Chosen);

void Start();
void TextOutput(std::uint8_t Character);
void ScreenCleared();
Key WaitForKey();
void Wait(std::uint16_t Milliseconds);
void DiscardKeys();
void Beep();
void SwapHandlers();
[[noreturn]] void EndProgram(int ExitCode);
void DacWritten(std::uint8_t Index);

}  // namespace platform
