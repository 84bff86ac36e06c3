// What the archive tests share: a scratch directory, whole-file reads and
// writes, and running a program as a real child with its output captured.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/TempDirectory.h"

namespace archivetest {

using Scratch = support::TempDirectory;

using support::Exists;
using support::ReadFile;
using support::WriteFile;
// Bytes that vary, with CR LF, lone LF, 0x1A and zero bytes among them.
std::string Pattern(std::size_t Size);

struct ChildResult {
  int ExitCode = -1;  // -1 when it did not exit normally
  std::string Output;
  std::string Errors;
};
// Runs Arguments[0] (a path, not searched for) in Directory and waits for it.
ChildResult RunChild(const std::vector<std::string>& Arguments, const std::filesystem::path& Directory);

// Packs Texts (file paths) behind the built extractor into Archive with the
// packing tool.
void Pack(const std::filesystem::path& Archive, const std::vector<std::filesystem::path>& Texts);

}  // namespace archivetest
