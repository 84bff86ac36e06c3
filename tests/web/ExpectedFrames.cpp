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
#include <string>
#include <vector>

#include "core/Glyphs.h"
#include "display/Display.h"
#include "display/headless/Headless.h"
#include "display/vga/Vga.h"
#include "flow/Flow.h"
#include "system/ProgramPath.h"

namespace {

namespace fs = std::filesystem;

// One key of a visit: the name the browser test presses (a KeyboardEvent key),
// with Ctrl held or not, and what the BIOS gives for it.
struct VisitKey {
  const char* Press;
  bool Ctrl;
  platform::Key Bios;
};

constexpr platform::Key Break = {0, 0};

// The whole road: the title's line input with Backspace, the menu keys, its
// help, the articles list, one reading with PgDn, back out with Escape, and q.
constexpr VisitKey Reading[] = {
    {"a", false, {'a', 0}},       {"b", false, {'b', 0}},        {"Backspace", false, {8, 14}},
    {"Enter", false, {13, 28}},   {"ArrowDown", false, {0, 80}}, {"ArrowDown", false, {0, 80}},
    {"ArrowUp", false, {0, 72}},  {"F1", false, {0, 59}},        {"Enter", false, {13, 28}},
    {"a", false, {'a', 0}},       {"ArrowDown", false, {0, 80}}, {"Enter", false, {13, 28}},
    {"PageDown", false, {0, 81}}, {"PageDown", false, {0, 81}},  {"Escape", false, {27, 1}},
    {"Escape", false, {27, 1}},   {"q", false, {'q', 0}},
};
// The key whose screen change holds the fade caught halfway: 'a' on the menu.
constexpr std::size_t HalfFadeStep = 9;
constexpr int HalfFadeWait = 32;
// The intro's wait with the teaser on the screen.
constexpr std::uint16_t TeaserHold = 2000;

// Started again: Enter on the title, then Ctrl-Break on the menu.
constexpr VisitKey Stopping[] = {
    {"Enter", false, {13, 28}},
    {"c", true, Break},
};

struct Visit {
  const char* Name;
  const VisitKey* Keys;
  std::size_t Count;
};
constexpr Visit Visits[] = {{"reading", Reading, std::size(Reading)}, {"stopping", Stopping, std::size(Stopping)}};

struct Recorder {
  fs::path OutDir;
  const Visit* Current = nullptr;
  std::size_t NextKey = 0;
  std::string Json;  // the current visit's steps
  bool CountingWaits = false;
  int WaitsSeen = 0;
  std::string Teaser;  // the manifest's entries for the frames caught on the way
  std::string HalfFade;
  bool Failed = false;
};

Recorder Record;

void Fail(const std::string& Message) {
  std::fprintf(stderr, "lantern-web-frames: %s\n", Message.c_str());
  Record.Failed = true;
}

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
  if (!Ok) Fail("cannot write " + Path);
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

void BeforeKeyRead() {
  Record.CountingWaits = false;
  const Visit& Current = *Record.Current;
  if (Record.NextKey >= Current.Count) return;
  const std::size_t Step = Record.NextKey++;
  const VisitKey& Key = Current.Keys[Step];
  char Stem[64];
  std::snprintf(Stem, sizeof Stem, "%s-%02zu", Current.Name, Step);
  Record.Json += std::string(Step == 0 ? "" : ",\n") + "    {\"press\": " + Quoted(Key.Press) +
                 ", \"ctrl\": " + (Key.Ctrl ? "true" : "false") + ", " + Screen(Stem) + "}";
  if (&Current == &Visits[0] && Step == HalfFadeStep) {
    Record.CountingWaits = true;
    Record.WaitsSeen = 0;
  }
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
// fade that the half-fade step starts, as step HalfFadeWait left the DAC.
void BeforeWait(std::uint16_t Milliseconds) {
  if (Record.Current == &Visits[0] && Record.NextKey == 0 && Milliseconds == TeaserHold && Record.Teaser.empty())
    Record.Teaser = Caught("teaser", -1);
  if (Record.CountingWaits && ++Record.WaitsSeen == HalfFadeWait)
    Record.HalfFade = Caught("half-fade", static_cast<int>(HalfFadeStep));
}

// Runs one visit in a fresh copy of the data files; its manifest entry.
std::string RunVisit(const Visit& Each, const fs::path& IssueDir) {
  std::string Template = (fs::temp_directory_path() / "lantern-web-frames-XXXXXX").string();
  if (!mkdtemp(Template.data())) {
    Fail("cannot make a scratch directory");
    return "";
  }
  const fs::path Scratch = Template;
  std::error_code Error;
  for (const char* Name : {"LANTERN3.DAT", "ZEPHYRUS.006", "ZEPHYRUS.007"}) {
    fs::copy_file(IssueDir / Name, Scratch / Name, Error);
    if (Error) Fail("cannot copy " + (IssueDir / Name).string());
  }
  const fs::path Before = fs::current_path();
  fs::current_path(Scratch);

  Record.Current = &Each;
  Record.NextKey = 0;
  Record.Json.clear();
  headless::Reset();
  sys::SetProgramPath((IssueDir / "lantern").string());
  for (std::size_t Key = 0; Key < Each.Count; ++Key)
    headless::PushKey(Each.Keys[Key].Bios.Char, Each.Keys[Key].Bios.Scan);
  headless::OnKeyRead(BeforeKeyRead);
  headless::OnWait(BeforeWait);
  int ExitCode = -1;
  try {
    ExitCode = headless::RunProgram([] { flow::RunProgram(); });
  } catch (const std::exception& Problem) {
    Fail(std::string(Each.Name) + " went astray: " + Problem.what());
  }
  if (Record.NextKey != Each.Count || headless::KeysLeft() != 0)
    Fail(std::string(Each.Name) + " did not end on its last key");
  const std::string Entry = "  {\"name\": " + Quoted(Each.Name) + ", \"exitCode\": " + std::to_string(ExitCode) +
                            ",\n   \"steps\": [\n" + Record.Json + "],\n   \"last\": {" +
                            Screen(std::string(Each.Name) + "-last") + "}}";
  fs::current_path(Before);
  fs::remove_all(Scratch);
  return Entry;
}

}  // namespace

int main(int Count, char** Arguments) {
  if (Count != 3) {
    std::fprintf(stderr, "usage: lantern-web-frames ISSUE_DIR OUT_DIR\n");
    return 2;
  }
  const fs::path IssueDir = fs::absolute(Arguments[1]);
  Record.OutDir = fs::absolute(Arguments[2]);
  fs::create_directories(Record.OutDir);
  std::string Manifest = "{\"width\": " + std::to_string(vga::FrameWidth) +
                         ", \"height\": " + std::to_string(vga::FrameHeight) + ",\n\"visits\": [\n";
  for (const Visit& Each : Visits) Manifest += (&Each == Visits ? "" : ",\n") + RunVisit(Each, IssueDir);
  Manifest += "],\n\"caught\": [" + Record.Teaser + ",\n  " + Record.HalfFade + "]}\n";
  if (Record.Teaser.empty()) Fail("the teaser was not caught");
  if (Record.HalfFade.empty()) Fail("no fade was caught halfway");

  const fs::path Path = Record.OutDir / "manifest.json";
  std::FILE* File = std::fopen(Path.c_str(), "w");
  if (!File || std::fputs(Manifest.c_str(), File) < 0 || std::fclose(File) != 0) Fail("cannot write " + Path.string());
  return Record.Failed ? 1 : 0;
}
