#include "display/terminal/Renderer.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "display/terminal/Glyphs.h"

namespace terminal {
namespace {

using display::ScreenColumns;
using display::ScreenRows;
constexpr int ScreenCells = ScreenColumns * ScreenRows;
constexpr std::uint32_t UnknownColour = 0xFFFFFFFFu;

// What one terminal cell shows, or should show. Fg only counts where the glyph
// has ink, Bg only where the glyph leaves background visible.
struct CellLook {
  std::uint32_t Fg = UnknownColour;
  std::uint32_t Bg = UnknownColour;
  std::uint8_t Glyph = 0;
  bool Reverse = false;
  bool NeedFg = false;
  bool NeedBg = false;
  bool Valid = false;
};

// A cell still to send, packed for the scans that pick the cells a pen shows
// right: the colours it needs, and masks that are 0 where it needs none.
struct PendingCell {
  std::uint32_t Fg;
  std::uint32_t Bg;
  std::uint32_t FgMask;
  std::uint32_t BgMask;
  std::uint16_t Index;
};

// The worst frame: every cell with both colours in 24-bit form plus a glyph,
// and a cursor position on every row, fits with room to spare.
constexpr std::size_t OutputCapacity = 1u << 17;

struct Renderer {
  ColourDepth Depth = ColourDepth::TrueColour;
  std::array<CellLook, ScreenCells> Shown{};
  bool NeedsClear = true;
  std::uint32_t PenFg = UnknownColour;
  std::uint32_t PenBg = UnknownColour;
  int PenReverse = -1;
  int Row = 0;  // the terminal's cursor, 1-based; 0 when unknown
  int Column = 0;
  int CursorVisible = -1;
  bool HasBlink = false;
  std::array<CellLook, ScreenCells> Wanted{};
  std::array<bool, ScreenCells> Done{};         // the terminal shows the wanted cell
  std::array<PendingCell, ScreenCells> Pending{};  // cells still to send, in screen order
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
  char Digits[10];
  int Count = 0;
  do {
    Digits[Count++] = static_cast<char>('0' + Value % 10);
    Value /= 10;
  } while (Value != 0);
  while (Count > 0) PutChar(Digits[--Count]);
}

constexpr int DigitCount(int Value) { return Value >= 100 ? 3 : Value >= 10 ? 2 : 1; }

// The VGA's own text colours in SGR order, the reference for 16-colour terminals.
constexpr std::array<std::uint32_t, 16> AnsiColours = {
    0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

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

// Brings the pen to what Cell needs, sending only the colours that differ.
void SetPen(const CellLook& Cell) {
  if (State.Depth == ColourDepth::None) {
    if (State.PenReverse != static_cast<int>(Cell.Reverse)) {
      Put(Cell.Reverse ? "\x1b[7m" : "\x1b[27m");
      State.PenReverse = Cell.Reverse;
    }
    return;
  }
  bool SetFg = Cell.NeedFg && State.PenFg != Cell.Fg;
  bool SetBg = Cell.NeedBg && State.PenBg != Cell.Bg;
  if (!SetFg && !SetBg) return;
  Put("\x1b[");
  if (SetFg) PutColour(true, Cell.Fg);
  if (SetFg && SetBg) PutChar(';');
  if (SetBg) PutColour(false, Cell.Bg);
  PutChar('m');
  if (SetFg) State.PenFg = Cell.Fg;
  if (SetBg) State.PenBg = Cell.Bg;
}

// Whether writing Cell's glyph with the pen as it is shows Cell correctly.
inline bool PenFits(const CellLook& Cell) {
  if (State.Depth == ColourDepth::None) return State.PenReverse == static_cast<int>(Cell.Reverse);
  return (!Cell.NeedFg || State.PenFg == Cell.Fg) && (!Cell.NeedBg || State.PenBg == Cell.Bg);
}

void PutGlyph(std::uint8_t Character) {
  const GlyphBytes& Glyph = Utf8Of(Character);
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
  Shown.Fg = State.PenFg;
  Shown.Bg = State.PenBg;
  Shown.Reverse = State.PenReverse == 1;
  State.Done[static_cast<std::size_t>(Index)] = Fits;
  if (State.Column < ScreenColumns) ++State.Column;
}

int CursorForwardCost(int Count) { return Count == 1 ? 3 : 3 + DigitCount(Count); }

void PutCursorForward(int Count) {
  Put("\x1b[");
  if (Count > 1) PutNumber(static_cast<unsigned>(Count));
  PutChar('C');
}

// Moves the terminal's cursor to (Column, Row) by the shortest means at hand:
// an absolute position, CR/LF with a step forward, or, within a row, rewriting
// the cells between when that is shorter. A cell between may be rewritten when
// the pen shows it right, or when it is still to be sent anyway.
void MoveTo(int Column, int Row, bool MayRewrite) {
  if (State.Row == Row && State.Column == Column) return;
  int Absolute = Row == 1 && Column == 1 ? 3 : 3 + DigitCount(Row) + (Column > 1 ? 1 + DigitCount(Column) : 0);
  if (State.Row == Row && Column > State.Column) {
    int Gap = Column - State.Column;
    int First = (Row - 1) * ScreenColumns + State.Column - 1;
    if (MayRewrite && Gap <= 4) {
      int Bytes = 0;
      bool Fits = true;
      for (int i = First; i < First + Gap && Fits; ++i) {
        const CellLook& Cell = State.Wanted[static_cast<std::size_t>(i)];
        Fits = PenFits(Cell) || !State.Done[static_cast<std::size_t>(i)];
        Bytes += Utf8Of(Cell.Glyph).Length;
      }
      if (Fits && Bytes <= CursorForwardCost(Gap) && Bytes <= Absolute) {
        for (int i = First; i < First + Gap; ++i) PutCell(i);
        return;
      }
    }
    if (CursorForwardCost(Gap) < Absolute) {
      PutCursorForward(Gap);
      State.Column = Column;
      return;
    }
  }
  if (State.Row > 0 && Row > State.Row && Row - State.Row <= 3) {
    int Lines = Row - State.Row;
    int Relative = 1 + Lines + (Column > 1 ? CursorForwardCost(Column - 1) : 0);
    if (Relative < Absolute) {
      PutChar('\r');
      for (int i = 0; i < Lines; ++i) PutChar('\n');
      if (Column > 1) PutCursorForward(Column - 1);
      State.Row = Row;
      State.Column = Column;
      return;
    }
  }
  if (State.Row == Row && Column == 1) {
    PutChar('\r');
    State.Column = 1;
    return;
  }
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

}  // namespace

void SetColourDepth(ColourDepth Depth) {
  State.Depth = Depth;
  InvalidateFrame();
}

ColourDepth CurrentColourDepth() { return State.Depth; }

void InvalidateFrame() { State.NeedsClear = true; }

std::uint8_t Nearest256(std::uint32_t Rgb) {
  constexpr std::array<int, 6> Levels = {0, 95, 135, 175, 215, 255};
  auto Level = [&](int Value) {
    int Best = 0;
    for (int i = 1; i < 6; ++i) {
      if (std::abs(Levels[static_cast<std::size_t>(i)] - Value) < std::abs(Levels[static_cast<std::size_t>(Best)] - Value)) Best = i;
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
  if (State.NeedsClear) {
    // The terminal's content is unknown: clear it in its default colours and
    // take autowrap away, so that cell (80, 25) never scrolls.
    Put("\x1b[0m\x1b[?7l\x1b[H\x1b[2J");
    for (CellLook& Cell : State.Shown) Cell.Valid = false;
    State.PenFg = State.PenBg = UnknownColour;
    State.PenReverse = 0;
    State.Row = State.Column = 1;
    State.CursorVisible = -1;
    State.NeedsClear = false;
  }

  // The 16 text colours through the palette registers and the DAC, as this
  // terminal shows them.
  std::array<std::uint32_t, 16> Colour{};
  std::array<std::uint32_t, 16> Rgb{};
  for (std::size_t i = 0; i < 16; ++i) {
    Rgb[i] = RgbOf(display::GetDacEntry(display::PaletteRegisters[i]));
    Colour[i] = TerminalColour(Rgb[i]);
  }
  const bool Blank = display::DisplayBlank();
  const std::uint32_t Black = TerminalColour(0);
  const bool Mono = State.Depth == ColourDepth::None;
  const display::ScreenImage& Screen = display::ScreenMemory();

  std::size_t PendingCount = 0;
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
      // Without colour the pen is the reverse flag alone, kept in Fg.
      State.Pending[PendingCount++] = {Mono ? std::uint32_t{Want.Reverse} : Want.Fg, Want.Bg,
                                       Mono || Want.NeedFg ? ~0u : 0u, Mono || !Want.NeedBg ? 0u : ~0u,
                                       static_cast<std::uint16_t>(Index)};
    }
  }

  // Cells are sent grouped by pen: all that the pen shows right, in screen
  // order, then the next pen. A jump of the cursor costs a few bytes, a
  // 24-bit colour change twenty or more.
  while (PendingCount > 0) {
    std::uint32_t PenFg = Mono ? static_cast<std::uint32_t>(State.PenReverse) : State.PenFg;
    std::uint32_t PenBg = State.PenBg;
    std::size_t Kept = 0;
    for (std::size_t k = 0; k < PendingCount; ++k) {
      const PendingCell& Cell = State.Pending[k];
      if (State.Done[Cell.Index]) continue;
      if (((Cell.Fg ^ PenFg) & Cell.FgMask) == 0 && ((Cell.Bg ^ PenBg) & Cell.BgMask) == 0) {
        MoveTo(Cell.Index % ScreenColumns + 1, Cell.Index / ScreenColumns + 1, true);
        PutCell(Cell.Index);
      } else {
        State.Pending[Kept++] = Cell;
      }
    }
    PendingCount = Kept;
    for (std::size_t k = 0; k < PendingCount; ++k) {
      if (!State.Done[State.Pending[k].Index]) {
        SetPen(State.Wanted[State.Pending[k].Index]);
        break;
      }
    }
  }

  bool ShowCursor = display::CursorShown() && !Blank;
  if (ShowCursor) {
    MoveTo(display::CursorColumn(), display::CursorRow(), false);
    if (State.CursorVisible != 1) Put("\x1b[?25h");
  } else if (State.CursorVisible != 0) {
    Put("\x1b[?25l");
  }
  State.CursorVisible = ShowCursor;
  return {State.Out.data(), State.Length};
}

}  // namespace terminal
