// Items on the skyline ridges: conifer tiers, house roofs and the near-layer
// details, barn roof steps, turbine blades and the city's lit windows.
#include <set>

#include "backdrop/bg_items.h"
#include "backdrop_fixture.h"

using namespace bd_test;

namespace {

i32 lit_in_row(const pl_world *W, i32 r, i32 x0, i32 x1) {
    i32 n = 0;
    for (i32 x = x0; x <= x1; ++x) n += at(W, x, r) != BLANK;
    return n;
}

std::set<u32> colours(const pl_world *W) {
    std::set<u32> s;
    for (int64_t i = 0; i < (int64_t)W->w * W->h; ++i)
        if (W->px[i] != BLANK) s.insert(W->px[i]);
    return s;
}

bool is_lit_colour(u32 c) { return c == bg_city::LC[0] || c == bg_city::LC[1] || c == bg_city::LC[2]; }

}  // namespace

// A 12-px conifer: three tiers each starting one pixel wide; row widths
// 1,1,2,3 / 1,2,3,4 / 1,2,4,6 from the top, then the trunk. Below one pixel
// of height only the trunk is drawn.
TEST_F(BackdropTest, ConiferRowsWidenPerTier) {
    const i32 sx = 60, top = 80;
    bg_conifer(W, sx, top, 12.0f, 0x2E7A3Eu);
    const i32 want[12] = {1, 1, 2, 3, 1, 2, 3, 4, 1, 2, 4, 6};
    for (i32 r = 0; r < 12; ++r) EXPECT_EQ(lit_in_row(W, top - 10 + r, 0, W->w - 1), want[r]) << "row " << r;
    EXPECT_EQ(lit_in_row(W, top - 11, 0, W->w - 1), 0);
    for (i32 r = top + 2; r <= top + 4; ++r) EXPECT_EQ(at(W, sx, r), mulc(0x2E7A3Eu, 0.6f));
    fill(W, BLANK);
    bg_conifer(W, sx, top, 0.9f, 0x2E7A3Eu);
    EXPECT_EQ(count(W, mulc(0x2E7A3Eu, 0.6f)), 4);
    EXPECT_EQ(count(W, BLANK), (int64_t)W->w * W->h - 4);
}

TEST(BackdropHouses, RoofRowsByWidth) {
    const struct {
        i32 width, rows;
    } cases[] = {{8, 3}, {9, 3}, {10, 4}, {14, 5}, {20, 8}, {28, 11}};
    for (const auto &c : cases) EXPECT_EQ(bg_roof(c.width), c.rows) << "width " << c.width;
}

// A far-layer house is wall, side and roof only; nearer houses add the
// chimney (for this variant), two windows and a door. Windows show the sky
// by day; at night they are lit, or dark for a quarter of the variants.
TEST_F(BackdropTest, HouseDetailsOnlyOnNearerLayers) {
    const u32 col = 0x506070u;
    // Variants with and without a dark window and with a chimney.
    u32 lit_v = 0, dark_v = 0;
    for (u32 v = 1; v < 5000 && (!lit_v || !dark_v); ++v) {
        const u32 hv = v * PL_G;
        if (!(hash01(hv, 9) < 0.6f)) continue;
        if (hash01(hv, 10) < 0.25f)
            dark_v = dark_v ? dark_v : v;
        else
            lit_v = lit_v ? lit_v : v;
    }
    ASSERT_TRUE(lit_v && dark_v);
    const i32 x = 40, base = 90, Wd = 20, wall = 10, roof = bg_roof(Wd);
    for (u32 v : {lit_v, dark_v}) {
        const f32 q0 = 0.42f, q1 = 0.30f;
        fill(W, BLANK);
        bg_house(W, x, base, Wd, wall, roof, 0.0f, v, 0, col);
        const u32 Cw0 = lerpc(bg_house_t::WALL[v % 6u], col, q0), Cr0 = lerpc(bg_house_t::ROOF[(v / 8u) % 6u], col, q0);
        EXPECT_EQ(colours(W), (std::set<u32>{Cw0, mulc(Cw0, 0.86f), mulc(Cr0, 0.8f), Cr0}));
        for (i32 layer = 1; layer <= 2; ++layer) {
            const u32 Cr = lerpc(bg_house_t::ROOF[(v / 8u) % 6u], col, layer == 1 ? q1 : 0.20f);
            fill(W, BLANK);
            bg_house(W, x, base, Wd, wall, roof, 0.0f, v, layer, col);
            const u32 day = lerpc(0x9CC6E8u, col, 0.3f);
            EXPECT_EQ(at(W, x + 2, base - wall + 2), day);
            EXPECT_EQ(at(W, x + Wd / 2, base - 1), mulc(Cr, 0.9f));                      // door
            EXPECT_EQ(at(W, x + (2 * Wd) / 3, base - wall - roof - 2), mulc(Cr, 0.75f));  // chimney
            fill(W, BLANK);
            bg_house(W, x, base, Wd, wall, roof, 1.0f, v, layer, col);
            const u32 Cwn = lerpc(mulc(bg_house_t::WALL[v % 6u], 1.0f - 0.62f), col, layer == 1 ? q1 : 0.20f);
            EXPECT_EQ(at(W, x + 2, base - wall + 2), v == dark_v ? mulc(Cwn, 0.7f) : 0xFFD36Au) << "layer " << layer;
        }
    }
}

// Barn roofs step in by 0, 2, 4, 7, 8, 9 and stop where the inset reaches
// half the barn: 3 steps on the far layer, 4 on the middle, 6 on the near.
TEST_F(BackdropTest, BarnRoofStepsPerLayer) {
    const i32 want[3] = {3, 4, 6};
    const f32 K[3] = {0.55f, 0.8f, 1.0f};
    for (i32 layer = 0; layer < 3; ++layer) {
        fill(W, BLANK);
        const i32 sx = 60, top = 100;
        bg_barn(W, sx, top, layer, 1.0f, 0.0f, 0x506070u);
        const i32 Bw = (i32)(22.0f * K[layer]) & ~1, WH = (i32)(12.0f * K[layer]);
        i32 steps = 0;
        for (i32 r = top - WH - 1; r >= 0; --r) steps += lit_in_row(W, r, sx - 1, sx + Bw) > 0;
        EXPECT_EQ(steps, want[layer]) << "layer " << layer;
        // The eave overhangs one pixel on each side.
        EXPECT_EQ(lit_in_row(W, top - WH - 1, sx - 1, sx + Bw), Bw + 2);
    }
}

// Blades are (int)(11 k) long: 6, 8 and 11 px; at phase 0 the first blade
// points right from the hub.
TEST_F(BackdropTest, TurbineBladeLengthsPerLayer) {
    const i32 want[3] = {6, 8, 11};
    const f32 K[3] = {0.55f, 0.8f, 1.0f};
    for (i32 layer = 0; layer < 3; ++layer) {
        fill(W, BLANK);
        const i32 sx = 100, top = 110;
        bg_turbine(W, sx, top, layer, 1.0f, 0.0f, 0x506070u, 0.0, 0);
        const i32 hy = top - (i32)(26.0f * K[layer]);
        i32 right = -1;
        for (i32 x = 0; x < W->w; ++x)
            if (at(W, x, hy) != BLANK) right = x;
        EXPECT_EQ(right - sx, want[layer]) << "layer " << layer;
    }
}

// A turbine that bg_turbine_same says looks the same at two clocks paints
// the same pixels at both; over a slow clock the blades do move now and
// then, and on each layer they also hold still for some frames. Clocks near zero, negative, and huge (where 0.9 t loses every
// fraction), on every layer's blade length.
TEST_F(BackdropTest, TurbineSameClocksPaintTheSame) {
    const f64 starts[] = {0.0, -40.0, 1.0e6, 3.0e15};
    const i64 plots[] = {0, 7, -3, 1234567};
    const f32 K[3] = {0.55f, 0.8f, 1.0f};
    for (i32 layer = 0; layer < 3; ++layer) {
        const i32 BL = (i32)(11.0f * K[layer]);
        i32 same = 0;
        for (f64 t0 : starts)
            for (i64 plot : plots) {
                i32 moved = 0;
                std::vector<u32> was;
                for (i32 f = 0; f < 40; ++f) {
                    const f64 t = t0 + f / 30.0;
                    fill(W, BLANK);
                    bg_turbine(W, 100, 110, layer, 1.0f, 0.0f, 0x506070u, t, plot);
                    std::vector<u32> now = snap(W);
                    if (f > 0) {
                        const bool s = bg_turbine_same(t0 + (f - 1) / 30.0, t, plot, BL);
                        if (s) {
                            ASSERT_EQ(now, was) << "layer " << layer << " t " << t << " plot " << plot;
                            ++same;
                        } else {
                            ++moved;
                        }
                    }
                    was = std::move(now);
                }
                if (t0 < 1.0e15) {
                    EXPECT_GT(moved, 0) << "layer " << layer << " t0 " << t0 << " plot " << plot;
                }
            }
        EXPECT_GT(same, 0) << "layer " << layer;
    }
}

// City windows: none lit by day; on the far layer none at all below night
// factor 0.2, and from there only lit ones, one pixel each; on the nearer
// layers lit windows are 2 x 2 blocks.
TEST_F(BackdropTest, CityWindowsLightUpAtNight) {
    make(320, 180, 21);
    const f64 P[3] = {0.10, 0.26, 0.46};
    const i32 LEN[3] = {150, 390, 690}, LO[3] = {26, 16, 8}, HI[3] = {72, 46, 26};
    for (i32 layer = 0; layer < 3; ++layer) {
        i64 k = 4;
        while (bg_style_seg(W, (i32)k) != BG_CITY) ++k;
        const i64 o = k * LEN[layer] + 40;
        W->cam_x = ((f64)o + 0.5) / P[layer];
        const i32 cols = LEN[layer] - 80;  // the segment's middle
        auto lit = [&](f32 nk) {
            set_night(W, nk);
            fill(W, BLANK);
            draw_bg_layer(W, layer, LO[layer], HI[layer], 0x405060u, layer == 0, P[layer]);
            i32 n = 0;
            for (i32 r = 0; r < W->h; ++r)
                for (i32 x = 0; x < cols && x < W->w; ++x) n += is_lit_colour(at(W, x, r));
            return n;
        };
        EXPECT_EQ(lit(0.0f), 0) << "layer " << layer;
        EXPECT_GT(lit(1.0f), 0) << "layer " << layer;
        // Lit windows are z x z blocks: 1 px on the far layer, 2 px nearer.
        for (i32 r = 0; r + 1 < W->h; ++r)
            for (i32 x = 0; x + 1 < cols && x + 1 < W->w; ++x) {
                const u32 c = at(W, x, r);
                if (!is_lit_colour(c)) continue;
                if (layer == 0) {
                    EXPECT_FALSE(is_lit_colour(at(W, x + 1, r)));
                    EXPECT_FALSE(is_lit_colour(at(W, x, r + 1)));
                }
            }
        if (layer == 0) {
            EXPECT_EQ(lit(0.14f), 0);
            // Below 0.2 the far layer draws no windows at all: the buildings
            // are the same as by day but for the night dimming.
            EXPECT_GT(lit(0.25f), 0);
        } else {
            i32 blocks = 0, lone = 0;
            lit(1.0f);
            for (i32 r = 1; r + 1 < W->h; ++r)
                for (i32 x = 1; x + 1 < cols && x + 1 < W->w; ++x) {
                    const u32 c = at(W, x, r);
                    if (!is_lit_colour(c) || at(W, x - 1, r) == c || at(W, x, r - 1) == c) continue;
                    // Top-left pixel of a window.
                    if (at(W, x + 1, r) == c && at(W, x, r + 1) == c && at(W, x + 1, r + 1) == c)
                        ++blocks;
                    else
                        ++lone;
                }
            EXPECT_GT(blocks, 0);
            EXPECT_EQ(lone, 0);
        }
    }
}

// The blade offsets are rounded with bg_floor instead of std::floor: the
// same value for every input, at integers and halves, just inside and
// outside the 32-bit range, at infinities and for NaN, and for the offsets
// d cos + 0.5 of blades at ordinary, negative and huge clocks.
TEST(BackdropTurbines, BladeFloorIsTheLibraryFloor) {
    auto same = [](f64 v) {
        const f64 want = std::floor(v), got = bg_floor(v);
        if (std::isnan(want)) return std::isnan(got);
        return got == want && std::signbit(got) == std::signbit(want + 0.0);
    };
    const f64 edges[] = {0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 0.49999999999999994, -0.49999999999999994,
                         11.5, -11.5, 12.0, -12.0, 1e-300, -1e-300, 2147483647.0, 2147483647.5,
                         -2147483647.5, -2147483648.0, -2147483648.5, 2147483648.0, 4.5e15, -4.5e15,
                         1e300, -1e300, HUGE_VAL, -HUGE_VAL, std::nan("")};
    for (f64 v : edges) EXPECT_TRUE(same(v)) << v;
    for (f64 v = -40.0; v <= 40.0; v += 1.0 / 64.0) {
        EXPECT_TRUE(same(v)) << v;
        EXPECT_TRUE(same(std::nextafter(v, 100.0))) << v;
        EXPECT_TRUE(same(std::nextafter(v, -100.0))) << v;
    }
    for (f64 t0 : {0.0, -40.0, 1.0e6, 3.0e15, 1.0e300})
        for (i32 f = 0; f < 200; ++f)
            for (i32 b = 0; b < 4; ++b) {
                f64 cs, sn;
                bg_blade(t0 + f * 0.137, 1234567 - 31 * f, b, &cs, &sn);
                for (i32 d = 2; d <= 11; ++d) {
                    ASSERT_TRUE(same((f64)d * cs + 0.5)) << t0 << " " << f << " " << b << " " << d;
                    ASSERT_TRUE(same((f64)d * sn + 0.5)) << t0 << " " << f << " " << b << " " << d;
                }
            }
}
