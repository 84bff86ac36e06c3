#include "display/web/DomKeys.h"

#include "core/Glyphs.h"
#include "display/KeyCodes.h"

namespace web {
namespace {

// The keyboard event's names of the keys that are not characters.
struct DomKey {
  std::string_view Name;
  keys::NamedKey Key;
};
// clang-format off
constexpr DomKey DomKeys[] = {
    {"F1", keys::NamedKey::F1},         {"F2", keys::NamedKey::F2},         {"F3", keys::NamedKey::F3},
    {"F4", keys::NamedKey::F4},         {"F6", keys::NamedKey::F6},         {"F7", keys::NamedKey::F7},
    {"F8", keys::NamedKey::F8},         {"F9", keys::NamedKey::F9},         {"F10", keys::NamedKey::F10},
    {"Home", keys::NamedKey::Home},     {"ArrowUp", keys::NamedKey::Up},    {"PageUp", keys::NamedKey::PgUp},
    {"ArrowLeft", keys::NamedKey::Left}, {"Clear", keys::NamedKey::Centre}, {"ArrowRight", keys::NamedKey::Right},
    {"End", keys::NamedKey::End},       {"ArrowDown", keys::NamedKey::Down}, {"PageDown", keys::NamedKey::PgDn},
    {"Insert", keys::NamedKey::Insert}, {"Delete", keys::NamedKey::Delete}, {"Enter", keys::NamedKey::Enter},
    {"Escape", keys::NamedKey::Escape}, {"Backspace", keys::NamedKey::Backspace},
};
// clang-format on
// F5, F11, F12 and Tab are left out on purpose: they stay the browser's
// (reload, full screen, its tools, and Tab to leave the screen for the page's
// other controls). So are Alt and every Ctrl combination but the line-editing
// codes below, which the wait for Enter acts on.
constexpr std::uint8_t LineEditingCodes[] = {keys::CtrlA, keys::CtrlD, keys::CtrlF, keys::CtrlS};

// The one Unicode character that Text holds in UTF-8, or nothing.
std::optional<char32_t> SingleCharacter(std::string_view Text) {
  if (Text.empty()) return std::nullopt;
  const auto Lead = static_cast<unsigned char>(Text[0]);
  const std::size_t Length = Lead < 0x80 ? 1 : Lead >= 0xF0 ? 4 : Lead >= 0xE0 ? 3 : Lead >= 0xC0 ? 2 : 0;
  if (Length == 0 || Text.size() != Length) return std::nullopt;
  char32_t Code = Length == 1 ? Lead : Lead & (0x3F >> (Length - 1));
  for (std::size_t At = 1; At < Length; ++At) Code = (Code << 6) | (static_cast<unsigned char>(Text[At]) & 0x3F);
  return Code;
}

}  // namespace

std::optional<platform::Key> PcKeyOfEvent(std::string_view Name, std::string_view Code, std::uint8_t Modifiers) {
  if ((Modifiers & keys::ModAlt) != 0) return std::nullopt;
  if (Code == "NumpadEnter") return keys::PcKeyOf(keys::NamedKey::KeypadEnter, Modifiers);
  for (const DomKey& Each : DomKeys)
    if (Name == Each.Name) return keys::PcKeyOf(Each.Key, Modifiers);
  const std::optional<char32_t> Character = SingleCharacter(Name);
  if (!Character) return std::nullopt;
  if (*Character < 0x80) {
    const std::optional<platform::Key> Key = keys::PcKeyOfCharacter(static_cast<std::uint8_t>(*Character), Modifiers);
    if (Key && (Modifiers & keys::ModCtrl) != 0) {
      for (std::uint8_t Taken : LineEditingCodes)
        if (Key->Char == Taken) return Key;
      return std::nullopt;
    }
    return Key;
  }
  if ((Modifiers & keys::ModCtrl) != 0) return std::nullopt;
  const std::uint8_t Byte = core::Cp437Of(*Character);
  if (Byte == 0) return std::nullopt;
  return platform::Key{Byte, 0};
}

}  // namespace web
