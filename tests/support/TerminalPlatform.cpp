// The platform interface answered by the terminal backend alone, for the test
// probe, the terminal's tests and its benchmark, which need no window.
#include <cstdlib>

#include "display/Platform.h"
#include "display/terminal/Terminal.h"

namespace platform {

bool TakeOption(std::string_view Option) { return terminal::Backend.TakeOption(Option); }
std::string_view OptionHelp() { return terminal::Backend.OptionHelp(); }
void Start() { terminal::Backend.Start(); }
void TextOutput(std::uint8_t Character) { terminal::Backend.TextOutput(Character); }
void ScreenCleared() { terminal::Backend.ScreenCleared(); }
Key WaitForKey() { return terminal::Backend.WaitForKey(); }
void Wait(std::uint16_t Milliseconds) { terminal::Backend.Wait(Milliseconds); }
void DiscardKeys() { terminal::Backend.DiscardKeys(); }
void Beep() { terminal::Backend.Beep(); }
void DacWritten(std::uint8_t Index) { terminal::Backend.DacWritten(Index); }
std::string_view ProgramPath() { return terminal::Backend.ProgramPath(); }
void SwapHandlers() { terminal::Backend.SwapHandlers(); }

void EndProgram(int ExitCode) {
  terminal::Backend.EndProgram(ExitCode);
  std::_Exit(ExitCode);
}

}  // namespace platform
