// The child program as a process of its own: fork and exec, its messages
// through a pipe, and a wait for its end.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "articles/ChildProgram.h"

extern char** environ;

namespace articles {
namespace {

// Hands on what the child writes until it closes its end.
void CollectMessages(int Pipe, void (*Said)(std::string_view Piece)) {
  std::array<char, 256> Chunk{};
  for (;;) {
    ssize_t Read = read(Pipe, Chunk.data(), Chunk.size());
    if (Read < 0 && errno == EINTR) continue;
    if (Read <= 0) return;
    Said({Chunk.data(), static_cast<std::size_t>(Read)});
  }
}

}  // namespace

void RunChildProgram(char* const* Arguments, void (*Said)(std::string_view Piece)) {
  // The child's messages come through a pipe, not onto the screen, which
  // stays blank; its input is empty, so keys typed meanwhile stay the reader's.
  int Messages[2] = {-1, -1};
  if (pipe2(Messages, O_CLOEXEC) != 0) Messages[0] = Messages[1] = -1;
  pid_t Child = fork();
  if (Child == 0) {
    // The child starts under the system's own handling of every signal but
    // the stop key: a stopped child would leave the reader waiting on it
    // with the terminal in its modes, so Ctrl-Z stops the reader once the
    // child is done.
    sigset_t None;
    sigemptyset(&None);
    sigprocmask(SIG_SETMASK, &None, nullptr);
    for (int Signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD, SIGWINCH, SIGTTIN, SIGTTOU})
      signal(Signal, SIG_DFL);
    signal(SIGTSTP, SIG_IGN);
    int Empty = open("/dev/null", O_RDWR);
    if (Empty >= 0) dup2(Empty, STDIN_FILENO);
    int Output = Messages[1] >= 0 ? Messages[1] : Empty;
    if (Output >= 0) {
      dup2(Output, STDOUT_FILENO);
      dup2(Output, STDERR_FILENO);
    }
    execve(Arguments[0], Arguments, environ);
    _exit(127);
  }
  if (Messages[1] >= 0) close(Messages[1]);
  if (Child > 0 && Messages[0] >= 0) CollectMessages(Messages[0], Said);
  if (Messages[0] >= 0) close(Messages[0]);
  if (Child < 0) return;  // not examined: it shows as a missing text file
  int Status = 0;
  while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace articles
