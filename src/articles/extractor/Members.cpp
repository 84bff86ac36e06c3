#include "articles/extractor/Members.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>

#include "core/Text.h"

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

MemberResult Refuse(const char* Why) {
  MemberResult Result;
  Result.Error = Why;
  return Result;
}

// Positions the archive on the member whose name matches Name (the archive was
// packed on a system that ignores case) and fills Info with its header; the
// reason when there is none.
const char* FindMember(unzFile Zip, std::string_view Name, unz_file_info64& Info) {
  int Entries = 0;
  for (int Status = unzGoToFirstFile(Zip); Status == UNZ_OK; Status = unzGoToNextFile(Zip)) {
    if (++Entries > MostEntries) return "the archive is damaged (too many entries)";
    char Stored[LongestName + 1];
    if (unzGetCurrentFileInfo64(Zip, &Info, Stored, sizeof Stored, nullptr, 0, nullptr, 0) != UNZ_OK)
      return "the archive is damaged (unreadable directory entry)";
    // A longer name was cut to fit and cannot match; a NUL inside it is a trick.
    if (Info.size_filename > LongestName || std::strlen(Stored) != Info.size_filename) continue;
    if (core::SameNameIgnoringCase(Stored, Name)) return nullptr;
  }
  return "not in the archive";
}

// Refuses every member that is not a plain file stored in a way this extractor reads.
const char* CheckMember(const unz_file_info64& Info) {
  unsigned Host = static_cast<unsigned>(Info.version >> 8);
  if (Host == UnixHost || Host == MacHost) {
    mode_t Mode = static_cast<mode_t>(Info.external_fa >> 16);
    if (S_ISLNK(Mode)) return "refused: the archive stores it as a link";
    if (S_ISDIR(Mode)) return "refused: the archive stores it as a directory";
    if ((Mode & S_IFMT) != 0 && !S_ISREG(Mode)) return "refused: the archive stores it as a special file";
  }
  if (Info.external_fa & DosDirectory) return "refused: the archive stores it as a directory";
  if (Info.flag & 1) return "refused: the member is encrypted";
  if (Info.compression_method != 0 && Info.compression_method != Z_DEFLATED)
    return "refused: unsupported compression method";
  if (Info.uncompressed_size > LargestMember || Info.compressed_size > LargestMember)
    return "refused: the member is implausibly large";
  return nullptr;
}

// Inflates the current member whole and proves it against its size and CRC
// before a byte of it is handed on.
const char* InflateMember(unzFile Zip, const unz_file_info64& Info, std::vector<unsigned char>& Data) {
  if (unzOpenCurrentFile(Zip) != UNZ_OK) return "the archive is damaged (bad local header)";
  Data.assign(static_cast<std::size_t>(Info.uncompressed_size) + 1, 0);
  std::size_t Total = 0;
  for (;;) {
    std::size_t Room = Data.size() - Total;
    unsigned Ask = Room > 65536 ? 65536u : static_cast<unsigned>(Room);
    if (Ask == 0) {
      unzCloseCurrentFile(Zip);
      return "the archive is damaged (member longer than recorded)";
    }
    int Got = unzReadCurrentFile(Zip, Data.data() + Total, Ask);
    if (Got < 0) {
      unzCloseCurrentFile(Zip);
      return "the archive is damaged (cannot inflate the member)";
    }
    if (Got == 0) break;
    Total += static_cast<std::size_t>(Got);
  }
  int Closed = unzCloseCurrentFile(Zip);
  if (Total != Info.uncompressed_size) return "the archive is damaged (member shorter than recorded)";
  Data.resize(Total);
  uLong Sum = crc32(0L, Z_NULL, 0);
  for (std::size_t Done = 0; Done < Total;) {
    uInt Piece = Total - Done > (1u << 30) ? (1u << 30) : static_cast<uInt>(Total - Done);
    Sum = crc32(Sum, Data.data() + Done, Piece);
    Done += Piece;
  }
  if (Closed == UNZ_CRCERROR || Sum != Info.crc) return "the archive is damaged (CRC mismatch)";
  if (Closed != UNZ_OK) return "the archive is damaged";
  return nullptr;
}

}  // namespace

bool PlainName(std::string_view Name) {
  if (Name.empty() || Name.size() > LongestName || Name == "." || Name == "..") return false;
  for (char Character : Name)
    if (Character == '/' || Character == '\\' || Character == '\0') return false;
  return true;
}

MemberResult ReadNamedMember(unzFile Zip, std::string_view Name) {
  unz_file_info64 Info{};
  if (const char* Why = FindMember(Zip, Name, Info)) return Refuse(Why);
  if (const char* Why = CheckMember(Info)) return Refuse(Why);
  MemberResult Result;
  if (const char* Why = InflateMember(Zip, Info, Result.Data)) return Refuse(Why);
  Result.Ok = true;
  return Result;
}

}  // namespace extractor
