#include "core/ReadingFiles.h"

#include <unistd.h>

#include <array>
#include <cstring>

namespace core {
namespace {

// The copy and the text; a text's name has at most 12 characters, but the
// copy's name as found on a case-blind match may be longer.
constexpr std::size_t FileRoom = 2;
constexpr std::size_t PathRoom = 256;

struct Held {
  std::array<std::array<char, PathRoom>, FileRoom> Paths{};
  std::size_t Count = 0;
};

Held Reading;

}  // namespace

void HoldReadingFile(std::string_view Path) {
  if (Reading.Count == FileRoom || Path.empty() || Path.size() >= PathRoom) return;
  for (std::size_t i = 0; i < Reading.Count; ++i)
    if (Path == Reading.Paths[i].data()) return;
  std::array<char, PathRoom>& Into = Reading.Paths[Reading.Count];
  std::memcpy(Into.data(), Path.data(), Path.size());
  Into[Path.size()] = '\0';
  ++Reading.Count;
}

void ReleaseReadingFiles() { Reading.Count = 0; }

void EraseReadingFiles() noexcept {
  for (std::size_t i = 0; i < Reading.Count; ++i) unlink(Reading.Paths[i].data());
  Reading.Count = 0;
}

}  // namespace core
