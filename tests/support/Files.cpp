/*
 * Wraps the core whole-file calls so that a failed read or write throws std::runtime_error with
 * the path and errno's text, and Exists uses lstat, so a link counts even when its target is
 * missing.
 */
#include "tests/support/Files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "core/Files.h"

namespace support {

std::string ReadFile(const std::filesystem::path& Path) {
  std::optional<std::string> Content = core::ReadWholeFile(Path);
  if (!Content) throw std::runtime_error("cannot read " + Path.string() + ": " + std::strerror(errno));
  return std::move(*Content);
}

void WriteFile(const std::filesystem::path& Path, std::string_view Content) {
  if (!core::WriteWholeFile(Path, Content))
    throw std::runtime_error("cannot write " + Path.string() + ": " + std::strerror(errno));
}

bool Exists(const std::filesystem::path& Path) {
  struct stat Status;
  return lstat(Path.c_str(), &Status) == 0;
}

}  // namespace support
