// The full-screen pages: three help pages and the member list, each one screen
// image shown over the screen in use until a closing key.
#include "display/Display.h"
#include "display/KeyCodes.h"
#include "flow/Flow.h"
#include "resources/ResourceStore.h"

namespace flow {
namespace {

struct Pages {
  std::uint8_t PageKey = 0;
};

Pages State;

enum class ClosingOrder : std::uint8_t { RestoreThenFadeIn, FadeInThenRestore };

struct PageSettings {
  std::uint8_t Resource;
  display::ScreenImage& (*SaveArea)();
  bool ClosesOnEscape;
  bool ResetAfterKey;
  ClosingOrder Closing;
};

constexpr PageSettings MainMenuHelpPage = {resources::MainMenuHelp, display::MenuScreenSave, false, true,
                                           ClosingOrder::RestoreThenFadeIn};
constexpr PageSettings ListHelpPage = {resources::ArticleListHelp, display::ListScreenSave, false, true,
                                       ClosingOrder::RestoreThenFadeIn};
constexpr PageSettings MemberListPage = {resources::MemberList, display::MenuScreenSave, false, false,
                                         ClosingOrder::RestoreThenFadeIn};
constexpr PageSettings ReaderHelpPage = {resources::ReaderHelp, display::ReaderScreenSave, true, true,
                                         ClosingOrder::FadeInThenRestore};

void LoadPage(std::uint8_t Resource) { resources::LoadResource(Resource, display::ScreenMemory(), 0, 0); }

// Runs one page from opening to closing; the caller's screen comes back as it was.
void ShowPage(const PageSettings& Page) {
  display::ScreenImage& SaveArea = Page.SaveArea();
  display::SaveScreen(SaveArea);
  display::CapturePalette();
  display::FadeOut();
  display::ClearScreen();
  LoadPage(Page.Resource);
  display::FadeIn();
  for (;;) {
    State.PageKey = display::GetKey();
    if (State.PageKey == 0) State.PageKey = display::GetKey();
    // Every key, the closing one too, puts the page back as it came.
    LoadPage(Page.Resource);
    if (Page.ResetAfterKey) {
      display::MoveCursor(1, 1);
      display::SetColors(0, 0);
    }
    if (State.PageKey == keys::KeyEnter || (Page.ClosesOnEscape && State.PageKey == keys::KeyEscape)) break;
  }
  display::FadeOut();
  display::ClearScreen();
  if (Page.Closing == ClosingOrder::RestoreThenFadeIn) {
    display::RestoreScreen(SaveArea);
    display::FadeIn();
  } else {
    display::FadeIn();
    display::RestoreScreen(SaveArea);
  }
}

}  // namespace

// The code the open page read last.
std::uint8_t PageKey() { return State.PageKey; }

// Each page over the screen in use, closed by its own keys.
void ShowMainMenuHelp() { ShowPage(MainMenuHelpPage); }
void ShowListHelp() { ShowPage(ListHelpPage); }
void ShowMemberList() { ShowPage(MemberListPage); }
void ShowReaderHelp() { ShowPage(ReaderHelpPage); }

}  // namespace flow
