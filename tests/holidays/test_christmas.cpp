// Christmas props: which prop each band of u picks, the tree's blinking
// bulbs, Santa's arms, the reindeer's nose, nod and antlers, the cane's
// crook and the lamp's glow.
#include <cmath>

#include "prop_canvas.h"

namespace {

using prop_test::Canvas;
using prop_test::slot;

constexpr u32 BG = 0x000000u;
constexpr i32 SX = 40, G = 50;

// The largest float below x.
f32 below(f32 x) { return std::nextafter(x, 0.0f); }

struct BandCase {
    f32 u;
    i32 prop;
};

class ChristmasBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(ChristmasBands, BoundTakesTheBandAbove) {
    EXPECT_EQ(hol_xmas_pick(GetParam().u), GetParam().prop);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, ChristmasBands,
    ::testing::Values(BandCase{0.0f, HP_XMAS_TREE}, BandCase{below(0.30f), HP_XMAS_TREE},
                      BandCase{0.30f, HP_XMAS_GIFTS}, BandCase{below(0.48f), HP_XMAS_GIFTS},
                      BandCase{0.48f, HP_XMAS_CANE}, BandCase{0.60f, HP_XMAS_SANTA},
                      BandCase{0.72f, HP_XMAS_REINDEER}, BandCase{below(0.90f), HP_XMAS_REINDEER},
                      BandCase{0.90f, HP_XMAS_LAMP}, BandCase{below(1.0f), HP_XMAS_LAMP}));

TEST(ChristmasBandsDraw, PainterFollowsThePick) {
    prop_test::expect_bounds_paint_their_band({PL_HOL_XMAS, hol_props_xmas, 96, 64, 4, 0, SX, G, 0.0, 10},
                                   {0.30f, 0.48f, 0.60f, 0.72f, 0.90f}, {0.40f, 0.55f, 0.65f, 0.80f, 0.95f});
}

// ---- Tree ----------------------------------------------------------------------

struct Bulb {
    i32 x, y;
    u32 c;
};

Bulb bulb_at(const hol_slot &s, i32 i) {
    constexpr u32 LC[4] = {0xFF3B3Bu, 0xFFD23Fu, 0x4FA6F5u, 0xFF7AD9u};
    const i32 base = s.g - (i32)(2.0f * hash01(s.slot_key, 5));
    const f32 f = (f32)(i + 1) / 17.0f;
    const i32 hb = (i32)(8.0f * (1.0f - f)) + 2;
    const i32 bx = s.sx - hb + (i32)((f32)(2 * hb) * hash01(cell_hash(s.slot_key, 80 + i), 0));
    return {bx, base - 3 - (i32)(28.0f * f), LC[i & 3]};
}

struct BlinkCase {
    f64 t;
    std::vector<i32> dark;
};

class ChristmasTreeBulbs : public ::testing::TestWithParam<BlinkCase> {};

// The colours the tree paints before its bulbs, and the background.
const std::set<u32> TREE = {BG,        0x6B3E1Fu, 0x187A32u, 0x1E8A3Au, 0x2FA84Cu,
                            0x105A24u, 0xF4FAFFu, 0xFFD23Fu, 0xFFE9A0u, 0xFFFFFFu};

TEST_P(ChristmasTreeBulbs, EveryThirdBulbIsDark) {
    const BlinkCase bc = GetParam();
    std::vector<i32> seen_dark(16, 0), seen_lit(16, 0);
    for (i32 k = 0; k < 60; k++) {
        Canvas c(96, 64, BG);
        c.W->t = bc.t;
        const hol_slot s = slot(c.W.get(), PL_HOL_XMAS_EVE, k, 0.1f, 1, 0, SX, G);
        hol_props_xmas(c.W.get(), &s);
        for (i32 i = 0; i < 16; i++) {
            const Bulb b = bulb_at(s, i);
            // Only bulbs that no later bulb or its glow touches.
            bool covered = false;
            for (i32 j = i + 1; j < 16; j++) {
                const Bulb o = bulb_at(s, j);
                covered |= (o.y == b.y && std::abs(o.x - b.x) <= 1) || (o.x == b.x && o.y - 1 == b.y);
            }
            if (covered) continue;
            const bool dark = std::find(bc.dark.begin(), bc.dark.end(), i) != bc.dark.end();
            EXPECT_EQ(c.at(b.x, b.y), dark ? mulc(b.c, 0.45f) : b.c) << "slot " << k << " bulb " << i;
            (dark ? seen_dark : seen_lit)[(size_t)i]++;
            // Its glow cells (right, left, above), where no other bulb reaches:
            // a lit bulb tints them, a dark one leaves the tree as it is.
            for (auto [nx, ny] : {std::pair{b.x + 1, b.y}, std::pair{b.x - 1, b.y}, std::pair{b.x, b.y - 1}}) {
                bool other = false;
                for (i32 j = 0; j < 16; j++) {
                    const Bulb o = bulb_at(s, j);
                    other |= j != i && ((o.x == nx && (o.y == ny || o.y - 1 == ny)) || (o.y == ny && std::abs(o.x - nx) == 1));
                }
                if (other) continue;
                const bool plain = TREE.count(c.at(nx, ny)) > 0;
                EXPECT_EQ(plain, dark) << "slot " << k << " bulb " << i << " at " << nx - b.x << "," << ny - b.y;
            }
        }
    }
    for (i32 i = 0; i < 16; i++) EXPECT_GT(seen_dark[(size_t)i] + seen_lit[(size_t)i], 0) << "bulb " << i;
}

INSTANTIATE_TEST_SUITE_P(Moments, ChristmasTreeBulbs,
                         ::testing::Values(BlinkCase{0.0, {0, 3, 6, 9, 12, 15}}, BlinkCase{0.5, {2, 5, 8, 11, 14}},
                                           BlinkCase{0.9, {1, 4, 7, 10, 13}}, BlinkCase{1.25, {0, 3, 6, 9, 12, 15}}));

TEST(ChristmasTree, DarkRedBulbAndItsUnlitNeighbours) {
    EXPECT_EQ(mulc(0xFF3B3Bu, 0.45f), 0x721A1Au);
    // Bulb 0 is red and dark at t = 0: a lone dark pixel, no glow around it.
    for (i32 k = 0; k < 40; k++) {
        Canvas c(96, 64, 0x808080u);
        const hol_slot s = slot(c.W.get(), PL_HOL_XMAS, k, 0.1f, 1, 0, SX, G);
        hol_props_xmas(c.W.get(), &s);
        const Bulb b = bulb_at(s, 0);
        bool covered = false;
        for (i32 j = 1; j < 16; j++) {
            const Bulb o = bulb_at(s, j);
            covered |= std::abs(o.x - b.x) + std::abs(o.y - b.y) <= 2;
        }
        if (covered) continue;
        EXPECT_EQ(c.at(b.x, b.y), 0x721A1Au);
        return;
    }
    FAIL() << "no slot with a free bulb 0";
}

TEST(ChristmasTree, LiftRaisesTheCrownByOneRow) {
    i32 found = 0;
    for (i32 k = 0; k < 40 && found != 3; k++) {
        Canvas c(96, 64, BG);
        const hol_slot s = slot(c.W.get(), PL_HOL_XMAS, k, 0.1f, 1, 0, SX, G);
        const i32 lift = (i32)(2.0f * hash01(s.slot_key, 5));
        const i32 base = G - lift;
        hol_props_xmas(c.W.get(), &s);
        // Trunk of 3 + lift rows under the bottom tier, star tip 31 rows above base.
        for (i32 y = G - 3 - lift; y <= G - 1; y++) EXPECT_EQ(c.at(SX, y), 0x6B3E1Fu);
        EXPECT_NE(c.at(SX, G - 4 - lift), 0x6B3E1Fu);
        EXPECT_EQ(c.at(SX, base - 31), 0xFFE9A0u);
        EXPECT_EQ(c.at(SX, base - 32), BG);
        found |= 1 << lift;
    }
    EXPECT_EQ(found, 3);
}

TEST(ChristmasTree, BottomRowEdgesAndTopCap) {
    for (i32 k = 0; k < 12; k++) {
        Canvas c(96, 64, BG);
        c.W->t = 0.3 * k;
        const hol_slot s = slot(c.W.get(), PL_HOL_XMAS, k, 0.1f, 1, 0, SX, G);
        const i32 base = G - (i32)(2.0f * hash01(s.slot_key, 5));
        hol_props_xmas(c.W.get(), &s);
        // The bottom tier's lowest row: half-width (10 * 20) / 20 = 10, a lit
        // left edge and a shaded right edge that no bulb reaches.
        EXPECT_EQ(c.at(SX - 11, base - 4), 0x2FA84Cu);
        EXPECT_EQ(c.at(SX + 11, base - 4), 0x105A24u);
        EXPECT_EQ(c.at(SX - 12, base - 4), BG);
        EXPECT_EQ(c.at(SX + 12, base - 4), BG);
        // The top tier's snow cap shows beside the star's foot.
        EXPECT_EQ(c.at(SX + 2, base - 28), 0xF4FAFFu);
        EXPECT_EQ(c.at(SX + 3, base - 28), BG);
    }
}

// ---- Santa -----------------------------------------------------------------------

TEST(ChristmasSanta, BobLowersBothArmsByOneRow) {
    for (i32 dir : {1, -1}) {
        Canvas a(96, 64, BG), b(96, 64, BG);
        a.W->t = 0.0;  // bob 0
        b.W->t = 0.1;  // sinf(0.6) * 1.5 + 0.5 = 1.35: bob 1
        const hol_slot s = slot(a.W.get(), PL_HOL_XMAS, 2, 0.65f, dir, 0, SX, G);
        hol_props_xmas(a.W.get(), &s);
        hol_props_xmas(b.W.get(), &s);
        const i32 low = dir > 0 ? SX - 6 : SX + 5, up = dir > 0 ? SX + 5 : SX - 5;
        for (i32 x : {low, up})
            for (i32 y = G - 22; y <= G - 2; y++) EXPECT_EQ(a.at(x, y), b.at(x, y + 1)) << "dir " << dir << " x " << x << " y " << y;
        // The lowered arm spans 5 rows at g - 12 .. g - 8 when bob is 0.
        for (i32 y = G - 12; y <= G - 8; y++) EXPECT_EQ(a.at(low, y), 0xD42A2Au);
        EXPECT_EQ(a.at(low, G - 13), BG);
        // The raised arm ends in a mitten above it.
        EXPECT_EQ(a.at(up, G - 19), 0xFFE0C0u);
        EXPECT_EQ(a.at(up, G - 17), 0xD42A2Au);
    }
}

TEST(ChristmasSanta, LoweredArmFacingLeftStartsOnTheCoat) {
    Canvas c(96, 64, BG);
    const hol_slot s = slot(c.W.get(), PL_HOL_XMAS, 2, 0.65f, -1, 0, SX, G);
    hol_props_xmas(c.W.get(), &s);
    EXPECT_EQ(c.at(SX + 4, G - 10), 0xD42A2Au);  // arm over the coat's shaded edge (not the belt)
    EXPECT_EQ(c.at(SX + 4, G - 13), 0xA01C1Cu);
    EXPECT_EQ(c.at(SX - 6, G - 10), BG);
}

// ---- Reindeer -------------------------------------------------------------------

struct DeerCase {
    i32 k, var;
    f64 t;
    i32 nod;
    bool red, shine;
};

class ChristmasReindeer : public ::testing::TestWithParam<DeerCase> {};

TEST_P(ChristmasReindeer, NoseNodAndShine) {
    const DeerCase dc = GetParam();
    Canvas c(96, 64, BG);
    c.W->t = dc.t;
    const hol_slot s = slot(c.W.get(), PL_HOL_XMAS, dc.k, 0.8f, 1, dc.var, SX, G);
    hol_props_xmas(c.W.get(), &s);
    const i32 n = dc.nod;
    // Head top row and the eye follow the nod.
    EXPECT_EQ(c.at(SX + 7, G - 17 - n), 0x9A6A3Au);
    EXPECT_EQ(c.at(SX + 7, G - 18 - n), BG);
    EXPECT_EQ(c.at(SX + 10, G - 16 - n), 0x101010u);
    const u32 nose = dc.red ? 0xFF2A2Au : 0x2A1A10u;
    EXPECT_EQ(c.at(SX + 14, G - 14 - n), nose);
    EXPECT_EQ(c.at(SX + 13, G - 14 - n), dc.shine ? 0xFF3333u : nose);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ChristmasReindeer,
    ::testing::Values(DeerCase{8, 0, 0.0, 1, true, false}, DeerCase{8, 0, 0.2, 1, true, false},
                      DeerCase{8, 0, 0.25, 1, true, true}, DeerCase{8, 0, 0.49, 1, true, true},
                      DeerCase{8, 0, 0.5, 0, true, false}, DeerCase{8, 0, 0.74, 0, true, false},
                      DeerCase{8, 0, 0.75, 0, true, true}, DeerCase{8, 0, 0.99, 0, true, true},
                      DeerCase{8, 1, 0.1, 0, true, false}, DeerCase{8, 1, 0.6, 1, true, false},
                      DeerCase{9, 0, 0.3, 1, false, false}, DeerCase{9, 0, 0.8, 0, false, false},
                      DeerCase{-4, 0, 0.3, 1, true, true}, DeerCase{-3, 0, 0.3, 1, false, false}));

TEST(ChristmasReindeer, FacingLeftMirrorsAboutSxAndTheAntlersAboutSxMinusHalf) {
    for (f64 t : {0.1, 0.6}) {
        Canvas r(96, 64, BG), l(96, 64, BG);
        r.W->t = l.W->t = t;
        const hol_slot sr = slot(r.W.get(), PL_HOL_XMAS, 9, 0.8f, 1, 0, SX, G);
        const hol_slot sl = slot(l.W.get(), PL_HOL_XMAS, 9, 0.8f, -1, 0, SX, G);
        hol_props_xmas(r.W.get(), &sr);
        hol_props_xmas(l.W.get(), &sl);
        constexpr u32 ANT = 0xD8C8A0u;
        const auto ar = r.equal(ANT), al = l.equal(ANT);
        EXPECT_EQ(ar.size(), 16u);
        std::set<std::pair<i32, i32>> mirrored;
        for (auto [x, y] : ar) mirrored.insert({2 * SX - 1 - x, y});
        EXPECT_EQ(mirrored, al);
        for (auto [x, y] : r.not_equal(BG)) {
            if (r.at(x, y) == ANT) continue;
            EXPECT_EQ(l.at(2 * SX - x, y), r.at(x, y)) << x << "," << y;
        }
        EXPECT_EQ(r.not_equal(BG).size(), l.not_equal(BG).size());
    }
}

// ---- Cane and lamp ----------------------------------------------------------------

TEST(ChristmasCane, BendsRightForBothFacings) {
    Canvas r(96, 64, BG), l(96, 64, BG);
    const hol_slot sr = slot(r.W.get(), PL_HOL_XMAS, 1, 0.5f, 1, 3, SX, G);
    const hol_slot sl = slot(l.W.get(), PL_HOL_XMAS, 1, 0.5f, -1, 3, SX, G);
    hol_props_xmas(r.W.get(), &sr);
    hol_props_xmas(l.W.get(), &sl);
    EXPECT_EQ(r.pixels(), l.pixels());
    for (auto [x, y] : r.not_equal(BG)) {
        EXPECT_GE(x, SX);
        EXPECT_LE(x, SX + 5);
    }
    // Stripes two rows tall, red at the bottom; the tip hangs at sx + 4 .. sx + 5.
    EXPECT_EQ(r.at(SX, G - 1), 0xE8302Au);
    EXPECT_EQ(r.at(SX, G - 2), 0xE8302Au);
    EXPECT_EQ(r.at(SX, G - 3), 0xFFFFFFu);
    EXPECT_EQ(r.at(SX + 5, G - 14), 0xE8302Au);
    EXPECT_EQ(r.at(SX + 5, G - 13), BG);
}

TEST(ChristmasLamp, GlowOverBlackAndOverThePost) {
    Canvas c(96, 64, BG);
    const hol_slot s = slot(c.W.get(), PL_HOL_XMAS, 1, 0.95f, 1, 0, SX, G);
    hol_props_xmas(c.W.get(), &s);
    EXPECT_EQ(c.at(SX + 7, G - 27), 0x0D0C08u);  // dx 6, dy 0
    EXPECT_EQ(c.at(SX + 8, G - 27), BG);         // odd cell of the checkerboard
    EXPECT_EQ(c.at(SX + 9, G - 27), BG);         // dx 8: outside the disc
    EXPECT_EQ(c.at(SX, G - 20), 0x353439u);      // over the post
    EXPECT_EQ(c.at(SX + 1, G - 20), 0x2A2A34u);  // post between the glow's cells
    EXPECT_EQ(c.at(SX, G - 28), 0xFFE9A0u);      // the bright head is unchanged
    for (auto [x, y] : c.equal(0x0D0C08u)) {
        const i32 dx = x - SX - 1, dy = y - (G - 27);
        EXPECT_LE(dx * dx + dy * dy, 63);
        EXPECT_EQ((dx + dy) & 1, 0);
    }
}

TEST(ChristmasLamp, GlowIsTheWholeCheckerboardDisc) {
    // Every cell (dx + dy even) of the disc dx^2 + dy^2 <= 63 around
    // (sx + 1, g - 27) shows the glow unless the bow or garland covers it
    // (over the post and head it blends into the same colours on any sky).
    for (i32 dir : {1, -1}) {
        std::set<std::pair<i32, i32>> covered;
        const auto glow = prop_test::blended_cells(
            [dir](pl_world *W) {
                const hol_slot s = slot(W, PL_HOL_XMAS, 1, 0.95f, dir, 0, SX, G);
                hol_props_xmas(W, &s);
            },
            &covered);
        EXPECT_EQ(glow, prop_test::checker_cells(SX + 1, G - 27, 8, -8, 8,
                                                 [](i32 dx, i32 dy) { return dx * dx + dy * dy <= 63; }, covered));
        EXPECT_GT(glow.size(), 70u);
    }
}

TEST(ChristmasClip, EveryPropWritesOnlyInsideTheCanvas) {
    const f32 us[] = {0.1f, 0.4f, 0.5f, 0.65f, 0.8f, 0.95f};
    for (f32 u : us)
        for (i32 dir : {1, -1})
            prop_test::expect_clipped([u, dir](pl_world *W, i32 sx, i32 g) {
                const hol_slot s = slot(W, PL_HOL_XMAS, sx * 7 + g, u, dir, (sx + g) & 7, sx, g);
                hol_props_xmas(W, &s);
            });
}

}  // namespace
