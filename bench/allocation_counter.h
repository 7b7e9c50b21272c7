// Counts every allocation of the benchmark binary that includes it, through
// a replacement of the global operator new. Include it in one file of a
// binary only.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace kx::bench {
inline std::atomic<long long> g_allocations{0};
}  // namespace kx::bench

// g++ sees the replaced operator new as the built-in one and warns that the
// matching delete frees it with free(); both sides here use malloc/free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  kx::bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
