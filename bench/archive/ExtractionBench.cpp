// The extraction of the issue's longest text, measured in its steps and whole:
// the copy of the archive, the extractor's run (child start and extraction),
// and the two deletions. Runs on the headless platform in a scratch directory.
//
//   archive_bench [ARCHIVE]   (default: the build's issue directory)
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "articles/Articles.h"
#include "display/Display.h"
#include "tests/support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;

struct Setting {
  fs::path Archive = fs::path(LANTERN_ISSUE_DIR) / "LANTERN3.DAT";
  std::string Longest;
  unsigned long long LongestSize = 0;
};
Setting State;

// The member that takes longest to write out: the largest one.
bool FindLongestText() {
  unzFile Zip = unzOpen64(State.Archive.c_str());
  if (Zip == nullptr) return false;
  for (int Status = unzGoToFirstFile(Zip); Status == UNZ_OK; Status = unzGoToNextFile(Zip)) {
    unz_file_info64 Info;
    char Name[256];
    if (unzGetCurrentFileInfo64(Zip, &Info, Name, sizeof Name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    if (Info.uncompressed_size > State.LongestSize) {
      State.LongestSize = Info.uncompressed_size;
      State.Longest = Name;
    }
  }
  unzClose(Zip);
  return !State.Longest.empty();
}

// Each reading creates the copy anew, since the last one erased it.
void Copy(benchmark::State& Run) {
  for (auto _ : Run) {
    Run.PauseTiming();
    articles::EraseFile("lantern3.exe");
    Run.ResumeTiming();
    articles::CopyArchive();
  }
  Run.SetBytesProcessed(static_cast<std::int64_t>(Run.iterations()) *
                        static_cast<std::int64_t>(fs::file_size("LANTERN3.DAT")));
}

// The children's processor time, which the benchmark's own CPU column leaves out.
double ChildSeconds() {
  rusage Usage{};
  getrusage(RUSAGE_CHILDREN, &Usage);
  return static_cast<double>(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
         static_cast<double>(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
}

void CountChildTime(benchmark::State& Run, double Before) {
  Run.counters["child_cpu_us"] =
      benchmark::Counter((ChildSeconds() - Before) * 1e6 / static_cast<double>(Run.iterations()));
}

void Extract(benchmark::State& Run) {
  articles::CopyArchive();
  double Before = ChildSeconds();
  for (auto _ : Run) articles::RunExtractor();
  CountChildTime(Run, Before);
}

void Erase(benchmark::State& Run) {
  for (auto _ : Run) {
    Run.PauseTiming();
    articles::CopyArchive();
    articles::RunExtractor();
    Run.ResumeTiming();
    articles::EraseFile(articles::CurrentArticle().FileName);
    articles::EraseFile("lantern3.exe");
  }
}

void WholeExtraction(benchmark::State& Run) {
  double Before = ChildSeconds();
  for (auto _ : Run) {
    articles::CopyArchive();
    articles::RunExtractor();
    articles::EraseFile(articles::CurrentArticle().FileName);
    articles::EraseFile("lantern3.exe");
  }
  CountChildTime(Run, Before);
}

}  // namespace

int main(int Count, char** Arguments) {
  benchmark::Initialize(&Count, Arguments);
  if (Count > 1) State.Archive = fs::absolute(Arguments[1]);
  if (!FindLongestText()) {
    std::fprintf(stderr, "archive_bench: %s: no archive with texts (build the issue first)\n", State.Archive.c_str());
    return 1;
  }
  support::TempDirectory Scratch(true);
  fs::copy_file(State.Archive, Scratch.Path() / "LANTERN3.DAT");

  display::InitConsole();
  articles::CurrentArticle().FileName = State.Longest;
  std::printf("archive %s: %ju bytes; longest text %s: %llu bytes\n", State.Archive.c_str(),
              static_cast<std::uintmax_t>(fs::file_size("LANTERN3.DAT")), State.Longest.c_str(), State.LongestSize);

  benchmark::RegisterBenchmark("CopyArchive", Copy)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("RunExtractor", Extract)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("EraseFile twice", Erase)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Copy+Run+Erase", WholeExtraction)->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  return 0;
}
