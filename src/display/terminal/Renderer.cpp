#include "display/terminal/Renderer.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/Glyphs.h"
#include "core/Text.h"
#include "display/Dac.h"
#include "display/Display.h"

namespace terminal {
namespace {

using display::ScreenColumns;
using display::ScreenRows;
constexpr int ScreenCells = ScreenColumns * ScreenRows;
constexpr std::uint32_t UnknownColour = 0xFFFFFFFFu;

// What one terminal cell shows, or should show. Fg only counts where the glyph
// has ink, Bg only where the glyph leaves background visible; without colour
// only Reverse counts.
struct CellLook {
  std::uint32_t Fg = UnknownColour;
  std::uint32_t Bg = UnknownColour;
  std::uint8_t Glyph = 0;
  bool Reverse = false;
  bool NeedFg = false;
  bool NeedBg = false;
  bool Valid = false;
};

// What the terminal writes the next glyph with.
struct Pen {
  std::uint32_t Fg = UnknownColour;
  std::uint32_t Bg = UnknownColour;
  bool Reverse = false;
};

// A changed cell still to send, with the pen it must be written with reduced
// to the parts that count: each colour comes with a mask that is all ones
// where it counts and zero where it does not, so that the scans for the cells
// the pen shows right need no look at the glyph or the depth.
struct PendingCell {
  std::uint32_t Fg;
  std::uint32_t Bg;
  std::uint32_t FgMask;
  std::uint32_t BgMask;
  std::uint16_t Index;
  bool Reverse;
};

// The worst frame: every cell with both colours in 24-bit form plus a glyph,
// and a cursor position on every row, fits with room to spare.
constexpr std::size_t OutputCapacity = 1u << 17;

struct Renderer {
  ColourDepth Depth = ColourDepth::TrueColour;
  std::array<CellLook, ScreenCells> Shown{};
  bool NeedsClear = true;
  Pen Current;
  int Row = 0;  // the terminal's cursor, 1-based; 0 when unknown
  int Column = 0;
  int CursorVisible = -1;
  std::array<CellLook, ScreenCells> Wanted{};
  std::array<bool, ScreenCells> Done{};            // the terminal shows the wanted cell
  std::array<PendingCell, ScreenCells> Pending{};  // cells still to send, in screen order
  std::size_t PendingCount = 0;
  std::array<char, OutputCapacity> Out{};
  std::size_t Length = 0;
};

Renderer State;

void Put(std::string_view Bytes) {
  std::memcpy(State.Out.data() + State.Length, Bytes.data(), Bytes.size());
  State.Length += Bytes.size();
}

void PutChar(char Byte) { State.Out[State.Length++] = Byte; }

void PutNumber(unsigned Value) {
  const core::DecimalText Digits = core::Decimal(Value);
  Put(Digits.View());
}

constexpr int DigitCount(int Value) { return Value >= 100 ? 3 : Value >= 10 ? 2 : 1; }

// The VGA's own text colours in SGR order, the reference for 16-colour terminals.
// clang-format off
constexpr std::array<std::uint32_t, 16> AnsiColours = {
    0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
// clang-format on

int Distance(std::uint32_t A, std::uint32_t B) {
  int Red = static_cast<int>((A >> 16) & 0xFF) - static_cast<int>((B >> 16) & 0xFF);
  int Green = static_cast<int>((A >> 8) & 0xFF) - static_cast<int>((B >> 8) & 0xFF);
  int Blue = static_cast<int>(A & 0xFF) - static_cast<int>(B & 0xFF);
  return Red * Red * 2 + Green * Green * 4 + Blue * Blue * 3;
}

// The colour value a cell compares and the pen holds, in the depth's own terms.
std::uint32_t TerminalColour(std::uint32_t Rgb) {
  switch (State.Depth) {
    case ColourDepth::TrueColour:
      return Rgb;
    case ColourDepth::Palette256:
      return Nearest256(Rgb);
    case ColourDepth::Ansi16:
      return Nearest16(Rgb);
    case ColourDepth::None:
      return 0;
  }
  return 0;
}

int Luma(std::uint32_t Rgb) {
  return static_cast<int>(((Rgb >> 16) & 0xFF) * 3 + ((Rgb >> 8) & 0xFF) * 6 + (Rgb & 0xFF));
}

void PutColour(bool Foreground, std::uint32_t Colour) {
  switch (State.Depth) {
    case ColourDepth::TrueColour:
      Put(Foreground ? "38;2;" : "48;2;");
      PutNumber((Colour >> 16) & 0xFF);
      PutChar(';');
      PutNumber((Colour >> 8) & 0xFF);
      PutChar(';');
      PutNumber(Colour & 0xFF);
      break;
    case ColourDepth::Palette256:
      Put(Foreground ? "38;5;" : "48;5;");
      PutNumber(Colour);
      break;
    case ColourDepth::Ansi16:
      PutNumber((Colour < 8 ? (Foreground ? 30 : 40) : (Foreground ? 90 - 8 : 100 - 8)) + Colour);
      break;
    case ColourDepth::None:
      break;
  }
}

// Brings the pen to what Cell needs, sending only what differs.
void SetPen(const CellLook& Cell) {
  Pen& Now = State.Current;
  if (State.Depth == ColourDepth::None) {
    if (Now.Reverse != Cell.Reverse) {
      Put(Cell.Reverse ? "\x1b[7m" : "\x1b[27m");
      Now.Reverse = Cell.Reverse;
    }
    return;
  }
  bool SetFg = Cell.NeedFg && Now.Fg != Cell.Fg;
  bool SetBg = Cell.NeedBg && Now.Bg != Cell.Bg;
  if (!SetFg && !SetBg) return;
  Put("\x1b[");
  if (SetFg) PutColour(true, Cell.Fg);
  if (SetFg && SetBg) PutChar(';');
  if (SetBg) PutColour(false, Cell.Bg);
  PutChar('m');
  if (SetFg) Now.Fg = Cell.Fg;
  if (SetBg) Now.Bg = Cell.Bg;
}

// Whether writing Cell's glyph with the pen as it is shows Cell correctly.
inline bool PenFits(const CellLook& Cell) {
  const Pen& Now = State.Current;
  if (State.Depth == ColourDepth::None) return Now.Reverse == Cell.Reverse;
  return (!Cell.NeedFg || Now.Fg == Cell.Fg) && (!Cell.NeedBg || Now.Bg == Cell.Bg);
}

// The same question for a pending cell, on its masks.
inline bool PenFits(const PendingCell& Cell) {
  const Pen& Now = State.Current;
  return ((Cell.Fg ^ Now.Fg) & Cell.FgMask) == 0 && ((Cell.Bg ^ Now.Bg) & Cell.BgMask) == 0 &&
         Cell.Reverse == Now.Reverse;
}

void PutGlyph(std::uint8_t Character) {
  const core::GlyphBytes& Glyph = core::Utf8Of(Character);
  for (std::uint8_t i = 0; i < Glyph.Length; ++i) PutChar(Glyph.Bytes[i]);
}

// Writes the wanted glyph of cell Index (at the cursor) with the pen as it
// is; the cursor then moves right, but stays in column 80 since autowrap is off.
void PutCell(int Index) {
  const CellLook& Cell = State.Wanted[static_cast<std::size_t>(Index)];
  bool Fits = PenFits(Cell);
  PutGlyph(Cell.Glyph);
  CellLook& Shown = State.Shown[static_cast<std::size_t>(Index)];
  Shown = Cell;
  Shown.Fg = State.Current.Fg;
  Shown.Bg = State.Current.Bg;
  Shown.Reverse = State.Current.Reverse;
  State.Done[static_cast<std::size_t>(Index)] = Fits;
  if (State.Column < ScreenColumns) ++State.Column;
}

int CellIndex(int Column, int Row) { return (Row - 1) * ScreenColumns + Column - 1; }

// The cursor moves, each with what it costs in bytes.

// ESC [ row ; column H, with the parts that are 1 left out.
int AbsoluteCost(int Column, int Row) {
  if (Row == 1 && Column == 1) return 3;
  return 3 + DigitCount(Row) + (Column > 1 ? 1 + DigitCount(Column) : 0);
}

// ESC [ count C, the count left out when it is 1.
int ForwardCost(int Count) { return Count == 1 ? 3 : 3 + DigitCount(Count); }

// CR, a LF for each row down, and a step forward to the column.
int DownCost(int Lines, int Column) { return 1 + Lines + (Column > 1 ? ForwardCost(Column - 1) : 0); }

// The glyph bytes of the Gap cells from First, or INT_MAX when one of them may
// not be written now: it must be shown right by the pen, or be still to send anyway.
int RewriteCost(int First, int Gap) {
  int Bytes = 0;
  for (int i = First; i < First + Gap; ++i) {
    const CellLook& Cell = State.Wanted[static_cast<std::size_t>(i)];
    if (!PenFits(Cell) && State.Done[static_cast<std::size_t>(i)]) return INT_MAX;
    Bytes += core::Utf8Of(Cell.Glyph).Length;
  }
  return Bytes;
}

// Past this many cells a rewrite never beats a step forward.
constexpr int MostRewritten = 4;
// Past this many rows line feeds never beat an absolute position.
constexpr int MostLineFeeds = 3;

void PutCursorForward(int Count) {
  Put("\x1b[");
  if (Count > 1) PutNumber(static_cast<unsigned>(Count));
  PutChar('C');
}

// Moves the terminal's cursor to (Column, Row) by the cheapest move that
// applies, tried in this order. MayRewrite allows writing cells on the way.
void MoveTo(int Column, int Row, bool MayRewrite) {
  // Already there.
  if (State.Row == Row && State.Column == Column) return;
  const int Absolute = AbsoluteCost(Column, Row);
  if (State.Row == Row && Column > State.Column) {
    const int Gap = Column - State.Column;
    const int First = CellIndex(State.Column, Row);
    // A few cells ahead: writing them again is shorter than any jump.
    if (MayRewrite && Gap <= MostRewritten) {
      const int Rewrite = RewriteCost(First, Gap);
      if (Rewrite <= ForwardCost(Gap) && Rewrite <= Absolute) {
        for (int i = First; i < First + Gap; ++i) PutCell(i);
        return;
      }
    }
    // Further ahead on the row: a step forward.
    if (ForwardCost(Gap) < Absolute) {
      PutCursorForward(Gap);
      State.Column = Column;
      return;
    }
  }
  // A few rows down: back to the margin, line feeds, a step forward.
  const int Lines = Row - State.Row;
  if (State.Row > 0 && Lines > 0 && Lines <= MostLineFeeds && DownCost(Lines, Column) < Absolute) {
    PutChar('\r');
    for (int i = 0; i < Lines; ++i) PutChar('\n');
    if (Column > 1) PutCursorForward(Column - 1);
    State.Row = Row;
    State.Column = Column;
    return;
  }
  // Back to the start of the row: a carriage return, one byte.
  if (State.Row == Row && Column == 1) {
    PutChar('\r');
    State.Column = 1;
    return;
  }
  // Anywhere else: the absolute position.
  Put("\x1b[");
  if (Row > 1 || Column > 1) PutNumber(static_cast<unsigned>(Row));
  if (Column > 1) {
    PutChar(';');
    PutNumber(static_cast<unsigned>(Column));
  }
  PutChar('H');
  State.Row = Row;
  State.Column = Column;
}

bool HasInk(std::uint8_t Character) { return Character != 0x00 && Character != 0x20 && Character != 0xFF; }

// Step 1: when what the terminal shows is unknown, clears it in its default
// colours and takes autowrap away, so that cell (80, 25) never scrolls; every
// cell, the pen and the cursor are then to be set again.
void ClearTerminal() {
  Put(ClearWithoutWrap);
  for (CellLook& Cell : State.Shown) Cell.Valid = false;
  State.Current = Pen{};
  State.Row = State.Column = 1;
  State.CursorVisible = -1;
  State.NeedsClear = false;
}

// Step 2: works out what every cell should show, from screen memory through
// the palette registers and the DAC as this terminal shows colours, and lists
// the cells where the terminal shows something else.
void ListChangedCells(bool BlinkOn) {
  std::array<std::uint32_t, 16> Colour{};
  std::array<std::uint32_t, 16> Rgb{};
  for (std::size_t i = 0; i < 16; ++i) {
    Rgb[i] = display::RgbOf(display::Dac()[display::PaletteRegisters[i]]);
    Colour[i] = TerminalColour(Rgb[i]);
  }
  const bool Blank = display::DisplayBlank();
  const std::uint32_t Black = TerminalColour(0);
  const bool Mono = State.Depth == ColourDepth::None;
  const display::ScreenImage& Screen = display::ScreenMemory();

  State.PendingCount = 0;
  for (int Index = 0; Index < ScreenCells; ++Index) {
    auto Cell = static_cast<std::size_t>(Index);
    CellLook& Want = State.Wanted[Cell];
    std::uint8_t Glyph = Screen[Cell * 2];
    std::uint8_t Attribute = Screen[Cell * 2 + 1];
    Want.Reverse = false;
    if (Blank) {
      Glyph = ' ';
      Want.Fg = Want.Bg = Black;
    } else {
      std::size_t Fore = Attribute & 0x0F;
      std::size_t Back = (Attribute >> 4) & 0x07;
      // A blinking cell's glyph vanishes into its background in the off phase.
      if ((Attribute & 0x80) != 0 && !BlinkOn) Fore = Back;
      Want.Fg = Colour[Fore];
      Want.Bg = Colour[Back];
      if (Mono) {
        // Without colour only light on dark or its reverse is left; a glyph
        // in its own background colour (faded to black, blinked off) is not seen.
        if (Rgb[Fore] == Rgb[Back]) Glyph = ' ';
        Want.Reverse = Luma(Rgb[Back]) > Luma(Rgb[Fore]);
        Want.Fg = Want.Bg = 0;
      }
    }
    Want.Glyph = Glyph;
    Want.NeedFg = HasInk(Glyph);
    Want.NeedBg = Glyph != 0xDB;
    Want.Valid = true;
    const CellLook& Now = State.Shown[Cell];
    bool Differs = !Now.Valid || Now.Glyph != Glyph || Now.Reverse != Want.Reverse ||
                   (Want.NeedFg && Now.Fg != Want.Fg) || (Want.NeedBg && Now.Bg != Want.Bg);
    State.Done[Cell] = !Differs;
    if (Differs) {
      State.Pending[State.PendingCount++] = {Want.Fg,
                                             Want.Bg,
                                             !Mono && Want.NeedFg ? ~0u : 0u,
                                             !Mono && Want.NeedBg ? ~0u : 0u,
                                             static_cast<std::uint16_t>(Index),
                                             Want.Reverse};
    }
  }
}

// Step 3: sends the listed cells grouped by pen: every cell the pen shows
// right, in screen order, then the pen of the first cell left, and again. A
// jump of the cursor costs a few bytes, a 24-bit colour change twenty or more.
void SendChangedCells() {
  std::size_t Left = State.PendingCount;
  while (Left > 0) {
    std::size_t Kept = 0;
    for (std::size_t k = 0; k < Left; ++k) {
      const PendingCell& Cell = State.Pending[k];
      if (State.Done[Cell.Index]) continue;
      if (PenFits(Cell)) {
        MoveTo(Cell.Index % ScreenColumns + 1, Cell.Index / ScreenColumns + 1, true);
        PutCell(Cell.Index);
      } else {
        State.Pending[Kept++] = Cell;
      }
    }
    Left = Kept;
    for (std::size_t k = 0; k < Left; ++k) {
      if (!State.Done[State.Pending[k].Index]) {
        SetPen(State.Wanted[State.Pending[k].Index]);
        break;
      }
    }
  }
}

// Last, the cursor where the program has it, or hidden.
void PlaceCursor() {
  bool ShowCursor = display::CursorShown() && !display::DisplayBlank();
  if (ShowCursor) {
    MoveTo(display::CursorColumn(), display::CursorRow(), false);
    if (State.CursorVisible != 1) Put("\x1b[?25h");
  } else if (State.CursorVisible != 0) {
    Put("\x1b[?25l");
  }
  State.CursorVisible = ShowCursor;
}

}  // namespace

void SetColourDepth(ColourDepth Depth) {
  State.Depth = Depth;
  InvalidateFrame();
}

void InvalidateFrame() { State.NeedsClear = true; }

std::uint8_t Nearest256(std::uint32_t Rgb) {
  constexpr std::array<int, 6> Levels = {0, 95, 135, 175, 215, 255};
  auto Level = [&](int Value) {
    int Best = 0;
    for (int i = 1; i < 6; ++i) {
      if (std::abs(Levels[static_cast<std::size_t>(i)] - Value) <
          std::abs(Levels[static_cast<std::size_t>(Best)] - Value))
        Best = i;
    }
    return Best;
  };
  int Red = Level(static_cast<int>((Rgb >> 16) & 0xFF));
  int Green = Level(static_cast<int>((Rgb >> 8) & 0xFF));
  int Blue = Level(static_cast<int>(Rgb & 0xFF));
  std::uint32_t Cube = (static_cast<std::uint32_t>(Levels[static_cast<std::size_t>(Red)]) << 16) |
                       (static_cast<std::uint32_t>(Levels[static_cast<std::size_t>(Green)]) << 8) |
                       static_cast<std::uint32_t>(Levels[static_cast<std::size_t>(Blue)]);
  int Average = static_cast<int>(((Rgb >> 16) & 0xFF) + ((Rgb >> 8) & 0xFF) + (Rgb & 0xFF)) / 3;
  int GreyStep = Average < 8 ? 0 : Average > 238 ? 23 : (Average - 8 + 5) / 10;
  auto GreyValue = static_cast<std::uint32_t>(8 + GreyStep * 10);
  std::uint32_t Grey = (GreyValue << 16) | (GreyValue << 8) | GreyValue;
  if (Distance(Rgb, Grey) < Distance(Rgb, Cube)) return static_cast<std::uint8_t>(232 + GreyStep);
  return static_cast<std::uint8_t>(16 + Red * 36 + Green * 6 + Blue);
}

std::uint8_t Nearest16(std::uint32_t Rgb) {
  std::uint8_t Best = 0;
  for (std::uint8_t i = 1; i < 16; ++i) {
    if (Distance(Rgb, AnsiColours[i]) < Distance(Rgb, AnsiColours[Best])) Best = i;
  }
  return Best;
}

bool ScreenHasBlink() {
  const display::ScreenImage& Screen = display::ScreenMemory();
  for (int i = 0; i < ScreenCells; ++i) {
    if ((Screen[static_cast<std::size_t>(i * 2 + 1)] & 0x80) != 0 && HasInk(Screen[static_cast<std::size_t>(i * 2)])) {
      return true;
    }
  }
  return false;
}

std::string_view ComposeFrame(bool BlinkOn) {
  State.Length = 0;
  if (State.NeedsClear) ClearTerminal();
  ListChangedCells(BlinkOn);
  SendChangedCells();
  PlaceCursor();
  return {State.Out.data(), State.Length};
}

}  // namespace terminal
