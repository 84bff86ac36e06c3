// The few facts the terminal backend takes from the terminal's compiled
// terminfo entry: its colour count, whether it takes 24-bit colour, and the
// strings its extended keys send.
#pragma once

#include <cstdint>
#include <string_view>

namespace terminal {

struct TerminfoFacts {
  bool Found = false;
  std::int32_t Colours = -1;  // max_colors; -1 when absent
  bool DirectColour = false;  // the RGB extended capability, or colours beyond 256 x 256 x 256
};

// Reads the entry for TermName from the usual places; each key string found is
// handed to AddKeySequence. Nothing is allocated.
TerminfoFacts ReadTerminfo(std::string_view TermName);

// Parses one compiled entry (the legacy and the 32-bit number format).
TerminfoFacts ParseTerminfo(const std::uint8_t* Data, std::size_t Length);

}  // namespace terminal
