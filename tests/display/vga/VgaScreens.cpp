/*
 * Builds the inputs and reports for the rasteriser tests: synthetic screens, the issue screens
 * read from the comma-separated paths in LANTERN_SCREEN_IMAGES, the start-up DAC taken after
 * resetting the headless display and initialising the console, heap frames, and a text summary of
 * pixel differences. StartupDac changes the global display state.
 */
#include "tests/display/vga/VgaScreens.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "display/headless/Headless.h"

namespace vgatest {

display::ScreenImage EveryCharacter(std::initializer_list<std::uint8_t> Attributes) {
  const std::vector<std::uint8_t> Cycle(Attributes);
  display::ScreenImage Screen{};
  for (std::size_t Cell = 0; Cell < Screen.size() / 2; ++Cell) {
    Screen[Cell * 2] = static_cast<std::uint8_t>(Cell % 256);
    // The attribute changes every 256 cells, so cell 300 takes the second attribute.
    Screen[Cell * 2 + 1] = Cycle[(Cell / 256) % Cycle.size()];
  }
  return Screen;
}

display::ScreenImage Filled(std::uint8_t Character, std::uint8_t Attribute) {
  display::ScreenImage Screen{};
  for (std::size_t Cell = 0; Cell < Screen.size() / 2; ++Cell) {
    Screen[Cell * 2] = Character;
    Screen[Cell * 2 + 1] = Attribute;
  }
  return Screen;
}

std::vector<std::pair<std::string, display::ScreenImage>> IssueScreens() {
  std::vector<std::pair<std::string, display::ScreenImage>> Screens;
  std::stringstream List(LANTERN_SCREEN_IMAGES);
  for (std::string Path; std::getline(List, Path, ',');) {
    std::ifstream In(Path, std::ios::binary);
    display::ScreenImage Screen{};
    In.read(reinterpret_cast<char*>(Screen.data()), static_cast<std::streamsize>(Screen.size()));
    // A file shorter than a screen image throws rather than leaving the rest of it zero.
    if (In.gcount() != static_cast<std::streamsize>(Screen.size())) throw std::runtime_error("cannot read " + Path);
    // The name is the file name without directory or extension: "a/b/menu.bin" gives "menu".
    const std::size_t Slash = Path.find_last_of('/'), Dot = Path.find_last_of('.');
    Screens.emplace_back(Path.substr(Slash + 1, Dot - Slash - 1), Screen);
  }
  return Screens;
}

display::DacPalette StartupDac() {
  headless::Reset();
  display::InitConsole();
  return display::Dac();
}

std::unique_ptr<vga::Frame> NewFrame() { return std::make_unique<vga::Frame>(); }

std::string Differences(const vga::Frame& Expected, const vga::Frame& Actual, const display::ScreenImage& Screen) {
  std::size_t Count = 0, First = 0;
  // Scanned from the end, so First ends as the lowest differing index while every difference is
  // counted.
  for (std::size_t Pixel = Expected.size(); Pixel-- > 0;) {
    if (Expected[Pixel] == Actual[Pixel]) continue;
    ++Count;
    First = Pixel;
  }
  if (Count == 0) return {};
  // The pixel index becomes x, y and then its 1-based cell for the report.
  const int X = static_cast<int>(First % vga::FrameWidth), Y = static_cast<int>(First / vga::FrameWidth);
  const int Column = X / vga::CellWidth + 1, Row = Y / vga::CellHeight + 1;
  const std::size_t Cell = static_cast<std::size_t>((Row - 1) * display::ScreenColumns + Column - 1);
  char Text[200];
  std::snprintf(Text, sizeof Text,
                "%zu pixels differ; the first at (%d, %d), dot %d of line %d in cell (%d, %d) holding %02Xh in "
                "attribute %02Xh: expected %08X, got %08X",
                Count, X, Y, X % vga::CellWidth, Y % vga::CellHeight, Column, Row, Screen[Cell * 2],
                Screen[Cell * 2 + 1], Expected[First], Actual[First]);
  return Text;
}

}  // namespace vgatest
