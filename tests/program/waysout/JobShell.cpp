// A shell's job control in miniature, for stopping the reader with Ctrl-Z as a
// user's shell would: runs the program as a foreground job in its own process
// group, takes the terminal back when the job stops, says so, and continues
// the job when "fg" is typed on a line of its own.
// Usage: waysout_jobshell PROGRAM [ARGUMENT]...
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

int main(int Count, char** Arguments) {
  if (Count < 2) return 125;
  signal(SIGTTOU, SIG_IGN);
  signal(SIGTTIN, SIG_IGN);
  signal(SIGTSTP, SIG_IGN);
  pid_t Job = fork();
  if (Job == 0) {
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    for (int Signal : {SIGTTOU, SIGTTIN, SIGTSTP}) signal(Signal, SIG_DFL);
    execv(Arguments[1], Arguments + 1);
    _exit(127);
  }
  setpgid(Job, Job);
  tcsetpgrp(STDIN_FILENO, Job);
  for (;;) {
    int Status = 0;
    if (waitpid(Job, &Status, WUNTRACED) != Job) return 125;
    if (WIFEXITED(Status)) return WEXITSTATUS(Status);
    if (WIFSIGNALED(Status)) return 128 + WTERMSIG(Status);
    tcsetpgrp(STDIN_FILENO, getpgrp());
    std::fputs("\r\n[stopped]\r\n", stdout);
    std::fflush(stdout);
    char Line[64];
    for (;;) {
      ssize_t Read = read(STDIN_FILENO, Line, sizeof Line - 1);
      if (Read <= 0) return 124;
      Line[Read] = '\0';
      if (std::strncmp(Line, "fg", 2) == 0) break;
    }
    tcsetpgrp(STDIN_FILENO, Job);
    kill(-Job, SIGCONT);
  }
}
