// Loading a screen (open, seek, read, close), validating the trailer, finding a
// data file by a name in another case, and a help page opened and closed with
// its fades passing on the headless clock.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "display/Display.h"
#include "display/headless/Headless.h"
#include "flow/Flow.h"
#include "resources/ResourceStore.h"
#include "system/DataFiles.h"
#include "system/ProgramPath.h"
#include "tests/resources/ProgramFixture.h"

namespace {

// A program file like the issue's: a 20,608-byte image and nine screens.
struct Issue {
  Issue() {
    std::vector<fixture::Bytes> Screens;
    for (int n = 3; n <= 11; ++n) Screens.push_back(fixture::Pattern(n, 4000));
    Program = fixture::BuildProgram(Dir, "lantern", fixture::Pattern(2, 20608), Screens);
    headless::Reset();
    sys::SetProgramPath(Program);
    display::InitConsole();
    resources::OpenResourceStore();
    resources::ReadTrailer();
  }
  fixture::TempDir Dir;
  std::string Program;
};

void LoadScreen(benchmark::State& State) {
  Issue Files;
  for (auto _ : State) {
    resources::LoadResource(resources::MemberList, display::ScreenMemory(), 0, 0);
    benchmark::DoNotOptimize(display::ScreenMemory().data());
  }
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * 4000);
}
BENCHMARK(LoadScreen);

void ValidateTrailer(benchmark::State& State) {
  Issue Files;
  for (auto _ : State) {
    resources::OpenResourceStore();
    benchmark::DoNotOptimize(resources::ReadTrailer());
  }
}
BENCHMARK(ValidateTrailer);

// The case-blind lookup reads the whole directory; Arg is its number of entries.
void FindLowerCaseName(benchmark::State& State) {
  fixture::TempDir Dir;
  for (int i = 0; i < State.range(0); ++i) fixture::WriteFile(Dir / ("file" + std::to_string(i)), {});
  fixture::WriteFile(Dir / "zephyrus.007", {});
  const auto Previous = std::filesystem::current_path();
  std::filesystem::current_path(Dir.Path());
  for (auto _ : State) benchmark::DoNotOptimize(sys::FindDataFile("ZEPHYRUS.007"));
  std::filesystem::current_path(Previous);
}
BENCHMARK(FindLowerCaseName)->Arg(4)->Arg(1000);

void FindExactName(benchmark::State& State) {
  fixture::TempDir Dir;
  fixture::WriteFile(Dir / "ZEPHYRUS.007", {});
  const auto Previous = std::filesystem::current_path();
  std::filesystem::current_path(Dir.Path());
  for (auto _ : State) benchmark::DoNotOptimize(sys::FindDataFile("ZEPHYRUS.007"));
  std::filesystem::current_path(Previous);
}
BENCHMARK(FindExactName);

// Four fades of 64 steps and a reload per key: the work a page costs besides its waits.
void OpenAndCloseHelpPage(benchmark::State& State) {
  Issue Files;
  display::CapturePalette();
  for (auto _ : State) {
    headless::PushKey(13);
    flow::ShowMainMenuHelp();
  }
}
BENCHMARK(OpenAndCloseHelpPage);

}  // namespace

BENCHMARK_MAIN();
