// window_visit VISIT PROGRAM OUT_DIR: the reader's own code on the window
// backend, run from the current directory, with PROGRAM as its own file (the
// screens behind it). It plays one visit of tests/window/Visits.h as key events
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
#include "tests/window/Visits.h"

namespace {

using visits::Press;

struct Run {
  std::span<const visits::Step> Steps;
  std::size_t Next = 0;      // the step the next key read takes
  bool AheadPushed = false;  // the next step was typed during the waits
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

void PushKey(SDL_Keycode Symbol, SDL_Scancode Code, Uint16 Modifiers = KMOD_NONE, const char* Text = nullptr) {
  SDL_Event Event{};
  Event.type = SDL_KEYDOWN;
  Event.key.state = SDL_PRESSED;
  Event.key.keysym = {Code, Symbol, Modifiers, 0};
  Push(Event);
  if (Text != nullptr) {
    SDL_Event Typed{};
    Typed.type = SDL_TEXTINPUT;
    std::snprintf(Typed.text.text, sizeof Typed.text.text, "%s", Text);
    Push(Typed);
  }
}

// What the user does, as the window system reports it.
void Perform(Press What) {
  switch (What) {
    case Press::Enter:
      PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN);
      break;
    case Press::F1:
      PushKey(SDLK_F1, SDL_SCANCODE_F1);
      break;
    case Press::LetterA:
      PushKey(SDLK_a, SDL_SCANCODE_A, KMOD_NONE, "a");
      break;
    case Press::PageDown:
      PushKey(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN);
      break;
    case Press::Escape:
      PushKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
      break;
    case Press::LetterQ:
      PushKey(SDLK_q, SDL_SCANCODE_Q, KMOD_NONE, "q");
      break;
    case Press::Space:
      PushKey(SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, " ");
      break;
    case Press::CtrlC:
      PushKey(SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL);
      PushKey(SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL);
      break;
    case Press::Close: {
      SDL_Event Event{};
      Event.type = SDL_WINDOWEVENT;
      Event.window.event = SDL_WINDOWEVENT_CLOSE;
      Event.window.windowID = 1;
      Push(Event);
      break;
    }
  }
}

const visits::Step& NextStep() {
  if (Visit.Next >= Visit.Steps.size()) Fail("the program reads more keys than the visit has");
  return Visit.Steps[Visit.Next++];
}

// The next step, at the key read it belongs to.
void TakeStep() {
  const visits::Step& Step = NextStep();
  if (!(Step.Ahead && Visit.AheadPushed)) Perform(Step.What);
  Visit.AheadPushed = false;
}

}  // namespace

// The window backend, with each key read and wait recorded and the visit's
// next key pushed on its way.
namespace recording {

using platform::Key;

Key WaitForKey() {
  WriteFrame(std::string(visits::KeyFramePrefix) + std::to_string(Visit.KeyReads++) + ".frame");
  TakeStep();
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
  if (!Visit.AheadPushed && Visit.Next < Visit.Steps.size() && Visit.Steps[Visit.Next].Ahead) {
    Perform(Visit.Steps[Visit.Next].What);
    Visit.AheadPushed = true;
  }
  window::Backend.Wait(Milliseconds);
}

void EndProgram(int ExitCode) {
  WriteFrame(std::string(visits::EndFrame));
  // Keys typed before the end screen do not close it: the last step comes
  // once it stands.
  const Press Last = NextStep().What;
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
  if (Count != 4) {
    std::fprintf(stderr, "usage: window_visit VISIT PROGRAM OUT_DIR\n");
    return 2;
  }
  Visit.Steps = visits::Find(Arguments[1]);
  if (Visit.Steps.empty()) Fail(std::string("no visit named ") + Arguments[1]);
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
