#include "tools/issue/Preview.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/Files.h"
#include "display/Display.h"
#include "display/headless/Headless.h"
#include "display/vga/Vga.h"
#include "flow/Flow.h"
#include "tools/issue/IssueFile.h"
#include "tools/pictures/PictureFiles.h"

namespace preview {
namespace {

namespace fs = std::filesystem;

// The screen and the DAC after each fade step.
struct FadeStep {
  display::ScreenImage Screen;
  display::DacPalette Dac;
};

struct PreviewState {
  bool Recording = false;
  std::vector<FadeStep> Fades;
};
PreviewState State;

display::DacPalette CurrentDac() {
  display::DacPalette Dac{};
  for (int Index = 0; Index < 256; ++Index)
    Dac[static_cast<std::size_t>(Index)] = display::GetDacEntry(static_cast<std::uint8_t>(Index));
  return Dac;
}

std::unique_ptr<vga::Frame> Rasterise(const display::ScreenImage& Screen, const display::DacPalette& Dac) {
  vga::TextModeState Card;
  Card.Screen = &Screen;
  Card.Dac = &Dac;
  auto Frame = std::make_unique<vga::Frame>();
  vga::Rasterise(Card, *Frame);
  return Frame;
}

bool WritePng(const fs::path& Path, const vga::Frame& Frame) {
  const std::string Why = pictures::WritePng(Path, Frame.data(), vga::FrameWidth, vga::FrameHeight);
  if (Why.empty()) return true;
  std::fprintf(stderr, "lantern-issue: cannot write %s: %s\n", Path.c_str(), Why.c_str());
  return false;
}

// The recorded fade steps as a looping GIF, every fourth step, the ends held.
bool WriteFadeGif(const fs::path& Path) {
  std::string Why;
  GifFileType* Gif = pictures::StartGif(Path, vga::FrameWidth, vga::FrameHeight, Why);
  if (!Gif) {
    std::fprintf(stderr, "lantern-issue: cannot write %s: %s\n", Path.c_str(), Why.c_str());
    return false;
  }
  bool Ok = true;
  constexpr std::size_t Every = 4;
  for (std::size_t Step = 0; Ok && Step < State.Fades.size(); Step += Every) {
    const bool Ends = Step == 0 || Step + Every >= State.Fades.size();
    Ok = pictures::PutGifFrame(Gif, Rasterise(State.Fades[Step].Screen, State.Fades[Step].Dac)->data(), Ends ? 150 : 4);
  }
  return pictures::FinishGif(Gif) && Ok;
}

void Text(int Column, int Row, std::string_view Line, int Foreground, int Background) {
  display::SetColors(static_cast<std::uint8_t>(Foreground), static_cast<std::uint8_t>(Background));
  display::MoveCursor(Column, Row);
  display::WriteText(Line);
}

// The list's six rows as the reader shows them on entry: from column 52 of
// row 15, white on black, the first under the red bar.
void DrawList(const issuefile::Issue& Data) {
  for (int Row = 1; Row <= 6 && Row <= static_cast<int>(Data.Articles.size()); ++Row) {
    std::string Label =
        " " + issuefile::ToCodePage437(Data.Articles[static_cast<std::size_t>(Row - 1)].Label).value_or("");
    Label.resize(issuefile::ListRowCapacity, ' ');
    Text(52, 14 + Row, Label, 15, Row == 1 ? 4 : 0);
  }
}

// A text's first page in the reader's frame: the title and author in the
// frame's head, fifteen lines from row 7.
void DrawPage(const issuefile::Issue& Data, const issuefile::Entry& Each, const std::string& Built) {
  Text(41, 3, issuefile::ToCodePage437(Each.Title).value_or(""), 15, 0);
  Text(41, 4, issuefile::ToCodePage437(Each.Author).value_or(""), 7, 0);
  // The body starts after the marker line and the line count.
  std::size_t At = Built.find("\r\n" + issuefile::ToCodePage437(Each.Marker).value_or("") + "\r\n");
  At = At == std::string::npos ? 0 : Built.find("\r\n", At + 2 + Each.Marker.size()) + 2;
  At = Built.find("\r\n", At) + 2;
  for (int Row = 7; Row < 22 && At < Built.size(); ++Row) {
    const std::size_t End = Built.find("\r\n", At);
    Text(1, Row, std::string_view(Built).substr(At, End - At), 15, 0);
    At = End + 2;
  }
  (void)Data;
}

}  // namespace

int Preview(const fs::path& Folder, const fs::path& Out) {
  const issuefile::Loaded Issue = issuefile::CheckIssue(Folder);
  for (const std::string& Fault : Issue.Faults) std::printf("%s\n", Fault.c_str());
  if (!Issue.Faults.empty()) {
    std::fprintf(stderr, "lantern-issue: the issue has faults; no pictures of it\n");
    return 1;
  }
  std::error_code Error;
  fs::create_directories(Out, Error);
  // The display services run on the headless platform only to draw and fade:
  // nothing is shown, no key is read, and each wait is a fade step to record.
  headless::Reset();
  headless::OnWait([](std::uint16_t) {
    if (State.Recording) State.Fades.push_back({display::ScreenMemory(), CurrentDac()});
  });
  display::InitConsole();
  const display::DacPalette Dac = CurrentDac();
  std::vector<std::pair<std::string, std::string>> Shown;  // file, caption
  bool Ok = true;
  const auto Shoot = [&](const std::string& Name, const std::string& Caption) {
    Ok = WritePng(Out / (Name + ".png"), *Rasterise(display::ScreenMemory(), Dac)) && Ok;
    Shown.push_back({Name + ".png", Caption});
  };
  for (int Role = 0; Role < issuefile::ScreenCount; ++Role) {
    display::ScreenMemory() = Issue.Screens[static_cast<std::size_t>(Role)];
    Shoot(std::string(issuefile::ScreenRoles[Role]), "the " + std::string(issuefile::ScreenRoles[Role]) + " screen");
  }
  display::ScreenMemory() = Issue.Screens[1];
  flow::SetMenuChoice(1);
  flow::DrawMenuItems();
  flow::DrawMenuHighlight();
  Shoot("menu-bar", "the main menu with its bar");
  // The fade from the menu to the list, as the reader fades every screen.
  display::CapturePalette();
  State.Recording = true;
  display::FadeOut();
  display::ScreenMemory() = Issue.Screens[2];
  DrawList(Issue.Data);
  display::FadeIn();
  State.Recording = false;
  Shoot("list-bar", "the articles list with its bar");
  Ok = WriteFadeGif(Out / "fade.gif") && Ok;
  Shown.push_back({"fade.gif", "the fade from the menu to the list"});

  std::vector<const issuefile::Entry*> Entries = {&Issue.Data.Editorial};
  for (const issuefile::Entry& Each : Issue.Data.Articles) Entries.push_back(&Each);
  for (std::size_t Index = 0; Index < Entries.size(); ++Index) {
    display::ScreenMemory() = Issue.Screens[4];
    DrawPage(Issue.Data, *Entries[Index], Issue.Texts[Index].Bytes);
    const std::string Name = fs::path(Entries[Index]->File).stem();
    Shoot("text-" + Name, Entries[Index]->File + ": " + Entries[Index]->Title);
  }

  std::string Html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>Preview</title>\n"
      "<style>body{background:#222;color:#ddd;font-family:sans-serif}figure{display:inline-block;margin:1em}"
      "img{image-rendering:pixelated}</style></head>\n<body>\n<h1>" +
      Issue.Data.Teaser + "</h1>\n";
  for (const auto& [File, Caption] : Shown)
    Html += "<figure><img src=\"" + File + "\" width=\"720\" height=\"400\" alt=\"\"><figcaption>" + Caption +
            "</figcaption></figure>\n";
  Html += "</body>\n</html>\n";
  if (!core::WriteWholeFile(Out / "index.html", Html)) Ok = false;
  if (Ok) std::printf("lantern-issue: %zu pictures and index.html in %s\n", Shown.size(), Out.c_str());
  return Ok ? 0 : 1;
}

}  // namespace preview
