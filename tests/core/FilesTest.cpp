// Whole transfers: through short reads and writes, and whole files that only
// ever appear complete.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>

#include "core/Files.h"
#include "tests/support/TempDirectory.h"

namespace {

// Bytes that no transfer gets right by luck: every value, NULs included.
std::string Pattern(std::size_t Size) {
  std::string Bytes(Size, '\0');
  for (std::size_t i = 0; i < Size; ++i) Bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return Bytes;
}

struct Pipe {
  int Ends[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe(Ends), 0); }
  ~Pipe() {
    for (int End : Ends)
      if (End >= 0) close(End);
  }
  void CloseEnd(int Which) {
    close(Ends[Which]);
    Ends[Which] = -1;
  }
};

TEST(Transfers, ReadFullyGathersShortReadsUntilTheCountOrTheEnd) {
  const std::string Sent = Pattern(5000);
  Pipe Channel;
  // A writer that hands the bytes over in pieces, so that each read comes back short.
  std::thread Writer([&] {
    for (std::size_t At = 0; At < Sent.size(); At += 700) {
      const std::size_t Piece = std::min<std::size_t>(700, Sent.size() - At);
      EXPECT_EQ(write(Channel.Ends[1], Sent.data() + At, Piece), static_cast<ssize_t>(Piece));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Channel.CloseEnd(1);
  });
  std::string Got(4000, '\0');
  EXPECT_EQ(core::ReadFully(Channel.Ends[0], Got.data(), Got.size()), 4000);
  EXPECT_EQ(Got, Sent.substr(0, 4000));
  // The rest is shorter than asked for: the end of the file stops the read.
  EXPECT_EQ(core::ReadFully(Channel.Ends[0], Got.data(), Got.size()), 1000);
  EXPECT_EQ(Got.substr(0, 1000), Sent.substr(4000));
  Writer.join();
}

TEST(Transfers, WriteFullyGoesOnPastAFullPipe) {
  // Far more than a pipe holds, so that writes come back short while the reader drains it.
  const std::string Sent = Pattern(1 << 20);
  Pipe Channel;
  std::string Got;
  std::thread Reader([&] {
    char Block[3000];
    for (ssize_t Count; (Count = read(Channel.Ends[0], Block, sizeof Block)) > 0;)
      Got.append(Block, static_cast<std::size_t>(Count));
  });
  EXPECT_TRUE(core::WriteFully(Channel.Ends[1], Sent.data(), Sent.size()));
  Channel.CloseEnd(1);
  Reader.join();
  EXPECT_EQ(Got, Sent);
}

TEST(Transfers, FailuresComeBackWithTheirReason) {
  const int Full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(Full, 0);
  errno = 0;
  EXPECT_FALSE(core::WriteFully(Full, "x", 1));
  EXPECT_EQ(errno, ENOSPC);
  char Byte;
  EXPECT_EQ(core::ReadFully(Full, &Byte, 1), -1);
  EXPECT_EQ(errno, EBADF);
  close(Full);
}

class WholeFiles : public ::testing::Test {
 protected:
  support::TempDirectory Directory;
  std::filesystem::path At(const char* Name) const { return Directory.Path() / Name; }
};

TEST_F(WholeFiles, ReplaceFileWritesWhatReadWholeFileReadsBack) {
  const std::string Content = Pattern(200000);  // more than one block of the read
  ASSERT_TRUE(core::ReplaceFile(At("screen.bin"), Content));
  EXPECT_EQ(core::ReadWholeFile(At("screen.bin")), Content);
  ASSERT_TRUE(core::ReplaceFile(At("screen.bin"), "shorter"));
  EXPECT_EQ(core::ReadWholeFile(At("screen.bin")), "shorter");
  EXPECT_FALSE(std::filesystem::exists(core::PartialName(At("screen.bin"))));
  ASSERT_TRUE(core::ReplaceFile(At("empty"), ""));
  EXPECT_EQ(core::ReadWholeFile(At("empty")), "");
}

TEST_F(WholeFiles, ReplaceFileGivesANewFileItsMode) {
  const mode_t Before = umask(022);
  ASSERT_TRUE(core::ReplaceFile(At("program"), "#!", 0755));
  // A partial file left by a failed run does not pass its own mode on.
  ASSERT_TRUE(core::WriteWholeFile(core::PartialName(At("data")), "old", 0600));
  ASSERT_TRUE(core::ReplaceFile(At("data"), "new"));
  umask(Before);
  EXPECT_EQ(std::filesystem::status(At("program")).permissions(), std::filesystem::perms(0755));
  EXPECT_EQ(std::filesystem::status(At("data")).permissions(), std::filesystem::perms(0644));
}

TEST_F(WholeFiles, AFailureLeavesWhatWasThereAndNoPartialFile) {
  // A directory stands where the file should go: the rename over it fails.
  std::filesystem::create_directory(At("taken"));
  std::filesystem::path Inside = At("taken") / "kept";
  ASSERT_TRUE(core::WriteWholeFile(Inside, "kept"));
  errno = 0;
  EXPECT_FALSE(core::ReplaceFile(At("taken"), "new content"));
  EXPECT_NE(errno, 0);
  EXPECT_TRUE(std::filesystem::is_directory(At("taken")));
  EXPECT_EQ(core::ReadWholeFile(Inside), "kept");
  EXPECT_FALSE(std::filesystem::exists(core::PartialName(At("taken"))));

  // A folder that does not exist: nothing is written anywhere.
  EXPECT_FALSE(core::ReplaceFile(At("missing") / "file", "x"));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(std::filesystem::exists(At("missing")));
}

TEST_F(WholeFiles, ReadingWhatIsNoFileSaysWhy) {
  EXPECT_EQ(core::ReadWholeFile(At("absent")), std::nullopt);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(core::ReadWholeFile(Directory.Path()), std::nullopt);
  EXPECT_EQ(errno, EISDIR);
}

}  // namespace
