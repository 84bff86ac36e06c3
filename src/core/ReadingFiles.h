// The files that exist only while an article is read: the archive's copy that
// ran as the extractor and the text it pulled out. Leaving the reader erases
// them; so does a hang-up (the terminal gone, the window closed), after which
// nobody is left to leave the reader. Ctrl-Break and the run-time error report
// leave them, as they leave everything.
#pragma once

#include <string_view>

namespace core {

// Path (relative to the current directory) is one of the reading's files from
// now on; a path longer than the room kept for it is not held.
void HoldReadingFile(std::string_view Path);
// The reading is over and its files are gone.
void ReleaseReadingFiles();
// Erases the files held; nothing but unlink, so a signal's way out may call it.
void EraseReadingFiles() noexcept;

}  // namespace core
