// The extractor at the head of the article archive. Run as "LANTERN3.EXE NAME",
// it finds the ZIP stored behind its own program image and writes the one
// member NAME into the current directory. It prints nothing when it succeeds;
// any failure is one line on standard error and a non-zero exit code.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Members.h"
#include "core/Files.h"

namespace extractor {
namespace {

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
  if (!core::WriteFully(File, Data.data(), Data.size())) {
    int Error = errno;
    close(File);
    unlink(Path.c_str());
    errno = Error;
    FailErrno(Name, "cannot write");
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
  MemberResult Member = ReadNamedMember(Zip, Name);
  if (!Member.Ok) Fail(Name, Member.Error);
  unzClose(Zip);
  WriteMember(Name, Member.Data);
  return 0;
}
