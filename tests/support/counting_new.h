#pragma once
// Counts every allocation of the program that includes it, so a test or benchmark can show what a
// dump allocates. Include it in exactly one file of a program: it replaces the global operator new.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace pixspool::testing {
inline std::atomic<long> allocations{0};
}  // namespace pixspool::testing

// malloc and free underneath, which GCC cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  pixspool::testing::allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
