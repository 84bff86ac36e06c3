// lantern-issue: an editor's program for an issue of the magazine, kept in a
// folder of its own (issue.toml and the files it names).
//   new DIR                  a starter issue that checks, builds and reads as it is
//   check DIR                every fault at once, as file:line: message
//   preview DIR OUT          PNG pictures of the screens, the menu, the list and
//                            each text's first page, an index.html, the fade
//   build DIR OUT [--web]    the issue that reads: the reader with its screens,
//                            LANTERN3.DAT and the companions (and the page)
// Exit codes: 0 done, 1 faults or a failed step, 2 a usage error.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/Files.h"
#include "tools/ansi/AnsiArt.h"
#include "tools/issue/IssueFile.h"
#include "tools/issue/Preview.h"
#include "tools/placeholders/Placeholders.h"

namespace {

namespace fs = std::filesystem;

// Printed to stderr after a usage error and to stdout for --help.
constexpr std::string_view Usage =
    "lantern-issue: makes an issue of the magazine from a folder of its own\n"
    "usage: lantern-issue new DIR               a starter issue that builds as it is\n"
    "       lantern-issue check DIR             every fault, as file:line: message\n"
    "       lantern-issue preview DIR OUT       pictures of the issue and an index.html\n"
    "       lantern-issue build DIR OUT [--web] [--build-dir=FOLDER]\n"
    "                                           the issue that reads, in OUT\n";

// Messages go to stderr; the faults themselves go to stdout through Clean.
void Say(const std::string& Message) { std::fprintf(stderr, "lantern-issue: %s\n", Message.c_str()); }

int UsageError(const std::string& Message) {
  Say(Message);
  std::fputs(Usage.data(), stderr);
  return 2;
}

// Prints the faults; true when there were none.
bool Clean(const issuefile::Loaded& Issue) {
  // The flush keeps the faults ahead of the stderr summary that follows when both streams share a
  // terminal.
  for (const std::string& Fault : Issue.Faults) std::printf("%s\n", Fault.c_str());
  std::fflush(stdout);
  return Issue.Faults.empty();
}

// Exits with 0 when there are no faults; otherwise with 1 after a count such as "3 faults in DIR".
int Check(const fs::path& Folder) {
  const issuefile::Loaded Issue = issuefile::CheckIssue(Folder);
  if (Clean(Issue)) return 0;
  Say(std::to_string(Issue.Faults.size()) + (Issue.Faults.size() == 1 ? " fault" : " faults") + " in " +
      Folder.string());
  return 1;
}

// The starter issue: an editorial and fifteen articles that say what goes
// where, the stand-in screens as ANSI art, companions that hold their place.
std::string StarterToml() {
  std::string Toml =
      "# A new issue: docs/making-an-issue.md tells every field and its limits.\n"
      "# `lantern-issue check` checks it, `lantern-issue build` makes it.\n\n"
      "teaser = \"A new issue of Lantern is out: fifteen articles to read..\"\n"
      "magazine = \"A new issue of Lantern, the magazine of the text-mode art scene\"\n"
      "companions = [\"companion/ZEPHYRUS.006\", \"companion/ZEPHYRUS.007\"]\n\n"
      "[screens]\n";
  // One key per role, each pointing at screens/<role>.ans, which New writes.
  for (std::string_view Role : issuefile::ScreenRoles)
    Toml += std::string(Role) + " = \"screens/" + std::string(Role) + ".ans\"\n";
  // The editorial takes no label; TakeEntry would report one as an unknown key.
  Toml +=
      "\n[editorial]\nfile = \"editor.txt\"\ntitle = \"Editorial\"\nauthor = \"The Editor\"\n"
      "marker = \"ed...editorial\"\n";
  for (int Number = 1; Number <= issuefile::ArticleCount; ++Number) {
    // Zero-padded, so 7 gives "story07.txt" and marker "ed...story07", which keeps every stem at
    // seven characters.
    const std::string Two = (Number < 10 ? "0" : "") + std::to_string(Number);
    Toml += "\n[[articles]]\nfile = \"story" + Two + ".txt\"\ntitle = \"Article " + std::to_string(Number) +
            "\"\nauthor = \"The Editor\"\nmarker = \"ed...story" + Two + "\"\nlabel = \"Article " +
            std::to_string(Number) + "\"\n";
  }
  return Toml;
}

int New(const fs::path& Folder) {
  std::error_code Error;
  // A missing or empty folder is accepted. If either test fails, its result counts as false and
  // the writes go ahead.
  if (fs::exists(Folder, Error) && !fs::is_empty(Folder, Error)) {
    Say(Folder.string() + " is not empty; new starts an issue in a fresh folder");
    return 1;
  }
  // Every file is listed first, with a path relative to Folder, and all are written in the loop
  // below.
  std::vector<std::pair<fs::path, std::string>> Files = {{issuefile::DataFileName, StarterToml()}};
  const std::string Text =
      "The text of this article goes here, in UTF-8, in lines of at most 79\n"
      "characters. The reader shows fifteen lines at a time.\n";
  Files.push_back({fs::path(issuefile::TextsFolder) / "editor.txt", "The editorial goes here.\n\n" + Text});
  for (int Number = 1; Number <= issuefile::ArticleCount; ++Number) {
    const std::string Two = (Number < 10 ? "0" : "") + std::to_string(Number);
    Files.push_back({fs::path(issuefile::TextsFolder) / ("story" + Two + ".txt"), Text});
  }
  // The placeholder screens come in ScreenRoles order, so Role picks each one's name and its art.
  const auto Screens = placeholders::Screens();
  for (int Role = 0; Role < issuefile::ScreenCount; ++Role) {
    const std::string Name(issuefile::ScreenRoles[Role]);
    Files.push_back({fs::path("screens") / (Name + ".ans"), ansi::ScreenToAnsi(Screens[Role], Name)});
  }
  // Placed under companion/ to match the companions list in StarterToml.
  for (std::string_view Name : issuefile::CompanionNames)
    Files.push_back({fs::path("companion") / Name, "The companion issue " + std::string(Name) + " goes here.\r\n"});
  for (const auto& [Name, Bytes] : Files) {
    // A failure to create the folder shows up as a failed write on the next line; the first failed
    // write stops the loop and leaves the files already written in place.
    fs::create_directories((Folder / Name).parent_path(), Error);
    if (!core::WriteWholeFile(Folder / Name, Bytes)) {
      Say("cannot write " + (Folder / Name).string() + ": " + std::strerror(errno));
      return 1;
    }
  }
  std::printf("lantern-issue: a new issue in %s; edit it, then build it\n", Folder.c_str());
  return 0;
}

// Runs Script from the project with Arguments and Environment added, its
// output into Log; true when it ends with exit code 0.
bool RunLogged(const fs::path& Script, const std::vector<std::string>& Arguments,
               const std::vector<std::pair<std::string, std::string>>& Environment, const fs::path& Log) {
  // The child sends its output to Log and replaces itself with the script; the parent only waits
  // for it.
  const pid_t Child = fork();
  if (Child < 0) return false;
  if (Child == 0) {
    const int Out = open(Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // 127 is a non-zero exit, so a log that cannot be opened makes RunLogged return false.
    if (Out < 0) _exit(127);
    dup2(Out, STDOUT_FILENO);
    dup2(Out, STDERR_FILENO);
    // Set in the child only, so the tool's own environment stays as it was.
    for (const auto& [Name, Value] : Environment) setenv(Name.c_str(), Value.c_str(), 1);
    std::vector<char*> Argv = {const_cast<char*>(Script.c_str())};
    for (const std::string& Each : Arguments) Argv.push_back(const_cast<char*>(Each.c_str()));
    Argv.push_back(nullptr);
    // execv does not search PATH, so Script must be a path to an executable; it returns only on
    // failure.
    execv(Script.c_str(), Argv.data());
    _exit(127);
  }
  int Status = 0;
  // Retries the wait when a signal interrupts it.
  while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
  }
  // A script killed by a signal counts as failed, just like a non-zero exit.
  return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

// The folder OUT becomes: put together beside it, then swapped in whole.
bool Assemble(const fs::path& Staging, const fs::path& Built, const issuefile::Issue& Data, bool Web) {
  std::error_code Error;
  // Cleared first, so nothing left from an earlier failed run ends up in OUT.
  fs::remove_all(Staging, Error);
  fs::create_directories(Staging, Error);
  // The reader, its data file and each companion by its last name only, all taken from the build's
  // issue folder.
  std::vector<std::string> Names = {"lantern", "LANTERN3.DAT"};
  for (const std::string& Each : Data.Companions) Names.push_back(fs::path(Each).filename());
  for (const std::string& Name : Names) {
    fs::copy(Built / "issue" / Name, Staging / Name, fs::copy_options::overwrite_existing, Error);
    // Stops at the first failed copy.
    if (Error) return false;
  }
  // The web folder is copied only with --web; without it the result rests on the last copy.
  if (Web) fs::copy(Built / "web", Staging / "web", fs::copy_options::recursive, Error);
  return !Error;
}

int Build(const fs::path& Folder, const fs::path& Out, bool Web, fs::path BuildFolder) {
  // The full check comes first; on any fault OUT is not touched.
  const issuefile::Loaded Issue = issuefile::CheckIssue(Folder);
  if (!Clean(Issue)) {
    Say("the issue has faults; " + Out.string() + " is left as it was");
    return 1;
  }
  const fs::path Project = LANTERN_SOURCE_DIR;
  // By default, an OUT of issues/june builds in build-issues/june inside the project.
  if (BuildFolder.empty()) BuildFolder = Project / "build-issues" / fs::absolute(Out).lexically_normal().filename();
  // Made absolute so that fs::relative below can express it from the project's top.
  BuildFolder = fs::absolute(BuildFolder).lexically_normal();
  std::error_code Error;
  fs::create_directories(BuildFolder, Error);
  const fs::path Log = BuildFolder / "lantern-issue.log";
  // The scripts take the build folder from the project's top and pass the
  // CMake arguments on as they are, split at spaces.
  const char* Given = std::getenv("LANTERN_CMAKE_ARGS");
  // Whatever the caller set in LANTERN_CMAKE_ARGS is kept, and the issue's absolute folder is
  // added after it.
  const std::string CmakeArguments =
      std::string(Given ? Given : "") + " -DLANTERN_ISSUE_SOURCE=" + fs::absolute(Folder).lexically_normal().string();
  Say("building in " + BuildFolder.string() + " (log: lantern-issue.log there)");
  // The web build runs web.sh with "build"; otherwise setup.sh runs with "reader".
  const bool Built = RunLogged(
      Project / "scripts" / (Web ? "web.sh" : "setup.sh"), {Web ? "build" : "reader"},
      {{"LANTERN_BUILD_DIR", fs::relative(BuildFolder, Project).string()}, {"LANTERN_CMAKE_ARGS", CmakeArguments}},
      Log);
  // Staged beside OUT, under a hidden name such as ".june.partial", so the swap below is a rename
  // within one folder.
  const fs::path Staging = Out.parent_path() / ("." + Out.filename().string() + ".partial");
  // Any failure removes the staging folder and leaves OUT as it was.
  if (!Built || !Assemble(Staging, BuildFolder, Issue.Data, Web)) {
    fs::remove_all(Staging, Error);
    Say(std::string(Built ? "cannot put the issue together" : "the build failed") + "; see " + Log.string());
    Say(Out.string() + " is left as it was");
    return 1;
  }
  const fs::path Old = Out.parent_path() / ("." + Out.filename().string() + ".old");
  // A stale .old folder is removed first, so the previous OUT can be renamed to that name.
  fs::remove_all(Old, Error);
  if (fs::exists(Out)) fs::rename(Out, Old, Error);
  fs::rename(Staging, Out, Error);
  // If the first rename worked and the second failed, the previous OUT is left under its .old
  // name.
  if (Error) {
    Say("cannot put " + Out.string() + " in place: " + Error.message());
    return 1;
  }
  // The previous OUT is deleted only after the new one is in place.
  fs::remove_all(Old, Error);
  std::printf("lantern-issue: the issue reads in %s\n", Out.c_str());
  return 0;
}

}  // namespace

int main(int Count, char** Arguments) {
  // The program's own name is skipped.
  std::vector<std::string_view> Words(Arguments + 1, Arguments + Count);
  if (Words.empty()) return UsageError("which step: new, check, preview or build?");
  const std::string_view Step = Words.front();
  // Help is recognised only as the first word.
  if (Step == "--help" || Step == "-h") {
    std::fputs(Usage.data(), stdout);
    return 0;
  }
  bool Web = false;
  fs::path BuildFolder;
  std::vector<std::string_view> Paths;
  // Options may appear anywhere after the step. --web and --build-dir= apply only to build, and
  // any other word starting with a dash is a usage error.
  for (std::size_t Index = 1; Index < Words.size(); ++Index) {
    const std::string_view Word = Words[Index];
    if (Step == "build" && Word == "--web")
      Web = true;
    else if (Step == "build" && Word.starts_with("--build-dir="))
      BuildFolder = Word.substr(12);
    else if (Word.starts_with("-"))
      return UsageError("unknown option " + std::string(Word));
    else
      Paths.push_back(Word);
  }
  // new and check take DIR; preview and build take DIR OUT.
  const std::size_t Wanted = Step == "new" || Step == "check" ? 1 : 2;
  if (Step != "new" && Step != "check" && Step != "preview" && Step != "build")
    return UsageError("unknown step " + std::string(Step));
  // Too many or too few paths is a usage error, which exits with 2.
  if (Paths.size() != Wanted) return UsageError(std::string(Step) + " takes " + (Wanted == 1 ? "DIR" : "DIR OUT"));
  if (Step == "new") return New(Paths[0]);
  if (Step == "check") return Check(Paths[0]);
  if (Step == "preview") return preview::Preview(Paths[0], Paths[1]);
  return Build(Paths[0], Paths[1], Web, BuildFolder);
}
