// Extraction: the article archive is copied to "LANTERN3.EXE", which runs as a
// child with the text's name and leaves that text in the current directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "articles/Articles.h"
#include "articles/ChildProgram.h"
#include "core/Files.h"
#include "core/ReadingFiles.h"
#include "core/Text.h"
#include "display/Display.h"
#include "display/Platform.h"
#include "system/DataFiles.h"
#include "system/RuntimeError.h"

namespace articles {
namespace {

constexpr std::string_view ArchiveName = "LANTERN3.DAT";
constexpr std::string_view CopyName = "LANTERN3.EXE";
constexpr std::string_view CopyPath = "./LANTERN3.EXE";
constexpr std::size_t CopyBlock = 512;
constexpr std::size_t LongestEraseName = 78;
constexpr std::size_t LongestPath = 79;
constexpr std::size_t LongestTail = 126;
// A tail of 126 characters holds at most 63 words.
constexpr std::size_t MostArguments = LongestTail / 2 + 1;

struct ExtractionState {
  std::array<std::uint8_t, CopyBlock> Buffer{};
  std::array<char, 1 + 12 + 1> Tail{};
  std::array<char, LongestEraseName + 1> EraseName{};
  std::array<char, LongestPath + 1> Path{};
  std::array<char, LongestTail + 1> Words{};
  std::array<char*, MostArguments + 2> Arguments{};
  // What the child wrote; a longer message keeps its start.
  std::array<char, 512> Said{};
  std::size_t SaidLength = 0;
};

ExtractionState State;

// Copies Text into Into with a terminating zero, cut to the room there is.
template <std::size_t Room>
const char* Terminated(std::array<char, Room>& Into, std::string_view Text) {
  std::size_t Length = Text.size() < Room - 1 ? Text.size() : Room - 1;
  std::memcpy(Into.data(), Text.data(), Length);
  Into[Length] = '\0';
  return Into.data();
}

// Stores all of Count bytes or ends the program: a write that stores fewer
// bytes than asked is a full disk, and a truncated copy must not be run.
void WriteBlock(int Copy, std::size_t Count) {
  if (!core::WriteFully(Copy, State.Buffer.data(), Count)) sys::FileError("CopyArchive write", true);
}

// The copy must run as a program; a file left by an earlier run keeps its mode
// through a truncating open, so the owner's bits are set where they lack.
void MakeRunnable(int Copy) {
  struct stat Status {};
  if (fstat(Copy, &Status) != 0) sys::FileError("CopyArchive create", true);
  if ((Status.st_mode & S_IRWXU) == S_IRWXU) return;
  if (fchmod(Copy, (Status.st_mode & 07777) | S_IRWXU) != 0) sys::FileError("CopyArchive create", true);
}

// Keeps what the child says, as much as fits.
void KeepSaid(std::string_view Piece) {
  std::size_t Room = State.Said.size() - State.SaidLength;
  std::size_t Kept = Piece.size() < Room ? Piece.size() : Room;
  std::memcpy(State.Said.data() + State.SaidLength, Piece.data(), Kept);
  State.SaidLength += Kept;
}

// The child's last line of text becomes the note of a report that follows;
// a child that said nothing leaves no note.
void KeepLastMessage() {
  std::string_view Said(State.Said.data(), State.SaidLength);
  while (!Said.empty() && (Said.back() == '\n' || Said.back() == '\r' || Said.back() == ' ')) Said.remove_suffix(1);
  std::size_t LineStart = Said.find_last_of('\n');
  if (LineStart != std::string_view::npos) Said.remove_prefix(LineStart + 1);
  sys::SetReportNote(Said);
}

}  // namespace

// Makes "LANTERN3.EXE" a byte-for-byte duplicate of the archive through one 512-byte buffer.
void CopyArchive() {
  int Archive = open(sys::FindDataFile(ArchiveName), O_RDONLY | O_CLOEXEC);
  if (Archive < 0) sys::FileError("CopyArchive open");
  // Never through a link: a link of that name fails the create like a read-only file would.
  int Copy = open(Terminated(State.Path, CopyName), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, S_IRWXU);
  if (Copy < 0) sys::FileError("CopyArchive create", true);
  core::HoldReadingFile(CopyName);
  MakeRunnable(Copy);
  // A short read goes on; the pass that reads nothing ends the loop.
  for (;;) {
    ssize_t Read = read(Archive, State.Buffer.data(), State.Buffer.size());
    if (Read < 0 && errno == EINTR) continue;
    if (Read < 0) sys::FileError("CopyArchive read");
    WriteBlock(Copy, static_cast<std::size_t>(Read));
    if (Read == 0) break;
  }
  if (close(Archive) != 0) sys::FileError("CopyArchive close");
  if (close(Copy) != 0) sys::FileError("CopyArchive close", true);
}

// Runs the copy with " " + the current article's file name while the display is blank.
void RunExtractor() {
  display::ClearScreen();
  const std::string_view FileName = CurrentArticle().FileName;
  State.Tail[0] = ' ';
  std::memcpy(State.Tail.data() + 1, FileName.data(), FileName.size());
  const std::string_view Tail(State.Tail.data(), 1 + FileName.size());
  display::BlankDisplay();
  SwapInterruptVectors();
  display::BlankDisplay();
  ExecuteProgram(CopyPath, Tail);
  // Held under the name that leaving the reader erases.
  core::HoldReadingFile(sys::FindDataFile(FileName));
  SwapInterruptVectors();
  display::UnblankDisplay();
}

// Deletes the named file (78 characters at most); any failure passes silently.
void EraseFile(std::string_view Name) {
  if (Name.size() > LongestEraseName) Name = Name.substr(0, LongestEraseName);
  // The copy is deleted under another case than it was created with; on a file
  // system that tells case apart, the name it was created under is the same file.
  const char* Target =
      core::SameNameIgnoringCase(Name, CopyName) ? Terminated(State.EraseName, CopyName) : sys::FindDataFile(Name);
  unlink(Target);
}

// Runs Path (relative to the current directory, never searched for) with the
// tail's words as arguments and the current environment, and waits for it.
void ExecuteProgram(std::string_view Path, std::string_view Tail) {
  if (Path.size() > LongestPath) Path = Path.substr(0, LongestPath);
  if (Tail.size() > LongestTail) Tail = Tail.substr(0, LongestTail);
  Terminated(State.Path, Path);
  Terminated(State.Words, Tail);

  std::size_t Count = 0;
  State.Arguments[Count++] = State.Path.data();
  for (std::size_t At = 0; At < Tail.size();) {
    while (At < Tail.size() && (State.Words[At] == ' ' || State.Words[At] == '\t')) State.Words[At++] = '\0';
    if (At == Tail.size()) break;
    State.Arguments[Count++] = State.Words.data() + At;
    while (At < Tail.size() && State.Words[At] != ' ' && State.Words[At] != '\t') ++At;
  }
  State.Arguments[Count] = nullptr;

  State.SaidLength = 0;
  RunChildProgram(State.Arguments.data(), KeepSaid);
  KeepLastMessage();
}

// Gives the console to the system's own handling before the child, and back to the program's after it.
void SwapInterruptVectors() { platform::SwapHandlers(); }

}  // namespace articles
