// The reader's backend: the one choice of the platform interface's table, made
// once before the console starts.
#pragma once

#include <string_view>

namespace program {

// Takes a command-line option meant for a backend (the terminal's colour
// depth, the window's picture); false when Option is none of them.
bool TakeBackendOption(std::string_view Option);
// The backends' options for the --help text, one line each.
std::string_view BackendOptionHelp();

// Chooses the backend for this run; ends the program with a one-line message
// when the chosen one cannot be had.
void ChooseBackend();

}  // namespace program
