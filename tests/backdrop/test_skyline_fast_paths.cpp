// The skyline's fast paths against the direct rules: the crown drawn as row
// runs against its per-cell test, the ridge fill's per-frame height table
// against the ridge height asked column by column, and the items drawn with
// the fill's cover against the items drawn whole, once the fill is on, and
// the conifer's rows against their formula.
#include "backdrop_fixture.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "backdrop/bg_items.h"
#include "backdrop/pl_backdrop.h"
#include "core/frame_ctx.h"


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

// The conifer by its row formula, each row's width divided out anew.
void conifer_direct(pl_world *W, i32 sx, i32 top, f32 T, u32 L) {
    const i32 n = sat_i32(T);
    if (n > 0) {
        i32 D = n / 3;
        if (D < 3) D = 2;
        const i32 Wmax = (i32)(0.46f * T) + 2;
        const u32 lt = lerpc(L, 0xFFFFFFu, 0.14f), dk = mulc(L, 0.84f);
        for (i32 rr = 0; rr < n; ++rr) {
            const i32 t = std::min(2, 3 * rr / n);
            i32 Wt = Wmax * (t + 2) / 4;
            if (Wt < 3) Wt = 2;
            const i32 wr = std::min(Wt, (rr - t * n / 3) * Wt / D + 1);
            const i32 y = top - n + 2 + rr, x0 = sx - wr / 2;
            R(W, x0, y, wr, 1, L);
            if (wr > 2) {
                pset(W, x0, y, lt);
                pset(W, x0 + wr - 1, y, dk);
            }
        }
    }
    R(W, sx, top + 1, 1, 4, mulc(L, 0.6f));
}

TEST(SkylineFastPaths, ConiferRowsMatchTheRowFormula) {
    pl_world *W = pl_create(96, 96, 1);
    ASSERT_NE(W, nullptr);
    i64 cases = 0;
    for (f32 T = -1.0f; T < 80.0f; T += 0.37f)
        for (i32 sx : {-20, 0, 3, 50, 95, 110})
            for (i32 dy : {0, -40, 30}) {
                W->cam_dy = dy;
                const i32 top = 60;
                fill(W, BLANK);
                conifer_direct(W, sx, top, T, 0x2F7A3Au);
                const std::vector<u32> want = snap(W);
                fill(W, BLANK);
                bg_conifer(W, sx, top, T, 0x2F7A3Au);
                ASSERT_EQ(snap(W), want) << "T " << T << " at " << sx << " cam_dy " << dy;
                ++cases;
            }
    EXPECT_GT(cases, 3000);
    pl_destroy(W);
}

// The ridge height of one column straight from its definition: the own
// style's profile blended toward the neighbour's near the segment ends.
i32 height_direct(const pl_world *W, i64 x, i32 layer, i32 lo, i32 hi, i32 len) {
    if (len <= 0) len = 60;
    const i64 k = floordiv64(x, len), u = x - k * len;
    const i32 S = bg_style_seg(W, (i32)k);
    const i32 N = u >= len / 2 ? bg_style_seg(W, (i32)(k + 1)) : bg_style_seg(W, (i32)(k - 1));
    const i64 d = std::min<i64>(u, (i64)len - 1 - u);
    f32 a = (f32)d / (0.14f * (f32)len);
    a = std::clamp(a, 0.0f, 1.0f);
    const f32 wS = 0.5f + 0.5f * (a * a * (3.0f - 2.0f * a));
    const i32 hS = bg_style_height(W, x, layer, lo, hi, S);
    if (N == S || wS == 1.0f) return hS;
    const i32 hN = bg_style_height(W, x, layer, lo, hi, N);
    const f32 H = (f32)hS * wS + (f32)hN * (1.0f - wS);
    return (i32)H & ~1;
}

// The run of heights the fill and the items read against the height taken
// column by column from its definition: across segment ends and style
// blends, with and without mountains, for near, negative and far columns
// and several segment lengths.
TEST(SkylineFastPaths, HeightRunMatchesTheDirectHeight) {
    pl_world *W = pl_create(320, 180, 1);
    ASSERT_NE(W, nullptr);
    const i64 starts[] = {0, -1, -700, 1234, -99999, (i64)1 << 31, -((i64)1 << 31) - 37, (i64)1 << 40,
                          ((i64)1 << 60) - 500, -((i64)1 << 60)};
    const i32 lens[] = {60, 61, 150, 390, 690, 1001, 0};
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
                            ASSERT_EQ(out[j], height_direct(W, x0 + j, layer, lo, hi, len))
                                << "x " << x0 + j << " len " << len << " layer " << layer << " seed " << seed;
                    }
        }
    pl_destroy(W);
}

// The ridge tables kept from frame to frame against the ridges worked out
// whole for every frame, while the mountain amount moves (or holds, or stays
// too small to count) and the camera pans right and then left across a hill
// segment, its ends crossing both canvas edges, in steps from none to more
// than the canvas; on the smallest, odd and wide canvases, near x 0 and across the
// 32-bit column range.
TEST(SkylineFastPaths, FrameRidgesFollowTheMountainAmount) {
    static i32 tab[3][1000], want[1000];
    const f32 mounts[] = {0.0f, 0.4f, 0.41f, 0.41f, 0.005f, 1.0f, 0.02f, 0.7f, 0.7f, 0.3f, 0.009f};
    const i32 steps[] = {3, 1, 0, 17, 2, 5, 64, 9, 2, 40, 0, 7, 1100};  // layer-2 columns a frame
    const i64 froms[] = {0, -40, 3112300};
    for (u32 seed : {1u, 5u, 23u})
        for (i32 cw : {1, 65, 320, 333, 1000})
            for (i64 from : froms) {
                pl_world *W = pl_create(cw, 180, seed);
                ASSERT_NE(W, nullptr);
                const i32 w = W->w;  // the smallest canvas side is clamped
                W->seed = seed;
                const i32 len2 = bg_seg_len(BG_PARALLAX[2]);
                i64 k = from;
                while (bg_style_seg(W, (i32)k) != BG_HILLS) ++k;
                const i64 a = k * len2 - w - 80, b = (k + 1) * len2 + 80;
                i32 *const ht[3] = {tab[0], tab[1], tab[2]};
                pl_ridge r[3] = {};
                const f32 s = (f32)W->h / 180.0f;
                i64 o2 = a;
                i32 dir = 1, f = 0;
                for (; f < 4000 && !(dir < 0 && o2 < a); ++f) {
                    W->pal[PW_MOUNT] = std::bit_cast<u32>(mounts[f % 11]);
                    W->cam_x = ((f64)o2 + 0.5) / BG_PARALLAX[2];
                    bg_frame_ridges(W, ht, r);
                    for (i32 l = 0; l < 3; ++l) {
                        const i32 lo = bg_layer_lo(s, l), hi = bg_layer_hi(s, l), len = bg_seg_len(BG_PARALLAX[l]);
                        const i64 o = bg_layer_origin(W->cam_x, BG_PARALLAX[l]);
                        ASSERT_EQ(r[l].o, o);
                        ASSERT_EQ(r[l].n, w);
                        bg_height_run(W, o, w, l, lo, hi, len, want);
                        for (i32 x = 0; x < w; ++x)
                            ASSERT_EQ(r[l].ht[x], want[x]) << "seed " << seed << " w " << w << " frame " << f
                                                           << " layer " << l << " column " << x << " o " << o;
                    }
                    if (dir > 0 && o2 > b) dir = -1;
                    o2 += dir * steps[f % 13];
                }
                EXPECT_LT(f, 4000);
                pl_destroy(W);
            }
}

// Items drawn with the cover leave out only pixels that the ridge fill paints
// over, or that the later layers of the frame paint over (canvas rows fc[x]
// down): after a stand-in fill of the covered rows, the canvas matches the
// items drawn whole, for every style, both night and day, the canvas moved
// up and down, and cameras near, negative and far. The later layers' rows
// come as a profile near the ridges (some above, some below them) and as
// one wholly under the ridges.
TEST(SkylineFastPaths, CoveredItemsMatchWholeItemsUnderTheFill) {
    pl_world *W = pl_create(320, 180, 1);
    ASSERT_NE(W, nullptr);
    const f64 cams[] = {0.0, -777.5, 3333.0, 1e6, -4e9, 1e12};
    const i32 dys[] = {0, -30, 25, 140};
    const f64 PAR[3] = {0.10, 0.26, 0.46};
    const i32 LO[3] = {26, 16, 8}, HI[3] = {72, 46, 26};
    static i32 ht[320], fc[320], hid[320];
    i64 drawn = 0, hidden = 0;
    for (u32 seed : {1u, 3u, 8u})
        for (u32 sky : {0xA0D0FFu, 0x101828u})
            for (f64 cam : cams)
                for (i32 dy : dys)
                    for (i32 layer = 0; layer < 3; ++layer) {
                        W->seed = seed;
                        W->cam_x = cam;
                        W->cam_dy = dy;
                        W->t = 123.4;
                        W->pal[PW_SKY_MID] = sky;
                        W->pal[PW_SKY_LOW] = sky;
                        W->pal[PW_MOUNT] = std::bit_cast<u32>(0.5f);
                        bg_memo memo;
                        bg_memo_clear(&memo);
                        bg_ctx C;
                        C.memo = &memo;
                        C.layer = layer;
                        C.lo = LO[layer];
                        C.hi = HI[layer];
                        C.col = 0x506070u;
                        C.o = bg_layer_origin(W->cam_x, PAR[layer]);
                        C.len = bg_seg_len(PAR[layer]);
                        C.nk = night_k(W);
                        C.s = 1.0f;
                        bg_height_run(W, C.o, W->w, layer, C.lo, C.hi, C.len, ht);
                        C.ht = ht;
                        C.ht_x0 = C.o;
                        C.ht_n = W->w;
                        bg_cover cover{ht, W->w, W->ground_y, std::min<i64>(W->ground_y, (i64)W->h - dy)};
                        auto fill_cover = [&] {
                            for (i32 x = 0; x < W->w; ++x)
                                for (i64 y = (i64)W->ground_y - ht[x]; y < cover.ylim; ++y)
                                    if (y + dy >= 0 && y + dy < W->h) W->px[(y + dy) * W->w + x] = 0x0000FFu;
                            if (cover.fc)
                                for (i32 x = 0; x < W->w; ++x)
                                    for (i32 r = cover.fc[x]; r < W->h; ++r) W->px[(i64)r * W->w + x] = 0x00FF00u;
                        };
                        // The later layers' rows: (profile 1) a wave about
                        // the ridge, (profile 2) wholly below it; and the
                        // first hidden row of each column as the layer
                        // tables it.
                        auto set_later = [&](i32 profile) {
                            const i64 yl = cover.ylim + dy;
                            for (i32 x = 0; x < W->w; ++x) {
                                const i64 ridge = (i64)W->ground_y - ht[x] + dy;
                                const i64 f = profile == 1 ? ridge + ((x * 7) % 23) - 11 : ridge + 9 + (x % 5);
                                fc[x] = (i32)std::clamp<i64>(f, 0, W->h);
                                const i64 s = yl >= fc[x] ? std::min<i64>(ridge, fc[x]) : fc[x];
                                hid[x] = (i32)std::max<i64>(s, 0);
                            }
                            cover.fc = fc;
                            cover.hid = hid;
                        };
                        const i64 k0 = floordiv64(C.o - 70, C.len), k1 = floordiv64(C.o + W->w + 70, C.len);
                        for (i32 style = 0; style < 7; ++style) {
                            C.cover = nullptr;
                            fill(W, BLANK);
                            for (i64 k = k0; k <= k1; ++k) bg_items(W, C, k, style);
                            drawn += (i64)W->w * W->h - count(W, BLANK);
                            fill_cover();
                            const std::vector<u32> want = snap(W);
                            C.cover = &cover;
                            fill(W, BLANK);
                            for (i64 k = k0; k <= k1; ++k) bg_items(W, C, k, style);
                            fill_cover();
                            ASSERT_EQ(snap(W), want) << "seed " << seed << " cam " << cam << " dy " << dy << " layer "
                                                     << layer << " style " << style;
                            for (i32 profile = 1; profile <= 2 && seed != 8u; ++profile) {
                                set_later(profile);
                                C.cover = nullptr;
                                fill(W, BLANK);
                                for (i64 k = k0; k <= k1; ++k) bg_items(W, C, k, style);
                                fill_cover();
                                const std::vector<u32> later = snap(W);
                                hidden += count(W, 0x00FF00u);
                                C.cover = &cover;
                                fill(W, BLANK);
                                for (i64 k = k0; k <= k1; ++k) bg_items(W, C, k, style);
                                fill_cover();
                                ASSERT_EQ(snap(W), later) << "seed " << seed << " cam " << cam << " dy " << dy
                                                          << " layer " << layer << " style " << style << " profile "
                                                          << profile;
                                cover.fc = cover.hid = nullptr;
                            }
                        }
                    }
    EXPECT_GT(drawn, 100000);  // the items did draw
    EXPECT_GT(hidden, 100000);  // and the later layers did cover
    pl_destroy(W);
}

}  // namespace
