// The terminal backend's keys: what the terminal sends, read with the time it
// came, decoded into the keys a PC keyboard gives, and the answers to the
// program's questions taken out on the way.
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "display/KeyCodes.h"
#include "display/terminal/Console.h"
#include "display/terminal/Keys.h"

namespace terminal {
namespace {

// How long the way out waits for the terminal's answer to the start-up query,
// so that the answer never lands in the shell after the program.
constexpr int AnswerWaitMilliseconds = 200;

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

}  // namespace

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

}  // namespace terminal
