// A platform backend as one table of its procedures, for a program that
// carries more than one backend and picks one at run time (program/Backends.cpp
// answers the platform interface by forwarding to the chosen table). Each
// backend defines its table as a constant next to its procedures.
#pragma once

#include <cstdint>
#include <string_view>

#include "display/Platform.h"

namespace platform {

// One entry for each procedure of display/Platform.h, with its contract.
struct Backend {
  bool (*TakeOption)(std::string_view Option);
  std::string_view (*OptionHelp)();
  void (*Start)();
  void (*TextOutput)(std::uint8_t Character);
  void (*ScreenCleared)();
  Key (*WaitForKey)();
  void (*Wait)(std::uint16_t Milliseconds);
  void (*DiscardKeys)();
  void (*Beep)();
  void (*DacWritten)(std::uint8_t Index);
  std::string_view (*ProgramPath)();
  void (*SwapHandlers)();
  void (*EndProgram)(int ExitCode);  // never returns
};

}  // namespace platform
