/*
 * Exercises the text console through the headless backend: colour attributes, cursor moves and
 * scrolling, control characters, numbers, clears, key reads, line editing, break handling,
 * blanking, screen saves, waits and allocation. SetUp restarts the console with
 * headless::StartConsole before each test, so every test begins on a fresh screen with an empty
 * key queue and the headless clock at zero. The headless helpers put keys in the queue and read
 * back characters, attributes, beeps, queued keys and the clock. Tests that expect the program to
 * end run their code under headless::RunProgram, which returns the exit code.
 */
#include <gtest/gtest.h>

#include "display/Display.h"
#include "display/KeyCodes.h"
#include "display/headless/Headless.h"
#include "tests/support/AllocationCounter.h"

using namespace display;

namespace {

// SetUp is the fixture's only work. ReadLineEditing also calls it between its cases.
class Console : public ::testing::Test {
 protected:
  void SetUp() override { headless::StartConsole(); }
};

// The attribute byte holds the foreground in the low nibble, the background in bits 4 to 6 and
// blink in bit 7. SetForeground with 16 or more keeps the low nibble and sets blink: 20 is 0x14,
// so 0x17 becomes 0x94. SetBackground uses three bits only: 9 gives 1, so 0x07 becomes 0x17.
TEST_F(Console, AttributeBitRules) {
  struct Case {
    std::uint8_t Start;
    bool Foreground;
    std::uint8_t Colour;
    std::uint8_t Expected;
  };
  const Case Cases[] = {
      {0x40, true, 15, 0x4F},  // background kept
      {0x8F, true, 7, 0x07},   // blink cleared
      {0x17, true, 20, 0x94},  // 16 and above: low nibble with blink
      {0x07, false, 4, 0x47},  // a background set
      {0x07, false, 9, 0x17},  // only three bits of a background count
      {0x8F, false, 1, 0x9F},  // blink and foreground kept
  };
  for (const Case& Each : Cases) {
    // Start is rebuilt from SetColors and, for the blink bit, from a foreground of 16 or more. The
    // ASSERT checks that this rebuild worked before the case is applied.
    SetColors(Each.Start & 0x0F, (Each.Start >> 4) & 7);
    if (Each.Start & 0x80) SetForeground(static_cast<std::uint8_t>((Each.Start & 0x0F) | 0x10));
    ASSERT_EQ(CurrentAttribute(), Each.Start);
    if (Each.Foreground) {
      SetForeground(Each.Colour);
    } else {
      SetBackground(Each.Colour);
    }
    EXPECT_EQ(CurrentAttribute(), Each.Expected) << "start " << int(Each.Start) << " colour " << int(Each.Colour);
  }
  // This continues from the last case's 0x9F. SetBackground(4) keeps blink and the foreground,
  // giving 0xCF. SetForeground(15) then clears blink, giving 0x4F.
  SetBackground(4);
  SetForeground(15);
  EXPECT_EQ(CurrentAttribute(), 0x4F);
}

// Columns 1 to 80 and rows 1 to 25 are the valid range. A 0 or anything past the edge leaves the
// cursor at (5, 7), and the next write lands there.
TEST_F(Console, MovesOffTheScreenAreIgnored) {
  MoveCursor(5, 7);
  for (auto [Column, Row] : {std::pair{1, 0}, {0, 5}, {81, 1}, {1, 26}}) {
    MoveCursor(Column, Row);
    EXPECT_EQ(CursorColumn(), 5);
    EXPECT_EQ(CursorRow(), 7);
  }
  WriteChar('x');
  EXPECT_EQ(headless::CharAt(5, 7), 'x');
}

// Writing the bottom right cell scrolls the screen up one row. Row 2's text rises to row 1 and 'z'
// ends on row 24. The new bottom row is blank in the current attribute 0x1E (background 1,
// foreground 14), and the cursor wraps to column 1 of row 25.
TEST_F(Console, WritingInTheLastCellScrolls) {
  MoveCursor(1, 1);
  WriteText("lost row");
  MoveCursor(1, 2);
  WriteText("kept row");
  SetColors(14, 1);
  MoveCursor(80, 25);
  WriteChar('z');
  EXPECT_EQ(headless::RowText(1, 1, 8), "kept row");
  EXPECT_EQ(headless::CharAt(80, 24), 'z');
  EXPECT_EQ(headless::RowText(25), std::string(80, ' '));
  EXPECT_EQ(headless::AttributeAt(40, 25), 0x1E);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 25);
}

// After 79 characters the cursor is still on row 3, at column 80, so the line end goes to row 4.
// After 80 characters the cursor has already wrapped to row 11, so the line end moves it on to row
// 12 and leaves row 11 blank.
TEST_F(Console, LineEndAfterFullAndNearlyFullRows) {
  MoveCursor(1, 3);
  WriteText(std::string(79, 'a'));
  WriteLineEnd();
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 4);

  MoveCursor(1, 10);
  WriteText(std::string(80, 'b'));
  WriteLineEnd();
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 12);
  EXPECT_EQ(headless::RowText(11), std::string(80, ' '));
}

// Backspace moves back one column without erasing, so 'c' overwrites 'b'. The bell beeps without
// moving, so column 12 stays blank. "\n" moves down and keeps the column, and "\r" returns to
// column 1. Tab and Escape are written as glyphs, and Backspace at column 1 stays there.
TEST_F(Console, ControlCodesActAndOthersAreGlyphs) {
  MoveCursor(10, 5);
  WriteText("ab\bc\x07");
  EXPECT_EQ(headless::RowText(5, 10, 12), "ac ");
  EXPECT_EQ(headless::BeepCount(), 1);
  WriteText("\n");
  EXPECT_EQ(CursorColumn(), 12);
  EXPECT_EQ(CursorRow(), 6);
  WriteText("\r\t\x1b");
  EXPECT_EQ(headless::CharAt(1, 6), '\t');
  EXPECT_EQ(headless::CharAt(2, 6), 0x1B);
  MoveCursor(1, 8);
  WriteText("\b");
  EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(Console, NumbersAndClears) {
  MoveCursor(1, 1);
  WriteNumber(0);
  WriteChar(' ');
  // The int32 minimum is written in full, the same case that Decimal covers.
  WriteNumber(-2147483647 - 1);
  WriteChar(' ');
  WriteNumber(102);
  EXPECT_EQ(headless::RowText(1, 1, 19), "0 -2147483648 102  ");

  // ClearToLineEnd blanks columns 5 to 80 in the current attribute 0x40, leaves columns 1 to 4 as
  // they were and does not move the cursor. ClearScreen then fills every cell with a space in
  // attribute 0 and homes the cursor.
  MoveCursor(5, 1);
  SetColors(0, 4);
  ClearToLineEnd();
  EXPECT_EQ(headless::RowText(1, 1, 4), "0 -2");
  EXPECT_EQ(headless::RowText(1, 5), std::string(76, ' '));
  EXPECT_EQ(headless::AttributeAt(80, 1), 0x40);
  EXPECT_EQ(CursorColumn(), 5);

  SetColors(0, 0);
  ClearScreen();
  for (int i = 0; i < ScreenBytes; i += 2) {
    ASSERT_EQ(ScreenMemory()[static_cast<std::size_t>(i)], 0x20);
    ASSERT_EQ(ScreenMemory()[static_cast<std::size_t>(i) + 1], 0x00);
  }
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

// GetKey returns 0 for an extended key and keeps its scan code pending, so the next call returns
// KeyUp without taking a key from the queue. The third call reads the queued 'H', whose code is
// equal to KeyUp, so only KeysLeft tells the two reads apart.
TEST_F(Console, ExtendedKeysComeAsZeroThenScanCode) {
  headless::PushExtended(keys::KeyUp);
  headless::PushText("H");
  EXPECT_EQ(GetKey(), 0);
  EXPECT_EQ(GetKey(), keys::KeyUp);  // from PendingScanCode, no key consumed
  EXPECT_EQ(headless::KeysLeft(), 1u);
  EXPECT_EQ(GetKey(), keys::KeyUp);
}

// Each case fills row 1 with '#', so the row shows what ReadLine echoed and what it erased with
// spaces. Backspace, Escape and the other ignored controls do nothing on an empty line. Escape
// erases all typed text, Ctrl-D brings back one of the erased characters and Ctrl-F brings back
// the rest. Extended keys leave nothing on the row. Enter always ends the line on column 1 of row
// 2 with every key used.
TEST_F(Console, ReadLineEditing) {
  struct Case {
    const char* Name;
    std::function<void()> Keys;
    std::string Row;  // row 1 after the line, first 10 columns
  };
  const Case Cases[] = {
      {"backspace and escape on an empty line", [] { headless::PushText("\b\x1b\x13\x01"); }, "##########"},
      {"backspace", [] { headless::PushText("abc\b"); }, "ab ########"},
      {"escape drops all", [] { headless::PushText("abc\x1b"); }, "   #######"},
      {"ctrl-d recalls one", [] { headless::PushText("abc\x1b\x04"); }, "a  #######"},
      {"ctrl-f recalls all", [] { headless::PushText("abc\b\b\x06"); }, "abc#######"},
      {"extended keys leave no trace",
       [] {
         headless::PushExtended(keys::KeyUp);
         headless::PushExtended(keys::KeyF1);
         headless::PushText("x");
       },
       "x#########"},
      {"ignored controls", [] { headless::PushText("\t\x1a\x02y"); }, "y#########"},
  };
  for (const Case& Each : Cases) {
    // TEST_F runs SetUp only once per test, so each case restarts the console itself.
    SetUp();
    MoveCursor(1, 1);
    WriteText(std::string(80, '#'));
    MoveCursor(1, 1);
    Each.Keys();
    headless::PushKey(keys::KeyEnter);
    ReadLine();
    EXPECT_EQ(headless::RowText(1, 1, 10), Each.Row.substr(0, 10)) << Each.Name;
    EXPECT_EQ(CursorColumn(), 1) << Each.Name;
    EXPECT_EQ(CursorRow(), 2) << Each.Name;
    EXPECT_EQ(headless::KeysLeft(), 0u) << Each.Name;
  }
}

// Only 126 of the 127 keys are kept. 80 of them fill row 1 and 46 go on row 2, so column 47 stays
// blank. The line end then moves the cursor to row 3.
TEST_F(Console, ReadLineHoldsAtMost126Characters) {
  MoveCursor(1, 1);
  headless::PushText(std::string(127, 'k'));
  headless::PushKey(keys::KeyEnter);
  ReadLine();
  EXPECT_EQ(headless::RowText(2, 1, 47), std::string(46, 'k') + ' ');
  EXPECT_EQ(CursorRow(), 3);
}

// A break that is pending when GetKey reads ends the program with exit code 255. Before that, "^C"
// is written at the cursor in the current attribute (12 on 0 gives 0x0C), followed by a line end,
// and the key queue is emptied, including the text not yet read.
TEST_F(Console, BreakDuringKeyReadWritesCaretCAndEnds) {
  MoveCursor(3, 4);
  SetColors(12, 0);
  headless::PushBreak();
  headless::PushText("unread");
  int ExitCode = headless::RunProgram([] { GetKey(); });
  EXPECT_EQ(ExitCode, 255);
  EXPECT_EQ(headless::RowText(4, 3, 4), "^C");
  EXPECT_EQ(headless::AttributeAt(3, 4), 0x0C);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 5);
  EXPECT_EQ(headless::KeysLeft(), 0u);  // the keyboard buffer is emptied
}

// A break ends ReadLine after the already echoed "ab". A break raised by SignalBreak before a text
// write ends WriteText too, and afterwards the pending flag is clear.
TEST_F(Console, BreakEndsReadLineAndTextWrites) {
  headless::PushText("ab");
  headless::PushBreak();
  EXPECT_EQ(headless::RunProgram([] { ReadLine(); }), 255);
  EXPECT_EQ(headless::RowText(1, 1, 4), "ab^C");

  SignalBreak();
  EXPECT_EQ(headless::RunProgram([] { WriteText("x"); }), 255);
  EXPECT_FALSE(BreakPending());
}

// Blanking twice is the same as blanking once. Blanking sets clocking mode 0x20 and unblanking
// sets it back to 0.
TEST_F(Console, BlankingAndCursorShape) {
  BlankDisplay();
  BlankDisplay();
  EXPECT_TRUE(DisplayBlank());
  EXPECT_EQ(ClockingMode(), 0x20);
  UnblankDisplay();
  EXPECT_FALSE(DisplayBlank());
  EXPECT_EQ(ClockingMode(), 0);
  HideCursor();
  EXPECT_FALSE(CursorShown());
  ShowCursor();
  EXPECT_TRUE(CursorShown());
}

// RestoreScreen brings back only the cells. The cursor column 7 and the attribute 0x21 from
// SetColors(1, 2) were both set after the save, and both remain after the restore.
TEST_F(Console, SaveAndRestoreKeepCursorAndColours) {
  WriteText("menu");
  SaveScreen(MenuScreenSave());
  SetColors(1, 2);
  ClearScreen();
  MoveCursor(7, 7);
  RestoreScreen(MenuScreenSave());
  EXPECT_EQ(headless::RowText(1, 1, 4), "menu");
  EXPECT_EQ(CursorColumn(), 7);
  EXPECT_EQ(CurrentAttribute(), 0x21);
}

// Waits move only the headless clock, by exactly the milliseconds given, with zero moving nothing.
// They read no keys, so the queued 'k' is still there.
TEST_F(Console, WaitsAdvanceTheClockOnly) {
  WaitMilliseconds(0);
  EXPECT_EQ(headless::Now(), 0u);
  headless::PushText("k");
  WaitMilliseconds(2000);
  EXPECT_EQ(headless::Now(), 2000u);
  EXPECT_EQ(headless::KeysLeft(), 1u);
}

// Watch counts allocations from the moment it is made, so keys queued before it are not counted.
// Line editing with recall, extended key reads, fades, writes, numbers and screen saves must all
// make none.
TEST_F(Console, NothingIsAllocatedAfterStartUp) {
  headless::PushText("abc\b\x04\x06");
  headless::PushExtended(keys::KeyDown);
  headless::PushKey(keys::KeyEnter);
  headless::PushExtended(keys::KeyPgDn);
  headless::PushText("q");
  allocations::Watch Watch;
  ReadLine();
  GetKey();
  GetKey();
  GetKey();
  CapturePalette();
  FadeOut();
  SetColors(15, 1);
  ClearScreen();
  WriteText("text");
  WriteNumber(-42);
  SaveScreen(ReaderScreenSave());
  RestoreScreen(ReaderScreenSave());
  FadeIn();
  EXPECT_EQ(Watch.Made(), 0u);
}

}  // namespace
