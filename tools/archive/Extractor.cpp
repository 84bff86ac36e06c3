// The extractor at the head of the article archive. Run as "LANTERN3.EXE NAME",
// it finds the ZIP stored behind its own program image and writes the one
// member NAME into the current directory. It prints nothing when it succeeds;
// any failure is one line on standard error and a non-zero exit code.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace extractor {
namespace {

// A text is a few dozen kilobytes; anything near this is a damaged or hostile
// archive, and it is refused before it is inflated.
constexpr std::uint64_t LargestMember = 64u << 20;
constexpr std::size_t LongestName = 255;
// The central directory's own count is 16-bit without ZIP64.
constexpr int MostEntries = 65535;

// Host systems in the "version made by" field whose attributes carry a Unix mode.
constexpr unsigned UnixHost = 3, MacHost = 19;
constexpr std::uint32_t DosDirectory = 0x10;

struct Run {
  std::string Program = "extractor";
};
Run State;

[[noreturn]] void Fail(std::string_view Name, std::string_view Why) {
  std::string Line = State.Program + ": ";
  if (!Name.empty()) Line.append(Name).append(": ");
  Line.append(Why).append("\n");
  std::fwrite(Line.data(), 1, Line.size(), stderr);
  std::fflush(stderr);
  std::_Exit(1);
}

[[noreturn]] void FailErrno(std::string_view Name, std::string_view What) {
  Fail(Name, std::string(What) + ": " + std::strerror(errno));
}

// A name that can only mean a file in the current directory.
bool PlainName(std::string_view Name) {
  if (Name.empty() || Name.size() > LongestName || Name == "." || Name == "..") return false;
  for (char Character : Name)
    if (Character == '/' || Character == '\\' || Character == '\0') return false;
  return true;
}

bool SameNameIgnoringCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    unsigned char X = static_cast<unsigned char>(A[i]), Y = static_cast<unsigned char>(B[i]);
    if (X >= 'a' && X <= 'z') X = static_cast<unsigned char>(X - 32);
    if (Y >= 'a' && Y <= 'z') Y = static_cast<unsigned char>(Y - 32);
    if (X != Y) return false;
  }
  return true;
}

// Positions the archive on the member whose name matches Name (the archive was
// packed on a system that ignores case) and returns its header.
unz_file_info64 FindMember(unzFile Zip, std::string_view Name) {
  int Entries = 0;
  for (int Status = unzGoToFirstFile(Zip); Status == UNZ_OK; Status = unzGoToNextFile(Zip)) {
    if (++Entries > MostEntries) Fail(Name, "the archive is damaged (too many entries)");
    unz_file_info64 Info;
    char Stored[LongestName + 1];
    if (unzGetCurrentFileInfo64(Zip, &Info, Stored, sizeof Stored, nullptr, 0, nullptr, 0) != UNZ_OK)
      Fail(Name, "the archive is damaged (unreadable directory entry)");
    // A longer name was cut to fit and cannot match; a NUL inside it is a trick.
    if (Info.size_filename > LongestName || std::strlen(Stored) != Info.size_filename) continue;
    if (SameNameIgnoringCase(Stored, Name)) return Info;
  }
  Fail(Name, "not in the archive");
}

// Refuses every member that is not a plain file stored in a way this extractor reads.
void CheckMember(std::string_view Name, const unz_file_info64& Info) {
  unsigned Host = static_cast<unsigned>(Info.version >> 8);
  if (Host == UnixHost || Host == MacHost) {
    mode_t Mode = static_cast<mode_t>(Info.external_fa >> 16);
    if (S_ISLNK(Mode)) Fail(Name, "refused: the archive stores it as a link");
    if (S_ISDIR(Mode)) Fail(Name, "refused: the archive stores it as a directory");
    if ((Mode & S_IFMT) != 0 && !S_ISREG(Mode)) Fail(Name, "refused: the archive stores it as a special file");
  }
  if (Info.external_fa & DosDirectory) Fail(Name, "refused: the archive stores it as a directory");
  if (Info.flag & 1) Fail(Name, "refused: the member is encrypted");
  if (Info.compression_method != 0 && Info.compression_method != Z_DEFLATED)
    Fail(Name, "refused: unsupported compression method");
  if (Info.uncompressed_size > LargestMember || Info.compressed_size > LargestMember)
    Fail(Name, "refused: the member is implausibly large");
}

// Inflates the current member whole and proves it against its size and CRC
// before a byte of it reaches the disk.
std::vector<unsigned char> ReadMember(unzFile Zip, std::string_view Name, const unz_file_info64& Info) {
  if (unzOpenCurrentFile(Zip) != UNZ_OK) Fail(Name, "the archive is damaged (bad local header)");
  std::vector<unsigned char> Data(static_cast<std::size_t>(Info.uncompressed_size) + 1);
  std::size_t Total = 0;
  for (;;) {
    std::size_t Room = Data.size() - Total;
    unsigned Ask = Room > 65536 ? 65536u : static_cast<unsigned>(Room);
    if (Ask == 0) Fail(Name, "the archive is damaged (member longer than recorded)");
    int Got = unzReadCurrentFile(Zip, Data.data() + Total, Ask);
    if (Got < 0) Fail(Name, "the archive is damaged (cannot inflate the member)");
    if (Got == 0) break;
    Total += static_cast<std::size_t>(Got);
  }
  int Closed = unzCloseCurrentFile(Zip);
  if (Total != Info.uncompressed_size) Fail(Name, "the archive is damaged (member shorter than recorded)");
  Data.resize(Total);
  uLong Sum = crc32(0L, Z_NULL, 0);
  for (std::size_t Done = 0; Done < Total;) {
    uInt Piece = Total - Done > (1u << 30) ? (1u << 30) : static_cast<uInt>(Total - Done);
    Sum = crc32(Sum, Data.data() + Done, Piece);
    Done += Piece;
  }
  if (Closed == UNZ_CRCERROR || Sum != Info.crc) Fail(Name, "the archive is damaged (CRC mismatch)");
  if (Closed != UNZ_OK) Fail(Name, "the archive is damaged");
  return Data;
}

// Replaces a plain file of that name; never writes through a link or into
// anything that is not a plain file.
void WriteMember(std::string_view Name, const std::vector<unsigned char>& Data) {
  std::string Path(Name);
  struct stat Present;
  if (lstat(Path.c_str(), &Present) == 0) {
    if (!S_ISREG(Present.st_mode)) Fail(Name, "refused: something that is not a plain file has this name");
    if (unlink(Path.c_str()) != 0) FailErrno(Name, "cannot remove the old file");
  } else if (errno != ENOENT) {
    FailErrno(Name, "cannot look at the target");
  }
  int File = open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (File < 0) FailErrno(Name, "cannot create");
  std::size_t Done = 0;
  while (Done < Data.size()) {
    ssize_t Put = write(File, Data.data() + Done, Data.size() - Done);
    if (Put < 0 && errno == EINTR) continue;
    if (Put <= 0) {
      int Error = Put < 0 ? errno : ENOSPC;
      close(File);
      unlink(Path.c_str());
      errno = Error;
      FailErrno(Name, "cannot write");
    }
    Done += static_cast<std::size_t>(Put);
  }
  if (close(File) != 0) {
    int Error = errno;
    unlink(Path.c_str());
    errno = Error;
    FailErrno(Name, "cannot write");
  }
}

}  // namespace
}  // namespace extractor

int main(int Count, char** Arguments) {
  using namespace extractor;
  if (Count > 0 && Arguments[0][0] != '\0') {
    std::string_view Invoked = Arguments[0];
    std::size_t Slash = Invoked.rfind('/');
    State.Program = std::string(Slash == std::string_view::npos ? Invoked : Invoked.substr(Slash + 1));
  }
  if (Count != 2) Fail("", "usage: NAME, the one text to write into the current directory");
  std::string_view Name = Arguments[1];
  if (!PlainName(Name)) Fail(Name, "refused: only a plain file name in the current directory is accepted");

  unzFile Zip = unzOpen64("/proc/self/exe");
  if (Zip == nullptr) Fail(Name, "no archive found behind the program");
  unz_file_info64 Info = FindMember(Zip, Name);
  CheckMember(Name, Info);
  std::vector<unsigned char> Data = ReadMember(Zip, Name, Info);
  unzClose(Zip);
  WriteMember(Name, Data);
  return 0;
}
