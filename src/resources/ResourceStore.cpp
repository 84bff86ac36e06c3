#include "resources/ResourceStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstring>

#include "core/Files.h"
#include "core/ResourceTrailer.h"
#include "display/Display.h"
#include "display/Platform.h"
#include "system/ProgramPath.h"
#include "system/RuntimeError.h"

namespace resources {
namespace {

// One slot per resource number, which is a byte.
constexpr int Slots = 256;
constexpr int MostChunks = core::MostTrailerChunks;
constexpr int SignatureBytes = static_cast<int>(core::TrailerSignature.size());

struct Directory {
  std::array<std::int32_t, Slots> ResourceSizes{};
  std::array<std::int32_t, Slots> ResourceOffsets{};
  std::uint8_t ResourceCount = 0;
  bool DirectoryLoaded = false;
  // The whole path, however deep the program is installed.
  std::array<char, PATH_MAX> ExePath{};
  std::size_t ExePathLength = 0;
};

Directory Store;

// Two's complement wrap to 32 bits: the directory's arithmetic is signed 32-bit.
std::int32_t Wrap32(std::int64_t Value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(Value)); }

int OpenProgramFile() { return open(Store.ExePath.data(), O_RDONLY | O_CLOEXEC); }

void CloseProgramFile(int File, std::string_view Place) {
  if (close(File) != 0) sys::FileError(Place);
}

void SeekProgramFile(int File, std::int64_t Offset, std::string_view Place) {
  if (lseek(File, static_cast<off_t>(Offset), SEEK_SET) < 0) sys::FileError(Place);
}

// Reads until Count bytes are in or the file ends; the number read.
std::size_t ReadUpTo(int File, std::uint8_t* Into, std::size_t Count, std::string_view Place) {
  const ssize_t Got = core::ReadFully(File, Into, Count);
  if (Got < 0) sys::FileError(Place);
  return static_cast<std::size_t>(Got);
}

// The trailer's checks, with the file open; ReadTrailer closes it whatever this returns.
std::int16_t ParseTrailer(int File) {
  off_t End = lseek(File, 0, SEEK_END);
  if (End < 0) sys::FileError("ReadTrailer size");
  const std::int64_t FileSize = End;
  Store.ResourceSizes[1] = Wrap32(FileSize);

  std::array<std::uint8_t, SignatureBytes> Signature{};
  if (FileSize < SignatureBytes) return -255;
  SeekProgramFile(File, FileSize - SignatureBytes, "ReadTrailer seek");
  if (ReadUpTo(File, Signature.data(), Signature.size(), "ReadTrailer read") != Signature.size() ||
      Signature != core::TrailerSignature)
    return -255;

  std::uint8_t Chunks = 0;
  if (FileSize < SignatureBytes + 1) return -1;
  SeekProgramFile(File, FileSize - SignatureBytes - 1, "ReadTrailer seek");
  if (ReadUpTo(File, &Chunks, 1, "ReadTrailer read") != 1) return -1;
  if (Chunks > MostChunks) return -1;

  const auto TrailerSize = static_cast<std::int64_t>(core::TrailerBytes(Chunks));
  const std::int64_t SizesStart = FileSize - TrailerSize;
  if (SizesStart < 0) return -1;
  std::array<std::uint8_t, 4 * MostChunks> Sizes{};
  const std::size_t SizeBytes = 4 * std::size_t{Chunks};
  SeekProgramFile(File, SizesStart, "ReadTrailer seek");
  if (ReadUpTo(File, Sizes.data(), SizeBytes, "ReadTrailer read") != SizeBytes) return -1;
  for (int k = 0; k < Chunks; ++k) {
    const std::uint32_t Value = core::ChunkSizeAt(&Sizes[static_cast<std::size_t>(4 * k)]);
    Store.ResourceSizes[static_cast<std::size_t>(k + 2)] = static_cast<std::int32_t>(Value);
  }

  // Placed from the back: the last chunk ends where the trailer begins, and each
  // chunk before it ends where the next one starts.
  if (Chunks > 0) {
    const int Last = Chunks + 1;
    Store.ResourceOffsets[static_cast<std::size_t>(Last)] =
        Wrap32(Wrap32(FileSize - TrailerSize) - std::int64_t{Store.ResourceSizes[static_cast<std::size_t>(Last)]});
    for (int k = Chunks; k >= 2; --k) {
      Store.ResourceOffsets[static_cast<std::size_t>(k)] =
          Wrap32(std::int64_t{Store.ResourceOffsets[static_cast<std::size_t>(k + 1)]} -
                 Store.ResourceSizes[static_cast<std::size_t>(k)]);
    }
  }
  Store.ResourceCount = static_cast<std::uint8_t>(Chunks + 1);
  Store.DirectoryLoaded = true;
  return 0;
}

}  // namespace

// Empties the directory and takes the program's own path; once, before any load.
void OpenResourceStore() {
  Store.ResourceSizes.fill(0);
  Store.ResourceOffsets.fill(0);
  Store.ResourceCount = 0;
  Store.DirectoryLoaded = false;
  std::string_view Path = sys::ProgramPath();
  Store.ExePathLength = Path.size() < Store.ExePath.size() ? Path.size() : Store.ExePath.size() - 1;
  std::memcpy(Store.ExePath.data(), Path.data(), Store.ExePathLength);
  Store.ExePath[Store.ExePathLength] = '\0';
}

// Builds the directory from the trailer: 0, -1 for unreadable or impossible
// counts and sizes, -255 for a wrong signature. File faults end the run.
std::int16_t ReadTrailer() {
  int File = OpenProgramFile();
  if (File < 0) sys::FileError("ReadTrailer open");
  std::int16_t Result = ParseTrailer(File);
  CloseProgramFile(File, "ReadTrailer close");
  return Result;
}

// Copies part of a resource into Destination, never past its end: 0, or -1
// for an empty slot or a program file that cannot be opened.
std::int16_t ReadResource(std::uint8_t Number, std::span<std::uint8_t> Destination, std::uint16_t Start,
                          std::uint16_t Count) {
  const std::int32_t Size = Store.ResourceSizes[Number];
  if (Size == 0) return -1;
  int File = OpenProgramFile();
  if (File < 0) return -1;
  // A derived offset before the file's start makes this seek fail: a damaged
  // directory ends in the run-time error report, never in a stray read.
  SeekProgramFile(File, std::int64_t{Store.ResourceOffsets[Number]} + Start, "ReadResource seek");
  // Count is cut against the part of the resource behind Start, so it never
  // reaches into the next chunk.
  const std::int64_t Behind = std::int64_t{Size} - Start;
  if (Count == 0 || Count > Behind) Count = Start > 0 && Behind < 0 ? 0 : static_cast<std::uint16_t>(Behind);
  // Nothing a trailer says may write past the destination.
  const std::size_t Wanted = Count < Destination.size() ? Count : Destination.size();
  ReadUpTo(File, Destination.data(), Wanted, "ReadResource read");
  CloseProgramFile(File, "ReadResource close");
  return 0;
}

// The directory as ReadTrailer left it.
std::int32_t ResourceSize(std::uint8_t Number) { return Store.ResourceSizes[Number]; }
std::int32_t ResourceOffset(std::uint8_t Number) { return Store.ResourceOffsets[Number]; }
std::uint8_t ResourceCount() { return Store.ResourceCount; }
bool DirectoryLoaded() { return Store.DirectoryLoaded; }
std::string_view ExePath() { return {Store.ExePath.data(), Store.ExePathLength}; }

// Ends the run with the fatal message, at the user's cursor, unless the trailer is sound.
void CheckExecutable() {
  if (ReadTrailer() == 0) return;
  display::BeginClosingMessage();
  display::WriteText("FATAL ERROR: Executable is corrupted!!");
  display::WriteLineEnd();
  platform::EndProgram(0);
}

// The load every screen goes through; a failed load leaves Destination as it was.
void LoadResource(std::uint8_t Number, std::span<std::uint8_t> Destination, std::uint32_t Start, std::uint32_t Count) {
  ReadResource(Number, Destination, static_cast<std::uint16_t>(Start), static_cast<std::uint16_t>(Count));
}

}  // namespace resources
