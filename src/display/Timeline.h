// The clock behind the waits: consecutive waits (a fade's 64 steps, the rows of
// a banner and the waits around them) share one absolute timeline, so a late
// wake-up is made up by the next waits instead of lengthening the sequence.
#pragma once

#include <time.h>

#include <cstdint>

namespace display {

using Nanoseconds = std::int64_t;
constexpr Nanoseconds Millisecond = 1'000'000;

// A gap this long between two waits is no part of one sequence: the timeline
// starts again from the present instead of racing to catch up.
constexpr Nanoseconds TimelinePauseLimit = 500 * Millisecond;

// The monotonic clock the waits are measured on.
inline Nanoseconds MonotonicNow() {
  timespec Time{};
  clock_gettime(CLOCK_MONOTONIC, &Time);
  return Time.tv_sec * 1'000'000'000LL + Time.tv_nsec;
}

struct WaitTimeline {
  Nanoseconds End = 0;  // where the last wait's deadline lay; 0 when none runs

  // The deadline of a wait of Length that starts at Now, which becomes the end
  // of the timeline. A wait that comes late keeps the timeline's place, so it
  // may already be due.
  Nanoseconds Next(Nanoseconds Now, Nanoseconds Length) {
    bool Continues = End != 0 && Now - End < TimelinePauseLimit;
    End = (Continues ? End : Now) + Length;
    return End;
  }

  // A key wait, a hand-over or a stop the user asked for ends the sequence.
  void Restart() { End = 0; }
};

}  // namespace display
