// The converter against a real peer: ansilove renders each piece of art from
// its ANSI source and from the converter's screen image (as a raw 80-column
// binary screen); both renderings must have the same pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "AnsiArt.h"
#include "GrammarCases.h"
#include "core/Files.h"
#include "tests/support/Ansilove.h"
#include "tests/support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;

struct Rendering {
  unsigned Width = 0;
  unsigned Height = 0;
  std::vector<std::uint8_t> Rgb;  // three bytes a pixel, row-major
};

class AnsilovePeer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(ANSILOVE)) << "ansilove is not installed; the setup script installs it";
  }

  // Renders File as Type ("ans" or "bin") and decodes the PNG.
  Rendering Render(const fs::path& File, const std::string& Type) {
    const fs::path Png = Directory / (File.filename().string() + ".png");
    const std::string Columns = Type == "bin" ? " -c 80" : "";
    support::RgbPicture Picture = support::RenderWithAnsilove(ANSILOVE, "-t " + Type + Columns, File, Png);
    Rendering Result;
    if (Picture.Rgb.empty()) {
      ADD_FAILURE() << Picture.Error;
      return Result;
    }
    Result.Rgb.assign(Picture.Rgb.begin(), Picture.Rgb.end());
    Result.Width = Picture.Width;
    Result.Height = Picture.Height;
    return Result;
  }

  // Renders the source and the converted image of one piece of art and
  // compares them. An ANSI rendering is only as tall as the rows the art
  // reaches, so rows that only one rendering has must be black.
  void ExpectSamePixels(const std::string& Name, const std::vector<std::uint8_t>& Source) {
    const ansi::Conversion Converted = ansi::ConvertAnsi(Source);
    ASSERT_TRUE(Converted.Ok) << Converted.Error;
    const fs::path Art = Directory / (Name + ".ans");
    const fs::path Screen = Directory / (Name + ".bin");
    ASSERT_TRUE(core::WriteWholeFile(Art, {reinterpret_cast<const char*>(Source.data()), Source.size()}));
    ASSERT_TRUE(
        core::WriteWholeFile(Screen, {reinterpret_cast<const char*>(Converted.Image.data()), Converted.Image.size()}));
    const Rendering FromArt = Render(Art, "ans");
    const Rendering FromScreen = Render(Screen, "bin");
    ASSERT_EQ(FromArt.Width, 640u);
    ASSERT_EQ(FromScreen.Width, 640u);
    ASSERT_EQ(FromScreen.Height, 400u);
    const std::size_t RowBytes = FromArt.Width * 3;
    const unsigned Tallest = std::max(FromArt.Height, FromScreen.Height);
    for (unsigned Y = 0; Y < Tallest; ++Y) {
      const std::uint8_t* A = Y < FromArt.Height ? &FromArt.Rgb[Y * RowBytes] : nullptr;
      const std::uint8_t* B = Y < FromScreen.Height ? &FromScreen.Rgb[Y * RowBytes] : nullptr;
      for (std::size_t X = 0; X < RowBytes; ++X) {
        const int Left = A ? A[X] : 0;
        const int Right = B ? B[X] : 0;
        ASSERT_EQ(Left, Right) << Name << ": pixel (" << X / 3 << ", " << Y << ") differs, cell (" << X / 24 + 1 << ", "
                               << Y / 16 + 1 << ")";
      }
    }
  }

  support::TempDirectory Directory;
};

TEST_F(AnsilovePeer, EachScreenOfTheIssueRendersAlike) {
  std::stringstream List(LANTERN_SCREEN_IMAGES);
  int Count = 0;
  for (std::string Image; std::getline(List, Image, ',');) {
    const std::string Name = fs::path(Image).stem().string();
    const fs::path Source = fs::path(LANTERN_SOURCE_DIR) / "issue" / "screens" / (Name + ".ans");
    const std::string Art = core::ReadWholeFile(Source).value_or("");
    ExpectSamePixels(Name, {Art.begin(), Art.end()});
    ++Count;
  }
  EXPECT_EQ(Count, 9);
}

TEST_F(AnsilovePeer, EachGrammarFixtureRendersAlike) {
  for (const auto& Case : artcases::AcceptedCases())
    if (!Case.PeerDiffers) ExpectSamePixels(Case.Name, {Case.Bytes.begin(), Case.Bytes.end()});
}

}  // namespace
