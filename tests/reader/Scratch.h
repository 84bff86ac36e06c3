// A temporary directory that a test works in: created with mkdtemp, made the
// current directory, and removed with everything in it afterwards.
#pragma once

#include <string>
#include <string_view>

#include "tests/support/TempDirectory.h"

namespace scratch {

// The directory a test works in.
struct Directory : support::TempDirectory {
  Directory() : TempDirectory(true) {}
};

// Writes Content to Name in the current directory, replacing it.
void WriteFile(const std::string& Name, std::string_view Content);
bool Exists(const std::string& Name);
std::string ReadFile(const std::string& Name);

}  // namespace scratch
