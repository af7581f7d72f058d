// The mid-ground decorations: static scenery standing on the ground row,
// scrolling at 0.7 of the camera, and the shapes of each kind.
#include <algorithm>
#include <cmath>
#include <vector>

#include "frame_fixture.h"

using frame_test::at;
using frame_test::count;
using frame_test::fill;

namespace {
constexpr u32 BG = 0x000001u;
}

// Nothing is drawn at or below the ground row, whatever the camera offset,
// and decorations do not depend on the clock.
TEST_F(FrameTest, MidDecorStandsAboveTheGroundRow) {
    for (i32 dy : {0, 13, -9}) {
        SCOPED_TRACE(dy);
        W->cam_dy = dy;
        W->t = 1.0;
        fill(W, BG);
        draw_mid_decor(W);
        std::vector<u32> a(W->px, W->px + W->w * W->h);
        for (i32 s = 0; s < W->h; ++s) {
            if (s - dy >= W->ground_y) {
                for (i32 x = 0; x < W->w; ++x) ASSERT_EQ(at(W, x, s), BG) << x << "," << s;
            }
        }
        EXPECT_GT(std::count_if(a.begin(), a.end(), [](u32 p) { return p != BG; }), 100);
        W->t = 777.25;
        fill(W, BG);
        draw_mid_decor(W);
        EXPECT_TRUE(std::equal(a.begin(), a.end(), W->px));
    }
}

// Moving the camera by 10 px moves the decorations by 7 columns.
TEST_F(FrameTest, MidDecorScrollsAtSevenTenths) {
    W->cam_x = 50000.0;
    fill(W, BG);
    draw_mid_decor(W);
    std::vector<u32> a(W->px, W->px + W->w * W->h);
    W->cam_x = 50010.0;
    fill(W, BG);
    draw_mid_decor(W);
    for (i32 y = 0; y < W->h; ++y)
        for (i32 x = 0; x + 7 < W->w; ++x) ASSERT_EQ(at(W, x, y), a[(size_t)y * W->w + x + 7]) << x << "," << y;
}

// The scratch field written for the round tree's touches is the hash of
// the last decoration drawn; it changes with the scene.
TEST_F(FrameTest, MidDecorWritesItsScratchSeed) {
    W->deco_seed = 0;
    draw_mid_decor(W);
    u32 first = W->deco_seed;
    EXPECT_NE(first, 0u);
    W->cam_x += 3000.0;
    draw_mid_decor(W);
    EXPECT_NE(W->deco_seed, first);
}

// Decorations take their kind from the theme at their own spot: a world
// whose theme position is moved by whole cycles of nine themes shows the
// same scenery, and a move by one theme changes it.
TEST_F(FrameTest, MidDecorFollowsTheThemeAtItsSpot) {
    W->pal_off = 900.0;
    fill(W, BG);
    draw_mid_decor(W);
    std::vector<u32> a(W->px, W->px + W->w * W->h);
    W->pal_off = 900.0 + 9 * 1800.0;
    fill(W, BG);
    draw_mid_decor(W);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), W->px));
    W->pal_off = 900.0 + 1800.0;
    fill(W, BG);
    draw_mid_decor(W);
    EXPECT_FALSE(std::equal(a.begin(), a.end(), W->px));
}

// ---- Shapes ----------------------------------------------------------------
// Each kind is found at a cell of the seed's grid with empty neighbours, the
// theme at its spot chosen to give the wanted kind, and its pixels read
// around the anchor.

namespace {

// The shape tests paint on a background of their own.
constexpr u32 SHAPE_BG = 0x00010203u;

// The decoration kinds that the palettes' words 30 and 31 hold.
enum : i32 {
    PL_DECO_ROUND_TREE_KIND = 0,
    PL_DECO_CONIFER_KIND = 1,
    PL_DECO_CACTUS_KIND = 2,
    PL_DECO_HOUSE_KIND = 5,
    PL_DECO_MUSHROOM_KIND = 6,
    PL_DECO_BOULDER_KIND = 7,
    PL_DECO_BUSH_KIND = 8,
    PL_DECO_SPIRES_KIND = 9,
};
constexpr i32 HALF = 12, TALL = 26;  // window: columns sx-12..sx+12, rows ground_y-26..ground_y-1

struct found {
    bool ok = false;
    i32 sx = 0;
};

// Puts a decoration of the given kind and size on screen with nothing else
// within 12 columns of its anchor, and paints the decorations.
found place(pl_world *W, i32 kind, i32 sz) {
    u32 m = salt_key(W->seed, 0xDEC0u);
    for (i32 c = 10; c < 400000; ++c) {
        u32 K = cell_hash(m, c);
        if (hash01(K, 0) > 0.48f) continue;
        if (hash01(cell_hash(m, c - 1), 0) <= 0.48f || hash01(cell_hash(m, c + 1), 0) <= 0.48f) continue;
        if ((i32)(3.0f * hash01(K, 3)) != sz) continue;
        i32 word = hash01(K, 2) < 0.6f ? PW_DECO_A : PW_DECO_B;
        for (i32 o = 0; o < PL_NTHEMES; ++o) {
            if ((i32)PALS[PAL_ORDER[o]][word] != kind) continue;
            i32 dx = 30 * c + (i32)(30.0f * hash01(K, 1));
            W->cam_x = ((f64)dx - 80.0 + 0.5) / 0.7;
            W->pal_off = 1800.0 * (o + 0.3) - (((f64)dx - 0.5 * W->w) / 0.7 + W->hero_sx);
            i32 wxp = (i32)std::floor(0.7 * W->cam_x);
            fill(W, SHAPE_BG);
            draw_mid_decor(W);
            return {true, dx - wxp};
        }
    }
    return {};
}

// The window around the anchor, row by row from the top.
std::vector<u32> window(const pl_world *W, i32 sx) {
    std::vector<u32> v;
    for (i32 y = -TALL; y <= -1; ++y)
        for (i32 x = -HALF; x <= HALF; ++x) v.push_back(at(W, sx + x, W->ground_y + y));
    return v;
}

// Non-background pixels of one row of the window (relative row y < 0):
// first column, last column and count.
struct run {
    i32 lo = 1000, hi = -1000, n = 0;
};
run row_run(const pl_world *W, i32 sx, i32 y) {
    run r;
    for (i32 x = -HALF; x <= HALF; ++x)
        if (at(W, sx + x, W->ground_y + y) != SHAPE_BG) {
            r.lo = std::min(r.lo, x);
            r.hi = std::max(r.hi, x);
            ++r.n;
        }
    return r;
}

class MidDecorShapes : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        W->pal[PW_LEAF0] = 0x103020u;
        W->pal[PW_LEAF1] = 0x204030u;
        W->pal[PW_TRUNK] = 0x503010u;
        W->pal[PW_ACC0] = 0xC04080u;
        W->pal[PW_ACC1] = 0x40C0F0u;
        W->pal[PW_BG2] = 0x607080u;
        W->pal[PW_SNOW] = 0xF0F0F0u;
        frame_test::set_f32(W, PW_SNOW_K, 0.0f);
        for (f32 &s : W->season_w) s = 0.0f;
        W->season_w[PL_SEASON_SUMMER] = 1.0f;
    }
};

// Conifer tiers, bottom up, three rows each with a shaded right part and,
// on a snowy palette, a snow line on each tier's top row.
TEST_F(MidDecorShapes, ConiferTierWidths) {
    const std::vector<std::vector<i32>> widths = {{14, 10, 6, 2}, {16, 12, 8, 6, 2}, {18, 14, 12, 8, 6, 2}};
    for (i32 sz = 0; sz < 3; ++sz) {
        SCOPED_TRACE(sz);
        for (f32 snow : {0.0f, 0.6f}) {
            frame_test::set_f32(W, PW_SNOW_K, snow);
            found f = place(W, PL_DECO_CONIFER_KIND, sz);
            ASSERT_TRUE(f.ok);
            const auto &Wi = widths[sz];
            for (size_t i = 0; i < Wi.size(); ++i) {
                i32 top = -7 - 3 * (i32)i;
                for (i32 r = 0; r < 3; ++r) {
                    run rr = row_run(W, f.sx, top + r);
                    EXPECT_EQ(rr.n, Wi[i]) << "tier " << i << " row " << r;
                    EXPECT_EQ(rr.lo, -Wi[i] / 2) << "tier " << i;
                    i32 s = std::max(1, Wi[i] / 3);
                    u32 right = at(W, f.sx + Wi[i] / 2 - 1, W->ground_y + top + r);
                    u32 left = at(W, f.sx - Wi[i] / 2, W->ground_y + top + r);
                    if (r == 0 && snow > 0.5f) {
                        EXPECT_EQ(left, 0xF0F0F0u);
                        EXPECT_EQ(right, 0xF0F0F0u);
                    } else {
                        EXPECT_EQ(right, 0x204030u);
                        EXPECT_EQ(at(W, f.sx + Wi[i] / 2 - s, W->ground_y + top + r), 0x204030u);
                        if (Wi[i] / 2 - s - 1 >= -Wi[i] / 2) {
                            EXPECT_EQ(at(W, f.sx + Wi[i] / 2 - s - 1, W->ground_y + top + r), 0x103020u);
                        }
                    }
                }
            }
            i32 top_row = -7 - 3 * ((i32)Wi.size() - 1);
            for (i32 y = -TALL; y < top_row; ++y) EXPECT_EQ(row_run(W, f.sx, y).n, 0) << y;
            // Trunk rows: three columns from -1.
            run t = row_run(W, f.sx, -2);
            EXPECT_EQ(t.lo, -1);
            EXPECT_EQ(t.n, 3);
        }
    }
}

// A round tree's crown bands have the listed widths; in winter each band
// carries snow along its top row, at exactly 0.4 it carries none.
TEST_F(MidDecorShapes, RoundTreeBandsAndWinterSnow) {
    const std::vector<std::vector<i32>> widths = {
        {10, 14, 16, 16, 14, 10, 6}, {12, 16, 18, 18, 16, 12, 8}, {8, 12, 12, 10, 6}};
    for (i32 sz = 0; sz < 3; ++sz) {
        SCOPED_TRACE(sz);
        W->season_w[PL_SEASON_WINTER] = 0.4f;
        found f = place(W, PL_DECO_ROUND_TREE_KIND, sz);
        ASSERT_TRUE(f.ok);
        const auto &Wk = widths[sz];
        for (size_t k = 0; k < Wk.size(); ++k) {
            i32 yk = -8 - sz - 2 * (i32)k;
            for (i32 r = 0; r < 2; ++r) {
                run rr = row_run(W, f.sx, yk + r);
                EXPECT_EQ(rr.n, Wk[k]) << "band " << k;
                EXPECT_EQ(rr.lo, -Wk[k] / 2) << "band " << k;
                for (i32 x = rr.lo; x <= rr.hi; ++x)
                    EXPECT_NE(at(W, f.sx + x, W->ground_y + yk + r), 0xF4FAFFu) << "band " << k;
            }
        }
        EXPECT_EQ(row_run(W, f.sx, -8 - sz - 2 * (i32)Wk.size()).n, 0);
        W->season_w[PL_SEASON_WINTER] = 0.41f;
        f = place(W, PL_DECO_ROUND_TREE_KIND, sz);
        ASSERT_TRUE(f.ok);
        for (size_t k = 0; k < Wk.size(); ++k) {
            i32 yk = -8 - sz - 2 * (i32)k, x0 = -Wk[k] / 2;
            for (i32 x = x0 + 1; x <= x0 + Wk[k] - 2; ++x)
                EXPECT_EQ(at(W, f.sx + x, W->ground_y + yk), 0xF4FAFFu) << "band " << k << " x " << x;
            EXPECT_NE(at(W, f.sx + x0, W->ground_y + yk), 0xF4FAFFu);
            EXPECT_NE(at(W, f.sx + x0 + Wk[k] - 1, W->ground_y + yk), 0xF4FAFFu);
        }
    }
}

// The cactus of size 1 has only its left arm; sizes 0 and 2 have both.
TEST_F(MidDecorShapes, CactusArms) {
    for (i32 sz = 0; sz < 3; ++sz) {
        SCOPED_TRACE(sz);
        found f = place(W, PL_DECO_CACTUS_KIND, sz);
        ASSERT_TRUE(f.ok);
        i32 H = 14 + 3 * sz, m = -(H / 2);
        i32 right = 0;
        for (i32 y = -TALL; y <= -1; ++y)
            for (i32 x = 2; x <= HALF; ++x) right += at(W, f.sx + x, W->ground_y + y) != SHAPE_BG;
        EXPECT_EQ(right, sz == 1 ? 0 : 8 + 12 - 4);  // the two rects share 4 px
        EXPECT_EQ(at(W, f.sx - 6, W->ground_y + m - 5), 0x103020u);  // left arm's top
        EXPECT_EQ(at(W, f.sx - 1, W->ground_y - H - 1), 0xC04080u);   // flower
        EXPECT_EQ(at(W, f.sx, W->ground_y - H - 1), 0xC04080u);
        EXPECT_EQ(row_run(W, f.sx, -H - 2).n, 0);
    }
}

// Only an odd size is bigger for the mushroom, boulder, bush and spires;
// the house is the same at every size.
TEST_F(MidDecorShapes, WhichKindsGrowWithSize) {
    struct kind_case {
        i32 kind;
        bool odd_differs;
    };
    const kind_case cases[] = {{PL_DECO_MUSHROOM_KIND, true},
                               {PL_DECO_BOULDER_KIND, true},
                               {PL_DECO_BUSH_KIND, true},
                               {PL_DECO_SPIRES_KIND, true},
                               {PL_DECO_HOUSE_KIND, false}};
    for (const auto &kc : cases) {
        SCOPED_TRACE(kc.kind);
        std::vector<u32> shape[3];
        for (i32 sz = 0; sz < 3; ++sz) {
            found f = place(W, kc.kind, sz);
            ASSERT_TRUE(f.ok);
            shape[sz] = window(W, f.sx);
            EXPECT_GT(std::count_if(shape[sz].begin(), shape[sz].end(), [](u32 p) { return p != SHAPE_BG; }), 10);
        }
        EXPECT_EQ(shape[0], shape[2]);
        EXPECT_EQ(shape[0] != shape[1], kc.odd_differs);
    }
}

// Spires: each row of a spire is wj + 1 pixels from cx - ceil(wj / 2),
// wj = floor(4 (H - j) / H); 5 px at the foot, coloured tips on top.
TEST_F(MidDecorShapes, SpireRows) {
    for (i32 sz : {0, 1}) {
        SCOPED_TRACE(sz);
        found f = place(W, PL_DECO_SPIRES_KIND, sz);
        ASSERT_TRUE(f.ok);
        u32 col = lerpc(0x2A0F10u, 0x607080u, 0.3f);
        const i32 DX[3] = {-5, 0, 5}, HS[3] = {10, 18, 14};
        // The middle spire is the tallest: its rows above the others' tops
        // stand alone.
        i32 H = 2 * sz + HS[1];
        i32 others = 2 * sz + HS[2];
        for (i32 j = others; j <= H - 3; ++j) {
            i32 wj = (4 * (H - j)) / H;
            run rr = row_run(W, f.sx, -1 - j);
            EXPECT_EQ(rr.n, wj + 1) << j;
            EXPECT_EQ(rr.lo, DX[1] - (wj + 1) / 2) << j;
            EXPECT_EQ(at(W, f.sx + rr.lo, W->ground_y - 1 - j), col);
        }
        EXPECT_EQ(at(W, f.sx, W->ground_y - H), 0xC04080u);
        EXPECT_EQ(at(W, f.sx, W->ground_y - H + 1), 0x40C0F0u);
        EXPECT_EQ(row_run(W, f.sx, -H - 1).n, 0);
        // Foot row: 5 px for each spire.
        EXPECT_EQ(row_run(W, f.sx, -1).n, 15);
    }
}

}  // namespace

// The house's and the mushroom's tints blend every other pixel of a patch
// into whatever lies below: the same pixels as the shape drawn with a blend
// test per pixel of the patch, wherever the canvas edges cut it and over a
// background of changing colours.
namespace {

void plain_house(pl_world *W, i32 sx) {
    auto rect = [&](i32 x, i32 y, i32 w, i32 h, u32 c) { R(W, sx + x, W->ground_y + y, w, h, c); };
    u32 wall = lerpc(0xC9A06Au, pal_bg2(W), 0.25f), shade = mulc(wall, 0.8f);
    u32 acc0 = pal_acc0(W), acc1 = pal_acc1(W);
    rect(-7, -9, 14, 9, wall);
    rect(-7, -2, 14, 2, shade);
    for (i32 k = 0; k <= 5; ++k) rect(-9 + k, -10 - k, 18 - 2 * k, 1, acc1);
    rect(3, -17, 3, 5, shade);
    rect(-5, -6, 3, 6, 0x3A2418u);
    rect(1, -7, 4, 3, acc0);
    for (i32 dy = -2; dy <= 4; ++dy)
        for (i32 dx = -5; dx <= 5; ++dx)
            if (((dx + dy) & 1) == 0) blend_px(W, sx + 2 + dx, W->ground_y - 6 + dy, acc0, 28);
}

void plain_mushroom(pl_world *W, i32 sx, i32 big) {
    auto rect = [&](i32 x, i32 y, i32 w, i32 h, u32 c) { R(W, sx + x, W->ground_y + y, w, h, c); };
    i32 e = 2 * big;
    u32 acc0 = pal_acc0(W);
    rect(-1, -5 - e, 3, 5 + e, 0xEFE6D2u);
    rect(-4 - big, -9 - e, 8 + 2 * big, 2, acc0);
    rect(-5 - big, -7 - e, 10 + 2 * big, 2, acc0);
    pset(W, sx - 2, W->ground_y - 8 - e, 0xFFFFFFu);
    pset(W, sx + 2, W->ground_y - 7 - e, 0xFFFFFFu);
    for (i32 dy = -7; dy <= 3; ++dy)
        for (i32 dx = -9; dx <= 9; ++dx)
            if (dx * dx + dy * dy <= 69 && ((dx + dy) & 1) == 0)
                blend_px(W, sx + dx, W->ground_y - 6 + dy, acc0, 30);
}

void few_colours(pl_world *W, u32 salt) {
    static constexpr u32 FEW[3] = {0x101820u, 0x101821u, 0x90A0B0u};
    for (i64 i = 0; i < (i64)W->w * W->h; ++i) {
        const u32 r = lowbias32((u32)(i / 3) ^ salt);
        W->px[i] = (r & 7u) == 0 ? lowbias32((u32)i) : FEW[r % 3u];
    }
}

}  // namespace

TEST_F(MidDecorShapes, TintsMatchABlendPerPixel) {
    u32 salt = 0;
    for (i32 kind : {(i32)PL_DECO_HOUSE_KIND, (i32)PL_DECO_MUSHROOM_KIND})
        for (i32 sz : {0, 1}) {
            found f = place(W, kind, sz);
            ASSERT_TRUE(f.ok);
            const i64 dx = f.sx + (i64)std::floor(0.7 * W->cam_x);
            for (i32 want_sx : {-13, -9, -4, 0, 3, 80, W->w - 5, W->w - 1, W->w + 6})
                for (i32 cam_dy : {0, 8 - W->ground_y, W->h - W->ground_y + 6, W->h}) {
                    W->cam_x = ((f64)dx - want_sx + 0.5) / 0.7;
                    W->cam_dy = cam_dy;
                    const i32 sx = (i32)(dx - (i64)std::floor(0.7 * W->cam_x));
                    SCOPED_TRACE(testing::Message() << "kind " << kind << " size " << sz << " at " << sx << " dy "
                                                    << cam_dy);
                    few_colours(W, ++salt);
                    std::vector<u32> want(W->px, W->px + W->w * W->h);
                    std::swap_ranges(want.begin(), want.end(), W->px);
                    if (kind == PL_DECO_HOUSE_KIND)
                        plain_house(W, sx);
                    else
                        plain_mushroom(W, sx, sz & 1);
                    std::swap_ranges(want.begin(), want.end(), W->px);
                    draw_mid_decor(W);
                    for (i32 y = 0; y < W->h; ++y)
                        for (i32 x = std::max(sx - HALF, 0); x <= std::min(sx + HALF, W->w - 1); ++x)
                            ASSERT_EQ(at(W, x, y), want[(size_t)y * W->w + x]) << x << "," << y;
                }
        }
}
