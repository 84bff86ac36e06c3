#include "tests/support/TempDirectory.h"

#include <stdlib.h>

#include <stdexcept>

namespace support {

TempDirectory::TempDirectory(bool Enter) {
  std::string Template = (std::filesystem::temp_directory_path() / "lantern-XXXXXX").string();
  if (mkdtemp(Template.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  Root = Template;
  if (Enter) {
    Before = std::filesystem::current_path();
    std::filesystem::current_path(Root);
  }
}

TempDirectory::~TempDirectory() {
  std::error_code Ignored;
  if (!Before.empty()) std::filesystem::current_path(Before, Ignored);
  // A test may have taken its own rights away to make a write fail.
  std::filesystem::permissions(Root, std::filesystem::perms::owner_all, Ignored);
  std::filesystem::remove_all(Root, Ignored);
}

}  // namespace support
