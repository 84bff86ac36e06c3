// Kept apart from the transfers on open files, so that a program that links
// only those (the extractor, which every reading copies) carries nothing more.
#include "core/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace core {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& Path) {
  const int File = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (File < 0) return std::nullopt;
  std::string Content;
  char Block[65536];
  ssize_t Got = 0;
  while ((Got = ReadFully(File, Block, sizeof Block)) > 0) Content.append(Block, static_cast<std::size_t>(Got));
  const int Error = errno;
  close(File);
  if (Got < 0) {
    errno = Error;
    return std::nullopt;
  }
  return Content;
}

bool WriteWholeFile(const std::filesystem::path& Path, std::string_view Content, mode_t Mode) {
  const int File = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, Mode);
  if (File < 0) return false;
  const bool Written = WriteFully(File, Content.data(), Content.size());
  const int Error = errno;
  if (close(File) != 0 || !Written) {
    if (!Written) errno = Error;
    return false;
  }
  return true;
}

std::filesystem::path PartialName(const std::filesystem::path& Path) {
  std::filesystem::path Partial = Path;
  Partial += ".part";
  return Partial;
}

bool PutInPlace(const std::filesystem::path& Path) {
  const std::filesystem::path Partial = PartialName(Path);
  if (std::rename(Partial.c_str(), Path.c_str()) == 0) return true;
  const int Error = errno;
  unlink(Partial.c_str());
  errno = Error;
  return false;
}

bool ReplaceFile(const std::filesystem::path& Path, std::string_view Content, mode_t Mode) {
  const std::filesystem::path Partial = PartialName(Path);
  unlink(Partial.c_str());  // a leftover keeps its own mode through a truncating open
  if (!WriteWholeFile(Partial, Content, Mode)) {
    const int Error = errno;
    unlink(Partial.c_str());
    errno = Error;
    return false;
  }
  return PutInPlace(Path);
}

}  // namespace core
