// One Rasterise call, the whole 720x400 frame: on the menu screen at
// full colour, on the same screen with the DAC one fade step further each time,
// and on a screen of every character with blinking cells and the cursor.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>

#include "display/Dac.h"
#include "display/Display.h"
#include "display/vga/Vga.h"

namespace {

display::ScreenImage MenuScreen() {
  display::ScreenImage Screen{};
  // The image starts zeroed, so a missing or short file leaves the remaining cells as zero bytes
  // instead of failing.
  std::ifstream(LANTERN_SCREENS_DIR "/menu.bin", std::ios::binary)
      .read(reinterpret_cast<char*>(Screen.data()), static_cast<std::streamsize>(Screen.size()));
  return Screen;
}

display::ScreenImage EveryCharacter() {
  display::ScreenImage Screen{};
  constexpr std::uint8_t Attributes[] = {0x07, 0x1E, 0x4F, 0x70, 0x8E, 0xF1, 0x0C, 0x00};
  for (std::size_t Cell = 0; Cell < 2000; ++Cell) {
    // Glyphs cycle through all 256 codes and each block of 256 cells takes the next attribute. For
    // example, cell 1000 gets glyph 232 and attribute index 3 (0x70), and cells 1792 to 1999 get
    // 0x00.
    Screen[Cell * 2] = static_cast<std::uint8_t>(Cell % 256);
    Screen[Cell * 2 + 1] = Attributes[Cell / 256];
  }
  return Screen;
}

void Run(benchmark::State& Bench, const display::ScreenImage& Screen, bool Fading, bool Cursor) {
  const auto Out = std::make_unique<vga::Frame>();
  display::DacPalette Dac = display::PowerOnDac();
  // Each fade step is computed from this untouched copy, not from the previous step, so the DAC
  // never drifts.
  const display::DacPalette Full = Dac;
  vga::TextModeState State;
  State.Screen = &Screen;
  State.Dac = &Dac;
  State.CursorShown = Cursor;
  State.CursorColumn = 40;
  State.CursorRow = 12;
  int Step = 0;
  for (auto _ : Bench) {
    if (Fading) {
      // Step runs 1, 2, …, 63, then 0, which restores full colour, then starts again.
      Step = (Step + 1) % 64;
      for (std::size_t i = 0; i < 128; ++i) {
        // The subtraction stops at zero, so a component smaller than Step becomes 0.
        auto Down = [](std::uint8_t V, int By) { return static_cast<std::uint8_t>(V > By ? V - By : 0); };
        Dac[i] = {Down(Full[i].Red, Step), Down(Full[i].Green, Step), Down(Full[i].Blue, Step)};
      }
    }
    vga::Rasterise(State, *Out);
    benchmark::DoNotOptimize(Out->data());
    benchmark::ClobberMemory();
  }
  // One item is one pixel of the frame, so the items rate reads as pixels rasterised per second.
  Bench.SetItemsProcessed(Bench.iterations() * vga::FrameWidth * vga::FrameHeight);
}

void MenuFullColour(benchmark::State& Bench) { Run(Bench, MenuScreen(), false, false); }
void MenuFadeStep(benchmark::State& Bench) { Run(Bench, MenuScreen(), true, false); }
void EveryCharacterBlinkCursor(benchmark::State& Bench) { Run(Bench, EveryCharacter(), false, true); }

BENCHMARK(MenuFullColour);
BENCHMARK(MenuFadeStep);
BENCHMARK(EveryCharacterBlinkCursor);

}  // namespace

BENCHMARK_MAIN();
