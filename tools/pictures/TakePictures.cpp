// lantern-take-pictures ISSUE_DIR OUT_DIR: runs the reader's own code on the
// headless platform through one scripted visit of a scratch copy of the issue
// in ISSUE_DIR and rasterises what the VGA card would show at chosen key reads:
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
#include "display/vga/Vga.h"
#include "tools/pictures/PictureFiles.h"
#include "tools/visit/Tours.h"

namespace {

namespace fs = std::filesystem;

// The screen and the DAC as one fade step left them, and the wait after it.
struct FadeStep {
  display::ScreenImage Screen;
  display::DacPalette Dac;
  std::uint16_t Milliseconds;
};

struct Camera {
  std::string OutDir;
  std::vector<FadeStep> Fades;
};

Camera Shots;
visit::Messages Say("lantern-take-pictures");

bool Fail(const std::string& Message) { return Say.Fail(Message); }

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
void BeforeKeyRead(std::size_t, const visit::Step* Next) {
  if (Next == nullptr) return;
  if (Next->Picture) WritePng(Next->Picture, *RasteriseConsole());
  if (Next->Fades) BeforeFades = RasteriseConsole();
}

void BeforeWait(const visit::Step* After, int, std::uint16_t Milliseconds) {
  if (After == nullptr || !After->Fades) return;
  Shots.Fades.push_back({display::ScreenMemory(), display::Dac(), Milliseconds});
}

}  // namespace

int main(int Count, char** Arguments) {
  if (!Say.Called(Count, 2, "ISSUE_DIR OUT_DIR")) return 2;
  Shots.OutDir = fs::absolute(Arguments[2]).string();
  fs::create_directories(Shots.OutDir);
  // The visit's reading leaves nothing in the build's issue directory.
  int ExitCode = -1;
  const std::string Problem =
      visit::Play(tours::Readme, fs::absolute(Arguments[1]), {BeforeKeyRead, BeforeWait}, ExitCode);
  if (!Problem.empty() || ExitCode != 0)
    Fail(Problem.empty() ? "the program ended with exit code " + std::to_string(ExitCode) : Problem);
  else {
    WritePng("end", *RasteriseConsole());
    WriteFadeGif("fade", *BeforeFades);
  }
  return Say.ExitCode();
}
