// Running the terminal probe in a pty, and reading the state it dumps.
#pragma once

#include <stdlib.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "display/Display.h"
#include "tests/support/PtyTerminal.h"

namespace probe {

inline pty::Options Options(const std::string& Scene, std::vector<std::string> Extra = {}) {
  pty::Options Run;
  Run.Program = TERMINAL_PROBE;
  Run.Args = {Scene};
  Run.Args.insert(Run.Args.end(), Extra.begin(), Extra.end());
  Run.Env = {"TERM=xterm-256color", "COLORTERM=truecolor", "NO_COLOR="};
  return Run;
}

// A fresh folder for one test's files.
inline std::string TemporaryFolder() {
  char Pattern[] = "/tmp/lantern-terminal-XXXXXX";
  return mkdtemp(Pattern);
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
  std::ifstream File(Path, std::ios::binary);
  std::vector<char> Bytes{std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
  if (Bytes.size() != 4000 + 768 + 3) return false;
  std::copy(Bytes.begin(), Bytes.begin() + 4000, Into.Screen.begin());
  for (std::size_t i = 0; i < 256; ++i) {
    Into.Dac[i] = {static_cast<std::uint8_t>(Bytes[4000 + i * 3]), static_cast<std::uint8_t>(Bytes[4001 + i * 3]),
                   static_cast<std::uint8_t>(Bytes[4002 + i * 3])};
  }
  Into.CursorColumn = static_cast<std::uint8_t>(Bytes[4768]);
  Into.CursorRow = static_cast<std::uint8_t>(Bytes[4769]);
  Into.CursorShown = Bytes[4770] != 0;
  return true;
}

}  // namespace probe
