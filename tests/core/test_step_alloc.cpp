// Stepping allocates nothing: every C++ allocation in this test program is
// counted, and pl_step must not add to the count in any activity.
#include <atomic>
#include <cstdlib>
#include <new>

#include "world_fixture.h"

namespace {
std::atomic<long> g_news{0};
}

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

TEST(StepAlloc, SteppingEveryModeAllocatesNothing) {
    ScopedClock clock;
    // The counter sees allocations.
    long start = g_news.load();
    int *volatile probe = new int(3);
    delete probe;
    ASSERT_GT(g_news.load(), start);

    for (i32 mode = PL_MODE_WALK; mode <= PL_MODE_SWIM; ++mode) {
        WorldPtr W = make_world(320, 192, 777u + (u32)mode);
        ASSERT_TRUE(W);
        long before = g_news.load();
        if (mode != PL_MODE_WALK) start_mode(W.get(), mode);
        for (int i = 0; i < 30 * 40; ++i) pl_step(W.get(), 1.0 / 30.0);
        EXPECT_EQ(g_news.load(), before) << "mode " << mode;
    }
}
