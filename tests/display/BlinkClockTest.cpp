// The blink counters: the character blink toggles every 16 frames at 70 Hz,
// the cursor every 8, both visible first.
#include <gtest/gtest.h>

#include <cstdint>

#include "display/BlinkClock.h"

namespace {

constexpr std::int64_t Millisecond = 1'000'000, Second = 1'000'000'000;
// The first nanosecond of frame n: ceil(n * 1e9 / 70).
constexpr std::int64_t FrameStart(std::int64_t Frame) { return (Frame * Second + 69) / 70; }

TEST(BlinkTiming, PhasesAroundTheirChanges) {
  struct Case {
    std::int64_t Time;
    bool Blink, Cursor;
  };
  const Case Cases[] = {
      {-5 * Second, true, true},
      {0, true, true},
      {FrameStart(8) - 1, true, true},
      {FrameStart(8), true, false},  // 114.29 ms
      {FrameStart(16) - 1, true, false},
      {FrameStart(16), false, true},  // 228.57 ms
      {FrameStart(24), false, false},
      {FrameStart(32) - 1, false, false},
      {FrameStart(32), true, true},
      {3600 * Second, true, true},  // 252,000 frames: both counters back at the start
      {3600 * Second + FrameStart(16), false, true},
      {200LL * 365 * 24 * 3600 * Second + FrameStart(8), true, false},  // no overflow two centuries in
  };
  for (const Case& Each : Cases) {
    EXPECT_EQ(display::BlinkVisibleAt(Each.Time), Each.Blink) << Each.Time;
    EXPECT_EQ(display::CursorVisibleAt(Each.Time), Each.Cursor) << Each.Time;
  }
}

TEST(BlinkTiming, NextPhaseChangeIsWhereAPhaseFirstDiffers) {
  EXPECT_EQ(display::NextPhaseChange(0, true, false), FrameStart(16));
  EXPECT_EQ(display::NextPhaseChange(0, false, true), FrameStart(8));
  EXPECT_EQ(display::NextPhaseChange(0, true, true), FrameStart(8));
  EXPECT_EQ(display::NextPhaseChange(FrameStart(8), true, true), FrameStart(16));
  EXPECT_EQ(display::NextPhaseChange(-Second, true, true), FrameStart(8));
  EXPECT_EQ(display::NextPhaseChange(123 * Millisecond, false, false), display::NoPhaseChange);

  // Over a long run and far out: nothing changes before the answer, and the
  // asked-for counter changes at it.
  const std::int64_t Far = 200LL * 365 * 24 * 3600 * Second;
  for (const std::int64_t Start : {std::int64_t{0}, Far}) {
    for (std::int64_t Time = Start; Time < Start + 3 * Second; Time += 7 * Millisecond + 13) {
      for (const bool WithBlink : {true, false}) {
        const std::int64_t Next = display::NextPhaseChange(Time, WithBlink, !WithBlink);
        auto Phase = [WithBlink](std::int64_t At) {
          return WithBlink ? display::BlinkVisibleAt(At) : display::CursorVisibleAt(At);
        };
        ASSERT_GT(Next, Time);
        ASSERT_EQ(Phase(Next - 1), Phase(Time)) << Time;
        ASSERT_NE(Phase(Next), Phase(Time)) << Time;
        ASSERT_LE(Next - Time, (WithBlink ? FrameStart(16) : FrameStart(8)) + 1) << Time;
      }
    }
  }
}

}  // namespace
