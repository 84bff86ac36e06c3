// Names of the data files on a file system that, unlike the original,
// tells upper from lower case.
#pragma once

#include <string_view>

namespace sys {

// The name under which Name is found in the current directory: Name itself when
// such an entry exists, otherwise the one entry whose name equals it without
// regard to case, otherwise Name. The result is NUL-terminated and stays valid
// until the next call.
const char* FindDataFile(std::string_view Name);

}  // namespace sys
