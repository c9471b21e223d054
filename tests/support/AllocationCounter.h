// Counts heap allocations of a whole program by replacing the global
// allocation functions. Include it in exactly one source file of a test or
// benchmark program; read the count with Testing::Allocations().
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace Testing {
inline std::atomic<long> g_allocationCount{0};
inline long Allocations() noexcept { return g_allocationCount.load(std::memory_order_relaxed); }
}  // namespace Testing

// The replacements pair malloc with free; once inlined the compiler cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    Testing::g_allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
// The library's temporary buffers (stable_sort) use the nothrow forms; they must pair with the free below too.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    Testing::g_allocationCount.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept { return operator new(n, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
