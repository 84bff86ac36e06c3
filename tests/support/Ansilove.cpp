/*
 * Runs the ansilove program through the shell on one file, then decodes the PNG it wrote into
 * packed RGB with libpng's simplified API; any failure returns a picture with Error set and no
 * pixels.
 */
#include "tests/support/Ansilove.h"

#include <png.h>

#include <cstdlib>

namespace support {

RgbPicture RenderWithAnsilove(std::string_view Ansilove, std::string_view Options, const std::filesystem::path& File,
                              const std::filesystem::path& Png) {
  RgbPicture Picture;
  // The paths are wrapped in single quotes for the shell, while Options goes in unquoted so that
  // it can carry several flags.
  const std::string Command = "'" + std::string(Ansilove) + "' -q " + std::string(Options) + " '" + File.string() +
                              "' -o '" + Png.string() + "' >/dev/null 2>&1";
  if (std::system(Command.c_str()) != 0) {
    Picture.Error = "ansilove failed on " + File.string();
    return Picture;
  }
  png_image Image{};
  Image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&Image, Png.c_str())) {
    Picture.Error = "cannot read " + Png.string() + ": " + Image.message;
    return Picture;
  }
  // Asking for PNG_FORMAT_RGB before finishing the read makes libpng convert any source format to
  // three bytes a pixel, so the buffer is width times height times three, and row stride 0 packs
  // the rows back to back.
  Image.format = PNG_FORMAT_RGB;
  Picture.Rgb.resize(PNG_IMAGE_SIZE(Image));
  if (!png_image_finish_read(&Image, nullptr, Picture.Rgb.data(), 0, nullptr)) {
    Picture.Rgb.clear();
    Picture.Error = "cannot decode " + Png.string() + ": " + Image.message;
    return Picture;
  }
  Picture.Width = Image.width;
  Picture.Height = Image.height;
  return Picture;
}

}  // namespace support
