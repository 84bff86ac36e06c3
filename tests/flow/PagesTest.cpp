/*
 * Opens each help and list page directly over a prepared caller screen, with scripted keys and
 * menu state. It checks that every key reloads the page, that the page's last key closes it, and
 * that the caller's screen, palette and menu state come back. The key-read hook scribbles on the
 * screen after each check to prove each read brought the page back. The wait hook records the
 * sights of the closing fade-in. A second case uses a program file with no screens, showing that a
 * page that cannot load still reads keys and closes.
 */
#include <functional>
#include <vector>

#include "flow/Flow.h"
#include "system/ProgramPath.h"
#include "tests/flow/FlowFixture.h"

using namespace flowtest;

namespace {

using Pages = Issue;

TEST_F(Pages, EachPageClosesBackToExactlyTheSavedScreen) {
  struct Case {
    const char* What;
    void (*Open)();
    int Resource;
    display::ScreenImage& (*SaveArea)();
    std::vector<platform::Key> Keys;  // the last one closes the page
    // With Reset, the page leaves attribute 0 and the cursor at column 1, row 1; otherwise the
    // caller's attribute survives.
    bool Reset;
    // With FadeInFirst, the closing fade-in shows a blank screen rather than the caller's screen.
    bool FadeInFirst;
  };
  const platform::Key Up{0, keys::KeyUp}, PgDn{0, keys::KeyPgDn}, F1{0, keys::KeyF1}, Escape{27, 0}, Enter{13, 0};
  // clang-format off
  const Case Cases[] = {
      {"main menu help", flow::ShowMainMenuHelp, resources::MainMenuHelp, display::MenuScreenSave,
       {Up, PgDn, F1, Escape, Enter}, true, false},
      {"list help", flow::ShowListHelp, resources::ArticleListHelp, display::ListScreenSave,
       {Escape, {'x', 0}, Enter}, true, false},
      {"member list", flow::ShowMemberList, resources::MemberList, display::MenuScreenSave,
       {F1, Escape, Enter}, false, false},
      {"reader help, Enter", flow::ShowReaderHelp, resources::ReaderHelp, display::ReaderScreenSave,
       {Up, F1, Enter}, true, true},
      {"reader help, Escape", flow::ShowReaderHelp, resources::ReaderHelp, display::ReaderScreenSave,
       {PgDn, Escape}, true, true},
  };
  // clang-format on
  StartConsole();
  for (const Case& Each : Cases) {
    headless::Reset();
    // The caller's screen, cursor, colours and state.
    const fixture::Bytes Caller = fixture::Pattern(9, 4000);
    std::copy(Caller.begin(), Caller.end(), display::ScreenMemory().begin());
    const display::ScreenImage Before = Snapshot();
    display::MoveCursor(33, 17);
    display::SetColors(14, 4);
    flow::SetMenuChoice(3);
    const std::uint8_t MenuKey = flow::LastMenuKey();
    for (platform::Key Key : Each.Keys) headless::PushKey(Key.Char, Key.Scan);

    std::size_t Reads = 0;
    bool Reloaded = true;
    headless::OnKeyRead([&] {
      // Whatever happened to the screen since, every key brings the page back.
      Reloaded = Reloaded && Shows(Each.Resource) && PaletteFull();
      // The scribble comes after the check, so the next read passes only if the page was loaded
      // again.
      display::ScreenMemory()[1000] = '#';
      ++Reads;
    });
    // The sights during the closing fade-in: the caller's screen, or a blank one.
    std::vector<bool> ClosingSights;
    bool ClosedDark = false;
    headless::OnWait([&](std::uint16_t) {
      // Only waits after the last key count. The first black palette marks the end of the
      // fade-out, and each lit wait after it is one step of the closing fade-in.
      if (headless::KeysLeft() > 0) return;
      if (PaletteBlack()) ClosedDark = true;
      if (!ClosedDark || PaletteBlack()) return;
      const bool Blank = headless::CharAt(40, 12) == ' ' && headless::AttributeAt(40, 12) == 0x00;
      ClosingSights.push_back(Each.FadeInFirst ? Blank : Snapshot() == Before);
    });

    Each.Open();

    EXPECT_EQ(Reads, Each.Keys.size()) << Each.What;
    EXPECT_TRUE(Reloaded) << Each.What;
    EXPECT_EQ(Snapshot(), Before) << Each.What;
    EXPECT_EQ(Each.SaveArea(), Before) << Each.What;
    EXPECT_TRUE(PaletteFull()) << Each.What;
    // The fade-in has 64 steps, and each must show the expected sight.
    EXPECT_EQ(ClosingSights, std::vector<bool>(64, true)) << Each.What;
    EXPECT_EQ(flow::PageKey(), Each.Keys.back().Char) << Each.What;
    EXPECT_EQ(flow::MenuChoice(), 3) << Each.What;
    EXPECT_EQ(flow::LastMenuKey(), MenuKey) << Each.What;
    if (Each.Reset) {
      EXPECT_EQ(display::CurrentAttribute(), 0x00) << Each.What;
      EXPECT_EQ(display::CursorColumn(), 1) << Each.What;
      EXPECT_EQ(display::CursorRow(), 1) << Each.What;
    } else {
      // This is the attribute that SetColors(14, 4) left before the page opened.
      EXPECT_EQ(display::CurrentAttribute(), 0x4E) << Each.What;
    }
  }
}

TEST_F(Pages, APageWhoseScreenCannotBeLoadedStillCloses) {
  // A program file with no screens: every load finds an empty slot.
  sys::SetProgramPath(fixture::BuildProgram(Dir, "bare", fixture::Pattern(2, 100), {}));
  StartConsole();
  // The 'u' fill lets a restored caller screen be told apart from the blank page.
  display::ScreenMemory().fill('u');
  const display::ScreenImage Before = Snapshot();
  display::SetColors(7, 0);
  bool BlankPage = true;
  headless::OnKeyRead(
      [&] { BlankPage = BlankPage && headless::CharAt(1, 1) == ' ' && headless::CharAt(80, 25) == ' '; });
  // 'z' is read on the blank page without closing it, and Enter then closes it.
  headless::PushKey('z');
  headless::PushKey(keys::KeyEnter);
  flow::ShowMemberList();
  EXPECT_TRUE(BlankPage);
  EXPECT_EQ(Snapshot(), Before);
}

}  // namespace
