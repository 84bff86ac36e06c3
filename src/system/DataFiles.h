// Finding the data files by name. The issue names them in upper case, as
// the case-blind file systems of its day stored them; a copy unpacked here may
// have them in any case, and this file system tells the two apart.
#pragma once

#include <string_view>

namespace sys {

// The name under which Name is found in the current directory: Name itself when
// such an entry exists, otherwise the one entry whose name equals it without
// regard to case, otherwise Name. The result is NUL-terminated and stays valid
// until the next call.
const char* FindDataFile(std::string_view Name);

}  // namespace sys
