// The pixel editions' common core: a host (the window, the page) shows the VGA
// card's picture of the screen and takes keys from its platform's events. The
// core holds what they share: the keyboard buffer, key waits and timed waits
// on one timeline, when to draw again, and the end of the program. A host
// keeps only what its platform must do: take events, present a frame, sleep.
#pragma once

#include <cstdint>

#include "display/Platform.h"
#include "display/Timeline.h"
#include "display/vga/Vga.h"

namespace host {

using display::Nanoseconds;

// What the core asks of a host's platform.
struct Platform {
  // The monotonic clock.
  Nanoseconds (*Now)();
  // Blocks until Deadline (display::NoPhaseChange: none) or until an event comes,
  // and takes the events that came (keys through QueueKey). KeyWait: the
  // program waits for a key, not for time.
  void (*Sleep)(Nanoseconds Deadline, bool KeyWait);
  // Takes the events already there, without waiting.
  void (*Poll)();
  // Puts Picture on the screen; NewPicture is false when the picture is the
  // one presented before and only the screen lost it.
  void (*Present)(const vga::Frame& Picture, const vga::PictureInputs& Inputs, bool NewPicture);
  // A child program takes (true) or gives back (false) the console.
  void (*HandOver)(bool ToChild);
  // The program has ended with ExitCode and its last picture is presented.
  // A host that returns keeps the last screen up, drawn as it blinks, until
  // Close is called; then the core calls Closed and exits.
  void (*Ended)(int ExitCode);
  void (*Closed)();
  // May be null: a timed wait from Start to End of Milliseconds, for a host
  // that keeps a trace of its waits (the page's figures).
  void (*WaitTraced)(Nanoseconds Start, Nanoseconds End, std::uint16_t Milliseconds);
  // The frame's pixels as the canvas wants them, bytes R, G, B, A in memory,
  // instead of the rasteriser's 0xFFRRGGBB.
  bool BytesRgba = false;
};

// Starts the core on Host's platform; the blink counters start now.
void Start(const Platform& Host);
bool Started();

// A key as the keyboard buffer takes it; a full buffer drops it, as the BIOS did.
void QueueKey(platform::Key Pressed);
// The screen lost what it showed: present the picture again at the next Show.
void Damage();
// Forget the picture presented: the next Show draws it anew (a lost renderer).
void Forget();
// Ends the last screen that stays up after the program ended.
void Close();
// The program has ended: keys go nowhere.
bool Ending();

// Draws and presents the screen if its picture changed or was lost.
void Show();

// The core's answers to the platform interface.
platform::Key WaitForKey();
void Wait(std::uint16_t Milliseconds);
void DiscardKeys();
void SwapHandlers();
[[noreturn]] void EndProgram(int ExitCode);

// A host's backend table: its own start, text output, clear and bell, and
// the core's answers for the rest.
constexpr platform::Backend BackendOf(void (*Start)(), void (*TextOutput)(std::uint8_t), void (*ScreenCleared)(),
                                      void (*Beep)()) {
  return {.Start = Start,
          .TextOutput = TextOutput,
          .ScreenCleared = ScreenCleared,
          .WaitForKey = WaitForKey,
          .Wait = Wait,
          .DiscardKeys = DiscardKeys,
          .Beep = Beep,
          .SwapHandlers = SwapHandlers,
          .EndProgram = EndProgram,
          .DacWritten = nullptr};
}

}  // namespace host
