// What the window's tests share: the same visit run on the headless platform
// for the screens the window must show, the VGA picture of those screens, and programs run with a prepared
// environment.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "display/Display.h"
#include "display/vga/Vga.h"
#include "tests/display/window/Visits.h"
#include "tools/visit/Visit.h"

namespace windowtest {

// The console as the program left it at one moment.
struct ConsoleState {
  display::ScreenImage Screen{};
  display::DacPalette Dac{};
  bool Blank = false;
  bool CursorShown = false;
  int CursorColumn = 1, CursorRow = 1;
};
ConsoleState CaptureConsole();

// The issue as the build makes it, with the window module the reader loads
// for --window, copied into a folder of its own.
struct IssueCopy : visit::Scratch {
  IssueCopy();
};

// The states the headless run passed through: at each key read, at each wait
// and at the end, with the exit code.
struct Course {
  std::vector<ConsoleState> KeyReads;
  std::vector<ConsoleState> Waits;
  ConsoleState End;
  int ExitCode = -1;
};
// Runs the visit through the reader's code on the headless platform in Issue,
// with Program as the program's own file, from an empty screen as in a new
// window.
Course RunHeadless(std::span<const visit::Step> Steps, const visit::Scratch& Issue, const std::string& Program);

// The picture the card draws of State in one blink and cursor phase.
void Rasterise(const ConsoleState& State, bool BlinkVisible, bool CursorVisible, vga::Frame& Out);

// Empty when Pixels (720x400, 0xFFRRGGBB) show State in some blink and
// cursor phase; otherwise what differs from its picture in the visible phases.
std::string PictureDifferences(const ConsoleState& State, const std::uint32_t* Pixels);
// Whether a picture with this hash shows State in some phase.
bool HashMatches(const ConsoleState& State, std::uint64_t Hash);

// Runs a program with Arguments in Directory, its input from /dev/null and
// Environment ("NAME=value"; "NAME=" removes NAME) added; returns its pid.
pid_t Spawn(const std::vector<std::string>& Arguments, const std::string& Directory,
            const std::vector<std::string>& Environment);
// Waits up to Seconds for the child; its wait status, or nothing when it
// still runs (it is then killed).
std::optional<int> AwaitExit(pid_t Child, double Seconds);

// Reads a whole file.
std::vector<std::uint8_t> ReadBytes(const std::string& Path);

}  // namespace windowtest
