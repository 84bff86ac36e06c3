#include "system/DataFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "core/Text.h"

namespace sys {
namespace {

constexpr std::size_t NameCapacity = 256;  // NAME_MAX and its terminator

struct Lookup {
  std::array<char, NameCapacity> Found{};
  // getdents64 wants room for several records; aligned for the record headers.
  alignas(dirent64) std::array<char, 4096> Entries{};
};

Lookup Names;

void Keep(std::string_view Name) {
  std::size_t Length = Name.size() < NameCapacity ? Name.size() : NameCapacity - 1;
  std::memcpy(Names.Found.data(), Name.data(), Length);
  Names.Found[Length] = '\0';
}

}  // namespace

const char* FindDataFile(std::string_view Name) {
  Keep(Name);
  struct stat Entry {};
  if (fstatat(AT_FDCWD, Names.Found.data(), &Entry, AT_SYMLINK_NOFOLLOW) == 0) return Names.Found.data();

  // The issue was made for a file system that ignores case; here the one entry
  // that matches without regard to case stands in. Should several match, the lowest in byte
  // order wins, so the choice does not hang on the directory's order.
  int Directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Directory < 0) return Names.Found.data();
  std::array<char, NameCapacity> Best{};
  bool Matched = false;
  for (;;) {
    // Typed as records: one C library takes any pointer, another only records.
    ssize_t Got = getdents64(Directory, reinterpret_cast<dirent64*>(Names.Entries.data()), Names.Entries.size());
    if (Got <= 0) break;
    for (ssize_t At = 0; At < Got;) {
      const auto* Record = reinterpret_cast<const dirent64*>(Names.Entries.data() + At);
      At += Record->d_reclen;
      std::string_view Candidate(Record->d_name);
      if (!core::SameNameIgnoringCase(Candidate, Name) || Candidate.size() >= NameCapacity) continue;
      if (Matched && Candidate >= std::string_view(Best.data())) continue;
      std::memcpy(Best.data(), Candidate.data(), Candidate.size());
      Best[Candidate.size()] = '\0';
      Matched = true;
    }
  }
  close(Directory);
  if (Matched) Names.Found = Best;
  return Names.Found.data();
}

}  // namespace sys
