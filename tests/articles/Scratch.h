// The temporary directory a reading test works in: made the current directory
// for the test and removed with everything in it afterwards.
#pragma once

#include "tests/support/Files.h"
#include "tests/support/TempDirectory.h"

namespace scratch {

struct Directory : support::TempDirectory {
  Directory() : TempDirectory(true) {}
};

using support::Exists;
using support::WriteFile;

}  // namespace scratch
