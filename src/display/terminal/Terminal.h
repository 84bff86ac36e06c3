// The terminal backend of the platform interface (display/Platform.h): the
// emulated screen drawn in a real terminal, its keys read from it, and the
// terminal handed back intact on every way out.
#pragma once

#include <string_view>

#include "display/Platform.h"

namespace terminal {

// The terminal's answers to the platform interface.
extern const platform::Backend Backend;

// Takes a command-line option of the terminal's (the colour depth); false when
// Option is none of them. Runs before the console starts.
bool TakeOption(std::string_view Option);
// The terminal's options for the program's --help text, one line each.
std::string_view OptionHelp();

// Hands the terminal back as the user had it: colours reset, cursor shown,
// autowrap on, the saved modes restored, the cursor at the emulated cursor.
// Runs at most once per take-over; async-signal-safe.
void RestoreTerminal() noexcept;

}  // namespace terminal
