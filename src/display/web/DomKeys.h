// The page's keydown events as the BIOS keyboard service gives keys: the
// event's key and code names through the shared key table. Plain C++, so that
// the native tests check it too.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "display/Platform.h"

namespace web {

// What the BIOS gives for a keydown with these KeyboardEvent key and code
// names and the modifiers held (keys::ModShift, ModAlt, ModCtrl), when the key
// is the program's; nothing when it stays the browser's.
std::optional<platform::Key> PcKeyOfEvent(std::string_view Name, std::string_view Code, std::uint8_t Modifiers);

}  // namespace web
