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

#include "display/Display.h"
#include "display/Platform.h"
#include "display/terminal/Glyphs.h"
#include "display/terminal/Keys.h"
#include "display/terminal/Renderer.h"
#include "display/terminal/Terminfo.h"

namespace terminal {
namespace {

using Nanoseconds = long long;
constexpr Nanoseconds Millisecond = 1'000'000;
// A lone Escape is told from the start of a sequence by this much silence.
constexpr Nanoseconds EscapeTimeout = 40 * Millisecond;
// The VGA blinks at 16 frames of 70 Hz on, 16 off.
constexpr Nanoseconds BlinkNumerator = 16LL * 1'000'000'000;
constexpr Nanoseconds BlinkDenominator = 70;

enum class DepthChoice : std::uint8_t { Auto, None, Ansi16, Palette256, TrueColour };

struct Console {
  bool Started = false;
  bool Drawing = false;       // the program has cleared the screen: the terminal is ours
  bool HandedOver = false;    // a child program has the terminal
  bool TooSmall = false;      // showing the request to enlarge the window
  DepthChoice Choice = DepthChoice::Auto;
  int Columns = 80;
  int Rows = 25;
  Nanoseconds Epoch = 0;      // the blink timer's start
  Nanoseconds WaitEnd = 0;    // where the last wait's timeline ended
  std::array<std::uint8_t, 64> Input{};
  std::size_t InputLength = 0;
  Nanoseconds InputSince = 0; // when the oldest undecoded byte came
  std::array<char, 4096> Early{};
  std::size_t EarlyLength = 0;
  std::array<char, PATH_MAX + 1> Path{};
  std::size_t PathLength = 0;
};

Console Term;

// What the signal handlers and the restore share: written before the handlers
// are installed, read from them.
struct SavedTerminal {
  struct termios Modes;
  volatile sig_atomic_t Raw = 0;      // our modes are in force
  volatile sig_atomic_t Drawing = 0;  // the screen is ours: leave the cursor at the emulated cursor
  int WakeRead = -1;
  int WakeWrite = -1;
};

SavedTerminal Saved;
volatile sig_atomic_t PendingResize = 0;
volatile sig_atomic_t PendingSuspend = 0;
volatile sig_atomic_t PendingContinue = 0;
volatile sig_atomic_t PendingEnd = 0;  // the terminating signal's number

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

void Wake() noexcept {
  int SavedErrno = errno;
  if (Saved.WakeWrite >= 0) {
    char Byte = 0;
    [[maybe_unused]] ssize_t Ignored = ::write(Saved.WakeWrite, &Byte, 1);
  }
  errno = SavedErrno;
}

// Handlers only note what happened and wake the wait; the waits act on it.
void OnBreak(int) { display::SignalBreak(); Wake(); }
void OnResize(int) { PendingResize = 1; Wake(); }
void OnSuspend(int) { PendingSuspend = 1; Wake(); }
void OnContinue(int) { PendingContinue = 1; Wake(); }
void OnEnd(int Signal) { PendingEnd = Signal; Wake(); }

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

// While a child program runs, Ctrl-C and Ctrl-\ are the child's: the program
// ignores them as a shell does while it waits, and the child, which starts with
// the system's own handling, is the one they stop.
void DefaultHandlers() {
  for (int Signal : {SIGWINCH, SIGTSTP, SIGCONT, SIGTERM, SIGHUP}) SetHandler(Signal, SIG_DFL);
  for (int Signal : {SIGINT, SIGQUIT}) SetHandler(Signal, SIG_IGN);
}

void EnterRawMode() {
  struct termios Raw = Saved.Modes;
  Raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  Raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // ISIG stays: Ctrl-C, Ctrl-Z and Ctrl-\ arrive as signals, as they would for any program.
  Raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  Raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  Raw.c_cflag |= CS8;
  Raw.c_cc[VMIN] = 1;
  Raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &Raw);
  Saved.Raw = 1;
}

void QuerySize() {
  winsize Size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &Size) == 0 && Size.ws_col > 0 && Size.ws_row > 0) {
    Term.Columns = Size.ws_col;
    Term.Rows = Size.ws_row;
  }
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
    case DepthChoice::None: return ColourDepth::None;
    case DepthChoice::Ansi16: return ColourDepth::Ansi16;
    case DepthChoice::Palette256: return ColourDepth::Palette256;
    case DepthChoice::TrueColour: return ColourDepth::TrueColour;
    case DepthChoice::Auto: break;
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
  if (!Term.Drawing || Term.HandedOver) {
    FlushEarlyText();
    return;
  }
  if (PendingResize != 0) {
    // Terminals reflow or clear on a resize in their own ways: draw anew.
    PendingResize = 0;
    QuerySize();
    InvalidateFrame();
    Term.TooSmall = false;
  }
  bool Fits = Term.Columns >= display::ScreenColumns && Term.Rows >= display::ScreenRows;
  if (!Fits) {
    if (!Term.TooSmall) {
      Term.TooSmall = true;
      std::size_t Length = EnlargeRequest.size();
      if (Length > static_cast<std::size_t>(Term.Columns)) Length = static_cast<std::size_t>(Term.Columns);
      WriteAll("\x1b[0m\x1b[?7l\x1b[H\x1b[2J", 15);
      WriteAll(EnlargeRequest.data(), Length);
    }
    return;
  }
  if (Term.TooSmall) {
    Term.TooSmall = false;
    InvalidateFrame();
  }
  Nanoseconds Elapsed = Now() - Term.Epoch;
  bool BlinkOn = (Elapsed * BlinkDenominator / BlinkNumerator) % 2 == 0;
  std::string_view Frame = ComposeFrame(BlinkOn);
  WriteAll(Frame.data(), Frame.size());
}

// When the blink phase next changes.
Nanoseconds NextBlinkChange() {
  Nanoseconds Elapsed = Now() - Term.Epoch;
  Nanoseconds Phase = Elapsed * BlinkDenominator / BlinkNumerator + 1;
  return Term.Epoch + (Phase * BlinkNumerator + BlinkDenominator - 1) / BlinkDenominator;
}

[[noreturn]] void EndBySignal(int Signal) {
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
  PendingContinue = 0;
  EnterRawMode();
  Saved.Drawing = Term.Drawing ? 1 : 0;
  QuerySize();
  InvalidateFrame();
  Term.TooSmall = false;
}

// Acts on what the signal handlers noted.
void HandleSignals() {
  if (PendingEnd != 0) EndBySignal(PendingEnd);
  if (PendingSuspend != 0) {
    PendingSuspend = 0;
    Suspend();
  }
  if (PendingContinue != 0) {
    // Continued after a stop we did not ask for: someone may have used the terminal.
    PendingContinue = 0;
    if (Saved.Raw != 0) EnterRawMode();
    QuerySize();
    InvalidateFrame();
    Term.TooSmall = false;
  }
}

void DrainWake() {
  char Bytes[64];
  while (::read(Saved.WakeRead, Bytes, sizeof Bytes) > 0) {
  }
}

// Blocks until input, a signal, or Deadline (0: no deadline).
void Sleep(Nanoseconds Deadline, bool WatchInput) {
  pollfd Watched[2] = {{Saved.WakeRead, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  timespec Timeout{};
  timespec* TimeoutPointer = nullptr;
  if (Deadline != 0) {
    Nanoseconds Left = Deadline - Now();
    if (Left <= 0) return;
    Timeout.tv_sec = Left / 1'000'000'000;
    Timeout.tv_nsec = Left % 1'000'000'000;
    TimeoutPointer = &Timeout;
  }
  int Ready = ppoll(Watched, WatchInput ? 2 : 1, TimeoutPointer, nullptr);
  if (Ready > 0 && (Watched[0].revents & POLLIN) != 0) DrainWake();
}

// Reads what the terminal has sent into the input buffer; false when it has closed.
bool ReadInput() {
  if (Term.InputLength == Term.Input.size()) return true;
  ssize_t Read = ::read(STDIN_FILENO, Term.Input.data() + Term.InputLength, Term.Input.size() - Term.InputLength);
  if (Read > 0) {
    if (Term.InputLength == 0) Term.InputSince = Now();
    Term.InputLength += static_cast<std::size_t>(Read);
    return true;
  }
  if (Read == 0) return false;
  return errno == EINTR || errno == EAGAIN;
}

void DropInput(std::size_t Length) {
  std::memmove(Term.Input.data(), Term.Input.data() + Length, Term.InputLength - Length);
  Term.InputLength -= Length;
  Term.InputSince = Now();
}

void RestoreAtExit() { RestoreTerminal(); }

[[noreturn]] void OnTerminate() {
  RestoreTerminal();
  std::abort();
}

}  // namespace

void RestoreTerminal() noexcept {
  if (Saved.Raw == 0) return;
  Saved.Raw = 0;
  int SavedErrno = errno;
  // Built on the stack: this runs inside signal handlers too.
  char Bytes[64];
  std::size_t Length = 0;
  auto Put = [&](const char* Text) {
    while (*Text != '\0') Bytes[Length++] = *Text++;
  };
  auto PutNumber = [&](int Value) {
    if (Value >= 10) Bytes[Length++] = static_cast<char>('0' + Value / 10);
    Bytes[Length++] = static_cast<char>('0' + Value % 10);
  };
  Put("\x1b[0m\x1b[?25h\x1b[?7h");
  if (Saved.Drawing != 0) {
    Put("\x1b[");
    PutNumber(display::CursorRow());
    Put(";");
    PutNumber(display::CursorColumn());
    Put("H");
  }
  if (Term.EarlyLength > 0) WriteAll(Term.Early.data(), Term.EarlyLength);
  WriteAll(Bytes, Length);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &Saved.Modes);
  errno = SavedErrno;
}

}  // namespace terminal

namespace platform {

using namespace terminal;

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

std::string_view OptionHelp() {
  return "  --colors=MODE  colour depth: auto (the default), none, 16, 256 or truecolor";
}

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
  tcgetattr(STDIN_FILENO, &Saved.Modes);
  int Pipe[2];
  if (pipe2(Pipe, O_NONBLOCK | O_CLOEXEC) == 0) {
    Saved.WakeRead = Pipe[0];
    Saved.WakeWrite = Pipe[1];
  }
  const char* TermName = std::getenv("TERM");
  TerminfoFacts Facts = ReadTerminfo(TermName != nullptr ? TermName : "");
  SetColourDepth(ChooseDepth(Facts));
  QuerySize();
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
      const GlyphBytes& Glyph = Utf8Of(Character);
      for (std::uint8_t i = 0; i < Glyph.Length; ++i) Term.Early[Term.EarlyLength++] = Glyph.Bytes[i];
    }
  }
}

void ScreenCleared() {
  if (Term.Drawing) return;
  FlushEarlyText();
  Term.Drawing = true;
  Saved.Drawing = 1;
  InvalidateFrame();
}

Key WaitForKey() {
  for (;;) {
    HandleSignals();
    if (display::BreakPending()) return {0, 0};
    Render();
    if (Term.InputLength > 0) {
      DecodedKey Found = DecodeKey(Term.Input.data(), Term.InputLength);
      if (Found.Match == KeyMatch::Partial && Now() - Term.InputSince >= EscapeTimeout) {
        Found = DecodeTimedOut(Term.Input.data(), Term.InputLength);
      }
      if (Found.Match == KeyMatch::Complete) {
        DropInput(Found.Length);
        if (Found.Key.Char == 0 && Found.Key.Scan == 0) display::SignalBreak();
        return Found.Key;
      }
      if (Found.Match == KeyMatch::None) {
        DropInput(Found.Length);
        continue;
      }
    }
    Nanoseconds Deadline = 0;
    if (Term.InputLength > 0) Deadline = Term.InputSince + EscapeTimeout;
    if (Term.Drawing && !Term.TooSmall && ScreenHasBlink()) {
      Nanoseconds Blink = NextBlinkChange();
      if (Deadline == 0 || Blink < Deadline) Deadline = Blink;
    }
    Sleep(Deadline, true);
    pollfd Input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&Input, 1, 0) > 0) {
      if ((Input.revents & POLLIN) != 0) {
        if (!ReadInput()) PendingEnd = SIGHUP;
      } else if ((Input.revents & (POLLHUP | POLLERR)) != 0) {
        PendingEnd = SIGHUP;
      }
    }
  }
}

void Wait(std::uint16_t Milliseconds) {
  HandleSignals();
  Render();
  // A wait that starts within its own length of the last one's end continues
  // that timeline, so that a fade's 64 steps take 64 times 10 ms however long
  // drawing them takes: the time spent drawing comes out of the waits.
  Nanoseconds Start = Now();
  Nanoseconds Length = Milliseconds * Millisecond;
  Nanoseconds Base = Start - Term.WaitEnd < Length ? Term.WaitEnd : Start;
  Nanoseconds Deadline = Base + Length;
  while (Now() < Deadline) {
    Sleep(Deadline, false);
    HandleSignals();
  }
  Term.WaitEnd = Deadline;
}

void DiscardKeys() {
  if (Term.Started) tcflush(STDIN_FILENO, TCIFLUSH);
  Term.InputLength = 0;
}

void Beep() {
  if (!Term.Started) return;
  FlushEarlyText();
  WriteAll("\a", 1);
}

void DacWritten(std::uint8_t) {
  // The next frame compares colours cell by cell, so a DAC change shows then.
}

std::string_view ProgramPath() {
  if (Term.PathLength == 0) {
    ssize_t Length = ::readlink("/proc/self/exe", Term.Path.data(), Term.Path.size() - 1);
    if (Length > 0) Term.PathLength = static_cast<std::size_t>(Length);
  }
  return {Term.Path.data(), Term.PathLength};
}

void SwapHandlers() {
  if (!Term.Started) return;
  if (!Term.HandedOver) {
    Render();
    RestoreTerminal();
    DefaultHandlers();
    Term.HandedOver = true;
    return;
  }
  Term.HandedOver = false;
  InstallHandlers();
  EnterRawMode();
  QuerySize();
  InvalidateFrame();
  Term.TooSmall = false;
}

void EndProgram(int ExitCode) {
  HandleSignals();
  Render();
  FlushEarlyText();
  RestoreTerminal();
  std::exit(ExitCode);
}

}  // namespace platform
