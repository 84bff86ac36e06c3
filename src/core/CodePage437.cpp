#include "core/CodePage437.h"

#include <algorithm>

namespace core {
namespace {

struct Reverse {
  char16_t Code;
  std::uint8_t Byte;
};

// Every byte outside printable ASCII, sorted by the character it draws, for
// a binary search: a typed character or a text's character is looked up at
// every turn.
constexpr int ReverseSize = 256 - 1 - (0x7F - 0x20);
constexpr std::array<Reverse, ReverseSize> ReverseTable = [] {
  std::array<Reverse, ReverseSize> Table{};
  std::size_t Count = 0;
  for (int Byte = 1; Byte < 256; ++Byte)
    if (Byte < 0x20 || Byte > 0x7E)
      Table[Count++] = {CodePage437[static_cast<std::size_t>(Byte)], static_cast<std::uint8_t>(Byte)};
  std::sort(Table.begin(), Table.end(), [](const Reverse& A, const Reverse& B) { return A.Code < B.Code; });
  return Table;
}();

}  // namespace

std::optional<std::uint8_t> UnicodeToCp437(char32_t Code) {
  if (Code >= 0x20 && Code <= 0x7E) return static_cast<std::uint8_t>(Code);
  if (Code > 0xFFFF) return std::nullopt;
  const auto Found = std::lower_bound(ReverseTable.begin(), ReverseTable.end(), Code,
                                      [](const Reverse& Entry, char32_t Wanted) { return Entry.Code < Wanted; });
  if (Found == ReverseTable.end() || Found->Code != Code) return std::nullopt;
  return Found->Byte;
}

}  // namespace core
