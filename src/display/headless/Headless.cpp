/*
 * Implements a scripted backend for tests: keys pushed into a queue are handed out by WaitForKey,
 * which throws ScriptExhausted when the script runs dry and sets the break flag for a {0, 0} key
 * as a real Ctrl-Break would. Waits advance a virtual millisecond clock instead of sleeping, and
 * while logging is on, waits and DAC writes are recorded in a fixed log. EndProgram throws
 * ProgramEnded, which RunProgram turns into the exit code. Reset selects this backend and clears
 * its state; hooks let a test act just before each key read or wait.
 */
#include "display/headless/Headless.h"

#include <array>
#include <deque>

#include "core/ScreenImage.h"

namespace headless {
namespace {

struct Scripted {
  std::deque<platform::Key> Keys;
  // Virtual time in milliseconds: the sum of every wait so far.
  std::uint64_t Clock = 0;
  bool Logging = false;
  std::size_t LogLength = 0;
  int Swaps = 0;
  int Beeps = 0;
  std::function<void(std::uint16_t)> WaitHook;
  std::function<void()> KeyHook;
};

Scripted State;
// Large enough for a whole scripted run of the program with every fade logged.
std::array<Event, 1u << 21> Log;

constexpr platform::Key BreakKey = {0, 0};

// Nothing is recorded unless logging is on; a full log throws rather than dropping events.
void Record(const Event& Entry) {
  if (!State.Logging) return;
  if (State.LogLength == Log.size()) throw std::length_error("headless log is full");
  Log[State.LogLength++] = Entry;
}

}  // namespace

// Clears only the backend's own state; display state stays until InitConsole runs, as StartConsole
// does.
void Reset() {
  platform::UseBackend(Backend);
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
  // Colours 7 on 0 before clearing, so every cell starts as a space with attribute 0x07.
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

// Body must end through EndProgram; a normal return is a logic_error, and other exceptions such as
// ScriptExhausted pass through.
int RunProgram(const std::function<void()>& Body) {
  try {
    Body();
  } catch (const ProgramEnded& Ended) {
    return Ended.ExitCode;
  }
  throw std::logic_error("the program returned instead of ending");
}

namespace {

using platform::Key;

void Start() {}
void TextOutput(std::uint8_t) {}
void ScreenCleared() {}

Key WaitForKey() {
  // The hook runs before the queue is checked, so it may push the very key about to be read.
  if (State.KeyHook) State.KeyHook();
  if (State.Keys.empty()) throw ScriptExhausted("the program waits for a key the script does not have");
  Key Next = State.Keys.front();
  State.Keys.pop_front();
  // Sets the flag so the display's CheckBreak ends the run exactly as a real Ctrl-Break would.
  if (Next.Char == 0 && Next.Scan == 0) display::SignalBreak();
  return Next;
}

void Wait(std::uint16_t Milliseconds) {
  // The hook sees the length before the clock moves.
  if (State.WaitHook) State.WaitHook(Milliseconds);
  State.Clock += Milliseconds;
  Record({Event::Wait, 0, Milliseconds, {}});
}

void DiscardKeys() { State.Keys.clear(); }

void Beep() { ++State.Beeps; }

void SwapHandlers() { ++State.Swaps; }

// Unwinds to RunProgram; the _Exit in platform::EndProgram is never reached.
void EndProgram(int ExitCode) { throw ProgramEnded{ExitCode}; }

// Logs the entry's value as the DAC now holds it.
void DacWritten(std::uint8_t Index) { Record({Event::DacWrite, Index, 0, display::GetDacEntry(Index)}); }

}  // namespace

constexpr platform::Backend Backend = {
    .Start = Start,
    .TextOutput = TextOutput,
    .ScreenCleared = ScreenCleared,
    .WaitForKey = WaitForKey,
    .Wait = Wait,
    .DiscardKeys = DiscardKeys,
    .Beep = Beep,
    .SwapHandlers = SwapHandlers,
    .EndProgram = EndProgram,
    .DacWritten = DacWritten,
};

// Character bytes only, from FromColumn to ToColumn inclusive.
std::string RowText(int Row, int FromColumn, int ToColumn) {
  std::string Text;
  for (int Column = FromColumn; Column <= ToColumn; ++Column) Text += static_cast<char>(CharAt(Column, Row));
  return Text;
}

std::uint8_t CharAt(int Column, int Row) { return display::ScreenMemory()[core::CellOffset(Column, Row)]; }

// The attribute byte follows the character byte of each cell.
std::uint8_t AttributeAt(int Column, int Row) { return display::ScreenMemory()[core::CellOffset(Column, Row) + 1]; }

}  // namespace headless
