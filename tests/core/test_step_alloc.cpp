// Stepping allocates nothing: every C++ allocation in this test program is
// counted, and pl_step must not add to the count in any activity.
#include "common/alloc_counter.h"
#include "world_fixture.h"

TEST(StepAlloc, SteppingEveryModeAllocatesNothing) {
    ScopedClock clock;
    ASSERT_TRUE(alloc_counter_works());

    for (i32 mode = PL_MODE_WALK; mode <= PL_MODE_SWIM; ++mode) {
        WorldPtr W = make_world(320, 192, 777u + (u32)mode);
        ASSERT_TRUE(W);
        long before = g_news.load();
        if (mode != PL_MODE_WALK) start_mode(W.get(), mode);
        for (int i = 0; i < 30 * 40; ++i) pl_step(W.get(), 1.0 / 30.0);
        EXPECT_EQ(g_news.load(), before) << "mode " << mode;
    }
}
