// Greeting banners: their width by the longer line, the light strings, and
// their places along the ground, the same on every holiday.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>

#include "hol_fixture.h"

using namespace hol_test;

using HolBanner = HolTest;

namespace {

constexpr u32 POST = 0x6B3E1Fu, POST_EDGE = 0x8A5A2Bu;

// The banner's outer width: the run of its trim colour on row g - 42.
i32 trim_run(const pl_world *W, i32 g, u32 trim) {
    i32 n = 0;
    for (i32 x = 0; x < W->w; ++x) n += at(W, x, g - 42) == trim;
    return n;
}

}  // namespace

TEST_F(HolBanner, BannerWidthsFollowTheLongerLine) {
    struct Case {
        i32 hol;
        u32 trim;
        i32 W, BW;
    };
    const Case cases[] = {
        {PL_HOL_VALENTINE, 0xFFB0CCu, 110, 122},      // "VALENTINES DAY"
        {PL_HOL_LUNAR_NEW_YEAR, 0xFFC21Fu, 54, 66},   // "GONG XI" over "FA CAI"
        {PL_HOL_NEW_YEAR, 0xFFD23Fu, 62, 74},         // "NEW YEAR"
        {PL_HOL_VETERANS, 0xD6283Au, 70, 82},         // "THANK YOU"
    };
    const i32 g = 150, sx = 160;
    for (const Case &c : cases) {
        fill(W, BG);
        hol_banner_draw(W, sx, g, c.hol);
        EXPECT_EQ(trim_run(W, g, c.trim), c.BW) << c.hol;
        // The trim's first column is sx - BW/2; the right post ends at x0 + BW.
        const i32 x0 = sx - (c.BW >> 1);
        EXPECT_EQ(at(W, x0, g - 30), c.trim) << c.hol;
        EXPECT_EQ(at(W, x0 - 1, g - 30), POST_EDGE) << c.hol;
        EXPECT_EQ(at(W, x0 + c.BW, g - 1), POST) << c.hol;
        EXPECT_EQ(at(W, x0 + c.BW + 1, g - 1), BG) << c.hol;
        EXPECT_EQ(at(W, x0 - 2, g - 1), BG) << c.hol;
        // The posts stand 45 rows tall on row g - 1.
        EXPECT_EQ(at(W, x0 - 1, g - 45), POST_EDGE);
        EXPECT_EQ(at(W, x0 - 1, g - 46), BG);
        EXPECT_EQ(at(W, x0 - 1, g), BG);
    }
}

TEST_F(HolBanner, BannerLightStrings) {
    const i32 g = 150, sx = 160;
    // Bulb i of a Christmas-style string takes FW_COL[((int)(2t) + i) mod 5].
    W->t = 0.6;
    hol_banner_draw(W, sx, g, PL_HOL_NEW_YEAR);
    const i32 x0 = sx - (74 >> 1);
    EXPECT_EQ(at(W, x0 + 4 * 3, g - 44), 0x7DF9FFu);
    EXPECT_EQ(at(W, x0, g - 44), 0xFFD23Fu);
    EXPECT_EQ(at(W, x0 + 4 * 4, g - 44), 0xFF4D6Du);
    // The last bulb is the one with 4i < BW.
    EXPECT_NE(at(W, x0 + 4 * 18, g - 44), BG);
    EXPECT_EQ(at(W, x0 + 4 * 18 + 1, g - 44), POST);
    // Halloween's string cycles its own three colours at 1.5 steps a second.
    fill(W, BG);
    W->t = 1.0;
    hol_banner_draw(W, sx, g, PL_HOL_HALLOWEEN);
    const i32 h0 = sx - ((70 + 12) >> 1);
    EXPECT_EQ(at(W, h0, g - 44), 0xA060F0u);
    EXPECT_EQ(at(W, h0 + 4, g - 44), 0x6CFF3Au);
    EXPECT_EQ(at(W, h0 + 8, g - 44), 0xFF8A1Au);
    // Valentine's Day, Thanksgiving and Veterans Day have no lights: row
    // g - 44 holds only the posts.
    for (i32 hol : {PL_HOL_VALENTINE, PL_HOL_THANKSGIVING, PL_HOL_VETERANS}) {
        fill(W, BG);
        hol_banner_draw(W, sx, g, hol);
        for (i32 x = 0; x < W->w; ++x) {
            const u32 c = at(W, x, g - 44);
            EXPECT_TRUE(c == BG || c == POST || c == POST_EDGE) << hol << " at " << x;
        }
    }
}

TEST_F(HolBanner, BannerFringeFlutters) {
    const i32 g = 150, sx = 160;
    const i32 x0 = sx - (122 >> 1);
    for (f64 t : {0.0, 0.4, 1.1, 2.9}) {
        fill(W, BG);
        W->t = t;
        hol_banner_draw(W, sx, g, PL_HOL_VALENTINE);
        // One dot every third column from x0 + 2 while n < W + 8, on row
        // g - 12 or g - 11; nothing between them.
        for (i32 n = 0; n < 120; ++n) {
            const bool dot = at(W, x0 + 2 + n, g - 12) == 0xFFB0CCu || at(W, x0 + 2 + n, g - 11) == 0xFFB0CCu;
            EXPECT_EQ(dot, n % 3 == 0 && n < 118) << t << " n " << n;
        }
    }
}

TEST_F(HolBanner, BannersStandAtTheSameColumnsOnEveryHoliday) {
    make(1400, 192, 3);
    // The dragon of Lunar New Year is off the screen at t = 0.
    std::set<i32> first;
    for (i32 hol = 1; hol <= 9; ++hol) {
        W->holiday = hol;
        W->cam_x = 500.0;
        W->year = 2026;
        fill(W, BG);
        draw_holiday_ground(W);
        // A banner's left post shows its light edge over all 45 rows (the
        // right one is hidden behind the trim); the trim's run on row g - 42
        // to its right gives the width and so the centre column.
        std::set<i32> centres;
        for (i32 x = 0; x + 1 < W->w; ++x) {
            i32 run = 0, end = -1;
            for (i32 y = 0; y < W->h; ++y) {
                run = at(W, x, y) == POST_EDGE ? run + 1 : 0;
                if (run >= 40) end = y;
            }
            if (end < 0) continue;
            const i32 g = end + 1, x0 = x + 1;
            const u32 trim = at(W, x0, g - 42);
            i32 bw = 0;
            while (x0 + bw < W->w && at(W, x0 + bw, g - 42) == trim) ++bw;
            if (x0 + bw >= W->w - 1) continue;  // cut by the right edge
            centres.insert(x0 + (bw >> 1));
        }
        if (hol == 1) {
            first = centres;
            EXPECT_GE(first.size(), 2u);
        } else {
            EXPECT_EQ(centres, first) << hol;
        }
    }
}

TEST_F(HolBanner, EveryHolidaysBannerMatchesItsTable) {
    // Each holiday's row of the banner table, painted part by part as the
    // layout lists them, against the drawn banner.
    struct Row {
        const char *l1, *l2;
        u32 ink, trim, panel;
        i32 lights;  // 0 none, 1 the firework colours, 2 the Halloween three
    };
    const Row rows[9] = {
        {"MERRY", "CHRISTMAS EVE", 0xFFF3C2u, 0x1E8A3Au, 0xC4202Cu, 1},
        {"MERRY", "CHRISTMAS", 0xFFF3C2u, 0x1E8A3Au, 0xC4202Cu, 1},
        {"HAPPY", "VALENTINES DAY", 0xFFFFFFu, 0xFFB0CCu, 0xE8406Eu, 0},
        {"HAPPY", "THANKSGIVING", 0xFFF3C2u, 0xF0B02Au, 0xB8601Cu, 0},
        {"GONG XI", "FA CAI", 0xFFE9A0u, 0xFFC21Fu, 0xD01824u, 1},
        {"THANK YOU", "VETERANS", 0xFFFFFFu, 0xD6283Au, 0x23408Eu, 0},
        {"HAPPY", "NEW YEAR", 0xFFE9A0u, 0xFFD23Fu, 0x141E4Du, 1},
        {"HAPPY", "HALLOWEEN", 0xFF9A30u, 0xE8742Au, 0x2B1346u, 2},
        {"HAPPY", "NEW YEARS EVE", 0xFFE9A0u, 0xFFD23Fu, 0x141E4Du, 1},
    };
    const u32 OL[3] = {0xFF8A1Au, 0xA060F0u, 0x6CFF3Au};
    auto ref = [&](pl_world *W, i32 sx, i32 g, const Row &r) {
        const f32 t = (f32)W->t;
        const i32 w1 = 8 * (i32)std::strlen(r.l1) - 2, w2 = 8 * (i32)std::strlen(r.l2) - 2;
        const i32 Wd = std::max(w1, w2), BW = Wd + 12, x0 = sx - (BW >> 1);
        R(W, x0 - 1, g - 45, 3, 45, POST);
        R(W, x0 - 1, g - 45, 1, 45, POST_EDGE);
        R(W, x0 + BW - 2, g - 45, 3, 45, POST);
        R(W, x0 + BW - 2, g - 45, 1, 45, POST_EDGE);
        R(W, x0, g - 43, BW, 31, r.trim);
        R(W, x0 + 2, g - 41, BW - 4, 27, r.panel);
        u32 hi = 0;
        for (i32 sh = 16; sh >= 0; sh -= 8) {
            const i32 c = (i32)((r.panel >> sh) & 255u);
            hi |= (u32)std::min(255, c + (i32)((f32)(255 - c) * 0.25f + 0.5f)) << sh;
        }
        R(W, x0 + 2, g - 41, BW - 4, 1, hi);
        text35(W, sx - (w1 >> 1), g - 38, r.l1, 2, r.ink);
        text35(W, sx - (w2 >> 1), g - 25, r.l2, 2, r.ink);
        for (i32 n = 0; n < Wd + 8; n += 3)
            pset(W, x0 + 2 + n, g - 12 + (i32)std::floor(0.6f * std::sin(3.0f * t + (f32)n + 2.0f) + 0.6f), r.trim);
        for (i32 i = 0; r.lights && 4 * i < BW; ++i)
            pset(W, x0 + 4 * i, g - 44,
                 r.lights == 1 ? FW_COL[((i32)(2.0f * t) + i) % 5] : OL[((i32)(1.5f * t) + i) % 3]);
    };
    for (i32 hol = 1; hol <= 9; ++hol)
        for (f64 t : {0.0, 0.55, 1.37, 8.9})
            for (const auto &a : {std::pair{160, 150}, std::pair{20, 60}, std::pair{300, 191}}) {
                W->t = t;
                W->cam_dy = hol % 2 ? 0 : -9;
                fill(W, BG);
                ref(W, a.first, a.second, rows[hol - 1]);
                const std::vector<u32> want = snap(W);
                fill(W, BG);
                hol_banner_draw(W, a.first, a.second, hol);
                ASSERT_EQ(snap(W), want) << "holiday " << hol << " t " << t << " at " << a.first;
            }
}
