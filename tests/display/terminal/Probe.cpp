// A test program on the terminal backend: draws scripted screens, fades and
// echoes keys, so that tests can watch a real terminal through a pty.
// Usage: terminal_probe SCENE [STATE-FILE] [platform options]
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/Files.h"
#include "display/Display.h"
#include "display/Platform.h"
#include "display/terminal/Terminal.h"

namespace {

std::string StateFile;
int Checkpoint = 0;

// Writes screen memory, the DAC and the cursor to STATE-FILE.N, for the test
// to compare with what the terminal shows; the test waits for the name, so the
// file appears whole.
void DumpState() {
  if (StateFile.empty()) return;
  std::string State(display::ScreenMemory().begin(), display::ScreenMemory().end());
  for (const display::PaletteEntry& Entry : display::Dac())
    State += {static_cast<char>(Entry.Red), static_cast<char>(Entry.Green), static_cast<char>(Entry.Blue)};
  State += {static_cast<char>(display::CursorColumn()), static_cast<char>(display::CursorRow()),
            static_cast<char>(display::CursorShown())};
  if (!core::ReplaceFile(StateFile + "." + std::to_string(Checkpoint++), State)) std::abort();
}

// Every glyph, every foreground on every background, and cell (80, 25).
void DrawTestCard() {
  display::SetColors(7, 0);
  display::ClearScreen();
  display::ScreenImage& Screen = display::ScreenMemory();
  for (int i = 0; i < 2000; ++i) {
    Screen[static_cast<std::size_t>(i * 2)] = static_cast<std::uint8_t>(i % 256);
    Screen[static_cast<std::size_t>(i * 2 + 1)] = static_cast<std::uint8_t>((i / 3) % 128);
  }
  Screen[3998] = 'Z';
  Screen[3999] = 0x1E;
  display::MoveCursor(10, 5);
}

void Checkpointed() {
  DumpState();
  display::GetKey();
}

void SceneScreen() {
  DrawTestCard();
  display::HideCursor();
  Checkpointed();
  // Twenty steps into a fade-out, as FadeDown leaves the DAC.
  display::CapturePalette();
  const display::DacPalette& Saved = display::SavedPalette();
  auto Down = [](std::uint8_t Value) { return static_cast<std::uint8_t>(Value > 20 ? Value - 20 : 0); };
  for (int i = 0; i < 128; ++i) {
    const display::PaletteEntry& Entry = Saved[static_cast<std::size_t>(i)];
    display::SetDacEntry(static_cast<std::uint8_t>(i), Down(Entry.Red), Down(Entry.Green), Down(Entry.Blue));
  }
  display::ShowCursor();
  Checkpointed();
  display::FadeIn();
  Checkpointed();
  display::BlankDisplay();
  Checkpointed();
  display::UnblankDisplay();
  display::MoveCursor(1, 24);
  Checkpointed();
  platform::EndProgram(0);
}

// Echoes each key code read; "q" ends.
void SceneKeys() {
  display::SetColors(7, 0);
  display::ClearScreen();
  display::WriteText("READY");
  display::WriteLineEnd();
  for (;;) {
    std::uint8_t Code = display::GetKey();
    if (Code == 'q') platform::EndProgram(0);
    display::WriteNumber(Code);
    display::WriteChar(' ');
  }
}

// Fades on each key, with a counter that changes when a fade has ended.
void SceneFade() {
  DrawTestCard();
  display::HideCursor();
  display::CapturePalette();
  int Fades = 0;
  for (;;) {
    std::uint8_t Code = display::GetKey();
    if (Code == 'q') platform::EndProgram(0);
    if (Fades % 2 == 0) {
      display::FadeOut();
    } else {
      display::FadeIn();
    }
    ++Fades;
    display::MoveCursor(1, 1);
    display::SetColors(15, 1);
    display::WriteNumber(Fades % 10);
  }
}

// Shows READY, waits for a key, then leaves the way the scene names.
void SceneEnding(std::string_view How) {
  display::SetColors(14, 1);
  display::ClearScreen();
  display::WriteText("READY");
  display::MoveCursor(3, 7);
  display::GetKey();
  if (How == "segv") std::raise(SIGSEGV);
  if (How == "abort") std::abort();
  if (How == "throw") throw std::runtime_error("nobody catches this");
  platform::EndProgram(0);
}

// Text before the first clear lands at the user's cursor.
void SceneEarly() {
  display::WriteText("Early \x01 text");
  display::WriteLineEnd();
  platform::EndProgram(3);
}

// Hands the terminal to a child program, which writes to it, and takes it back.
void SceneSwap() {
  display::SetColors(14, 1);
  display::ClearScreen();
  display::HideCursor();
  display::WriteText("READY");
  display::GetKey();
  display::BlankDisplay();
  platform::SwapHandlers();
  if (std::system("sleep 0.5") != 0) std::abort();
  platform::SwapHandlers();
  display::UnblankDisplay();
  display::MoveCursor(1, 2);
  display::WriteText("BACK");
  for (int i = 0; i < 2; ++i) {
    display::WriteChar(' ');
    display::WriteNumber(display::GetKey());
  }
  display::GetKey();
  platform::EndProgram(0);
}

// Ctrl-C while a child has the terminal is the child's alone.
void SceneSwapBreak() {
  display::SetColors(14, 1);
  display::ClearScreen();
  platform::SwapHandlers();
  std::raise(SIGINT);
  platform::SwapHandlers();
  display::WriteText(display::BreakPending() ? "BROKEN" : "SURVIVED");
  display::GetKey();
  platform::EndProgram(0);
}

void SceneBlink() {
  display::SetColors(7, 0);
  display::ClearScreen();
  display::SetColors(0x1E, 1);  // yellow on blue, blinking
  display::WriteText("BLINK");
  display::HideCursor();
  display::GetKey();
  platform::EndProgram(0);
}

// A shell's job control in miniature: runs "probe SCENE" as the foreground job
// in its own process group; when the job stops, notes in REPORT whether the
// terminal modes were handed back, then continues it in the foreground.
// Usage: terminal_probe jobshell SCENE REPORT
[[noreturn]] void JobShell(char** Arguments) {
  struct termios Before {};
  tcgetattr(STDIN_FILENO, &Before);
  std::signal(SIGTTOU, SIG_IGN);
  pid_t Job = fork();
  if (Job == 0) {
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    std::signal(SIGTTOU, SIG_DFL);
    char* JobArguments[] = {Arguments[0], Arguments[2], nullptr};
    execv("/proc/self/exe", JobArguments);
    _exit(127);
  }
  setpgid(Job, Job);
  tcsetpgrp(STDIN_FILENO, Job);
  for (;;) {
    int Status = 0;
    if (waitpid(Job, &Status, WUNTRACED) != Job) _exit(125);
    if (WIFEXITED(Status)) _exit(WEXITSTATUS(Status));
    if (WIFSIGNALED(Status)) _exit(128 + WTERMSIG(Status));
    tcsetpgrp(STDIN_FILENO, getpgrp());
    struct termios Now {};
    tcgetattr(STDIN_FILENO, &Now);
    bool Restored = Now.c_lflag == Before.c_lflag && Now.c_iflag == Before.c_iflag && Now.c_oflag == Before.c_oflag;
    if (std::FILE* Report = std::fopen(Arguments[3], "w")) {
      std::fputs(Restored ? "restored" : "not restored", Report);
      std::fclose(Report);
    }
    tcsetpgrp(STDIN_FILENO, Job);
    kill(-Job, SIGCONT);
  }
}

}  // namespace

int main(int Count, char** Arguments) {
  std::string_view Scene = Count > 1 ? Arguments[1] : "screen";
  if (Scene == "jobshell" && Count == 4) JobShell(Arguments);
  for (int i = 2; i < Count; ++i) {
    if (!terminal::TakeOption(Arguments[i])) StateFile = Arguments[i];
  }
  platform::UseBackend(terminal::Backend);
  display::InitConsole();
  if (Scene == "screen") SceneScreen();
  if (Scene == "keys") SceneKeys();
  if (Scene == "fade") SceneFade();
  if (Scene == "early") SceneEarly();
  if (Scene == "blink") SceneBlink();
  if (Scene == "swap") SceneSwap();
  if (Scene == "swapbreak") SceneSwapBreak();
  SceneEnding(Scene);
}
