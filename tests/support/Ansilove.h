// ansilove, the independent renderer the pictures are checked against: run on
// a file, its PNG read back as RGB.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace support {

struct RgbPicture {
  unsigned Width = 0;
  unsigned Height = 0;
  std::vector<unsigned char> Rgb;  // three bytes a pixel, row-major; empty when the run failed
  std::string Error;               // why it failed
};

// Runs the ansilove program at Ansilove with Options (quiet, as the checks
// want it) on File, writing Png, and reads Png back.
RgbPicture RenderWithAnsilove(std::string_view Ansilove, std::string_view Options, const std::filesystem::path& File,
                              const std::filesystem::path& Png);

}  // namespace support
