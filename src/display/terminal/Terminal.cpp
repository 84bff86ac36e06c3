#include "display/terminal/Terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "core/Glyphs.h"
#include "display/Display.h"
#include "display/Platform.h"
#include "display/terminal/Console.h"

namespace terminal {

Console Term;
SignalShared Shared;

namespace {

// Asked once the screen is ours: the progressive keyboard enhancement's
// flags, then the device attributes, which every terminal answers, so that
// their answer tells that no other is coming.
constexpr std::string_view AskKeyboardEnhancement = "\x1b[?u\x1b[c";

}  // namespace

// The platform's procedures, answered for the terminal; the program reaches
// them through the table at the end.
namespace {

using platform::Key;

void Start() {
  if (Term.Started) return;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    constexpr std::string_view Message = "lantern: no terminal: run it in a terminal window, or with --window\n";
    [[maybe_unused]] ssize_t Ignored = ::write(STDERR_FILENO, Message.data(), Message.size());
    std::_Exit(1);
  }
  Term.Started = true;
  Term.Epoch = Now();
  tcgetattr(STDIN_FILENO, &Shared.Modes);
  int Pipe[2];
  if (pipe2(Pipe, O_NONBLOCK | O_CLOEXEC) == 0) {
    Shared.WakeRead = Pipe[0];
    Shared.WakeWrite = Pipe[1];
  }
  const char* TermName = std::getenv("TERM");
  TerminfoFacts Facts = ReadTerminfo(TermName != nullptr ? TermName : "");
  SetColourDepth(ChooseDepth(Facts));
  TakeTerminalAnew();
  InstallHandlers();
  InstallCrashHandlers();
  EnterRawMode();
}

void TextOutput(std::uint8_t Character) {
  if (Term.Drawing) return;
  // Before the first clear the screen is the user's: text goes out as a
  // teletype prints it, at the user's cursor.
  if (Term.EarlyLength + 3 > Term.Early.size()) FlushEarlyText();
  switch (Character) {
    case 7:  // the bell is Beep's
      return;
    case 8:
    case 10:
    case 13:
      Term.Early[Term.EarlyLength++] = static_cast<char>(Character);
      return;
    default: {
      const core::GlyphBytes& Glyph = core::Utf8Of(Character);
      for (std::uint8_t i = 0; i < Glyph.Length; ++i) Term.Early[Term.EarlyLength++] = Glyph.Bytes[i];
    }
  }
}

void ScreenCleared() {
  if (Term.Drawing) return;
  FlushEarlyText();
  Term.Drawing = true;
  Shared.Drawing = 1;
  InvalidateFrame();
  // Asked once the screen is ours, so the answer is read by the program.
  Send(AskKeyboardEnhancement);
  Term.Asked = true;
}

Key WaitForKey() {
  Term.Timeline.Restart();
  for (;;) {
    HandleSignals();
    if (display::BreakPending()) return {0, 0};
    Render();
    Key Found{};
    if (TakeKey(Found)) {
      if (SignalKey(Found)) continue;
      if (Found.Char == 0 && Found.Scan == 0) display::SignalBreak();
      return Found;
    }
    Nanoseconds Deadline = 0;
    if (Term.InputLength > 0) Deadline = Term.Arrived[0] + EscapeTimeout;
    if (Term.Drawing && !Term.TooSmall && ScreenHasBlink()) {
      Nanoseconds Blink = NextBlinkChange();
      if (Deadline == 0 || Blink < Deadline) Deadline = Blink;
    }
    Sleep(Deadline);
  }
}

void Wait(std::uint16_t Milliseconds) {
  HandleSignals();
  Render();
  Nanoseconds Deadline = Term.Timeline.Next(Now(), Milliseconds * Millisecond);
  while (Now() < Deadline) {
    Sleep(Deadline);
    HandleSignals();
  }
}

void DiscardKeys() {
  if (Term.Started) tcflush(STDIN_FILENO, TCIFLUSH);
  Term.InputLength = 0;
}

void Beep() {
  if (!Term.Started) return;
  FlushEarlyText();
  Send("\a");
}

// The child gets the blank screen as it stands and writes nothing to the
// terminal: the modes stay ours, so keys typed meanwhile are neither echoed
// nor lost, and the cursor stays hidden. Ctrl-C and Ctrl-\ are the child's.
void SwapHandlers() {
  if (!Term.Started) return;
  if (!Term.HandedOver) {
    Render();
    PopEnhancement();  // Ctrl-C must reach the child as the signal it stops on
    for (int Signal : {SIGINT, SIGQUIT}) SetHandler(Signal, SIG_IGN);
    Term.HandedOver = true;
    return;
  }
  Term.HandedOver = false;
  InstallHandlers();
  PushEnhancement();
  Term.Timeline.Restart();
}

[[noreturn]] void EndProgram(int ExitCode) {
  HandleSignals();
  Render();
  FlushEarlyText();
  AwaitAnswer();
  RestoreTerminal();
  std::exit(ExitCode);
}

}  // namespace

// The next frame compares colours cell by cell, so a DAC change shows then:
// the terminal needs no word of each DAC write.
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
    .DacWritten = nullptr,
};

bool TakeOption(std::string_view Option) {
  constexpr std::string_view Prefix = "--colors=";
  if (Option.substr(0, Prefix.size()) != Prefix) return false;
  std::string_view Value = Option.substr(Prefix.size());
  struct Named {
    std::string_view Name;
    DepthChoice Choice;
  };
  constexpr Named Choices[] = {{"auto", DepthChoice::Auto},
                               {"none", DepthChoice::None},
                               {"16", DepthChoice::Ansi16},
                               {"256", DepthChoice::Palette256},
                               {"truecolor", DepthChoice::TrueColour},
                               {"24bit", DepthChoice::TrueColour}};
  for (const Named& Choice : Choices) {
    if (Choice.Name == Value) {
      Term.Choice = Choice.Choice;
      return true;
    }
  }
  return false;
}

std::string_view OptionHelp() { return "  --colors=MODE      colours: auto (the default), none, 16, 256 or truecolor"; }

}  // namespace terminal
