// The rasteriser against a real peer: ansilove draws the same screens, saved as
// binary screen files, with its own 9-dot VGA font and its fixed 16 colours.
// Every pixel must agree, except in cells whose glyph the two fonts draw
// differently (listed below with the reason).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/vga/Vga.h"
#include "tests/display/vga/VgaScreens.h"
#include "tests/support/Ansilove.h"
#include "tests/support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;

// ansilove's colours for attribute colours 0-15.
constexpr std::array<std::uint32_t, 16> AnsiloveColours = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                                           0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                                           0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The card's 9-dot text mode replaces these glyphs with alternate shapes that
// use the eighth column; ansilove's font has the 8-dot shapes.
constexpr std::array<std::uint8_t, 21> NineDotAlternates = {0x1D, 0x30, 0x4D, 0x54, 0x56, 0x57, 0x58,
                                                            0x59, 0x5A, 0x6D, 0x76, 0x77, 0x78, 0x91,
                                                            0x9B, 0x9D, 0x9E, 0xAB, 0xAC, 0xE8, 0xED};
// ansilove's font draws these differently from the IBM VGA's in any mode: a
// solid bar for the broken one, other accents, cedillas, Greek letters and
// symbols, or the same shape a line higher or lower.
constexpr std::array<std::uint8_t, 26> AnsiloveFontDiffers = {0x60, 0x66, 0x7C, 0x7E, 0x80, 0x87, 0x8F, 0x90, 0x9F,
                                                              0xA6, 0xA7, 0xE0, 0xE2, 0xE4, 0xE5, 0xE6, 0xE7, 0xEA,
                                                              0xEE, 0xF1, 0xF5, 0xF6, 0xFA, 0xFC, 0xFD, 0xFE};

bool GlyphsDiffer(std::uint8_t Character) {
  return std::find(NineDotAlternates.begin(), NineDotAlternates.end(), Character) != NineDotAlternates.end() ||
         std::find(AnsiloveFontDiffers.begin(), AnsiloveFontDiffers.end(), Character) != AnsiloveFontDiffers.end();
}

class AnsiloveAgrees : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(ANSILOVE)) << "ansilove is not installed; scripts/setup.sh installs it";
  }

  // ansilove's rendering of Screen, each pixel mapped through its colour
  // number to the colour the start-up DAC gives that number.
  std::vector<std::uint32_t> Render(const std::string& Name, const display::ScreenImage& Screen) {
    const std::string Bin = Dir / (Name + ".bin"), Png = Dir / (Name + ".png");
    std::ofstream(Bin, std::ios::binary).write(reinterpret_cast<const char*>(Screen.data()), Screen.size());
    const support::RgbPicture Picture = support::RenderWithAnsilove(ANSILOVE, "-f 80x25 -b 9 -t bin -c 80", Bin, Png);
    const std::vector<unsigned char>& Rgb = Picture.Rgb;
    if (Picture.Width != vga::FrameWidth || Picture.Height != vga::FrameHeight || Rgb.empty()) {
      ADD_FAILURE() << Name << ": ansilove's picture is not a readable 720x400 PNG";
      return {};
    }
    std::vector<std::uint32_t> Mapped(Rgb.size() / 3);
    for (std::size_t Pixel = 0; Pixel < Mapped.size(); ++Pixel) {
      const std::uint32_t Colour =
          std::uint32_t{Rgb[Pixel * 3]} << 16 | std::uint32_t{Rgb[Pixel * 3 + 1]} << 8 | Rgb[Pixel * 3 + 2];
      const auto Number = std::find(AnsiloveColours.begin(), AnsiloveColours.end(), Colour);
      if (Number == AnsiloveColours.end()) {
        ADD_FAILURE() << Name << ": ansilove used a colour outside its palette";
        return {};
      }
      Mapped[Pixel] =
          vga::ColourOf(Dac[display::PaletteRegisters[static_cast<std::size_t>(Number - AnsiloveColours.begin())]]);
    }
    return Mapped;
  }

  // Both renderings of Screen agree outside the cells listed above; returns
  // how many cells were compared.
  int ExpectAgreement(const std::string& Name, const display::ScreenImage& Screen) {
    const std::vector<std::uint32_t> Peer = Render(Name, Screen);
    if (Peer.empty()) return 0;
    vga::TextModeState State;
    State.Screen = &Screen;
    State.Dac = &Dac;
    vga::Rasterise(State, *Frame);
    int Compared = 0;
    for (int Cell = 0; Cell < display::ScreenColumns * display::ScreenRows; ++Cell) {
      if (GlyphsDiffer(Screen[static_cast<std::size_t>(Cell) * 2])) continue;
      ++Compared;
      for (int Line = 0; Line < vga::CellHeight; ++Line) {
        for (int Dot = 0; Dot < vga::CellWidth; ++Dot) {
          const std::size_t Pixel =
              vga::DotIndex(Cell % display::ScreenColumns + 1, Cell / display::ScreenColumns + 1, Line, Dot);
          if (Peer[Pixel] == (*Frame)[Pixel]) continue;
          ADD_FAILURE() << Name << ": cell (" << Cell % 80 + 1 << ", " << Cell / 80 + 1 << ") holding "
                        << int{Screen[static_cast<std::size_t>(Cell) * 2]} << " differs at dot " << Dot << " of line "
                        << Line;
          return Compared;
        }
      }
    }
    return Compared;
  }

  support::TempDirectory Dir;
  display::DacPalette Dac = vgatest::StartupDac();
  std::unique_ptr<vga::Frame> Frame = vgatest::NewFrame();
};

// ansilove reads bit 7 as a bright background, so the attributes here do not blink.
TEST_F(AnsiloveAgrees, EveryCharacterInSeveralAttributes) {
  const int Compared =
      ExpectAgreement("characters", vgatest::EveryCharacter({0x07, 0x1E, 0x4F, 0x70, 0x0C, 0x62, 0x00}));
  EXPECT_GT(Compared, 1600);
}

TEST_F(AnsiloveAgrees, TheIssueScreens) {
  const auto Screens = vgatest::IssueScreens();
  ASSERT_EQ(Screens.size(), 9u);
  for (const auto& [Name, Screen] : Screens) EXPECT_GT(ExpectAgreement(Name, Screen), 1900) << Name;
}

}  // namespace
