// Halloween: the bands of the eleven scenes, the alpha helpers and the
// figures' line walk, the bare tree's owl, gravestones, zombie hand,
// vampire, mummy, trick-or-treaters, witch, skeleton and cat.
#include <bit>
#include <cmath>

#include "holidays/hol_paint.h"
#include "prop_canvas.h"

namespace {

using prop_test::Canvas;
using prop_test::cols;
using prop_test::slot;

// The canvas fill for every test in this namespace, so any pixel that differs from BG was painted
// by the call under test.
constexpr u32 BG = 0x000000u;
// SX and G are the anchor column and ground row that every slot-based scene below is drawn at; the
// expected columns and rows are written as offsets from them.
constexpr i32 SX = 60, G = 60;
using Pixels = std::set<std::pair<i32, i32>>;

// Turns offsets into absolute pixels. It returns a set, so the result compares directly with the
// canvas's pixel-set queries, order does not matter, and a repeated offset counts once.
Pixels shifted(const std::vector<std::pair<i32, i32>> &rel, i32 x, i32 y) {
    Pixels p;
    for (auto [dx, dy] : rel) p.insert({x + dx, y + dy});
    return p;
}

// ---- Bands ---------------------------------------------------------------------------

// The largest float below x.
f32 below(f32 x) { return std::nextafter(x, 0.0f); }

// One boundary probe: u is the draw handed to hol_hal_pick and scene is the scene constant it must
// return.
struct BandCase {
    f32 u;
    i32 scene;
};

// The parameterised fixture; each BandCase becomes its own test instance.
class HalloweenBands : public ::testing::TestWithParam<BandCase> {};

// A bound belongs to the band that starts there. For example, 0.12f picks HP_HAL_GHOST while
// below(0.12f) still picks HP_HAL_JACKS.
TEST_P(HalloweenBands, BoundTakesTheBandAbove) { EXPECT_EQ(hol_hal_pick(GetParam().u), GetParam().scene); }

// The cases probe each lower bound. JACKS and TRICK are also probed from just under their upper
// bound. below(1.0f), the largest float under 1, must still land in PATCH, so the last band runs
// to the top of the range.
INSTANTIATE_TEST_SUITE_P(
    Bounds, HalloweenBands,
    ::testing::Values(BandCase{0.0f, HP_HAL_JACKS}, BandCase{below(0.12f), HP_HAL_JACKS},
                      BandCase{0.12f, HP_HAL_GHOST}, BandCase{0.20f, HP_HAL_WITCH}, BandCase{0.29f, HP_HAL_SKELETON},
                      BandCase{0.37f, HP_HAL_CAT}, BandCase{0.46f, HP_HAL_DEADTREE}, BandCase{0.55f, HP_HAL_GRAVES},
                      BandCase{0.65f, HP_HAL_VAMPIRE}, BandCase{0.73f, HP_HAL_MUMMY}, BandCase{0.81f, HP_HAL_TRICK},
                      BandCase{below(0.90f), HP_HAL_TRICK}, BandCase{0.90f, HP_HAL_PATCH},
                      BandCase{below(1.0f), HP_HAL_PATCH}));

// Checks that the painter, not just the picker, follows the bands: each bound and a point inside
// each band must paint that band's scene.
TEST(HalloweenBandsDraw, PainterFollowsThePick) {
    // The same ten lower bounds as the instantiation above, from GHOST through PATCH.
    const std::vector<f32> bounds = {0.12f, 0.20f, 0.29f, 0.37f, 0.46f, 0.55f, 0.65f, 0.73f, 0.81f, 0.90f};
    std::vector<f32> inside;
    // Picks a point inside each band as the midpoint to the next bound, for example (0.12 + 0.20)
    // / 2 = 0.16. The last band has no next bound, so it uses 0.95.
    for (size_t i = 0; i < bounds.size(); i++) inside.push_back(i + 1 < bounds.size() ? (bounds[i] + bounds[i + 1]) * 0.5f : 0.95f);
    // Runs the shared helper with the Halloween painter, on the same 140 by 90 canvas and SX, G
    // anchor that the scene tests use.
    prop_test::expect_bounds_paint_their_band({PL_HOL_HALLOWEEN, hol_props_halloween, 140, 90, 6, 2, SX, G, 1.3, 20}, bounds, inside);
}

// ---- Alpha helpers and the line walk ------------------------------------------------------

struct AlphaCase {
    // Passed unchanged as the alpha to both hol_pxa and hol_ra.
    i32 alpha;
    // Also chooses the rectangle's expectation: 0xF2F4FF means a full cover, 0x406080 means
    // nothing is drawn, and 1 means a blend.
    u32 expect;
};

// The parameterised fixture for the shared alpha rule of the pixel and rectangle helpers.
class HalloweenAlpha : public ::testing::TestWithParam<AlphaCase> {};

// The pixel helper and the rectangle helper must treat the same alpha the same way: opaque,
// untouched or blended.
TEST_P(HalloweenAlpha, PixelAndRectangle) {
    const AlphaCase ac = GetParam();
    // A mid-tone base, so a blend can be told apart from both the base and the drawn colour.
    Canvas c(20, 12, 0x406080u);
    hol_pxa(c.W.get(), 3, 4, 0xF2F4FFu, ac.alpha);
    // The cases expect 255, 300 and -1 all to store the colour as it is, 0 to leave the base, and
    // 120 or 190 to give blendc of base and colour.
    EXPECT_EQ(c.at(3, 4), ac.expect == 1 ? blendc(0x406080u, 0xF2F4FFu, ac.alpha) : ac.expect);
    // Exactly one pixel changes unless alpha leaves the base, so the helper writes no neighbouring
    // pixel.
    EXPECT_EQ(c.not_equal(0x406080u).size(), ac.expect == 0x406080u ? 0u : 1u);
    Canvas r(20, 12, 0x406080u);
    // hol_ra takes no colour. The expectations below show that it paints 0x20203A over the 3-wide,
    // 4-tall rectangle whose top-left corner is (5, 2).
    hol_ra(r.W.get(), 5, 2, 3, 4, ac.alpha);
    // The rectangle's expected colour: the base for alpha 0, 0x20203A where the pixel case was
    // opaque, and otherwise the blend of the base toward 0x20203A.
    const u32 want = ac.expect == 0x406080u ? 0x406080u
                     : ac.expect == 0xF2F4FFu ? 0x20203Au
                                              : blendc(0x406080u, 0x20203Au, ac.alpha);
    // Columns 5..7 and rows 2..5, the 3 by 4 area given to hol_ra.
    for (i32 y = 2; y < 6; y++)
        for (i32 x = 5; x < 8; x++) EXPECT_EQ(r.at(x, y), want);
    // 12 is 3 times 4, so nothing outside the rectangle changed.
    EXPECT_EQ(r.not_equal(0x406080u).size(), want == 0x406080u ? 0u : 12u);
}

// expect 1 stands for "the blend".
INSTANTIATE_TEST_SUITE_P(Alphas, HalloweenAlpha,
                         ::testing::Values(AlphaCase{255, 0xF2F4FFu}, AlphaCase{300, 0xF2F4FFu},
                                           AlphaCase{-1, 0xF2F4FFu}, AlphaCase{0, 0x406080u}, AlphaCase{120, 1},
                                           AlphaCase{190, 1}));

// Every write that lands off the canvas must be dropped, for every alpha path.
TEST(HalloweenAlphaClip, OffCanvasPixelsTouchNothing) {
    Canvas c(20, 12, 0x406080u);
    // The alphas take the base-only, blend and opaque paths. -5 is another out-of-range alpha,
    // like the -1 case above.
    for (i32 a : {0, 120, 255, -5}) {
        // Each of these four calls is one step past an edge: x = -1, x = 20 (the width), y = -1
        // and y = 12 (the height).
        hol_pxa(c.W.get(), -1, 3, 0xFFFFFFu, a);
        hol_pxa(c.W.get(), 20, 3, 0xFFFFFFu, a);
        hol_pxa(c.W.get(), 3, -1, 0xFFFFFFu, a);
        hol_pxa(c.W.get(), 3, 12, 0xFFFFFFu, a);
        // The 3 by 3 rectangle from (-3, -3) ends at -1, and the one at (20, 12) starts beyond the
        // bottom-right corner. Both lie wholly off the canvas.
        hol_ra(c.W.get(), -3, -3, 3, 3, a);
        hol_ra(c.W.get(), 20, 12, 4, 4, a);
    }
    // No pixel changed, and guards_intact holds, so no write landed outside the pixel buffer
    // either.
    EXPECT_TRUE(c.not_equal(0x406080u).empty());
    EXPECT_TRUE(c.guards_intact());
}

// A walk's two ends, as offsets from the origin (40, 60), and the exact pixels it must light, in
// the same offsets.
struct LineCase {
    i32 x0, y0, x1, y1;
    std::vector<std::pair<i32, i32>> px;
};

// The parameterised fixture for hol_fig_line's exact pixel lists.
class HalloweenLine : public ::testing::TestWithParam<LineCase> {};

// Compares the whole set of white pixels, so both a missing pixel and an extra one fail.
TEST_P(HalloweenLine, PixelList) {
    const LineCase lc = GetParam();
    Canvas c(80, 80, BG);
    // Offsetting by (40, 60) on an 80 by 80 canvas keeps the negative offsets on the canvas.
    hol_fig_line(c.W.get(), 40 + lc.x0, 60 + lc.y0, 40 + lc.x1, 60 + lc.y1, 0xFFFFFFu);
    EXPECT_EQ(c.equal(0xFFFFFFu), shifted(lc.px, 40, 60));
}

// The first cases are the segments the figures draw. The last three put the single off-axis step
// on the final pixel, not the middle one: (0,0) to (2,1) lights (0,0), (1,0) and (2,1).
INSTANTIATE_TEST_SUITE_P(
    Walks, HalloweenLine,
    ::testing::Values(
        // The tree's short branch end.
        LineCase{-12, -36, -17, -34, {{-12, -36}, {-13, -36}, {-14, -35}, {-15, -35}, {-16, -34}, {-17, -34}}},
        // The trick-or-treaters' pail handles, facing right and facing left (x at 0).
        LineCase{5, -8, 4, -10, {{5, -8}, {5, -9}, {4, -10}}},
        LineCase{-9, -8, -4, -10, {{-9, -8}, {-8, -8}, {-7, -9}, {-6, -9}, {-5, -10}, {-4, -10}}},
        // A 45-degree branch, a vertical and a single point.
        LineCase{0, -24, -3, -27, {{0, -24}, {-1, -25}, {-2, -26}, {-3, -27}}},
        LineCase{2, 0, 2, -3, {{2, 0}, {2, -1}, {2, -2}, {2, -3}}}, LineCase{1, 1, 1, 1, {{1, 1}}},
        // Where e2 meets dx or dy exactly the strict tests hold the step back.
        LineCase{0, 0, 2, 1, {{0, 0}, {1, 0}, {2, 1}}}, LineCase{0, 0, 1, 2, {{0, 0}, {0, 1}, {1, 2}}},
        LineCase{0, 0, -2, -1, {{0, 0}, {-1, 0}, {-2, -1}}}));

// Sweeps end offsets over a grid and checks the pixel count and both ends of each walk.
TEST(HalloweenLine, BothEndsAndOnePixelPerStep) {
    // A table of walks in every direction: both ends drawn, max(|dx|, |dy|) + 1
    // pixels, each a king's step from the one before.
    for (i32 x1 = -9; x1 <= 9; x1 += 3)
        for (i32 y1 = -9; y1 <= 9; y1 += 2) {
            // A fresh canvas for each walk, so counts do not mix. Offsets up to 9 from the centre
            // (20, 20) keep both ends on the canvas.
            Canvas c(40, 40, BG);
            hol_fig_line(c.W.get(), 20, 20, 20 + x1, 20 + y1, 0xFFFFFFu);
            const auto p = c.equal(0xFFFFFFu);
            // A walk lights one pixel per step of its longer axis plus one. For example, the end
            // offset (-9, 3) gives 10 pixels.
            EXPECT_EQ(p.size(), (size_t)std::max(std::abs(x1), std::abs(y1)) + 1) << x1 << "," << y1;
            EXPECT_TRUE(p.count({20, 20}));
            EXPECT_TRUE(p.count({20 + x1, 20 + y1}));
        }
    // Far-apart ends are clipped, not wrapped.
    Canvas c(40, 40, BG);
    // The run is 10000 columns long and rises only 2 rows, so each of the 40 visible columns holds
    // exactly one pixel and the count equals the width.
    hol_fig_line(c.W.get(), -5000, 10, 5000, 12, 0xFFFFFFu);
    EXPECT_EQ(c.equal(0xFFFFFFu).size(), 40u);
    EXPECT_TRUE(c.guards_intact());
}

// ---- Bare tree ----------------------------------------------------------------------

bool has_owl(const Canvas &c) { return !c.equal(0x7A5A3Au).empty(); }

// Recomputes the owl decision outside the painter: the seed passed to hol_deadtree, times
// 0x9E3779B1u, hashed on stream 7, must be below 0.6.
TEST(HalloweenDeadTree, OwlExactlyWhenStreamSevenIsBelowSixTenths) {
    i32 with = 0, without = 0;
    // 200 spread seeds, and the counters below confirm that both outcomes occur.
    for (u32 seed = 0; seed < 200; seed++) {
        Canvas c(80, 70, BG);
        hol_deadtree(c.W.get(), 40, 60, seed * 2654435761u + 17u);
        const bool want = hash01((seed * 2654435761u + 17u) * 0x9E3779B1u, 7) < 0.6f;
        EXPECT_EQ(has_owl(c), want) << seed;
        (want ? with : without)++;
    }
    // If every seed gave the same outcome, the equality above would prove nothing. These two
    // checks rule that out.
    EXPECT_GT(with, 0);
    EXPECT_GT(without, 0);
}

// An owl seed whose low three bits are `low`.
u32 owl_seed(u32 low) {
    // Steps by 8 from low, so the low three bits stay equal to low for low < 8. It returns the
    // first seed whose stream-7 value is under 0.6, which by the test above draws an owl.
    for (u32 s = low;; s += 8)
        if (hash01(s * 0x9E3779B1u, 7) < 0.6f) return s;
}

// Draws the tree at (40, 60) at clock t and reads the eye state from column 50. It is shut when
// row 23 is 0x101010 and row 22 is the colour has_owl looks for.
bool eyes_shut(f64 t, u32 seed) {
    Canvas c(80, 70, BG);
    c.W->t = t;
    hol_deadtree(c.W.get(), 40, 60, seed);
    EXPECT_TRUE(has_owl(c));
    return c.at(50, 60 - 37) == 0x101010u && c.at(50, 60 - 38) == 0x7A5A3Au;
}

// The blink phase comes from the seed's low three bits. Low bits 0 and 3 must blink together, and
// low bits 1 must differ at some moment.
TEST(HalloweenDeadTree, OwlBlinkPhaseFollowsTheLowBits) {
    const u32 a = owl_seed(0), b = owl_seed(3), c = owl_seed(1);
    i32 shut = 0, differ = 0;
    // 400 steps of 0.05 s cover t = 0 .. 19.95, more than two of the 7.5 s cycles given below.
    for (i32 i = 0; i < 400; i++) {
        const f64 t = i * 0.05;
        const bool sa = eyes_shut(t, a);
        EXPECT_EQ(sa, eyes_shut(t, b)) << t;  // phases 0 and 3 are one cycle apart
        shut += sa;
        differ += sa != eyes_shut(t, c);
    }
    // At least one shut frame, and at least one frame where seed c disagrees, so neither
    // comparison is vacuous.
    EXPECT_GT(shut, 0);
    EXPECT_GT(differ, 0);
    // Shut for b < 0.15 of each 7.5 s cycle: at t = 0 and t = 0.3, open at t = 0.375.
    EXPECT_TRUE(eyes_shut(0.0, a));
    // 0.3 falls inside the shut window and 0.4 falls after it ends at 0.375.
    EXPECT_TRUE(eyes_shut(0.3, a));
    EXPECT_FALSE(eyes_shut(0.4, a));
}

// For keys k from -6 to 39 (negative k wraps when cast to u32), rebuilds the slot's key by hand.
// The bare-tree scene must then equal hol_deadtree drawn with the hash taken before the final
// multiplication.
TEST(HalloweenDeadTree, SceneSeedIsTheSlotHashBeforeItsLastMultiplication) {
    for (i32 k = -6; k < 40; k++) {
        Canvas a(140, 90, BG), b(140, 90, BG);
        a.W->t = b.W->t = 2.0;
        // u = 0.5 lies in the bare-tree band [0.46, 0.55).
        const hol_slot s = slot(a.W.get(), PL_HOL_HALLOWEEN, k, 0.5f, 1, 0, SX, G);
        const u32 h = lowbias32(lowbias32((u32)k + 0x7F4A7C15u) ^ s.mix);
        ASSERT_EQ(h * 0x9E3779B1u, s.slot_key);
        hol_props_halloween(a.W.get(), &s);
        hol_deadtree(b.W.get(), SX, G, h);
        // Pixel for pixel equal, so the scene draws nothing besides the tree at SX, G.
        EXPECT_EQ(a.pixels(), b.pixels());
        // The scene's owl follows the same rule as the direct call, now stated on slot_key.
        EXPECT_EQ(has_owl(a), hash01(s.slot_key, 7) < 0.6f);
    }
}

// This seed keeps low bits 2. Its two 0xFF3030 pixels sit at offsets (-9, -32) and (+8, -21) from
// the tree base (40, 60).
TEST(HalloweenDeadTree, BatsAlwaysHang) {
    Canvas c(80, 70, BG);
    hol_deadtree(c.W.get(), 40, 60, owl_seed(2) + 8 * 1000);
    EXPECT_EQ(c.equal(0xFF3030u), (Pixels{{31, 28}, {48, 39}}));
    EXPECT_EQ(c.at(31, 24), 0x2A2030u);
}

// ---- Gravestones ----------------------------------------------------------------------

TEST(HalloweenTomb, StylesAndTheirBase) {
    // One canvas for each style: small, the out-of-range values 3 and -4, RIP, and cross.
    Canvas s2(60, 50, BG), s3(60, 50, BG), s9(60, 50, BG), s0(60, 50, BG), s1(60, 50, BG);
    hol_tomb(s2.W.get(), 30, 40, TOMB_SMALL);
    hol_tomb(s3.W.get(), 30, 40, 3);
    hol_tomb(s9.W.get(), 30, 40, -4);
    hol_tomb(s0.W.get(), 30, 40, TOMB_RIP);
    hol_tomb(s1.W.get(), 30, 40, TOMB_CROSS);
    EXPECT_EQ(s3.pixels(), s2.pixels());  // any other style draws the small stone
    EXPECT_EQ(s9.pixels(), s2.pixels());
    // RIP and cross must differ from the small stone, so the two pixel equalities above are not
    // true for every style.
    EXPECT_NE(s0.pixels(), s2.pixels());
    EXPECT_NE(s1.pixels(), s2.pixels());
    // Bases on rows ybot - 1 .. ybot: 15, 9 and 11 wide, in shadow.
    EXPECT_EQ(s0.row_not(40, BG), cols(23, 37));
    EXPECT_EQ(s1.row_not(40, BG), cols(26, 34));
    EXPECT_EQ(s2.row_not(40, BG), cols(25, 35));
    // On row ybot each base is shadow at its centre, and nothing is drawn below ybot.
    for (const Canvas *c : {&s0, &s1, &s2}) {
        EXPECT_EQ(c->at(30, 40), 0x5E6078u);
        EXPECT_TRUE(c->row_not(41, BG).empty());
    }
    // "RIP" lettered in the big stone; a crack in the small one.
    size_t dots = 0;
    // Counts the set bits of each 3x5 glyph row in F35_L. Every one of those dots must land on the
    // stone as a separate 0x3A3C50 pixel.
    for (i32 g : {'R' - 'A', 'I' - 'A', 'P' - 'A'})
        for (i32 r = 0; r < 5; r++) dots += (size_t)std::popcount((unsigned)F35_L[g][r]);
    EXPECT_EQ(s0.equal(0x3A3C50u).size(), dots);
    // Two of the crack pixels of tomb_rule's small stone: (x, ybot-7) and (x+2, ybot-4), both in
    // shadow.
    EXPECT_EQ(s2.at(30, 33), 0x5E6078u);
    EXPECT_EQ(s2.at(32, 36), 0x5E6078u);
    // The cross's arm, lit on its top row.
    EXPECT_EQ(s1.row_not(26, BG), cols(25, 35));
    // The right end of the arm's top row is lit. The shadow column at x + 1 covers only the column
    // next to the upright.
    EXPECT_EQ(s1.at(35, 26), 0xB4B6CCu);
}

// ---- Figures II --------------------------------------------------------------------------

// A clock at which a (int)floorf(amp * sinf(freq*t + phase) + off) motion takes value v.
f64 time_for(f32 freq, i32 phase, f32 amp, f32 off, i32 v) {
    // Scans t from 0 to 19.999 in 1 ms steps and evaluates the motion in single precision, the
    // same way as the painter. It returns the first clock that gives v, or -1.0, which callers
    // reject with ASSERT_GE.
    for (i32 i = 0; i < 20000; i++) {
        const f32 t = (f32)(i * 0.001);
        if ((i32)floorf(amp * sinf(freq * t + (f32)phase) + off) == v) return i * 0.001;
    }
    return -1.0;
}

// L is how far the hand has risen. floorf(2 sinf(1.1t) + 2) runs from 0 to 4, and everything is
// checked against base = yb - L.
TEST(HalloweenZombieHand, PalmRowsAtItsLowestAndHighest) {
    for (i32 L : {0, 4}) {
        Canvas c(60, 60, BG);
        // L = 4 needs sinf to reach 1 exactly: 1.1 t + phase at pi / 2.
        c.W->t = L == 4 ? (f64)(1.5707964f / 1.1f) : time_for(1.1f, 0, 2.0f, 2.0f, 0);
        // Stops this case if no clock in the scanned range gives the wanted lift.
        ASSERT_GE(c.W->t, 0.0);
        const i32 x = 30, yb = 50;
        // The hand rises out of a mound whose bottom row is yb = 50, at column 30.
        hol_zombie_hand(c.W.get(), x, yb, 0);
        const i32 base = yb - L;
        // The palm's light top row, then palm rows down to base - 10.
        for (i32 xx = x - 3; xx <= x + 3; xx++) EXPECT_EQ(c.at(xx, base - 14), 0x8ACB76u) << "L " << L;
        // The palm's right column at x + 3 fills rows base-13 .. base-10 and stops there.
        for (i32 y = base - 13; y <= base - 10; y++) EXPECT_EQ(c.at(x + 3, y), 0x6AA85Au);
        EXPECT_EQ(c.at(x + 3, base - 9), BG);
        // The forearm's light edge runs from under the palm down to the mound.
        for (i32 y = base - 9; y <= yb - 2; y++) EXPECT_EQ(c.at(x - 1, y), 0x8ACB76u) << "L " << L << " y " << y;
        // On yb - 1 the forearm's edge gives way to the mound colour.
        EXPECT_EQ(c.at(x - 1, yb - 1), 0x3A2A1Eu);
        // Finger nails at base - 19 - fk.
        for (i32 k = 0; k < 3; k++) {
            // Each finger bobs by floorf(sinf(2k - 2 + 5t) + 1), which is 0, 1 or 2. Its nail sits
            // fk rows higher, with nothing above it.
            const i32 fk = (i32)floorf(sinf((f32)(2 * k - 2) + 5.0f * (f32)c.W->t) + 1.0f);
            EXPECT_EQ(c.at(x - 2 + 2 * k, base - 19 - fk), 0xD8E8B0u);
            EXPECT_EQ(c.at(x - 2 + 2 * k, base - 20 - fk), BG);
        }
    }
}

// At three clocks the hem rows keep their widths and everything above the hem keeps its columns.
TEST(HalloweenVampire, CapeWidthsByRow) {
    for (f64 t : {0.0, 0.7, 1.9}) {
        Canvas c(80, 50, BG);
        c.W->t = t;
        hol_vampire(c.W.get(), 40, 45, 3);
        // These three rows are checked by count only, so the check holds whichever columns the hem
        // takes at t.
        EXPECT_EQ(c.row_not(45 - 5, BG).size(), 35u);   // bottom cape row
        EXPECT_EQ(c.row_not(45 - 6, BG).size(), 33u);
        EXPECT_EQ(c.row_not(45 - 7, BG).size(), 31u);
        // 31 columns, from x - 15 to x + 15.
        EXPECT_EQ(c.row_not(45 - 8, BG), cols(40 - 15, 40 + 15));  // rows above the hem stay put
        EXPECT_EQ(c.row_not(45 - 24, BG), cols(40 - 5, 40 + 5));   // the collar's wings over the cape
        // The lining shows above the suit, centred whatever the hem does.
        for (i32 x = 38; x <= 42; x++) EXPECT_EQ(c.at(x, 45 - 17), 0x9A1028u);
        // The lining is exactly the five columns x-2 .. x+2. Column 37 already shows the suit
        // colour.
        EXPECT_EQ(c.at(37, 45 - 17), 0x16101Eu);
        // Row ybot - 31 is empty, so the figure ends below it.
        EXPECT_EQ(c.row_not(45 - 31, BG).size(), 0u);
    }
}

// One stride value and the exact columns the legs occupy on the bottom body row.
struct StrideCase {
    i32 stride;
    std::vector<i32> legs;  // columns of row ybot - 1 relative to x
};

// The parameterised fixture for the mummy's leg positions by stride.
class HalloweenMummy : public ::testing::TestWithParam<StrideCase> {};

// Both facings must give the same columns, so the legs are symmetric about x whatever dir is.
TEST_P(HalloweenMummy, LegsByStride) {
    const StrideCase sc = GetParam();
    for (i32 dir : {1, -1}) {
        Canvas c(60, 50, BG);
        // floorf(1.8 sinf(3.4t + 2) + 0.5) ranges over -2..2, and this finds the clock that gives
        // the case's stride.
        c.W->t = time_for(3.4f, 2, 1.8f, 0.5f, sc.stride);
        ASSERT_GE(c.W->t, 0.0);
        hol_mummy(c.W.get(), 30, 45, dir, 2);
        std::vector<i32> got;
        // Columns are made relative to x = 30 to match the table.
        for (i32 x : c.row_not(44, BG)) got.push_back(x - 30);
        EXPECT_EQ(got, sc.legs) << "dir " << dir;
    }
}

// At stride 2 the legs close into 3 columns. As the stride falls they part, until at -2 the two
// 3-column legs stand 7 columns apart.
INSTANTIATE_TEST_SUITE_P(Strides, HalloweenMummy,
                         ::testing::Values(StrideCase{2, {-1, 0, 1}}, StrideCase{1, {-2, -1, 0, 1, 2}},
                                           StrideCase{0, {-3, -2, -1, 1, 2, 3}},
                                           StrideCase{-2, {-5, -4, -3, 3, 4, 5}}));

// The arm row shifts with dir, from x-4..x+10 facing right to x-10..x+4 facing left. The two 2x2
// eyes stay at the same place for both facings.
TEST(HalloweenMummyArms, ReachTowardDirEyesStay) {
    for (i32 dir : {1, -1}) {
        Canvas c(60, 50, BG);
        hol_mummy(c.W.get(), 30, 45, dir, 0);
        const auto row = c.row_not(45 - 16, BG);  // upper arm row beside the torso
        EXPECT_EQ(row, dir > 0 ? cols(26, 40) : cols(20, 34));
        EXPECT_EQ(c.equal(0xFFE040u), (Pixels{{28, 21}, {29, 21}, {28, 22}, {29, 22},
                                               {31, 21}, {32, 21}, {31, 22}, {32, 22}}));
        // The loose bandage hangs from x + 5 dir to x + 9 dir.
        bool tail = false;
        // At least one of rows ybot-11 .. ybot-8 at x + 9 dir has the bandage colour, whichever
        // row the loose end is on.
        for (i32 y = 45 - 11; y <= 45 - 8; y++) tail |= c.at(30 + 9 * dir, y) == 0xB8AC82u;
        EXPECT_TRUE(tail);
    }
}

// The handle pixels are exactly the two pail-handle walks from the line table. p = x + 7 dir marks
// the pail's column.
TEST(HalloweenTrick, PailAndHandle) {
    for (i32 dir : {1, -1}) {
        Canvas c(60, 40, BG);
        hol_trick(c.W.get(), 30, 35, dir, 0);
        const i32 p = 30 + 7 * dir;
        EXPECT_EQ(c.equal(0x3A2A1Au),
                  dir > 0 ? shifted({{5, -8}, {5, -9}, {4, -10}}, 30, 35)
                          : shifted({{-9, -8}, {-8, -8}, {-7, -9}, {-6, -9}, {-5, -10}, {-4, -10}}, 30, 35));
        // The pail column on row ybot - 10 shows 0xFFD23F.
        EXPECT_EQ(c.at(p, 35 - 10), 0xFFD23Fu);
        // The handle covers the red candy facing right and the blue one facing left.
        EXPECT_EQ(c.equal(0xE02A4Au).size(), dir > 0 ? 0u : 1u);
        EXPECT_EQ(c.equal(0x4FA6F5u).size(), dir > 0 ? 1u : 0u);
        // Two more fixed pixels beside the pail column, at p - 1 and p + 2.
        EXPECT_EQ(c.at(p - 1, 35 - 6), 0x16101Eu);
        EXPECT_EQ(c.at(p + 2, 35 - 8), 0xFFA060u);
    }
}

// u = 0.85 lies in the trick band [0.81, 0.90). The pail pixel lands at SX itself, and row G - 7
// carries five 0xE8742A columns centred on SX.
TEST(HalloweenTrickScene, TwoChildrenFaceOnePail) {
    Canvas c(140, 90, BG);
    const hol_slot s = slot(c.W.get(), PL_HOL_HALLOWEEN, 3, 0.85f, -1, 1, SX, G);
    hol_props_halloween(c.W.get(), &s);
    EXPECT_EQ(c.at(SX, G - 10), 0xFFD23Fu);
    for (i32 x = SX - 2; x <= SX + 2; x++) EXPECT_EQ(c.at(x, G - 7), 0xE8742Au);
}

// ---- Witch ---------------------------------------------------------------------------------

bool in_unmirrored(i32 x, i32 y, i32 cx) {
    // Boxes relative to the cauldron centre cx and the ground G: flames on dy -5..-1, sheen on
    // -13..-9, bubbles on -25..-15. Pixels in them are left out of the mirror comparison.
    const i32 dx = x - cx, dy = y - G;
    const bool flames = dx >= -4 && dx <= 5 && dy >= -5 && dy <= -1;
    const bool sheen = dx >= -6 && dx <= 2 && dy >= -13 && dy <= -9;
    const bool bubbles = dx >= -4 && dx <= 5 && dy >= -25 && dy <= -15;
    return flames || sheen || bubbles;
}

// u = 0.25 lies in the witch band. Facing right puts the cauldron at SX + 12 and facing left at SX
// - 12, and pixel (x, y) must match (2 SX - x, y) in the other facing.
TEST(HalloweenWitch, FacingLeftIsTheMirrorButForFireSheenAndBubbles) {
    for (f64 t : {0.0, 0.45, 1.7, 3.3})
        for (i32 var : {0, 5}) {
            Canvas r(140, 90, BG), l(140, 90, BG);
            r.W->t = l.W->t = t;
            const hol_slot sr = slot(r.W.get(), PL_HOL_HALLOWEEN, 1, 0.25f, 1, var, SX, G);
            const hol_slot sl = slot(l.W.get(), PL_HOL_HALLOWEEN, 1, 0.25f, -1, var, SX, G);
            hol_props_halloween(r.W.get(), &sr);
            hol_props_halloween(l.W.get(), &sl);
            size_t compared = 0;
            for (i32 y = 0; y < 90; y++)
                for (i32 x = 10; x <= 110; x++) {
                    // Skips a pixel when either facing's cauldron box covers it. The left box is
                    // tested through the mirrored column.
                    if (in_unmirrored(x, y, SX + 12) || in_unmirrored(2 * SX - x, y, SX - 12)) continue;
                    compared += r.at(x, y) != BG;
                    EXPECT_EQ(r.at(x, y), l.at(2 * SX - x, y)) << "t " << t << " at " << x << "," << y;
                }
            // More than 200 painted pixels were compared, so the mirror check covers real drawing,
            // not just background.
            EXPECT_GT(compared, 200u);
            // The fire is laid out left to right the same for both facings.
            for (i32 i = -2; i <= 2; i++)
                EXPECT_EQ(r.at(SX + 12 + 2 * i, G - 1), l.at(SX - 12 + 2 * i, G - 1));
        }
}

// Row by row from g - 26 up to g - 36, the hat spans wx + a .. wx + b. The top rows lean right
// until the tip is a single column at wx + 4.
TEST(HalloweenWitch, HatRows) {
    Canvas c(140, 90, BG);
    const hol_slot s = slot(c.W.get(), PL_HOL_HALLOWEEN, 1, 0.25f, 1, 0, SX, G);
    hol_props_halloween(c.W.get(), &s);
    const i32 wx = SX - 6;
    const i32 rows[11][2] = {{-3, 3}, {-3, 3}, {-3, 2}, {-3, 2}, {-2, 2}, {-2, 1},
                             {-2, 1}, {0, 2},  {1, 2},  {2, 3},  {4, 4}};
    for (i32 i = 0; i <= 10; i++) {
        std::vector<i32> got;  // the broom stick at sx + 3 reaches up to g - 28
        for (i32 x : c.row_not(G - 26 - i, BG))
            if (x != SX + 3) got.push_back(x);
        // The broom column is removed, so the hat's span must be exactly the table's columns.
        EXPECT_EQ(got, cols(wx + rows[i][0], wx + rows[i][1])) << "row g - " << 26 + i;
        // Rows g-27 and g-28 end in the band colour 0x7A2EA8. Every other row ends in 0x16101E.
        const u32 want = (i == 1 || i == 2) ? 0x7A2EA8u : 0x16101Eu;
        EXPECT_EQ(c.at(wx + rows[i][1], G - 26 - i), want);
    }
    EXPECT_EQ(c.at(wx, G - 28), 0xFFD23Fu);  // buckle on the band
    // Nothing of the figure lies on or above row g - 37.
    EXPECT_TRUE(c.row_not(G - 37, BG).empty());
}

// On a black canvas every cell the glow blends into becomes 0x050B02, so its shape can be read
// directly.
TEST(HalloweenWitch, GlowOverBlack) {
    for (i32 dir : {1, -1}) {
        Canvas c(140, 90, BG);
        const hol_slot s = slot(c.W.get(), PL_HOL_HALLOWEEN, 1, 0.25f, dir, 0, SX, G);
        hol_props_halloween(c.W.get(), &s);
        const i32 cx = SX + 12 * dir;
        const auto glow = c.equal(0x050B02u);
        i32 top = 999, bottom = -999, reach = 0;
        for (auto [x, y] : glow) {
            top = std::min(top, y), bottom = std::max(bottom, y), reach = std::max(reach, std::abs(x - cx));
            // Every glow pixel has x - cx plus y - (G - 13) even, a checkerboard keyed to the
            // cauldron centre.
            EXPECT_EQ((x - cx + y - (G - 13)) & 1, 0);
        }
        // A row offset of dy = -8 already gives 2 times 64 = 128, more than 119, so the highest
        // row with a cell is dy = -7, which is g - 20.
        EXPECT_EQ(top, G - 20);
        EXPECT_LE(bottom, G - 9);  // on row g - 9 the glow falls on the pot
        // At dy = 0, dx = 10 gives 100, which is within 119, while 11 gives 121. The cell at (11,
        // 1) gives 123 and stays background.
        EXPECT_EQ(reach, 10);
        EXPECT_EQ(c.at(cx + 10 * dir, G - 13), 0x050B02u);
        EXPECT_EQ(c.at(cx + 11 * dir, G - 12), BG);
    }
}

TEST(HalloweenWitch, GlowIsTheWholeCheckerboardEllipse) {
    // Painted last, the glow blends into every checkerboard cell of
    // dx^2 + 2 dy^2 <= 119, dy = -9 .. 4, around (cx, g - 13): over the sky
    // those cells differ with the sky, over the scene they do not.
    for (i32 dir : {1, -1})
        for (f64 t : {0.0, 0.8}) {
            std::set<std::pair<i32, i32>> covered;
            const auto glow = prop_test::blended_cells(
                [dir, t](pl_world *W) {
                    W->t = t;
                    const hol_slot s = slot(W, PL_HOL_HALLOWEEN, 1, 0.25f, dir, 3, SX, G);
                    hol_props_halloween(W, &s);
                },
                &covered, 140, 90);
            const i32 cx = SX + 12 * dir;
            EXPECT_EQ(glow, prop_test::checker_cells(cx, G - 13, 11, -9, 4,
                                                     [](i32 dx, i32 dy) { return dx * dx + 2 * dy * dy <= 119; },
                                                     covered))
                << "dir " << dir << " t " << t;
            // More than 20 cells, so the match is not between two empty sets.
            EXPECT_GT(glow.size(), 20u);
        }
}

// Bubble i rises from the rim at phase ph = fmodf(0.1 var + 0.9 t + 0.37 i, 1):
// on row g - 15 - (int)(9 ph) while ph < 0.9f, with a pale top above it while
// ph > 0.6f. row 0 marks a bubble that is not drawn.
struct BubbleCase {
    // Clock for the case.
    f64 t;
    i32 var;
    // Row offset of each bubble from G, with 0 meaning the bubble is not drawn.
    i32 row[3];
    // Whether that bubble should have its pale top one row above.
    bool pale[3];
};

// The parameterised fixture for the bubble rows and pale tops.
class HalloweenBubbles : public ::testing::TestWithParam<BubbleCase> {};

TEST_P(HalloweenBubbles, RowsPaleTopsAndGaps) {
    const BubbleCase bc = GetParam();
    for (i32 dir : {1, -1}) {
        Canvas c(140, 90, BG);
        c.W->t = bc.t;
        const hol_slot s = slot(c.W.get(), PL_HOL_HALLOWEEN, 1, 0.25f, dir, bc.var, SX, G);
        hol_props_halloween(c.W.get(), &s);
        const i32 cx = SX + 12 * dir;
        // A cell's colour after the cauldron's glow, which is painted last.
        auto glowed = [cx](i32 x, i32 y, u32 col) {
            const i32 dx = x - cx, dy = y - (G - 13);
            const bool in = ((dx + dy) & 1) == 0 && dx * dx + 2 * dy * dy <= 119 && dy >= -9 && dy <= 4;
            return in ? blendc(col, 0x6CFF3Au, 12) : col;
        };
        for (i32 i = 0; i < 3; i++) {
            // Bubble i uses columns x0 = cx - 4 + 4i and x1 = x0 + 1. The pale colours sit in x0.
            const i32 x0 = cx - 4 + 4 * i, x1 = cx - 3 + 4 * i;
            // The window covers the lowest bubble row g - 15 up to g - 24. With ph under 0.9f, the
            // highest bubble row is g - 23, and its pale top is one row above.
            for (i32 y = G - 24; y <= G - 15; y++) {
                const bool here = bc.row[i] != 0 && y == G + bc.row[i];
                EXPECT_EQ(c.at(x1, y) == glowed(x1, y, 0x7CFF3Au), here) << "bubble " << i << " row g" << y - G;
                EXPECT_EQ(c.at(x0, y) == glowed(x0, y, 0xB8FF8Au), here) << "bubble " << i << " row g" << y - G;
                // The pale colour may appear only on the row just above a bubble that has a pale
                // top.
                const bool top = here || (bc.row[i] != 0 && bc.pale[i] && y == G + bc.row[i] - 1);
                EXPECT_EQ(c.at(x0, y) == glowed(x0, y, 0xE0FFC0u), top && !here) << "bubble " << i;
            }
        }
    }
}

// The var = 2 case: ph is 0.2, 0.57 and 0.94. That gives rows g-16 and g-20, and no third bubble
// because 0.94 is past 0.9. Neither drawn phase is over 0.6, so no pale top appears.
INSTANTIATE_TEST_SUITE_P(
    Moments, HalloweenBubbles,
    ::testing::Values(BubbleCase{0.0, 0, {-15, -18, -21}, {false, false, true}},
                      BubbleCase{0.0, 2, {-16, -20, 0}, {false, false, false}},
                      // ph = 0.6f exactly: no pale top in single precision
                      BubbleCase{0.0, 6, {-20, 0, -18}, {false, false, false}},
                      // ph = 0.9f exactly: gone in single precision
                      BubbleCase{1.0, 0, {0, -17, -20}, {false, false, true}}));

// floorf(0.8 sinf(1.6t) + 0.5) takes -1, 0 and 1. For each value, the two 0x7ACB5A columns on row
// G - 11 and the empty column to their left shift by sw.
TEST(HalloweenWitch, SleeveFollowsTheSwing) {
    // s = 1 moves sleeve and hand one column toward the body, s = -1 one away.
    for (i32 sw : {-1, 0, 1}) {
        Canvas c(140, 90, BG);
        c.W->t = time_for(1.6f, 0, 0.8f, 0.5f, sw);
        ASSERT_GE(c.W->t, 0.0);
        const hol_slot s = slot(c.W.get(), PL_HOL_HALLOWEEN, 1, 0.25f, 1, 0, SX, G);
        hol_props_halloween(c.W.get(), &s);
        const i32 wx = SX - 6;
        EXPECT_EQ(c.at(wx - 5 + sw, G - 11), 0x7ACB5Au);
        EXPECT_EQ(c.at(wx - 4 + sw, G - 11), 0x7ACB5Au);
        EXPECT_NE(c.at(wx - 6 + sw, G - 11), 0x7ACB5Au);
    }
}

// ---- Skeleton --------------------------------------------------------------------------------

TEST(HalloweenSkeleton, FeetByKick) {
    struct {
        i32 w;
        std::vector<i32> row;
    } cases[] = {{-2, cols(-2, 2)}, {2, {-10, -9, -8, 8, 9, 10}}, {0, {-6, -5, -4, 4, 5, 6}}};
    for (const auto &kc : cases) {
        Canvas c(140, 90, BG);
        // floorf(2 sinf(7t) + 0.5) takes -2..2. u = 0.3 lies in the skeleton band [0.29, 0.37).
        c.W->t = time_for(7.0f, 0, 2.0f, 0.5f, kc.w);
        ASSERT_GE(c.W->t, 0.0);
        const hol_slot s = slot(c.W.get(), PL_HOL_HALLOWEEN, 1, 0.3f, 1, 0, SX, G);
        hol_props_halloween(c.W.get(), &s);
        std::vector<i32> got;
        for (i32 x : c.row_not(G - 1, BG)) got.push_back(x - SX);
        EXPECT_EQ(got, kc.row) << "w " << kc.w;
    }
}

// At t = 0, facing left, the left arm is lowered, the right arm is raised and the crown is on g -
// 31. A clock with bob -1 then lifts the skull one row.
TEST(HalloweenSkeleton, ArmsAtTimeZeroAndSkullBob) {
    Canvas c(140, 90, BG);
    const hol_slot s = slot(c.W.get(), PL_HOL_HALLOWEEN, 1, 0.3f, -1, 0, SX, G);
    hol_props_halloween(c.W.get(), &s);
    constexpr u32 BONE = 0xF0ECD8u;
    // s7 = 0: left arm lowered, right arm raised.
    EXPECT_EQ(c.at(SX - 7, G - 16), BONE);
    EXPECT_EQ(c.at(SX - 7, G - 17), BONE);
    EXPECT_EQ(c.at(SX - 7, G - 28), BG);
    EXPECT_EQ(c.at(SX + 7, G - 28), BONE);
    EXPECT_EQ(c.at(SX + 7, G - 16), BG);
    EXPECT_EQ(c.row_not(G - 31, BG), cols(SX - 3, SX + 3));  // crown row at b = 0
    for (i32 x = SX - 3; x <= SX + 3; x++) EXPECT_EQ(c.at(x, G - 31), 0xFFFFFFu);

    Canvas d(140, 90, BG);
    // floorf(0.6 sinf(14t) + 0.5) is -1 at this clock. The slot built on canvas c is drawn again
    // on d.
    d.W->t = time_for(14.0f, 0, 0.6f, 0.5f, -1);
    ASSERT_GE(d.W->t, 0.0);
    hol_props_halloween(d.W.get(), &s);
    for (i32 x = SX - 3; x <= SX + 3; x++) EXPECT_EQ(d.at(x, G - 32), 0xFFFFFFu);
    EXPECT_TRUE(d.row_not(G - 33, BG).empty());
    EXPECT_EQ(d.at(SX - 2, G - 30), 0x16101Eu);  // sockets on g - 30 .. g - 29
    EXPECT_EQ(d.at(SX - 2, G - 28), BONE);       // skull's last row g - 28
    // The sternum pixel is the same as at bob 0.
    EXPECT_EQ(d.at(SX, G - 18), 0xECEADAu);      // sternum does not bob
}

// ---- Cat ------------------------------------------------------------------------------------------

TEST(HalloweenCat, JackAnchorFollowsTheFacingButNotItsDrawing) {
    // u = 0.4 lies in the cat band. The jack is placed at SX - 15 dir, behind the cat, and is
    // compared with a direct hol_jack drawn there.
    for (i32 dir : {1, -1}) {
        Canvas c(140, 90, BG), j(140, 90, BG);
        c.W->t = j.W->t = 1.0;
        const hol_slot s = slot(c.W.get(), PL_HOL_HALLOWEEN, 1, 0.4f, dir, 2, SX, G);
        hol_props_halloween(c.W.get(), &s);
        const i32 jx = SX - 15 * dir;
        hol_jack(j.W.get(), jx, G, 4, 5);
        // The jack is drawn last and unmirrored: its stem on jx - 1 .. jx.
        EXPECT_EQ(c.at(jx - 1, G - 9), 0x3F7A2Au);
        EXPECT_EQ(c.at(jx, G - 9), 0x3F7A2Au);
        // Only pixels in the reference jack's two orange colours are compared, within plus or
        // minus 6 columns of jx and rows g-8 .. g.
        for (i32 y = G - 8; y <= G; y++)
            for (i32 x = jx - 6; x <= jx + 6; x++)
                if (j.at(x, y) == 0xE8742Au || j.at(x, y) == 0xC4561Au) {
                    EXPECT_EQ(c.at(x, y), j.at(x, y));
                }
        // The head sits on the facing side.
        EXPECT_EQ(c.at(SX + 7 * dir, G - 11), 0x17121Fu);
        EXPECT_EQ(c.at(SX + 11 * dir, G - 9), 0xF08A9Au);
    }
}

// The eyes open between t = 0.2399 and t = 0.24 and are shut again at t = 6.0, for both facings.
TEST(HalloweenCat, EyesShutAtZeroOpenAtQuarterSecond) {
    struct {
        f64 t;
        bool open;
    } cases[] = {{0.0, false}, {0.2399, false}, {0.24, true}, {3.0, true}, {5.99, true}, {6.0, false}};
    for (const auto &ec : cases)
        for (i32 dir : {1, -1}) {
            Canvas c(140, 90, BG);
            c.W->t = ec.t;
            const hol_slot s = slot(c.W.get(), PL_HOL_HALLOWEEN, 1, 0.4f, dir, 0, SX, G);
            hol_props_halloween(c.W.get(), &s);
            // Both eye pixels must agree with the case's open flag.
            EXPECT_EQ(c.at(SX + 5 * dir, G - 11) == 0xFFE040u, ec.open) << "t " << ec.t << " dir " << dir;
            EXPECT_EQ(c.at(SX + 6 * dir, G - 12) == 0x101010u, ec.open);
        }
}

// ---- Scenes ------------------------------------------------------------------------------------------

TEST(HalloweenGraves, SpanAndZombieHand) {
    // u = 0.6 lies in the graves band. At three clocks the painted columns run from SX - 17 to SX
    // + 26, so the moving hand never widens the scene.
    for (f64 t : {0.0, 1.0, 2.5}) {
        Canvas c(140, 90, BG);
        c.W->t = t;
        const hol_slot s = slot(c.W.get(), PL_HOL_HALLOWEEN, 1, 0.6f, 1, 4, SX, G);
        hol_props_halloween(c.W.get(), &s);
        i32 x0 = 999, x1 = -999;
        for (auto [x, y] : c.not_equal(BG)) x0 = std::min(x0, x), x1 = std::max(x1, x);
        EXPECT_EQ(x0, SX - 17);
        EXPECT_EQ(x1, SX + 26);
        // The same colour the zombie-hand test expects on the mound row yb - 1.
        EXPECT_EQ(c.at(SX + 22, G), 0x3A2A1Eu);  // the mound
    }
}

// u = 0.95 lies in the patch band. The slot built on canvas a is drawn at t = 0 and at t = 4.1.
TEST(HalloweenPatch, VineStaysJackFlickers) {
    Canvas a(140, 90, BG), b(140, 90, BG);
    a.W->t = 0.0;
    b.W->t = 4.1;
    const hol_slot s = slot(a.W.get(), PL_HOL_HALLOWEEN, 1, 0.95f, 1, 1, SX, G);
    hol_props_halloween(a.W.get(), &s);
    hol_props_halloween(b.W.get(), &s);
    // Outside the jack-o'-lantern's glow the two frames are the same.
    for (i32 y = 0; y < 90; y++)
        for (i32 x = 0; x < 140; x++)
            if (std::abs(x - (SX + 5)) > 13 || std::abs(y - (G - 6)) > 11) {
                // Outside columns SX-8 .. SX+18 and rows G-17 .. G+5 both frames must match pixel
                // for pixel.
                EXPECT_EQ(a.at(x, y), b.at(x, y));
            }
}

TEST(HalloweenClip, EverySceneWritesOnlyInsideTheCanvas) {
    // One u inside each of the eleven bands, from jacks at 0.05 to the patch at 0.95.
    const f32 us[] = {0.05f, 0.15f, 0.25f, 0.33f, 0.4f, 0.5f, 0.6f, 0.7f, 0.77f, 0.85f, 0.95f};
    for (f32 u : us)
        for (i32 dir : {1, -1})
            prop_test::expect_clipped([u, dir](pl_world *W, i32 sx, i32 g) {
                // The key and the variant are derived from the place that expect_clipped supplies.
                // The mask & 7 keeps the variant in 0..7.
                const hol_slot s = slot(W, PL_HOL_HALLOWEEN, sx * 3 + g, u, dir, (sx + 2 * g) & 7, sx, g);
                hol_props_halloween(W, &s);
            });
}

}  // namespace

// The gravestones are kept as runs; their pixels must be the stones drawn
// part by part (the rule below), at every place across the canvas edges
// and camera rows, clipped, every style (any other value the small stone).
namespace {

// The stone drawn part by part. Later parts overwrite earlier ones, so the order decides which
// edge pixels end up as stone, light or shadow.
void tomb_rule(pl_world *W, i32 x, i32 ybot, i32 style) {
    using namespace hol_paint;
    // The three tones shared by every style.
    constexpr u32 stone = 0x8A8CA0u, light = 0xB4B6CCu, shadow = 0x5E6078u;
    if (style == TOMB_RIP) {
        fill(W, x - 6, x + 6, ybot - 15, ybot - 1, stone);
        // Static, so the runs are built once and reused on every call.
        static const auto E = ellipse_runs_of<8>(6.5f, 4.5f, 8);
        ellipse_kept(W, x, ybot - 15, E, stone);
        fill(W, x - 6, x - 6, ybot - 15, ybot - 1, light);
        // The right shadow starts one row below the top, so the body's top-right pixel keeps the
        // stone colour.
        fill(W, x + 6, x + 6, ybot - 14, ybot - 1, shadow);
        // Drawn after the edges, so the base also takes over their ybot - 1 row.
        fill(W, x - 7, x + 7, ybot - 1, ybot, shadow);
        // The lettering comes after the body and base. Its dot count is what StylesAndTheirBase
        // checks.
        text35(W, x - 5, ybot - 12, "RIP", 1, 0x3A3C50u);
        pset(W, x - 2, ybot - 19, light);
        pset(W, x - 3, ybot - 18, light);
    } else if (style == TOMB_CROSS) {
        // The upright and then the arm, both in stone, before the light and shadow edges.
        fill(W, x - 1, x + 1, ybot - 18, ybot - 1, stone);
        fill(W, x - 5, x + 5, ybot - 14, ybot - 12, stone);
        fill(W, x - 1, x - 1, ybot - 18, ybot - 1, light);
        fill(W, x - 5, x + 5, ybot - 14, ybot - 14, light);
        // Drawn after the arm's lit top row, so (x + 1, ybot - 14) ends in shadow.
        fill(W, x + 1, x + 1, ybot - 17, ybot - 1, shadow);
        fill(W, x - 4, x + 4, ybot - 1, ybot, shadow);
    } else {
        // Every style other than RIP and CROSS lands here, including 7 and -1 below.
        fill(W, x - 4, x + 4, ybot - 10, ybot - 1, stone);
        static const auto E = ellipse_runs_of<6>(4.5f, 3.0f, 6);
        ellipse_kept(W, x, ybot - 10, E, stone);
        fill(W, x - 4, x - 4, ybot - 10, ybot - 1, light);
        fill(W, x + 4, x + 4, ybot - 9, ybot - 1, shadow);
        // These four shadow pixels make a diagonal crack.
        pset(W, x, ybot - 7, shadow);
        pset(W, x + 1, ybot - 6, shadow);
        pset(W, x + 1, ybot - 5, shadow);
        pset(W, x + 2, ybot - 4, shadow);
        // The 11-wide base is drawn last, over both edge columns.
        fill(W, x - 5, x + 5, ybot - 1, ybot, shadow);
    }
}

}  // namespace

// Compares hol_tomb with tomb_rule for every style, at each x from -9 to 32 on a 23-column canvas,
// so stones hang off either side. The ybot values run from above the 19-row canvas to below it.
TEST(HalloweenTomb, KeptStonesAreTheRuleAtEveryPlace) {
    for (i32 style : {(i32)TOMB_RIP, (i32)TOMB_CROSS, (i32)TOMB_SMALL, 7, -1})
        for (i32 x = -9; x <= 32; x += 1)
            for (i32 ybot : {-1, 0, 5, 12, 19, 20, 30, 40})
                for (i32 dy : {0, -6, 9}) {
                    // Both canvases get the same noise and the same camera row offset, so only the
                    // two drawing paths differ.
                    Canvas a(23, 19, BG), b(23, 19, BG);
                    // Each pixel starts as a distinct hash of its index, so a stray write or a
                    // skipped write shows. The mask keeps the values within 24 bits.
                    for (i32 i = 0; i < 23 * 19; i++) a.W->px[i] = b.W->px[i] = lowbias32((u32)i) & 0xFFFFFFu;
                    a.W->cam_dy = b.W->cam_dy = dy;
                    hol_tomb(a.W.get(), x, ybot, style);
                    tomb_rule(b.W.get(), x, ybot, style);
                    // ASSERT ends the test at the first mismatch and prints that case's style,
                    // place and offset.
                    ASSERT_EQ(a.pixels(), b.pixels()) << "style " << style << " at " << x << "," << ybot << " dy " << dy;
                    // No write past the canvas, even where the stone is clipped.
                    ASSERT_TRUE(a.guards_intact());
                }
}
