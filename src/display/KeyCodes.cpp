#include "display/KeyCodes.h"

#include <array>

namespace keys {
namespace {

// One code pair: character code, scan code. Dropped marks a combination the
// keyboard service does not deliver.
struct Code {
  std::uint8_t Char;
  std::uint8_t Scan;
  bool Dropped = false;
};
constexpr Code Dropped{0, 0, true};
constexpr Code Ext(std::uint8_t Scan) { return {0, Scan}; }

// What the BIOS keyboard service gives for each named key, alone and with
// each modifier. Shift with the cursor keys gives the plain key's code.
struct KeyRow {
  Code Plain, Shift, Ctrl, Alt;
};
// clang-format off
constexpr std::array<KeyRow, 28> KeyTable = {{
    {Ext(59), Ext(84), Ext(94), Ext(104)},    // F1
    {Ext(60), Ext(85), Ext(95), Ext(105)},    // F2
    {Ext(61), Ext(86), Ext(96), Ext(106)},    // F3
    {Ext(62), Ext(87), Ext(97), Ext(107)},    // F4
    {Ext(63), Ext(88), Ext(98), Ext(108)},    // F5
    {Ext(64), Ext(89), Ext(99), Ext(109)},    // F6
    {Ext(65), Ext(90), Ext(100), Ext(110)},   // F7
    {Ext(66), Ext(91), Ext(101), Ext(111)},   // F8
    {Ext(67), Ext(92), Ext(102), Ext(112)},   // F9
    {Ext(68), Ext(93), Ext(103), Ext(113)},   // F10
    {Ext(133), Ext(135), Ext(137), Ext(139)}, // F11
    {Ext(134), Ext(136), Ext(138), Ext(140)}, // F12
    {Ext(71), Ext(71), Ext(119), Ext(151)},   // Home
    {Ext(72), Ext(72), Ext(141), Ext(152)},   // Up
    {Ext(73), Ext(73), Ext(132), Ext(153)},   // PgUp
    {Ext(75), Ext(75), Ext(115), Ext(155)},   // Left
    {Ext(76), Ext(76), Ext(143), Dropped},    // Centre: keypad 5 without Num Lock
    {Ext(77), Ext(77), Ext(116), Ext(157)},   // Right
    {Ext(79), Ext(79), Ext(117), Ext(159)},   // End
    {Ext(80), Ext(80), Ext(145), Ext(160)},   // Down
    {Ext(81), Ext(81), Ext(118), Ext(161)},   // PgDn
    {Ext(82), Ext(82), Ext(146), Ext(162)},   // Insert
    {Ext(83), Ext(83), Ext(147), Ext(163)},   // Delete
    {{13, 28}, {13, 28}, {10, 28}, Ext(28)},  // Enter
    {{13, 28}, {13, 28}, {10, 28}, Ext(166)}, // keypad Enter
    {{27, 1}, {27, 1}, {27, 1}, Ext(1)},      // Escape
    {{8, 14}, {8, 14}, {127, 14}, Ext(14)},   // Backspace
    {{9, 15}, Ext(15), Ext(148), Ext(165)},   // Tab
}};
// clang-format on

// The scan codes of the letter keys a to z, in the standard scan code set.
constexpr std::array<std::uint8_t, 26> LetterScans = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

std::optional<platform::Key> Delivered(Code Found) {
  if (Found.Dropped) return std::nullopt;
  return platform::Key{Found.Char, Found.Scan};
}

}  // namespace

std::optional<platform::Key> PcKeyOf(NamedKey Key, std::uint8_t Modifiers) {
  const KeyRow& Row = KeyTable[static_cast<std::size_t>(Key)];
  // Where several modifiers are held, the keyboard service lets Alt win over Ctrl, and Ctrl over Shift.
  if ((Modifiers & ModAlt) != 0) return Delivered(Row.Alt);
  if ((Modifiers & ModCtrl) != 0) return Delivered(Row.Ctrl);
  if ((Modifiers & ModShift) != 0) return Delivered(Row.Shift);
  return Delivered(Row.Plain);
}

std::optional<platform::Key> PcKeyOfCharacter(std::uint8_t Character, std::uint8_t Modifiers) {
  bool Letter = (Character >= 'a' && Character <= 'z') || (Character >= 'A' && Character <= 'Z');
  std::uint8_t Lower = Character >= 'A' && Character <= 'Z' ? static_cast<std::uint8_t>(Character + 32) : Character;
  if ((Modifiers & ModAlt) != 0) {
    if ((Modifiers & ModCtrl) != 0) return std::nullopt;
    if (Letter) return platform::Key{0, LetterScans[Lower - 'a']};
    if (Character >= '1' && Character <= '9') return platform::Key{0, static_cast<std::uint8_t>(120 + Character - '1')};
    if (Character == '0') return platform::Key{0, 129};
    if (Character == '-') return platform::Key{0, 130};
    if (Character == '=') return platform::Key{0, 131};
    return std::nullopt;
  }
  if ((Modifiers & ModCtrl) != 0) {
    if (Letter) return platform::Key{static_cast<std::uint8_t>(Lower & 0x1F), LetterScans[Lower - 'a']};
    // clang-format off
    switch (Character) {
      case '[': return platform::Key{27, 26};
      case '\\': return platform::Key{28, 43};
      case ']': return platform::Key{29, 27};
      case '-': return platform::Key{31, 12};
      default: return std::nullopt;
    }
    // clang-format on
  }
  return platform::Key{Character, 0};
}

bool DispatchKey(std::span<const KeyAction> Table, std::uint8_t Code) {
  for (const KeyAction& Entry : Table) {
    if (Entry.Code != Code) continue;
    Entry.Action();
    return true;
  }
  return false;
}

}  // namespace keys
