// The main menu: a lightbar of four items over the main-menu art.
#include <array>
#include <string_view>

#include "articles/Articles.h"
#include "display/Display.h"
#include "display/KeyCodes.h"
#include "flow/Flow.h"
#include "issue/Content.h"

namespace flow {
namespace {

struct Menu {
  std::int16_t MenuChoice = 1;
  std::uint8_t LastMenuKey = 0;
};

Menu State;

constexpr int MenuColumn = 62;
constexpr int FirstMenuRow = 4;
constexpr std::uint8_t ShadeCell = 0xB2;

struct MenuItem {
  std::string_view Normal;
  std::string_view Highlighted;
};

// A normal label is never shorter than the bar with its shade cell, so drawing
// the labels wipes the bar out wherever it stood.
constexpr std::array<MenuItem, 4> MenuItems = {{
    {" editorial    ", " editorial  "},
    {" articles    ", " articles   "},
    {" member info ", " member info"},
    {" quit        ", " quit       "},
}};

void RedrawMenu() {
  DrawMenuItems();
  DrawMenuHighlight();
}

// A hot key marks its item first, then acts as Enter would on it.
void MarkAndRun(std::int16_t Choice, void (*Action)()) {
  State.MenuChoice = Choice;
  RedrawMenu();
  Action();
}
void HotEditorial() { MarkAndRun(1, ShowEditorial); }
void HotArticles() { MarkAndRun(2, articles::OpenArticleList); }
void HotMemberList() { MarkAndRun(3, ShowMemberList); }
void HotQuit() { MarkAndRun(4, QuitProgram); }

// The loop compares codes alone, so "H", "P" and ";" act as Up, Down and F1.
// Hot keys are lower case only.
constexpr keys::KeyAction MenuKeys[] = {
    {keys::KeyUp, MenuUp},
    {keys::KeyDown, MenuDown},
    {keys::KeyEnter, ActivateMenuChoice},
    {keys::KeyF1, ShowMainMenuHelp},
    {'e', HotEditorial},
    {'a', HotArticles},
    {'m', HotMemberList},
    {'i', HotMemberList},
    {'q', HotQuit},
    {keys::KeyEscape, QuitProgram},
};

}  // namespace

// The marked item, 1 to 4; it outlives every screen the menu opens.
std::int16_t MenuChoice() { return State.MenuChoice; }
void SetMenuChoice(std::int16_t Choice) { State.MenuChoice = Choice; }
// The code the menu loop read last.
std::uint8_t LastMenuKey() { return State.LastMenuKey; }

// The four labels in light grey on black, which also wipe out the bar.
void DrawMenuItems() {
  display::SetColors(7, 0);
  for (std::size_t Item = 0; Item < MenuItems.size(); ++Item) {
    display::MoveCursor(MenuColumn, FirstMenuRow + static_cast<int>(Item));
    display::WriteText(MenuItems[Item].Normal);
  }
}

// The bar on the marked item, ending in a shade cell; leaves the colours 1 on 0.
void DrawMenuHighlight() {
  if (State.MenuChoice < 1 || State.MenuChoice > 4) return;
  display::SetColors(15, 1);
  display::MoveCursor(MenuColumn, FirstMenuRow + State.MenuChoice - 1);
  display::WriteText(MenuItems[static_cast<std::size_t>(State.MenuChoice - 1)].Highlighted);
  display::SetColors(1, 0);
  display::WriteChar(ShadeCell);
}

// One item up, stopping at the first; always redraws.
void MenuUp() {
  if (State.MenuChoice > 1) --State.MenuChoice;
  RedrawMenu();
}

// One item down, stopping at the last; always redraws.
void MenuDown() {
  if (State.MenuChoice < 4) ++State.MenuChoice;
  RedrawMenu();
}

// Runs the marked item.
void ActivateMenuChoice() {
  switch (State.MenuChoice) {
    case 1:
      ShowEditorial();
      break;
    case 2:
      articles::OpenArticleList();
      break;
    case 3:
      ShowMemberList();
      break;
    case 4:
      QuitProgram();
    default:
      break;
  }
}

// The menu's key loop; leaves only by ending the run.
void RunMainMenu() {
  for (;;) {
    std::uint8_t Key = display::GetKey();
    if (Key == 0) Key = display::GetKey();
    State.LastMenuKey = Key;
    keys::DispatchKey(MenuKeys, Key);
  }
}

// Reads the editorial; the reader brings the menu back as it was.
void ShowEditorial() {
  display::CapturePalette();
  display::SaveScreen(display::MenuScreenSave());
  articles::ChooseArticle(issue::EditorialEntry);
  display::FadeOut();
  display::ClearScreen();
  display::FadeIn();
  articles::ReadArticle();
}

// Brings the saved menu back from the articles list and marks its item after the fade.
void ReturnToMainMenu() {
  display::CapturePalette();
  display::FadeOut();
  display::ClearScreen();
  display::RestoreScreen(display::MenuScreenSave());
  // The labels cover the restored bar: the menu fades in with nothing marked.
  DrawMenuItems();
  display::FadeIn();
  DrawMenuHighlight();
}

}  // namespace flow
