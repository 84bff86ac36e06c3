// Where the running program's own file is: the resource store reads the
// screens behind the program image from it.
#pragma once

#include <string_view>

namespace sys {

// The full path of the program's own file: the one set last, or the file the
// system started (/proc/self/exe).
std::string_view ProgramPath();

// Names the program's file where the system cannot: the page's in-memory file
// system, or a test's program built in a temporary folder.
void SetProgramPath(std::string_view Path);

}  // namespace sys
