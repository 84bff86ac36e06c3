// The rasteriser against the card's picture drawn another way: every glyph
// straight from the font file by FreeType (nine columns, as the font draws
// them), and the rules of colour text mode written out one pixel at a time.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Glyphs.h"
#include "display/headless/Headless.h"
#include "display/vga/Vga.h"
#include "tests/display/vga/VgaScreens.h"
#include "tests/support/AllocationCounter.h"

namespace {

using Dots = std::array<std::array<bool, vga::CellWidth>, vga::CellHeight>;

// The font file's glyphs in code page 437 order, each in its 9x16 cell with
// the baseline 12 lines down.
const std::array<Dots, 256>& FontCells() {
  // Loaded once, on the first call; a FreeType failure throws and fails the test.
  static const std::array<Dots, 256> Cells = [] {
    std::array<Dots, 256> Loaded{};
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
    // A pixel size of 16 matches the cell height.
    if (FT_Init_FreeType(&Library) != 0 || FT_New_Face(Library, LANTERN_VGA_FONT, 0, &Face) != 0 ||
        FT_Set_Pixel_Sizes(Face, 0, 16) != 0)
      throw std::runtime_error("cannot load " LANTERN_VGA_FONT);
    for (int Character = 0; Character < 256; ++Character) {
      // The font is indexed by Unicode, so each code page byte goes through GlyphOf first.
      if (FT_Load_Char(Face, core::GlyphOf(static_cast<std::uint8_t>(Character)),
                       FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
        throw std::runtime_error("cannot render glyph " + std::to_string(Character));
      // A mono bitmap holds one bit per dot, most significant bit first, with rows pitch bytes
      // apart; dot Column is bit 7-Column%8 of byte Column/8.
      const FT_Bitmap& Bitmap = Face->glyph->bitmap;
      for (unsigned Row = 0; Row < Bitmap.rows; ++Row)
        for (unsigned Column = 0; Column < Bitmap.width; ++Column)
          if ((Bitmap.buffer[Row * static_cast<unsigned>(Bitmap.pitch) + Column / 8] >> (7 - Column % 8)) & 1)
            Loaded[static_cast<std::size_t>(Character)]
                  [static_cast<std::size_t>(12 - Face->glyph->bitmap_top + static_cast<int>(Row))]
                  [static_cast<std::size_t>(Face->glyph->bitmap_left + static_cast<int>(Column))] = true;
    }
    FT_Done_Face(Face);
    FT_Done_FreeType(Library);
    return Loaded;
  }();
  return Cells;
}

// Widens 6 bits to 8 by repeating the top two bits below: 63 gives 255, 50 gives 203, 0 gives 0.
std::uint32_t Channel(std::uint8_t Six) { return Six * 4u + Six / 16u; }

std::uint32_t PixelOf(const display::PaletteEntry& Entry) {
  // The top byte is an opaque alpha, as the frames hold it.
  return 0xFF000000u | Channel(Entry.Red) << 16 | Channel(Entry.Green) << 8 | Channel(Entry.Blue);
}

// Colour text mode, pixel by pixel: the glyph's dot in the foreground, else the
// background (three bits; bit 7 blinks); a blinking character in its hidden
// phase shows no dots; the cursor fills lines 13 and 14 of its cell with the
// foreground; a colour is a palette register's DAC entry.
void DrawReference(const vga::TextModeState& State, vga::Frame& Out) {
  for (int Y = 0; Y < vga::FrameHeight; ++Y) {
    for (int X = 0; X < vga::FrameWidth; ++X) {
      std::uint32_t& Pixel = Out[static_cast<std::size_t>(Y * vga::FrameWidth + X)];
      // Blanking wins over every other state, the cursor included.
      if (State.DisplayBlank) {
        Pixel = 0xFF000000u;
        continue;
      }
      const int Column = X / 9 + 1, Row = Y / 16 + 1, Dot = X % 9, Line = Y % 16;
      const std::size_t Cell = static_cast<std::size_t>((Row - 1) * 80 + Column - 1) * 2;
      const std::uint8_t Character = (*State.Screen)[Cell], Attribute = (*State.Screen)[Cell + 1];
      bool Ink = FontCells()[Character][static_cast<std::size_t>(Line)][static_cast<std::size_t>(Dot)];
      // Attribute bit 7 blinks; in the hidden phase the cell shows background only.
      if (Attribute >= 0x80 && !State.BlinkVisible) Ink = false;
      // Tested after the blink, so the cursor shows even on a hidden blinking cell. A column or
      // row outside the screen never matches, so no cursor is drawn.
      if (State.CursorShown && State.CursorVisible && Column == State.CursorColumn && Row == State.CursorRow &&
          (Line == 13 || Line == 14))
        Ink = true;
      // The foreground is the low four bits and the background bits 4 to 6: 9Eh gives 14 on 1.
      const int Colour = Ink ? Attribute % 16 : Attribute / 16 % 8;
      // A colour number picks a palette register, and the register's value picks the DAC entry.
      Pixel = PixelOf((*State.Dac)[State.PaletteRegisters[static_cast<std::size_t>(Colour)]]);
    }
  }
}

class Rasteriser : public ::testing::Test {
 protected:
  // Rasterises State and draws the reference; both must agree on every pixel.
  void ExpectExact(const std::string& Name, const vga::TextModeState& State) {
    vga::Rasterise(State, *Actual);
    DrawReference(State, *Expected);
    EXPECT_EQ(vgatest::Differences(*Expected, *Actual, *State.Screen), "") << Name;
  }

  // Only the pointers are set, and every other field keeps TextModeState's default. The Dac
  // pointer refers to the fixture member, so edits to Dac reach every later state.
  vga::TextModeState On(const display::ScreenImage& Screen) {
    vga::TextModeState State;
    State.Screen = &Screen;
    State.Dac = &Dac;
    return State;
  }

  display::DacPalette Dac = vgatest::StartupDac();
  std::unique_ptr<vga::Frame> Actual = vgatest::NewFrame(), Expected = vgatest::NewFrame();
};

// Eight attributes cycle every 256 cells, but 2000 cells hold only 7.8 cycles, so 00h covers cells
// 1792 to 1999 only.
const display::ScreenImage AllCharacters = vgatest::EveryCharacter({0x07, 0x1E, 0x4F, 0x70, 0x8E, 0xF1, 0x0C, 0x00});

TEST_F(Rasteriser, EveryCharacterInEachAttributeAndBlinkPhase) {
  // 8Eh and F1h blink, so the two phases draw those cells differently.
  for (const bool Visible : {true, false}) {
    vga::TextModeState State = On(AllCharacters);
    State.BlinkVisible = Visible;
    ExpectExact(Visible ? "blink shown" : "blink hidden", State);
  }
}

TEST_F(Rasteriser, TheIssueScreens) {
  const auto Screens = vgatest::IssueScreens();
  ASSERT_EQ(Screens.size(), 9u);
  for (const auto& [Name, Screen] : Screens) ExpectExact(Name, On(Screen));
}

TEST_F(Rasteriser, TheCursor) {
  struct Case {
    const char* Name;
    bool Shown, Visible, BlinkVisible;
    int Column, Row;
  };
  // The last three cases place the cursor off the screen, where nothing is drawn.
  const Case Cases[] = {
      {"top left", true, true, true, 1, 1},
      {"bottom right", true, true, true, 80, 25},
      {"on a descender", true, true, true, 24, 2},              // 'g' in 07h
      {"on a hidden blinking cell", true, true, false, 8, 15},  // 'g' in 8Eh
      {"on a line-drawing cell", true, true, true, 37, 3},      // C4h in 07h
      {"in its hidden phase", true, false, true, 40, 12},
      {"shape hidden", false, true, true, 40, 12},
      {"column 0", true, true, true, 0, 5},
      {"column 81", true, true, true, 81, 5},
      {"row 26", true, true, true, 1, 26},
  };
  for (const Case& Each : Cases) {
    vga::TextModeState State = On(AllCharacters);
    State.CursorShown = Each.Shown;
    State.CursorVisible = Each.Visible;
    State.BlinkVisible = Each.BlinkVisible;
    State.CursorColumn = Each.Column;
    State.CursorRow = Each.Row;
    ExpectExact(Each.Name, State);
  }
}

TEST_F(Rasteriser, ColoursComeThroughThePaletteRegistersAndTheDac) {
  display::ScreenImage Menu{};
  for (const auto& [Name, Screen] : vgatest::IssueScreens())
    if (Name == "menu") Menu = Screen;
  // Half way through a fade-out and through a fade-in of entries 0-127.
  const display::DacPalette Full = Dac;
  for (const bool FadingOut : {true, false}) {
    // Fading out subtracts 32 and clamps at 0; fading in caps at 32: 42 gives 10 out and 32 in.
    auto Half = [FadingOut](std::uint8_t Value) {
      return static_cast<std::uint8_t>(FadingOut ? (Value > 32 ? Value - 32 : 0) : (Value < 32 ? Value : 32));
    };
    for (std::size_t Index = 0; Index < 128; ++Index)
      Dac[Index] = {Half(Full[Index].Red), Half(Full[Index].Green), Half(Full[Index].Blue)};
    const std::string Name = FadingOut ? "half faded out" : "half faded in";
    ExpectExact(Name + ", menu", On(Menu));
    ExpectExact(Name + ", every character", On(AllCharacters));
  }
  // Every entry different, and the registers pointing elsewhere.
  for (int Index = 0; Index < 256; ++Index)
    Dac[static_cast<std::size_t>(Index)] = {static_cast<std::uint8_t>(Index % 64),
                                            static_cast<std::uint8_t>(63 - Index % 64),
                                            static_cast<std::uint8_t>(Index / 4)};
  vga::TextModeState State = On(AllCharacters);
  for (int Colour = 0; Colour < 16; ++Colour)
    State.PaletteRegisters[static_cast<std::size_t>(Colour)] = static_cast<std::uint8_t>(250 - Colour * 13);
  ExpectExact("rerouted registers", State);
}

TEST_F(Rasteriser, ABlankDisplayIsBlackWhateverItShows) {
  vga::TextModeState State = On(AllCharacters);
  State.DisplayBlank = true;
  State.CursorShown = true;
  ExpectExact("blank", State);
}

TEST_F(Rasteriser, TheNinthColumnRepeatsTheEighthOnlyForLineDrawingCharacters) {
  const display::ScreenImage Screen = vgatest::EveryCharacter({0x1E});
  vga::Rasterise(On(Screen), *Actual);
  // Attribute 1Eh has background 1, compared here with DAC entry 1 directly.
  const std::uint32_t Background = PixelOf(Dac[1]);
  for (int Cell = 0; Cell < 256; ++Cell) {
    // Only C0h to DFh copy dot 7 into the ninth column; every other character leaves it as
    // background.
    const bool Repeats = Cell >= 0xC0 && Cell <= 0xDF;
    for (int Line = 0; Line < vga::CellHeight; ++Line) {
      const std::size_t Eighth =
          vga::DotIndex(Cell % display::ScreenColumns + 1, Cell / display::ScreenColumns + 1, Line, 7);
      const std::uint32_t Expected = Repeats ? (*Actual)[Eighth] : Background;
      ASSERT_EQ((*Actual)[Eighth + 1], Expected) << "character " << Cell << ", line " << Line;
    }
  }
}

TEST_F(Rasteriser, AllocatesNothing) {
  vga::TextModeState State = On(AllCharacters);
  State.CursorShown = true;
  allocations::Watch Watch;
  // One full frame with the cursor shown, the path with the most cases.
  vga::Rasterise(State, *Actual);
  EXPECT_EQ(Watch.Made(), 0u);
}

TEST_F(Rasteriser, ConsoleTextModeReadsTheDisplayServices) {
  headless::StartConsole();
  display::WriteText("lantern");
  display::ShowCursor();
  display::SetDacEntry(3, 10, 20, 30);
  display::BlankDisplay();
  // 8/70 s in: the cursor is in its hidden phase, the blink still shown.
  const vga::TextModeState State = vga::ConsoleTextMode(120'000'000);
  EXPECT_EQ(State.Screen, &display::ScreenMemory());
  EXPECT_EQ(State.Dac, &display::Dac());
  EXPECT_EQ((*State.Dac)[3], (display::PaletteEntry{10, 20, 30}));
  // Entries left untouched keep the start-up value, 42 for light grey.
  EXPECT_EQ((*State.Dac)[7], (display::PaletteEntry{42, 42, 42}));
  EXPECT_EQ(State.PaletteRegisters, display::PaletteRegisters);
  EXPECT_TRUE(State.DisplayBlank);
  EXPECT_TRUE(State.CursorShown);
  EXPECT_FALSE(State.CursorVisible);
  EXPECT_TRUE(State.BlinkVisible);
  // Writing the seven letters of "lantern" from column 1 leaves the cursor at column 8.
  EXPECT_EQ(State.CursorColumn, 8);
  EXPECT_EQ(State.CursorRow, 1);
}

}  // namespace
