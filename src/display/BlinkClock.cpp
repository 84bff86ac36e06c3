#include "display/BlinkClock.h"

#include <algorithm>

namespace display {
namespace {

// Counts in 70ths of a second: the phase of a counter that toggles every
// Frames frames is floor(t * 70 / (Frames * 1e9)), split so that it cannot overflow.
constexpr Nanoseconds Second = 1'000'000'000;
constexpr Nanoseconds FramesPerSecond = 70;
constexpr Nanoseconds BlinkFrames = 16, CursorFrames = 8;

Nanoseconds PhaseAt(Nanoseconds SinceStart, Nanoseconds Frames) {
  if (SinceStart <= 0) return 0;
  const Nanoseconds Span = Frames * Second;  // the time of 70 phases
  return SinceStart / Span * FramesPerSecond + SinceStart % Span * FramesPerSecond / Span;
}

// The first moment of phase Phase: ceil(Phase * Frames * 1e9 / 70).
Nanoseconds PhaseStart(Nanoseconds Phase, Nanoseconds Frames) {
  const Nanoseconds Span = Frames * Second;
  const Nanoseconds Rest = Phase % FramesPerSecond * Span;
  return Phase / FramesPerSecond * Span + (Rest + FramesPerSecond - 1) / FramesPerSecond;
}

Nanoseconds NextChangeOf(Nanoseconds SinceStart, Nanoseconds Frames) {
  return PhaseStart(PhaseAt(SinceStart, Frames) + 1, Frames);
}

}  // namespace

bool BlinkVisibleAt(Nanoseconds SinceStart) { return PhaseAt(SinceStart, BlinkFrames) % 2 == 0; }

bool CursorVisibleAt(Nanoseconds SinceStart) { return PhaseAt(SinceStart, CursorFrames) % 2 == 0; }

Nanoseconds NextPhaseChange(Nanoseconds SinceStart, bool WithBlink, bool WithCursor) {
  Nanoseconds Next = NoPhaseChange;
  if (WithBlink) Next = NextChangeOf(SinceStart, BlinkFrames);
  if (WithCursor) Next = std::min(Next, NextChangeOf(SinceStart, CursorFrames));
  return Next;
}

}  // namespace display
