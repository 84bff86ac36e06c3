/*
 * Keeps one emulated VGA text console in a single global record: the screen image and its three
 * save areas, the cursor, the current attribute, the DAC with a captured copy, and the fade step
 * delay. Every text write goes byte by byte through PutCharacter, which hands the byte to the
 * backend and then applies teletype rules to the image. The public writes and key reads then call
 * CheckBreak, so a pending Ctrl-Break ends the program only between whole operations. Key reads
 * split an extended key into 0 and its scan code across two calls. Fades step DAC entries one unit
 * at a time through SetDacEntry, which reports each write to the backend.
 */
#include "display/Display.h"

#include <csignal>
#include <cstring>

#include "core/Text.h"
#include "display/Dac.h"
#include "display/KeyCodes.h"
#include "display/Platform.h"

namespace display {
namespace {

// Most characters ReadLine keeps; printable keys past this are neither stored nor echoed.
constexpr int LineCapacity = 126;

struct Console {
  ScreenImage Screen{};
  ScreenImage MenuSave{};
  ScreenImage ListSave{};
  ScreenImage ReaderSave{};
  std::uint8_t Attribute = 0x07;
  int Column = 1;
  int Row = 1;
  bool CursorVisible = true;
  // Mirrors the sequencer's clocking mode register; only bit 5, the blank bit, is ever set here.
  std::uint8_t Clocking = 0;
  // Second half of an extended key, handed out by the next GetKey; 0 means none is waiting.
  std::uint8_t PendingScanCode = 0;
  DacPalette Dac{};
  // Snapshot from CapturePalette; FadeOut starts from it and FadeIn ends at it, not at the live
  // DAC.
  DacPalette Saved{};
  // Milliseconds waited after each of a fade's 64 steps.
  std::uint16_t StepDelay = 10;
  bool ClosingMessage = false;
};

Console Vga;
// volatile sig_atomic_t so SignalBreak may set it from a signal handler.
volatile std::sig_atomic_t BreakFlag = 0;

// Points at a cell's character byte; its attribute byte follows.
std::uint8_t* Cell(int Column, int Row) { return &Vga.Screen[core::CellOffset(Column, Row)]; }

void ScrollUp() {
  // Every row but the first moves up one row; source and target overlap, hence memmove.
  std::memmove(Vga.Screen.data(), Vga.Screen.data() + ScreenColumns * 2,
               static_cast<std::size_t>(ScreenBytes - ScreenColumns * 2));
  for (int Column = 1; Column <= ScreenColumns; ++Column) {
    // The freed bottom row becomes blanks in the current attribute, so a scroll paints the
    // background colour.
    Cell(Column, ScreenRows)[0] = ' ';
    Cell(Column, ScreenRows)[1] = Vga.Attribute;
  }
}

void NextRow() {
  // On the bottom row a new line scrolls the image and the cursor stays put.
  if (Vga.Row == ScreenRows) {
    ScrollUp();
  } else {
    ++Vga.Row;
  }
}

// The teletype rules shared by every write: bell, backspace, line feed and
// carriage return act; every other code is a glyph.
void PutCharacter(std::uint8_t Character) {
  // The backend sees every byte, control codes included, before the image changes.
  platform::TextOutput(Character);
  switch (Character) {
    case 7:
      platform::Beep();
      return;
    case 8:
      // Backspace only moves left, never past column 1, and erases nothing.
      if (Vga.Column > 1) --Vga.Column;
      return;
    case 10:
      // Line feed keeps the column; a fresh line needs 13 and 10.
      NextRow();
      return;
    case 13:
      Vga.Column = 1;
      return;
    default:
      break;
  }
  std::uint8_t* Target = Cell(Vga.Column, Vga.Row);
  Target[0] = Character;
  Target[1] = Vga.Attribute;
  // Writing into the last column wraps to column 1 of the next row, scrolling on the bottom row.
  if (++Vga.Column > ScreenColumns) {
    Vga.Column = 1;
    NextRow();
  }
}

// Ctrl-Break ends the program at the next key read or text write, leaving
// screen, palette and files exactly as they are.
void CheckBreak() {
  if (BreakFlag == 0) return;
  BreakFlag = 0;
  platform::DiscardKeys();
  // Marked before the ^C is written so the backend treats it as the program's closing message.
  BeginClosingMessage();
  // PutCharacter rather than WriteText, so writing the ^C cannot re-enter CheckBreak.
  for (char Character : std::string_view("^C\r\n")) PutCharacter(static_cast<std::uint8_t>(Character));
  platform::EndProgram(255);
}

}  // namespace

// Resets attribute, pending key, cursor visibility, blanking, DAC, fade delay and break state;
// screen, save areas, cursor position and saved palette keep their values. The backend starts
// last.
void InitConsole() {
  Vga.Attribute = 0x07;
  Vga.PendingScanCode = 0;
  Vga.Clocking = 0;
  Vga.CursorVisible = true;
  Vga.Dac = PowerOnDac();
  Vga.StepDelay = 10;
  Vga.ClosingMessage = false;
  BreakFlag = 0;
  platform::Start();
}

ScreenImage& ScreenMemory() { return Vga.Screen; }
ScreenImage& MenuScreenSave() { return Vga.MenuSave; }
ScreenImage& ListScreenSave() { return Vga.ListSave; }
ScreenImage& ReaderScreenSave() { return Vga.ReaderSave; }

std::uint8_t CurrentAttribute() { return Vga.Attribute; }

void SetForeground(std::uint8_t Colour) {
  // Colours 16 and up select blink with the low four bits: 20 gives (20 & 0x0F) | 0x80 = 0x84.
  if (Colour >= 16) Colour = static_cast<std::uint8_t>((Colour & 0x0F) | 0x80);
  // Keeps only the background bits, so an old blink bit is dropped: attribute 0x9F with colour 2
  // becomes 0x12.
  Vga.Attribute = static_cast<std::uint8_t>((Vga.Attribute & 0x70) | Colour);
}

void SetBackground(std::uint8_t Colour) {
  // Only three background bits; blink and foreground stay. Colour 9 keeps 1, so attribute 0x07
  // becomes 0x17.
  Vga.Attribute = static_cast<std::uint8_t>((Vga.Attribute & 0x8F) | ((Colour & 7) << 4));
}

void SetColors(std::uint8_t Foreground, std::uint8_t Background) {
  SetForeground(Foreground);
  SetBackground(Background);
}

void MoveCursor(int Column, int Row) {
  if (Column < 1 || Column > ScreenColumns || Row < 1 || Row > ScreenRows) return;
  Vga.Column = Column;
  Vga.Row = Row;
}

int CursorColumn() { return Vga.Column; }
int CursorRow() { return Vga.Row; }

void ClearScreen() {
  // Blanks take the current attribute, so setting the background first colours the whole screen.
  for (int i = 0; i < ScreenBytes; i += 2) {
    Vga.Screen[static_cast<std::size_t>(i)] = ' ';
    Vga.Screen[static_cast<std::size_t>(i) + 1] = Vga.Attribute;
  }
  Vga.Column = 1;
  Vga.Row = 1;
  platform::ScreenCleared();
}

void ClearToLineEnd() {
  // From the cursor's column inclusive; the cursor does not move.
  for (int Column = Vga.Column; Column <= ScreenColumns; ++Column) {
    Cell(Column, Vga.Row)[0] = ' ';
    Cell(Column, Vga.Row)[1] = Vga.Attribute;
  }
}

void WriteText(std::string_view Text) {
  for (char Character : Text) PutCharacter(static_cast<std::uint8_t>(Character));
  // Break is checked once after the whole text, so a write is never cut short.
  CheckBreak();
}

void WriteChar(std::uint8_t Character) {
  PutCharacter(Character);
  CheckBreak();
}

void WriteNumber(std::int32_t Value) {
  const core::DecimalText Digits = core::Decimal(Value);
  for (char Character : Digits.View()) PutCharacter(static_cast<std::uint8_t>(Character));
  CheckBreak();
}

void WriteLineEnd() { WriteText("\r\n"); }

std::uint8_t GetKey() {
  std::uint8_t Code;
  // A scan code left by the previous call is returned without waiting for a key.
  if (Vga.PendingScanCode != 0) {
    Code = Vga.PendingScanCode;
    Vga.PendingScanCode = 0;
  } else {
    platform::Key Pressed = platform::WaitForKey();
    if (Pressed.Char != 0) {
      Code = Pressed.Char;
    } else if (Pressed.Scan != 0) {
      Vga.PendingScanCode = Pressed.Scan;
      Code = 0;
    } else {
      // {0, 0} is Ctrl-Break: the CheckBreak below ends the program when the flag is set,
      // otherwise the caller gets Ctrl-C's code.
      Code = keys::CtrlC;
    }
  }
  CheckBreak();
  return Code;
}

void ReadLine() {
  // Rubout lowers Length but leaves characters in Line, which Ctrl-D and Ctrl-F bring back up to
  // Longest: after abc and two backspaces Length is 1 and Longest 3, Ctrl-D echoes b, Ctrl-F then
  // c.
  std::array<std::uint8_t, LineCapacity> Line{};
  int Length = 0;
  int Longest = 0;
  // Echo writes straight through PutCharacter, so breaks are checked once per key, not per echoed
  // byte.
  auto Echo = PutCharacter;
  auto Rubout = [&] {
    --Length;
    // Backspace, space, backspace blanks the last glyph and leaves the cursor on it.
    Echo(8);
    Echo(' ');
    Echo(8);
  };
  auto Recall = [&] {
    Echo(Line[static_cast<std::size_t>(Length)]);
    ++Length;
  };
  for (;;) {
    // Drops any scan code left by GetKey; extended keys arrive here with Char 0 and are ignored.
    Vga.PendingScanCode = 0;
    platform::Key Pressed = platform::WaitForKey();
    std::uint8_t Code = Pressed.Char;
    if (Code >= 32) {
      if (Length < LineCapacity) {
        Line[static_cast<std::size_t>(Length++)] = Code;
        // Typing over a rubbed-out character keeps Longest, so a later Ctrl-F recalls the rest of
        // the older line.
        if (Length > Longest) Longest = Length;
        Echo(Code);
      }
    } else if (Code == keys::KeyBackspace || Code == keys::CtrlS) {
      if (Length > 0) Rubout();
    } else if (Code == keys::KeyEscape || Code == keys::CtrlA) {
      while (Length > 0) Rubout();
    } else if (Code == keys::CtrlD) {
      if (Length < Longest) Recall();
    } else if (Code == keys::CtrlF) {
      while (Length < Longest) Recall();
    } else if (Code == keys::KeyEnter) {
      // Enter echoes CR LF and the line is thrown away.
      Echo(13);
      Echo(10);
      CheckBreak();
      return;
    }
    // Ctrl-Break arrives as {0, 0}, an ignored code; the flag it set ends the program here.
    CheckBreak();
  }
}

void WaitMilliseconds(std::uint16_t Milliseconds) {
  // A zero wait never reaches the backend, so a zero fade delay makes no Wait calls.
  if (Milliseconds == 0) return;
  platform::Wait(Milliseconds);
}

void HideCursor() { Vga.CursorVisible = false; }
void ShowCursor() { Vga.CursorVisible = true; }
bool CursorShown() { return Vga.CursorVisible; }

// Sets only bit 5, while UnblankDisplay clears the whole register.
void BlankDisplay() { Vga.Clocking = static_cast<std::uint8_t>(Vga.Clocking | 0x20); }
void UnblankDisplay() { Vga.Clocking = 0; }
std::uint8_t ClockingMode() { return Vga.Clocking; }
bool DisplayBlank() { return (Vga.Clocking & 0x20) != 0; }

void SaveScreen(ScreenImage& Area) { Area = Vga.Screen; }
// Copies the image back without moving the cursor or telling the backend.
void RestoreScreen(const ScreenImage& Area) { Vga.Screen = Area; }

void SetDacEntry(std::uint8_t Index, std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue) {
  // The DAC keeps only the low six bits of each value written to its port.
  Vga.Dac[Index] = {static_cast<std::uint8_t>(Red & 63), static_cast<std::uint8_t>(Green & 63),
                    static_cast<std::uint8_t>(Blue & 63)};
  // Called after storing, so a hook reading GetDacEntry sees the new masked value.
  platform::DacWritten(Index);
}

PaletteEntry GetDacEntry(std::uint8_t Index) { return Vga.Dac[Index]; }
const DacPalette& Dac() { return Vga.Dac; }

void CapturePalette() { Vga.Saved = Vga.Dac; }

const DacPalette& SavedPalette() { return Vga.Saved; }

void FadeDown(DacPalette& Working, std::uint8_t First, std::uint8_t Last) {
  // 64 one-unit steps take any 6-bit channel, at most 63, down to 0; entries already black are
  // still written each step. The int index keeps Last = 255 from wrapping.
  for (int Step = 0; Step < 64; ++Step) {
    for (int i = First; i <= Last; ++i) {
      PaletteEntry& Entry = Working[static_cast<std::size_t>(i)];
      if (Entry.Red > 0) --Entry.Red;
      if (Entry.Green > 0) --Entry.Green;
      if (Entry.Blue > 0) --Entry.Blue;
      SetDacEntry(static_cast<std::uint8_t>(i), Entry.Red, Entry.Green, Entry.Blue);
    }
    WaitMilliseconds(Vga.StepDelay);
  }
}

void FadeUp(const DacPalette& Target, std::uint8_t First, std::uint8_t Last) {
  // Static; only First to Last are reset to black, then each step raises them one unit toward
  // Target, reaching any goal up to 63 within 64 steps.
  static DacPalette Working;
  for (int i = First; i <= Last; ++i) Working[static_cast<std::size_t>(i)] = {};
  for (int Step = 0; Step < 64; ++Step) {
    for (int i = First; i <= Last; ++i) {
      PaletteEntry& Entry = Working[static_cast<std::size_t>(i)];
      const PaletteEntry& Goal = Target[static_cast<std::size_t>(i)];
      if (Goal.Red > Entry.Red) ++Entry.Red;
      if (Goal.Green > Entry.Green) ++Entry.Green;
      if (Goal.Blue > Entry.Blue) ++Entry.Blue;
      SetDacEntry(static_cast<std::uint8_t>(i), Entry.Red, Entry.Green, Entry.Blue);
    }
    WaitMilliseconds(Vga.StepDelay);
  }
}

void FadeOut() {
  // Resets the delay, so a delay set earlier with SetFadeStepDelay does not apply here.
  Vga.StepDelay = 10;
  static DacPalette Working;
  // Starts from the captured palette, not the live DAC; entries 128-255 are untouched. At 10 ms
  // the 64 steps wait 640 ms in all.
  Working = Vga.Saved;
  FadeDown(Working, 0, 127);
}

void FadeIn() {
  Vga.StepDelay = 10;
  FadeUp(Vga.Saved, 0, 127);
}

std::uint16_t FadeStepDelay() { return Vga.StepDelay; }
void SetFadeStepDelay(std::uint16_t Milliseconds) { Vga.StepDelay = Milliseconds; }

// Only writes the flag; the console acts on it at its next CheckBreak.
void SignalBreak() noexcept { BreakFlag = 1; }
void BeginClosingMessage() { Vga.ClosingMessage = true; }
bool WritingClosingMessage() { return Vga.ClosingMessage; }
bool BreakPending() noexcept { return BreakFlag != 0; }

}  // namespace display
