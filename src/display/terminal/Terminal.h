// The terminal backend of the platform interface (display/Platform.h): the
// emulated screen drawn in a real terminal, its keys read from it, and the
// terminal handed back intact on every way out.
#pragma once

#include "display/Backend.h"

namespace terminal {

// The terminal's answers to the platform interface.
extern const platform::Backend Backend;

// Hands the terminal back as the user had it: colours reset, cursor shown,
// autowrap on, the saved modes restored, the cursor at the emulated cursor.
// Runs at most once per take-over; async-signal-safe.
void RestoreTerminal() noexcept;

}  // namespace terminal
