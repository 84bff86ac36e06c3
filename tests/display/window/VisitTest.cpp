// The reader's own code on the window backend (the window_visit program, on
// SDL's dummy driver) against the same visit on the headless platform:
// every picture the window showed, at each key read, each wait of the fades
// and the end, is the VGA picture of the screen the headless run had there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "issue/Content.h"
#include "tests/display/window/WindowSupport.h"
#include "tests/support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;
using windowtest::ConsoleState;

constexpr std::size_t FramePixels = vga::FrameWidth * vga::FrameHeight;

class WindowVisit : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!WindowDir.Missing().empty()) GTEST_SKIP() << "the issue is not built: " << WindowDir.Missing();
    fs::create_directory(Out);
  }

  // Runs the visit in the window; its wait status.
  int RunInWindow(const std::string& Name, const std::string& Program) {
    pid_t Child = windowtest::Spawn({WINDOW_VISIT, Name, Program, Out}, WindowDir.Path().string(), {});
    std::optional<int> Status = windowtest::AwaitExit(Child, 120);
    if (!Status) ADD_FAILURE() << "the window visit did not end";
    return Status.value_or(-1);
  }

  // Plays the visit named Name in the window and on the headless platform,
  // with Program (or each issue copy's own) as the program's file, and checks
  // that both end with ExitCode; what the headless run passed through.
  windowtest::Course PlayBoth(const std::string& Name, int ExitCode, const char* Program = nullptr) {
    const int Status = RunInWindow(Name, Program != nullptr ? Program : WindowDir.Program());
    const windowtest::Course Expected = windowtest::RunHeadless(visit::Find(visits::All, Name), HeadlessDir,
                                                                Program != nullptr ? Program : HeadlessDir.Program());
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == ExitCode) << "the window's wait status " << Status;
    EXPECT_EQ(Expected.ExitCode, ExitCode);
    return Expected;
  }

  // What differs between the window's last picture and the headless run's end.
  std::string EndDifferences(const windowtest::Course& Expected) {
    return windowtest::PictureDifferences(Expected.End, Frame(std::string(visits::EndFrame)).get());
  }

  std::unique_ptr<std::uint32_t[]> Frame(const std::string& Name) {
    std::vector<std::uint8_t> Bytes = windowtest::ReadBytes(Out + "/" + Name);
    EXPECT_EQ(Bytes.size(), FramePixels * 4) << Name;
    auto Pixels = std::make_unique<std::uint32_t[]>(FramePixels);
    std::memcpy(Pixels.get(), Bytes.data(), std::min(Bytes.size(), FramePixels * 4));
    return Pixels;
  }

  std::vector<visits::WaitRecord> WaitRecords() {
    std::vector<std::uint8_t> Bytes = windowtest::ReadBytes(Out + "/" + std::string(visits::WaitLog));
    std::vector<visits::WaitRecord> Records(Bytes.size() / sizeof(visits::WaitRecord));
    std::memcpy(Records.data(), Bytes.data(), Records.size() * sizeof(visits::WaitRecord));
    return Records;
  }

  // Every key read's picture is the headless screen at that read.
  void ExpectKeyReadsShown(const windowtest::Course& Expected) {
    std::size_t Shown = 0;
    while (fs::exists(Out + "/" + KeyFrame(Shown))) ++Shown;
    ASSERT_EQ(Shown, Expected.KeyReads.size());
    for (std::size_t Read = 0; Read < Shown; ++Read)
      EXPECT_EQ(windowtest::PictureDifferences(Expected.KeyReads[Read], Frame(KeyFrame(Read)).get()), "")
          << "key read " << Read;
  }

  // Every wait's picture and DAC are the headless ones at that wait.
  void ExpectWaitsShown(const windowtest::Course& Expected, const std::vector<visits::WaitRecord>& Records) {
    ASSERT_EQ(Records.size(), Expected.Waits.size());
    for (std::size_t Wait = 0; Wait < Records.size(); ++Wait) {
      const ConsoleState& State = Expected.Waits[Wait];
      bool SameDac = true;
      for (std::size_t Index = 0; Index < 256; ++Index)
        SameDac = SameDac && Records[Wait].Dac[Index][0] == State.Dac[Index].Red &&
                  Records[Wait].Dac[Index][1] == State.Dac[Index].Green &&
                  Records[Wait].Dac[Index][2] == State.Dac[Index].Blue;
      ASSERT_TRUE(SameDac) << "wait " << Wait;
      ASSERT_TRUE(windowtest::HashMatches(State, Records[Wait].FrameHash)) << "wait " << Wait;
    }
  }

  static std::string KeyFrame(std::size_t Read) {
    return std::string(visits::KeyFramePrefix) + std::to_string(Read) + ".frame";
  }

  windowtest::IssueCopy WindowDir, HeadlessDir;
  support::TempDirectory OutDir;
  std::string Out = OutDir / "frames";
};

TEST_F(WindowVisit, ATourOfTheIssueShowsEveryScreenAndEveryFadeStep) {
  const windowtest::Course Expected = PlayBoth("tour", 0);

  // The visit went where it should: title, menu, help, list, reader, end.
  ASSERT_EQ(Expected.KeyReads.size(), std::size(tours::WindowTour) - 1);
  ExpectKeyReadsShown(Expected);
  EXPECT_EQ(EndDifferences(Expected), "");

  const std::vector<visits::WaitRecord> Records = WaitRecords();
  ExpectWaitsShown(Expected, Records);

  // Each fade is 64 steps that the window shows one by one: light grey (DAC
  // entry 7, 42 in each channel) rises one step a wait in a fade-in.
  int FadeIns = 0;
  for (std::size_t Start = 0; Start + 64 <= Records.size(); ++Start) {
    if (Records[Start].Dac[7][0] != 1 || (Start > 0 && Records[Start - 1].Dac[7][0] != 0)) continue;
    ++FadeIns;
    for (int Step = 1; Step <= 64; ++Step)
      ASSERT_EQ(Records[Start + Step - 1].Dac[7][0], std::min(Step, 42)) << "fade-in from wait " << Start;
  }
  EXPECT_GE(FadeIns, 8);
  // The reading's extracted files are gone again, as after a reading in the terminal.
  EXPECT_FALSE(fs::exists(WindowDir / "LANTERN3.EXE"));
  EXPECT_FALSE(fs::exists(WindowDir / std::string(issue::ArticleCatalogue[0].FileName)));
}

TEST_F(WindowVisit, CtrlCInTheMenuEndsWithTheBreakLineLeftInTheWindow) {
  const windowtest::Course Expected = PlayBoth("break", 255);
  ExpectKeyReadsShown(Expected);
  EXPECT_EQ(EndDifferences(Expected), "");
}

TEST_F(WindowVisit, ClosingTheWindowDuringAReadingEndsTheRunAsAHangUp) {
  int Status = RunInWindow("hangup", WindowDir.Program());
  ASSERT_TRUE(WIFSIGNALED(Status)) << Status;
  EXPECT_EQ(WTERMSIG(Status), SIGHUP);
  // Nobody is left to leave the reader: the reading's files go as leaving it has them go.
  EXPECT_FALSE(fs::exists(WindowDir / "LANTERN3.EXE"));
  EXPECT_FALSE(fs::exists(WindowDir / std::string(issue::ArticleCatalogue[0].FileName)));
  EXPECT_FALSE(fs::exists(Out + "/" + std::string(visits::EndFrame)));
}

TEST_F(WindowVisit, AStartUpFailureShowsItsMessageOnTheFirstScreen) {
  // The visit program's own file has no screens behind it.
  const windowtest::Course Expected = PlayBoth("corrupted", 0, WINDOW_VISIT);
  ASSERT_NE(Expected.End.Screen[0], 0) << "the failure wrote nothing";
  EXPECT_EQ(EndDifferences(Expected), "");
}

}  // namespace
