// The reader as built, started in a pseudo-terminal from an issue directory.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "core/Glyphs.h"
#include "core/ResourceTrailer.h"
#include "core/ScreenImage.h"
#include "issue/Content.h"
#include "tests/resources/ProgramFixture.h"
#include "tests/support/PtyTerminal.h"

using namespace std::chrono_literals;

namespace {

const std::string BuiltReader = std::string(LANTERN_ISSUE_DIR) + "/lantern";
const std::string BuiltWindow = std::string(LANTERN_ISSUE_DIR) + "/lantern-window.so";

// The shared objects of a window library (SDL and what it brings) that the
// process has mapped, one per line.
std::string WindowLibrariesMapped(pid_t Process) {
  std::ifstream Maps("/proc/" + std::to_string(Process) + "/maps");
  std::set<std::string> Found;
  for (std::string Line; std::getline(Maps, Line);) {
    for (const char* Library : {"libSDL2", "libX11", "libwayland", "libGL", "lantern-window"})
      if (Line.find(Library) != std::string::npos) Found.insert(Line.substr(Line.rfind(' ') + 1));
  }
  std::string Listed;
  for (const std::string& Each : Found) Listed += Each + "\n";
  return Listed;
}

using fixture::ScreenOfProgram;

void Put(fixture::Bytes& Screen, int Column, int Row, std::string_view Text) {
  for (char Character : Text) {
    Screen[core::CellOffset(Column, Row)] = static_cast<std::uint8_t>(Character);
    ++Column;
  }
}

// The main-menu art with the four labels and the bar on Item.
fixture::Bytes MenuOn(const fixture::Bytes& Program, int Item) {
  fixture::Bytes Screen = ScreenOfProgram(Program, 4);
  Put(Screen, 62, 4, " editorial    ");
  Put(Screen, 62, 5, " articles    ");
  Put(Screen, 62, 6, " member info ");
  Put(Screen, 62, 7, " quit        ");
  constexpr std::string_view Bars[] = {" editorial  \xB2", " articles   \xB2", " member info\xB2", " quit       \xB2"};
  Put(Screen, 62, 3 + Item, Bars[Item - 1]);
  auto Paint = [&Screen](int Row, int From, int To, std::uint8_t Attribute) {
    for (int Column = From; Column <= To; ++Column) Screen[core::CellOffset(Column, Row) + 1] = Attribute;
  };
  Paint(4, 62, 75, 0x07);
  for (int Row = 5; Row <= 7; ++Row) Paint(Row, 62, 74, 0x07);
  Paint(3 + Item, 62, 73, 0x1F);
  Paint(3 + Item, 74, 74, 0x01);
  return Screen;
}

// The cells that differ from Expected, glyph by glyph; empty when they all match.
std::string Differences(const pty::Terminal& Term, const fixture::Bytes& Expected) {
  std::string Found;
  for (int Row = 1; Row <= 25; ++Row)
    for (int Column = 1; Column <= 80; ++Column) {
      const std::uint8_t Want = Expected[core::CellOffset(Column, Row)];
      if (Term.CellAt(Column, Row).Glyph != core::GlyphOf(Want) && Found.size() < 200)
        Found += "(" + std::to_string(Column) + "," + std::to_string(Row) + ") ";
    }
  return Found;
}

// The 16 text colours as a VGA shows them after power-on, in 24-bit form.
pty::Rgb TextColour(int Colour) {
  auto Channel = [Colour](int Primary, int Secondary) {
    return static_cast<std::uint8_t>(((Colour >> Primary) & 1) * 170 + ((Colour >> Secondary) & 1) * 85);
  };
  // Brown takes the darker green.
  if (Colour == 6) return {170, 85, 0};
  return {Channel(2, 3), Channel(1, 3), Channel(0, 3)};
}

// The cells whose colours differ from Expected's attributes, with the palette
// fully shown. A foreground counts only where a glyph shows it steadily.
std::string ColourDifferences(const pty::Terminal& Term, const fixture::Bytes& Expected) {
  std::string Found;
  for (int Row = 1; Row <= 25; ++Row)
    for (int Column = 1; Column <= 80; ++Column) {
      const std::size_t At = core::CellOffset(Column, Row);
      const std::uint8_t Glyph = Expected[At], Attribute = Expected[At + 1];
      const pty::Cell Shown = Term.CellAt(Column, Row);
      const pty::Rgb Foreground = TextColour(Attribute & 0x0F), Background = TextColour((Attribute >> 4) & 7);
      bool Wrong;
      if (Glyph == 0xDB) {
        // A full block shows its foreground only, drawn as a block or as a space on that colour.
        Wrong = (Shown.Glyph == U'\u2588' ? Shown.Foreground : Shown.Background) != Foreground;
      } else {
        Wrong = Shown.Background != Background;
        const bool Steady = (Attribute & 0x80) == 0 && Glyph != ' ' && Glyph != 0 && Glyph != 0xFF;
        if (Steady && Shown.Foreground != Foreground) Wrong = true;
      }
      if (Wrong && Found.size() < 200) Found += "(" + std::to_string(Column) + "," + std::to_string(Row) + ") ";
    }
  return Found;
}

// Reads the program's output until the screen shows Expected; the cells still
// different when the time is up.
std::string WaitForScreen(pty::Terminal& Term, const fixture::Bytes& Expected,
                          std::chrono::milliseconds Timeout = 8000ms) {
  const auto Deadline = std::chrono::steady_clock::now() + Timeout;
  std::string Left = Differences(Term, Expected);
  while (!Left.empty() && std::chrono::steady_clock::now() < Deadline) {
    Term.Pump(50ms);
    Left = Differences(Term, Expected);
  }
  return Left;
}

// From the articles list: Escape brings the menu back with its bar on
// "articles", and q ends the run.
void LeaveListAndQuit(pty::Terminal& Term, const fixture::Bytes& Program) {
  Term.Send("\x1b");
  ASSERT_EQ(WaitForScreen(Term, MenuOn(Program, 2)), "");
  Term.Settle(300ms);
  Term.Send("q");
  ASSERT_TRUE(Term.WaitForExit(8000ms));
  EXPECT_EQ(Term.ExitCode(), 0);
}

class Reader : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(BuiltReader)) GTEST_SKIP() << "the reader is not built";
    Program = fixture::ReadFile(BuiltReader);
    std::filesystem::copy_file(BuiltReader, Dir / "lantern");
    // The window module beside it, as in the issue folder the build makes.
    if (std::filesystem::exists(BuiltWindow)) std::filesystem::copy_file(BuiltWindow, Dir / "lantern-window.so");
    for (const char* Name : {"LANTERN3.DAT", "ZEPHYRUS.006", "ZEPHYRUS.007"}) fixture::WriteFile(Dir / Name, {1});
  }

  pty::Options Run(std::vector<std::string> Args = {}) const {
    pty::Options Options;
    Options.Program = Dir / "lantern";
    Options.Args = std::move(Args);
    Options.WorkingDirectory = Dir.Path();
    return Options;
  }

  fixture::TempDir Dir;
  fixture::Bytes Program;
};

TEST_F(Reader, OptionsAreSettledBeforeTheScreenIsTouched) {
  struct Case {
    std::vector<std::string> Args;
    int ExitCode;
    std::string Shows;
  };
  const Case Cases[] = {
      {{"--help"}, 0, "Usage: lantern"},
      {{"--version"}, 0, "lantern 3.0"},
      {{"--colors=16", "--version"}, 0, "lantern 3.0"},
      {{"--version"}, 0, "The VGA glyphs are \"Px IBM VGA9\""},
      {{"--window", "--aspect=4:3", "--version"}, 0, "lantern 3.0"},
      {{"--help"}, 0, "  --aspect=4:3       in a window"},
      {{"--aspect=16:9"}, 2, "lantern: unknown option '--aspect=16:9'"},
      {{"--bogus"}, 2, "lantern: unknown option '--bogus'"},
      {{"issue"}, 2, "lantern: unknown argument 'issue'"},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Args.back());
    pty::Terminal Term(Run(Each.Args));
    ASSERT_TRUE(Term.WaitForExit());
    EXPECT_EQ(Term.ExitCode(), Each.ExitCode);
    EXPECT_NE(Term.ScreenText().find(Each.Shows), std::string::npos) << Term.ScreenText();
    // Plain text only: no escape sequence reached the terminal.
    EXPECT_EQ(Term.Output().find('\x1b'), std::string::npos);
  }
}

// With neither a terminal nor a display the reader says so in one line of its
// own, and touches nothing.
TEST_F(Reader, WithoutATerminalOrADisplayItSaysSoInOneLine) {
  const std::string Command =
      "cd '" + Dir.Path().string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY ./lantern </dev/null >out 2>err";
  const int Status = std::system(Command.c_str());
  ASSERT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 1);
  std::ifstream Errors(Dir / "err");
  const std::string Message((std::istreambuf_iterator<char>(Errors)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(Message.starts_with("lantern: ")) << Message;
  EXPECT_EQ(Message.find('\n'), Message.size() - 1) << Message;
  EXPECT_LE(Message.size(), 81u) << Message;
  EXPECT_EQ(std::filesystem::file_size(Dir / "out"), 0u);
}

// The help fits an 80-column terminal, its options' descriptions in one column.
TEST_F(Reader, HelpFitsEightyColumnsWithItsOptionsAligned) {
  pty::Terminal Term(Run({"--help"}));
  ASSERT_TRUE(Term.WaitForExit());
  std::string Text = Term.Output();
  std::size_t DescriptionColumn = 0;
  for (std::size_t Start = 0; Start < Text.size();) {
    std::size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    std::string Line = Text.substr(Start, End - Start);
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    EXPECT_LE(Line.size(), 80u) << Line;
    if (Line.starts_with("  --")) {
      std::size_t Column = Line.find_first_not_of(' ', Line.find(' ', 2));
      if (DescriptionColumn == 0) DescriptionColumn = Column;
      EXPECT_EQ(Column, DescriptionColumn) << Line;
    }
    Start = End + 1;
  }
  EXPECT_NE(DescriptionColumn, 0u);
}

TEST_F(Reader, AWindowAskedForWhereNoDisplayIsSaysSo) {
  if (!std::filesystem::exists(Dir / "lantern-window.so")) GTEST_SKIP() << "the window module is not built";
  pty::Options Options = Run({"--window"});
  Options.Env = {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11"};
  pty::Terminal Term(Options);
  ASSERT_TRUE(Term.WaitForExit());
  EXPECT_EQ(Term.ExitCode(), 1);
  EXPECT_NE(Term.ScreenText().find("lantern: cannot open a window"), std::string::npos) << Term.ScreenText();
  // The terminal was not taken over.
  EXPECT_EQ(Term.Output().find('\x1b'), std::string::npos);
}

TEST_F(Reader, AWindowAskedForWithoutItsModuleSaysSoInOneLine) {
  std::filesystem::remove(Dir / "lantern-window.so");
  pty::Options Options = Run({"--window"});
  Options.Env = {"DISPLAY=:99"};
  pty::Terminal Term(Options);
  ASSERT_TRUE(Term.WaitForExit());
  EXPECT_EQ(Term.ExitCode(), 1);
  EXPECT_NE(Term.ScreenText().find("lantern: no window: lantern-window.so is missing (install lantern-window)"),
            std::string::npos)
      << Term.ScreenText();
  EXPECT_EQ(Term.Output().find('\x1b'), std::string::npos);
}

TEST_F(Reader, StartMenuHelpAndQuit) {
  pty::Options Options = Run({"--colors=truecolor"});
  Options.Env = {"DISPLAY=:99"};  // a display too: on a terminal, the terminal is used
  pty::Terminal Term(Options);
  ASSERT_TRUE(Term.WaitForText(issue::TeaserLine));
  EXPECT_EQ(Term.RowText(10).substr(9, issue::TeaserLine.size()), issue::TeaserLine);

  ASSERT_EQ(WaitForScreen(Term, ScreenOfProgram(Program, 3)), "");
  Term.Send("\r");
  const fixture::Bytes Menu = MenuOn(Program, 1);
  ASSERT_EQ(WaitForScreen(Term, Menu), "");
  Term.Settle(300ms);
  EXPECT_EQ(ColourDifferences(Term, Menu), "");
  // A reader in a terminal never loads the window module or what it brings.
  EXPECT_EQ(WindowLibrariesMapped(Term.Pid()), "");
  EXPECT_FALSE(Term.CursorVisible());

  Term.Send("\x1bOP");  // F1
  ASSERT_EQ(WaitForScreen(Term, ScreenOfProgram(Program, 8)), "");
  Term.Settle(300ms);
  EXPECT_EQ(ColourDifferences(Term, ScreenOfProgram(Program, 8)), "");
  Term.Send("\r");
  ASSERT_EQ(WaitForScreen(Term, Menu), "");
  Term.Settle(300ms);

  Term.Send("q");
  ASSERT_TRUE(Term.WaitForExit(8000ms));
  EXPECT_EQ(Term.ExitCode(), 0);
  EXPECT_EQ(Differences(Term, ScreenOfProgram(Program, 6)), "");
  EXPECT_EQ(ColourDifferences(Term, ScreenOfProgram(Program, 6)), "");
  EXPECT_TRUE(Term.CursorVisible());
  EXPECT_EQ(Term.CursorRow(), 24);
  EXPECT_EQ(Term.CursorColumn(), 1);
}

TEST_F(Reader, EditorialAndArticlesComeBackToTheMenu) {
  const std::string Archive = std::string(LANTERN_ISSUE_DIR) + "/LANTERN3.DAT";
  if (!std::filesystem::exists(Archive)) GTEST_SKIP() << "the issue's archive is not built";
  std::filesystem::copy_file(Archive, Dir / "LANTERN3.DAT", std::filesystem::copy_options::overwrite_existing);
  pty::Terminal Term(Run());
  ASSERT_EQ(WaitForScreen(Term, ScreenOfProgram(Program, 3)), "");
  Term.Send("\r");
  ASSERT_EQ(WaitForScreen(Term, MenuOn(Program, 1)), "");

  Term.Send("e");
  ASSERT_TRUE(Term.WaitForText(issue::EditorialEntry.Title));
  Term.Settle(300ms);
  Term.Send("\x1b");
  ASSERT_EQ(WaitForScreen(Term, MenuOn(Program, 1)), "");
  Term.Settle(300ms);

  Term.Send("a");
  ASSERT_TRUE(Term.WaitForText(issue::ArticleCatalogue[0].ListLabel));
  Term.Settle(300ms);
  LeaveListAndQuit(Term, Program);
  // The reading left nothing behind.
  std::set<std::string> Left;
  for (const auto& Entry : std::filesystem::directory_iterator(Dir.Path())) Left.insert(Entry.path().filename());
  Left.erase("lantern-window.so");
  EXPECT_EQ(Left, (std::set<std::string>{"LANTERN3.DAT", "ZEPHYRUS.006", "ZEPHYRUS.007", "lantern"}));
}

// The issue as built, with its real archive.
class ReaderWithIssue : public Reader {
 protected:
  void SetUp() override {
    Reader::SetUp();
    if (IsSkipped()) return;
    const std::string Archive = std::string(LANTERN_ISSUE_DIR) + "/LANTERN3.DAT";
    if (!std::filesystem::exists(Archive)) GTEST_SKIP() << "the issue's archive is not built";
    std::filesystem::copy_file(Archive, Dir / "LANTERN3.DAT", std::filesystem::copy_options::overwrite_existing);
  }

  // Reads until the screen's text is Text; false on timeout.
  static bool WaitForScreenText(pty::Terminal& Term, const std::string& Text) {
    const auto Deadline = std::chrono::steady_clock::now() + 10s;
    while (Term.ScreenText() != Text) {
      if (std::chrono::steady_clock::now() > Deadline) return false;
      Term.Pump(50ms);
    }
    return true;
  }

  // Each of Keys, sent as one write the way a terminal sends a key, leaves
  // the screen as it was and the program running.
  static void ExpectNothingHappens(pty::Terminal& Term, std::initializer_list<std::string_view> Keys) {
    for (std::string_view Key : Keys) {
      SCOPED_TRACE(std::string(Key.substr(Key[0] == '\x1b' ? 1 : 0)));
      const std::string Before = Term.ScreenText();
      Term.Send(Key);
      Term.Settle(300ms);
      EXPECT_FALSE(Term.Exited());
      EXPECT_EQ(Term.ScreenText(), Before);
    }
  }
};

// Alt with a letter, and the keys with modifiers, are keys of their own that
// no screen acts on, in the terminals that send Alt as Escape (xterm's
// metaSendsEscape, rxvt, st, alacritty) and in kitty's own encoding.
TEST_F(ReaderWithIssue, AltAndModifiedKeysActOnNothing) {
  pty::Terminal Term(Run());
  ASSERT_EQ(WaitForScreen(Term, ScreenOfProgram(Program, 3)), "");
  Term.Send("\r");
  ASSERT_EQ(WaitForScreen(Term, MenuOn(Program, 1)), "");
  Term.Settle(300ms);
  ExpectNothingHappens(Term, {"\x1bx",
                              "\x1b"
                              "a",
                              "\x1bq", "\x1b[120;3u", "\x1b[1;2P", "\x1b[25~"});

  Term.Send("a");
  ASSERT_TRUE(Term.WaitForText(issue::ArticleCatalogue[0].ListLabel));
  Term.Settle(300ms);
  ExpectNothingHappens(Term, {"\x1bx",
                              "\x1b"
                              "a",
                              "\x1b[97;3u", "\x1b[1;5B", "\n"});

  Term.Send("\x1bOM");  // keypad Enter in application keypad mode
  ASSERT_TRUE(Term.WaitForText("[16/"));
  Term.Settle(300ms);
  ExpectNothingHappens(Term, {"\x1b[1;2P", "\x1b[1;5H", "\x1b[1;5F", "\x1b[6;5~", "\n", "\x1b[13;5u", "\x1bx",
                              "\x1b\x1b[B", "\x1b[1;3B"});

  // A lone Escape still goes back, and promptly.
  Term.Send("\x1b");
  ASSERT_TRUE(Term.WaitForText(issue::ArticleCatalogue[0].ListLabel));
  Term.Settle(300ms);
  LeaveListAndQuit(Term, Program);
}

// PgDn pressed during the fade before a reading is kept through the
// extractor's run, and the reader opens a page on; nothing shows the cursor or
// turns autowrap on while the screen is handed over.
TEST_F(ReaderWithIssue, KeysTypedBeforeAReadingAreKept) {
  pty::Terminal Term(Run());
  ASSERT_EQ(WaitForScreen(Term, ScreenOfProgram(Program, 3)), "");
  Term.Send("\r");
  ASSERT_EQ(WaitForScreen(Term, MenuOn(Program, 1)), "");
  Term.Send("a");
  ASSERT_TRUE(Term.WaitForText(issue::ArticleCatalogue[0].ListLabel));
  Term.Settle(300ms);
  Term.Send("\r");
  ASSERT_TRUE(Term.WaitForText("[16/"));
  Term.Settle(300ms);
  Term.Send("\x1b[6~");
  ASSERT_TRUE(Term.WaitForText("[31/"));
  Term.Settle(300ms);
  const std::string SecondPage = Term.ScreenText();
  Term.Send("\x1b");
  ASSERT_TRUE(Term.WaitForText(issue::ArticleCatalogue[0].ListLabel));
  Term.Settle(300ms);

  Term.ClearOutput();
  Term.Send("\r\x1b[6~");
  ASSERT_TRUE(WaitForScreenText(Term, SecondPage)) << Term.ScreenText();
  EXPECT_EQ(Term.Output().find("\x1b[?25h"), std::string::npos);
  EXPECT_EQ(Term.Output().find("\x1b[?7h"), std::string::npos);
  EXPECT_FALSE(Term.CursorVisible());
}

TEST_F(Reader, ACopyWithoutItsTrailerEndsWithTheFatalMessage) {
  fixture::Bytes Cut = Program;
  Cut.resize(Cut.size() - core::TrailerBytes(10));
  fixture::WriteFile(Dir / "lantern", Cut);
  pty::Terminal Term(Run());
  ASSERT_TRUE(Term.WaitForExit());
  EXPECT_EQ(Term.ExitCode(), 0);
  EXPECT_EQ(Term.RowText(1).substr(0, 38), "FATAL ERROR: Executable is corrupted!!");
  EXPECT_EQ(Term.CursorRow(), 2);
}

}  // namespace
