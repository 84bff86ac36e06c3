// Scripted visits of the issue, written once for every program that plays
// one: the keys a user presses, in order, and what to keep on the way. The
// reader's own code plays a visit on the headless platform in a scratch copy
// of the built issue (the README's pictures, the page's expected frames, the
// window's tests, the soak); the window's tests play the same visits as the
// window's key events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "display/Platform.h"

namespace visit {

// The keys the visits press, and the window's close request.
enum class Press : std::uint8_t {
  Enter,
  Escape,
  Backspace,
  Space,
  F1,
  Up,
  Down,
  PageDown,
  LetterA,
  LetterB,
  LetterM,
  LetterQ,
  CtrlC,
  Close,
};

// A press as a browser names it (KeyboardEvent.key, with Ctrl held or not) and
// as the BIOS gives it to the program. Close is no key: the program never
// reads it.
struct KeyFacts {
  std::string_view Name;
  bool Ctrl;
  platform::Key Bios;
};

constexpr KeyFacts FactsOf(Press What) {
  constexpr KeyFacts Facts[] = {
      {"Enter", false, {13, 28}},    {"Escape", false, {27, 1}},   {"Backspace", false, {8, 14}},
      {" ", false, {' ', 0}},        {"F1", false, {0, 59}},       {"ArrowUp", false, {0, 72}},
      {"ArrowDown", false, {0, 80}}, {"PageDown", false, {0, 81}}, {"a", false, {'a', 0}},
      {"b", false, {'b', 0}},        {"m", false, {'m', 0}},       {"q", false, {'q', 0}},
      {"c", true, {0, 0}},  // the BIOS's Ctrl-Break
      {"", false, {0, 0}},
  };
  return Facts[static_cast<std::size_t>(What)];
}

// One press of a visit, with what is kept of the screens around it.
struct Step {
  Press Key;
  // Typed during the waits before its key read, while the screen still fades.
  bool Ahead = false;
  // A name for the screen at this step's key read, which is kept under it.
  const char* Picture = nullptr;
  // The fade steps this key sets off, up to the next key read, are kept.
  bool Fades = false;
};

constexpr Step TypedAhead(Press Key) { return {Key, true}; }
constexpr Step Pictured(Press Key, const char* Picture) { return {Key, false, Picture}; }
constexpr Step WithFades(Press Key) { return {Key, false, nullptr, true}; }

// A visit with the name a program is told to play it by.
struct Named {
  std::string_view Name;
  std::span<const Step> Steps;
};

// The steps of the visit named Name; empty when there is none.
constexpr std::span<const Step> Find(std::span<const Named> Visits, std::string_view Name) {
  for (const Named& Each : Visits)
    if (Each.Name == Name) return Each.Steps;
  return {};
}

// A visit's way through the program's key reads, for the backend that gives
// its keys: each step's key at its key read, or at the first wait before it
// when it is typed ahead.
class Walk {
 public:
  Walk() = default;
  explicit Walk(std::span<const Step> Steps) : Steps(Steps) {}
  // At a key read: the step it takes (nullptr past the last one), and in
  // Give whether its key is still to be given.
  const Step* KeyRead(bool& Give);
  // At a wait: the next step when its key is to be typed now, else nullptr.
  const Step* TypeAhead();
  // The step whose key the program read last; nullptr before the first.
  const Step* Last() const { return Next == 0 || Next > Steps.size() ? nullptr : &Steps[Next - 1]; }
  std::size_t KeyReads() const { return Next; }

 private:
  std::span<const Step> Steps;
  std::size_t Next = 0;  // the step the next key read takes
  bool AheadGiven = false;
};

// The files a reading needs from a built issue: the program with its screens
// and the data files.
constexpr std::string_view IssueFiles[] = {"lantern", "LANTERN3.DAT", "ZEPHYRUS.006", "ZEPHYRUS.007"};

// A copy of a built issue in a fresh temporary folder, which a visit reads
// and writes instead of the build's own; removed with all it holds when it
// goes.
class Scratch {
 public:
  // Copies IssueFiles and Also from IssueDir. Throws when no folder can be made.
  explicit Scratch(const std::filesystem::path& IssueDir, std::span<const std::string_view> Also = {});
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // The first file the issue did not have; empty when the copy is whole.
  const std::string& Missing() const { return Absent; }
  const std::filesystem::path& Path() const { return Root; }
  std::string operator/(std::string_view Name) const { return (Root / Name).string(); }
  std::string Program() const { return *this / "lantern"; }

 private:
  std::filesystem::path Root;
  std::string Absent;
};

// What a program playing a visit looks at on the way; either may be empty.
struct Watch {
  // Before the program reads its Read-th key (from 0), which Next's step
  // gives; Next is nullptr when the visit has no more steps.
  std::function<void(std::size_t Read, const Step* Next)> KeyRead = nullptr;
  // Before a wait: After is the step whose key the program read last
  // (nullptr before the first), Number counts the waits since then from 1.
  std::function<void(const Step* After, int Number, std::uint16_t Milliseconds)> Wait = nullptr;
};

struct Outcome {
  int ExitCode = -1;         // -1: the program did not end
  std::size_t KeyReads = 0;  // the key reads, the one the visit had no key for too
  bool OutOfKeys = false;    // the program waited for a key the visit does not have
};

// Runs the reader's own code on the headless platform in Folder, with Program
// as its own file, through the visit's keys; a Watch may push keys of its own
// with headless::PushKey. The console is as the caller left it. Afterwards the
// headless platform is reset and the current folder is what it was, also when
// the run throws (what the program or the watch threw goes on to the caller).
Outcome Run(std::span<const Step> Steps, const std::filesystem::path& Folder, const std::string& Program,
            const Watch& Watching = {});

// Plays a visit whole in a scratch copy of the built issue in IssueDir, which
// goes again afterwards: empty when the program read every step's key and
// ended (with ExitCode), else what went wrong.
std::string Play(std::span<const Step> Steps, const std::filesystem::path& IssueDir, const Watch& Watching,
                 int& ExitCode);

// What a program that plays visits says, on standard error under its name.
class Messages {
 public:
  explicit Messages(const char* Program) : Program(Program) {}
  // Whether the program has Wanted arguments, which Usage names; when it has
  // not, says how to call it.
  bool Called(int Count, int Wanted, const char* Usage) const;
  // Says what failed, and remembers it; false, for a caller that gives up.
  bool Fail(const std::string& Message);
  // The program's exit code: 1 after a failure.
  int ExitCode() const { return Failed ? 1 : 0; }

 private:
  const char* Program;
  bool Failed = false;
};

}  // namespace visit
