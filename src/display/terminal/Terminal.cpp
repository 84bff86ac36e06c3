#include "display/terminal/Terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "core/Glyphs.h"
#include "core/ReadingFiles.h"
#include "core/Text.h"
#include "display/BlinkClock.h"
#include "display/Display.h"
#include "display/KeyCodes.h"
#include "display/Platform.h"
#include "display/Timeline.h"
#include "display/terminal/Keys.h"
#include "display/terminal/Renderer.h"
#include "display/terminal/Terminfo.h"

namespace terminal {
namespace {

using display::Millisecond;
using display::Nanoseconds;
// A lone Escape is told from the start of a sequence by this much silence.
constexpr Nanoseconds EscapeTimeout = 40 * Millisecond;
// How long the way out waits for the terminal's answer to the start-up query,
// so that the answer never lands in the shell after the program.
constexpr int AnswerWaitMilliseconds = 200;

// What the program sends the terminal.
constexpr std::string_view ResetColours = "\x1b[0m";
constexpr std::string_view ShowCursor = "\x1b[?25h";
constexpr std::string_view AutowrapOn = "\x1b[?7h";
// The progressive keyboard enhancement: asked about, then pushed with
// "disambiguate" so that Escape and Alt arrive as sequences of their own, and
// popped on the way out. The device-attributes request after the question is
// answered by every terminal, so its answer tells that no other is coming.
constexpr std::string_view AskKeyboardEnhancement = "\x1b[?u\x1b[c";
constexpr std::string_view PushKeyboardEnhancement = "\x1b[>1u";
constexpr std::string_view PopKeyboardEnhancement = "\x1b[<u";

enum class DepthChoice : std::uint8_t { Auto, None, Ansi16, Palette256, TrueColour };

constexpr std::size_t InputRoom = 256;

struct Console {
  bool Started = false;
  bool Drawing = false;     // the program has cleared the screen: the terminal is ours
  bool HandedOver = false;  // a child program runs
  bool TooSmall = false;    // showing the request to enlarge the window
  bool Asked = false;       // the keyboard-enhancement question is out
  bool Answered = false;    // the terminal's answer to it has come
  bool Enhanced = false;    // the terminal has the keyboard enhancement
  DepthChoice Choice = DepthChoice::Auto;
  int Columns = 80;
  int Rows = 25;
  Nanoseconds Epoch = 0;  // the blink timer's start
  display::WaitTimeline Timeline;
  // Bytes the terminal sent, not yet decoded, each with the time it came.
  std::array<std::uint8_t, InputRoom> Input{};
  std::array<Nanoseconds, InputRoom> Arrived{};
  std::size_t InputLength = 0;
  std::array<char, 4096> Early{};
  std::size_t EarlyLength = 0;
};

Console Term;

// What the signal handlers and the restore share: written before the handlers
// are installed, read and set from them.
struct SignalShared {
  struct termios Modes;
  volatile sig_atomic_t Raw = 0;       // our modes are in force
  volatile sig_atomic_t Drawing = 0;   // the screen is ours: leave the cursor at the emulated cursor
  volatile sig_atomic_t Enhanced = 0;  // the keyboard enhancement is pushed
  volatile sig_atomic_t PendingResize = 0;
  volatile sig_atomic_t PendingSuspend = 0;
  volatile sig_atomic_t PendingContinue = 0;
  volatile sig_atomic_t PendingEnd = 0;  // the terminating signal's number
  int WakeRead = -1;
  int WakeWrite = -1;
};

SignalShared Shared;

constexpr int EndSignals[] = {SIGTERM, SIGHUP, SIGQUIT};
constexpr int CrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};

Nanoseconds Now() {
  timespec Time{};
  clock_gettime(CLOCK_MONOTONIC, &Time);
  return Time.tv_sec * 1'000'000'000LL + Time.tv_nsec;
}

void WriteAll(const char* Bytes, std::size_t Length) noexcept {
  while (Length > 0) {
    ssize_t Written = ::write(STDOUT_FILENO, Bytes, Length);
    if (Written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd Out{STDOUT_FILENO, POLLOUT, 0};
        ::poll(&Out, 1, 100);
        continue;
      }
      return;  // the terminal is gone; nothing more can be shown
    }
    Bytes += Written;
    Length -= static_cast<std::size_t>(Written);
  }
}

void Send(std::string_view Sequence) noexcept { WriteAll(Sequence.data(), Sequence.size()); }

void Wake() noexcept {
  int SavedErrno = errno;
  if (Shared.WakeWrite >= 0) {
    char Byte = 0;
    [[maybe_unused]] ssize_t Ignored = ::write(Shared.WakeWrite, &Byte, 1);
  }
  errno = SavedErrno;
}

// Handlers only note what happened and wake the wait; the waits act on it.
void OnBreak(int) {
  display::SignalBreak();
  Wake();
}
void OnResize(int) {
  Shared.PendingResize = 1;
  Wake();
}
void OnSuspend(int) {
  Shared.PendingSuspend = 1;
  Wake();
}
void OnContinue(int) {
  Shared.PendingContinue = 1;
  Wake();
}
void OnEnd(int Signal) {
  Shared.PendingEnd = Signal;
  Wake();
}

// A crash leaves no state worth trusting: hand the terminal back with
// async-signal-safe calls only and die of the same signal.
void OnCrash(int Signal) {
  RestoreTerminal();
  struct sigaction Default {};
  Default.sa_handler = SIG_DFL;
  sigemptyset(&Default.sa_mask);
  sigaction(Signal, &Default, nullptr);
  raise(Signal);
}

void SetHandler(int Signal, void (*Handler)(int), int Flags = 0) {
  struct sigaction Action {};
  Action.sa_handler = Handler;
  sigemptyset(&Action.sa_mask);
  Action.sa_flags = Flags;
  sigaction(Signal, &Action, nullptr);
}

void InstallHandlers() {
  SetHandler(SIGINT, OnBreak);
  SetHandler(SIGWINCH, OnResize);
  SetHandler(SIGTSTP, OnSuspend);
  SetHandler(SIGCONT, OnContinue);
  for (int Signal : EndSignals) SetHandler(Signal, OnEnd);
}

// Our modes: no echo, no line editing, every byte as it comes. ISIG stays:
// Ctrl-C, Ctrl-Z and Ctrl-\ arrive as signals, as they would for any program.
// Never a flush: keys typed ahead are the user's and stay queued.
void EnterRawMode() {
  struct termios Raw = Shared.Modes;
  Raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  Raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  Raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  Raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  Raw.c_cflag |= CS8;
  Raw.c_cc[VMIN] = 1;
  Raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &Raw);
  Shared.Raw = 1;
}

void PushEnhancement() {
  if (!Term.Enhanced || Shared.Enhanced != 0) return;
  Send(PushKeyboardEnhancement);
  Shared.Enhanced = 1;
}

void PopEnhancement() noexcept {
  if (Shared.Enhanced == 0) return;
  Shared.Enhanced = 0;
  Send(PopKeyboardEnhancement);
}

// The terminal may have been resized, used by someone else or cleared: learn
// its size again and draw everything anew at the next frame.
void TakeTerminalAnew() {
  winsize Size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &Size) == 0 && Size.ws_col > 0 && Size.ws_row > 0) {
    Term.Columns = Size.ws_col;
    Term.Rows = Size.ws_row;
  }
  InvalidateFrame();
  Term.TooSmall = false;
}

void FlushEarlyText() {
  if (Term.EarlyLength == 0) return;
  WriteAll(Term.Early.data(), Term.EarlyLength);
  Term.EarlyLength = 0;
}

bool EnvironmentSet(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value != nullptr && Value[0] != '\0';
}

ColourDepth ChooseDepth(const TerminfoFacts& Facts) {
  switch (Term.Choice) {
    case DepthChoice::None:
      return ColourDepth::None;
    case DepthChoice::Ansi16:
      return ColourDepth::Ansi16;
    case DepthChoice::Palette256:
      return ColourDepth::Palette256;
    case DepthChoice::TrueColour:
      return ColourDepth::TrueColour;
    case DepthChoice::Auto:
      break;
  }
  if (EnvironmentSet("NO_COLOR")) return ColourDepth::None;
  const char* ColourTerm = std::getenv("COLORTERM");
  if (ColourTerm != nullptr && (std::strcmp(ColourTerm, "truecolor") == 0 || std::strcmp(ColourTerm, "24bit") == 0)) {
    return ColourDepth::TrueColour;
  }
  if (Facts.DirectColour) return ColourDepth::TrueColour;
  if (Facts.Colours >= 256) return ColourDepth::Palette256;
  return ColourDepth::Ansi16;
}

constexpr std::string_view EnlargeRequest = "Please enlarge the window to at least 80 x 25 characters.";

// Draws the screen as it now stands, or the request to enlarge a window too small for it.
void Render() {
  if (!Term.Drawing) {
    FlushEarlyText();
    return;
  }
  if (Shared.PendingResize != 0) {
    // Terminals reflow or clear on a resize in their own ways: draw anew.
    Shared.PendingResize = 0;
    TakeTerminalAnew();
  }
  bool Fits = Term.Columns >= display::ScreenColumns && Term.Rows >= display::ScreenRows;
  if (!Fits) {
    if (!Term.TooSmall) {
      Term.TooSmall = true;
      std::size_t Length = EnlargeRequest.size();
      if (Length > static_cast<std::size_t>(Term.Columns)) Length = static_cast<std::size_t>(Term.Columns);
      Send(ClearWithoutWrap);
      WriteAll(EnlargeRequest.data(), Length);
    }
    return;
  }
  if (Term.TooSmall) {
    Term.TooSmall = false;
    InvalidateFrame();
  }
  std::string_view Frame = ComposeFrame(display::BlinkVisibleAt(Now() - Term.Epoch));
  WriteAll(Frame.data(), Frame.size());
}

// When the blink phase next changes.
Nanoseconds NextBlinkChange() { return Term.Epoch + display::NextPhaseChange(Now() - Term.Epoch, true, false); }

// A hang-up leaves nobody to leave the reader: the reading's files go as
// leaving it would have them go. Other signals leave them, as Ctrl-Break does.
[[noreturn]] void EndBySignal(int Signal) {
  if (Signal == SIGHUP) core::EraseReadingFiles();
  Render();
  RestoreTerminal();
  SetHandler(Signal, SIG_DFL);
  sigset_t Unblock;
  sigemptyset(&Unblock);
  sigaddset(&Unblock, Signal);
  sigprocmask(SIG_UNBLOCK, &Unblock, nullptr);
  raise(Signal);
  std::_Exit(128 + Signal);
}

// Ctrl-Z: the terminal goes back to the user while we are stopped, and comes
// back raw and fully repainted.
void Suspend() {
  Render();
  RestoreTerminal();
  SetHandler(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  // Continued.
  SetHandler(SIGTSTP, OnSuspend);
  Shared.PendingContinue = 0;
  EnterRawMode();
  PushEnhancement();
  Shared.Drawing = Term.Drawing ? 1 : 0;
  TakeTerminalAnew();
  Term.Timeline.Restart();
}

// Acts on what the signal handlers noted.
void HandleSignals() {
  if (Term.HandedOver) return;  // the child runs: acted on when it is done
  if (Shared.PendingEnd != 0) EndBySignal(Shared.PendingEnd);
  if (Shared.PendingSuspend != 0) {
    Shared.PendingSuspend = 0;
    Suspend();
  }
  if (Shared.PendingContinue != 0) {
    // Continued after a stop we did not ask for: someone may have used the terminal.
    Shared.PendingContinue = 0;
    if (Shared.Raw != 0) EnterRawMode();
    TakeTerminalAnew();
  }
}

void DrainWake() {
  char Bytes[64];
  while (::read(Shared.WakeRead, Bytes, sizeof Bytes) > 0) {
  }
}

// Reads what the terminal has sent into the input buffer, each byte stamped
// with its time; a closed terminal is a hangup.
void ReadInput() {
  std::size_t Room = Term.Input.size() - Term.InputLength;
  if (Room == 0) return;  // the rest waits in the terminal's own queue
  ssize_t Read = ::read(STDIN_FILENO, Term.Input.data() + Term.InputLength, Room);
  if (Read > 0) {
    Nanoseconds Time = Now();
    for (ssize_t i = 0; i < Read; ++i) Term.Arrived[Term.InputLength++] = Time;
    return;
  }
  if (Read == 0 || (errno != EINTR && errno != EAGAIN)) Shared.PendingEnd = SIGHUP;
}

// Blocks until a key byte, a signal, or Deadline (0: no deadline), and reads
// whatever input came, so that its time is known.
void Sleep(Nanoseconds Deadline) {
  bool Room = Term.InputLength < Term.Input.size();
  pollfd Watched[2] = {{Shared.WakeRead, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  timespec Timeout{};
  timespec* TimeoutPointer = nullptr;
  if (Deadline != 0) {
    Nanoseconds Left = Deadline - Now();
    if (Left <= 0) return;
    Timeout.tv_sec = Left / 1'000'000'000;
    Timeout.tv_nsec = Left % 1'000'000'000;
    TimeoutPointer = &Timeout;
  }
  int Ready = ppoll(Watched, Room ? 2 : 1, TimeoutPointer, nullptr);
  if (Ready <= 0) return;
  if ((Watched[0].revents & POLLIN) != 0) DrainWake();
  if (!Room) return;
  if ((Watched[1].revents & POLLIN) != 0) {
    ReadInput();
  } else if ((Watched[1].revents & (POLLHUP | POLLERR)) != 0) {
    Shared.PendingEnd = SIGHUP;
  }
}

void DropInput(std::size_t Length) {
  std::size_t Left = Term.InputLength - Length;
  std::memmove(Term.Input.data(), Term.Input.data() + Length, Left);
  std::memmove(Term.Arrived.data(), Term.Arrived.data() + Length, Left * sizeof(Nanoseconds));
  Term.InputLength = Left;
}

// The terminal answered a question of ours: the keyboard enhancement's flags
// (it has the enhancement), or its device attributes (no other answer follows).
void TakeAnswer(const DecodedKey& Answer) {
  if (Answer.Key.Char == 'u') {
    Term.Enhanced = true;
    PushEnhancement();
  } else {
    Term.Answered = true;
  }
}

// The key at the head of the input, if one is complete; answers and bytes that
// mean nothing are dropped on the way.
bool TakeKey(platform::Key& Key) {
  while (Term.InputLength > 0) {
    DecodedKey Found{};
    if (Term.Input[0] == 0x1B && Term.InputLength > 1 && Term.Arrived[1] - Term.Arrived[0] >= EscapeTimeout) {
      Found = DecodeTimedOut(Term.Input.data(), 1);  // what follows came later: Escape was pressed on its own
    } else {
      Found = DecodeKey(Term.Input.data(), Term.InputLength);
      if (Found.Match == KeyMatch::Partial && Now() - Term.Arrived[0] >= EscapeTimeout) {
        Found = DecodeTimedOut(Term.Input.data(), Term.InputLength);
      }
    }
    switch (Found.Match) {
      case KeyMatch::Partial:
        return false;
      case KeyMatch::None:
        DropInput(Found.Length);
        break;
      case KeyMatch::Reply:
        TakeAnswer(Found);
        DropInput(Found.Length);
        break;
      case KeyMatch::Complete:
        DropInput(Found.Length);
        Key = Found.Key;
        return true;
    }
  }
  return false;
}

// With the keyboard enhancement, Ctrl-Z and Ctrl-\ come as keys rather than
// as signals from the terminal: they do what the signals do.
bool SignalKey(const platform::Key& Key) {
  if (Key.Char == keys::CtrlZ) {
    raise(SIGTSTP);
    return true;
  }
  if (Key.Char == keys::CtrlBackslash) {
    raise(SIGQUIT);
    return true;
  }
  return false;
}

// Waits a little for the answer to the start-up question, so that it is read
// here and not typed into the shell after the program.
void AwaitAnswer() {
  if (!Term.Asked || Term.Answered || Shared.Raw == 0) return;
  Nanoseconds Deadline = Now() + AnswerWaitMilliseconds * Millisecond;
  while (!Term.Answered && Now() < Deadline) {
    Sleep(Deadline);
    platform::Key Ignored{};
    while (TakeKey(Ignored)) {
    }
    if (Term.InputLength == Term.Input.size()) DropInput(Term.InputLength);
  }
}

void RestoreAtExit() { RestoreTerminal(); }

[[noreturn]] void OnTerminate() {
  RestoreTerminal();
  std::abort();
}

}  // namespace

void RestoreTerminal() noexcept {
  if (Shared.Raw == 0) return;
  Shared.Raw = 0;
  int SavedErrno = errno;
  PopEnhancement();
  // Built on the stack: this runs inside signal handlers too.
  char Bytes[64];
  std::size_t Length = 0;
  auto Put = [&](std::string_view Text) {
    for (char Each : Text) Bytes[Length++] = Each;
  };
  Put(ResetColours);
  Put(ShowCursor);
  Put(AutowrapOn);
  if (Shared.Drawing != 0) {
    Put("\x1b[");
    Put(core::Decimal(display::CursorRow()).View());
    Put(";");
    Put(core::Decimal(display::CursorColumn()).View());
    Put("H");
  }
  if (Term.EarlyLength > 0) WriteAll(Term.Early.data(), Term.EarlyLength);
  WriteAll(Bytes, Length);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &Shared.Modes);
  errno = SavedErrno;
}

// The platform's procedures, answered for the terminal; the program reaches
// them through the table at the end.
namespace {

using platform::Key;

void Start() {
  if (Term.Started) return;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    constexpr std::string_view Message =
        "This program shows its screens in a terminal: run it with its input and output on a terminal window.\n";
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
  for (int Signal : CrashSignals) SetHandler(Signal, OnCrash, SA_RESETHAND);
  std::set_terminate(OnTerminate);
  std::atexit(RestoreAtExit);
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
