// A frame allocates nothing: every C++ allocation in this test program is
// counted, and rendering must not add to the count.
#include "common/alloc_counter.h"
#include "frame_fixture.h"

TEST_F(FrameTest, RenderingAllocatesNothing) {
    i32 c = (i32)std::floor(W->cam_x);
    frame_test::put_lake(W, c + 20, c + 120, PL_LAKE_DEEP, 25);
    frame_test::put_road(W, c + 130, c + 170, 3);
    frame_test::put_waves(W, c + 160, c + 400);
    W->holiday = PL_HOL_NEW_YEARS_EVE;
    W->guests[0].kind = PL_GUEST_MOLE;
    W->guests[1].kind = PL_GUEST_FOX;
    ASSERT_TRUE(alloc_counter_works());
    for (i32 dy : {0, 40, -30}) {
        W->cam_dy = dy;
        long before = g_news.load();
        pl_render(W);
        EXPECT_EQ(g_news.load(), before) << dy;
    }
}

TEST_F(FrameTest, RenderingEveryHolidayAllocatesNothing) {
    ASSERT_TRUE(alloc_counter_works());
    // In the last seconds of the day, so the Eve's countdown shows too.
    W->hour = 23;
    W->min = 59;
    W->sec = 55;
    W->year = 2026;
    for (i32 hol = PL_HOL_NONE; hol <= PL_HOL_NEW_YEARS_EVE; ++hol) {
        W->holiday = hol;
        for (f64 t : {0.0, 1.7, 12.3}) {
            W->t = t;
            long before = g_news.load();
            pl_render(W);
            EXPECT_EQ(g_news.load(), before) << "holiday " << hol << " t " << t;
        }
    }
}
