// A temporary directory that a test works in: created with mkdtemp, made the
// current directory, and removed with everything in it afterwards.
#pragma once

#include <string>
#include <string_view>

namespace scratch {

class Directory {
 public:
  Directory();
  ~Directory();
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  const std::string& Path() const { return Root; }

 private:
  std::string Root;
  std::string Previous;
};

// Writes Content to Name in the current directory, replacing it.
void WriteFile(const std::string& Name, std::string_view Content);
bool Exists(const std::string& Name);
std::string ReadFile(const std::string& Name);

}  // namespace scratch
