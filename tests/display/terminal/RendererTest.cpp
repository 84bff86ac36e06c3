/*
 * Tests the terminal renderer by feeding the escape-sequence frames from ComposeFrame into an
 * in-process libvterm screen, then reading back each cell's character and colours. Before each
 * test the fixture writes the 64 power-on DAC entries, unblanks the display, hides the cursor,
 * fills the screen with '.' in attribute 07h and selects true colour. Viewer is a member, so each
 * test starts with a fresh 25x80 terminal. ComposeFrame keeps what it last produced: a second
 * frame of an unchanged screen is empty, so frames after the first carry only differences. Its
 * argument is the blink phase, true showing blinking glyphs.
 */
#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "core/Glyphs.h"
#include "core/ScreenImage.h"
#include "display/Dac.h"
#include "display/Display.h"
#include "display/Platform.h"
#include "display/terminal/Renderer.h"
#include "display/terminal/Terminal.h"
#include "tests/support/AllocationCounter.h"

namespace {

using terminal::ColourDepth;
using terminal::ComposeFrame;

// libvterm as the terminal, fed the frames in-process.
struct Viewer {
  // libvterm takes rows then columns, giving the 25 by 80 text screen.
  VTerm* Vt = vterm_new(25, 80);
  VTermScreen* Screen = nullptr;
  Viewer() {
    // Frames are UTF-8, so each glyph arrives as the Unicode character GlyphOf gives it.
    vterm_set_utf8(Vt, 1);
    Screen = vterm_obtain_screen(Vt);
    vterm_screen_reset(Screen, 1);
  }
  ~Viewer() { vterm_free(Vt); }
  void Show(std::string_view Frame) { vterm_input_write(Vt, Frame.data(), Frame.size()); }
  // Column and row are 1-based; VTermPos is 0-based and row-first, so both are swapped and lowered
  // by one.
  VTermScreenCell At(int Column, int Row) const {
    VTermScreenCell Cell{};
    vterm_screen_get_cell(Screen, VTermPos{Row - 1, Column - 1}, &Cell);
    return Cell;
  }
  // Indexed colours, as the 256 and 16 colour depths send them, go through libvterm's palette
  // first, so every depth compares as packed 0xRRGGBB.
  std::uint32_t Rgb(VTermColor Colour) const {
    vterm_screen_convert_color_to_rgb(Screen, &Colour);
    return (std::uint32_t{Colour.rgb.red} << 16) | (std::uint32_t{Colour.rgb.green} << 8) | Colour.rgb.blue;
  }
};

// The VGA's colour text palette in the DAC, a known screen, the renderer reset.
class RendererTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::UseBackend(terminal::Backend);  // chosen, not started: the renderer alone is tested
    const display::DacPalette PowerOn = display::PowerOnDac();
    // Rewritten in every SetUp because the tests fade or overwrite entries in the global DAC.
    for (int i = 0; i < 64; ++i) {
      const display::PaletteEntry Entry = PowerOn[static_cast<std::size_t>(i)];
      display::SetDacEntry(static_cast<std::uint8_t>(i), Entry.Red, Entry.Green, Entry.Blue);
    }
    display::UnblankDisplay();
    display::HideCursor();
    Fill('.', 0x07);
    terminal::SetColourDepth(ColourDepth::TrueColour);
  }
  static void Fill(std::uint8_t Glyph, std::uint8_t Attribute) {
    // 2000 cells is 80 by 25; i=81 gives column 2, row 2.
    for (int i = 0; i < 2000; ++i) Put(i % 80 + 1, i / 80 + 1, Glyph, Attribute);
  }
  static void Put(int Column, int Row, std::uint8_t Glyph, std::uint8_t Attribute) {
    // The glyph byte sits at the cell's offset and the attribute byte after it, as the i*2 reads
    // below assume.
    const std::size_t Index = core::CellOffset(Column, Row);
    display::ScreenMemory()[Index] = Glyph;
    display::ScreenMemory()[Index + 1] = Attribute;
  }
  static std::uint32_t ExpectedRgb(std::uint8_t Colour) {
    return display::RgbOf(display::Dac()[display::PaletteRegisters[Colour]]);
  }
  Viewer View;
};

TEST_F(RendererTest, EveryCellShowsItsGlyphAndDacColours) {
  // The glyph wraps through every byte value, and i*7%128 keeps bit 7 clear, so no cell blinks.
  for (int i = 0; i < 2000; ++i)
    Put(i % 80 + 1, i / 80 + 1, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 7 % 128));
  View.Show(ComposeFrame(true));
  // Mid-fade: every entry at an odd intermediate value.
  for (int i = 0; i < 64; ++i) {
    display::PaletteEntry Entry = display::GetDacEntry(static_cast<std::uint8_t>(i));
    // Lowers each 6-bit channel by 17 and clamps at 0: 42 becomes 25, and 10 becomes 0.
    auto Down = [](std::uint8_t v) { return static_cast<std::uint8_t>(v > 17 ? v - 17 : 0); };
    display::SetDacEntry(static_cast<std::uint8_t>(i), Down(Entry.Red), Down(Entry.Green), Down(Entry.Blue));
  }
  // This frame carries only the recoloured cells, so the checks also prove it lands correctly on
  // the first one.
  View.Show(ComposeFrame(true));
  for (int i = 0; i < 2000; ++i) {
    int Column = i % 80 + 1, Row = i / 80 + 1;
    std::uint8_t Glyph = display::ScreenMemory()[static_cast<std::size_t>(i * 2)];
    std::uint8_t Attribute = display::ScreenMemory()[static_cast<std::size_t>(i * 2 + 1)];
    VTermScreenCell Cell = View.At(Column, Row);
    // libvterm reports a cell holding nothing as 0, which is read as a space.
    char32_t Shown = Cell.chars[0] == 0 ? U' ' : Cell.chars[0];
    ASSERT_EQ(Shown, core::GlyphOf(Glyph)) << Column << "," << Row;
    // The foreground is left unchecked for glyphs 0, space and FFh, and the background for full
    // block DBh.
    bool Ink = Glyph != 0 && Glyph != ' ' && Glyph != 0xFF;
    if (Ink) {
      ASSERT_EQ(View.Rgb(Cell.fg), ExpectedRgb(Attribute & 15)) << Column << "," << Row;
    }
    if (Glyph != 0xDB) {
      // The background is the attribute's bits 4 to 6; bit 7 is not part of the colour.
      ASSERT_EQ(View.Rgb(Cell.bg), ExpectedRgb((Attribute >> 4) & 7)) << Column << "," << Row;
    }
  }
}

TEST_F(RendererTest, OnlyWhatChangedIsSent) {
  // Two colours side by side: 'a' in colour 4, 'b' in colour 2.
  for (int i = 0; i < 2000; ++i) Put(i % 80 + 1, i / 80 + 1, i % 2 ? 'a' : 'b', i % 2 ? 0x04 : 0x02);
  View.Show(ComposeFrame(true));
  EXPECT_TRUE(ComposeFrame(true).empty()) << "an unchanged screen sends nothing";

  // Only colour 4 is routed to this entry, so exactly the 1000 'a' cells are resent and no 'b'
  // cell is.
  display::SetDacEntry(display::PaletteRegisters[4], 50, 10, 10);
  std::string Frame(ComposeFrame(true));
  EXPECT_EQ(std::count(Frame.begin(), Frame.end(), 'a'), 1000);
  EXPECT_EQ(std::count(Frame.begin(), Frame.end(), 'b'), 0);
  // One colour for all of them: it is sent once.
  EXPECT_EQ(Frame.find("38;2;"), Frame.rfind("38;2;"));
  View.Show(Frame);
  EXPECT_EQ(View.Rgb(View.At(2, 1).fg), 0xCB2828u);  // 50 widens to 203, as the rasteriser widens it

  // A DAC entry no colour routes to changes nothing shown.
  display::SetDacEntry(40, 63, 63, 63);
  EXPECT_TRUE(ComposeFrame(true).empty());
}

TEST_F(RendererTest, BlinkingGlyphsVanishInTheOffPhaseAndBlankingShowsBlack) {
  // The '.'/07h screen has no attribute with bit 7 set; a single such cell changes the answer.
  EXPECT_FALSE(terminal::ScreenHasBlink());
  // 9Eh: bit 7 blinks, background 1, foreground 14.
  Put(5, 3, 'X', 0x9E);  // blinking yellow on blue
  EXPECT_TRUE(terminal::ScreenHasBlink());
  View.Show(ComposeFrame(true));
  EXPECT_EQ(View.Rgb(View.At(5, 3).fg), ExpectedRgb(14));
  View.Show(ComposeFrame(false));
  // In the off phase the glyph takes the background colour, so foreground and background both read
  // as colour 1.
  EXPECT_EQ(View.Rgb(View.At(5, 3).fg), ExpectedRgb(1));
  EXPECT_EQ(View.Rgb(View.At(5, 3).bg), ExpectedRgb(1));

  display::BlankDisplay();
  // The cursor is turned on so the check also shows that it does not appear through the blanking.
  display::ShowCursor();
  View.Show(ComposeFrame(true));
  for (int Row = 1; Row <= 25; ++Row) {
    for (int Column = 1; Column <= 80; ++Column) {
      VTermScreenCell Cell = View.At(Column, Row);
      ASSERT_TRUE(Cell.chars[0] == 0 || Cell.chars[0] == ' ');
      ASSERT_EQ(View.Rgb(Cell.bg), 0u);
    }
  }
  display::UnblankDisplay();
  // Unblanking resends the hidden cells, so 'X' returns.
  View.Show(ComposeFrame(true));
  EXPECT_EQ(View.At(5, 3).chars[0], U'X');
}

TEST_F(RendererTest, PoorerDepthsShowTheNearestColoursAndNoneUsesReverse) {
  // Pure black maps to cube index 16 rather than palette entry 0, and white to 231.
  EXPECT_EQ(terminal::Nearest256(0x000000), 16);
  EXPECT_EQ(terminal::Nearest256(0xFFFFFF), 231);
  EXPECT_EQ(terminal::Nearest256(0x5F87AF), 67);
  EXPECT_EQ(terminal::Nearest256(0x808080), 244);
  EXPECT_EQ(terminal::Nearest16(0xAA5500), 3);
  EXPECT_EQ(terminal::Nearest16(0x5555FF), 12);

  Put(1, 1, 'L', 0x70);  // a lightbar: black on light grey
  Put(2, 1, 'n', 0x07);
  terminal::SetColourDepth(ColourDepth::Palette256);
  std::string Frame(ComposeFrame(true));
  EXPECT_EQ(Frame.find("38;2;"), std::string::npos);
  EXPECT_NE(Frame.find("48;5;248"), std::string::npos);  // light grey 170: grey 168 beats cube 175
  terminal::SetColourDepth(ColourDepth::Ansi16);
  Frame = ComposeFrame(true);
  // At 16 colours the lightbar becomes SGR 30;47, black on white, with no extended colour.
  EXPECT_NE(Frame.find("\x1b[30;47m"), std::string::npos);
  EXPECT_EQ(Frame.find("38;"), std::string::npos);

  terminal::SetColourDepth(ColourDepth::None);
  View.Show(ComposeFrame(true));
  // With no colours, the light-background lightbar is drawn in reverse video and the 07h cell is
  // not.
  EXPECT_TRUE(View.At(1, 1).attrs.reverse);
  EXPECT_FALSE(View.At(2, 1).attrs.reverse);
  // Faded to black, nothing is seen.
  for (int i = 0; i < 64; ++i) display::SetDacEntry(static_cast<std::uint8_t>(i), 0, 0, 0);
  View.Show(ComposeFrame(true));
  // With every entry black the glyphs are replaced by spaces.
  EXPECT_EQ(View.At(1, 1).chars[0], U' ');
  EXPECT_EQ(View.At(2, 1).chars[0], U' ');
}

TEST_F(RendererTest, FramesAllocateNothing) {
  // The first full frame is composed before the watch starts; only the 64 later frames are
  // counted, each after a one-step fade and in alternating blink phases.
  View.Show(ComposeFrame(true));
  allocations::Watch Watch;
  for (int Step = 0; Step < 64; ++Step) {
    for (int i = 0; i < 64; ++i) {
      display::PaletteEntry Entry = display::GetDacEntry(static_cast<std::uint8_t>(i));
      display::SetDacEntry(static_cast<std::uint8_t>(i), Entry.Red > 0 ? Entry.Red - 1 : 0,
                           Entry.Green > 0 ? Entry.Green - 1 : 0, Entry.Blue > 0 ? Entry.Blue - 1 : 0);
    }
    ComposeFrame(Step % 2 == 0);
  }
  EXPECT_EQ(Watch.Made(), 0u);
}

}  // namespace
