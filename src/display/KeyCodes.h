// The PC's key codes by name, and the one table that turns a key and its
// modifiers into what the BIOS keyboard service gives for them. Every backend
// decodes its own input (terminal bytes, window events) into a NamedKey or a
// character plus modifiers, and asks here for the code.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "display/Platform.h"

namespace keys {

// Character codes the program acts on.
constexpr std::uint8_t CtrlA = 1, CtrlC = 3, CtrlD = 4, CtrlF = 6, KeyBackspace = 8, KeyEnter = 13, CtrlS = 19,
                       CtrlZ = 26, KeyEscape = 27, CtrlBackslash = 28;

// Scan codes: the second code of an extended key, and the scan half of the others.
constexpr std::uint8_t ScanEscape = 1, ScanBackspace = 14, ScanTab = 15, ScanEnter = 28, KeyF1 = 59, KeyF10 = 68,
                       KeyHome = 71, KeyUp = 72, KeyPgUp = 73, KeyLeft = 75, KeyRight = 77, KeyEnd = 79, KeyDown = 80,
                       KeyPgDn = 81, KeyInsert = 82, KeyDelete = 83;

// Modifier bits, as a backend finds them held.
constexpr std::uint8_t ModShift = 1, ModAlt = 2, ModCtrl = 4;

// The keys that are not characters.
// clang-format off
enum class NamedKey : std::uint8_t {
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Home, Up, PgUp, Left, Centre, Right, End, Down, PgDn, Insert, Delete,
  Enter, KeypadEnter, Escape, Backspace, Tab,
};
// clang-format on

// What the keyboard service gives for Key with Modifiers; nothing when it
// drops the combination.
std::optional<platform::Key> PcKeyOf(NamedKey Key, std::uint8_t Modifiers);

// What it gives for a typed ASCII character with Modifiers (Shift already
// applied to the character): Alt makes an extended key of letters, digits,
// '-' and '=', Ctrl makes a control code of letters; nothing for the rest.
std::optional<platform::Key> PcKeyOfCharacter(std::uint8_t Character, std::uint8_t Modifiers);

// One entry of a screen's key table: the code it acts on, and what it does.
struct KeyAction {
  std::uint8_t Code;
  void (*Action)();
};

// Runs the action of the entry for Code; false when the table has none.
bool DispatchKey(std::span<const KeyAction> Table, std::uint8_t Code);

}  // namespace keys
