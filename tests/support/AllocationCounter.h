// Counts heap allocations made by the test program, to prove that a stretch of
// the program allocates nothing.
#pragma once

#include <cstddef>

namespace allocations {

std::size_t Count();

// Counts the allocations made while it is alive.
class Watch {
 public:
  Watch() : Start(Count()) {}
  std::size_t Made() const { return Count() - Start; }

 private:
  std::size_t Start;
};

}  // namespace allocations
