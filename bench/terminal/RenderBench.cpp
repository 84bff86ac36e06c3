// What the renderer costs on art screens: bytes and CPU for one fade step, in
// each colour depth, against the floor of the screen, and for a full repaint.
// The screens: a synthetic typical art screen, and the issue's own nine when built.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bench/terminal/ArtScreen.h"
#include "core/Files.h"
#include "core/Glyphs.h"
#include "display/Platform.h"
#include "display/terminal/Renderer.h"
#include "display/terminal/Terminal.h"

namespace {

using Loader = void (*)(const std::string&);

// Ignores the path: the synthetic screen comes from a fixed seed, so every call draws the same
// cells, and the inked share it returns is dropped here.
void LoadSynthetic(const std::string&) { art::DrawTypicalScreen(); }

void LoadImage(const std::string& Path) {
  // A file that can't be read becomes an empty string; only a file of exactly ScreenBytes is
  // copied, so any other size leaves screen memory as the last load left it.
  const std::string Bytes = core::ReadWholeFile(Path).value_or("");
  if (Bytes.size() == display::ScreenBytes) std::copy(Bytes.begin(), Bytes.end(), display::ScreenMemory().begin());
}

// The least any renderer must send for a screen whose every cell changed: its
// glyphs in UTF-8 and one cursor position per row.
double FloorBytes() {
  double Bytes = 0;
  // Each of the 2000 cells costs the UTF-8 length of its glyph's character.
  for (int i = 0; i < 2000; ++i) Bytes += core::Utf8Of(display::ScreenMemory()[static_cast<std::size_t>(i * 2)]).Length;
  // Rows 1 to 9 each cost the 4-byte "ESC [ n H" sequence and rows 10 to 25 the 5-byte one, so 9 ×
  // 4 + 16 × 5 = 116 bytes go to cursor positioning.
  for (int Row = 1; Row <= 25; ++Row)
    Bytes += static_cast<double>(std::string("\x1b[" + std::to_string(Row) + "H").size());
  return Bytes;
}

void Describe(benchmark::State& State) {
  int Inked = 0;
  std::set<int> Attributes;
  for (int i = 0; i < 2000; ++i) {
    std::uint8_t Glyph = display::ScreenMemory()[static_cast<std::size_t>(i * 2)];
    // Space, 0 and 0xFF are all counted as uninked; the comparison adds 1 or 0.
    Inked += Glyph != ' ' && Glyph != 0 && Glyph != 0xFF;
    Attributes.insert(display::ScreenMemory()[static_cast<std::size_t>(i * 2 + 1)]);
  }
  State.counters["inked"] = Inked / 2000.0;
  State.counters["attributes"] = static_cast<double>(Attributes.size());
  State.counters["floor"] = FloorBytes();
}

// One step of FadeDown over entries 0-127.
void FadeStep() {
  // Each red, green and blue value drops by one and stops at zero, so a value of at most 63
  // reaches black within 64 steps.
  for (int i = 0; i < 128; ++i) {
    display::PaletteEntry Entry = display::GetDacEntry(static_cast<std::uint8_t>(i));
    display::SetDacEntry(static_cast<std::uint8_t>(i), Entry.Red > 0 ? Entry.Red - 1 : 0,
                         Entry.Green > 0 ? Entry.Green - 1 : 0, Entry.Blue > 0 ? Entry.Blue - 1 : 0);
  }
}

// Each iteration is one step of a 64-step fade-out from the full palette.
void FadeSteps(benchmark::State& State, Loader Load, std::string Path, terminal::ColourDepth Depth) {
  art::LoadVgaPalette();
  Load(Path);
  terminal::SetColourDepth(Depth);
  // The full-colour frame is composed before timing starts, so its bytes are not counted and the
  // first measured step follows a complete frame.
  terminal::ComposeFrame(true);
  double Bytes = 0, Largest = 0;
  int Steps = 0;
  for (auto _ : State) {
    // Every 64 steps, the palette is restored and a full-colour frame is composed outside timing,
    // at Steps 64, 128 and so on. Measured steps therefore always belong to a fade in progress,
    // even when the library runs thousands of iterations. Steps 0 is skipped because the setup
    // above has already done this.
    if (Steps % 64 == 0 && Steps > 0) {
      State.PauseTiming();
      art::LoadVgaPalette();
      terminal::ComposeFrame(true);
      State.ResumeTiming();
    }
    FadeStep();
    std::string_view Frame = terminal::ComposeFrame(true);
    benchmark::DoNotOptimize(Frame.data());
    Bytes += static_cast<double>(Frame.size());
    Largest = std::max(Largest, static_cast<double>(Frame.size()));
    ++Steps;
  }
  Describe(State);
  State.counters["bytes_per_step"] = Bytes / Steps;
  State.counters["largest_step"] = Largest;
  // This ratio compares the average step with sending every glyph once plus 25 cursor moves; 1.0
  // means a step costs as much as that floor.
  State.counters["ratio_to_floor"] = Bytes / Steps / FloorBytes();
  State.counters["largest_ratio"] = Largest / FloorBytes();
}

void FullRepaint(benchmark::State& State, Loader Load, std::string Path, terminal::ColourDepth Depth) {
  art::LoadVgaPalette();
  Load(Path);
  terminal::SetColourDepth(Depth);
  double Bytes = 0;
  int Frames = 0;
  for (auto _ : State) {
    // The frame is invalidated before each compose, so each iteration is measured as a repaint of
    // an unchanged screen.
    terminal::InvalidateFrame();
    std::string_view Frame = terminal::ComposeFrame(true);
    benchmark::DoNotOptimize(Frame.data());
    Bytes += static_cast<double>(Frame.size());
    ++Frames;
  }
  Describe(State);
  State.counters["bytes_per_repaint"] = Bytes / Frames;
}

}  // namespace

int main(int Count, char** Arguments) {
  platform::UseBackend(terminal::Backend);  // chosen, never started: the renderer alone is measured
  struct NamedDepth {
    const char* Name;
    terminal::ColourDepth Depth;
  };
  constexpr NamedDepth Depths[] = {{"truecolor", terminal::ColourDepth::TrueColour},
                                   {"256", terminal::ColourDepth::Palette256},
                                   {"16", terminal::ColourDepth::Ansi16}};
  for (const NamedDepth& Depth : Depths) {
    benchmark::RegisterBenchmark((std::string("FadeStep/typical/") + Depth.Name).c_str(), FadeSteps, LoadSynthetic,
                                 std::string(), Depth.Depth);
  }
  benchmark::RegisterBenchmark("FullRepaint/typical/truecolor", FullRepaint, LoadSynthetic, std::string(),
                               terminal::ColourDepth::TrueColour);
  std::vector<std::filesystem::path> Screens;
  // When the issue's screens are not built, only the synthetic benchmarks are registered.
  if (std::filesystem::is_directory(LANTERN_SCREENS_DIR)) {
    for (const auto& Entry : std::filesystem::directory_iterator(LANTERN_SCREENS_DIR)) {
      if (Entry.path().extension() == ".bin") Screens.push_back(Entry.path());
    }
  }
  // The directory iterator gives no order, so the paths are sorted to keep benchmark names and
  // their order the same from run to run.
  std::sort(Screens.begin(), Screens.end());
  for (const auto& Screen : Screens) {
    std::string Name = Screen.stem().string();
    benchmark::RegisterBenchmark(("FadeStep/issue-" + Name + "/truecolor").c_str(), FadeSteps, LoadImage,
                                 Screen.string(), terminal::ColourDepth::TrueColour);
    benchmark::RegisterBenchmark(("FullRepaint/issue-" + Name + "/truecolor").c_str(), FullRepaint, LoadImage,
                                 Screen.string(), terminal::ColourDepth::TrueColour);
  }
  benchmark::Initialize(&Count, Arguments);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
