// The pixel editions' common core on a host of the test's own: a virtual clock
// that drawing moves on, so that what the window and the page share is checked
// to the nanosecond.
#include <gtest/gtest.h>

#include <vector>

#include "display/BlinkClock.h"
#include "display/Display.h"
#include "display/headless/Headless.h"
#include "display/host/Host.h"
#include "tests/support/AllocationCounter.h"

namespace {

using display::Millisecond;
using display::Nanoseconds;

// Clock starts at 1 s. Present adds DrawCost only for a new picture. KeysAt is read from the
// front, so it must be in rising order.
struct Virtual {
  Nanoseconds Clock = 1'000 * Millisecond;
  Nanoseconds DrawCost = 0;  // how long presenting a new picture takes
  int Presented = 0;
  std::vector<Nanoseconds> KeysAt;  // when the user presses a key (an 'x')
};

// The platform callbacks take no context, so they reach this host through the global. SetUp resets
// it for each test.
Virtual Host;

Nanoseconds Now() { return Host.Clock; }

// An 'x' is queued for each scheduled key that is due by now, in order, and each is removed once
// queued.
void Poll() {
  while (!Host.KeysAt.empty() && Host.KeysAt.front() <= Host.Clock) {
    host::QueueKey({'x', 0});
    Host.KeysAt.erase(Host.KeysAt.begin());
  }
}

// Sleep moves the clock to the deadline, or only as far as the next scheduled key so that a key
// press wakes it. NoPhaseChange means there is no deadline, and the clock never goes back.
void Sleep(Nanoseconds Deadline, bool) {
  if (!Host.KeysAt.empty() && Host.KeysAt.front() < Deadline) Deadline = Host.KeysAt.front();
  if (Deadline != display::NoPhaseChange && Deadline > Host.Clock) Host.Clock = Deadline;
  Poll();
}

// Only a new picture costs time, so presenting an unchanged picture again leaves the clock alone.
void Present(const vga::Frame&, const vga::PictureInputs&, bool NewPicture) {
  if (NewPicture) Host.Clock += Host.DrawCost;
  ++Host.Presented;
}

void Nothing(bool) {}
void Ended(int) {}
void Closed() {}

constexpr host::Platform TestHost = {.Now = Now,
                                     .Sleep = Sleep,
                                     .Poll = Poll,
                                     .Present = Present,
                                     .HandOver = Nothing,
                                     .Ended = Ended,
                                     .Closed = Closed,
                                     .WaitTraced = nullptr,
                                     .BytesRgba = false};

// Key waits, waits, key discards, handler swaps and ending go to host:: functions driven by
// TestHost. Text output, screen clears and beeps do nothing.
constexpr platform::Backend OnTestHost = {.Start = [] { host::Start(TestHost); },
                                          .TextOutput = [](std::uint8_t) {},
                                          .ScreenCleared = [] {},
                                          .WaitForKey = host::WaitForKey,
                                          .Wait = host::Wait,
                                          .DiscardKeys = host::DiscardKeys,
                                          .Beep = [] {},
                                          .SwapHandlers = host::SwapHandlers,
                                          .EndProgram = host::EndProgram,
                                          .DacWritten = nullptr};

class Host : public ::testing::Test {
 protected:
  // The headless console starts first and the host state is reset before the backend is switched
  // and InitConsole runs. Any keys are discarded, so each test starts with an empty queue.
  void SetUp() override {
    headless::StartConsole();
    ::Host = Virtual{};
    platform::UseBackend(OnTestHost);
    display::InitConsole();
    display::HideCursor();
    display::WriteText("Lantern");
    platform::DiscardKeys();
  }
  void TearDown() override { headless::Reset(); }
};

// With draw costs of 0, 3 and 9 ms the 64 steps still take exactly 64 * 10 = 640 ms on the virtual
// clock. The key read ends the sequence, so each round's timing starts fresh.
TEST_F(Host, AFadeLastsItsSixtyFourStepsHoweverLongDrawingTakes) {
  for (Nanoseconds Cost : {Nanoseconds{0}, 3 * Millisecond, 9 * Millisecond}) {
    SCOPED_TRACE(Cost);
    ::Host.DrawCost = Cost;
    display::CapturePalette();
    const Nanoseconds Start = ::Host.Clock;
    display::FadeOut();
    EXPECT_EQ(::Host.Clock - Start, 640 * Millisecond);
    display::FadeIn();
    host::QueueKey({'x', 0});
    display::GetKey();  // a key wait ends the sequence
  }
}

// Of the 20 keys queued, only the first 15 are read back. The key scheduled 5 ms into the 20 ms
// wait stays queued and is returned by the next GetKey.
TEST_F(Host, TheKeyboardBufferHoldsFifteenKeysAsTheBiosDid) {
  for (int Key = 0; Key < 20; ++Key) host::QueueKey({static_cast<std::uint8_t>('a' + Key), 0});
  std::string Read;
  for (int Key = 0; Key < 15; ++Key) Read += static_cast<char>(display::GetKey());
  EXPECT_EQ(Read, "abcdefghijklmno");
  // Keys typed during a wait wait for the next key read.
  ::Host.KeysAt = {::Host.Clock + 5 * Millisecond};
  display::WaitMilliseconds(20);
  EXPECT_EQ(display::GetKey(), 'x');
}

// The count starts after the first wait, which may present the starting picture. Waits and a key
// read with nothing changed present nothing more. A DAC change and host::Damage each cause exactly
// one more present. The key due at +50 ms lets GetKey return.
TEST_F(Host, ThePictureIsPresentedOnlyWhenItChangesAndWaitsAllocateNothing) {
  ::Host.KeysAt = {::Host.Clock + 50 * Millisecond};
  allocations::Watch Watch;
  display::WaitMilliseconds(10);
  const int AfterFirst = ::Host.Presented;
  display::WaitMilliseconds(10);
  display::GetKey();
  EXPECT_EQ(::Host.Presented, AfterFirst);
  display::SetDacEntry(7, 63, 0, 0);
  display::WaitMilliseconds(10);
  EXPECT_EQ(::Host.Presented, AfterFirst + 1);
  host::Damage();
  display::WaitMilliseconds(10);
  EXPECT_EQ(::Host.Presented, AfterFirst + 2);
  EXPECT_EQ(Watch.Made(), 0u);
}

}  // namespace
