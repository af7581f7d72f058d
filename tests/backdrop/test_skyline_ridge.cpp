// Skyline segments and ridges: the style sequence, the segment lengths, the
// ridge profile at segment borders, mountain peaks, and the fill's snow
// caps, field strips and mesa strata.
#include <cmath>

#include "backdrop_fixture.h"

using namespace bd_test;

namespace {

// The first segment k >= from of the given style.
i64 find_segment(const pl_world *W, i32 style, i64 from) {
    for (i64 k = from; k < from + 1000; ++k)
        if (bg_style_seg(W, (i32)k) == style) return k;
    return from;
}

// Puts layer x o (+ column) at screen column 0 for a layer of this parallax.
void show_layer_x(pl_world *W, i64 o, f64 parallax) { W->cam_x = ((f64)o + 0.5) / parallax; }

struct layer_args {
    i32 layer, lo, hi;
    u32 col;
    i32 far;
    f64 parallax;
    i32 len;
};

// The three calls of the frame for the world's canvas height.
layer_args args(const pl_world *W, i32 layer) {
    const f32 s = (f32)W->h / 180.0f;
    switch (layer) {
        case 0: return {0, (i32)(26.0f * s), (i32)(72.0f * s), W->pal[PW_BG0], 1, 0.10, 150};
        case 1: return {1, (i32)(16.0f * s), (i32)(46.0f * s), W->pal[PW_BG1], 0, 0.26, 390};
        default: return {2, (i32)(8.0f * s), (i32)(26.0f * s), W->pal[PW_BG2], 0, 0.46, 690};
    }
}

void draw(pl_world *W, const layer_args &a) { draw_bg_layer(W, a.layer, a.lo, a.hi, a.col, a.far, a.parallax); }

}  // namespace

// Neighbouring segments never share a style, for negative segments too, and
// the style follows the signed remainder of the wrapping 32-bit sum.
TEST_F(BackdropTest, NeighbouringSegmentsHaveDifferentStyles) {
    for (u32 seed = 1; seed <= 300; ++seed) {
        W->seed = seed * 2654435761u;
        const u32 sg = W->seed * PL_G;
        const i32 stride = 3 + (i32)(lowbias32(sg ^ 0x87E64F84u) & 1u);
        const i32 offset = (i32)(lowbias32(sg ^ 0xBE72D505u) % 7u);
        i32 prev = bg_style_seg(W, -400);
        for (i32 k = -399; k <= 400; ++k) {
            const i32 st = bg_style_seg(W, k);
            ASSERT_NE(st, prev) << "seed " << W->seed << " segment " << k;
            ASSERT_GE(st, 0);
            ASSERT_LE(st, 6);
            const i32 jitter = (i32)(cell_hash(salt_key(W->seed, 0xB603u), k) & 1u);
            i32 r = (k * stride + jitter + offset) % 7;
            if (r < 0) r += 7;
            ASSERT_EQ(st, bg_style_seg_t::PERM[r]) << "segment " << k;
            prev = st;
        }
    }
}

// One style change per 1,500 px of camera travel; the products are taken in
// double precision (0.26 * 1500 in single precision truncates to 389).
TEST(BackdropSegments, SegmentLengthsPerLayer) {
    EXPECT_EQ(bg_seg_len(0.10), 150);
    EXPECT_EQ(bg_seg_len(0.26), 390);
    EXPECT_EQ(bg_seg_len(0.46), 690);
    EXPECT_EQ(bg_seg_len(0.01), 60);
    EXPECT_EQ(bg_seg_len(0.0), 60);
}

// Every height is even; at a segment's first and last column both styles
// weigh one half (the previous segment at the start, the next at the end).
TEST_F(BackdropTest, RidgeHeightsAreEvenAndMeanAtSegmentEnds) {
    make(320, 180, 5);
    set_f32(W, PW_MOUNT, 0.6f);
    for (i32 layer = 0; layer < 3; ++layer) {
        const layer_args a = args(W, layer);
        for (i64 k = -6; k <= 6; ++k) {
            const i64 x0 = k * a.len, x1 = x0 + a.len - 1;
            const i32 S = bg_style_seg(W, (i32)k);
            const struct {
                i64 x;
                i32 N;
            } ends[2] = {{x0, bg_style_seg(W, (i32)(k - 1))}, {x1, bg_style_seg(W, (i32)(k + 1))}};
            for (const auto &e : ends) {
                const i32 hS = bg_style_height(W, e.x, layer, a.lo, a.hi, S);
                const i32 hN = bg_style_height(W, e.x, layer, a.lo, a.hi, e.N);
                const i32 want = (i32)((f32)hS * 0.5f + (f32)hN * 0.5f) & ~1;
                EXPECT_EQ(bg_height(W, e.x, layer, a.lo, a.hi, a.len), want) << "layer " << layer << " x " << e.x;
            }
            for (i64 x = x0; x <= x1; x += 7) {
                const i32 h = bg_height(W, x, layer, a.lo, a.hi, a.len);
                EXPECT_EQ(h % 2, 0);
                EXPECT_GE(h, 0);
            }
        }
    }
}

// Mountain peaks mix in only above pal_mount 0.01, and where they dominate
// the ridge is never lower than 0.35 lo.
TEST_F(BackdropTest, PeaksNeedMountAmountAboveOnePercent) {
    const layer_args a = args(W, 0);
    i32 differs = 0;
    for (i64 x = -3000; x < 3000; x += 3) {
        set_f32(W, PW_MOUNT, 0.0f);
        const i32 h0 = bg_style_height(W, x, 0, a.lo, a.hi, BG_HILLS);
        set_f32(W, PW_MOUNT, 0.01f);
        ASSERT_EQ(bg_style_height(W, x, 0, a.lo, a.hi, BG_HILLS), h0) << x;
        set_f32(W, PW_MOUNT, 0.02f);
        differs += bg_style_height(W, x, 0, a.lo, a.hi, BG_HILLS) != h0;
        set_f32(W, PW_MOUNT, 1.0f);
        ASSERT_GE(bg_style_height(W, x, 0, a.lo, a.hi, BG_HILLS), (i32)(0.35f * (f32)a.lo) & ~1);
    }
    EXPECT_GT(differs, 0);
}

// Snow caps: only on the far layer, only over hill columns, only when the
// snow cover exceeds 0.5 and the ridge rises above 55% of the range; their
// depth is (int)((height - L) / 5) + 2 rows.
TEST_F(BackdropTest, SnowCapsOnlyOnTheFarLayerAboveTheThreshold) {
    make(320, 180, 9);
    const layer_args a = args(W, 0);
    const f32 L = (f32)a.lo + 0.55f * (f32)(a.hi - a.lo);
    i32 capped = 0, bare = 0;
    for (i64 from = 0; capped < 20 && from < 400; from += 7) {
        const i64 k = find_segment(W, BG_HILLS, from);
        from = k;
        // Columns 22..127 of the segment carry the hills at full weight.
        const i64 o = k * a.len + 22;
        show_layer_x(W, o, a.parallax);
        set_f32(W, PW_SNOW_K, 0.6f);
        fill(W, BLANK);
        draw(W, a);
        for (i32 c = 0; c < 100; ++c) {
            const i32 height = bg_height(W, o + c, 0, a.lo, a.hi, a.len);
            const i32 top = W->ground_y - height;
            const i32 depth = (f32)height > L ? (i32)(((f32)height - L) / 5.0f) + 2 : 0;
            for (i32 t = 0; t < depth && top + t < W->ground_y; ++t) ASSERT_EQ(at(W, c, top + t), W->pal[PW_SNOW]);
            if (top + depth < W->ground_y) {
                ASSERT_EQ(at(W, c, top + depth), a.col) << "column " << c;
            }
            (depth > 0 ? capped : bare)++;
        }
        // No snow at a cover of 0.5, and none on the nearer layers.
        set_f32(W, PW_SNOW_K, 0.5f);
        fill(W, BLANK);
        draw(W, a);
        EXPECT_EQ(count(W, W->pal[PW_SNOW]), 0);
        set_f32(W, PW_SNOW_K, 1.0f);
        fill(W, BLANK);
        draw(W, args(W, 1));
        draw(W, args(W, 2));
        EXPECT_EQ(count(W, W->pal[PW_SNOW]), 0);
    }
    EXPECT_GT(capped, 0);
    EXPECT_GT(bare, 0);
}

// Field strips: two-row bands (light on top) for 22 rows below the ridge of
// a meadow or farm on the nearer layers; mesa strata: the rim in rows 0-1
// and dark strata in rows 7, 8, 14, 15 ...; neither on the far layer.
TEST_F(BackdropTest, FieldStripsAndMesaStrataOnlyOnNearerLayers) {
    make(320, 480, 13);
    i32 checked[3] = {0, 0, 0};
    for (i32 layer = 0; layer < 3; ++layer) {
        const layer_args a = args(W, layer);
        for (i32 style : {BG_MEADOW, BG_FARM, BG_MESA}) {
            const i64 k = find_segment(W, style, 3);
            const i64 o = k * a.len + a.len / 4;  // full weight of the own style
            show_layer_x(W, o, a.parallax);
            fill(W, BLANK);
            draw(W, a);
            for (i32 c = 0; c < 8; ++c) {
                const i32 top = W->ground_y - bg_height(W, o + c, layer, a.lo, a.hi, a.len);
                auto px = [&](i32 t) { return at(W, c, top + t); };
                const i32 depth = W->ground_y - top;
                if (depth < 24) continue;
                const u32 C = px(depth - 1);
                ++checked[layer];
                if (layer == 0) {
                    for (i32 t = 0; t < depth; ++t) ASSERT_EQ(px(t), C) << "far layer column " << c << " row " << t;
                } else if (style == BG_MESA) {
                    EXPECT_EQ(px(0), px(1));
                    EXPECT_NE(px(0), px(2));
                    for (i32 t = 2; t < depth; ++t)
                        EXPECT_EQ(px(t) == C, t % 7 >= 2) << "layer " << layer << " row " << t;
                    EXPECT_EQ(px(7), px(14));
                    EXPECT_GT(luma(px(0)), luma(C));  // light rim
                    EXPECT_LT(luma(px(7)), luma(C));  // dark strata
                } else {
                    for (i32 t = 0; t <= 21; t += 2) EXPECT_EQ(px(t), px(t + 1)) << "band " << t;
                    EXPECT_EQ(px(0), px(4));
                    EXPECT_EQ(px(2), px(6));
                    EXPECT_NE(px(0), px(2));
                    EXPECT_GT(luma(px(0)), luma(px(2)));  // the light band on top
                    EXPECT_EQ(px(22), C);
                    EXPECT_NE(px(21), C);
                }
            }
        }
    }
    for (i32 layer = 0; layer < 3; ++layer) EXPECT_GE(checked[layer], 16) << "layer " << layer;
}

// The layers leave the ground band alone: nothing of the fill reaches the
// ground row, and items stand at most five rows below a ridge top.
TEST_F(BackdropTest, RidgeFillStopsAboveTheGroundRow) {
    for (f64 cam : {-123456.7, 0.0, 4321.5, 987654.3}) {
        W->cam_x = cam;
        fill(W, 0x123456u);
        for (i32 layer = 0; layer < 3; ++layer) draw(W, args(W, layer));
        for (i32 r = W->ground_y + 6; r < W->h; ++r)
            for (i32 x = 0; x < W->w; ++x) ASSERT_EQ(at(W, x, r), 0x123456u) << "cam " << cam << " row " << r;
    }
}
