// The browser backend of the platform interface (display/Platform.h): the
// screen as a VGA card draws it, on the page's canvas, through the pixel
// editions' common core (display/host).
#pragma once

#include "display/Platform.h"

namespace web {

// The page's answers to the platform interface.
extern const platform::Backend Backend;

}  // namespace web
