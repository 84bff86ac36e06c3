/*
 * Answers the program's platform calls from one global State. WaitForKey pops scripted keys and
 * Wait advances a fake millisecond clock. Beeps and handler swaps are counted, and while logging
 * is on, waits and DAC writes go into a fixed-size log. EndProgram throws ProgramEnded, which
 * RunProgram catches to return the exit code, so each test runs the program's body inside
 * RunProgram after StartConsole or Reset.
 */
#include "tests/support/Headless.h"

#include <array>
#include <deque>

#include "core/ScreenImage.h"

namespace headless {
namespace {

struct Scripted {
  std::deque<platform::Key> Keys;
  std::uint64_t Clock = 0;
  bool Logging = false;
  std::size_t LogLength = 0;
  int Swaps = 0;
  int Beeps = 0;
  std::string ProgramPath = "/proc/self/exe";
  std::function<void(std::uint16_t)> WaitHook;
  std::function<void()> KeyHook;
};

// Shared by every test in the process; Reset clears all of it but ProgramPath, which keeps
// whatever SetProgramPath last gave it.
Scripted State;
// Large enough for a whole scripted run of the program with every fade logged.
std::array<Event, 1u << 21> Log;

// Any key with both Char and Scan zero means break, so PushKey(0, 0) or PushExtended(0) also
// raises a break in WaitForKey.
constexpr platform::Key BreakKey = {0, 0};

void Record(const Event& Entry) {
  if (!State.Logging) return;
  // A full log throws rather than dropping entries, so a test never checks a log that was silently
  // cut short.
  if (State.LogLength == Log.size()) throw std::length_error("headless log is full");
  Log[State.LogLength++] = Entry;
}

}  // namespace

void Reset() {
  State.Keys.clear();
  State.Clock = 0;
  State.Logging = false;
  State.LogLength = 0;
  State.Swaps = 0;
  State.Beeps = 0;
  State.WaitHook = nullptr;
  State.KeyHook = nullptr;
}

void StartConsole() {
  Reset();
  display::InitConsole();
  display::SetColors(7, 0);
  display::ClearScreen();
}

void PushKey(std::uint8_t Char, std::uint8_t Scan) { State.Keys.push_back({Char, Scan}); }
void PushText(std::string_view Text) {
  for (char Character : Text) PushKey(static_cast<std::uint8_t>(Character));
}
void PushExtended(std::uint8_t Scan) { PushKey(0, Scan); }
void PushBreak() { State.Keys.push_back(BreakKey); }
std::size_t KeysLeft() { return State.Keys.size(); }

std::uint64_t Now() { return State.Clock; }

void EnableLog(bool On) { State.Logging = On; }
std::size_t LogSize() { return State.LogLength; }
const Event& LogAt(std::size_t Position) { return Log.at(Position); }

void OnWait(std::function<void(std::uint16_t)> Hook) { State.WaitHook = std::move(Hook); }
void OnKeyRead(std::function<void()> Hook) { State.KeyHook = std::move(Hook); }

int SwapCount() { return State.Swaps; }
int BeepCount() { return State.Beeps; }
void SetProgramPath(std::string Path) { State.ProgramPath = std::move(Path); }

// Body must leave through platform::EndProgram; returning normally is a logic_error, and other
// exceptions, ScriptExhausted among them, pass through.
int RunProgram(const std::function<void()>& Body) {
  try {
    Body();
  } catch (const ProgramEnded& Ended) {
    return Ended.ExitCode;
  }
  throw std::logic_error("the program returned instead of ending");
}

// Both column bounds are inclusive, and a FromColumn greater than ToColumn gives an empty string.
std::string RowText(int Row, int FromColumn, int ToColumn) {
  std::string Text;
  for (int Column = FromColumn; Column <= ToColumn; ++Column) Text += static_cast<char>(CharAt(Column, Row));
  return Text;
}

// Each cell is two bytes from CellOffset: the character first, then its attribute in the next
// byte.
std::uint8_t CharAt(int Column, int Row) {
  return display::ScreenMemory()[core::CellOffset(Column, Row)];
}

std::uint8_t AttributeAt(int Column, int Row) {
  return display::ScreenMemory()[core::CellOffset(Column, Row) + 1];
}

}  // namespace headless

namespace platform {

bool TakeOption(std::string_view) { return false; }
std::string_view OptionHelp() { return {}; }
void Start() {}
void TextOutput(std::uint8_t) {}
void ScreenCleared() {}

Key WaitForKey() {
  // The hook runs before the queue is checked, so it can push the keys the program is about to ask
  // for.
  if (headless::State.KeyHook) headless::State.KeyHook();
  // An empty script throws instead of blocking, so a program that waits for more keys than the
  // script holds fails the test.
  if (headless::State.Keys.empty()) throw headless::ScriptExhausted("the program waits for a key the script does not have");
  Key Next = headless::State.Keys.front();
  headless::State.Keys.pop_front();
  if (Next.Char == 0 && Next.Scan == 0) display::SignalBreak();
  return Next;
}

void Wait(std::uint16_t Milliseconds) {
  // The hook sees each wait before the clock moves; scripted time passes only through Wait.
  if (headless::State.WaitHook) headless::State.WaitHook(Milliseconds);
  headless::State.Clock += Milliseconds;
  headless::Record({headless::Event::Wait, 0, Milliseconds, {}});
}

void DiscardKeys() { headless::State.Keys.clear(); }

void Beep() { ++headless::State.Beeps; }

void DacWritten(std::uint8_t Index) {
  headless::Record({headless::Event::DacWrite, Index, 0, display::GetDacEntry(Index)});
}

std::string_view ProgramPath() { return headless::State.ProgramPath; }

void SwapHandlers() { ++headless::State.Swaps; }

void EndProgram(int ExitCode) { throw headless::ProgramEnded{ExitCode}; }

}  // namespace platform
