// A frame allocates nothing: every C++ allocation in this test program is
// counted, and rendering must not add to the count.
#include <atomic>
#include <cstdlib>
#include <new>

#include "frame_fixture.h"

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

TEST_F(FrameTest, RenderingAllocatesNothing) {
    i32 c = (i32)std::floor(W->cam_x);
    frame_test::put_lake(W, c + 20, c + 120, PL_LAKE_DEEP, 25);
    frame_test::put_road(W, c + 130, c + 170, 3);
    frame_test::put_waves(W, c + 160, c + 400);
    W->holiday = PL_HOL_NEW_YEARS_EVE;
    W->guests[0].kind = PL_GUEST_MOLE;
    W->guests[1].kind = PL_GUEST_FOX;
    // The counter sees allocations.
    long start = g_news.load();
    int *volatile probe = new int(3);
    delete probe;
    ASSERT_GT(g_news.load(), start);
    for (i32 dy : {0, 40, -30}) {
        W->cam_dy = dy;
        long before = g_news.load();
        pl_render(W);
        EXPECT_EQ(g_news.load(), before) << dy;
    }
}
