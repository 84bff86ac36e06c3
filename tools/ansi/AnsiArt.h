// Reads ANSI art the way ANSI editors write it (code page 437 bytes, SGR
// colours, cursor moves, a SAUCE record) into an 80x25 text-mode screen image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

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
  int Width = 0;  // TInfo1: character columns, 0 when unset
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

}  // namespace ansi
