// Arbitrary bytes as the program's own file: the trailer check at start-up and
// then a load of every resource number into a screen with guard bytes behind it.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "core/ResourceTrailer.h"
#include "core/ScreenImage.h"
#include "display/Display.h"
#include "display/Platform.h"
#include "display/headless/Headless.h"
#include "resources/ResourceStore.h"
#include "system/ProgramPath.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using fuzzing::Require;

// The exit code of a body that ran to its end; any other code is the program's own.
constexpr int RanThrough = 1000;
constexpr std::size_t ScreenBytes = core::ScreenBytes;
constexpr std::size_t GuardBytes = 64;
constexpr std::uint8_t Before = 0xA5;
constexpr int Signature = static_cast<int>(core::TrailerSignature.size());

std::int32_t Wrap32(std::int64_t Value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(Value)); }

// The directory a sound trailer gives: sizes as written, offsets counted back from the trailer.
void CheckDirectory(const std::uint8_t* Data, std::int64_t Size) {
  const int Chunks = Data[Size - Signature - 1];
  Require(resources::DirectoryLoaded(), "a sound trailer loads the directory");
  Require(resources::ResourceCount() == Chunks + 1, "the count is the chunks plus one");
  Require(resources::ResourceSize(0) == 0 && resources::ResourceOffset(0) == 0, "slot 0 stays empty");
  Require(resources::ResourceSize(1) == Wrap32(Size) && resources::ResourceOffset(1) == 0, "slot 1 is the whole file");
  const std::int64_t SizesStart = Size - Signature - 1 - 4 * std::int64_t{Chunks};
  std::int64_t End = SizesStart;
  for (int Number = Chunks + 1; Number >= 2; --Number) {
    const auto Recorded = static_cast<std::int32_t>(core::ChunkSizeAt(Data + SizesStart + 4 * (Number - 2)));
    Require(resources::ResourceSize(static_cast<std::uint8_t>(Number)) == Recorded, "sizes are read as written");
    End = Wrap32(End - Recorded);
    Require(resources::ResourceOffset(static_cast<std::uint8_t>(Number)) == End, "offsets count back");
  }
  for (int Number = Chunks + 2; Number <= 255; ++Number) {
    Require(resources::ResourceSize(static_cast<std::uint8_t>(Number)) == 0, "slots past the count are empty");
  }
}

// One whole-screen load: the bytes the file holds at the resource's place, as
// far as the resource and the screen go, and never a byte past the screen.
void CheckLoad(std::uint8_t Number, const std::uint8_t* Data, std::int64_t Size) {
  std::array<std::uint8_t, ScreenBytes + GuardBytes> Screen, Expected;
  Screen.fill(Before);
  Expected.fill(Before);
  int Exit = RanThrough;
  try {
    resources::LoadResource(Number, std::span(Screen).first(ScreenBytes), 0, 0);
  } catch (const headless::ProgramEnded& Ended) {
    Exit = Ended.ExitCode;
  }
  const std::int32_t Length = resources::ResourceSize(Number);
  const std::int64_t Offset = resources::ResourceOffset(Number);
  if (Length != 0 && Offset < 0) {
    // A place before the file's start fails the seek: the run-time error report.
    Require(Exit != RanThrough && Exit != 0, "a seek before the file's start is reported");
  } else {
    Require(Exit == RanThrough, "a load from an empty slot or a readable place runs through");
  }
  if (Length != 0 && Offset >= 0) {
    const std::int64_t Wanted = std::min<std::int64_t>(static_cast<std::uint16_t>(Length), ScreenBytes);
    const std::int64_t Available = std::clamp<std::int64_t>(Size - Offset, 0, Wanted);
    if (Available > 0) std::memcpy(Expected.data(), Data + Offset, static_cast<std::size_t>(Available));
  }
  Require(Screen == Expected, "the screen holds the resource's bytes the file has, the rest and the guard keep theirs");
}

// A run-time error report ends the program with the file still open: here,
// where the program goes on, the lowest free descriptor is closed again.
void CloseLeftOpen(int Lowest) {
  if (fcntl(Lowest, F_GETFD) >= 0) close(Lowest);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static const std::string Program = fuzzing::ScratchDirectory() + "/LANTERN.EXE";
  fuzzing::WriteWholeFile(Program, Data, Size);
  headless::Reset();
  sys::SetProgramPath(Program);
  display::InitConsole();
  display::ClearScreen();
  display::MoveCursor(1, 1);
  // The descriptor the next open gets: where a load cut short leaves its file open.
  const int Lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);
  close(Lowest);

  std::int16_t Result = 1;
  const int Exit = headless::RunProgram([&] {
    resources::OpenResourceStore();
    Result = resources::ReadTrailer();
    resources::CheckExecutable();
    platform::EndProgram(RanThrough);
  });
  Require(Result == 0 || Result == -1 || Result == -255, "the trailer check gives 0, -1 or -255");
  if (Result != 0) {
    Require(Exit == 0, "a damaged trailer ends the run with exit code 0");
    Require(headless::RowText(1, 1, 38) == "FATAL ERROR: Executable is corrupted!!", "the fatal message is shown");
    return 0;
  }
  Require(Exit == RanThrough, "a sound trailer lets the run go on");
  Require(Size >= 11 && std::memcmp(Data + Size - Signature, core::TrailerSignature.data(), Signature) == 0,
          "a sound trailer ends in the signature");
  CheckDirectory(Data, static_cast<std::int64_t>(Size));
  for (int Number = 0; Number <= 255; ++Number) {
    CheckLoad(static_cast<std::uint8_t>(Number), Data, static_cast<std::int64_t>(Size));
    CloseLeftOpen(Lowest);
  }
  return 0;
}
