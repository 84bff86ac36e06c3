// A real pseudo-terminal with libvterm on its far side: runs a program as a
// user's terminal would, feeds it keys and signals, and reads back what the
// user would see (glyphs, colours, cursor), the terminal modes and the exit.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace pty {

struct Options {
  std::string Program;            // path of the program to run
  std::vector<std::string> Args;  // arguments after the program name
  std::vector<std::string> Env;   // NAME=VALUE set (or NAME= to clear) over the test's own
  std::string WorkingDirectory;   // empty: the test's own
  int Columns = 80;
  int Rows = 25;
};

struct Rgb {
  std::uint8_t Red = 0, Green = 0, Blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// One cell as shown: its character, its colours as set (reverse video is not
// applied to them; Reverse tells whether it is on).
struct Cell {
  char32_t Glyph = U' ';
  Rgb Foreground;
  Rgb Background;
  bool Reverse = false;
};

// The colours libvterm shows for the terminal's default foreground and background.
constexpr Rgb DefaultForeground{229, 229, 229};
constexpr Rgb DefaultBackground{0, 0, 0};

class Terminal {
 public:
  // Starts the program in a new pseudo-terminal of the given size.
  explicit Terminal(const Options& Run);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Sends bytes as typed keys.
  void Send(std::string_view Bytes);
  // Sends a signal to the program.
  void Signal(int Number);
  // Changes the window size (the program gets SIGWINCH).
  void Resize(int Columns, int Rows);

  // Reads what the program writes for up to Timeout; returns as soon as
  // something came (true) or the time is up / the program is gone (false).
  bool Pump(std::chrono::milliseconds Timeout);
  // Reads until nothing has come for Quiet, or Timeout has passed.
  void Settle(std::chrono::milliseconds Quiet = std::chrono::milliseconds(60),
              std::chrono::milliseconds Timeout = std::chrono::milliseconds(3000));
  // Reads until Text shows anywhere on the screen; false on timeout.
  bool WaitForText(std::string_view Text, std::chrono::milliseconds Timeout = std::chrono::milliseconds(5000));
  // Reads until the program has ended; false on timeout.
  bool WaitForExit(std::chrono::milliseconds Timeout = std::chrono::milliseconds(5000));

  // Whether the program has ended (as far as the reads so far have seen).
  bool Exited() const { return Ended; }
  // The exit code, or -1 when it was killed by a signal.
  int ExitCode() const;
  // The signal that killed it, or 0.
  int KillSignal() const;

  // The cell at (Column, Row), 1-based as the program counts.
  Cell CellAt(int Column, int Row) const;
  // One row as UTF-8, trailing spaces kept.
  std::string RowText(int Row) const;
  std::string ScreenText() const;
  // The terminal's cursor, 1-based, and whether it is shown.
  int CursorColumn() const;
  int CursorRow() const;
  bool CursorVisible() const { return CursorShown; }
  // Whether autowrap is on, as the last DECAWM the program sent left it.
  bool Autowrap() const { return AutowrapOn; }
  // Lines scrolled off the top since the start.
  int ScrolledLines() const { return Scrolled; }

  // The terminal modes now, and as they were before the program started.
  struct termios Modes() const;
  const struct termios& InitialModes() const { return Initial; }

  // Every byte the program has written.
  const std::string& Output() const { return Received; }
  // Forgets the bytes received so far (the screen stays).
  void ClearOutput() { Received.clear(); }
  // When the last bytes came.
  std::chrono::steady_clock::time_point LastOutputTime() const { return LastOutput; }

  // The program's process id.
  pid_t Pid() const { return Child; }

 private:
  void Feed(const char* Bytes, std::size_t Length);
  bool Reap(bool Block);

  int Master = -1;
  pid_t Child = -1;
  bool Ended = false;
  int Status = 0;
  VTerm* Vt = nullptr;
  VTermScreen* Screen = nullptr;
  struct termios Initial {};
  bool CursorShown = true;
  bool AutowrapOn = true;
  int Scrolled = 0;
  std::string Received;
  std::string Unfed;  // the start of a UTF-8 sequence whose end has not come yet
  std::string Tail;   // the last bytes, for DECAWM split across reads
  std::chrono::steady_clock::time_point LastOutput;
  friend struct Callbacks;
};

}  // namespace pty
