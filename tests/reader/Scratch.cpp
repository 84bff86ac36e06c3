/*
 * Test helpers for files in the current directory: write a file whole, check that a name exists,
 * and read a file back byte for byte.
 */
#include "tests/reader/Scratch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace scratch {

void WriteFile(const std::string& Name, std::string_view Content) {
  std::ofstream Out(Name, std::ios::binary | std::ios::trunc);
  Out.write(Content.data(), static_cast<std::streamsize>(Content.size()));
  // The stream is checked after the write, so both a failed open and a short write throw.
  if (!Out) throw std::runtime_error("cannot write " + Name);
}

bool Exists(const std::string& Name) {
  struct stat Info;
  // lstat does not follow links, so a dangling symbolic link still counts as existing.
  return lstat(Name.c_str(), &Info) == 0;
}

std::string ReadFile(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  std::ostringstream Content;
  Content << In.rdbuf();
  return Content.str();
}

}  // namespace scratch
