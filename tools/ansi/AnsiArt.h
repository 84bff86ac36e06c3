// Reads ANSI art the way ANSI editors write it (code page 437 bytes, SGR
// colours, cursor moves, a SAUCE record) into an 80x25 text-mode screen image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/ScreenImage.h"

namespace ansi {

using core::ScreenColumns;
using core::ScreenImage;
using core::ScreenRows;
// A cell nothing was drawn on: a space in the colours SGR 0 gives.
inline constexpr std::uint8_t BlankAttribute = 0x07;

struct SauceRecord {
  bool Present = false;
  std::string Title;
  std::string Author;
  std::string Group;
  int DataType = 0;
  int FileType = 0;
  int Width = 0;   // TInfo1: character columns, 0 when unset
  int Height = 0;  // TInfo2: lines, 0 when unset
  int Comments = 0;
};

struct Conversion {
  bool Ok = false;
  std::size_t ErrorOffset = 0;  // byte offset in the file of what was rejected
  std::string Error;
  ScreenImage Image{};
  SauceRecord Sauce;
};

// Reads the SAUCE record from the last 128 bytes of a file, if there is one.
SauceRecord ReadSauce(std::span<const std::uint8_t> Bytes);

// Draws the art of one file onto a blank screen; stops at the first byte it
// does not understand and reports that byte's offset.
Conversion ConvertAnsi(std::span<const std::uint8_t> Bytes);

// Writes Screen as ANSI art an editor opens: SGR colours, the 80 cells of each
// row (the pen wraps at the edge), an end-of-file mark and a SAUCE record that
// says 80x25 and gives Title. Cells below 20h and 7Fh are written as spaces,
// which an ANSI editor would otherwise take as controls.
std::string ScreenToAnsi(const ScreenImage& Screen, std::string_view Title);

}  // namespace ansi
