// Measures, through a real pty into libvterm: the length of a 64-step fade
// (median of 20, also with the other core busy), and the CPU the program
// spends and the wake-ups it makes while it waits for a key.
// Usage: terminal_fade_timing [fades]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/PtyTerminal.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

pty::Options Probe(const std::string& Scene) {
  pty::Options Run;
  Run.Program = TERMINAL_PROBE;
  Run.Args = {Scene};
  Run.Env = {"TERM=xterm-256color", "COLORTERM=truecolor", "NO_COLOR="};
  return Run;
}

// Milliseconds from the first frame of a fade to the frame drawn after its
// last wait; with Stop, the program is stopped (SIGSTOP) for 50 ms from 300 ms
// into each fade, as a busy machine may stall it.
std::vector<double> TimeFades(int Count, bool Stop = false) {
  pty::Terminal Term(Probe("fade"));
  Term.Settle(200ms);
  std::vector<double> Lengths;
  for (int i = 0; i < Count; ++i) {
    Term.Send(" ");
    if (!Term.Pump(2000ms)) break;
    Clock::time_point First = Term.LastOutputTime();
    if (Stop) {
      while (Clock::now() < First + 300ms) Term.Pump(10ms);
      kill(Term.Pid(), SIGSTOP);
      std::this_thread::sleep_for(50ms);
      kill(Term.Pid(), SIGCONT);
    }
    Term.Settle(150ms, 3000ms);
    Clock::time_point Last = Term.LastOutputTime();
    Lengths.push_back(std::chrono::duration<double, std::milli>(Last - First).count());
  }
  Term.Send("q");
  Term.WaitForExit();
  return Lengths;
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values.empty() ? 0 : Values[Values.size() / 2];
}

// Keeps one core busy until killed.
pid_t StartSpinner() {
  pid_t Spinner = fork();
  if (Spinner == 0) {
    auto End = Clock::now() + 120s;  // bounded even if nobody stops it
    volatile unsigned long Turns = 0;
    while (Clock::now() < End) Turns = Turns + 1;
    _exit(0);
  }
  return Spinner;
}

struct Usage {
  double CpuMilliseconds;
  long WakeUps;
};

Usage UsageOf(pid_t Pid) {
  Usage Now{0, 0};
  std::ifstream Schedule("/proc/" + std::to_string(Pid) + "/schedstat");
  double Nanoseconds = 0;
  Schedule >> Nanoseconds;
  Now.CpuMilliseconds = Nanoseconds / 1e6;
  std::ifstream Status("/proc/" + std::to_string(Pid) + "/status");
  std::string Line;
  while (std::getline(Status, Line)) {
    if (Line.rfind("voluntary_ctxt_switches:", 0) == 0) Now.WakeUps = std::stol(Line.substr(24));
  }
  return Now;
}

// CPU and wake-ups over Seconds of waiting for a key, with nothing blinking or with blinking cells.
Usage IdleUsage(const std::string& Scene, int Seconds) {
  pty::Terminal Term(Probe(Scene));
  Term.Settle(300ms);
  Usage Before = UsageOf(Term.Pid());
  auto End = Clock::now() + std::chrono::seconds(Seconds);
  while (Clock::now() < End) Term.Pump(50ms);
  Usage After = UsageOf(Term.Pid());
  Term.Send("q");
  Term.WaitForExit();
  return {After.CpuMilliseconds - Before.CpuMilliseconds, After.WakeUps - Before.WakeUps};
}

void Report(const char* Name, const std::vector<double>& Lengths) {
  if (Lengths.empty()) return;
  std::printf("%-28s median %.2f ms  min %.2f  max %.2f  (%zu fades)\n", Name, Median(Lengths),
              *std::min_element(Lengths.begin(), Lengths.end()), *std::max_element(Lengths.begin(), Lengths.end()),
              Lengths.size());
}

}  // namespace

int main(int Count, char** Arguments) {
  int Fades = Count > 1 ? std::atoi(Arguments[1]) : 20;
  Report("fade, idle machine", TimeFades(Fades));
  Report("fade, 50 ms stop inside", TimeFades(Fades, true));
  pid_t Spinner = StartSpinner();
  Report("fade, other core busy", TimeFades(Fades));
  Report("fade, busy, 50 ms stop", TimeFades(Fades, true));
  kill(Spinner, SIGKILL);
  waitpid(Spinner, nullptr, 0);
  Usage Still = IdleUsage("keys", 5);
  std::printf("%-28s %.3f ms CPU, %ld wake-ups in 5 s\n", "key wait, nothing blinks", Still.CpuMilliseconds,
              Still.WakeUps);
  Usage Blinking = IdleUsage("blink", 5);
  std::printf("%-28s %.3f ms CPU, %ld wake-ups in 5 s\n", "key wait, cells blink", Blinking.CpuMilliseconds,
              Blinking.WakeUps);
  return 0;
}
