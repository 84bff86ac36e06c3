// A string with a fixed capacity and a length, as the program's records hold
// them: storing a longer value keeps its first characters up to the capacity.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace sys {

template <std::size_t Capacity>
class FixedString {
 public:
  constexpr FixedString() = default;
  constexpr FixedString(std::string_view Text) { Assign(Text); }  // NOLINT: values convert like strings

  constexpr void Assign(std::string_view Text) {
    Length = Text.size() < Capacity ? Text.size() : Capacity;
    for (std::size_t i = 0; i < Length; ++i) Characters[i] = Text[i];
  }
  constexpr FixedString& operator=(std::string_view Text) {
    Assign(Text);
    return *this;
  }
  constexpr std::string_view View() const { return {Characters.data(), Length}; }
  constexpr operator std::string_view() const { return View(); }  // NOLINT
  constexpr std::size_t Size() const { return Length; }

 private:
  std::array<char, Capacity> Characters{};
  std::size_t Length = 0;
};

}  // namespace sys
