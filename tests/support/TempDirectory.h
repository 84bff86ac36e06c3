// A fresh directory for a test's files, made by mkdtemp and removed with all
// it holds when the object goes. With Enter set, the test works inside it
// until then.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace support {

class TempDirectory {
 public:
  explicit TempDirectory(bool Enter = false);
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& Path() const { return Root; }
  std::string operator/(std::string_view Name) const { return (Root / Name).string(); }

 private:
  std::filesystem::path Root;
  std::filesystem::path Before;
};

}  // namespace support
