#include "display/host/Host.h"

#include <array>
#include <cstdlib>

#include "display/BlinkClock.h"
#include "display/Display.h"

namespace host {
namespace {

using display::Millisecond;

// The BIOS keyboard buffer holds 15 keys; keys typed through a fade or an
// extraction wait there for the next key read, as they did on the PC.
constexpr std::size_t KeyRoom = 15;

struct Core {
  const Platform* Host = nullptr;
  Nanoseconds Epoch = 0;  // the card's blink counters start here
  display::WaitTimeline Timeline;
  std::array<platform::Key, KeyRoom> Keys{};
  std::size_t FirstKey = 0, KeyCount = 0;
  vga::Frame Picture{};
  vga::PictureInputs Shown;
  bool HaveShown = false;   // Picture holds the picture of Shown
  bool Damaged = false;     // the screen needs Picture presented again
  bool HandedOver = false;  // a child program has the console
  bool Ending = false;
  bool Closing = false;
};

Core State;

// When the picture shown next changes by itself (a blink or cursor phase).
Nanoseconds NextPictureChange() {
  if (!State.HaveShown) return display::NoPhaseChange;
  const Nanoseconds Since =
      display::NextPhaseChange(State.Host->Now() - State.Epoch, State.Shown.Blinking, State.Shown.CursorShown);
  return Since == display::NoPhaseChange ? Since : State.Epoch + Since;
}

// The canvas takes bytes R, G, B, A: on a little-endian machine that is the
// pixel 0xAABBGGRR.
void ToRgbaBytes(vga::Frame& Picture) {
  for (std::uint32_t& Pixel : Picture)
    Pixel = (Pixel & 0xFF00FF00u) | ((Pixel >> 16) & 0xFFu) | ((Pixel & 0xFFu) << 16);
}

platform::Key TakeKey() {
  const platform::Key Next = State.Keys[State.FirstKey];
  State.FirstKey = (State.FirstKey + 1) % KeyRoom;
  --State.KeyCount;
  return Next;
}

}  // namespace

void Start(const Platform& Host) {
  State.Host = &Host;
  State.Epoch = Host.Now();
}

bool Started() { return State.Host != nullptr; }

void QueueKey(platform::Key Pressed) {
  if (State.Ending || State.KeyCount == KeyRoom) return;
  State.Keys[(State.FirstKey + State.KeyCount++) % KeyRoom] = Pressed;
}

void Damage() { State.Damaged = true; }

void Forget() { State.HaveShown = false; }

void Close() { State.Closing = true; }

bool Ending() { return State.Ending; }

void Show() {
  if (!Started()) return;
  const vga::TextModeState Now = vga::ConsoleTextMode(State.Host->Now() - State.Epoch);
  const vga::PictureInputs Wanted = vga::InputsOf(Now);
  if (!State.HaveShown || !(Wanted == State.Shown)) {
    vga::Rasterise(Now, State.Picture);
    if (State.Host->BytesRgba) ToRgbaBytes(State.Picture);
    State.Shown = Wanted;
    State.HaveShown = true;
    State.Damaged = false;
    State.Host->Present(State.Picture, State.Shown, true);
  } else if (State.Damaged) {
    State.Damaged = false;
    State.Host->Present(State.Picture, State.Shown, false);
  }
}

platform::Key WaitForKey() {
  State.Timeline.Restart();
  for (;;) {
    if (display::BreakPending()) return {0, 0};
    Show();
    if (State.KeyCount > 0) return TakeKey();
    State.Host->Sleep(NextPictureChange(), true);
  }
}

// The clock is read before the picture is drawn: the step this wait follows
// began then, so drawing takes nothing from the sequence's time.
void Wait(std::uint16_t Milliseconds) {
  const Nanoseconds Start = State.Host->Now();
  Show();
  const Nanoseconds Deadline = State.Timeline.Next(Start, Milliseconds * Millisecond);
  bool Slept = false;
  while (State.Host->Now() < Deadline) {
    const Nanoseconds Change = NextPictureChange();
    State.Host->Sleep(Change < Deadline ? Change : Deadline, false);
    Show();
    Slept = true;
  }
  // A wait already due still takes the events that came, so that the screen
  // answers while a late sequence catches up.
  if (!Slept) {
    State.Host->Poll();
    Show();
  }
  if (State.Host->WaitTraced != nullptr) State.Host->WaitTraced(Start, State.Host->Now(), Milliseconds);
}

void DiscardKeys() {
  if (Started()) State.Host->Poll();
  State.FirstKey = 0;
  State.KeyCount = 0;
}

// The child runs without the picture, which keeps its last frame; keys typed
// meanwhile wait in the platform's queue. Taking the console back starts a
// new timeline, as after any hand-over.
void SwapHandlers() {
  if (!Started()) return;
  if (!State.HandedOver) {
    Show();
    State.HandedOver = true;
    State.Host->HandOver(true);
    return;
  }
  State.HandedOver = false;
  State.Host->HandOver(false);
  State.Timeline.Restart();
}

// The last screen stays up as it stayed on the monitor, blinking, until the
// host closes it.
void EndProgram(int ExitCode) {
  if (Started()) {
    Show();
    State.Host->Poll();
    State.Ending = true;
    State.KeyCount = 0;
    State.Host->Ended(ExitCode);
    while (!State.Closing) {
      State.Host->Sleep(NextPictureChange(), true);
      Show();
    }
    State.Host->Closed();
  }
  std::exit(ExitCode);
}

}  // namespace host
