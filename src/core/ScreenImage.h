// The 80x25 colour text screen as its memory holds it: 2000 cells of (code
// page 437 character, attribute), row-major. Every screen resource, save area
// and screen file has this form.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace core {

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;
constexpr int ScreenCells = ScreenColumns * ScreenRows;
constexpr int ScreenBytes = ScreenCells * 2;

using ScreenImage = std::array<std::uint8_t, ScreenBytes>;

// Where cell (Column, Row), both 1-based, starts: its character; the attribute follows.
constexpr std::size_t CellOffset(int Column, int Row) {
  return static_cast<std::size_t>(((Row - 1) * ScreenColumns + Column - 1) * 2);
}

}  // namespace core
