// Veterans Day: the striped flag's canton, stars and far-half shading, its
// wave, and the poppies and bunting.
#include <cmath>

#include "hol_fixture.h"

using namespace hol_test;

using HolVeterans = HolTest;

namespace {

constexpr u32 NAVY = 0x23408Eu, RED = 0xD6283Au, WHITE = 0xFFFFFFu;

// The colours of cloth column i of a flag drawn at pole column x, top
// row top (13 rows from the first non-background one below top).
std::vector<u32> cloth(const pl_world *W, i32 x, i32 top, i32 i) {
    std::vector<u32> c;
    for (i32 y = top - 2; y < top + 17; ++y) {
        const u32 p = at(W, x + 2 + i, y);
        if (p != BG) c.push_back(p);
    }
    return c;
}

}  // namespace

TEST_F(HolVeterans, CantonWidthAndStars) {
    struct Case {
        i32 len, canton;
    };
    for (const Case c : {Case{8, 3}, Case{21, 8}}) {
        fill(W, BG);
        const i32 x = 100, ybot = 150, top = ybot - 40;
        hol_flag(W, x, ybot, 0, 40, c.len);
        for (i32 i = 0; i < c.len; ++i) {
            const std::vector<u32> col = cloth(W, x, top, i);
            ASSERT_EQ(col.size(), 13u) << i;
            i32 navy = 0, stars = 0;
            for (i32 j = 1; j <= 7; ++j) {
                navy += col[j - 1] == NAVY;
                stars += col[j - 1] == WHITE && i < c.canton;
            }
            if (i < c.canton) {
                // Stars on odd rows from 3 in even columns but the first.
                const i32 want = (i % 2 == 0 && i != 0) ? 3 : 0;
                EXPECT_EQ(stars, want) << c.len << " col " << i;
                EXPECT_EQ(navy, 7 - want) << c.len << " col " << i;
            } else {
                EXPECT_EQ(navy, 0) << c.len << " col " << i;
            }
        }
    }
}

TEST_F(HolVeterans, FarHalfIsShaded) {
    const i32 x = 100, ybot = 150, len = 21, top = ybot - 40;
    hol_flag(W, x, ybot, 0, 40, len);
    for (i32 i = 0; i < len; ++i) {
        const std::vector<u32> col = cloth(W, x, top, i);
        ASSERT_EQ(col.size(), 13u);
        const u32 stripe_red = col[12], stripe_white = col[11];  // rows 13 and 12
        if (i > len / 2) {
            EXPECT_EQ(stripe_red, 0xC5293Eu) << i;
            EXPECT_EQ(stripe_white, 0xEAEBF0u) << i;
        } else {
            EXPECT_EQ(stripe_red, RED) << i;
            EXPECT_EQ(stripe_white, WHITE) << i;
        }
    }
}

TEST_F(HolVeterans, WaveRunsOutwardFromTheFixedPole) {
    const i32 x = 100, ybot = 150, len = 21, top = ybot - 40;
    i32 moved = 0;
    for (i32 f = 0; f < 40; ++f) {
        W->t = 0.07 * f;
        fill(W, BG);
        hol_flag(W, x, ybot, 3, 40, len);
        // Column 0 stays attached: its first cloth row is top + 1.
        EXPECT_EQ(at(W, x + 2, top + 1), NAVY) << W->t;
        EXPECT_EQ(at(W, x + 2, top), BG) << W->t;
        // The free end moves at most one row either way.
        i32 first = -1;
        for (i32 y = top - 2; y < top + 4 && first < 0; ++y)
            if (at(W, x + 2 + len - 1, y) != BG) first = y;
        EXPECT_GE(first, top);
        EXPECT_LE(first, top + 2);
        moved += first != top + 1;
    }
    EXPECT_GT(moved, 0);
}

TEST_F(HolVeterans, PoppiesAndBunting) {
    W->holiday = PL_HOL_VETERANS;
    // Poppy stems are 5 to 9 rows, fixed per slot; the petals cover their
    // top row.
    const hol_slot s = slot(160, 150, 0.7f);
    hol_props_veterans(W, &s);
    const std::vector<u32> a = snap(W);
    for (i32 K = -2; K <= 2; ++K) {
        i32 stem = 0;
        for (i32 y = 100; y < 150; ++y) stem += at(W, 160 + 4 * K, y) == 0x3A8A3Au;
        EXPECT_GE(stem, 4) << K;
        EXPECT_LE(stem, 8) << K;
    }
    W->t = 5.0;
    fill(W, BG);
    hol_props_veterans(W, &s);
    EXPECT_EQ(snap(W), a);
    // Bunting: the rope from column -19 to +19 sagging three rows mid-way,
    // ten pennants red, navy, white, ... ending in red.
    fill(W, BG);
    const hol_slot b = slot(160, 150, 0.9f);
    hol_props_veterans(W, &b);
    EXPECT_EQ(at(W, 160 - 19, 150 - 19), 0x4A3A2Au);
    EXPECT_EQ(at(W, 160 + 19, 150 - 19), 0x4A3A2Au);
    EXPECT_EQ(at(W, 160 + 1, 150 - 16), 0x4A3A2Au);
    const u32 want[3] = {RED, NAVY, WHITE};
    for (i32 p = 0; p < 10; ++p) {
        const i32 m = 2 * p;
        const i32 d = (i32)(4.0f * std::sin((f32)m / 19.0f * 3.1416f));
        EXPECT_EQ(at(W, 160 - 19 + 2 * m, 150 - 16 + d), want[p % 3]) << p;
    }
}

TEST_F(HolVeterans, BuntingMatchesItsFormula) {
    // The rope's sag taken from the sine for every m, as the text gives it.
    auto ref = [](pl_world *W, i32 sx, i32 g) {
        R(W, sx - 20, g - 20, 2, 20, 0x6B3E1Fu);
        R(W, sx + 20, g - 20, 2, 20, 0x6B3E1Fu);
        const u32 PC[3] = {RED, WHITE, NAVY};
        for (i32 m = 0; m < 20; ++m) {
            const i32 c = sx - 19 + 2 * m, d = (i32)(4.0f * std::sin((f32)m / 19.0f * 3.1416f));
            pset(W, c, g - 19 + d, 0x4A3A2Au);
            if (m % 2) continue;
            R(W, c - 1, g - 18 + d, 3, 2, PC[m % 3]);
            pset(W, c, g - 16 + d, PC[m % 3]);
        }
    };
    W->holiday = PL_HOL_VETERANS;
    for (const auto &a : {std::pair{160, 150}, std::pair{5, 20}, std::pair{310, 191}}) {
        fill(W, BG);
        ref(W, a.first, a.second);
        const std::vector<u32> want = snap(W);
        fill(W, BG);
        const hol_slot s = slot(a.first, a.second, 0.9f);
        hol_props_veterans(W, &s);
        EXPECT_EQ(snap(W), want) << a.first << "," << a.second;
    }
}
