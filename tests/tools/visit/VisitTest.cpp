/*
 * Tests the visit tools: Walk, Scratch and Run. Walk hands out a visit's keys at the program's key
 * reads, or, for keys marked typed ahead, at a wait before their read. Scratch copies an issue
 * into a temporary folder, names the first listed file it lacks, and removes the copy when it goes
 * out of scope. Run plays a visit against the built issue and calls watch callbacks before key
 * reads and waits. Given replays a string of read and wait events through a Walk, and the VisitRun
 * tests skip when the built issue lacks a file.
 */
#include "tools/visit/Visit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/headless/Headless.h"
#include "tests/support/Files.h"
#include "tests/support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;
using enum visit::Press;

// The keys a backend gives as the program reads keys ('r') and waits ('w'),
// one word for each ('-': none).
std::string Given(std::span<const visit::Step> Steps, std::string_view Events) {
  visit::Walk Way(Steps);
  std::string Keys;
  for (const char Event : Events) {
    bool Give = false;
    // At a read, KeyRead sets Give when it hands over a key. At a wait, TypeAhead returns the step
    // it types ahead or null, and a non-null result is what counts as given.
    const visit::Step* Step = Event == 'r' ? Way.KeyRead(Give) : Way.TypeAhead();
    if (Event == 'w') Give = Step != nullptr;
    Keys += std::string(Keys.empty() ? "" : " ") + (Give ? std::string(visit::FactsOf(Step->Key).Name) : "-");
  }
  return Keys;
}

TEST(VisitWalk, GivesEachKeyOnceAtItsReadOrTypedAheadAtTheFirstWaitBeforeIt) {
  constexpr visit::Step Steps[] = {{Enter}, visit::TypedAhead(F1), {Escape}};
  struct {
    std::string_view Events, Keys;
  } const Cases[] = {
      {"rwwrwrr", "Enter F1 - - - Escape -"},
      {"rrr", "Enter F1 Escape"},  // no wait before the typed-ahead key: given at its read
      {"wr", "- Enter"},
  };
  // For "rwwrwrr": the first read takes Enter, and the first wait types F1 ahead. F1's own read
  // then gives nothing. The next read gives Escape, and the last read finds no steps left.
  for (const auto& Each : Cases) EXPECT_EQ(Given(Steps, Each.Events), Each.Keys) << Each.Events;
}

TEST(VisitScratch, CopiesTheIssueAndNamesTheFirstFileMissing) {
  support::TempDirectory Issue;
  // Each required file holds its own name as its contents, so reading a copy back shows which file
  // it came from.
  for (const std::string_view Name : visit::IssueFiles) support::WriteFile(Issue / Name, Name);
  constexpr std::string_view Also[] = {"extra", "absent", "extra2"};
  support::WriteFile(Issue / "extra", "extra");
  fs::path Copied;
  {
    // Also lists extra files. "extra" exists and is copied. "absent" is the first one missing, so
    // Missing() names it. "extra2" is missing too and does not appear in the copy.
    const visit::Scratch Copy(Issue.Path(), Also);
    Copied = Copy.Path();
    EXPECT_EQ(Copy.Missing(), "absent");
    EXPECT_EQ(support::ReadFile(Copy.Program()), "lantern");
    EXPECT_EQ(support::ReadFile(Copy / "ZEPHYRUS.007"), "ZEPHYRUS.007");
    EXPECT_EQ(support::ReadFile(Copy / "extra"), "extra");
    EXPECT_FALSE(fs::exists(Copy / "extra2"));
  }
  // The copy's folder is gone once Scratch leaves scope.
  EXPECT_FALSE(fs::exists(Copied));
}

// Visits of the issue as the build makes it.
class VisitRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Issue.Missing().empty()) GTEST_SKIP() << "the issue is not built: " << Issue.Missing();
  }
  visit::Outcome Run(std::span<const visit::Step> Steps, const visit::Watch& Watching = {}) {
    return visit::Run(Steps, Issue.Path(), Issue.Program(), Watching);
  }
  // The issue is copied from the build's folder for each test. Before lets each test check that
  // the working directory is restored afterwards.
  const visit::Scratch Issue{LANTERN_ISSUE_DIR};
  const fs::path Before = fs::current_path();
};

TEST_F(VisitRun, PlaysEveryStepAndTypesAheadWhileTheScreenFades) {
  // The main menu's help asked for while the menu fades in, closed, and quit.
  constexpr visit::Step Steps[] = {{Enter}, visit::TypedAhead(F1), {Enter}, {LetterQ}};
  std::vector<const visit::Step*> Read;
  std::size_t WaitsBeforeFirstRead = 0, KeysWaitingAfterEnter = 0;
  // The first callback receives each key read in order, together with the number of reads before
  // it. The second receives each wait, with the step it comes after (null before any read).
  const visit::Outcome Result = Run(Steps, {[&](std::size_t Number, const visit::Step* Next) {
                                              EXPECT_EQ(Number, Read.size());
                                              Read.push_back(Next);
                                            },
                                            [&](const visit::Step* After, int Number, std::uint16_t) {
                                              if (After == nullptr) ++WaitsBeforeFirstRead;
                                              if (After == &Steps[0] && Number > 1)
                                                KeysWaitingAfterEnter =
                                                    std::max(KeysWaitingAfterEnter, headless::KeysLeft());
                                            }});
  EXPECT_EQ(Result.ExitCode, 0);
  EXPECT_FALSE(Result.OutOfKeys);
  EXPECT_EQ(Result.KeyReads, std::size(Steps));
  EXPECT_EQ(Read, (std::vector<const visit::Step*>{&Steps[0], &Steps[1], &Steps[2], &Steps[3]}));
  EXPECT_GT(WaitsBeforeFirstRead, 0u);  // the intro
  // During the waits after Enter, beyond the first, exactly one key sits in the headless queue:
  // F1, typed ahead.
  EXPECT_EQ(KeysWaitingAfterEnter, 1u);
  EXPECT_EQ(fs::current_path(), Before);
}

TEST_F(VisitRun, AVisitThatEndsBeforeTheProgramDoesRunsOutOfKeys) {
  // The window's close request is no key the program reads.
  constexpr visit::Step Steps[] = {{Enter}, {Close}};
  const visit::Step* LastSeen = nullptr;
  const visit::Outcome Result = Run(Steps, {.KeyRead = [&](std::size_t, const visit::Step* Next) { LastSeen = Next; }});
  EXPECT_TRUE(Result.OutOfKeys);
  EXPECT_EQ(Result.ExitCode, -1);
  // Close is handed over at the second read, but the program goes on reading keys. The walk
  // therefore runs out, and the exit code stays -1.
  EXPECT_EQ(Result.KeyReads, 2u);
  EXPECT_EQ(LastSeen, &Steps[1]);
  EXPECT_EQ(fs::current_path(), Before);
}

TEST_F(VisitRun, WhatAWatchThrowsReachesTheCallerWithTheFolderAndPlatformRestored) {
  constexpr visit::Step Steps[] = {{Enter}, {LetterQ}};
  const auto Stop = [](std::size_t Number, const visit::Step*) {
    if (Number == 1) throw std::runtime_error("stop");
  };
  // The exception thrown from the watch at the second key read passes through Run, and the working
  // directory must still be restored.
  EXPECT_THROW(Run(Steps, {.KeyRead = Stop}), std::runtime_error);
  EXPECT_EQ(fs::current_path(), Before);
  EXPECT_EQ(headless::KeysLeft(), 0u);  // the q given at the key read that threw
}

}  // namespace
