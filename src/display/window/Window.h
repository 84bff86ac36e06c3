// The window backend of the platform interface (display/Platform.h): the
// emulated screen as a VGA card draws it (display/vga), shown in a window of
// its own through SDL2 on the pixel editions' common core (display/host), and
// the last screen left standing until the user closes it. It is built as a
// module of its own, which the program loads only to open a window, so that a
// reader in a terminal never loads SDL.
#pragma once

#include <cstdint>

#include "core/Text.h"
#include "display/Platform.h"

namespace window {

// What the user chose for the window on the command line.
struct Settings {
  bool FourThree = false;  // the 4:3 picture of a VGA monitor instead of square dots
};

// Whether the environment names a display a window can open on (X11 or
// Wayland); the program asks it before it loads the window at all.
inline bool DisplayNamed() { return core::EnvironmentSet("DISPLAY") || core::EnvironmentSet("WAYLAND_DISPLAY"); }

// The window's answers to the platform interface.
extern const platform::Backend Backend;

// Takes the user's settings; before the backend starts.
void Choose(const Settings& Chosen);

// Shows the screen as it now stands: the picture is drawn again only when the
// screen, the colours, the blink or the cursor phase changed since it was last
// presented, or when the window lost what it showed.
void Show();

// Where the 720x400 picture lies in a drawable of Width x Height: the largest
// whole-number scale that fits, centred; stretched to the 4:3 picture of a VGA
// monitor (720x540 at scale 1) when FourThree; shrunk to fit when even scale
// 1 does not.
struct Placement {
  int X = 0, Y = 0, Width = 0, Height = 0;
};
Placement PlacePicture(int Width, int Height, bool FourThree);

// The size of the window's drawable in pixels.
void DrawableSize(int& Width, int& Height);

// What the window's drawable holds now, Width x Height pixels as 0xFFRRGGBB,
// read back from the renderer (exact on SDL's software renderer). False when
// the window is not open or cannot be read.
bool ReadPicture(std::uint32_t* Pixels, int Width, int Height);

// How often the backend drew and woke, for the tests and the benchmarks.
struct Counters {
  std::uint64_t Rasterised = 0;  // frames drawn from the screen's state
  std::uint64_t Presented = 0;   // pictures put on the window
  std::uint64_t WakeUps = 0;     // returns from a sleep that could block
};
const Counters& Statistics();

// The module's file, and the name of its entry, which takes the settings and
// answers with the backend.
constexpr const char* ModuleFile = "lantern-window.so";
constexpr const char* ModuleEntry = "LanternWindowBackend";
using ModuleEntryType = const platform::Backend* (*)(const Settings* Chosen);

}  // namespace window

extern "C" const platform::Backend* LanternWindowBackend(const window::Settings* Chosen);
