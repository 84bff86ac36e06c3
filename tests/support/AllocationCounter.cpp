#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> Allocations{0};

// Under the sanitizers malloc is theirs, so C++ allocations are counted here;
// otherwise malloc below counts them.
#if defined(__SANITIZE_ADDRESS__)
void CountNew() { ++Allocations; }
#else
void CountNew() {}
#endif
}  // namespace

namespace allocations {
std::size_t Count() { return Allocations.load(); }
}  // namespace allocations

// Every C++ allocation goes through these.
void* operator new(std::size_t Size) {
  CountNew();
  if (void* Block = std::malloc(Size == 0 ? 1 : Size)) return Block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t Size) { return ::operator new(Size); }
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept {
  CountNew();
  return std::malloc(Size == 0 ? 1 : Size);
}
void* operator new[](std::size_t Size, const std::nothrow_t& Tag) noexcept { return ::operator new(Size, Tag); }
void operator delete(void* Block) noexcept { std::free(Block); }
void operator delete[](void* Block) noexcept { std::free(Block); }
void operator delete(void* Block, std::size_t) noexcept { std::free(Block); }
void operator delete[](void* Block, std::size_t) noexcept { std::free(Block); }

// C allocations too (the C library's file and directory functions use them),
// except under the sanitizers, which own malloc themselves.
#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t Size) {
  ++Allocations;
  return __libc_malloc(Size);
}
void* calloc(std::size_t Count, std::size_t Size) {
  ++Allocations;
  return __libc_calloc(Count, Size);
}
void* realloc(void* Block, std::size_t Size) {
  ++Allocations;
  return __libc_realloc(Block, Size);
}
void free(void* Block) { __libc_free(Block); }
}
#endif
