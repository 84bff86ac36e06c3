// An issue directory in a temporary folder: a program file whose screens are
// easy to tell apart (every cell of resource n holds the letter 'a' + n), the
// three data files, and the test's working directory moved into it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "display/Display.h"
#include "display/KeyCodes.h"
#include "display/headless/Headless.h"
#include "resources/ResourceStore.h"
#include "system/ProgramPath.h"
#include "tests/resources/ProgramFixture.h"

namespace flowtest {

constexpr char ScreenLetter(int Resource) { return static_cast<char>('a' + Resource); }

// True when every cell shows resource n as loaded.
inline bool Shows(int Resource) {
  const fixture::Bytes Expected = fixture::ScreenOf(ScreenLetter(Resource));
  return std::equal(Expected.begin(), Expected.end(), display::ScreenMemory().begin());
}

// True when DAC entries 0-127 are all black.
inline bool PaletteBlack() {
  const display::DacPalette& Dac = display::Dac();
  return std::all_of(Dac.begin(), Dac.begin() + 128,
                     [](display::PaletteEntry Entry) { return Entry == display::PaletteEntry{}; });
}

// True when DAC entries 0-127 are all as captured.
inline bool PaletteFull() {
  const display::DacPalette& Dac = display::Dac();
  return std::equal(Dac.begin(), Dac.begin() + 128, display::SavedPalette().begin());
}

// The 4000 bytes of the live screen, for comparing before and after.
inline display::ScreenImage Snapshot() { return display::ScreenMemory(); }

class Issue : public ::testing::Test {
 protected:
  void SetUp() override {
    Previous = std::filesystem::current_path();
    std::vector<fixture::Bytes> Screens;
    for (int n = 3; n <= 11; ++n) Screens.push_back(fixture::ScreenOf(ScreenLetter(n)));
    Program = fixture::BuildProgram(Dir, "lantern", fixture::Pattern(2, 500), Screens);
    for (const char* Name : {"LANTERN3.DAT", "ZEPHYRUS.006", "ZEPHYRUS.007"}) fixture::WriteFile(Dir / Name, {1, 2});
    std::filesystem::current_path(Dir.Path());
    headless::Reset();
    sys::SetProgramPath(Program);
    // What the user had on the screen before the program started.
    display::ScreenMemory().fill('u');
  }
  void TearDown() override {
    headless::Reset();
    std::filesystem::current_path(Previous);
  }

  // The console and the store as start-up leaves them, for tests that begin
  // in the middle of a run.
  void StartConsole() {
    display::InitConsole();
    resources::OpenResourceStore();
    ASSERT_EQ(resources::ReadTrailer(), 0);
    display::CapturePalette();
  }

  fixture::TempDir Dir;
  std::string Program;
  std::filesystem::path Previous;
};

}  // namespace flowtest
