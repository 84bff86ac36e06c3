// The page's keydowns as the BIOS gives them: the keys the program reads get
// their codes from the shared table, and the ones the browser keeps (reload,
// full screen, Tab out of the screen, Alt and most Ctrl combinations) are
// left to it.
#include <gtest/gtest.h>

#include <optional>

#include "display/KeyCodes.h"
#include "display/web/DomKeys.h"

namespace {

constexpr std::uint8_t Shift = keys::ModShift, Alt = keys::ModAlt, Ctrl = keys::ModCtrl;

TEST(DomKeys, TheProgramsKeysGetTheirBiosCodesAndTheBrowsersStayIts) {
  struct Case {
    const char* Name;
    const char* Code;
    std::uint8_t Modifiers;
    std::optional<platform::Key> Expected;
  };
  const Case Cases[] = {
      {"F1", "F1", 0, platform::Key{0, 59}},
      {"Backspace", "Backspace", 0, platform::Key{8, 14}},
      {"Enter", "Enter", 0, platform::Key{13, 28}},
      {"Enter", "NumpadEnter", 0, platform::Key{13, 28}},
      {"Escape", "Escape", 0, platform::Key{27, 1}},
      {"PageDown", "PageDown", 0, platform::Key{0, 81}},
      {"ArrowUp", "ArrowUp", Shift, platform::Key{0, 72}},
      {"Home", "Home", Ctrl, platform::Key{0, 119}},
      {"q", "KeyQ", 0, platform::Key{'q', 0}},
      {"Q", "KeyQ", Shift, platform::Key{'Q', 0}},
      {" ", "Space", 0, platform::Key{' ', 0}},
      {"a", "KeyA", Ctrl, platform::Key{1, 30}},  // the line input's editing codes
      {"s", "KeyS", Ctrl, platform::Key{19, 31}},
      {"\xC3\xA9", "Digit2", 0, platform::Key{0x82, 0}},      // é, typed where the layout has it
      {"\xC2\xA3", "Digit3", Shift, platform::Key{0x9C, 0}},  // £
      // The browser's own.
      {"F5", "F5", 0, std::nullopt},
      {"F11", "F11", 0, std::nullopt},
      {"F12", "F12", 0, std::nullopt},
      {"Tab", "Tab", 0, std::nullopt},
      {"ArrowLeft", "ArrowLeft", Alt, std::nullopt},
      {"f", "KeyF", Alt, std::nullopt},
      {"r", "KeyR", Ctrl, std::nullopt},
      {"l", "KeyL", Ctrl, std::nullopt},
      {"\xE2\x82\xAC", "KeyE", 0, std::nullopt},  // €, which code page 437 has not
      {"Dead", "Quote", 0, std::nullopt},
      {"Shift", "ShiftLeft", Shift, std::nullopt},
      {"Unidentified", "", 0, std::nullopt},
  };
  for (const Case& Each : Cases) {
    const std::optional<platform::Key> Got = web::PcKeyOfEvent(Each.Name, Each.Code, Each.Modifiers);
    ASSERT_EQ(Got.has_value(), Each.Expected.has_value()) << Each.Name << " " << int{Each.Modifiers};
    if (Got) {
      EXPECT_EQ(Got->Char, Each.Expected->Char) << Each.Name << " " << int{Each.Modifiers};
      EXPECT_EQ(Got->Scan, Each.Expected->Scan) << Each.Name << " " << int{Each.Modifiers};
    }
  }
}

}  // namespace
