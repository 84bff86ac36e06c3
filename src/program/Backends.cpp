// The reader's platform: the terminal backend, or the window backend when the
// user asks for a window or when the program has no terminal but a display (as
// when it is started from a desktop). The choice is made once, at Start, and
// every platform call goes to the chosen backend's table.
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include "display/Backend.h"
#include "display/Platform.h"
#include "display/terminal/Terminal.h"
#include "display/window/Window.h"

namespace {

constexpr std::string_view WindowOption = "--window";
constexpr std::string_view WindowHelp =
    "  --window           show the issue in a window (the default with no terminal)";

struct Choice {
  bool WindowAsked = false;
  const platform::Backend* Chosen = nullptr;
  std::array<char, 512> Help{};
  std::size_t HelpLength = 0;
};

Choice Backends;

bool EnvironmentSet(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value != nullptr && Value[0] != '\0';
}

bool WindowWanted() {
  if (Backends.WindowAsked) return true;
  bool OnTerminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  return !OnTerminal && (EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY"));
}

// Until Start the terminal answers: nothing before it draws or reads keys.
const platform::Backend& Current() {
  return Backends.Chosen != nullptr ? *Backends.Chosen : terminal::Backend;
}

// Adds a backend's help lines, one line apart from those before.
void AppendHelp(std::string_view Lines) {
  while (!Lines.empty() && Lines.back() == '\n') Lines.remove_suffix(1);
  if (Lines.empty()) return;
  auto Put = [](char Each) {
    if (Backends.HelpLength < Backends.Help.size()) Backends.Help[Backends.HelpLength++] = Each;
  };
  if (Backends.HelpLength > 0) Put('\n');
  for (char Each : Lines) Put(Each);
}

}  // namespace

namespace platform {

// Both backends' options are taken whichever one runs, so that one command
// line serves the terminal and the window alike.
bool TakeOption(std::string_view Option) {
  if (Option == WindowOption) {
    Backends.WindowAsked = true;
    return true;
  }
  bool ForTerminal = terminal::Backend.TakeOption(Option);
  bool ForWindow = window::Backend.TakeOption(Option);
  return ForTerminal || ForWindow;
}

std::string_view OptionHelp() {
  if (Backends.HelpLength == 0) {
    AppendHelp(WindowHelp);
    AppendHelp(terminal::Backend.OptionHelp());
    AppendHelp(window::Backend.OptionHelp());
  }
  return {Backends.Help.data(), Backends.HelpLength};
}

void Start() {
  if (Backends.Chosen == nullptr) Backends.Chosen = WindowWanted() ? &window::Backend : &terminal::Backend;
  Backends.Chosen->Start();
}

void TextOutput(std::uint8_t Character) { Current().TextOutput(Character); }
void ScreenCleared() { Current().ScreenCleared(); }
Key WaitForKey() { return Current().WaitForKey(); }
void Wait(std::uint16_t Milliseconds) { Current().Wait(Milliseconds); }
void DiscardKeys() { Current().DiscardKeys(); }
void Beep() { Current().Beep(); }
void DacWritten(std::uint8_t Index) { Current().DacWritten(Index); }
std::string_view ProgramPath() { return Current().ProgramPath(); }
void SwapHandlers() { Current().SwapHandlers(); }

void EndProgram(int ExitCode) {
  Current().EndProgram(ExitCode);
  std::_Exit(ExitCode);  // a backend's EndProgram does not come back
}

}  // namespace platform
