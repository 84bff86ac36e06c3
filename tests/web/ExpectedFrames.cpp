// lantern-web-frames ISSUE_DIR OUT_DIR: what the browser edition must show,
// from the native build. Runs the reader's own code on the headless platform
// through the visits the browser test makes, with the same keys, and writes
// the VGA rasteriser's frame before every key read (RGBA, gzip), the screen's
// text, the teaser's frame and a frame halfway through a fade, and
// OUT_DIR/manifest.json that the browser test replays.
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/Glyphs.h"
#include "display/Display.h"
#include "display/headless/Headless.h"
#include "display/vga/Vga.h"
#include "tools/visit/Tours.h"

namespace {

namespace fs = std::filesystem;

// The wait, in the fade that the reading keeps, whose DAC the half-fade frame shows.
constexpr int HalfFadeWait = 32;
// The intro's wait with the teaser on the screen.
constexpr std::uint16_t TeaserHold = 2000;

// The visits the browser test makes, by their names in the manifest.
constexpr visit::Named Visits[] = {{"reading", tours::PageReading}, {"stopping", tours::PageStopping}};

struct Recorder {
  fs::path OutDir;
  const visit::Named* Current = nullptr;
  std::string Json;       // the current visit's steps
  int HalfFadeStep = -1;  // the key read that set off the half-fade
  std::string Teaser;     // the manifest's entries for the frames caught on the way
  std::string HalfFade;
};

Recorder Record;
visit::Messages Say("lantern-web-frames");

std::string Quoted(std::string_view Text) {
  std::string Out = "\"";
  for (char Character : Text) {
    if (Character == '"' || Character == '\\') Out += '\\';
    Out += Character;
  }
  return Out + "\"";
}

// Writes Frame as RGBA bytes, the order of a canvas's image data.
bool WriteFrame(const std::string& Name, const vga::Frame& Frame) {
  std::vector<unsigned char> Bytes(Frame.size() * 4);
  for (std::size_t Pixel = 0; Pixel < Frame.size(); ++Pixel) {
    Bytes[Pixel * 4] = static_cast<unsigned char>(Frame[Pixel] >> 16);
    Bytes[Pixel * 4 + 1] = static_cast<unsigned char>(Frame[Pixel] >> 8);
    Bytes[Pixel * 4 + 2] = static_cast<unsigned char>(Frame[Pixel]);
    Bytes[Pixel * 4 + 3] = static_cast<unsigned char>(Frame[Pixel] >> 24);
  }
  const std::string Path = (Record.OutDir / Name).string();
  gzFile File = gzopen(Path.c_str(), "wb9");
  bool Ok = File != nullptr &&
            gzwrite(File, Bytes.data(), static_cast<unsigned>(Bytes.size())) == static_cast<int>(Bytes.size());
  if (File != nullptr && gzclose(File) != Z_OK) Ok = false;
  if (!Ok) Say.Fail("cannot write " + Path);
  return Ok;
}

// The frames the card may show for the console as it stands: one for each
// phase of the blink and of the cursor that makes a difference. A JSON list of their file names.
std::string WriteFrames(const std::string& Stem) {
  vga::TextModeState State = vga::ConsoleTextMode(0);
  std::vector<std::unique_ptr<vga::Frame>> Distinct;
  std::string Names = "[";
  for (const bool Blink : {true, false}) {
    for (const bool Cursor : {true, false}) {
      State.BlinkVisible = Blink;
      State.CursorVisible = Cursor;
      auto Frame = std::make_unique<vga::Frame>();
      vga::Rasterise(State, *Frame);
      bool Seen = false;
      for (const auto& Other : Distinct) Seen = Seen || *Other == *Frame;
      if (Seen) continue;
      const std::string Name = Stem + "-" + std::to_string(Distinct.size()) + ".rgba.gz";
      WriteFrame(Name, *Frame);
      Names += (Distinct.empty() ? "" : ", ") + Quoted(Name);
      Distinct.push_back(std::move(Frame));
    }
  }
  return Names + "]";
}

// The screen's rows as the page's text mirror has them: Unicode, no spaces at the end.
std::string ScreenText() {
  std::string Rows = "[";
  for (int Row = 1; Row <= display::ScreenRows; ++Row) {
    std::string Line;
    for (int Column = 1; Column <= display::ScreenColumns; ++Column) {
      // Text in its own background colour is seen by nobody, and left out.
      const std::uint8_t Attribute = headless::AttributeAt(Column, Row);
      const bool Unseen = (Attribute & 0x0F) == ((Attribute >> 4) & 0x07);
      const core::GlyphBytes& Glyph = core::Utf8Of(Unseen ? ' ' : headless::CharAt(Column, Row));
      Line.append(Glyph.Bytes, Glyph.Length);
    }
    Line.erase(Line.find_last_not_of(' ') + 1);
    Rows += (Row == 1 ? "" : ", ") + Quoted(Line);
  }
  return Rows + "]";
}

std::string Screen(const std::string& Stem) {
  return "\"frames\": " + WriteFrames(Stem) + ", \"text\": " + ScreenText();
}

void BeforeKeyRead(std::size_t Step, const visit::Step* Next) {
  if (Next == nullptr) return;
  const visit::KeyFacts Key = visit::FactsOf(Next->Key);
  char Number[24];
  std::snprintf(Number, sizeof Number, "-%02zu", Step);
  const std::string Stem = std::string(Record.Current->Name) + Number;
  Record.Json += std::string(Step == 0 ? "" : ",\n") + "    {\"press\": " + Quoted(Key.Name) +
                 ", \"ctrl\": " + (Key.Ctrl ? "true" : "false") + ", " + Screen(Stem) + "}";
  if (Next->Fades) Record.HalfFadeStep = static_cast<int>(Step);
}

// A frame the browser test catches on its way: the console as it stands with
// the DAC as it is now, and the 16 text colours by which the test knows it.
std::string Caught(const char* Name, int ArmedAtStep) {
  std::string Colours = "[";
  for (int Colour = 0; Colour < 16; ++Colour)
    Colours +=
        (Colour == 0 ? "" : ", ") +
        std::to_string(vga::ColourOf(display::Dac()[display::PaletteRegisters[static_cast<std::size_t>(Colour)]]));
  return "{\"name\": " + Quoted(Name) + ", \"armedAtStep\": " + std::to_string(ArmedAtStep) +
         ", \"frames\": " + WriteFrames(Name) + ", \"colours\": " + Colours + "]}";
}

// The teaser fully up, at the wait that holds it; and halfway through the
// fade of the step that keeps its fades, as wait HalfFadeWait left the DAC.
void BeforeWait(const visit::Step* After, int Number, std::uint16_t Milliseconds) {
  if (Record.Current == &Visits[0] && After == nullptr && Milliseconds == TeaserHold && Record.Teaser.empty())
    Record.Teaser = Caught("teaser", -1);
  if (After != nullptr && After->Fades && Number == HalfFadeWait)
    Record.HalfFade = Caught("half-fade", Record.HalfFadeStep);
}

// Runs one visit in a fresh copy of the issue; its manifest entry.
std::string RunVisit(const visit::Named& Each, const fs::path& IssueDir) {
  Record.Current = &Each;
  Record.Json.clear();
  int ExitCode = -1;
  if (const std::string Problem = visit::Play(Each.Steps, IssueDir, {BeforeKeyRead, BeforeWait}, ExitCode);
      !Problem.empty())
    Say.Fail(std::string(Each.Name) + ": " + Problem);
  return "  {\"name\": " + Quoted(Each.Name) + ", \"exitCode\": " + std::to_string(ExitCode) + ",\n   \"steps\": [\n" +
         Record.Json + "],\n   \"last\": {" + Screen(std::string(Each.Name) + "-last") + "}}";
}

}  // namespace
int main(int Count, char** Arguments) {
  if (!Say.Called(Count, 2, "ISSUE_DIR OUT_DIR")) return 2;
  const fs::path IssueDir = fs::absolute(Arguments[1]);
  Record.OutDir = fs::absolute(Arguments[2]);
  fs::create_directories(Record.OutDir);
  std::string Manifest = "{\"width\": " + std::to_string(vga::FrameWidth) +
                         ", \"height\": " + std::to_string(vga::FrameHeight) + ",\n\"visits\": [\n";
  for (const visit::Named& Each : Visits) Manifest += (&Each == Visits ? "" : ",\n") + RunVisit(Each, IssueDir);
  Manifest += "],\n\"caught\": [" + Record.Teaser + ",\n  " + Record.HalfFade + "]}\n";
  if (Record.Teaser.empty()) Say.Fail("the teaser was not caught");
  if (Record.HalfFade.empty()) Say.Fail("no fade was caught halfway");

  const fs::path Path = Record.OutDir / "manifest.json";
  std::FILE* File = std::fopen(Path.c_str(), "w");
  if (!File || std::fputs(Manifest.c_str(), File) < 0 || std::fclose(File) != 0)
    Say.Fail("cannot write " + Path.string());
  return Say.ExitCode();
}
