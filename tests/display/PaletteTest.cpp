/*
 * Checks the DAC palette through the headless event log: the power-on colours, the value of each
 * entry at every step of a fade, the order of writes and waits, and the time a fade takes. SetUp
 * resets the headless state and runs InitConsole. CourseOf picks the DAC writes of one index out
 * of the log, which EnableLog switches on. CapturePalette stores the palette that FadeIn later
 * returns to and that SavedPalette reports.
 */
#include <gtest/gtest.h>

#include "display/Display.h"
#include "display/headless/Headless.h"

using namespace display;

namespace {

class Palette : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    InitConsole();
  }

  // The values entry Index showed after each of the 64 steps of the logged fade.
  static std::vector<PaletteEntry> CourseOf(std::uint8_t Index) {
    // Waits and writes to other entries are skipped.
    std::vector<PaletteEntry> Course;
    for (std::size_t i = 0; i < headless::LogSize(); ++i) {
      const headless::Event& Each = headless::LogAt(i);
      if (Each.What == headless::Event::DacWrite && Each.Index == Index) Course.push_back(Each.Value);
    }
    return Course;
  }
};

TEST_F(Palette, PowerOnColoursAreTheStandardTextColours) {
  // clang-format off
  const PaletteEntry Expected[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                     {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                     {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                     {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  // clang-format on
  for (int Colour = 0; Colour < 16; ++Colour) {
    // PaletteRegisters gives the DAC index shown for each text colour. All components lie in 0 to
    // 63.
    EXPECT_EQ(GetDacEntry(PaletteRegisters[static_cast<std::size_t>(Colour)]), Expected[Colour]) << Colour;
  }
}

// Each step lowers every component above zero by one. From (63, 0, 32) the first step gives (62,
// 0, 31), step 31 gives (31, 0, 0) and by step 62 the entry is black. Only entries 0 to 127 are
// written, so 128 never appears and 200 keeps its value. With the delay set to 500, each wait is
// still logged as 10 ms.
TEST_F(Palette, FadeOutCourseOfOneEntry) {
  SetDacEntry(9, 63, 0, 32);
  SetDacEntry(200, 1, 2, 3);
  CapturePalette();
  const DacPalette Captured = SavedPalette();
  headless::EnableLog(true);
  SetFadeStepDelay(500);
  FadeOut();

  std::vector<PaletteEntry> Course = CourseOf(9);
  ASSERT_EQ(Course.size(), 64u);
  EXPECT_EQ(Course[0], (PaletteEntry{62, 0, 31}));
  EXPECT_EQ(Course[31], (PaletteEntry{31, 0, 0}));
  EXPECT_EQ(Course[62], (PaletteEntry{0, 0, 0}));
  EXPECT_EQ(Course[63], (PaletteEntry{0, 0, 0}));
  for (const PaletteEntry& Black : CourseOf(0)) EXPECT_EQ(Black, (PaletteEntry{0, 0, 0}));
  EXPECT_EQ(CourseOf(0).size(), 64u);
  EXPECT_TRUE(CourseOf(128).empty());

  // 64 steps, each all 128 entries in rising order and then a wait of 10 ms.
  ASSERT_EQ(headless::LogSize(), 64u * 129u);
  // Each of the 129 events of a step is 128 writes in index order, then one wait.
  for (std::size_t Step = 0; Step < 64; ++Step) {
    for (std::size_t i = 0; i < 128; ++i) ASSERT_EQ(headless::LogAt(Step * 129 + i).Index, i);
    const headless::Event& Wait = headless::LogAt(Step * 129 + 128);
    ASSERT_EQ(Wait.What, headless::Event::Wait);
    ASSERT_EQ(Wait.Milliseconds, 10);
  }
  EXPECT_EQ(headless::Now(), 640u);
  // The fade changes neither the entries above 127 nor the captured palette.
  EXPECT_EQ(GetDacEntry(200), (PaletteEntry{1, 2, 3}));
  EXPECT_EQ(SavedPalette(), Captured);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(GetDacEntry(static_cast<std::uint8_t>(i)), PaletteEntry{});
}

// Fading up from black adds one per step and stops at the captured value, so 32 is reached at step
// 31 and then kept. The 1280 ms covers both the fade out and this fade in.
TEST_F(Palette, FadeInCourseEndsOnTheCapturedPalette) {
  SetDacEntry(9, 63, 0, 32);
  CapturePalette();
  const DacPalette Captured = SavedPalette();
  FadeOut();
  headless::EnableLog(true);
  SetFadeStepDelay(0);
  FadeIn();

  std::vector<PaletteEntry> Course = CourseOf(9);
  ASSERT_EQ(Course.size(), 64u);
  EXPECT_EQ(Course[0], (PaletteEntry{1, 0, 1}));
  EXPECT_EQ(Course[31], (PaletteEntry{32, 0, 32}));
  EXPECT_EQ(Course[62], (PaletteEntry{63, 0, 32}));
  EXPECT_EQ(Course[63], (PaletteEntry{63, 0, 32}));
  EXPECT_EQ(headless::Now(), 1280u);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(GetDacEntry(static_cast<std::uint8_t>(i)), Captured[static_cast<std::size_t>(i)]) << i;
  }
}

// Both ranges have first above last, so no entry is written. Each fade still waits 64 times,
// giving 128 events and 128 * 3 = 384 ms.
TEST_F(Palette, AnEmptyRangeStillWaits64Times) {
  DacPalette Working = SavedPalette();
  headless::EnableLog(true);
  SetFadeStepDelay(3);
  FadeDown(Working, 5, 4);
  FadeUp(Working, 9, 2);
  EXPECT_EQ(headless::LogSize(), 128u);
  EXPECT_EQ(headless::Now(), 384u);
}

}  // namespace
