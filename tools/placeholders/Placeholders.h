// Stand-in screens for an issue that has no art of its own yet.
#pragma once

#include <array>

#include "core/ScreenImage.h"

namespace placeholders {

// The nine screens in resource order, each leaving blank what the program draws over it.
std::array<core::ScreenImage, 9> Screens();

}  // namespace placeholders
