// Random keys through a whole run of the program: start-up, the title, the
// menu, the pages, the articles list, the editorial and the articles with the
// real extractor, and the quit. The program's state is checked at every key
// read. LANTERN_SOAK_SEED replays a run; LANTERN_SOAK_KEYS changes its length.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "articles/Articles.h"
#include "core/ScreenImage.h"
#include "display/Display.h"
#include "display/KeyCodes.h"
#include "display/Platform.h"
#include "display/headless/Headless.h"
#include "flow/Flow.h"
#include "issue/Content.h"
#include "resources/ResourceStore.h"
#include "system/ProgramPath.h"
#include "tests/resources/ProgramFixture.h"
#include "tests/support/AllocationCounter.h"
#include "tools/visit/Visit.h"

namespace {

namespace fs = std::filesystem;

using visit::IssueFiles;
constexpr int DefaultKeys = 10000;

// Where a key read happens, told from the screen.
enum class Where { Title, Menu, List, Reader, Page, ReaderHelp, Unknown };

const char* NameOf(Where Place) {
  constexpr const char* Names[] = {"title", "menu", "list", "reader", "page", "reader help", "an unknown screen"};
  return Names[static_cast<int>(Place)];
}

// Cells that a screen's own drawing writes over its art.
struct Box {
  int FromColumn, ToColumn, FromRow, ToRow;
  bool Holds(int Column, int Row) const {
    return Column >= FromColumn && Column <= ToColumn && Row >= FromRow && Row <= ToRow;
  }
};
constexpr Box MenuLabels{62, 75, 4, 7};
constexpr Box ListRows{52, 80, 15, 20};
constexpr Box ReaderTitle{41, 80, 3, 4};

// True when rows 1..LastRow hold Art's cells everywhere outside Hole.
bool ArtAround(const display::ScreenImage& Screen, const display::ScreenImage& Art, Box Hole,
               int LastRow = display::ScreenRows) {
  for (int Row = 1; Row <= LastRow; ++Row)
    for (int Column = 1; Column <= display::ScreenColumns; ++Column) {
      if (Hole.Holds(Column, Row)) continue;
      const std::size_t At = core::CellOffset(Column, Row);
      if (Screen[At] != Art[At] || Screen[At + 1] != Art[At + 1]) return false;
    }
  return true;
}

// The first cells where two screens differ, as (column,row) was -> is.
std::string Differences(const display::ScreenImage& Was, const display::ScreenImage& Is) {
  std::string Found;
  int Shown = 0;
  for (std::size_t At = 0; At < Was.size() && Shown < 8; At += 2) {
    if (Was[At] == Is[At] && Was[At + 1] == Is[At + 1]) continue;
    const int Cell = static_cast<int>(At / 2);
    char Text[64];
    std::snprintf(Text, sizeof Text, " (%d,%d) %02X/%02X -> %02X/%02X", Cell % 80 + 1, Cell / 80 + 1, Was[At],
                  Was[At + 1], Is[At], Is[At + 1]);
    Found += Text;
    ++Shown;
  }
  return Found;
}

// Whether two screens show the same: glyphs, backgrounds and blink, and the
// foregrounds of the glyphs that show one.
bool LooksTheSame(const display::ScreenImage& One, const display::ScreenImage& Other) {
  for (std::size_t At = 0; At < One.size(); At += 2) {
    if (One[At] != Other[At]) return false;
    const bool Blank = One[At] == ' ' || One[At] == 0 || One[At] == 0xFF;
    const std::uint8_t Shown = Blank ? 0x70 : 0xFF;
    if ((One[At + 1] & Shown) != (Other[At + 1] & Shown)) return false;
  }
  return true;
}

using fixture::FilesIn;
using fixture::Lower;

struct SoakFailure {
  std::string What;
};

// How a key is made: a fixed key, any character code, or any extended key.
struct Choice {
  enum Kind { Fixed, AnyCharacter, AnyExtended } Make;
  int Weight;
  platform::Key Value{};
};

constexpr platform::Key Typed(char Character) { return {static_cast<std::uint8_t>(Character), 0}; }
constexpr platform::Key Extended(std::uint8_t Scan) { return {0, Scan}; }
constexpr platform::Key Enter{keys::KeyEnter, keys::ScanEnter}, Escape{keys::KeyEscape, keys::ScanEscape};
constexpr platform::Key Up = Extended(keys::KeyUp), Down = Extended(keys::KeyDown), Home = Extended(keys::KeyHome),
                        End = Extended(keys::KeyEnd), PgUp = Extended(keys::KeyPgUp), PgDn = Extended(keys::KeyPgDn),
                        F1 = Extended(keys::KeyF1);

// The weights send the run everywhere: hot keys and Enter open the screens,
// Escape and Enter close them, and a good share of every place's keys are
// codes the program does not know. Ctrl-Break ({0, 0}) is never made.
const std::vector<Choice> TitleKeys = {
    {Choice::Fixed, 4, Enter},    {Choice::AnyCharacter, 60},    {Choice::AnyExtended, 30},
    {Choice::Fixed, 3, Typed(8)}, {Choice::Fixed, 3, Typed(27)}, {Choice::Fixed, 3, Typed(4)},
    {Choice::Fixed, 3, Typed(6)},
};
const std::vector<Choice> MenuKeys = {
    {Choice::Fixed, 8, Up},         {Choice::Fixed, 8, Down},       {Choice::Fixed, 3, Typed('H')},
    {Choice::Fixed, 3, Typed('P')}, {Choice::Fixed, 4, Enter},      {Choice::Fixed, 3, F1},
    {Choice::Fixed, 2, Typed(';')}, {Choice::Fixed, 4, Typed('e')}, {Choice::Fixed, 9, Typed('a')},
    {Choice::Fixed, 2, Typed('m')}, {Choice::Fixed, 2, Typed('i')}, {Choice::AnyCharacter, 20},
    {Choice::AnyExtended, 10},
};
const std::vector<Choice> ListKeys = {
    {Choice::Fixed, 12, Up},        {Choice::Fixed, 12, Down},      {Choice::Fixed, 3, Typed('H')},
    {Choice::Fixed, 3, Typed('P')}, {Choice::Fixed, 2, Home},       {Choice::Fixed, 4, End},
    {Choice::Fixed, 2, Typed('G')}, {Choice::Fixed, 2, Typed('O')}, {Choice::Fixed, 5, Enter},
    {Choice::Fixed, 2, F1},         {Choice::Fixed, 1, Typed(';')}, {Choice::Fixed, 4, Escape},
    {Choice::AnyCharacter, 20},     {Choice::AnyExtended, 10},
};
const std::vector<Choice> ReaderKeys = {
    {Choice::Fixed, 10, Down},      {Choice::Fixed, 6, Up},         {Choice::Fixed, 6, PgDn},
    {Choice::Fixed, 4, PgUp},       {Choice::Fixed, 3, Home},       {Choice::Fixed, 3, End},
    {Choice::Fixed, 2, Typed('p')}, {Choice::Fixed, 2, Typed('H')}, {Choice::Fixed, 2, Typed('q')},
    {Choice::Fixed, 2, Typed('I')}, {Choice::Fixed, 1, Typed('g')}, {Choice::Fixed, 1, Typed('O')},
    {Choice::Fixed, 2, F1},         {Choice::Fixed, 1, Typed(';')}, {Choice::Fixed, 3, Escape},
    {Choice::Fixed, 2, Enter},      {Choice::AnyCharacter, 20},     {Choice::AnyExtended, 10},
};
// clang-format off
const std::vector<Choice> PageKeys = {
    {Choice::Fixed, 12, Enter}, {Choice::Fixed, 8, Escape}, {Choice::AnyCharacter, 50}, {Choice::AnyExtended, 30},
};
// clang-format on

class KeyRun {
 public:
  KeyRun(std::uint64_t Seed, int Keys, std::string Directory)
      : Random(Seed), KeysToSend(Keys), Folder(std::move(Directory)) {
    resources::OpenResourceStore();
    if (resources::ReadTrailer() != 0) throw SoakFailure{"the program file has no trailer"};
    for (std::uint8_t Number = resources::TitleScreen; Number <= resources::MemberList; ++Number)
      resources::ReadResource(Number, Art[Number], 0, static_cast<std::uint16_t>(display::ScreenBytes));
    for (const std::string_view Name : IssueFiles) IssueNames.insert(Lower(std::string(Name)));
  }

  // Checks the program as one key read finds it, then gives it the next key.
  void KeyRead() {
    const std::size_t Allocated = allocations::Count() - CountAfterLastKey;
    if (KeysSent > 0 && Allocated != 0) Fail(std::to_string(Allocated) + " heap allocations since the key before");
    Here = Where::Unknown;
    const Where Place = Locate();
    Here = Place;
    ++Visits[Place];
    CheckState(Place);
    const platform::Key Next = NextKey(Place);
    headless::PushKey(Next.Char, Next.Scan);
    ++KeysSent;
    CountAfterLastKey = allocations::Count();
  }

  // What the run sent and saw, for the test's report.
  int KeysSent = 0;
  std::map<Where, int> Visits;
  std::set<std::string> TextsRead;
  std::set<int> PagesShown;
  int Readings = 0;
  const display::ScreenImage& ArtOf(int Number) const { return Art[static_cast<std::size_t>(Number)]; }

 private:
  [[noreturn]] void Fail(const std::string& What) {
    throw SoakFailure{"at key " + std::to_string(KeysSent) + " (" + NameOf(Here) + "): " + What};
  }

  Where Locate() {
    if (!PastTitle) return Where::Title;
    const display::ScreenImage& Screen = display::ScreenMemory();
    for (int Number :
         {resources::MainMenuHelp, resources::ArticleListHelp, resources::MemberList, resources::ReaderHelp}) {
      if (Screen != Art[static_cast<std::size_t>(Number)]) continue;
      PagesShown.insert(Number);
      PageNumber = Number;
      return Number == resources::ReaderHelp ? Where::ReaderHelp : Where::Page;
    }
    if (ArtAround(Screen, Art[resources::MainMenuArt], MenuLabels)) return Where::Menu;
    if (ArtAround(Screen, Art[resources::ArticleListArt], ListRows)) return Where::List;
    if (ArtAround(Screen, Art[resources::ReaderFrame], ReaderTitle, 6)) return Where::Reader;
    std::string Against;
    for (const Opened& Each : Open) Against += "; against " + Each.State + ":" + Differences(Each.Screen, Screen);
    Fail("the screen is none of the program's screens" + Against);
  }

  void CheckState(Where Place) {
    if (flow::MenuChoice() < 1 || flow::MenuChoice() > 4) Fail("MenuChoice " + std::to_string(flow::MenuChoice()));
    if (articles::ListTop() < 1 || articles::ListTop() > 10) Fail("ListTop " + std::to_string(articles::ListTop()));
    if (articles::ListRow() < 1 || articles::ListRow() > 6) Fail("ListRow " + std::to_string(articles::ListRow()));
    if (Place != Where::Title) {
      if (display::CursorShown()) Fail("the cursor is shown");
      const display::DacPalette& Dac = display::Dac();
      const auto Differs = std::mismatch(Dac.begin(), Dac.begin() + 128, display::SavedPalette().begin()).first;
      if (Differs != Dac.begin() + 128)
        Fail("the palette is not fully shown at DAC entry " + std::to_string(Differs - Dac.begin()));
    }

    const std::string FileName(articles::CurrentArticle().FileName.View());
    const bool Reading = Place == Where::Reader || Place == Where::ReaderHelp;
    if (Place == Where::Reader) {
      const std::int16_t Top = articles::TopLine();
      if (Top < 1 || Top > articles::MaxTop())
        Fail("TopLine " + std::to_string(Top) + " outside 1.." + std::to_string(articles::MaxTop()));
      const std::string Counter = "[" + std::to_string(Top + 15) + "/";
      if (headless::RowText(25, 69, 68 + static_cast<int>(Counter.size())) != Counter)
        Fail("the counter shows " + headless::RowText(25, 69, 80) + " for TopLine " + std::to_string(Top));
      if (Last != Where::Reader && Last != Where::ReaderHelp) {
        ++Readings;
        TextsRead.insert(FileName);
      }
    }

    // Each loop's screen, as the user sees it, is a function of the loop's own
    // state: the first sight of a state is kept, and every later sight must
    // look the same. (A cell's attribute may differ where it cannot show, as a
    // space's foreground: the counter's trailing cell keeps the colour of a
    // longer number drawn before.)
    std::string State;
    // clang-format off
    switch (Place) {
      case Where::Menu: State = "menu " + std::to_string(flow::MenuChoice()); break;
      case Where::List:
        State = "list " + std::to_string(articles::ListTop()) + " " + std::to_string(articles::ListRow());
        break;
      case Where::Reader: State = "reader " + FileName + " " + std::to_string(articles::TopLine()); break;
      case Where::Title: break;
      default: State = "page " + std::to_string(PageNumber); break;
    }
    // clang-format on
    if (!State.empty()) {
      auto [Kept, First] = Seen.try_emplace(State, display::ScreenMemory());
      if (!First && !LooksTheSame(Kept->second, display::ScreenMemory()))
        Fail("the screen of " + State + " is not as it was:" + Differences(Kept->second, display::ScreenMemory()));
      Returned(Place, State);
    }

    std::set<std::string> Expected = IssueNames;
    if (Reading) Expected.insert({"lantern3.exe", Lower(FileName)});
    const std::set<std::string> Found = FilesIn(Folder);
    if (Found != Expected) {
      std::string Names;
      for (const std::string& Name : Found) Names += " " + Name;
      Fail("the directory holds" + Names);
    }
    Last = Place;
  }

  // Screens open over each other: a place that opens over the one of the last
  // key read goes on the stack, and coming back to a place below pops what
  // was over it. A screen that comes back with its state unchanged must equal,
  // byte for byte, what it was at its last key read before the other opened.
  void Returned(Where Place, const std::string& State) {
    std::size_t Level = Open.size();
    while (Level > 0 && Open[Level - 1].Place != Place) --Level;
    if (Level == 0) {
      Open.push_back({Place, State, display::ScreenMemory()});
      return;
    }
    Open.resize(Level);
    Opened& Back = Open.back();
    if (Back.State == State && Back.Screen != display::ScreenMemory())
      Fail("back at " + State + " the screen is not what it was:" + Differences(Back.Screen, display::ScreenMemory()));
    Back.State = State;
    Back.Screen = display::ScreenMemory();
  }

  // A key for this place; once the run's keys are spent, the way home.
  platform::Key NextKey(Where Place) {
    platform::Key Key;
    if (KeysSent >= KeysToSend) {
      // clang-format off
      switch (Place) {
        case Where::Title:
        case Where::Page: Key = Enter; break;
        case Where::Menu: Key = Random() % 2 == 0 ? Typed('q') : Escape; break;
        default: Key = Escape; break;
      }
      // clang-format on
    } else {
      do {
        Key = Draw(Place == Where::Title    ? TitleKeys
                   : Place == Where::Menu   ? MenuKeys
                   : Place == Where::List   ? ListKeys
                   : Place == Where::Reader ? ReaderKeys
                                            : PageKeys);
      } while (Place == Where::Menu && EndsTheRun(Key));
    }
    if (Place == Where::Title && Key.Char == 13) PastTitle = true;
    return Key;
  }

  // Keys the menu quits on: "q" and Escape, as typed or as a scan code, and
  // Enter on "quit".
  static bool EndsTheRun(platform::Key Key) {
    const std::uint8_t Code = Key.Char != 0 ? Key.Char : Key.Scan;
    return Code == 'q' || Code == 27 || (Code == 13 && flow::MenuChoice() == 4);
  }

  platform::Key Draw(const std::vector<Choice>& Choices) {
    int Total = 0;
    for (const Choice& Each : Choices) Total += Each.Weight;
    int Roll = static_cast<int>(Random() % static_cast<std::uint64_t>(Total));
    for (const Choice& Each : Choices) {
      if ((Roll -= Each.Weight) >= 0) continue;
      switch (Each.Make) {
        case Choice::Fixed:
          return Each.Value;
        case Choice::AnyCharacter:
          return {static_cast<std::uint8_t>(1 + Random() % 255), static_cast<std::uint8_t>(Random() % 256)};
        case Choice::AnyExtended:
          return Extended(static_cast<std::uint8_t>(1 + Random() % 255));
      }
    }
    return Enter;
  }

  std::mt19937_64 Random;
  int KeysToSend;
  std::string Folder;
  std::array<display::ScreenImage, 12> Art{};
  std::set<std::string> IssueNames;
  bool PastTitle = false;
  Where Last = Where::Title;
  Where Here = Where::Title;
  int PageNumber = 0;
  std::size_t CountAfterLastKey = 0;
  std::map<std::string, display::ScreenImage> Seen;
  struct Opened {
    Where Place;
    std::string State;
    display::ScreenImage Screen;
  };
  std::vector<Opened> Open;
};

std::uint64_t SeedOfRun() {
  if (const char* Given = std::getenv("LANTERN_SOAK_SEED"); Given != nullptr && *Given != '\0')
    return std::strtoull(Given, nullptr, 0);
  std::random_device Device;
  return (static_cast<std::uint64_t>(Device()) << 32 | Device()) ^
         static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

int KeysOfRun() {
  if (const char* Given = std::getenv("LANTERN_SOAK_KEYS"); Given != nullptr && *Given != '\0') return std::atoi(Given);
  return DefaultKeys;
}

TEST(Soak, RandomKeysThroughAWholeRun) {
  const visit::Scratch Issue(LANTERN_ISSUE_DIR);
  if (!Issue.Missing().empty()) GTEST_SKIP() << "the issue is not built: " << Issue.Missing();

  const std::uint64_t Seed = SeedOfRun();
  const int Keys = KeysOfRun();
  std::printf("soak: %d keys, LANTERN_SOAK_SEED=%llu\n", Keys, static_cast<unsigned long long>(Seed));
  SCOPED_TRACE("LANTERN_SOAK_SEED=" + std::to_string(Seed));

  // The checks read the screens' art from the program file before the run.
  sys::SetProgramPath(Issue.Program());
  display::ScreenMemory().fill(' ');
  KeyRun Soak(Seed, Keys, Issue.Path());

  const auto Started = std::chrono::steady_clock::now();
  int ExitCode = -1;
  try {
    ExitCode = visit::Run({}, Issue.Path(), Issue.Program(),
                          {.KeyRead = [&Soak](std::size_t, const visit::Step*) { Soak.KeyRead(); }})
                   .ExitCode;
  } catch (const SoakFailure& Failure) {
    FAIL() << Failure.What;
  }
  const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();

  EXPECT_EQ(ExitCode, 0);
  EXPECT_GT(Soak.KeysSent, Keys);
  EXPECT_EQ(display::ScreenMemory(), Soak.ArtOf(resources::EndScreen));
  std::set<std::string> Left;
  for (const fs::directory_entry& Entry : fs::directory_iterator(Issue.Path()))
    Left.insert(Entry.path().filename().string());
  EXPECT_EQ(Left, std::set<std::string>(std::begin(IssueFiles), std::end(IssueFiles)));

  // The run went everywhere: every page, the editorial and the articles.
  EXPECT_EQ(Soak.PagesShown.size(), 4u);
  EXPECT_TRUE(Soak.TextsRead.count(std::string(issue::EditorialEntry.FileName)));
  EXPECT_GE(Soak.TextsRead.size(), 2u);
  std::printf(
      "soak: %.2f s, %d readings of %zu texts; key reads: title %d, menu %d, list %d, reader %d, "
      "pages %d, reader help %d\n",
      Seconds, Soak.Readings, Soak.TextsRead.size(), Soak.Visits[Where::Title], Soak.Visits[Where::Menu],
      Soak.Visits[Where::List], Soak.Visits[Where::Reader], Soak.Visits[Where::Page], Soak.Visits[Where::ReaderHelp]);
}

}  // namespace
