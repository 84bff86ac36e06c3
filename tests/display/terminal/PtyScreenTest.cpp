// What a user sees in a real terminal: the probe draws, libvterm shows.
#include <gtest/gtest.h>

#include <string>

#include "core/Glyphs.h"
#include "core/ScreenImage.h"
#include "display/Dac.h"
#include "display/terminal/Renderer.h"
#include "tests/display/terminal/ProbeRun.h"

namespace {

using namespace std::chrono_literals;

pty::Rgb ShownRgb(const probe::State& State, int Colour) {
  std::uint32_t Rgb = display::RgbOf(State.Dac[display::PaletteRegisters[static_cast<std::size_t>(Colour)]]);
  return {static_cast<std::uint8_t>(Rgb >> 16), static_cast<std::uint8_t>(Rgb >> 8), static_cast<std::uint8_t>(Rgb)};
}

// The first difference between what the terminal shows and what screen memory
// and the DAC say (every glyph, each colour where it can be seen, the cursor
// where the emulated one is when shown); empty when there is none.
std::string Difference(const pty::Terminal& Term, const probe::State& State) {
  auto At = [](int Column, int Row) { return " at " + std::to_string(Column) + "," + std::to_string(Row); };
  for (int Row = 1; Row <= 25; ++Row) {
    for (int Column = 1; Column <= 80; ++Column) {
      const std::size_t Index = core::CellOffset(Column, Row);
      std::uint8_t Glyph = State.Screen[Index], Attribute = State.Screen[Index + 1];
      pty::Cell Cell = Term.CellAt(Column, Row);
      if (Cell.Glyph != core::GlyphOf(Glyph)) return "glyph" + At(Column, Row);
      if (Glyph != 0 && Glyph != ' ' && Glyph != 0xFF && !(Cell.Foreground == ShownRgb(State, Attribute & 15))) {
        return "foreground" + At(Column, Row);
      }
      if (Glyph != 0xDB && !(Cell.Background == ShownRgb(State, (Attribute >> 4) & 7)))
        return "background" + At(Column, Row);
    }
  }
  if (Term.CursorVisible() != State.CursorShown) return "cursor visibility";
  if (State.CursorShown && (Term.CursorColumn() != State.CursorColumn || Term.CursorRow() != State.CursorRow)) {
    return "cursor position";
  }
  return {};
}

// Reads the program's output until the terminal shows State, or 5 s have passed.
void ExpectTerminalShows(pty::Terminal& Term, const probe::State& State) {
  auto Deadline = std::chrono::steady_clock::now() + 5000ms;
  std::string Differs = Difference(Term, State);
  while (!Differs.empty() && std::chrono::steady_clock::now() < Deadline) {
    Term.Pump(20ms);
    Differs = Difference(Term, State);
  }
  EXPECT_EQ(Differs, "");
}

TEST(PtyScreen, EveryCellMatchesScreenMemoryAndTheDacThroughAFade) {
  const support::TempDirectory Folder;
  const std::string StateFile = Folder / "state";
  pty::Terminal Term(probe::Options("screen", {StateFile}));
  const char* Checkpoints[] = {"test card", "mid-fade", "faded in", "blank", "unblanked"};
  for (int Step = 0; Step < 5; ++Step) {
    SCOPED_TRACE(Checkpoints[Step]);
    probe::State State;
    ASSERT_TRUE(probe::ReadState(StateFile + "." + std::to_string(Step), State, 5000ms, Term));
    if (Step == 3) {
      auto AllBlack = [&Term] {
        for (int Row = 1; Row <= 25; ++Row) {
          for (int Column = 1; Column <= 80; ++Column) {
            pty::Cell Cell = Term.CellAt(Column, Row);
            if (Cell.Glyph != U' ' || !(Cell.Background == pty::Rgb{})) return false;
          }
        }
        return !Term.CursorVisible();
      };
      EXPECT_TRUE(probe::Eventually(Term, AllBlack));
    } else {
      ExpectTerminalShows(Term, State);
    }
    if (Step == 0) {
      // ESC in screen memory is a glyph, cell (80, 25) is drawn, nothing scrolled.
      EXPECT_EQ(Term.CellAt(28 % 80, 1).Glyph, U'\u2190');
      EXPECT_EQ(Term.CellAt(80, 25).Glyph, U'Z');
      EXPECT_EQ(Term.ScrolledLines(), 0);
      EXPECT_EQ(Term.CellAt(1, 1).Glyph, U' ');
      EXPECT_EQ(Term.CellAt(2, 1).Glyph, U'\u263A');
      EXPECT_FALSE(Term.Autowrap());
    }
    Term.Send("x");
  }
  ASSERT_TRUE(Term.WaitForExit());
  EXPECT_EQ(Term.ExitCode(), 0);
  EXPECT_EQ(Term.ScrolledLines(), 0);
}

TEST(PtyScreen, KeysFromTheTerminalReachTheProgramAsPcCodes) {
  pty::Terminal Term(probe::Options("keys"));
  ASSERT_TRUE(Term.WaitForText("READY"));
  // Up (xterm), PgDn (vt220), F1 (application mode) split over two writes,
  // "H", an e-acute in UTF-8, Ctrl-Up (its own code), Enter.
  Term.Send("\x1b[A");
  Term.Send("\x1b[6~");
  Term.Send("\x1bO");
  Term.Pump(5ms);
  Term.Send("P");
  Term.Send("H\xc3\xa9\x1b[1;5A\r");
  ASSERT_TRUE(Term.WaitForText("0 72 0 81 0 59 72 130 0 141 13 "));
  // A lone Escape is delivered promptly, without another key behind it.
  auto Sent = std::chrono::steady_clock::now();
  Term.Send("\x1b");
  ASSERT_TRUE(Term.WaitForText("13 27 ", 1000ms));
  EXPECT_LT(std::chrono::steady_clock::now() - Sent, 150ms);
  Term.Send("q");
  ASSERT_TRUE(Term.WaitForExit());
  EXPECT_EQ(Term.ExitCode(), 0);
}

TEST(PtyScreen, ATooSmallWindowGetsARequestAndAFullRepaintWhenItFits) {
  const support::TempDirectory Folder;
  const std::string StateFile = Folder / "state";
  pty::Options Run = probe::Options("screen", {StateFile});
  Run.Columns = 60;
  Run.Rows = 20;
  pty::Terminal Term(Run);
  ASSERT_TRUE(Term.WaitForText("enlarge the window"));
  probe::State State;
  ASSERT_TRUE(probe::ReadState(StateFile + ".0", State, 5000ms, Term));
  Term.Resize(100, 30);
  ExpectTerminalShows(Term, State);
  EXPECT_EQ(Term.ScreenText().find("enlarge"), std::string::npos);
}

TEST(PtyScreen, ColourDepthFollowsOptionThenEnvironmentThenTerminfo) {
  struct Case {
    const char* Name;
    std::vector<std::string> Env;
    std::vector<std::string> Args;
    const char* Present;
    const char* Absent;
  };
  const Case Cases[] = {
      {"COLORTERM", {"COLORTERM=truecolor"}, {}, "38;2;", "38;5;"},
      {"terminfo 256", {"COLORTERM="}, {}, "38;5;", "38;2;"},
      {"terminfo 8", {"COLORTERM=", "TERM=xterm"}, {}, "\x1b[34m", "38;"},
      {"NO_COLOR", {"NO_COLOR=1"}, {}, "\x1b[7m", "38;"},
      {"option over NO_COLOR", {"NO_COLOR=1"}, {"--colors=256"}, "38;5;", "38;2;"},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Name);
    pty::Options Run = probe::Options("fade", Each.Args);
    for (const std::string& Setting : Each.Env) Run.Env.push_back(Setting);
    pty::Terminal Term(Run);
    ASSERT_TRUE(Term.WaitForText("\u263A"));  // the test card's second cell
    Term.Settle();
    EXPECT_NE(Term.Output().find(Each.Present), std::string::npos);
    EXPECT_EQ(Term.Output().find(Each.Absent), std::string::npos);
    Term.Send("q");
    EXPECT_TRUE(Term.WaitForExit());
  }
}

TEST(PtyScreen, BlinkingCellsBlinkAtTheVgaRate) {
  pty::Terminal Term(probe::Options("blink"));
  ASSERT_TRUE(Term.WaitForText("BLINK"));
  // Over a second the glyphs vanish and come back about four times each.
  int Changes = 0;
  bool Visible = true;
  auto End = std::chrono::steady_clock::now() + 1000ms;
  while (std::chrono::steady_clock::now() < End) {
    Term.Pump(10ms);
    bool Now = Term.CellAt(1, 1).Foreground != Term.CellAt(1, 1).Background;
    if (Now != Visible) ++Changes;
    Visible = Now;
  }
  EXPECT_GE(Changes, 3);
  EXPECT_LE(Changes, 5);
  Term.Send("q");
  EXPECT_TRUE(Term.WaitForExit());
}

}  // namespace
