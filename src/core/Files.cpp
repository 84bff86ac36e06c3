/*
 * Loops read and write until Count bytes are moved, retrying whenever a signal interrupts a call.
 */
#include "core/Files.h"

#include <unistd.h>

#include <cerrno>

namespace core {

ssize_t ReadFully(int File, void* Into, std::size_t Count) {
  auto* Bytes = static_cast<char*>(Into);
  std::size_t Done = 0;
  while (Done < Count) {
    const ssize_t Got = read(File, Bytes + Done, Count - Done);
    if (Got < 0 && errno == EINTR) continue;
    if (Got < 0) return -1;
    // End of file: the shorter count returned tells the caller.
    if (Got == 0) break;
    Done += static_cast<std::size_t>(Got);
  }
  return static_cast<ssize_t>(Done);
}

bool WriteFully(int File, const void* Bytes, std::size_t Count) {
  const auto* From = static_cast<const char*>(Bytes);
  std::size_t Done = 0;
  while (Done < Count) {
    const ssize_t Put = write(File, From + Done, Count - Done);
    if (Put < 0 && errno == EINTR) continue;
    if (Put < 0) return false;
    // A write that takes nothing would loop forever, so it fails as if the file were full.
    if (Put == 0) {
      errno = ENOSPC;
      return false;
    }
    Done += static_cast<std::size_t>(Put);
  }
  return true;
}

}  // namespace core
