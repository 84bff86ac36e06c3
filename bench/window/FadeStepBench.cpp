// One fade step in the window: the 16 DAC entries of the text colours changed,
// the frame rasterised, uploaded into the window's texture and presented, at
// scale 1, 2 and 3, on the menu screen. The CPU time is the whole
// process's, so that a renderer's own threads count too. And a whole fade of
// 64 steps with their waits, timed on the wall clock.
//
// SDL's driver and renderer are taken from the environment; without a driver
// named there, the dummy driver with the software renderer, as in the tests:
//   build/bench/window/window_fade_bench
// and under Xvfb on display :5, with the window's own choice of renderer,
// then with OpenGL named, then with SDL's software renderer named:
//   DISPLAY=:5 SDL_VIDEODRIVER=x11 build/bench/window/window_fade_bench
//   DISPLAY=:5 SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=opengl build/bench/window/window_fade_bench
//   DISPLAY=:5 SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software
//     SDL_FRAMEBUFFER_ACCELERATION=0 build/bench/window/window_fade_bench
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "display/Display.h"
#include "display/headless/Headless.h"
#include "display/vga/Vga.h"
#include "display/window/Window.h"

namespace {

void OpenWindow() {
  static bool Open = false;
  if (Open) return;
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
  }
  headless::StartConsole();
  display::HideCursor();
  std::ifstream(LANTERN_SCREENS_DIR "/menu.bin", std::ios::binary)
      .read(reinterpret_cast<char*>(display::ScreenMemory().data()), display::ScreenBytes);
  display::CapturePalette();
  window::Backend.Start();
  Open = true;
}

// Fade steps presented in a window of Width x Height.
void FadeStepAt(benchmark::State& State, int WindowWidth, int WindowHeight) {
  SDL_Window* Window = SDL_GetWindowFromID(1);
  SDL_SetWindowSize(Window, WindowWidth, WindowHeight);
  window::Backend.DiscardKeys();  // takes the resize
  window::Show();
  int Width = 0, Height = 0;
  window::DrawableSize(Width, Height);
  const display::DacPalette& Saved = display::SavedPalette();
  int Step = 0;
  const std::uint64_t Before = window::Statistics().Presented;
  for (auto _ : State) {
    Step = Step % 64 + 1;
    for (std::uint8_t Entry : display::PaletteRegisters) {
      const display::PaletteEntry& Full = Saved[Entry];
      auto Down = [Step](std::uint8_t Value) { return static_cast<std::uint8_t>(Value > Step ? Value - Step : 0); };
      display::SetDacEntry(Entry, Down(Full.Red), Down(Full.Green), Down(Full.Blue));
    }
    window::Show();
  }
  SDL_RendererInfo Info{};
  SDL_GetRendererInfo(SDL_GetRenderer(Window), &Info);
  State.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + ", " + Info.name + ", " + std::to_string(Width) + "x" +
                 std::to_string(Height));
  State.counters["presents_a_step"] =
      static_cast<double>(window::Statistics().Presented - Before) / static_cast<double>(State.iterations());
}

void FadeStep(benchmark::State& State) {
  OpenWindow();
  const int Scale = static_cast<int>(State.range(0));
  FadeStepAt(State, vga::FrameWidth * Scale, vga::FrameHeight * Scale);
}
BENCHMARK(FadeStep)->Arg(1)->Arg(2)->Arg(3)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// A whole fade in the window: 64 steps, each presented and followed by a
// 10 ms wait on the waits' shared timeline; its wall time should be 640 ms
// however long the drawing takes.
void WholeFade(benchmark::State& State) {
  OpenWindow();
  SDL_SetWindowSize(SDL_GetWindowFromID(1), vga::FrameWidth, vga::FrameHeight);
  window::Backend.DiscardKeys();
  const display::DacPalette& Saved = display::SavedPalette();
  for (auto _ : State) {
    for (int Step = 1; Step <= 64; ++Step) {
      for (std::uint8_t Entry : display::PaletteRegisters) {
        const display::PaletteEntry& Full = Saved[Entry];
        auto Down = [Step](std::uint8_t Value) { return static_cast<std::uint8_t>(Value > Step ? Value - Step : 0); };
        display::SetDacEntry(Entry, Down(Full.Red), Down(Full.Green), Down(Full.Blue));
      }
      window::Backend.Wait(10);
    }
    State.PauseTiming();
    window::Backend.Wait(600);  // a pause between fades, as between two screens
    State.ResumeTiming();
  }
}
BENCHMARK(WholeFade)->UseRealTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The same step in a window of the 4:3 picture at Arg times 720x540, drawn
// sharp-bilinear: the whole-number enlargement, then the linear filter. Last,
// as it leaves the window in 4:3.
void FadeStepFourThree(benchmark::State& State) {
  OpenWindow();
  window::Choose({.FourThree = true});
  State.counters["scale"] = static_cast<double>(State.range(0));
  FadeStepAt(State, vga::FrameWidth * static_cast<int>(State.range(0)),
             vga::FrameWidth * 3 / 4 * static_cast<int>(State.range(0)));
}
BENCHMARK(FadeStepFourThree)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
