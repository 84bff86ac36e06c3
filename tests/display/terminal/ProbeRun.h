// Running the terminal probe in a pty, and reading the state it dumps.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "display/Display.h"
#include "tests/support/Files.h"
#include "tests/support/PtyTerminal.h"
#include "tests/support/TempDirectory.h"

namespace probe {

inline pty::Options Options(const std::string& Scene, std::vector<std::string> Extra = {}) {
  pty::Options Run;
  Run.Program = TERMINAL_PROBE;
  Run.Args = {Scene};
  Run.Args.insert(Run.Args.end(), Extra.begin(), Extra.end());
  Run.Env = {"TERM=xterm-256color", "COLORTERM=truecolor", "NO_COLOR="};
  return Run;
}

// Reads the program's output until Holds is true, or the time is up; whether it became true.
inline bool Eventually(pty::Terminal& Term, const std::function<bool()>& Holds,
                       std::chrono::milliseconds Timeout = std::chrono::milliseconds(5000)) {
  auto Deadline = std::chrono::steady_clock::now() + Timeout;
  while (!Holds()) {
    if (std::chrono::steady_clock::now() > Deadline) return false;
    Term.Pump(std::chrono::milliseconds(20));
  }
  return true;
}

struct State {
  display::ScreenImage Screen{};
  std::array<display::PaletteEntry, 256> Dac{};
  int CursorColumn = 0, CursorRow = 0;
  bool CursorShown = false;
};

// Waits for the probe's dump at Path and reads it.
inline bool ReadState(const std::string& Path, State& Into, std::chrono::milliseconds Timeout, pty::Terminal& Term) {
  auto Deadline = std::chrono::steady_clock::now() + Timeout;
  while (!std::filesystem::exists(Path)) {
    if (std::chrono::steady_clock::now() > Deadline) return false;
    Term.Pump(std::chrono::milliseconds(10));
  }
  const std::string Bytes = support::ReadFile(Path);
  constexpr std::size_t Dac = display::ScreenBytes, Cursor = Dac + 256 * 3;
  if (Bytes.size() != Cursor + 3) return false;
  std::copy_n(Bytes.begin(), display::ScreenBytes, Into.Screen.begin());
  auto Byte = [&Bytes](std::size_t At) { return static_cast<std::uint8_t>(Bytes[At]); };
  for (std::size_t i = 0; i < 256; ++i) Into.Dac[i] = {Byte(Dac + i * 3), Byte(Dac + i * 3 + 1), Byte(Dac + i * 3 + 2)};
  Into.CursorColumn = Byte(Cursor);
  Into.CursorRow = Byte(Cursor + 1);
  Into.CursorShown = Byte(Cursor + 2) != 0;
  return true;
}

}  // namespace probe
