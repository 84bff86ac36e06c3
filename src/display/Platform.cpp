#include "display/Platform.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

const Backend* InUse = nullptr;

// Every call comes through here, so a program that forgot to choose stops
// with the reason instead of jumping through a null pointer.
const Backend& Current() {
  if (InUse == nullptr) {
    constexpr std::string_view Message = "lantern: no display backend was chosen before the console started\n";
    [[maybe_unused]] ssize_t Ignored = ::write(STDERR_FILENO, Message.data(), Message.size());
    std::abort();
  }
  return *InUse;
}

}  // namespace

void UseBackend(const Backend& Chosen) { InUse = &Chosen; }

void Start() { Current().Start(); }
void TextOutput(std::uint8_t Character) { Current().TextOutput(Character); }
void ScreenCleared() { Current().ScreenCleared(); }
Key WaitForKey() { return Current().WaitForKey(); }
void Wait(std::uint16_t Milliseconds) { Current().Wait(Milliseconds); }
void DiscardKeys() { Current().DiscardKeys(); }
void Beep() { Current().Beep(); }
void SwapHandlers() { Current().SwapHandlers(); }

void EndProgram(int ExitCode) {
  Current().EndProgram(ExitCode);
  std::_Exit(ExitCode);  // a backend's EndProgram does not come back
}

void DacWritten(std::uint8_t Index) {
  if (Current().DacWritten != nullptr) Current().DacWritten(Index);
}

}  // namespace platform
