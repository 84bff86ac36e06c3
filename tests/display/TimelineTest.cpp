#include <gtest/gtest.h>

#include <algorithm>

#include "display/Timeline.h"

namespace {

using display::Millisecond;
using display::Nanoseconds;
using display::WaitTimeline;

// A fade's 64 waits of 10 ms, the wake-up of each coming Late(Step) after
// the wait returned; when the last wait returns.
Nanoseconds FadeEnd(Nanoseconds Start, Nanoseconds (*Late)(int Step)) {
  WaitTimeline Timeline;
  Nanoseconds Now = Start;
  Nanoseconds Returned = 0;
  for (int Step = 0; Step < 64; ++Step) {
    Returned = std::max(Now, Timeline.Next(Now, 10 * Millisecond));  // a due deadline returns at once
    Now = Returned + Late(Step);
  }
  return Returned;
}

TEST(WaitTimeline, LateWakeUpsAreMadeUpSoAFadeKeepsItsLength) {
  const Nanoseconds Start = 1'000 * Millisecond;
  struct Case {
    const char* Name;
    Nanoseconds (*Late)(int Step);
  };
  const Case Cases[] = {
      {"on time", [](int) { return Nanoseconds{0}; }},
      {"every wake-up 2 ms late", [](int) { return 2 * Millisecond; }},
      {"a 50 ms stop in the middle", [](int Step) { return Step == 31 ? 50 * Millisecond : 0; }},
      {"three stalls of 35 ms", [](int Step) { return Step % 20 == 5 ? 35 * Millisecond : 0; }},
  };
  for (const Case& Each : Cases) {
    EXPECT_EQ(FadeEnd(Start, Each.Late), Start + 640 * Millisecond) << Each.Name;
  }
}

TEST(WaitTimeline, ALongPauseOrARestartBeginsANewTimeline) {
  WaitTimeline Timeline;
  const Nanoseconds Start = 1'000 * Millisecond;
  EXPECT_EQ(Timeline.Next(Start, 10 * Millisecond), Start + 10 * Millisecond);
  // A gap well past the sequence's length: no racing to catch up.
  const Nanoseconds Later = Start + 2'000 * Millisecond;
  EXPECT_EQ(Timeline.Next(Later, 10 * Millisecond), Later + 10 * Millisecond);
  Timeline.Restart();
  const Nanoseconds Soon = Later + 15 * Millisecond;
  EXPECT_EQ(Timeline.Next(Soon, 125 * Millisecond), Soon + 125 * Millisecond);
}

}  // namespace
