// Program files with screens behind them, made by the resource-appending tool
// in a temporary directory, for the tests of the store and of the program flow.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TempDirectory.h"

namespace fixture {

using Bytes = std::vector<std::uint8_t>;

using TempDir = support::TempDirectory;

// Runs a program with arguments and waits; its exit code, or -1.
int Run(const std::vector<std::string>& Arguments);

void WriteFile(const std::string& Path, const Bytes& Content);
Bytes ReadFile(const std::string& Path);

// Name in lower case, as names compare on the magazine's file system.
std::string Lower(std::string Name);
// The names of the entries in Directory, in lower case.
std::set<std::string> FilesIn(const std::string& Directory);

// Size bytes that differ from chunk to chunk and along each chunk.
Bytes Pattern(int Seed, std::size_t Size);

// A screen image whose every cell holds Character in attribute 07h.
Bytes ScreenOf(char Character);

// Screen resource Number (3 to 11) of a program file built as the is:
// the program image with the nine screens behind it.
Bytes ScreenOfProgram(const Bytes& Program, int Number);

// Writes Image and Chunks into Dir and has the tool join them into Dir/Name;
// returns the joined file's path.
std::string BuildProgram(const TempDir& Dir, const std::string& Name, const Bytes& Image,
                         const std::vector<Bytes>& Chunks);

}  // namespace fixture
