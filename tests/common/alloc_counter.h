// Counts every C++ allocation of the test program that includes it, so a
// test can show that stepping or rendering adds nothing to the count.
// Include it from exactly one source file per test program: it replaces the
// global operator new and delete.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> g_news{0};

void *operator new(std::size_t n) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t n) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

// True when the counter sees a fresh allocation (guards against a build
// in which the replacement is not in effect).
inline bool alloc_counter_works() {
    long start = g_news.load();
    int *volatile probe = new int(3);
    delete probe;
    return g_news.load() > start;
}
