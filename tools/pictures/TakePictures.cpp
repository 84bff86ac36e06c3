// lantern-take-pictures ISSUE_DIR OUT_DIR: runs the reader's own code on the
// headless platform through one scripted visit of a scratch copy of the issue
// in ISSUE_DIR and rasterises what the VGA card would show at chosen key reads:
// the title, the main menu and its help, the articles list and its help, a page
// of the first article and the reader's help, the member list and the end
// screen as PNG files, and the fades from the main menu to the articles list as
// an animated GIF.
#include <fcntl.h>
#include <gif_lib.h>
#include <png.h>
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

// A frame as colour numbers and their colours; a text-mode frame has at most 16.
struct IndexedFrame {
  std::vector<std::uint8_t> Pixels;
  std::vector<std::uint32_t> Colours;
};

bool ToIndexed(const vga::Frame& Frame, IndexedFrame& Out) {
  Out.Pixels.resize(Frame.size());
  Out.Colours.clear();
  for (std::size_t Pixel = 0; Pixel < Frame.size(); ++Pixel) {
    std::size_t Number = 0;
    while (Number < Out.Colours.size() && Out.Colours[Number] != Frame[Pixel]) ++Number;
    if (Number == Out.Colours.size()) {
      if (Number == 256) return Fail("a frame has more than 256 colours");
      Out.Colours.push_back(Frame[Pixel]);
    }
    Out.Pixels[Pixel] = static_cast<std::uint8_t>(Number);
  }
  return true;
}

std::unique_ptr<vga::Frame> RasteriseConsole() {
  // Time 0: the blink and the cursor in their visible phases.
  const vga::TextModeState State = vga::ConsoleTextMode(0);
  auto Frame = std::make_unique<vga::Frame>();
  vga::Rasterise(State, *Frame);
  return Frame;
}

bool WritePng(const std::string& Name, const vga::Frame& Frame) {
  IndexedFrame Indexed;
  if (!ToIndexed(Frame, Indexed)) return false;
  std::vector<std::uint8_t> Colourmap;
  for (const std::uint32_t Colour : Indexed.Colours)
    for (const int Shift : {16, 8, 0}) Colourmap.push_back(static_cast<std::uint8_t>(Colour >> Shift));
  png_image Image{};
  Image.version = PNG_IMAGE_VERSION;
  Image.width = vga::FrameWidth;
  Image.height = vga::FrameHeight;
  Image.format = PNG_FORMAT_RGB_COLORMAP;
  Image.colormap_entries = static_cast<png_uint_32>(Indexed.Colours.size());
  const std::string Path = Shots.OutDir + "/" + Name + ".png";
  if (!png_image_write_to_file(&Image, Path.c_str(), 0, Indexed.Pixels.data(), 0, Colourmap.data()))
    return Fail("cannot write " + Path + ": " + Image.message);
  return true;
}

// GIF delays count hundredths of a second; browsers show shorter ones slower.
constexpr int StepsPerGifFrame = 2;
constexpr int HoldCentiseconds = 150;

bool PutGifFrame(GifFileType* Gif, const vga::Frame& Frame, int Centiseconds) {
  IndexedFrame Indexed;
  if (!ToIndexed(Frame, Indexed)) return false;
  GraphicsControlBlock Control{};
  Control.DisposalMode = DISPOSAL_UNSPECIFIED;
  Control.DelayTime = Centiseconds;
  Control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType Extension[4];
  EGifGCBToExtension(&Control, Extension);
  int MapSize = 2;
  while (MapSize < static_cast<int>(Indexed.Colours.size())) MapSize *= 2;
  std::vector<GifColorType> Colours(static_cast<std::size_t>(MapSize), GifColorType{0, 0, 0});
  for (std::size_t Number = 0; Number < Indexed.Colours.size(); ++Number)
    Colours[Number] = {static_cast<GifByteType>(Indexed.Colours[Number] >> 16),
                       static_cast<GifByteType>(Indexed.Colours[Number] >> 8),
                       static_cast<GifByteType>(Indexed.Colours[Number])};
  ColorMapObject* Map = GifMakeMapObject(MapSize, Colours.data());
  bool Ok = Map && EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, 4, Extension) == GIF_OK &&
            EGifPutImageDesc(Gif, 0, 0, vga::FrameWidth, vga::FrameHeight, false, Map) == GIF_OK;
  for (int Row = 0; Ok && Row < vga::FrameHeight; ++Row)
    Ok = EGifPutLine(Gif, &Indexed.Pixels[static_cast<std::size_t>(Row * vga::FrameWidth)], vga::FrameWidth) == GIF_OK;
  GifFreeMapObject(Map);
  return Ok;
}

// The recorded fades as a looping GIF: the screen before them held a while,
// then every StepsPerGifFrame-th step for as long as those steps last, the
// last one held again.
bool WriteFadeGif(const std::string& Name, const vga::Frame& Before) {
  if (Shots.Fades.size() < 2) return Fail("no fade was recorded");
  const std::string Path = Shots.OutDir + "/" + Name + ".gif";
  // Opened here rather than by giflib, which would make the file private to its owner.
  const int File = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (File < 0) return Fail("cannot write " + Path);
  int Error = 0;
  GifFileType* Gif = EGifOpenFileHandle(File, &Error);
  if (!Gif) {
    close(File);
    return Fail("cannot write " + Path + ": " + GifErrorString(Error));
  }
  EGifSetGifVersion(Gif, true);
  static const GifByteType Loop[3] = {1, 0, 0};  // repeat forever
  bool Ok = EGifPutScreenDesc(Gif, vga::FrameWidth, vga::FrameHeight, 8, 0, nullptr) == GIF_OK &&
            EGifPutExtensionLeader(Gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
            EGifPutExtensionBlock(Gif, 11, "NETSCAPE2.0") == GIF_OK && EGifPutExtensionBlock(Gif, 3, Loop) == GIF_OK &&
            EGifPutExtensionTrailer(Gif) == GIF_OK && PutGifFrame(Gif, Before, HoldCentiseconds);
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
    Ok = PutGifFrame(Gif, *Frame, Milliseconds / 10 + (Last ? HoldCentiseconds : 0));
    Milliseconds = 0;
  }
  if (EGifCloseFile(Gif, &Error) != GIF_OK) Ok = false;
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
