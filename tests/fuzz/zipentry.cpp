// Arbitrary bytes as the ZIP behind the extractor's program image: the
// extractor's own search, member checks and inflation, asked for every plain
// name the archive lists and for one it may not hold.
#include <unzip.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "articles/extractor/Members.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using fuzzing::Require;

// Stands in for the extractor's program image: the archive's offsets are all
// off by this much, as they are in the archive.
constexpr std::string_view Stub =
    "\x7f"
    "ELF\x02\x01\x01 tiny stub in front of the archive\n";
constexpr std::size_t MostNames = 4;
constexpr std::uint64_t LargestMember = 64u << 20;

// The names the archive lists that the reader could ask for.
std::vector<std::string> ListedNames(unzFile Zip) {
  std::vector<std::string> Names;
  for (int Status = unzGoToFirstFile(Zip); Status == UNZ_OK && Names.size() < MostNames;
       Status = unzGoToNextFile(Zip)) {
    unz_file_info64 Info;
    char Stored[256];
    if (unzGetCurrentFileInfo64(Zip, &Info, Stored, sizeof Stored, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    if (Info.size_filename >= sizeof Stored) continue;
    if (extractor::PlainName(Stored)) Names.emplace_back(Stored);
  }
  return Names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static const std::string Archive = fuzzing::ScratchDirectory() + "/LANTERN3.EXE";
  std::vector<std::uint8_t> File(Stub.begin(), Stub.end());
  File.insert(File.end(), Data, Data + Size);
  fuzzing::WriteWholeFile(Archive, File.data(), File.size());

  unzFile Zip = unzOpen64(Archive.c_str());
  if (Zip == nullptr) return 0;
  std::vector<std::string> Names = ListedNames(Zip);
  Names.emplace_back("EDITOR3.TXT");
  for (const std::string& Name : Names) {
    const extractor::MemberResult Result = extractor::ReadNamedMember(Zip, Name);
    Require(Result.Ok == Result.Error.empty(), "a refusal says why, and only a refusal");
    if (Result.Ok) Require(Result.Data.size() <= LargestMember, "nothing implausibly large is inflated");
  }
  unzClose(Zip);
  return 0;
}
