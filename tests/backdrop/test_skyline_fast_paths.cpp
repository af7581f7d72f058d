// The skyline's fast paths against the direct rules: the crown drawn as row
// runs against its per-cell test, and the ridge fill's per-frame height
// table against the ridge height asked column by column.
#include "backdrop_fixture.h"


namespace {

using namespace bd_test;

// The crown by its definition, one clipped pixel per cell.
void crown_direct(pl_world *W, i32 cx, i32 cy, i32 R, u32 base, u32 lit, const u32 *shade) {
    const i32 lim = R * R + R / 2, h2 = R / 2, h3 = R / 3;
    for (i32 dy = -R; dy <= R; ++dy)
        for (i32 dx = -R; dx <= R; ++dx) {
            if (dx * dx + dy * dy > lim) continue;
            u32 c = base;
            if (dx + dy < -h2)
                c = lit;
            else if (shade && dx > h3)
                c = *shade;
            pset(W, cx + dx, cy + dy, c);
        }
}

TEST(SkylineFastPaths, CrownRunsMatchTheCellTest) {
    pl_world *W = pl_create(64, 64, 1);
    ASSERT_NE(W, nullptr);
    const u32 shade = 0x334455u;
    const i32 xs[] = {-14, -3, 0, 1, 30, 62, 63, 64, 70};
    const i32 ys[] = {-9, 0, 2, 31, 63, 66};
    const i32 dys[] = {0, -20, 17};
    i64 cases = 0;
    for (i32 R = -1; R <= 13; ++R)
        for (i32 cx : xs)
            for (i32 cy : ys)
                for (i32 dy : dys)
                    for (i32 sh = 0; sh < 2; ++sh) {
                        W->cam_dy = dy;
                        fill(W, BLANK);
                        crown_direct(W, cx, cy, R, 0x10A010u, 0x80F080u, sh ? &shade : nullptr);
                        const std::vector<u32> want = snap(W);
                        fill(W, BLANK);
                        bg_crown(W, cx, cy, R, 0x10A010u, 0x80F080u, sh ? &shade : nullptr);
                        ASSERT_EQ(snap(W), want) << "R " << R << " at " << cx << "," << cy << " cam_dy " << dy;
                        ++cases;
                    }
    EXPECT_GT(cases, 1000);
    pl_destroy(W);
}

// The run of heights the fill and the items read against the height asked
// column by column: across segment ends and style blends, with and without
// mountains, for near, negative and far columns and odd lengths.
TEST(SkylineFastPaths, HeightRunMatchesTheDirectHeight) {
    pl_world *W = pl_create(320, 180, 1);
    ASSERT_NE(W, nullptr);
    const i64 starts[] = {0, -1, -700, 1234, -99999, (i64)1 << 31, -((i64)1 << 31) - 37, (i64)1 << 40,
                          ((i64)1 << 60) - 500, -((i64)1 << 60)};
    const i32 lens[] = {60, 150, 390, 690, 0};
    const i32 ranges[][2] = {{26, 72}, {16, 46}, {8, 26}, {0, 0}, {40, 20}};
    i32 out[1600];
    for (u32 seed : {1u, 5u, 11u})
        for (f32 mount : {0.0f, 0.005f, 0.35f, 1.0f}) {
            W->seed = seed;
            W->pal[PW_MOUNT] = std::bit_cast<u32>(mount);
            for (i64 x0 : starts)
                for (i32 len : lens)
                    for (i32 layer = 0; layer < 3; ++layer) {
                        const i32 lo = ranges[(layer + len) % 5][0], hi = ranges[(layer + len) % 5][1];
                        bg_height_run(W, x0, 1600, layer, lo, hi, len, out);
                        for (i32 j = 0; j < 1600; ++j)
                            ASSERT_EQ(out[j], bg_height(W, x0 + j, layer, lo, hi, len))
                                << "x " << x0 + j << " len " << len << " layer " << layer << " seed " << seed;
                    }
        }
    pl_destroy(W);
}

}  // namespace
