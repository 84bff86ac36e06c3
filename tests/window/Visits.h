// Visits of the issue for the window's tests: what the user does at each key
// read of the program, both as the window sees it (key events, a close
// request) and as the BIOS key the program reads from it, so that the same
// visit runs in the window and on the headless platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "display/Platform.h"

namespace visits {

enum class Press : std::uint8_t { Enter, F1, LetterA, PageDown, Escape, LetterQ, CtrlC, Space, Close };

struct Step {
  Press What;
  // Typed during the waits before the key read, while the screen still fades.
  bool Ahead = false;
};

// The BIOS key the program reads for a press ({0, 0}: Ctrl-Break).
constexpr platform::Key BiosKeyOf(Press What) {
  switch (What) {
    case Press::Enter:
      return {13, 28};
    case Press::F1:
      return {0, 59};
    case Press::LetterA:
      return {'a', 0};
    case Press::PageDown:
      return {0, 81};
    case Press::Escape:
      return {27, 1};
    case Press::LetterQ:
      return {'q', 0};
    case Press::CtrlC:
      return {0, 0};
    case Press::Space:
      return {' ', 0};
    case Press::Close:
      break;
  }
  return {0, 0};
}

// Title, the main menu's help (typed ahead while the menu fades in), the
// articles list, a reading with a page down, back to the menu, quit; the key
// after the last step closes the end screen.
constexpr Step Tour[] = {
    {Press::Enter},    {Press::F1, true}, {Press::Enter},  {Press::LetterA}, {Press::Enter},
    {Press::PageDown}, {Press::Escape},   {Press::Escape}, {Press::LetterQ}, {Press::Space},
};

// Ctrl-C in the main menu: "^C" under the menu, exit code 255.
constexpr Step Break[] = {{Press::Enter}, {Press::CtrlC}, {Press::Space}};

// The window closed while an article is read: the run ends at once.
constexpr Step HangUp[] = {{Press::Enter}, {Press::LetterA}, {Press::Enter}, {Press::Close}};

// A program file without its screens: the start-up failure on the first screen.
constexpr Step Corrupted[] = {{Press::Space}};

struct Named {
  std::string_view Name;
  std::span<const Step> Steps;
};
constexpr Named All[] = {{"tour", Tour}, {"break", Break}, {"hangup", HangUp}, {"corrupted", Corrupted}};

constexpr std::span<const Step> Find(std::string_view Name) {
  for (const Named& Each : All)
    if (Each.Name == Name) return Each.Steps;
  return {};
}

// The frames the window program writes: one at each key read and at the end
// (720x400 pixels 0xFFRRGGBB, raw), and one record at each wait.
constexpr std::string_view KeyFramePrefix = "key-";
constexpr std::string_view EndFrame = "end.frame";
constexpr std::string_view WaitLog = "waits";
struct WaitRecord {
  std::uint64_t FrameHash;   // of the picture the window showed
  std::uint8_t Dac[256][3];  // the DAC as the wait began
};

// FNV-1a over the pixels' colours.
inline std::uint64_t HashOf(const std::uint32_t* Pixels, std::size_t Count) {
  std::uint64_t Hash = 1469598103934665603ull;
  for (std::size_t i = 0; i < Count; ++i) {
    Hash ^= Pixels[i] & 0xFFFFFFu;
    Hash *= 1099511628211ull;
  }
  return Hash;
}

}  // namespace visits
