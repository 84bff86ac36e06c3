// The program's entry, the presence checks of the issue's data files and the
// quit sequence.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "articles/Articles.h"
#include "display/Display.h"
#include "display/Platform.h"
#include "flow/Flow.h"
#include "issue/Content.h"
#include "resources/ResourceStore.h"
#include "system/DataFiles.h"
#include "system/IssueFolder.h"
#include "system/RuntimeError.h"

namespace flow {
namespace {

struct DataFile {
  std::string_view Name;
  std::string_view Missing;
};

constexpr DataFile Archive = {sys::IssueFileNames[0], "Lantern #3 data file not found! (lantern3.dat)"};
constexpr DataFile CompanionIssues[] = {
    {sys::IssueFileNames[1], "Zephyrus issue #6 file not found! (zephyrus.006)"},
    {sys::IssueFileNames[2], "Zephyrus issue #7 file not found! (zephyrus.007)"},
};

// The teaser is written from column 10 and must not wrap.
constexpr std::size_t TeaserRoom = 71;

// True when Name opens for reading as a file. Opening a directory for reading
// succeeds on this system, so the kind is checked too.
bool OpensForReading(const char* Name) {
  int File = open(Name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (File < 0) return false;
  struct stat Kind {};
  bool Regular = fstat(File, &Kind) == 0 && S_ISREG(Kind.st_mode);
  if (close(File) != 0) sys::FileError("CheckDataFile close");
  return Regular;
}

// Returns when the file is there; otherwise shows why not and ends the program.
void CheckDataFile(const DataFile& File) {
  if (OpensForReading(sys::FindDataFile(File.Name))) return;
  display::ShowCursor();
  display::ClearScreen();
  display::FadeIn();
  display::SetColors(7, 0);
  display::BeginClosingMessage();
  display::WriteText(File.Missing);
  display::WriteLineEnd();
  platform::EndProgram(0);
}

// Fades from the screen in use to a blank one, loads a screen and fades it in.
void ShowScreen(std::uint8_t Resource) {
  display::FadeOut();
  display::ClearScreen();
  resources::LoadResource(Resource, display::ScreenMemory(), 0, 0);
  display::FadeIn();
}

}  // namespace

// Returns when the article archive can be opened; ends the run otherwise.
void CheckArchivePresent() { CheckDataFile(Archive); }

// Returns when both companion issues can be opened; ends the run at the first missing one.
void CheckCompanionIssues() {
  for (const DataFile& File : CompanionIssues) CheckDataFile(File);
}

// Start-up: console, store, checks, the teaser, the title and the menu art, then the menu.
void RunProgram() {
  display::InitConsole();
  resources::OpenResourceStore();
  resources::CheckExecutable();
  display::CapturePalette();
  display::FadeOut();
  display::HideCursor();
  display::ClearScreen();
  CheckArchivePresent();
  CheckCompanionIssues();
  SetMenuChoice(1);
  articles::SetListRow(1);
  display::SetFadeStepDelay(10);

  display::MoveCursor(10, 10);
  display::SetColors(15, 0);
  display::WriteText(issue::TeaserLine.substr(0, TeaserRoom));
  display::FadeIn();
  display::WaitMilliseconds(2000);

  ShowScreen(resources::TitleScreen);
  // The wait for Enter echoes black on black: what is typed blanks the title's cells.
  display::SetColors(0, 0);
  display::ReadLine();

  ShowScreen(resources::MainMenuArt);
  display::MoveCursor(1, 25);
  DrawMenuItems();
  DrawMenuHighlight();
  RunMainMenu();
}

// Fades to the end screen and ends the run with exit code 0, the cursor shown on row 24.
void QuitProgram() {
  display::SetColors(7, 0);
  display::CapturePalette();
  display::FadeOut();
  display::ClearScreen();
  display::MoveCursor(1, 24);
  display::ShowCursor();
  resources::LoadResource(resources::EndScreen, display::ScreenMemory(), 0, 0);
  display::FadeIn();
  platform::EndProgram(0);
}

}  // namespace flow
