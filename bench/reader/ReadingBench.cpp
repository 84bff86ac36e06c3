// The time from Enter in the articles list to the first window of the issue's
// longest text, without the waits the reader prescribes: on the headless
// platform the banner's steps, its pause and the fades pass on a virtual clock,
// so what is measured is the work between them. Reported whole and in its
// parts: presence check, copy, extractor (child start and extraction), and the
// reading proper (open, frame, header, count, body, first window).
//
//   reader_bench [ARCHIVE]   (default: the build's issue directory)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "articles/Articles.h"
#include "display/Display.h"
#include "display/headless/Headless.h"
#include "flow/Flow.h"
#include "issue/Content.h"
#include "tests/support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Setting {
  fs::path Archive = fs::path(LANTERN_ISSUE_DIR) / "LANTERN3.DAT";
  issue::CatalogueEntry Longest{};
  int LongestLines = 0;
};
Setting State;

// Reads Entry once, leaving with Escape; gives its line count.
int ReadOnce(const issue::CatalogueEntry& Entry) {
  articles::ChooseArticle(Entry);
  headless::PushKey(27);
  articles::ReadArticle();
  return articles::LineCount();
}

void FindLongestText() {
  for (const issue::CatalogueEntry& Entry : issue::ArticleCatalogue) {
    if (int Lines = ReadOnce(Entry); Lines > State.LongestLines) {
      State.LongestLines = Lines;
      State.Longest = Entry;
    }
  }
  if (int Lines = ReadOnce(issue::EditorialEntry); Lines > State.LongestLines) {
    State.LongestLines = Lines;
    State.Longest = issue::EditorialEntry;
  }
}

double Milliseconds(Clock::duration Span) { return std::chrono::duration<double, std::milli>(Span).count(); }

// Enter on the longest text: from SelectArticle to the reader's first key read.
void EnterToFirstWindow(benchmark::State& Run) {
  Clock::time_point Start, FirstWait, PauseEnd, Window;
  // The fades wait 10 ms a step; the banner's first 20 ms step follows the extraction.
  bool BannerSeen = false;
  headless::OnWait([&](std::uint16_t Length) {
    if (Length == 20 && !BannerSeen) {
      BannerSeen = true;
      FirstWait = Clock::now();
    }
    if (Length == 125) PauseEnd = Clock::now();
  });
  bool Reading = false;
  headless::OnKeyRead([&] {
    if (Reading) Window = Clock::now();
  });
  double Extraction = 0, Parsing = 0;
  for (auto _ : Run) {
    articles::ChooseArticle(State.Longest);
    headless::PushKey(27);
    BannerSeen = false;
    Reading = true;
    Start = Clock::now();
    articles::SelectArticle();
    Reading = false;
    Run.SetIterationTime(std::chrono::duration<double>(Window - Start).count());
    Extraction += Milliseconds(FirstWait - Start);
    Parsing += Milliseconds(Window - PauseEnd);
  }
  headless::OnWait(nullptr);
  headless::OnKeyRead(nullptr);
  Run.counters["to_banner_ms"] = benchmark::Counter(Extraction, benchmark::Counter::kAvgIterations);
  Run.counters["frame_to_window_ms"] = benchmark::Counter(Parsing, benchmark::Counter::kAvgIterations);
  Run.counters["lines"] = State.LongestLines;
}

void PresenceCheck(benchmark::State& Run) {
  for (auto _ : Run) flow::CheckArchivePresent();
}

// As in a reading, the copy is made where the last reading erased it.
void CopyArchive(benchmark::State& Run) {
  for (auto _ : Run) {
    articles::CopyArchive();
    Run.PauseTiming();
    articles::EraseFile("lantern3.exe");
    Run.ResumeTiming();
  }
}

// As in a reading, the text is written where the last reading erased it.
void RunExtractor(benchmark::State& Run) {
  articles::ChooseArticle(State.Longest);
  articles::CopyArchive();
  for (auto _ : Run) {
    articles::RunExtractor();
    Run.PauseTiming();
    articles::EraseFile(State.Longest.FileName);
    Run.ResumeTiming();
  }
  articles::EraseFile("lantern3.exe");
}

}  // namespace

int main(int Count, char** Arguments) {
  benchmark::Initialize(&Count, Arguments);
  if (Count > 1) State.Archive = fs::absolute(Arguments[1]);
  if (!fs::exists(State.Archive)) {
    std::fprintf(stderr, "reader_bench: no archive at %s; build the issue first\n", State.Archive.c_str());
    return 1;
  }
  support::TempDirectory Scratch(true);
  fs::copy_file(State.Archive, Scratch.Path() / "LANTERN3.DAT");

  headless::StartConsole();
  display::CapturePalette();
  FindLongestText();
  std::fprintf(stderr, "longest text: %.*s, %d lines\n", static_cast<int>(State.Longest.FileName.size()),
               State.Longest.FileName.data(), State.LongestLines);

  benchmark::RegisterBenchmark("EnterToFirstWindow", EnterToFirstWindow)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("PresenceCheck", PresenceCheck)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("CopyArchive", CopyArchive)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("RunExtractor", RunExtractor)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  return 0;
}
