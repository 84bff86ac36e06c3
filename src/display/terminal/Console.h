// The terminal backend's own record and the procedures its files share: the
// screen (Screen.cpp), the keys (Input.cpp), the modes and the signals
// (Signals.cpp), and the platform's procedures (Terminal.cpp). Only the
// backend's files include it.
#pragma once

#include <signal.h>
#include <termios.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "display/Platform.h"
#include "display/Timeline.h"
#include "display/terminal/Renderer.h"
#include "display/terminal/Terminfo.h"

namespace terminal {

using display::Millisecond;
using display::Nanoseconds;

// A lone Escape is told from the start of a sequence by this much silence.
constexpr Nanoseconds EscapeTimeout = 40 * Millisecond;

enum class DepthChoice : std::uint8_t { Auto, None, Ansi16, Palette256, TrueColour };

constexpr std::size_t InputRoom = 256;

struct Console {
  bool Started = false;
  bool Drawing = false;     // the program has cleared the screen: the terminal is ours
  bool HandedOver = false;  // a child program runs
  bool TooSmall = false;    // showing the request to enlarge the window
  bool Asked = false;       // the keyboard-enhancement question is out
  bool Answered = false;    // the terminal's answer to it has come
  bool Enhanced = false;    // the terminal has the keyboard enhancement
  DepthChoice Choice = DepthChoice::Auto;
  int Columns = 80;
  int Rows = 25;
  Nanoseconds Epoch = 0;  // the blink timer's start
  display::WaitTimeline Timeline;
  // Bytes the terminal sent, not yet decoded, each with the time it came.
  std::array<std::uint8_t, InputRoom> Input{};
  std::array<Nanoseconds, InputRoom> Arrived{};
  std::size_t InputLength = 0;
  std::array<char, 4096> Early{};
  std::size_t EarlyLength = 0;
};

extern Console Term;

// What the signal handlers and the restore share: written before the handlers
// are installed, read and set from them.
struct SignalShared {
  struct termios Modes;
  volatile sig_atomic_t Raw = 0;       // our modes are in force
  volatile sig_atomic_t Drawing = 0;   // the screen is ours: leave the cursor at the emulated cursor
  volatile sig_atomic_t Enhanced = 0;  // the keyboard enhancement is pushed
  volatile sig_atomic_t PendingResize = 0;
  volatile sig_atomic_t PendingSuspend = 0;
  volatile sig_atomic_t PendingContinue = 0;
  volatile sig_atomic_t PendingEnd = 0;  // the terminating signal's number
  int WakeRead = -1;
  int WakeWrite = -1;
};

extern SignalShared Shared;

// The screen: the time, writing to the terminal, drawing the emulated screen.
Nanoseconds Now();
// Writes everything, waiting while the terminal is not ready; async-signal-safe.
void WriteAll(const char* Bytes, std::size_t Length) noexcept;
void Send(std::string_view Sequence) noexcept;
// The terminal may have been resized, used by someone else or cleared: learn
// its size again and draw everything anew at the next frame.
void TakeTerminalAnew();
// Text written before the screen was ours goes out as a teletype prints it.
void FlushEarlyText();
ColourDepth ChooseDepth(const TerminfoFacts& Facts);
// Draws the screen as it now stands, or the request to enlarge a window too small for it.
void Render();
// When the blink phase next changes.
Nanoseconds NextBlinkChange();

// The keys: reading, waiting and decoding what the terminal sends.
// Blocks until a key byte, a signal, or Deadline (0: no deadline), and reads
// whatever input came, so that its time is known.
void Sleep(Nanoseconds Deadline);
// The key at the head of the input, if one is complete.
bool TakeKey(platform::Key& Key);
// Ctrl-Z and Ctrl-\ that came as keys do what their signals do; true when Key was one.
bool SignalKey(const platform::Key& Key);
// Waits a little for the answer to the start-up question.
void AwaitAnswer();

// The modes and the signals.
void InstallHandlers();
// Handlers for the way out of a crash, an uncaught exception and exit().
void InstallCrashHandlers();
void SetHandler(int Signal, void (*Handler)(int), int Flags = 0);
void EnterRawMode();
void PushEnhancement();
void PopEnhancement() noexcept;
// Acts on what the signal handlers noted.
void HandleSignals();

}  // namespace terminal
