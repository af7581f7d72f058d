// Thanksgiving props: the bands of u, the turkey's pecking and its fan, the
// corn leaves, the hay flecks and the candle flame.
#include <cmath>

#include "prop_canvas.h"

namespace {

using prop_test::Canvas;
using prop_test::slot;

// Background for every canvas; SX and G are the anchor column and ground row given to slot, and
// every expected pixel below is an offset from them.
constexpr u32 BG = 0x000000u;
constexpr i32 SX = 40, G = 50;

// The largest float below x.
f32 below(f32 x) { return std::nextafter(x, 0.0f); }

// One row of the band table: a value of u and the prop hol_thx_pick must return for it.
struct BandCase {
    f32 u;
    i32 prop;
};

class ThanksgivingBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(ThanksgivingBands, BoundTakesTheBandAbove) { EXPECT_EQ(hol_thx_pick(GetParam().u), GetParam().prop); }

// Each bound is checked from both sides: the bound itself picks the band above it, while below()
// of the bound stays in the band beneath. For example, below(0.24f) still gives the turkey and
// 0.24f gives the pumpkins; below(1.0f) shows the top band reaches the end of the range.
INSTANTIATE_TEST_SUITE_P(
    Bounds, ThanksgivingBands,
    ::testing::Values(BandCase{0.0f, HP_THX_TURKEY}, BandCase{below(0.24f), HP_THX_TURKEY},
                      BandCase{0.24f, HP_THX_PUMPKINS}, BandCase{0.46f, HP_THX_CORN},
                      BandCase{below(0.64f), HP_THX_CORN}, BandCase{0.64f, HP_THX_HAY},
                      BandCase{0.76f, HP_THX_TABLE}, BandCase{0.90f, HP_THX_SCARECROW},
                      BandCase{below(1.0f), HP_THX_SCARECROW}));

TEST(ThanksgivingBandsDraw, PainterFollowsThePick) {
    // The first list repeats the five inner bounds of the pick test; the second holds one u inside
    // each band that starts at them, such as 0.30 between 0.24 and 0.46.
    prop_test::expect_bounds_paint_their_band({PL_HOL_THANKSGIVING, hol_props_thanksgiving, 96, 64, 4, 0, SX, G, 0.0, 10},
                                   {0.24f, 0.46f, 0.64f, 0.76f, 0.90f}, {0.30f, 0.50f, 0.70f, 0.80f, 0.95f});
}

// ---- Turkey -------------------------------------------------------------------------

struct PeckCase {
    i32 var;
    f64 t;
    bool pecking;
};

class ThanksgivingTurkey : public ::testing::TestWithParam<PeckCase> {};

TEST_P(ThanksgivingTurkey, PecksOnItsPhase) {
    const PeckCase pc = GetParam();
    for (i32 dir : {1, -1}) {
        Canvas c(96, 64, BG);
        c.W->t = pc.t;
        const hol_slot s = slot(c.W.get(), PL_HOL_THANKSGIVING, 5, 0.1f, dir, pc.var, SX, G);
        hol_props_thanksgiving(c.W.get(), &s);
        // Pecking lowers the eye six rows, from G - 14 to G - 8.
        const i32 hy = pc.pecking ? G - 8 : G - 14;
        EXPECT_EQ(c.at(SX + 6 * dir, hy), 0x101010u) << "dir " << dir;              // eye
        // Facing left, the beak pixel is taken one column further out: SX - 9 rather than the
        // mirror SX - 8.
        EXPECT_EQ(c.at(SX + 8 * dir + (dir < 0 ? -1 : 0), hy + 1), 0xF0B02Au);   // beak
        EXPECT_EQ(c.equal(0x101010u).size(), 1u);
    }
}

// For var 0 the head is down from 0 to 0.39 and again at 1.6, and up from 0.4 through 1.59. For
// var 1 it is up until 1.19 and down from 1.2 to 1.59, so the variant shifts the phase.
INSTANTIATE_TEST_SUITE_P(Moments, ThanksgivingTurkey,
                         ::testing::Values(PeckCase{0, 0.0, true}, PeckCase{0, 0.39, true}, PeckCase{0, 0.4, false},
                                           PeckCase{0, 1.0, false}, PeckCase{0, 1.59, false},
                                           PeckCase{0, 1.6, true}, PeckCase{1, 0.0, false},
                                           PeckCase{1, 1.19, false}, PeckCase{1, 1.2, true},
                                           PeckCase{1, 1.59, true}, PeckCase{1, 1.6, false},
                                           PeckCase{3, 0.4, true}));

TEST(ThanksgivingTurkey, OnlyTheHeadGroupMoves) {
    for (i32 dir : {1, -1}) {
        Canvas up(96, 64, BG), down(96, 64, BG);
        // By the pecking table, var 0 has the head up at t = 0.5 and down at t = 0.1; one slot
        // drives both canvases, so only the clock differs.
        up.W->t = 0.5;
        down.W->t = 0.1;
        const hol_slot s = slot(up.W.get(), PL_HOL_THANKSGIVING, 5, 0.1f, dir, 0, SX, G);
        hol_props_thanksgiving(up.W.get(), &s);
        hol_props_thanksgiving(down.W.get(), &s);
        // The neck shrinks from six rows to two and the head drops six rows.
        size_t diff = 0;
        for (i32 y = 0; y < 64; y++)
            for (i32 x = 0; x < 96; x++) {
                if (up.at(x, y) == down.at(x, y)) continue;
                diff++;
                // c is the column offset turned toward the facing, so one range serves both:
                // facing left, x = SX - 5 gives c = 5.
                const i32 c = (x - SX) * dir;
                EXPECT_TRUE(c >= 3 && c <= 9 && y >= G - 15 && y <= G - 4) << "dir " << dir << " at " << x << "," << y;
            }
        EXPECT_GT(diff, 10u);
    }
}

TEST(ThanksgivingTurkey, FanTipsReachBelowTheGroundLine) {
    // Ray 4 points nearly straight down: its outermost 2 x 2 tip covers rows g + 1 .. g + 2.
    for (i32 dir : {1, -1}) {
        Canvas c(96, 64, BG);
        const hol_slot s = slot(c.W.get(), PL_HOL_THANKSGIVING, 5, 0.1f, dir, 0, SX, G);
        hol_props_thanksgiving(c.W.get(), &s);
        i32 lowest = -1;
        for (auto [x, y] : c.not_equal(BG)) lowest = std::max(lowest, y);
        EXPECT_EQ(lowest, G + 2);
        EXPECT_FALSE(c.row_not(G + 2, BG).empty());
        // Row G + 2 holds only tip colour: nothing but the fan's tips reaches that far down.
        for (i32 x : c.row_not(G + 2, BG)) EXPECT_EQ(c.at(x, G + 2), 0xF4E0A0u);
        // The fan opens toward the head: the pale tips lie on the facing side.
        for (auto [x, y] : c.equal(0xF4E0A0u)) EXPECT_GE((x - SX) * dir, -2) << x << "," << y;
    }
}

TEST(ThanksgivingTurkey, FeetAndHeadAreNotExactMirrors) {
    Canvas r(96, 64, BG), l(96, 64, BG);
    r.W->t = l.W->t = 0.5;
    const hol_slot sr = slot(r.W.get(), PL_HOL_THANKSGIVING, 5, 0.1f, 1, 0, SX, G);
    const hol_slot sl = slot(l.W.get(), PL_HOL_THANKSGIVING, 5, 0.1f, -1, 0, SX, G);
    hol_props_thanksgiving(r.W.get(), &sr);
    hol_props_thanksgiving(l.W.get(), &sl);
    // Legs mirror exactly about sx; the feet do not.
    EXPECT_EQ(r.at(SX - 1, G - 3), 0xE0A030u);
    EXPECT_EQ(l.at(SX + 1, G - 3), 0xE0A030u);
    EXPECT_EQ(r.at(SX - 2, G - 1), 0xE0A030u);  // first foot sx - 2 .. sx + 1
    EXPECT_EQ(l.at(SX + 3, G - 1), 0xE0A030u);  // first foot sx .. sx + 3
    // The left-facing foot ends at SX + 3. An exact mirror of the right-facing foot SX - 2 .. SX +
    // 1 would span SX - 1 .. SX + 2, so the foot is shifted one column.
    EXPECT_NE(l.at(SX + 4, G - 1), 0xE0A030u);
    // Head block sx + 4 .. sx + 7 facing right, sx - 6 .. sx - 3 facing left.
    EXPECT_EQ(r.at(SX + 7, G - 15), 0xC0805Au);
    // Mirroring the right-facing head about SX would give SX - 7 .. SX - 4, so the left-facing
    // head also sits one column nearer SX.
    EXPECT_EQ(l.at(SX - 3, G - 15), 0xC0805Au);
}

// ---- Corn, hay, table ---------------------------------------------------------------

TEST(ThanksgivingCorn, MiddleStalkIsThreeRowsShorter) {
    Canvas c(96, 64, BG);
    const hol_slot s = slot(c.W.get(), PL_HOL_THANKSGIVING, 5, 0.5f, 1, 0, SX, G);
    hol_props_thanksgiving(c.W.get(), &s);
    constexpr u32 GREEN = 0x7AAA3Au;
    // Left leaves: outer stalks on g - 10, the middle one on g - 9.
    for (i32 x = SX - 7; x <= SX - 5; x++) EXPECT_EQ(c.at(x, G - 10), GREEN);
    for (i32 x = SX - 3; x <= SX - 1; x++) EXPECT_EQ(c.at(x, G - 9), GREEN);
    for (i32 x = SX + 1; x <= SX + 3; x++) EXPECT_EQ(c.at(x, G - 10), GREEN);
    // SX - 2 lies inside the middle stalk's leaf span, which sits one row lower, so row G - 10
    // there stays background.
    EXPECT_EQ(c.at(SX - 2, G - 10), BG);
    // Stalk tops and tassels: 21 rows for the outer stalks, 18 for the middle.
    EXPECT_EQ(c.at(SX - 4, G - 21), GREEN);
    EXPECT_EQ(c.at(SX - 4, G - 22), 0xC8A060u);
    EXPECT_EQ(c.at(SX, G - 18), GREEN);
    EXPECT_EQ(c.at(SX, G - 19), 0xC8A060u);
    EXPECT_EQ(c.at(SX + 1, G - 14), 0xA8C850u);  // middle husk tip, three rows lower
    EXPECT_EQ(c.at(SX + 5, G - 17), 0xA8C850u);
}

TEST(ThanksgivingHay, FlecksStayWithTheSlot) {
    Canvas a(96, 64, BG), b(96, 64, BG), other(96, 64, BG);
    // u = 0.7 falls in the hay band, which runs from 0.64 to just below 0.76.
    const hol_slot s = slot(a.W.get(), PL_HOL_THANKSGIVING, 11, 0.7f, 1, 0, SX, G);
    hol_slot moved = s;
    moved.sx = SX - 5;  // the camera scrolled five columns
    hol_slot next = s;
    // A different slot key, the hash for id 12, must move the flecks.
    next.slot_key = cell_hash(s.mix, 12);
    a.W->t = 0.0;
    b.W->t = 9.0;
    hol_props_thanksgiving(a.W.get(), &s);
    hol_props_thanksgiving(b.W.get(), &moved);
    hol_props_thanksgiving(other.W.get(), &next);
    for (i32 y = 0; y < 64; y++)
        for (i32 x = 10; x < 80; x++) EXPECT_EQ(a.at(x, y), b.at(x - 5, y));
    EXPECT_NE(a.equal(0xF4DC88u), other.equal(0xF4DC88u));
    // Seven flecks inside the bale's body, at most seven pixels.
    size_t flecks = 0;
    for (i32 y = G - 8; y <= G - 2; y++)
        for (i32 x = SX - 7; x <= SX + 7; x++) flecks += a.at(x, y) == 0xF4DC88u;
    EXPECT_GE(flecks, 1u);
    EXPECT_LE(flecks, 7u);
}

struct FlameCase {
    f64 t;
    u32 c;
};

class ThanksgivingTable : public ::testing::TestWithParam<FlameCase> {};

TEST_P(ThanksgivingTable, CandleFlame) {
    Canvas c(96, 64, BG);
    c.W->t = GetParam().t;
    // u = 0.8 is the table band, here facing left; the candle body below the flame stays white at
    // every clock.
    const hol_slot s = slot(c.W.get(), PL_HOL_THANKSGIVING, 5, 0.8f, -1, 0, SX, G);
    hol_props_thanksgiving(c.W.get(), &s);
    EXPECT_EQ(c.at(SX - 13, G - 15), GetParam().c);
    EXPECT_EQ(c.at(SX - 13, G - 12), 0xFFFFFFu);
}

// The cases follow the parity of floor(6t): 0.16 gives 0.96 (even, orange), 0.17 gives 1.02 (odd,
// yellow) and 0.34 gives 2.04 (orange). At 1e6 + 0.165, 6t in double precision is 6000000.99,
// which is even and so orange.
INSTANTIATE_TEST_SUITE_P(Moments, ThanksgivingTable,
                         ::testing::Values(FlameCase{0.0, 0xFF8A2Au}, FlameCase{0.16, 0xFF8A2Au},
                                           FlameCase{0.17, 0xFFD23Fu}, FlameCase{0.3, 0xFFD23Fu},
                                           FlameCase{0.34, 0xFF8A2Au}, FlameCase{1.0e6 + 0.2, 0xFFD23Fu},
                                           // in single precision 6t would read 6000001.125 here
                                           FlameCase{1.0e6 + 0.165, 0xFF8A2Au}));

TEST(ThanksgivingClip, EveryPropWritesOnlyInsideTheCanvas) {
    const f32 us[] = {0.1f, 0.3f, 0.5f, 0.7f, 0.8f, 0.95f};
    for (f32 u : us)
        for (i32 dir : {1, -1})
            prop_test::expect_clipped([u, dir](pl_world *W, i32 sx, i32 g) {
                // The key and the variant both come from sx and g, so each placement gets a
                // different prop; the variant is masked to 0 .. 7.
                const hol_slot s = slot(W, PL_HOL_THANKSGIVING, sx * 5 - g, u, dir, (sx ^ g) & 7, sx, g);
                hol_props_thanksgiving(W, &s);
            });
}

}  // namespace
