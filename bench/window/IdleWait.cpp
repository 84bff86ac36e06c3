// window_idle_wait [SECONDS]: what the window costs while the program waits for
// a key, once with nothing blinking and the cursor hidden, once with blinking
// text: the process's CPU time, the backend's wake-ups before the key (returns
// from a sleep that could block), the main thread's voluntary context switches
// and the frames drawn. A thread presses a key after SECONDS (default 5) to end each
// wait. SDL's driver comes from the environment (dummy by default, where
// SDL itself polls every millisecond; under Xvfb or a desktop it blocks).
#include <SDL.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "display/Display.h"
#include "display/headless/Headless.h"
#include "display/window/Window.h"

namespace {

double CpuMilliseconds() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return static_cast<double>(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) * 1e3 +
         static_cast<double>(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e3;
}

long ContextSwitches(long Thread) {
  std::ifstream Status("/proc/self/task/" + std::to_string(Thread) + "/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(Line.substr(24));
  return -1;
}

void Measure(const char* What, double Seconds) {
  window::Show();
  std::thread([Seconds] {
    std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
    SDL_Event Press{};
    Press.type = SDL_TEXTINPUT;
    Press.text.text[0] = 'x';
    SDL_PushEvent(&Press);
  }).detach();
  const long Main = syscall(SYS_gettid);
  const window::Counters Before = window::Statistics();
  const double Cpu = CpuMilliseconds();
  const long Switches = ContextSwitches(Main);
  const auto Start = std::chrono::steady_clock::now();
  window::Backend.WaitForKey();
  const double Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  const window::Counters& After = window::Statistics();
  std::printf("%-28s %5.2f s: CPU %7.3f ms, wake-ups %3llu, context switches %3ld, frames drawn %3llu\n", What, Wall,
              CpuMilliseconds() - Cpu, static_cast<unsigned long long>(After.WakeUps - Before.WakeUps - 1),
              ContextSwitches(Main) - Switches, static_cast<unsigned long long>(After.Rasterised - Before.Rasterised));
}

}  // namespace

int main(int Count, char** Arguments) {
  const double Seconds = Count > 1 ? std::atof(Arguments[1]) : 5.0;
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  headless::StartConsole();
  display::HideCursor();
  display::WriteText("Waiting for a key.");
  window::Backend.Start();
  std::printf("driver %s\n", SDL_GetCurrentVideoDriver());
  window::Backend.Wait(200);  // the window settles: mapped, exposed, drawn
  Measure("nothing blinking, no cursor", Seconds);
  display::MoveCursor(1, 2);
  display::SetColors(15 + 16, 1);  // blinking white on blue
  display::WriteText("Blinking.");
  Measure("blinking text", Seconds);
  return 0;
}
