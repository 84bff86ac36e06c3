// The files an issue.toml names, checked as the build takes them.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/Files.h"
#include "tools/ansi/AnsiArt.h"
#include "tools/issue/IssueFile.h"
#include "tools/texts/TextBuild.h"

namespace issuefile {

namespace {

namespace fs = std::filesystem;

// Formats "path:line: ", the prefix every fault starts with.
std::string Where(const fs::path& File, int Line) { return File.string() + ":" + std::to_string(Line) + ": "; }

// The line a byte offset falls on, for art that has lines only as its bytes make them.
int LineAt(std::string_view Bytes, std::size_t Offset) {
  return 1 + static_cast<int>(std::count(Bytes.begin(), Bytes.begin() + std::min(Offset, Bytes.size()), '\n'));
}

// A missing text is reported at the line of its entry in the data file; otherwise BuildText's
// errors are added and its output is kept even when there are errors.
void CheckText(const fs::path& Folder, const fs::path& Toml, const Issue& Data, const Entry& Each,
               const std::string& Owner, Loaded& Result) {
  const fs::path Path = Folder / TextsFolder / Each.File;
  const std::optional<std::string> Source = core::ReadWholeFile(Path);
  if (!Source) {
    Result.Faults.push_back(Where(Toml, Each.Line) + Owner + "'s text " + (fs::path(TextsFolder) / Each.File).string() +
                            " is missing");
    return;
  }
  // The header is in code page 437 as the archive holds it; ParseIssue has reported any field that is not.
  const auto Form = [](const std::string& Utf8) { return ToCodePage437(Utf8).value_or(""); };
  const std::string Magazine = Form(Data.Magazine), Title = Form(Each.Title), Author = Form(Each.Author),
                    Marker = Form(Each.Marker);
  textbuild::BuildResult Built = textbuild::BuildText({Magazine, Title, Author, Marker}, Path.string(), *Source);
  Result.Faults.insert(Result.Faults.end(), Built.Errors.begin(), Built.Errors.end());
  Result.Texts.push_back({Each.File, std::move(Built.Output)});
}

// A conversion failure points at the line of the screen file that holds the bad byte, with its
// offset; ConvertAnsi already rejected a wrong width, so only the height is checked here.
void CheckScreen(const fs::path& Folder, const fs::path& Toml, const Issue& Data, int Role, Loaded& Result) {
  const fs::path Path = Folder / Data.Screens[Role];
  const std::optional<std::string> Bytes = core::ReadWholeFile(Path);
  if (!Bytes) {
    Result.Faults.push_back(Where(Toml, Data.ScreenLines[Role]) + "the " + std::string(ScreenRoles[Role]) + " screen " +
                            Data.Screens[Role] + " is missing");
    return;
  }
  const ansi::Conversion Art = ansi::ConvertAnsi({reinterpret_cast<const std::uint8_t*>(Bytes->data()), Bytes->size()});
  if (!Art.Ok) {
    Result.Faults.push_back(Where(Path, LineAt(*Bytes, Art.ErrorOffset)) + Art.Error + " (byte " +
                            std::to_string(Art.ErrorOffset) + ")");
    return;
  }
  // Reported at the file's last line, where the record sits; the image is still stored because
  // this branch does not return.
  if (Art.Sauce.Present && Art.Sauce.Height != 0 && Art.Sauce.Height != core::ScreenRows)
    Result.Faults.push_back(Where(Path, LineAt(*Bytes, Bytes->size() - 1)) + "its SAUCE record says " +
                            std::to_string(Art.Sauce.Width) + "x" + std::to_string(Art.Sauce.Height) +
                            "; a screen is 80x25");
  Result.Screens[static_cast<std::size_t>(Role)] = Art.Image;
}

}  // namespace

// If the data file cannot be read, the result holds only that fault. Otherwise every check runs
// and adds its faults without stopping: editorial, articles numbered from 1, screens by role, then
// companions, skipping entries with an empty file name.
Loaded CheckIssue(const fs::path& Folder) {
  const fs::path Toml = Folder / DataFileName;
  const std::optional<std::string> Text = core::ReadWholeFile(Toml);
  if (!Text) {
    Loaded Result;
    Result.Faults.push_back(Toml.string() + ": cannot read it: " + std::strerror(errno));
    return Result;
  }
  Loaded Result = ParseIssue(*Text, Toml.string());
  const Issue& Data = Result.Data;
  if (!Data.Editorial.File.empty()) CheckText(Folder, Toml, Data, Data.Editorial, "the editorial", Result);
  for (std::size_t Index = 0; Index < Data.Articles.size(); ++Index)
    if (!Data.Articles[Index].File.empty())
      CheckText(Folder, Toml, Data, Data.Articles[Index], "article " + std::to_string(Index + 1), Result);
  for (int Role = 0; Role < ScreenCount; ++Role)
    if (!Data.Screens[Role].empty()) CheckScreen(Folder, Toml, Data, Role, Result);
  // Companions only have to be regular files in the issue folder; their content is not read.
  for (const std::string& Each : Data.Companions)
    if (!fs::is_regular_file(Folder / Each))
      Result.Faults.push_back(Where(Toml, Data.CompanionsLine) + "the companion " + Each + " is missing");
  return Result;
}

}  // namespace issuefile
