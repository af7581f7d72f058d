// The underground's plan kept from frame to frame (the caves, pieces, finds,
// burrows and roots around the camera) gives the pixels worked out afresh:
// along camera walks that cross cell edges both ways, jumps, ground rows
// moving, the terrain or the seed changing under the same cells, canvases
// with more finds than the memory holds, and several threads at once.
#include <thread>
#include <vector>

#include "ug_fixture.h"

namespace {

// The underground of one frame with the terrain memory open (the plan is
// used) and afresh (draw_underground_direct), each on a marked canvas.
struct both {
    std::vector<u32> kept, fresh;
};
both draw_both(UgWorld &U) {
    both r;
    U.fill(ug_test::MARK);
    terrain_frame_begin(U.get());
    EXPECT_NE(terrain_generation(U.get()), 0u);
    draw_underground(U.get());
    terrain_frame_end(U.get());
    r.kept = U.pixels();
    U.fill(ug_test::MARK);
    draw_underground_direct(U.get());
    r.fresh = U.pixels();
    EXPECT_TRUE(U.guards_intact());
    return r;
}

// A wave zone over the stretch the camera sees: the hills change, so finds,
// burrows, roots, caves and pieces are dropped or kept otherwise.
void waves(pl_world *W, f32 amp) {
    W->wave_on = 1;
    W->wave_x0 = W->cam_x - 300.0;
    W->wave_x1 = W->cam_x + W->w + 300.0;
    W->wave_amp = amp;
    W->wave_len = 70.0f;
    W->wave_ph = 0.0f;
    W->wave_seed = 0xA11Eu;
}

}  // namespace

TEST(UndergroundPlan, CameraWalksGiveTheFreshPixels) {
    struct walk {
        i32 w, h;
        u32 seed;
        f64 cam;
        i32 dy;
    };
    const walk WALKS[] = {
        {320, 180, 11, 0.0, -40},          // a walk's view of the soil band
        {200, 120, 5, -8400.5, -90},       // deep: caves and deep pieces
        {97, 61, 3, 123456.0, -20},        // odd size
        {7, 5, 9, -211.0, -60},            // tiny
        {480, 270, 2, 8589934592.0, 30},   // far along, ground row below the canvas top
        {160, 90, 4, -4.0e17, -50},        // beyond 2^53: the camera column is clamped
    };
    for (const walk &K : WALKS) {
        UgWorld U(K.w, K.h, K.seed);
        U->cam_x = K.cam;
        U->cam_dy = K.dy;
        i64 painted = 0;
        // Steps of 0..5 columns forward, then back, a jump and back again,
        // the ground row moving by a row now and then: every grid's first
        // and last cell change at different frames.
        for (i32 f = 0; f < 140; ++f) {
            const f64 step = f < 60 ? (f64)(f % 6) : (f < 110 ? -3.0 : (f == 110 ? 777.0 : 1.5));
            U->cam_x += step;
            if (f % 17 == 16) U->cam_dy += (f & 32) ? 3 : -2;
            U->t = 0.1 * f;
            const both r = draw_both(U);
            ASSERT_EQ(r.kept, r.fresh) << K.w << "x" << K.h << " frame " << f;
            for (u32 v : r.kept) painted += v != ug_test::MARK;
        }
        EXPECT_GT(painted, 0) << K.w << "x" << K.h;
    }
}

// The same cells under other terrain, or another seed, are not drawn from
// the lists of the old: the kept plan follows each change at once.
TEST(UndergroundPlan, FollowsTheTerrainAndTheSeedUnderTheSameCells) {
    UgWorld U(320, 180, 6);
    U->cam_x = 5000.0;
    U->cam_dy = -45;
    std::vector<u32> last;
    i32 changes = 0;
    for (i32 f = 0; f < 12; ++f) {
        U->t = 0.5;  // the same clock: only the change below moves pixels
        if (f == 3) waves(U.get(), 30.0f);
        if (f == 5) U->wave_amp = 60.0f;
        if (f == 7) U->wave_on = 0;
        if (f == 9) U->seed = 77;
        const both r = draw_both(U);
        ASSERT_EQ(r.kept, r.fresh) << "frame " << f;
        if (!last.empty() && r.kept != last) ++changes;
        last = r.kept;
    }
    EXPECT_EQ(changes, 4) << "each change of the terrain or seed changes the picture";
}

// A canvas with more finds, burrows and roots than the plan holds draws the
// lists it cannot keep directly, the others from the plan.
TEST(UndergroundPlan, ListsLongerThanTheMemoryGiveTheFreshPixels) {
    const i32 sizes[][2] = {{3000, 1600}, {100000, 40}, {12, 2600}};
    for (const auto &s : sizes) {
        UgWorld U(s[0], s[1], 8, false);
        U->cam_dy = -U->ground_y;  // the soil fills the canvas
        for (i32 f = 0; f < 3; ++f) {
            U->cam_x = 100.0 * f;
            U->t = 0.2 * f;
            const both r = draw_both(U);
            ASSERT_EQ(r.kept, r.fresh) << s[0] << "x" << s[1] << " frame " << f;
        }
    }
}

// Worlds drawn on several threads at once: at most one holds the terrain
// memory (and the plan) at a time, the others draw afresh; all give the
// fresh pixels.
TEST(UndergroundPlan, SeveralThreadsGiveTheFreshPixels) {
    i32 bad[4] = {0, 0, 0, 0};
    std::vector<std::thread> threads;
    for (i32 th = 0; th < 4; ++th)
        threads.emplace_back([&bad, th] {
            UgWorld U(240, 140, 20 + (u32)th);
            U->cam_x = 1000.0 * th;
            U->cam_dy = -50;
            for (i32 f = 0; f < 60; ++f) {
                U->cam_x += 2.0 + th;
                U->t = 0.05 * f;
                U.fill(ug_test::MARK);
                terrain_frame_begin(U.get());
                draw_underground(U.get());
                terrain_frame_end(U.get());
                const std::vector<u32> kept = U.pixels();
                U.fill(ug_test::MARK);
                draw_underground_direct(U.get());
                bad[th] += kept != U.pixels();
            }
        });
    for (auto &t : threads) t.join();
    for (i32 th = 0; th < 4; ++th) EXPECT_EQ(bad[th], 0) << "thread " << th;
}
