#include "system/IssueFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "system/DataFiles.h"
#include "system/ProgramPath.h"

namespace sys {
namespace {

// Where an installed issue lies, relative to the program's folder (bin/).
constexpr std::string_view InstalledIssue = "/../share/lantern";
// Working folders are named so that a later reader can tell them from anything
// else in a shared temporary folder.
constexpr std::string_view FolderPrefix = "lantern-reading-";
constexpr std::string_view FolderTemplate = "lantern-reading-XXXXXX";
constexpr int MakeAttempts = 4;

struct WorkingFolder {
  std::array<char, PATH_MAX> Issue{};
  std::array<char, PATH_MAX> Path{};
  // Held open (and locked) for the reader's life: the lock tells a later
  // reader's sweep that the folder is in use.
  int Folder = -1;
};

WorkingFolder Work;

[[noreturn]] void Fail(const char* What, const char* Where) {
  std::fprintf(stderr, "lantern: cannot %s %s: %s\n", What, Where, std::strerror(errno));
  std::exit(1);
}

bool AnyIssueFileHere() {
  for (std::string_view Name : IssueFileNames) {
    struct stat Entry {};
    if (fstatat(AT_FDCWD, FindDataFile(Name), &Entry, AT_SYMLINK_NOFOLLOW) == 0) return true;
  }
  return false;
}

// The installed issue beside the program, when it holds the archive.
bool FindInstalledIssue() {
  std::string_view Program = ProgramPath();
  std::size_t Slash = Program.rfind('/');
  if (Slash == std::string_view::npos) return false;
  std::array<char, PATH_MAX> Joined{};
  int Length = std::snprintf(Joined.data(), Joined.size(), "%.*s%.*s", static_cast<int>(Slash), Program.data(),
                             static_cast<int>(InstalledIssue.size()), InstalledIssue.data());
  if (Length <= 0 || static_cast<std::size_t>(Length) >= Joined.size()) return false;
  if (realpath(Joined.data(), Work.Issue.data()) == nullptr) return false;
  int Issue = open(Work.Issue.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Issue < 0) return false;
  struct stat Archive {};
  bool Found = fstatat(Issue, IssueFileNames[0].data(), &Archive, 0) == 0 && S_ISREG(Archive.st_mode);
  close(Issue);
  return Found;
}

// XDG_RUNTIME_DIR when it is what the base directory rules promise, a folder
// of the user's alone; otherwise TMPDIR or /tmp, where mkdtemp's private
// folder is safe beside other users' files.
const char* ChooseBase() {
  const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat Entry {};
  if (Runtime != nullptr && Runtime[0] == '/' && stat(Runtime, &Entry) == 0 && S_ISDIR(Entry.st_mode) &&
      Entry.st_uid == geteuid() && (Entry.st_mode & 077) == 0)
    return Runtime;
  const char* Temporary = std::getenv("TMPDIR");
  if (Temporary != nullptr && Temporary[0] == '/') return Temporary;
  return "/tmp";
}

// A listing of the folder open as Folder, on a descriptor of its own so that
// Folder stays open; null when it cannot be read.
DIR* ListingOf(int Folder) {
  int Listed = openat(Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Listed < 0) return nullptr;
  DIR* Listing = fdopendir(Listed);
  if (Listing == nullptr) close(Listed);
  return Listing;
}

// Empties the folder open as Folder. Links are removed, never followed, so
// nothing outside the folder is touched.
void RemoveContents(int Folder) {
  DIR* Listing = ListingOf(Folder);
  if (Listing == nullptr) return;
  while (const dirent* Entry = readdir(Listing)) {
    const char* Name = Entry->d_name;
    if (std::strcmp(Name, ".") == 0 || std::strcmp(Name, "..") == 0) continue;
    if (unlinkat(Folder, Name, 0) == 0 || (errno != EISDIR && errno != EPERM)) continue;
    int Inner = openat(Folder, Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (Inner < 0) continue;
    RemoveContents(Inner);
    close(Inner);
    unlinkat(Folder, Name, AT_REMOVEDIR);
  }
  closedir(Listing);
}

// Removes the working folders of readers whose reader and watcher are both
// gone (killed outright): a folder is taken only when it is the user's, still
// holds its link to the archive, and nobody holds its lock.
void SweepStaleFolders(int Base) {
  DIR* Listing = ListingOf(Base);
  if (Listing == nullptr) return;
  while (const dirent* Entry = readdir(Listing)) {
    std::string_view Name = Entry->d_name;
    if (!Name.starts_with(FolderPrefix) || Name.size() != FolderTemplate.size()) continue;
    int Folder = openat(Base, Entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (Folder < 0) continue;
    struct stat Owner {
    }, Archive{};
    if (fstat(Folder, &Owner) == 0 && Owner.st_uid == geteuid() &&
        fstatat(Folder, IssueFileNames[0].data(), &Archive, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(Archive.st_mode) &&
        flock(Folder, LOCK_EX | LOCK_NB) == 0) {
      RemoveContents(Folder);
      unlinkat(Base, Entry->d_name, AT_REMOVEDIR);
    }
    close(Folder);
  }
  closedir(Listing);
}

// Makes and locks a fresh folder in Base; its name is left in Work.Path.
int MakeFolder(const char* Base, int BaseFolder) {
  for (int Attempt = 0; Attempt < MakeAttempts; ++Attempt) {
    int Length = std::snprintf(Work.Path.data(), Work.Path.size(), "%s/%s", Base, FolderTemplate.data());
    if (Length <= 0 || static_cast<std::size_t>(Length) >= Work.Path.size()) {
      errno = ENAMETOOLONG;
      Fail("make a working folder in", Base);
    }
    if (mkdtemp(Work.Path.data()) == nullptr) Fail("make a working folder in", Base);
    const char* Name = std::strrchr(Work.Path.data(), '/') + 1;
    int Folder = openat(BaseFolder, Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (Folder < 0) Fail("open", Work.Path.data());
    // Another reader's sweep may have taken the folder before the lock did;
    // then it is gone (no links left) and another is made.
    struct stat Made {};
    if (flock(Folder, LOCK_EX | LOCK_NB) == 0 && fstat(Folder, &Made) == 0 && Made.st_nlink > 0) {
      if (Made.st_uid != geteuid() || (Made.st_mode & 077) != 0) {
        errno = EPERM;
        Fail("trust", Work.Path.data());
      }
      return Folder;
    }
    close(Folder);
  }
  errno = EAGAIN;
  Fail("make a working folder in", Base);
}

// Starts the watcher: a process of its own session (so a hang-up of the
// terminal does not reach it) that waits for the reader's end of a pipe to
// close, which happens however the reader ends, even by SIGKILL, and then
// removes the folder. The removal runs there and not in a signal handler.
void StartWatcher(int BaseFolder, int Folder) {
  int Pipe[2];
  if (pipe2(Pipe, O_CLOEXEC) != 0) Fail("watch", Work.Path.data());
  pid_t Watcher = fork();
  if (Watcher < 0) Fail("watch", Work.Path.data());
  if (Watcher == 0) {
    close(Pipe[1]);
    setsid();
    // The terminal stays the reader's alone: its end is seen when the reader's is.
    int Null = open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int Standard = 0; Standard <= 2; ++Standard) dup2(Null, Standard);
    char Byte;
    for (ssize_t Got = 1; Got != 0;) {
      Got = read(Pipe[0], &Byte, 1);
      if (Got < 0 && errno != EINTR) break;
    }
    RemoveContents(Folder);
    unlinkat(BaseFolder, std::strrchr(Work.Path.data(), '/') + 1, AT_REMOVEDIR);
    _exit(0);
  }
  close(Pipe[0]);
  // Pipe[1] stays open in the reader until it ends; the programs it starts
  // do not inherit it.
}

}  // namespace

void EnterIssueFolder() {
  if (AnyIssueFileHere() || !FindInstalledIssue()) return;
  const char* Base = ChooseBase();
  int BaseFolder = open(Base, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (BaseFolder < 0) Fail("open", Base);
  SweepStaleFolders(BaseFolder);
  Work.Folder = MakeFolder(Base, BaseFolder);
  for (std::string_view Name : IssueFileNames) {
    std::array<char, PATH_MAX> Target{};
    int Length = std::snprintf(Target.data(), Target.size(), "%s/%s", Work.Issue.data(), Name.data());
    if (Length <= 0 || static_cast<std::size_t>(Length) >= Target.size() ||
        symlinkat(Target.data(), Work.Folder, Name.data()) != 0) {
      RemoveContents(Work.Folder);
      rmdir(Work.Path.data());
      Fail("link the issue into", Work.Path.data());
    }
  }
  StartWatcher(BaseFolder, Work.Folder);
  close(BaseFolder);
  if (fchdir(Work.Folder) != 0) Fail("enter", Work.Path.data());
}

}  // namespace sys
