/*
 * Writes one named member of the ZIP archive found in OwnFile into the current directory. Extract
 * checks the arguments and the name, ReadNamedMember finds, checks and inflates the member, and
 * WriteMember puts it on disk only once all of it is in memory. Every failure goes through Run,
 * which says one prefixed line and gives exit code 1.
 */
#include "articles/extractor/Extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "articles/extractor/Members.h"
#include "core/Files.h"

namespace extractor {
namespace {

// Say must be set before Fail is called; Extract sets it right after making the Run.
struct Run {
  std::string Program = "extractor";
  MessageSink Say = nullptr;

  // One line, "PROGRAM: NAME: WHY"; the exit code of a failed run.
  int Fail(std::string_view Name, std::string_view Why) const {
    std::string Line = Program + ": ";
    if (!Name.empty()) Line.append(Name).append(": ");
    Line.append(Why);
    Say(Line);
    return 1;
  }

  int FailErrno(std::string_view Name, std::string_view What, int Error) const {
    return Fail(Name, std::string(What) + ": " + std::strerror(Error));
  }
};

// Replaces a plain file of that name; never writes through a link or into
// anything that is not a plain file. 0, or the exit code of the failure.
int WriteMember(const Run& This, std::string_view Name, const std::vector<unsigned char>& Data) {
  std::string Path(Name);
  struct stat Present;
  // lstat looks at a link itself rather than at its target; only ENOENT means nothing has the name
  // yet.
  if (lstat(Path.c_str(), &Present) == 0) {
    if (!S_ISREG(Present.st_mode)) return This.Fail(Name, "refused: something that is not a plain file has this name");
    if (unlink(Path.c_str()) != 0) return This.FailErrno(Name, "cannot remove the old file", errno);
  } else if (errno != ENOENT) {
    return This.FailErrno(Name, "cannot look at the target", errno);
  }
  // O_EXCL and O_NOFOLLOW make creation fail if anything took the name after the unlink, instead
  // of writing into it.
  int File = open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (File < 0) return This.FailErrno(Name, "cannot create", errno);
  if (!core::WriteFully(File, Data.data(), Data.size())) {
    // errno is kept before close and unlink can change it, and the half-written file is removed so
    // nothing is left behind.
    int Error = errno;
    close(File);
    unlink(Path.c_str());
    return This.FailErrno(Name, "cannot write", Error);
  }
  if (close(File) != 0) {
    int Error = errno;
    unlink(Path.c_str());
    return This.FailErrno(Name, "cannot write", Error);
  }
  return 0;
}

}  // namespace

int Extract(int Count, const char* const* Arguments, const char* OwnFile, MessageSink Say) {
  Run This;
  This.Say = Say;
  // The messages' prefix is the last path part, so "/tmp/r/READ" gives "READ"; an empty name keeps
  // "extractor".
  if (Count > 0 && Arguments[0][0] != '\0') {
    std::string_view Invoked = Arguments[0];
    std::size_t Slash = Invoked.rfind('/');
    This.Program = std::string(Slash == std::string_view::npos ? Invoked : Invoked.substr(Slash + 1));
  }
  if (Count != 2) return This.Fail("", "usage: NAME, the one text to write into the current directory");
  std::string_view Name = Arguments[1];
  if (!PlainName(Name)) return This.Fail(Name, "refused: only a plain file name in the current directory is accepted");

  unzFile Zip = unzOpen64(OwnFile);
  if (Zip == nullptr) return This.Fail(Name, "no archive found behind the program");
  MemberResult Member = ReadNamedMember(Zip, Name);
  // Closed before the result is looked at, so the archive is closed on every way out that follows.
  unzClose(Zip);
  if (!Member.Ok) return This.Fail(Name, Member.Error);
  return WriteMember(This, Name, Member.Data);
}

}  // namespace extractor
