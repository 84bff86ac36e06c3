// Screens, palettes and frame comparison shared by the rasteriser's tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/Display.h"
#include "display/vga/Vga.h"

namespace vgatest {

// Cell i shows character i mod 256 in attribute Attributes[i / 256], so every
// character appears once in each of the first seven attributes.
display::ScreenImage EveryCharacter(std::initializer_list<std::uint8_t> Attributes);

// A screen of one character in one attribute.
display::ScreenImage Filled(std::uint8_t Character, std::uint8_t Attribute);

// The nine screens of the issue as the build converts them, with their names.
std::vector<std::pair<std::string, display::ScreenImage>> IssueScreens();

// The DAC as the console sets it up at start-up.
display::DacPalette StartupDac();

// Frames are large, so they live on the heap in the tests.
std::unique_ptr<vga::Frame> NewFrame();

// Empty when the frames agree; otherwise the count of differing pixels and the
// first one, with its cell, character and attribute on Screen.
std::string Differences(const vga::Frame& Expected, const vga::Frame& Actual, const display::ScreenImage& Screen);

}  // namespace vgatest
