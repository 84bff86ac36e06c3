/*
 * Tests the resource store on program files built by the resource tool and on files made by hand.
 * The tests cover the directory read from the trailer, how Start and Count bound a load, empty
 * slots, missing or shrunken files, damaged trailers, and the error reports shown on the headless
 * display. The Store fixture builds a fresh program with nine patterned screens for each test.
 * Open sets the program path, opens the store and reads the trailer, in that order, before any
 * size or read query.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/ResourceTrailer.h"
#include "core/ScreenImage.h"
#include "display/Display.h"
#include "display/headless/Headless.h"
#include "resources/ResourceStore.h"
#include "system/ProgramPath.h"
#include "tests/resources/ProgramFixture.h"
#include "tests/support/AllocationCounter.h"

using fixture::Bytes;
using namespace resources;

namespace {

constexpr std::size_t ImageSize = 1234;
// Areas are filled with this byte first, so any byte still equal to it after a load shows that the
// load left it alone.
constexpr std::uint8_t Untouched = 0xEE;

// A program image of 1234 bytes with the nine 4000-byte screens behind it, as
// the build makes it.
class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    display::InitConsole();
    // Screen n is Pattern(n, 4000), so every screen differs from the others and Screen(n) can
    // recompute it.
    for (int n = 3; n <= 11; ++n) Screens.push_back(fixture::Pattern(n, 4000));
    Program = fixture::BuildProgram(Dir, "reader", fixture::Pattern(2, ImageSize), Screens);
  }

  // Points the store at Path and validates it.
  std::int16_t Open(const std::string& Path) {
    sys::SetProgramPath(Path);
    OpenResourceStore();
    // 0 means the trailer is valid. The damaged-trailer cases show -255 and -1 for the failures.
    return ReadTrailer();
  }

  const Bytes& Screen(int Number) const { return Screens[static_cast<std::size_t>(Number - 3)]; }

  fixture::TempDir Dir;
  std::vector<Bytes> Screens;
  std::string Program;
};

std::array<std::uint8_t, 4000> Blank() {
  std::array<std::uint8_t, 4000> Area;
  Area.fill(Untouched);
  return Area;
}

bool Same(std::span<const std::uint8_t> Got, std::span<const std::uint8_t> Expected) {
  // The four-iterator form also returns false when the lengths differ.
  return std::equal(Got.begin(), Got.end(), Expected.begin(), Expected.end());
}

TEST_F(Store, DirectoryOfABuiltProgram) {
  ASSERT_EQ(Open(Program), 0);
  EXPECT_TRUE(DirectoryLoaded());
  EXPECT_EQ(ResourceCount(), 11);
  EXPECT_EQ(ExePath(), Program);
  EXPECT_EQ(ResourceSize(1), static_cast<std::int32_t>(std::filesystem::file_size(Program)));
  // 1234 + 36000 + 40 + 11 = 37285: the image, nine screens, ten four-byte sizes, and eleven bytes
  // for the count and the signature.
  EXPECT_EQ(ResourceSize(1), static_cast<std::int32_t>(ImageSize + 9 * 4000 + 4 * 10 + 11));
  EXPECT_EQ(ResourceOffset(1), 0);
  EXPECT_EQ(ResourceSize(2), static_cast<std::int32_t>(ImageSize));
  EXPECT_EQ(ResourceOffset(2), 0);
  for (int n = 3; n <= 11; ++n) {
    EXPECT_EQ(ResourceSize(static_cast<std::uint8_t>(n)), 4000);
    // Screens lie back to back after the image: screen 5 starts at 1234 + 8000 = 9234.
    EXPECT_EQ(ResourceOffset(static_cast<std::uint8_t>(n)), static_cast<std::int32_t>(ImageSize + 4000 * (n - 3)));
    auto Area = Blank();
    EXPECT_EQ(ReadResource(static_cast<std::uint8_t>(n), Area, 0, 0), 0);
    EXPECT_TRUE(Same(Area, Screen(n))) << "resource " << n;
  }
  for (int n : {0, 12, 255}) EXPECT_EQ(ResourceSize(static_cast<std::uint8_t>(n)), 0);
  // The image keeps the program's permissions, so it still runs.
  EXPECT_EQ(std::filesystem::status(Program).permissions(),
            std::filesystem::status(Dir / "reader.image").permissions());
}

TEST_F(Store, CountsAndStartsOfALoad) {
  ASSERT_EQ(Open(Program), 0);
  struct Case {
    std::uint16_t Start;
    std::uint16_t Count;
    std::size_t From;    // first byte of screen 5 expected
    std::size_t Length;  // bytes expected; the rest of the area stays as it was
  };
  // clang-format off
  const Case Cases[] = {
      {0, 0, 0, 4000},  {0, 4000, 0, 4000}, {0, 5000, 0, 4000}, {0, 100, 0, 100},
      {100, 50, 100, 50},
      // Behind a Start the count is cut to what is left of the resource, never
      // reaching into the next screen.
      {3900, 0, 3900, 100}, {3900, 500, 3900, 100}, {4000, 0, 0, 0}, {5000, 10, 0, 0},
  };
  // clang-format on
  for (const Case& Each : Cases) {
    auto Area = Blank();
    // The result is 0 even when Start lies past the end and nothing is copied.
    EXPECT_EQ(ReadResource(5, Area, Each.Start, Each.Count), 0);
    const Bytes& Expected = Screen(5);
    EXPECT_TRUE(Same(std::span(Area).first(Each.Length), std::span(Expected).subspan(Each.From, Each.Length)))
        << "start " << Each.Start << " count " << Each.Count;
    EXPECT_TRUE(std::all_of(Area.begin() + static_cast<std::ptrdiff_t>(Each.Length), Area.end(),
                            [](std::uint8_t Byte) { return Byte == Untouched; }))
        << "start " << Each.Start << " count " << Each.Count;
  }
}

TEST_F(Store, EmptySlotsAndAMissingFileLoadNothing) {
  ASSERT_EQ(Open(Program), 0);
  for (int n : {0, 12, 200, 255}) {
    auto Area = Blank();
    // An empty slot gives -1 and leaves every byte of the area as it was.
    EXPECT_EQ(ReadResource(static_cast<std::uint8_t>(n), Area, 0, 0), -1) << n;
    EXPECT_EQ(Area, Blank()) << n;
  }
  // With the file gone, ReadResource reports -1 and LoadResource silently writes nothing.
  std::filesystem::remove(Program);
  auto Area = Blank();
  EXPECT_EQ(ReadResource(3, Area, 0, 0), -1);
  LoadResource(3, Area, 0, 0);
  EXPECT_EQ(Area, Blank());
}

TEST_F(Store, LoadPassesTheLowSixteenBitsOn) {
  ASSERT_EQ(Open(Program), 0);
  auto Area = Blank();
  // Only the low sixteen bits are kept: Start 0x10000 becomes 0 and Count 0x10064 becomes 100.
  LoadResource(4, Area, 0x10000, 0x10000 + 100);
  EXPECT_TRUE(Same(std::span(Area).first(100), std::span(Screen(4)).first(100)));
  EXPECT_EQ(Area[100], Untouched);
}

TEST_F(Store, LoadingAllocatesNothing) {
  ASSERT_EQ(Open(Program), 0);
  allocations::Watch Watch;
  // Each load overwrites screen memory, so afterwards it holds the last screen loaded, which is
  // 11.
  for (int n = 3; n <= 11; ++n) LoadResource(static_cast<std::uint8_t>(n), display::ScreenMemory(), 0, 0);
  EXPECT_EQ(Watch.Made(), 0u);
  EXPECT_TRUE(Same(display::ScreenMemory(), Screen(11)));
}

TEST_F(Store, AResourceLargerThanItsDestinationFillsTheDestinationOnly) {
  const std::string Big = fixture::BuildProgram(Dir, "big", fixture::Pattern(2, 10), {fixture::Pattern(3, 5000)});
  ASSERT_EQ(Open(Big), 0);
  ASSERT_EQ(ResourceSize(3), 5000);
  std::array<std::uint8_t, 4100> Memory;
  Memory.fill(Untouched);
  // The 4000-byte span bounds the copy, so bytes 4000 to 4099 of Memory must stay untouched.
  EXPECT_EQ(ReadResource(3, std::span(Memory).first(4000), 0, 0), 0);
  const Bytes Expected = fixture::Pattern(3, 5000);
  EXPECT_TRUE(Same(std::span(Memory).first(4000), std::span(Expected).first(4000)));
  EXPECT_TRUE(std::all_of(Memory.begin() + 4000, Memory.end(), [](std::uint8_t Byte) { return Byte == Untouched; }));
}

TEST_F(Store, ACountOfZeroStandsForTheSizeModulo65536) {
  const Bytes Huge = fixture::Pattern(3, 70000);
  ASSERT_EQ(Open(fixture::BuildProgram(Dir, "huge", fixture::Pattern(2, 10), {Huge})), 0);
  std::array<std::uint8_t, 8000> Memory;
  Memory.fill(Untouched);
  EXPECT_EQ(ReadResource(3, Memory, 0, 0), 0);
  // 70000 mod 65536 = 4464, so a count of 0 loads only the first 4464 bytes.
  EXPECT_TRUE(Same(std::span(Memory).first(70000 - 65536), std::span(Huge).first(70000 - 65536)));
  EXPECT_EQ(Memory[70000 - 65536], Untouched);
}

TEST_F(Store, AResourceRunningPastTheFileFillsWhatTheFileCovers) {
  ASSERT_EQ(Open(Program), 0);
  // The file shrinks under the running program: screen 4 now ends early.
  Bytes Whole = fixture::ReadFile(Program);
  // The file now ends at 6734. Screen 4 starts at 5234, so only 1500 of its bytes remain.
  Whole.resize(ImageSize + 4000 + 1500);
  fixture::WriteFile(Program, Whole);
  auto Area = Blank();
  EXPECT_EQ(ReadResource(4, Area, 0, 0), 0);
  EXPECT_TRUE(Same(std::span(Area).first(1500), std::span(Screen(4)).first(1500)));
  EXPECT_TRUE(std::all_of(Area.begin() + 1500, Area.end(), [](std::uint8_t Byte) { return Byte == Untouched; }));
}

TEST_F(Store, AWrongSizeForTheProgramImageGoesUnnoticed) {
  Bytes Whole = fixture::ReadFile(Program);
  // The first size of the trailer is the program image's.
  const std::size_t FirstSize = Whole.size() - core::TrailerBytes(10);
  Whole[FirstSize] = 0x99;
  Whole[FirstSize + 1] = 0x99;
  fixture::WriteFile(Program, Whole);
  ASSERT_EQ(Open(Program), 0);
  EXPECT_NE(ResourceOffset(2), 0);
  for (int n : {3, 11}) {
    auto Area = Blank();
    EXPECT_EQ(ReadResource(static_cast<std::uint8_t>(n), Area, 0, 0), 0);
    // Screens 3 and 11 still load correctly although the image's recorded size is wrong.
    EXPECT_TRUE(Same(Area, Screen(n))) << n;
  }
}

// Builds a file by hand: Body, then the sizes, the count byte and the signature.
Bytes HandMade(const Bytes& Body, const std::vector<std::int32_t>& Sizes, std::uint8_t Count,
               std::uint8_t LastSignatureByte = 0) {
  Bytes File = Body;
  for (std::int32_t Size : Sizes)
    for (int Shift = 0; Shift < 32; Shift += 8)
      File.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(Size) >> Shift));
  File.push_back(Count);
  File.insert(File.end(), core::TrailerSignature.begin(), core::TrailerSignature.end());
  // The last signature byte is replaced. Its default of 0 is accepted by Open, as
  // NoChunksListedStillPasses shows.
  File.back() = LastSignatureByte;
  return File;
}

TEST_F(Store, NoChunksListedStillPasses) {
  const std::string Path = Dir / "bare";
  fixture::WriteFile(Path, HandMade(fixture::Pattern(2, 300), {}, 0));
  ASSERT_EQ(Open(Path), 0);
  EXPECT_EQ(ResourceCount(), 1);
  // 300 body bytes, no sizes, and 11 bytes for the count and the signature.
  EXPECT_EQ(ResourceSize(1), 311);
  for (int n : {0, 2, 3, 11}) {
    auto Area = Blank();
    EXPECT_EQ(ReadResource(static_cast<std::uint8_t>(n), Area, 0, 0), -1) << n;
    EXPECT_EQ(Area, Blank());
  }
}

TEST_F(Store, DamagedTrailersAreFatal) {
  Bytes Built = fixture::ReadFile(Program);
  Bytes NotZero = Built;
  NotZero.back() = '!';
  struct Case {
    const char* What;
    Bytes File;
    std::int16_t Result;
  };
  const Case Cases[] = {
      {"the program image alone", fixture::Pattern(2, ImageSize), -255},
      {"a signature ending in another byte", NotZero, -255},
      {"a file shorter than the signature", {'1', '.', '0'}, -255},
      {"sizes that would begin before the file", HandMade(fixture::Pattern(2, 40), {10, 20}, 200), -1},
      // 255 chunks would need slot 256; the sizes are all there to read.
      {"a count of 255", HandMade(fixture::Pattern(2, 40), std::vector<std::int32_t>(255, 4), 255), -1},
  };
  for (const Case& Each : Cases) {
    const std::string Path = Dir / "damaged";
    fixture::WriteFile(Path, Each.File);
    EXPECT_EQ(Open(Path), Each.Result) << Each.What;
    EXPECT_FALSE(DirectoryLoaded()) << Each.What;

    // The message lands at the user's cursor in the colours found on the screen.
    display::InitConsole();
    display::MoveCursor(1, 7);
    OpenResourceStore();
    EXPECT_EQ(headless::RunProgram(CheckExecutable), 0) << Each.What;
    EXPECT_EQ(headless::RowText(7, 1, 38), "FATAL ERROR: Executable is corrupted!!") << Each.What;
    EXPECT_EQ(headless::AttributeAt(1, 7), 0x07);
    // The message ends with a line break: the cursor moves from row 7 to the start of row 8.
    EXPECT_EQ(display::CursorRow(), 8);
    EXPECT_EQ(display::CursorColumn(), 1);
  }
}

TEST_F(Store, FileFailuresEndInTheRunTimeErrorReport) {
  // The program's own file cannot be opened.
  sys::SetProgramPath(Dir / "gone");
  OpenResourceStore();
  display::ClearScreen();
  // 2 is the code the report shows for the failed open, and it is also the exit code.
  EXPECT_EQ(headless::RunProgram([] { ReadTrailer(); }), 2);
  EXPECT_EQ(headless::RowText(1, 1, 30), "Runtime error 2 at ReadTrailer");

  // Sizes larger than the file place a chunk before its start: the seek fails.
  const std::string Path = Dir / "oversized";
  // A size of 100000 is larger than the whole file, so screen 3's offset comes out negative.
  fixture::WriteFile(Path, HandMade(fixture::Pattern(2, 100), {50, 100000}, 2));
  ASSERT_EQ(Open(Path), 0);
  ASSERT_LT(ResourceOffset(3), 0);
  display::ClearScreen();
  auto Area = Blank();
  int ExitCode = headless::RunProgram([&] { ReadResource(3, Area, 0, 0); });
  EXPECT_GT(ExitCode, 0);
  EXPECT_EQ(headless::RowText(1, 1, 14), "Runtime error ");
  EXPECT_NE(headless::RowText(1).find(" at ReadResource seek."), std::string::npos);
  // The failed seek ends the run before anything is copied into the area.
  EXPECT_EQ(Area, Blank());
}

TEST_F(Store, AProgramInstalledUnderALongPathFindsItsScreens) {
  std::string Deep = Dir.Path();
  for (int Level = 0; Level < 6; ++Level) {
    // Six levels of 61 characters add 366 characters to the path, which the assertion below checks
    // is past 360.
    Deep += "/" + std::string(60, static_cast<char>('a' + Level));
    std::filesystem::create_directory(Deep);
  }
  const std::string Path = Deep + "/reader";
  std::filesystem::copy_file(Program, Path);
  ASSERT_GT(Path.size(), 360u);
  ASSERT_EQ(Open(Path), 0);
  EXPECT_EQ(ExePath(), Path);
  auto Area = Blank();
  EXPECT_EQ(ReadResource(11, Area, 0, 0), 0);
  EXPECT_TRUE(Same(Area, Screen(11)));
}

TEST(PlaceholderScreens, KeepTheAreasOtherScreensDrawOverBlank) {
  fixture::TempDir Dir;
  // The tool writes screen03.bin to screen11.bin into the directory.
  ASSERT_EQ(fixture::Run({LANTERN_PLACEHOLDER_SCREENS, Dir.Path()}), 0);
  struct Area {
    int Resource, Left, Top, Right, Bottom;
  };
  const Area Reserved[] = {
      {MainMenuArt, 62, 4, 75, 7},       // the menu labels
      {ArticleListArt, 52, 15, 80, 20},  // the list rows
      {ReaderFrame, 41, 3, 80, 4},       // the title and author
      {ReaderFrame, 1, 7, 80, 25},       // the text
  };
  for (int n = 3; n <= 11; ++n) {
    char Name[16];
    std::snprintf(Name, sizeof Name, "screen%02d.bin", n);
    const Bytes Screen = fixture::ReadFile(Dir / Name);
    ASSERT_EQ(Screen.size(), 4000u) << Name;
    // Each screen shows something of its own.
    EXPECT_GT(std::count_if(Screen.begin(), Screen.end(), [](std::uint8_t Byte) { return Byte > ' '; }), 20) << Name;
    for (const Area& Each : Reserved) {
      if (Each.Resource != n) continue;
      for (int Row = Each.Top; Row <= Each.Bottom; ++Row)
        for (int Column = Each.Left; Column <= Each.Right; ++Column)
          EXPECT_EQ(Screen[core::CellOffset(Column, Row)], ' ') << Name << " (" << Column << "," << Row << ")";
    }
  }
}

}  // namespace
