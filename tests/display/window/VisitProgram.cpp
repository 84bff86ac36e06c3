// window_visit VISIT PROGRAM OUT_DIR: the reader's own code on the window
// backend, run from the current directory, with PROGRAM as its own file (the
// screens behind it). It plays one visit of tests/display/window/Visits.h as key events
// the user would make in the window, and writes what the window showed into
// OUT_DIR: the picture at every key read and at the end, and a record of the
// picture and the DAC at every wait.
//
// SDL is put on its dummy driver with the software renderer, so no real
// window opens and the pictures read back are exactly those presented.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include "display/Display.h"
#include "display/Platform.h"
#include "display/vga/Vga.h"
#include "display/window/Window.h"
#include "flow/Flow.h"
#include "system/ProgramPath.h"
#include "tests/display/window/SdlEvents.h"
#include "tests/display/window/Visits.h"

namespace {

using visit::Press;

struct Run {
  visit::Walk Way;
  std::string Program;
  std::string OutDir;
  int KeyReads = 0;
  std::FILE* Waits = nullptr;
  std::unique_ptr<std::uint32_t[]> Pixels = std::make_unique<std::uint32_t[]>(vga::FrameWidth * vga::FrameHeight);
};

Run Visit;

[[noreturn]] void Fail(const std::string& Message) {
  std::fprintf(stderr, "window_visit: %s\n", Message.c_str());
  std::_Exit(3);
}

void ReadPicture() {
  window::Show();
  int Width = 0, Height = 0;
  window::DrawableSize(Width, Height);
  if (Width != vga::FrameWidth || Height != vga::FrameHeight)
    Fail("the window is " + std::to_string(Width) + "x" + std::to_string(Height));
  if (!window::ReadPicture(Visit.Pixels.get(), Width, Height)) Fail(std::string("cannot read back: ") + SDL_GetError());
}

void WriteFrame(const std::string& Name) {
  ReadPicture();
  std::string Path = Visit.OutDir + "/" + Name;
  std::FILE* File = std::fopen(Path.c_str(), "wb");
  if (File == nullptr || std::fwrite(Visit.Pixels.get(), 4, vga::FrameWidth * vga::FrameHeight, File) !=
                             vga::FrameWidth * vga::FrameHeight)
    Fail("cannot write " + Path);
  std::fclose(File);
}

void Push(SDL_Event Event) {
  if (SDL_PushEvent(&Event) != 1) Fail(std::string("cannot push an event: ") + SDL_GetError());
}

// Each key as the window system reports it, in the order of visit::Press:
// its symbol and scan code, and the text it types.
struct SdlKey {
  SDL_Keycode Symbol;
  SDL_Scancode Code;
  const char* Text;
};
constexpr SdlKey SdlKeys[] = {
    {SDLK_RETURN, SDL_SCANCODE_RETURN, nullptr},
    {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, nullptr},
    {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, nullptr},
    {SDLK_SPACE, SDL_SCANCODE_SPACE, " "},
    {SDLK_F1, SDL_SCANCODE_F1, nullptr},
    {SDLK_UP, SDL_SCANCODE_UP, nullptr},
    {SDLK_DOWN, SDL_SCANCODE_DOWN, nullptr},
    {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, nullptr},
    {SDLK_a, SDL_SCANCODE_A, "a"},
    {SDLK_b, SDL_SCANCODE_B, "b"},
    {SDLK_m, SDL_SCANCODE_M, "m"},
    {SDLK_q, SDL_SCANCODE_Q, "q"},
    {SDLK_c, SDL_SCANCODE_C, nullptr},  // with Ctrl held
};
static_assert(std::size(SdlKeys) == static_cast<std::size_t>(Press::Close));

// What the user does, as the window system reports it.
void Perform(Press What) {
  if (What == Press::Close) {
    Push(windowtest::CloseRequest());
    return;
  }
  const bool Ctrl = visit::FactsOf(What).Ctrl;
  if (Ctrl) Push(windowtest::KeyDown(SDLK_LCTRL, KMOD_LCTRL, SDL_SCANCODE_LCTRL));
  const SdlKey& Key = SdlKeys[static_cast<std::size_t>(What)];
  Push(windowtest::KeyDown(Key.Symbol, Ctrl ? KMOD_LCTRL : KMOD_NONE, Key.Code));
  if (Key.Text != nullptr) Push(windowtest::Text(Key.Text));
}

// The step a key read or the end takes; a visit that runs out has gone astray.
const visit::Step& TakeStep(bool& Give) {
  const visit::Step* Step = Visit.Way.KeyRead(Give);
  if (Step == nullptr) Fail("the program reads more keys than the visit has");
  return *Step;
}

}  // namespace

// The window backend, with each key read and wait recorded and the visit's
// next key pushed on its way.
namespace recording {

using platform::Key;

Key WaitForKey() {
  WriteFrame(std::string(visits::KeyFramePrefix) + std::to_string(Visit.KeyReads++) + ".frame");
  bool Give = false;
  const visit::Step& Step = TakeStep(Give);
  if (Give) Perform(Step.Key);
  return window::Backend.WaitForKey();
}

void Wait(std::uint16_t Milliseconds) {
  ReadPicture();
  visits::WaitRecord Record{visits::HashOf(Visit.Pixels.get(), vga::FrameWidth * vga::FrameHeight), {}};
  for (int Index = 0; Index < 256; ++Index) {
    const display::PaletteEntry& Entry = display::Dac()[static_cast<std::size_t>(Index)];
    Record.Dac[Index][0] = Entry.Red;
    Record.Dac[Index][1] = Entry.Green;
    Record.Dac[Index][2] = Entry.Blue;
  }
  if (std::fwrite(&Record, sizeof Record, 1, Visit.Waits) != 1) Fail("cannot write the wait log");
  if (const visit::Step* Ahead = Visit.Way.TypeAhead()) Perform(Ahead->Key);
  window::Backend.Wait(Milliseconds);
}

void EndProgram(int ExitCode) {
  WriteFrame(std::string(visits::EndFrame));
  // Keys typed before the end screen do not close it: the last step comes
  // once it stands.
  bool Give = false;
  const Press Last = TakeStep(Give).Key;
  std::thread([Last] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Perform(Last);
  }).detach();
  window::Backend.EndProgram(ExitCode);
  std::_Exit(ExitCode);
}

const platform::Backend Backend = [] {
  platform::Backend Recording = window::Backend;
  Recording.WaitForKey = WaitForKey;
  Recording.Wait = Wait;
  Recording.EndProgram = EndProgram;
  return Recording;
}();

}  // namespace recording

int main(int Count, char** Arguments) {
  if (!visit::Messages("window_visit").Called(Count, 3, "VISIT PROGRAM OUT_DIR")) return 2;
  const std::span<const visit::Step> Steps = visit::Find(visits::All, Arguments[1]);
  if (Steps.empty()) Fail(std::string("no visit named ") + Arguments[1]);
  Visit.Way = visit::Walk(Steps);
  Visit.Program = Arguments[2];
  Visit.OutDir = Arguments[3];
  std::string WaitPath = Visit.OutDir + "/" + std::string(visits::WaitLog);
  Visit.Waits = std::fopen(WaitPath.c_str(), "wb");
  if (Visit.Waits == nullptr) Fail("cannot write " + WaitPath);
  // The wait log must be complete when a close request kills the program.
  std::setvbuf(Visit.Waits, nullptr, _IONBF, 0);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  sys::SetProgramPath(Visit.Program);
  platform::UseBackend(recording::Backend);
  flow::RunProgram();
}
