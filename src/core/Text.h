// Small helpers without the standard library's locale: names compared as
// the case-blind file systems of the time compared them, and decimal
// numbers into a fixed buffer (safe inside a signal handler); and whether an
// environment variable is set.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace core {

// Whether the environment variable Name is set to something: a variable set
// empty counts as unset, as the conventions for DISPLAY or NO_COLOR have it.
inline bool EnvironmentSet(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value != nullptr && Value[0] != '\0';
}

// Whether A and B are the same name with the ASCII letters' case ignored.
constexpr bool SameNameIgnoringCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  auto Upper = [](char Character) {
    return Character >= 'a' && Character <= 'z' ? static_cast<char>(Character - 'a' + 'A') : Character;
  };
  for (std::size_t i = 0; i < A.size(); ++i)
    if (Upper(A[i]) != Upper(B[i])) return false;
  return true;
}

// The decimal digits of a number, with a minus sign before a negative one.
struct DecimalText {
  std::array<char, 20> Characters{};
  std::uint8_t Length = 0;
  constexpr std::string_view View() const { return {Characters.data(), Length}; }
};

constexpr DecimalText Decimal(std::int64_t Value) {
  // The magnitude in unsigned arithmetic, so that the most negative value has one too.
  std::uint64_t Rest = Value < 0 ? 0 - static_cast<std::uint64_t>(Value) : static_cast<std::uint64_t>(Value);
  std::array<char, 20> Backwards{};
  std::uint8_t Count = 0;
  do {
    Backwards[Count++] = static_cast<char>('0' + Rest % 10);
    Rest /= 10;
  } while (Rest != 0);
  DecimalText Text;
  if (Value < 0) Text.Characters[Text.Length++] = '-';
  while (Count > 0) Text.Characters[Text.Length++] = Backwards[--Count];
  return Text;
}

}  // namespace core
