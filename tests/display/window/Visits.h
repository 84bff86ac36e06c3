// The window's visits of the issue by the names the window program plays them
// by, and what it writes of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/visit/Tours.h"

namespace visits {

// The visits the window program is told to play by name.
constexpr visit::Named All[] = {{"tour", tours::WindowTour},
                                {"break", tours::WindowBreak},
                                {"hangup", tours::WindowHangUp},
                                {"corrupted", tours::WindowCorrupted}};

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
