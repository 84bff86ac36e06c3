// Whole files for tests: a failure throws, so that no test goes on with
// content it did not mean to have.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace support {

std::string ReadFile(const std::filesystem::path& Path);
// Creates or truncates Path.
void WriteFile(const std::filesystem::path& Path, std::string_view Content);
// Whether anything, a dangling link too, has this name.
bool Exists(const std::filesystem::path& Path);

}  // namespace support
