// lantern-take-pictures ISSUE_DIR OUT_DIR: runs the reader's own code on the
// headless platform through one scripted visit of the issue (the program
// ISSUE_DIR/lantern with its screens, and copies of the data files in a scratch
// directory) and rasterises what the VGA card would show at chosen key reads:
// the title, the main menu and its help, the articles list and its help, a page
// of the first article and the reader's help, the member list and the end
// screen as PNG files, and the fades from the main menu to the articles list as
// an animated GIF.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "display/Display.h"
#include "display/headless/Headless.h"
#include "display/vga/Vga.h"
#include "flow/Flow.h"
#include "system/ProgramPath.h"
#include "tools/pictures/PictureFiles.h"

namespace {

namespace fs = std::filesystem;

// One key of the visit, and the picture taken just before the program reads it.
struct Step {
  platform::Key Key;
  const char* Picture;
  bool RecordFades;  // every fade step from this key to the next key read
};

constexpr platform::Key Enter = {13, 0}, Escape = {27, 0}, F1 = {0, 59};

constexpr Step Visit[] = {
    {Enter, "title", false},     {F1, "menu", false},
    {Enter, "menu-help", false}, {{'a', 0}, nullptr, true},  // to the articles list
    {F1, "list", false},         {Enter, "list-help", false},
    {Enter, nullptr, false},  // reads the first article
    {F1, "reader", false},       {Escape, "reader-help", false},
    {Escape, nullptr, false},  // back to the list
    {Escape, nullptr, false},  // back to the menu
    {{'m', 0}, nullptr, false},  {Enter, "members", false},
    {{'q', 0}, nullptr, false},  // the end screen, and the program ends
};

// The screen and the DAC as one fade step left them, and the wait after it.
struct FadeStep {
  display::ScreenImage Screen;
  display::DacPalette Dac;
  std::uint16_t Milliseconds;
};

struct Camera {
  std::string OutDir;
  std::size_t NextStep = 0;
  bool Recording = false;
  std::vector<FadeStep> Fades;
  bool Failed = false;
};

Camera Shots;

bool Fail(const std::string& Message) {
  std::fprintf(stderr, "lantern-take-pictures: %s\n", Message.c_str());
  Shots.Failed = true;
  return false;
}

std::unique_ptr<vga::Frame> RasteriseConsole() {
  // Time 0: the blink and the cursor in their visible phases.
  const vga::TextModeState State = vga::ConsoleTextMode(0);
  auto Frame = std::make_unique<vga::Frame>();
  vga::Rasterise(State, *Frame);
  return Frame;
}

bool WritePng(const std::string& Name, const vga::Frame& Frame) {
  const std::string Path = Shots.OutDir + "/" + Name + ".png";
  const std::string Why = pictures::WritePng(Path, Frame.data(), vga::FrameWidth, vga::FrameHeight);
  return Why.empty() || Fail("cannot write " + Path + ": " + Why);
}

// GIF delays count hundredths of a second; browsers show shorter ones slower.
constexpr int StepsPerGifFrame = 2;
constexpr int HoldCentiseconds = 150;

// The recorded fades as a looping GIF: the screen before them held a while,
// then every StepsPerGifFrame-th step for as long as those steps last, the
// last one held again.
bool WriteFadeGif(const std::string& Name, const vga::Frame& Before) {
  if (Shots.Fades.size() < 2) return Fail("no fade was recorded");
  const std::string Path = Shots.OutDir + "/" + Name + ".gif";
  std::string Why;
  GifFileType* Gif = pictures::StartGif(Path, vga::FrameWidth, vga::FrameHeight, Why);
  if (!Gif) return Fail("cannot write " + Path + ": " + Why);
  bool Ok = pictures::PutGifFrame(Gif, Before.data(), HoldCentiseconds);
  vga::TextModeState State;
  auto Frame = std::make_unique<vga::Frame>();
  int Milliseconds = 0;
  for (std::size_t Step = 0; Ok && Step < Shots.Fades.size(); ++Step) {
    Milliseconds += Shots.Fades[Step].Milliseconds;
    const bool Last = Step + 1 == Shots.Fades.size();
    if ((Step + 1) % StepsPerGifFrame != 0 && !Last) continue;
    State.Screen = &Shots.Fades[Step].Screen;
    State.Dac = &Shots.Fades[Step].Dac;
    vga::Rasterise(State, *Frame);
    Ok = pictures::PutGifFrame(Gif, Frame->data(), Milliseconds / 10 + (Last ? HoldCentiseconds : 0));
    Milliseconds = 0;
  }
  if (!pictures::FinishGif(Gif)) Ok = false;
  return Ok || Fail("cannot write " + Path);
}

std::unique_ptr<vga::Frame> BeforeFades;

// Runs before every key read of the program, with the screen as it stands.
void BeforeKeyRead() {
  Shots.Recording = false;
  if (Shots.NextStep >= std::size(Visit)) return;
  const Step& Next = Visit[Shots.NextStep++];
  if (Next.Picture) WritePng(Next.Picture, *RasteriseConsole());
  if (Next.RecordFades) {
    BeforeFades = RasteriseConsole();
    Shots.Recording = true;
  }
}

void BeforeWait(std::uint16_t Milliseconds) {
  if (!Shots.Recording) return;
  Shots.Fades.push_back({display::ScreenMemory(), display::Dac(), Milliseconds});
}

// A scratch copy of the issue's data files, so the visit's reading leaves
// nothing in the build's issue directory.
bool PrepareScratch(const fs::path& IssueDir, fs::path& Scratch) {
  std::string Template = (fs::temp_directory_path() / "lantern-pictures-XXXXXX").string();
  if (!mkdtemp(Template.data())) return Fail("cannot make a scratch directory");
  Scratch = Template;
  std::error_code Error;
  for (const char* Name : {"LANTERN3.DAT", "ZEPHYRUS.006", "ZEPHYRUS.007"}) {
    fs::copy_file(IssueDir / Name, Scratch / Name, Error);
    if (Error) return Fail("cannot copy " + (IssueDir / Name).string() + "; build lantern_program first");
  }
  return true;
}

}  // namespace

int main(int Count, char** Arguments) {
  if (Count != 3) {
    std::fprintf(stderr, "usage: lantern-take-pictures ISSUE_DIR OUT_DIR\n");
    return 2;
  }
  const fs::path IssueDir = fs::absolute(Arguments[1]);
  Shots.OutDir = fs::absolute(Arguments[2]).string();
  fs::create_directories(Shots.OutDir);
  fs::path Scratch;
  if (!PrepareScratch(IssueDir, Scratch)) return 1;
  const fs::path Before = fs::current_path();
  fs::current_path(Scratch);

  headless::Reset();
  sys::SetProgramPath((IssueDir / "lantern").string());
  for (const Step& Each : Visit) headless::PushKey(Each.Key.Char, Each.Key.Scan);
  headless::OnKeyRead(BeforeKeyRead);
  headless::OnWait(BeforeWait);
  int ExitCode = -1;
  try {
    ExitCode = headless::RunProgram([] { flow::RunProgram(); });
  } catch (const std::exception& Error) {
    Fail(std::string("the visit went astray: ") + Error.what());
  }
  if (ExitCode != 0 || headless::KeysLeft() != 0 || Shots.NextStep != std::size(Visit))
    Fail("the program did not end on the visit's last key (exit code " + std::to_string(ExitCode) + ")");
  else {
    WritePng("end", *RasteriseConsole());
    WriteFadeGif("fade", *BeforeFades);
  }

  fs::current_path(Before);
  fs::remove_all(Scratch);
  return Shots.Failed ? 1 : 0;
}
