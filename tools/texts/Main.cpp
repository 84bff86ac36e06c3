// lantern_textbuild SOURCE OUTPUT: writes the reader's form of one of the
// issue's texts. The catalogue entry is the one whose file name is SOURCE's.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/texts/TextBuild.h"

namespace {

// Reads the whole of Path into Text; false, with errno set, when it cannot.
bool ReadWhole(const std::filesystem::path& Path, std::string& Text) {
  std::ifstream File(Path, std::ios::binary);
  if (!File) return false;
  Text.assign(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
  return !File.bad();
}

// Writes Text to Path through a temporary beside it, so a failed build never leaves half a file.
bool WriteWhole(const std::filesystem::path& Path, const std::string& Text) {
  std::error_code Ignored;
  std::filesystem::create_directories(Path.parent_path(), Ignored);
  const std::filesystem::path Temporary = Path.string() + ".part";
  {
    std::ofstream File(Temporary, std::ios::binary | std::ios::trunc);
    if (!File.write(Text.data(), static_cast<std::streamsize>(Text.size())) || !File.flush()) return false;
  }
  std::filesystem::rename(Temporary, Path, Ignored);
  return !Ignored;
}

}  // namespace

int main(int ArgumentCount, char** Arguments) {
  if (ArgumentCount != 3) {
    std::fprintf(stderr, "usage: %s SOURCE OUTPUT\n", Arguments[0]);
    return 2;
  }
  const std::filesystem::path Source = Arguments[1], Output = Arguments[2];
  std::error_code Ignored;
  std::filesystem::remove(Output, Ignored);  // a text that no longer builds must not ship its old form

  const std::string FileName = Source.filename().string();
  const issue::CatalogueEntry* Entry = textbuild::FindEntry(FileName);
  if (!Entry) {
    std::fprintf(stderr, "%s: %s is not a text of the issue; add it to issue/Content.h first\n", Arguments[1],
                 FileName.c_str());
    return 1;
  }
  std::string Text;
  if (!ReadWhole(Source, Text)) {
    std::fprintf(stderr, "%s: cannot read it: %s\n", Arguments[1], std::strerror(errno));
    return 1;
  }
  const textbuild::BuildResult Result = textbuild::BuildText(*Entry, Arguments[1], Text);
  for (const std::string& Error : Result.Errors) std::fprintf(stderr, "%s\n", Error.c_str());
  if (!Result.Errors.empty()) return 1;
  if (!WriteWhole(Output, Result.Output)) {
    std::fprintf(stderr, "%s: cannot write it: %s\n", Arguments[2], std::strerror(errno));
    return 1;
  }
  return 0;
}
