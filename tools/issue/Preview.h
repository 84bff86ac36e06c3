// Pictures of an issue as a VGA card shows it, without building the reader.
#pragma once

#include <filesystem>

namespace preview {

// Writes into Out the nine screens, the menu and the list with their bars and
// the first page of every text in the reader's frame as PNG files, the fade
// from the menu to the list as an animated GIF, and an index.html showing
// them all. Returns the exit code: 0 done, 1 faults in the issue or a failed write.
int Preview(const std::filesystem::path& Folder, const std::filesystem::path& Out);

}  // namespace preview
