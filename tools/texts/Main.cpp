// lantern-textbuild SOURCE OUTPUT: writes the reader's form of one of the
// issue's texts. The catalogue entry is the one whose file name is SOURCE's.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "core/Files.h"
#include "tools/texts/TextBuild.h"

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
  const std::optional<std::string> Text = core::ReadWholeFile(Source);
  if (!Text) {
    std::fprintf(stderr, "%s: cannot read it: %s\n", Arguments[1], std::strerror(errno));
    return 1;
  }
  const textbuild::BuildResult Result = textbuild::BuildText(*Entry, Arguments[1], *Text);
  for (const std::string& Error : Result.Errors) std::fprintf(stderr, "%s\n", Error.c_str());
  if (!Result.Errors.empty()) return 1;
  // Through a temporary beside it, so that a failed build never leaves half a file.
  std::filesystem::create_directories(Output.parent_path(), Ignored);
  if (!core::ReplaceFile(Output, Result.Output)) {
    std::fprintf(stderr, "%s: cannot write it: %s\n", Arguments[2], std::strerror(errno));
    return 1;
  }
  return 0;
}
