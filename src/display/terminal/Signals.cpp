// The terminal backend's modes and signals: the raw modes and the keyboard
// enhancement taken and handed back, handlers that only note what came, and
// the one way back for the terminal that every way out takes.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>

#include "core/ReadingFiles.h"
#include "core/Text.h"
#include "display/Display.h"
#include "display/terminal/Console.h"
#include "display/terminal/Terminal.h"

namespace terminal {
namespace {

// What the program sends the terminal.
constexpr std::string_view ResetColours = "\x1b[0m";
constexpr std::string_view ShowCursor = "\x1b[?25h";
constexpr std::string_view AutowrapOn = "\x1b[?7h";
// The progressive keyboard enhancement: pushed with "disambiguate" so that
// Escape and Alt arrive as sequences of their own, and popped on the way out.
constexpr std::string_view PushKeyboardEnhancement = "\x1b[>1u";
constexpr std::string_view PopKeyboardEnhancement = "\x1b[<u";

constexpr int EndSignals[] = {SIGTERM, SIGHUP, SIGQUIT};
constexpr int CrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};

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

void RestoreAtExit() { RestoreTerminal(); }

[[noreturn]] void OnTerminate() {
  RestoreTerminal();
  std::abort();
}

}  // namespace

void SetHandler(int Signal, void (*Handler)(int), int Flags) {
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

void InstallCrashHandlers() {
  for (int Signal : CrashSignals) SetHandler(Signal, OnCrash, SA_RESETHAND);
  std::set_terminate(OnTerminate);
  std::atexit(RestoreAtExit);
}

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

}  // namespace terminal
