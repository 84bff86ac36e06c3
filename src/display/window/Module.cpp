// The window module's one way in: the program loads the module only to open a
// window, and asks it here for its backend.
#include "display/window/Window.h"

extern "C" const platform::Backend* LanternWindowBackend(const window::Settings* Chosen) {
  window::Choose(*Chosen);
  return &window::Backend;
}
