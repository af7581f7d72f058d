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
