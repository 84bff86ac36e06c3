/*
 * Runs a program on the slave side of a new pseudo-terminal and feeds everything it writes into a
 * libvterm screen, which the query methods read back. Send writes keys to the non-blocking master,
 * and Pump, used by Settle, WaitForText and WaitForExit, reads it, passes the bytes through Feed
 * and reaps the child once it is gone. libvterm's callbacks write cursor visibility and the scroll
 * count into the Terminal, and Feed tracks autowrap from the raw bytes. The destructor kills and
 * reaps a child not yet seen to end.
 */
#include "tests/support/PtyTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace pty {

// A friend of Terminal, so these static callbacks can set its private fields; User is the Terminal
// handed to vterm_screen_set_callbacks.
struct Callbacks {
  static int SetTermProp(VTermProp Prop, VTermValue* Value, void* User) {
    auto* Self = static_cast<Terminal*>(User);
    if (Prop == VTERM_PROP_CURSORVISIBLE) Self->CursorShown = Value->boolean != 0;
    return 1;
  }
  static int PushLine(int, const VTermScreenCell*, void* User) {
    ++static_cast<Terminal*>(User)->Scrolled;
    return 1;
  }
};

namespace {

// The slots of VTermScreenCallbacks are positional, so the two set entries must stay in the
// settermprop and sb_pushline places.
const VTermScreenCallbacks ScreenCallbacks = {
    nullptr, nullptr, nullptr, &Callbacks::SetTermProp, nullptr, nullptr, &Callbacks::PushLine, nullptr,
};

// For example, U+00E9 is below 0x800, which gives 0xC0|(0xE9>>6)=0xC3 followed by
// 0x80|(0xE9&0x3F)=0xA9.
void AppendUtf8(std::string& Out, std::uint32_t Code) {
  if (Code < 0x80) {
    Out += static_cast<char>(Code);
  } else if (Code < 0x800) {
    Out += static_cast<char>(0xC0 | (Code >> 6));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    Out += static_cast<char>(0xE0 | (Code >> 12));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Code >> 18));
    Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  }
}

}  // namespace

Terminal::Terminal(const Options& Run) {
  winsize Size{};
  Size.ws_col = static_cast<unsigned short>(Run.Columns);
  Size.ws_row = static_cast<unsigned short>(Run.Rows);
  int Slave = -1;
  if (openpty(&Master, &Slave, nullptr, nullptr, &Size) != 0) throw std::runtime_error("openpty failed");
  // Taken from the slave before the child runs, so InitialModes shows the modes the program
  // started with.
  tcgetattr(Slave, &Initial);

  // Argv points into these strings, so they must stay alive and unchanged until execv.
  std::vector<std::string> Arguments{Run.Program};
  Arguments.insert(Arguments.end(), Run.Args.begin(), Run.Args.end());
  std::vector<char*> Argv;
  for (std::string& Argument : Arguments) Argv.push_back(Argument.data());
  Argv.push_back(nullptr);

  Child = fork();
  if (Child < 0) throw std::runtime_error("fork failed");
  if (Child == 0) {
    ::close(Master);
    login_tty(Slave);
    // Ignored signals and the signal mask survive both fork and exec, so both are reset here to
    // keep the test process's settings from reaching the program.
    for (int Signal = 1; Signal < NSIG; ++Signal) ::signal(Signal, SIG_DFL);
    sigset_t None;
    sigemptyset(&None);
    sigprocmask(SIG_SETMASK, &None, nullptr);
    for (const std::string& Setting : Run.Env) {
      std::size_t Equals = Setting.find('=');
      std::string Name = Setting.substr(0, Equals);
      // A setting with no '=' or nothing after it unsets the name: "A=" removes A, while "A=b=c"
      // sets A to "b=c".
      if (Equals == std::string::npos || Equals + 1 == Setting.size()) {
        unsetenv(Name.c_str());
      } else {
        setenv(Name.c_str(), Setting.c_str() + Equals + 1, 1);
      }
    }
    // Exit status 126 means the directory change failed and 127 that execv failed, as ExitCode
    // then reports.
    if (!Run.WorkingDirectory.empty() && chdir(Run.WorkingDirectory.c_str()) != 0) _exit(126);
    execv(Run.Program.c_str(), Argv.data());
    _exit(127);
  }
  ::close(Slave);
  fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);

  Vt = vterm_new(Run.Rows, Run.Columns);
  vterm_set_utf8(Vt, 1);
  Screen = vterm_obtain_screen(Vt);
  vterm_screen_set_callbacks(Screen, &ScreenCallbacks, this);
  VTermState* State = vterm_obtain_state(Vt);
  VTermColor Fore, Back;
  vterm_color_rgb(&Fore, DefaultForeground.Red, DefaultForeground.Green, DefaultForeground.Blue);
  vterm_color_rgb(&Back, DefaultBackground.Red, DefaultBackground.Green, DefaultBackground.Blue);
  vterm_state_set_default_colors(State, &Fore, &Back);
  vterm_screen_reset(Screen, 1);
  LastOutput = std::chrono::steady_clock::now();
}

Terminal::~Terminal() {
  if (!Ended && Child > 0) {
    ::kill(Child, SIGKILL);
    Reap(true);
  }
  if (Master >= 0) ::close(Master);
  if (Vt != nullptr) vterm_free(Vt);
}

void Terminal::Send(std::string_view Bytes) {
  while (!Bytes.empty()) {
    ssize_t Written = ::write(Master, Bytes.data(), Bytes.size());
    if (Written < 0) {
      // When the pty's input is full, output is drained for 10 ms so that a program blocked on
      // writing can go on and read again; any other error returns with the rest unsent.
      if (errno == EAGAIN || errno == EINTR) {
        Pump(std::chrono::milliseconds(10));
        continue;
      }
      return;
    }
    Bytes.remove_prefix(static_cast<std::size_t>(Written));
  }
}

void Terminal::Signal(int Number) {
  if (!Ended) ::kill(Child, Number);
}

void Terminal::Resize(int Columns, int Rows) {
  winsize Size{};
  Size.ws_col = static_cast<unsigned short>(Columns);
  Size.ws_row = static_cast<unsigned short>(Rows);
  // The ioctl on the master makes the kernel send SIGWINCH to the program.
  vterm_set_size(Vt, Rows, Columns);
  ioctl(Master, TIOCSWINSZ, &Size);
}

// How many bytes of Bytes end in whole UTF-8 sequences.
static std::size_t WholeUtf8(const std::string& Bytes) {
  // Looks back at most three bytes for a lead byte: with "\xE2\x94" at the end, Back 1 is a
  // continuation and Back 2 a lead needing 3, so two bytes are held back; a complete four-byte
  // sequence runs the loop out and keeps everything.
  for (std::size_t Back = 1; Back <= 3 && Back <= Bytes.size(); ++Back) {
    auto Byte = static_cast<unsigned char>(Bytes[Bytes.size() - Back]);
    if ((Byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    std::size_t Needs = Byte >= 0xF0 ? 4 : Byte >= 0xE0 ? 3 : Byte >= 0xC0 ? 2 : 1;
    return Needs > Back ? Bytes.size() - Back : Bytes.size();
  }
  return Bytes.size();
}

void Terminal::Feed(const char* Bytes, std::size_t Length) {
  Received.append(Bytes, Length);
  // libvterm shows a UTF-8 sequence split across two writes as two broken
  // characters, while a pty read may end anywhere: it gets whole sequences only.
  Unfed.append(Bytes, Length);
  std::size_t Whole = WholeUtf8(Unfed);
  vterm_input_write(Vt, Unfed.data(), Whole);
  Unfed.erase(0, Whole);
  LastOutput = std::chrono::steady_clock::now();
  // Track DECAWM over the joined tail so that a sequence split across reads counts.
  Tail.append(Bytes, Length);
  // Looks for ESC [ ? 7 followed by h or l, and matches are applied in order, so the last one in
  // the tail wins.
  for (std::size_t At = Tail.find("\x1b[?7"); At != std::string::npos; At = Tail.find("\x1b[?7", At + 1)) {
    if (At + 4 < Tail.size()) {
      if (Tail[At + 4] == 'h') AutowrapOn = true;
      if (Tail[At + 4] == 'l') AutowrapOn = false;
    }
  }
  // Eight bytes are enough to hold an unfinished ESC [ ? 7 prefix, so the h or l that arrives in
  // the next read still completes it.
  if (Tail.size() > 8) Tail.erase(0, Tail.size() - 8);
}

bool Terminal::Reap(bool Block) {
  if (Ended) return true;
  int Result = waitpid(Child, &Status, Block ? 0 : WNOHANG);
  if (Result == Child) Ended = true;
  return Ended;
}

bool Terminal::Pump(std::chrono::milliseconds Timeout) {
  auto Deadline = std::chrono::steady_clock::now() + Timeout;
  for (;;) {
    char Bytes[65536];
    ssize_t Read = ::read(Master, Bytes, sizeof Bytes);
    // Returns after the first read that gets bytes, without draining the rest; callers loop.
    if (Read > 0) {
      Feed(Bytes, static_cast<std::size_t>(Read));
      return true;
    }
    if (Read < 0 && errno != EAGAIN && errno != EINTR) {
      // EIO: every holder of the slave side has gone.
      Reap(true);
      return false;
    }
    auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
    if (Left.count() <= 0) return false;
    pollfd Watch{Master, POLLIN, 0};
    ::poll(&Watch, 1, static_cast<int>(Left.count() < 20 ? Left.count() : 20));
    if (Watch.revents == 0 && Reap(false)) {
      // Gone: take what is still in the pipe, then stop.
      while ((Read = ::read(Master, Bytes, sizeof Bytes)) > 0) Feed(Bytes, static_cast<std::size_t>(Read));
      return false;
    }
  }
}

void Terminal::Settle(std::chrono::milliseconds Quiet, std::chrono::milliseconds Timeout) {
  auto Deadline = std::chrono::steady_clock::now() + Timeout;
  while (std::chrono::steady_clock::now() < Deadline) {
    // Goes on while each Pump gets output within Quiet: with the defaults, output every 30 ms
    // keeps it reading up to the 3000 ms cap, and 60 ms of silence ends it.
    if (!Pump(Quiet)) return;
  }
}

bool Terminal::WaitForText(std::string_view Text, std::chrono::milliseconds Timeout) {
  auto Deadline = std::chrono::steady_clock::now() + Timeout;
  for (;;) {
    // Checked before reading, so text already on screen returns at once; rows are joined by
    // newlines, so Text can match across a row end only if it contains one.
    if (ScreenText().find(Text) != std::string::npos) return true;
    auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
    if (Left.count() <= 0) return false;
    // Once the program is gone no more output can come, so one last look decides.
    if (!Pump(Left) && Ended) return ScreenText().find(Text) != std::string::npos;
  }
}

bool Terminal::WaitForExit(std::chrono::milliseconds Timeout) {
  auto Deadline = std::chrono::steady_clock::now() + Timeout;
  while (!Ended) {
    auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
    if (Left.count() <= 0) return false;
    Pump(Left);
    Reap(false);
  }
  // Read what is left for libvterm.
  char Bytes[65536];
  ssize_t Read;
  while ((Read = ::read(Master, Bytes, sizeof Bytes)) > 0) Feed(Bytes, static_cast<std::size_t>(Read));
  return true;
}

int Terminal::ExitCode() const { return Ended && WIFEXITED(Status) ? WEXITSTATUS(Status) : -1; }
int Terminal::KillSignal() const { return Ended && WIFSIGNALED(Status) ? WTERMSIG(Status) : 0; }

Cell Terminal::CellAt(int Column, int Row) const {
  VTermPos Position{Row - 1, Column - 1};
  VTermScreenCell Raw{};
  vterm_screen_get_cell(Screen, Position, &Raw);
  Cell Result;
  // An empty cell holds 0 and reads as a space, and only the cell's first code point is kept.
  Result.Glyph = Raw.chars[0] == 0 ? U' ' : static_cast<char32_t>(Raw.chars[0]);
  VTermColor Fore = Raw.fg, Back = Raw.bg;
  vterm_screen_convert_color_to_rgb(Screen, &Fore);
  vterm_screen_convert_color_to_rgb(Screen, &Back);
  Result.Foreground = {Fore.rgb.red, Fore.rgb.green, Fore.rgb.blue};
  Result.Background = {Back.rgb.red, Back.rgb.green, Back.rgb.blue};
  Result.Reverse = Raw.attrs.reverse != 0;
  return Result;
}

std::string Terminal::RowText(int Row) const {
  int Rows = 0, Columns = 0;
  vterm_get_size(Vt, &Rows, &Columns);
  std::string Text;
  for (int Column = 1; Column <= Columns; ++Column) AppendUtf8(Text, CellAt(Column, Row).Glyph);
  return Text;
}

std::string Terminal::ScreenText() const {
  int Rows = 0, Columns = 0;
  vterm_get_size(Vt, &Rows, &Columns);
  std::string Text;
  for (int Row = 1; Row <= Rows; ++Row) Text += RowText(Row) + "\n";
  return Text;
}

int Terminal::CursorColumn() const {
  VTermPos Position{};
  vterm_state_get_cursorpos(vterm_obtain_state(Vt), &Position);
  return Position.col + 1;
}

int Terminal::CursorRow() const {
  VTermPos Position{};
  vterm_state_get_cursorpos(vterm_obtain_state(Vt), &Position);
  return Position.row + 1;
}

struct termios Terminal::Modes() const {
  struct termios Now {};
  tcgetattr(Master, &Now);
  return Now;
}

}  // namespace pty
