// lantern-icons SCREEN OUT_DIR LEFT TOP SIDE: the program's icons, drawn from
// the issue's own art. SCREEN is a screen of the issue as the program carries
// it (80x25 cells of glyph and attribute); the VGA rasteriser draws it as the
// card shows it after power-on, and the square of SIDE pixels at LEFT, TOP is
// resampled to each icon size and written as OUT_DIR/lantern-SIZE.png.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Files.h"
#include "display/Dac.h"
#include "display/vga/Vga.h"
#include "tools/pictures/PictureFiles.h"

namespace {

// The desktop's sizes (48, 128, 256) and the web manifest's (192, 512).
constexpr int IconSizes[] = {48, 128, 192, 256, 512};

int Fail(const std::string& Message) {
  std::fprintf(stderr, "lantern-icons: %s\n", Message.c_str());
  return 1;
}

// Resamples the square of Side pixels at Left, Top of Frame to Size x Size:
// each icon pixel is the average of the frame's pixels under it, weighted by
// how much of each it covers, so the dots of the glyphs neither vanish nor alias.
std::vector<std::uint32_t> Resample(const vga::Frame& Frame, int Left, int Top, int Side, int Size) {
  std::vector<std::uint32_t> Out(static_cast<std::size_t>(Size) * static_cast<std::size_t>(Size));
  const double Scale = static_cast<double>(Side) / Size;
  for (int Y = 0; Y < Size; ++Y)
    for (int X = 0; X < Size; ++X) {
      double Sum[3] = {0, 0, 0}, Area = 0;
      const double X0 = X * Scale, X1 = (X + 1) * Scale, Y0 = Y * Scale, Y1 = (Y + 1) * Scale;
      for (int SourceY = static_cast<int>(Y0); SourceY < Y1 && SourceY < Side; ++SourceY)
        for (int SourceX = static_cast<int>(X0); SourceX < X1 && SourceX < Side; ++SourceX) {
          const double Covered = (std::min<double>(X1, SourceX + 1) - std::max<double>(X0, SourceX)) *
                                 (std::min<double>(Y1, SourceY + 1) - std::max<double>(Y0, SourceY));
          const std::uint32_t Pixel =
              Frame[static_cast<std::size_t>((Top + SourceY) * vga::FrameWidth + Left + SourceX)];
          for (int Channel = 0; Channel < 3; ++Channel)
            Sum[Channel] += Covered * ((Pixel >> (16 - 8 * Channel)) & 0xFF);
          Area += Covered;
        }
      std::uint32_t Pixel = 0xFF000000u;
      for (int Channel = 0; Channel < 3; ++Channel)
        Pixel |= static_cast<std::uint32_t>(Sum[Channel] / Area + 0.5) << (16 - 8 * Channel);
      Out[static_cast<std::size_t>(Y * Size + X)] = Pixel;
    }
  return Out;
}

}  // namespace

int main(int Count, char** Arguments) {
  if (Count != 6) {
    std::fprintf(stderr, "usage: lantern-icons SCREEN OUT_DIR LEFT TOP SIDE\n");
    return 2;
  }
  const int Left = std::atoi(Arguments[3]), Top = std::atoi(Arguments[4]), Side = std::atoi(Arguments[5]);
  if (Side <= 0 || Left < 0 || Top < 0 || Left + Side > vga::FrameWidth || Top + Side > vga::FrameHeight)
    return Fail("the square lies outside the 720x400 frame");
  const std::optional<std::string> Bytes = core::ReadWholeFile(Arguments[1]);
  if (!Bytes || Bytes->size() != sizeof(display::ScreenImage))
    return Fail(std::string("cannot read a screen of 80x25 cells from ") + Arguments[1]);
  auto Screen = std::make_unique<display::ScreenImage>();
  std::memcpy(Screen->data(), Bytes->data(), Screen->size());
  static constexpr display::DacPalette Dac = display::PowerOnDac();
  vga::TextModeState Card;
  Card.Screen = Screen.get();
  Card.Dac = &Dac;
  auto Frame = std::make_unique<vga::Frame>();
  vga::Rasterise(Card, *Frame);

  const std::filesystem::path OutDir = Arguments[2];
  std::filesystem::create_directories(OutDir);
  for (const int Size : IconSizes) {
    const std::string Path = (OutDir / ("lantern-" + std::to_string(Size) + ".png")).string();
    const std::string Why = pictures::WritePng(Path, Resample(*Frame, Left, Top, Side, Size).data(), Size, Size);
    if (!Why.empty()) return Fail("cannot write " + Path + ": " + Why);
  }
  return 0;
}
