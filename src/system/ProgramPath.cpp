/*
 * Keeps the program's own path in a fixed buffer, read from /proc/self/exe on the first call
 * unless SetProgramPath named it first.
 */
#include "system/ProgramPath.h"

#include <limits.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace sys {
namespace {

struct OwnPath {
  std::array<char, PATH_MAX + 1> Path{};
  std::size_t Length = 0;
};

OwnPath Own;

}  // namespace

std::string_view ProgramPath() {
  // A zero length, after a failed readlink or an empty SetProgramPath, makes the next call read
  // the link again.
  if (Own.Length == 0) {
    ssize_t Length = ::readlink("/proc/self/exe", Own.Path.data(), Own.Path.size() - 1);
    if (Length > 0) Own.Length = static_cast<std::size_t>(Length);
  }
  return {Own.Path.data(), Own.Length};
}

void SetProgramPath(std::string_view Path) {
  Own.Length = Path.size() < Own.Path.size() ? Path.size() : Own.Path.size() - 1;
  std::memcpy(Own.Path.data(), Path.data(), Own.Length);
  Own.Path[Own.Length] = '\0';
}

}  // namespace sys
