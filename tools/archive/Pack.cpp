// Packs the texts into the article archive: a copy of the extractor
// with an ordinary ZIP appended behind it, so that the archive runs as the
// extractor and every ZIP tool also reads it as it is.
//
//   lantern-pack ARCHIVE EXTRACTOR TEXT...
//
// A TEXT written @LIST stands for the files LIST names, one a line, in order.
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Files.h"
#include "core/Text.h"

namespace pack {
namespace {

// Goes in the high byte of the version-made-by value, with ZipVersion in the low byte, as AddText
// combines them.
constexpr unsigned UnixHost = 3;
constexpr unsigned ZipVersion = 20;  // 2.0: deflate
// Stored in the upper 16 bits of the external attributes, where Unix unzip tools read a file mode,
// so each member unpacks as a regular file readable by all.
constexpr std::uint32_t PlainFileMode = S_IFREG | 0644;

// Prints one line and exits with status 1, so callers never see it return.
[[noreturn]] void Fail(const std::string& Why) {
  std::fprintf(stderr, "lantern-pack: %s\n", Why.c_str());
  std::exit(1);
}

std::string ReadWhole(const std::string& Path) {
  std::optional<std::string> Data = core::ReadWholeFile(Path);
  if (!Data) Fail(Path + ": cannot read: " + std::strerror(errno));
  return std::move(*Data);
}

// Uses the file's modification time, or the current time when stat fails, in local time; the month
// stays 0-based as in std::tm while the year is the full year.
zip_fileinfo EntryInfo(const std::string& Path) {
  zip_fileinfo Info{};
  struct stat Status;
  std::time_t When = stat(Path.c_str(), &Status) == 0 ? Status.st_mtime : std::time(nullptr);
  std::tm Local{};
  localtime_r(&When, &Local);
  Info.tmz_date.tm_sec = static_cast<uInt>(Local.tm_sec);
  Info.tmz_date.tm_min = static_cast<uInt>(Local.tm_min);
  Info.tmz_date.tm_hour = static_cast<uInt>(Local.tm_hour);
  Info.tmz_date.tm_mday = static_cast<uInt>(Local.tm_mday);
  Info.tmz_date.tm_mon = static_cast<uInt>(Local.tm_mon);
  Info.tmz_date.tm_year = static_cast<uInt>(Local.tm_year + 1900);
  Info.external_fa = static_cast<uLong>(PlainFileMode) << 16;
  return Info;
}

// Only the file name becomes the member name, so "a/X.TXT" and "b/x.txt" collide: names are
// compared ignoring case and a repeat stops the packing.
void AddText(zipFile Zip, const std::string& Path, std::vector<std::string>& Names) {
  std::string Name = std::filesystem::path(Path).filename().string();
  if (Name.empty() || Name.size() > 255) Fail(Path + ": not a usable member name");
  for (const std::string& Earlier : Names)
    if (core::SameNameIgnoringCase(Earlier, Name))
      Fail(Path + ": a text of this name (ignoring case) is packed already");
  Names.push_back(Name);

  const std::string Data = ReadWhole(Path);
  zip_fileinfo Info = EntryInfo(Path);
  // Raw deflate at level 9 (negative window bits, since ZIP entries hold no zlib header), no extra
  // fields or comment, and the last argument leaves zip64 off.
  if (zipOpenNewFileInZip4_64(Zip, Name.c_str(), &Info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 0, -MAX_WBITS,
                              DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, (UnixHost << 8) | ZipVersion, 0,
                              0) != ZIP_OK)
    Fail(Path + ": cannot start its entry");
  // An empty file gets its entry with no write call.
  if (!Data.empty() && zipWriteInFileInZip(Zip, Data.data(), static_cast<unsigned>(Data.size())) != ZIP_OK)
    Fail(Path + ": cannot write its entry");
  if (zipCloseFileInZip(Zip) != ZIP_OK) Fail(Path + ": cannot finish its entry");
}

}  // namespace
}  // namespace pack

int main(int Count, char** Arguments) {
  using namespace pack;
  // At least one TEXT is required.
  if (Count < 4) Fail("usage: lantern-pack ARCHIVE EXTRACTOR TEXT...");
  const std::string Archive = Arguments[1];
  // Everything is written under the partial name and moved to Archive only after zipClose
  // succeeds, so a failed run never leaves a half archive at that name.
  const std::string Partial = core::PartialName(Archive);

  // The extractor first, then the ZIP behind it; the archive appears only when whole.
  if (!core::WriteWholeFile(Partial, ReadWhole(Arguments[2])))
    Fail(Partial + ": cannot write: " + std::strerror(errno));
  // APPEND_STATUS_CREATEAFTER opens the file that already holds the extractor and writes the ZIP
  // after those bytes.
  zipFile Zip = zipOpen64(Partial.c_str(), APPEND_STATUS_CREATEAFTER);
  if (Zip == nullptr) Fail(Partial + ": cannot open for appending the texts");
  std::vector<std::string> Names;
  for (int i = 3; i < Count; ++i) {
    const std::string Text = Arguments[i];
    if (!Text.starts_with('@')) {
      AddText(Zip, Text, Names);
      continue;
    }
    const std::string List = ReadWhole(Text.substr(1));
    // Splits the list on '\n'; empty lines are skipped and a last line without '\n' still counts.
    for (std::size_t At = 0, End; At < List.size(); At = End + 1) {
      End = List.find('\n', At);
      if (End == std::string::npos) End = List.size();
      if (End > At) AddText(Zip, List.substr(At, End - At), Names);
    }
  }
  // zipClose writes the central directory, without which the ZIP cannot be read.
  if (zipClose(Zip, nullptr) != ZIP_OK) Fail(Partial + ": cannot finish the archive");
  if (!core::PutInPlace(Archive)) Fail(Archive + ": cannot put in place: " + std::strerror(errno));
  return 0;
}
