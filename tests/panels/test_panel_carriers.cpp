// The carriers of the sky row: balloon silhouettes, pairs, colours and the
// sliding glint; the blimp's outline; the drones' rotors and lights; the
// bird flock's count and heights; the sleigh's sparkles.
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "panel_fixture.h"
#include "panels/panel_util.h"

namespace {
constexpr u32 BG = 0x000000u;
}

TEST(Balloons, SilhouetteCases) {
    struct Case {
        i32 type;
        f32 u, v;
        i32 in;
    } cases[] = {
        {1, 0.0f, 0.0f, 1},   {1, 0.8f, 0.8f, 0},    {13, 0.3f, -0.1f, 0}, {4, 0.0f, 0.0f, 1},
        {4, 0.0f, -0.99f, 1},  // the star's upper point
        {4, 0.0f, 0.99f, 0},   // straight down lies between two points
        {13, -0.8f, 0.0f, 1},  {5, 0.0f, 0.99f, 1},  {99, 0.5f, 0.5f, 1},  {-3, 0.9f, 0.9f, 0},
        {16, 0.9f, 0.9f, 0},   // the lantern's squircle: 2 * 0.9^4 > 0.8
        {16, 0.9f, 0.0f, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(bal_in(c.type, c.u, c.v, 3.0f), c.in) << c.type << " " << c.u << " " << c.v;
    }
}

TEST(Balloons, FlowerPetalsTurnAsWritten) {
    // The petal edge r <= 0.72 + 0.28 cos(6(atan2(v, u) + 0.35t)) away
    // from the edge itself, at several times.
    for (f32 t : {0.0f, 1.3f, 17.0f, 250.5f})
        for (f32 v = -1.0f; v <= 1.0f; v += 0.0371f)
            for (f32 u = -1.0f; u <= 1.0f; u += 0.0419f) {
                const f32 r = std::sqrt(u * u + v * v);
                const f32 edge = 0.72f + 0.28f * std::cos(6.0f * (std::atan2(v, u) + 0.35f * t));
                const bool want = r < 0.3f || r <= edge;
                if (r >= 0.3f && std::fabs(r - edge) < 1e-3f) continue;
                EXPECT_EQ(bal_in(PL_BAL_FLOWER, u, v, t), want) << u << " " << v << " t " << t;
            }
}

TEST(Balloons, PairsOnHolidays) {
    for (u32 phi : {0u, 1u, 0x12345678u, 0x87654321u, 0xFFFFFFFFu}) {
        const bool odd = phi & 1u;
        i32 a, b;
        bal_pair(phi, PL_HOL_VALENTINE, &a, &b);
        EXPECT_EQ(a, PL_BAL_HEART);
        EXPECT_EQ(b, PL_BAL_HEART);
        bal_pair(phi, PL_HOL_THANKSGIVING, &a, &b);
        EXPECT_EQ(a, PL_BAL_PUMPKIN);
        EXPECT_EQ(b, odd ? PL_BAL_FLOWER : PL_BAL_PUMPKIN);
        bal_pair(phi, PL_HOL_LUNAR_NEW_YEAR, &a, &b);
        EXPECT_EQ(a + b, 2 * PL_BAL_LANTERN);
        bal_pair(phi, PL_HOL_VETERANS, &a, &b);
        EXPECT_EQ(a, PL_BAL_FLAG);
        EXPECT_EQ(b, odd ? PL_BAL_STAR : PL_BAL_FLAG);
        bal_pair(phi, PL_HOL_NEW_YEAR, &a, &b);
        EXPECT_EQ(a, odd ? PL_BAL_STAR : PL_BAL_MIRROR);
        EXPECT_EQ(b, odd ? PL_BAL_MIRROR : PL_BAL_STAR);
        bal_pair(phi, PL_HOL_HALLOWEEN, &a, &b);
        EXPECT_EQ(a, odd ? PL_BAL_JACK : PL_BAL_GHOST);
        EXPECT_EQ(b, odd ? PL_BAL_GHOST : PL_BAL_JACK);
        bal_pair(phi, PL_HOL_NEW_YEARS_EVE, &a, &b);
        EXPECT_EQ(a, odd ? PL_BAL_MOON : PL_BAL_MIRROR);
        EXPECT_EQ(b, odd ? PL_BAL_MIRROR : PL_BAL_MOON);
    }
}

TEST(Balloons, OrdinaryPairsNeverAgreeAndComeFromTheEverydayDesigns) {
    // Every slot mixer below 2^19 covers every residue of the fields the
    // pick reads. The re-pick moves 3 to 6 entries along the table, so a
    // pair that agrees at first never agrees again (and the last resort,
    // design (A + 5) mod 21, is never needed with this table).
    std::set<i32> designs;
    i32 repicked = 0;
    for (u32 phi = 0; phi < (1u << 19); phi++) {
        i32 A, B;
        bal_pair(phi, PL_HOL_NONE, &A, &B);
        ASSERT_NE(A, B) << phi;
        designs.insert(A);
        designs.insert(B);
        repicked += (phi >> 3) % 17u == (phi >> 7) % 17u;
    }
    EXPECT_GT(repicked, 1000);
    EXPECT_EQ(designs.size(), 16u);
    for (i32 d : {PL_BAL_LANTERN, PL_BAL_PUMPKIN, PL_BAL_FLAG, PL_BAL_GHOST, PL_BAL_JACK}) EXPECT_EQ(designs.count(d), 0u);
}

TEST(Balloons, SecondColourNeverTheFirst) {
    std::set<i32> seen2;
    for (u32 i = 0; i < 20000; i++) {
        const u32 phi = lowbias32(i);
        i32 c1, c2;
        bal_colour_index(phi, &c1, &c2);
        EXPECT_NE(c1, c2);
        EXPECT_GE(c2, 0);
        EXPECT_LT(c2, 12);
        seen2.insert(c2);
    }
    EXPECT_EQ(seen2.size(), 12u);
}

TEST(Balloons, ValentineHeartsDeepRedLeftPinkRight) {
    u32 m, a;
    bal_colours(PL_BAL_HEART, 7, 0, PL_HOL_VALENTINE, 0.0, &m, &a);
    EXPECT_EQ(m, 0xE8203Fu);
    EXPECT_EQ(a, 0xFFFFFFu);
    bal_colours(PL_BAL_HEART, 7, 1, PL_HOL_VALENTINE, 0.0, &m, &a);
    EXPECT_EQ(m, 0xFF5C9Au);
    // A whole carrier: the deep red body stands left of the pink one.
    PanelCanvas C(200, 180, BG);
    C.W->holiday = PL_HOL_VALENTINE;
    C.W->t = 12.25;
    carrier_balloons(C.W.get(), 100, 0x2468ACE1u, PL_PANEL_CLOCK, 3, 60, 40);
    double sx[2] = {0, 0};
    size_t n[2] = {0, 0};
    for (i32 y = 0; y < C.W->h; y++)
        for (i32 x = 0; x < C.W->w; x++) {
            const u32 c = C.at(x, y);
            if (c == 0xE8203Fu) sx[0] += x, n[0]++;
            if (c == 0xFF5C9Au) sx[1] += x, n[1]++;
        }
    ASSERT_GT(n[0], 50u);
    ASSERT_GT(n[1], 50u);
    EXPECT_LT(sx[0] / n[0], 100.0);
    EXPECT_GT(sx[1] / n[1], 100.0);
}

TEST(Balloons, GlintIsAThinDiagonalAtAnyTime) {
    for (f64 t : {0.0, 39.9, 100.0, 1e5, 3.2e7, 1e12}) {
        const i32 b = 14, c = 28;
        i32 lit = 0;
        for (i32 n = 0; n < c; n++) {
            i32 row = 0;
            for (i32 j = 0; j < 2 * b + 3; j++) row += bal_glint(b, n, j, t);
            EXPECT_LE(row, 4) << t;
            lit += row;
            // A diagonal: one row down, one column left.
            if (n > 0) {
                for (i32 j = 1; j < 2 * b + 3; j++) EXPECT_EQ(bal_glint(b, n, j - 1, t), bal_glint(b, n - 1, j, t));
            }
        }
        EXPECT_GT(lit, 0) << t;
        EXPECT_LT(lit, c * (2 * b + 3) / 8) << t;
    }
}

TEST(Balloons, HeartBeats) {
    i32 b, c;
    bal_size(PL_BAL_HEART, 2, 0, 0.05 / 1.15, &b, &c);  // o = 0.05: a beat
    EXPECT_EQ(b, 14);
    EXPECT_EQ(c, 28);
    bal_size(PL_BAL_HEART, 2, 0, 0.5 / 1.15, &b, &c);  // o = 0.5: at rest
    EXPECT_EQ(b, 13);
    EXPECT_EQ(c, 26);
    bal_size(PL_BAL_STAR, 3, 0, 0.0, &b, &c);
    EXPECT_EQ(b, 17);
    EXPECT_EQ(c, 30);
    bal_size(PL_BAL_ROCKET, 3, 1, 0.0, &b, &c);
    EXPECT_EQ(b, (3 * 14) / 4 + 3);
    EXPECT_EQ(c, 42);
}

TEST(Balloons, BodyStaysInItsGridAndTheClusterHasNoMainKnot) {
    for (i32 design = 0; design <= 20; design++)
        for (i32 s = 1; s <= 3; s++) {
            PanelCanvas C(120, 120, BG);
            C.W->t = 7.3;
            const i32 bx = 60, yk = 80;
            draw_balloon(C.W.get(), design, s, 0, bx, yk, 4, 0x13579BDFu);
            i32 x0, y0, x1, y1;
            ASSERT_TRUE(C.bbox_not(BG, &x0, &y0, &x1, &y1));
            if (design == PL_BAL_CLUSTER) {
                const i32 rc = (55 * s + 605) / 100;
                for (i32 x = bx - 1; x <= bx + 1; x++) EXPECT_EQ(C.at(x, yk), 0x7A5A8Au);
                EXPECT_EQ(C.at(bx, yk + 1), BG);
                EXPECT_GE(y0, yk - 2 * rc - 8 - 9);
                EXPECT_LE(y1, yk);
                continue;
            }
            i32 b, c;
            bal_size(design, s, 0, 7.3, &b, &c);
            EXPECT_GE(x0, bx - b - 1) << design;
            EXPECT_LE(x1, bx + b + 1) << design;
            EXPECT_GE(y0, yk - c) << design;
            EXPECT_EQ(y1, yk + 1) << design;  // the knot's tip
            EXPECT_NE(C.at(bx, yk), BG);
        }
}

TEST(Blimp, OutlineOfA40By30Board) {
    i32 rx, ry;
    blimp_radii(40, 30, &rx, &ry);
    EXPECT_EQ(rx, 26);
    EXPECT_EQ(ry, 23);
    PanelCanvas C(200, 120, BG);
    const i32 cx = 100, cy = 55;
    carrier_blimp(C.W.get(), cx, cy, 0u, PL_PANEL_CLOCK, 1, 40, 30);
    i32 top = -1;
    for (i32 y = 0; y < C.W->h && top < 0; y++)
        if (C.at(cx, y) == 0x7A869Eu) top = y;
    EXPECT_EQ(top, cy - 32);
    EXPECT_EQ(C.at(cx - 37, cy), 0x7A869Eu);
    EXPECT_EQ(C.at(cx + 37, cy), 0x7A869Eu);
    EXPECT_EQ(C.at(cx - 38, cy), BG);
    EXPECT_EQ(C.at(cx + 38, cy), BG);
    // The car's top row covers the outline's last row, cy + 32.
    EXPECT_EQ(C.at(cx - 8, cy + 32), 0xA9B6D0u);
    EXPECT_EQ(C.at(cx - 30, cy + 33), BG);
    // The propeller at t = 0 spans cy - 3 .. cy + 3.
    for (i32 y = cy - 3; y <= cy + 3; y++) EXPECT_EQ(C.at(cx - 42, y), 0x4A4A5Au) << y;
    EXPECT_EQ(C.at(cx - 42, cy - 4), BG);
    EXPECT_EQ(C.at(cx - 43, cy), BG);
    EXPECT_EQ(C.at(cx - 41, cy), BG);
}

TEST(Drones, RotorBladeTint) {
    PanelCanvas C(40, 20, BG);
    drone_rotor(C.W.get(), 20, 10, 6, 1);
    EXPECT_EQ(C.at(20, 10), 0x8A90A0u);                     // hub
    EXPECT_EQ(C.at(20, 9), mixc(BG, 0xDCE6F8u, 78));         // alpha 78 at the hub
    EXPECT_EQ(C.at(25, 9), mixc(BG, 0xDCE6F8u, 78 - 200 / 7));  // |k| = 5
    EXPECT_EQ(C.at(16, 9), 0x1D2030u);                        // blade marks where (frame + |k|) % 5 == 0
    EXPECT_EQ(C.at(24, 9), 0x1D2030u);
    EXPECT_EQ(C.at(14, 9), 0x1D2030u);                        // the disc's ends
    EXPECT_EQ(C.at(26, 9), 0x1D2030u);
    for (i32 x = 19; x <= 21; x++) EXPECT_EQ(C.at(x, 11), 0x2A2E3Au);
}

TEST(Drones, LightsGlowOnlyWhenLitAtNight) {
    struct Case {
        f64 t;
        f32 nk;
        bool on, glow;
    } cases[] = {{0.6, 0.8f, true, true},  {0.6, 0.3f, true, false}, {0.6, 0.0f, true, false},
                 {0.2, 0.8f, false, false}, {1.7, 1.0f, true, true}, {1e9 + 0.6, 0.9f, true, true}};
    for (const Case &c : cases) {
        PanelCanvas C(40, 20, BG);
        drone_lights(C.W.get(), 10, 30, 10, c.nk, c.t);
        EXPECT_EQ(C.at(10, 10), c.on ? 0xFF4040u : 0x802020u) << c.t;
        EXPECT_EQ(C.at(30, 10), c.on ? 0x40FF70u : 0x208040u) << c.t;
        EXPECT_EQ(C.at(12, 10) != BG, c.glow) << c.t << " " << c.nk;
        EXPECT_EQ(C.at(32, 10) != BG, c.glow);
        EXPECT_EQ(C.at(14, 10), BG);  // the glow reaches 3 px (2^2 + 2^2 = 8 at most)
        EXPECT_EQ(C.at(13, 10), BG);
        if (c.glow) {
            EXPECT_EQ(C.at(12, 10), mixc(BG, 0xFF4040u, ((i32)(110.0f * c.nk)) / 2));
        }
    }
}

TEST(Birds, CountAndHeights) {
    EXPECT_EQ(birds_count(90), 4);
    EXPECT_EQ(birds_count(91), 5);
    const i32 four[4] = {0, 6, 6, 0}, five[5] = {0, 6, 12, 6, 0};
    for (i32 i = 0; i < 4; i++) EXPECT_EQ(bird_lift(i, 4), four[i]);
    for (i32 i = 0; i < 5; i++) EXPECT_EQ(bird_lift(i, 5), five[i]);
    // Drawn: one eye per bird.
    for (i32 bw : {90, 91}) {
        PanelCanvas C(240, 120, BG);
        carrier_birds(C.W.get(), 120, 70, 0u, 0x55u, PL_PANEL_DATE, 1, bw, 20);
        EXPECT_EQ(C.count(0x1D1020u), (size_t)birds_count(bw)) << bw;
    }
}

TEST(Sleigh, SparkleDarkForTheLastTenth) {
    // Sparkle k = 0 sits at column e - 28 - (int)(30p), row y0 + 18.
    const i32 cx = 60, bw = 40;
    for (f64 t : {0.1 / 1.4, 0.5 / 1.4, 0.89 / 1.4, 0.95 / 1.4}) {
        PanelCanvas C(200, 120, BG);
        C.W->t = t;
        C.W->ground_y = 100;
        const i32 b = 0, y0 = 10, e = cx + bw / 2;
        carrier_sleigh(C.W.get(), cx, b, PL_PANEL_CLOCK, 1, bw, 13);
        const f64 p = std::fmod(1.4 * t, 1.0);
        const i32 x = e - 28 - (i32)(30.0 * p);
        const u32 c = C.at(x, y0 + 18);
        if (p < 0.9) {
            EXPECT_EQ(c >> 16, 0xFFu) << t;
            EXPECT_EQ((c >> 8) & 255u, (u32)(255 + (i32)(0.5 - 45.0 * p))) << t;
        } else {
            bool other = false;  // another sparkle on the same pixel
            for (i32 k = 1; k < 12; k++) {
                const f64 q = std::fmod(1.4 * t + 0.31 * k, 1.0);
                other |= q < 0.9 && e - 28 - (i32)(30.0 * q) == x && (i32)(5.0 * std::sin(2.3 * k)) == 0;
            }
            if (!other) {
                EXPECT_EQ(c, BG) << t;
            }
        }
    }
}

// Every sparkle as written, fmod and all: sparkle k at phase
// p = fmod(1.4t + 0.31k, 1) sits at column e - 28 - (int)(30p) and row
// y0 + 18 + (int)(5 sin(2.3k)) while p < 0.9, green and blue fading with p;
// the last one drawn on a pixel shows. Clocks sweep the first minutes,
// land each sparkle's phase on a whole turn, and reach late into a long run.
TEST(Sleigh, SparklesAsWrittenAtAnyClock) {
    std::vector<f64> clocks;
    for (i32 k = 0; k < 200; k++) clocks.push_back(0.0371 * k);
    for (i32 k = 0; k < 12; k++)
        for (i32 n : {1, 7, 500})
            for (f64 eps : {-1e-12, 0.0, 1e-12}) clocks.push_back(((f64)n - 0.31 * k) / 1.4 + eps);
    for (f64 late : {86400.0 * 3 + 0.2, 3.2e7 + 0.45, 1.0e9 + 0.7, 4.0e15}) clocks.push_back(late);
    const i32 cx = 90, bw = 40, e = cx + bw / 2;
    for (f64 t : clocks) {
        PanelCanvas C(200, 120, BG);
        C.W->t = t;
        C.W->ground_y = 100;
        carrier_sleigh(C.W.get(), cx, 0, PL_PANEL_CLOCK, 1, bw, 13);
        const i32 y0 = 10;
        std::vector<u32> want(200 * 120, 0u);
        std::vector<bool> hit(200 * 120, false);
        for (i32 k = 0; k < 12; k++) {
            const f64 p = std::fmod(1.4 * t + 0.31 * k, 1.0);
            if (!(p < 0.9)) continue;
            const i32 g = 255 + (i32)(0.5 - 45.0 * p), bl = 255 + (i32)(0.5 - 192.0 * p);
            const u32 c = 0xFF0000u | ((u32)std::clamp(g, 0, 255) << 8) | (u32)std::clamp(bl, 0, 255);
            const i32 x = e - 28 - (i32)(30.0 * p), y = y0 + 18 + (i32)(5.0 * std::sin(2.3 * k));
            want[(size_t)y * 200 + x] = c;
            hit[(size_t)y * 200 + x] = true;
        }
        for (size_t i = 0; i < want.size(); i++) {
            if (!hit[i]) continue;
            ASSERT_EQ(C.W->px[i], want[i]) << "t " << t << " at " << i % 200 << "," << i / 200;
        }
    }
}

TEST(Balloons, OutlineNeighboursAreTheGridCells) {
    // A cell's outline test looks at the points u +- 1/(b + 0.5) and
    // v +- 2/c; those are the neighbouring cells of the grid, so the
    // drawing looks the neighbours up. Over every design, scale and a few
    // times the two never disagree.
    for (f32 t : {0.0f, 3.7f, 41.2f})
        for (i32 d = 0; d <= 20; d++) {
            if (d == PL_BAL_CLUSTER) continue;
            for (i32 s = 1; s <= 3; s++) {
                i32 b, c;
                bal_size(d, s, 0, t, &b, &c);
                const f32 du = 1.0f / ((f32)b + 0.5f), dv = 2.0f / (f32)c;
                auto U = [&](i32 j) { return (f32)(j - b - 1) / ((f32)b + 0.5f); };
                auto V = [&](i32 n) { return ((f32)n + 0.5f) / ((f32)c / 2.0f) - 1.0f; };
                for (i32 n = 0; n < c; n++)
                    for (i32 j = 0; j < 2 * b + 3; j++) {
                        const f32 u = U(j), v = V(n);
                        if (!bal_in(d, u, v, t)) continue;
                        const bool lit = bal_in(d, u - du, v, t) && bal_in(d, u + du, v, t) &&
                                         bal_in(d, u, v - dv, t) && bal_in(d, u, v + dv, t);
                        const bool grid = bal_in(d, U(j - 1), v, t) && bal_in(d, U(j + 1), v, t) &&
                                          bal_in(d, u, V(n - 1), t) && bal_in(d, u, V(n + 1), t);
                        EXPECT_EQ(lit, grid) << "design " << d << " s" << s << " n" << n << " j" << j;
                    }
            }
        }
}

TEST(Balloons, DrawnCellsAreTheSilhouette) {
    // Every design's drawn body covers exactly the grid cells bal_in puts
    // inside, at several scales and times.
    constexpr u32 BG2 = 0x010203u;
    for (f64 t : {0.0, 2.6, 77.7})
        for (i32 d = 0; d <= 22; d++) {
            if (d == PL_BAL_CLUSTER) continue;
            for (i32 s = 1; s <= 3; s++) {
                PanelCanvas C(120, 120, BG2);
                C.W->t = t;
                const i32 bx = 60, yk = 90;
                draw_balloon(C.W.get(), d, s, 1, bx, yk, 5, 0xABCDEF01u);
                i32 b, c;
                bal_size(d, s, 1, t, &b, &c);
                for (i32 n = 0; n < c; n++)
                    for (i32 j = 0; j < 2 * b + 3; j++) {
                        const f32 u = (f32)(j - b - 1) / ((f32)b + 0.5f);
                        const f32 v = ((f32)n + 0.5f) / ((f32)c / 2.0f) - 1.0f;
                        EXPECT_EQ(C.at(bx + j - b - 1, yk - c + n) != BG2, bal_in(d, u, v, (f32)t) != 0)
                            << "design " << d << " s" << s << " t " << t << " n" << n << " j" << j;
                    }
            }
        }
}

namespace {

// The two silhouettes that move with the clock, exactly as written, in
// single precision with the clock taken in single precision.
bool flower_written(f32 u, f32 v, f32 t) {
    const f32 r = std::sqrt(u * u + v * v);
    if (r < 0.3f) return true;
    return r <= 0.72f + 0.28f * std::cos(6.0f * (std::atan2(v, u) + 0.35f * t));
}

bool ghost_written(f32 u, f32 v, f32 t) {
    if (v <= 0.1f) {
        const f32 q = (v - 0.1f) / 1.1f;
        return u * u + q * q <= 1.0f;
    }
    return std::fabs(u) <= 0.98f && v <= 0.7f + 0.28f * std::fabs(std::sin(5.5f * u + 2.4f * t));
}

// A body cell's colour before the outline: the design's rule, then the
// shading and (for the ghost) the gloss.
u32 flower_cell(f32 u, f32 v, u32 m, u32 a) {
    const f32 r = std::sqrt(u * u + v * v);
    u32 col = r < 0.16f ? 0xE8902Au : r < 0.3f ? a : r < 0.52f ? lerpc(m, 0xFFFFFFu, 0.28f) : m;
    if (u > 0.55f) col = mulc(col, 0.82f);
    if (u < -0.62f) col = lerpc(col, 0xFFFFFFu, 0.22f);
    return col;
}

u32 ghost_cell(f32 u, f32 v, u32 m, u32 a) {
    u32 col = m;
    if ((std::fabs(u + 0.34f) < 0.15f || std::fabs(u - 0.34f) < 0.15f) && -0.42f < v && v < 0.02f) col = a;
    if (u * u / 0.05f + (v - 0.3f) * (v - 0.3f) / 0.04f <= 1.0f) col = a;
    if (u > 0.55f) col = mulc(col, 0.82f);
    if (u < -0.62f) col = lerpc(col, 0xFFFFFFu, 0.22f);
    if (-0.62f < u && u < -0.3f && -0.62f < v && v < -0.35f) col = lerpc(col, 0xFFFFFFu, 0.32f);
    return col;
}

}  // namespace

TEST(Balloons, MovingSilhouettesDrawnExactlyAsWritten) {
    // The turning flower and the ghost's moving hem, every body cell
    // against the written rule: inside when the silhouette says so, and
    // outline when on the top row or when one of the points
    // u +- 1/(b + 0.5), v +- 2/c lies outside. Those points can lie an ulp
    // beside the grid cells, and the flower's edge cells are decided by the
    // last bits of its single-precision turn, whose rounding grows with the
    // clock. The flower's clocks sweep the first minutes and the first four
    // days and then reach far into a long run; the ghost's include six where a hem cell's written point and
    // the grid cell beside it fall on opposite sides of the hem.
    std::vector<f64> flower_clocks, ghost_clocks = {(f64)480.780212f, (f64)1618.99976f, (f64)1889.40698f,
                                                   (f64)2294.45752f, (f64)3125.48535f, (f64)3734.8689f};
    for (i32 k = 0; k < 600; k++) flower_clocks.push_back(0.731 * k + 0.013);
    for (i32 k = 1; k <= 100; k++) flower_clocks.push_back(86400.0 * k / 25.0 + 0.37);
    for (f64 late : {2.0e6 + 0.3, 3.2e7 + 0.3, 1.0e9 + 0.7, 1.0e12 + 0.25}) flower_clocks.push_back(late);
    for (i32 k = 0; k < 300; k++) ghost_clocks.push_back(0.617 * k + 0.01);
    // Late clocks: the hem still moves, its rows found afresh each time.
    for (f64 late : {2.0e6 + 0.3, 3.2e7 + 0.3, 1.0e9 + 0.7, 1.0e12 + 0.25}) ghost_clocks.push_back(late);
    struct Case {
        i32 design;
        bool (*written)(f32, f32, f32);
        u32 (*cell)(f32, f32, u32, u32);
        const std::vector<f64> *clocks;
    } cases[] = {{PL_BAL_FLOWER, flower_written, flower_cell, &flower_clocks},
                 {PL_BAL_GHOST, ghost_written, ghost_cell, &ghost_clocks}};
    constexpr u32 BG2 = 0x010203u;
    for (const Case &K : cases) {
        i32 checked = 0;
        for (i32 s = 1; s <= 3; s++)
            for (f64 t : *K.clocks) {
                PanelCanvas C(80, 60, BG2);
                C.W->t = t;
                const i32 bx = 40, yk = 50;
                draw_balloon(C.W.get(), K.design, s, 1, bx, yk, 2, 0u);
                u32 m, a;
                bal_colours(K.design, 2, 1, PL_HOL_NONE, t, &m, &a);
                i32 b, c;
                bal_size(K.design, s, 1, t, &b, &c);
                const f32 tf = (f32)t, du = 1.0f / ((f32)b + 0.5f), dv = 2.0f / (f32)c;
                for (i32 n = 0; n < c; n++)
                    for (i32 j = 0; j < 2 * b + 3; j++) {
                        const f32 u = (f32)(j - b - 1) / ((f32)b + 0.5f);
                        const f32 v = ((f32)n + 0.5f) / ((f32)c / 2.0f) - 1.0f;
                        const u32 got = C.at(bx + j - b - 1, yk - c + n);
                        const bool in = K.written(u, v, tf);
                        ASSERT_EQ(got != BG2, in) << K.design << " s" << s << " t " << t << " n" << n << " j" << j;
                        if (!in) continue;
                        const u32 col = K.cell(u, v, m, a);
                        const bool edge = n == 0 || !K.written(u - du, v, tf) || !K.written(u + du, v, tf) ||
                                          !K.written(u, v - dv, tf) || !K.written(u, v + dv, tf);
                        ASSERT_EQ(got, edge ? mulc(col, 0.68f) : col)
                            << K.design << " s" << s << " t " << t << " n" << n << " j" << j;
                        checked++;
                    }
            }
        EXPECT_GT(checked, 300000) << K.design;
    }
}

namespace {

// The crown's body cell as written: outside the head's ellipse the points
// of the crown (gold, brighter at the tips, a pink jewel), inside the main
// colour or its tint on the glint, the eyes, the smile and the cheeks; then
// the shading steps of the column and the gloss band.
u32 crown_cell(f32 u, f32 v, u32 m, bool glint) {
    const f32 au = std::fabs(u), hv = (v - 0.2f) / 0.8f;
    u32 c;
    if (!(u * u + hv * hv <= 1.0f)) {
        if (au < 0.14f && -0.62f < v && v < -0.4f) c = 0xFF4FA8u;
        else c = v < -0.64f ? 0xFFDE6Du : 0xFFD23Fu;
    } else {
        c = glint ? lerpc(m, 0xFFFFFFu, 0.5f) : m;
        if ((std::fabs(u + 0.34f) < 0.12f || std::fabs(u - 0.34f) < 0.12f) && 0.04f < v && v < 0.3f) c = 0x1D1020u;
        if (v > 0.42f) {
            const f32 d = std::sqrt(u * u + (v - 0.24f) * (v - 0.24f));
            if (0.27f < d && d < 0.45f) c = 0x1D1020u;
        }
        if (0.3f < v && v < 0.48f && 0.5f < au && au < 0.7f) c = lerpc(m, 0xFFFFFFu, 0.55f);
    }
    if (u > 0.55f) c = mulc(c, 0.82f);
    if (u < -0.62f) c = lerpc(c, 0xFFFFFFu, 0.22f);
    if (-0.62f < u && u < -0.3f && -0.62f < v && v < -0.35f) c = lerpc(c, 0xFFFFFFu, 0.32f);
    return c;
}

}  // namespace

// The crown, whose colour turns with the clock, drawn cell by cell against
// the written rule at every scale, for both balloons of a slot, over the
// first minutes and late in a long run: every cell inside the silhouette,
// the outline (top row, or a grid neighbour outside) in the main colour's
// shade, the rest by the rule with the glint of its clock.
TEST(Balloons, CrownDrawnAsWrittenAtAnyClock) {
    std::vector<f64> clocks;
    for (i32 k = 0; k < 120; k++) clocks.push_back(0.173 * k + 0.05);
    for (f64 late : {3600.4, 2.0e6 + 0.3, 3.2e7 + 0.7, 1.0e9 + 0.35}) clocks.push_back(late);
    constexpr u32 BG2 = 0x010203u;
    i32 checked = 0;
    for (i32 s = 1; s <= 3; s++)
        for (i32 i = 0; i < 2; i++)
            for (f64 t : clocks) {
                PanelCanvas C(80, 60, BG2);
                C.W->t = t;
                const i32 bx = 40, yk = 50;
                draw_balloon(C.W.get(), PL_BAL_CROWN, s, i, bx, yk, 3, 0u);
                u32 m, a;
                bal_colours(PL_BAL_CROWN, 3, i, PL_HOL_NONE, t, &m, &a);
                i32 b, c;
                bal_size(PL_BAL_CROWN, s, i, t, &b, &c);
                auto U = [b](i32 j) { return (f32)(j - b - 1) / ((f32)b + 0.5f); };
                auto V = [c](i32 n) { return ((f32)n + 0.5f) / ((f32)c / 2.0f) - 1.0f; };
                auto in = [&](i32 n, i32 j) { return bal_in(PL_BAL_CROWN, U(j), V(n), (f32)t) != 0; };
                for (i32 n = 0; n < c; n++)
                    for (i32 j = 0; j < 2 * b + 3; j++) {
                        const u32 got = C.at(bx + j - b - 1, yk - c + n);
                        ASSERT_EQ(got != BG2, in(n, j)) << "s" << s << " t " << t << " n" << n << " j" << j;
                        if (!in(n, j)) continue;
                        const bool edge = n == 0 || !in(n, j - 1) || !in(n, j + 1) || !in(n - 1, j) || !in(n + 1, j);
                        const u32 want = edge ? mulc(m, 0.68f) : crown_cell(U(j), V(n), m, bal_glint(b, n, j, t) != 0);
                        ASSERT_EQ(got, want) << "s" << s << " i" << i << " t " << t << " n" << n << " j" << j;
                        checked++;
                    }
            }
    EXPECT_GT(checked, 100000);
}

// The cluster design's three small balloons against their rule cell by
// cell: cell (n, j) of a balloon of radius rc lies inside when
// (j/(rc+1))^2 + ((n+0.5)/(rc+1) - 1)^2 <= 1, shaded on the right, glossy
// up left and dark at the rim, in its colour from the slot's hash; then the
// strings and the knot. Every panel scale, both balloons of a pair, places
// across every canvas edge and with the camera lifted or lowered.
namespace {

void cluster_direct(pl_world *W, i32 s, i32 i, i32 bx, i32 yk, u32 phi) {
    constexpr i32 OX[3] = {-8, 8, 0}, OY[3] = {3, 5, -9};
    const i32 rc = (55 * s + 605) / 100;
    const u32 sel = phi >> (i == 0 ? 5 : 14);
    for (i32 k = 0; k < 3; k++) {
        u32 m, a;
        bal_colours(PL_BAL_ROUND, (i32)((sel >> (4 * k)) % 12u), 0, PL_HOL_NONE, 0.0, &m, &a);
        const f32 rr = (f32)(rc + 1);
        for (i32 n = 0; n <= 2 * rc + 1; n++)
            for (i32 j = -rc - 1; j <= rc + 1; j++) {
                const f32 vv = ((f32)n + 0.5f) / rr - 1.0f, ju = (f32)j / rr;
                const f32 d2 = ju * ju + vv * vv;
                if (!(d2 <= 1.0f)) continue;
                u32 c = m;
                if (ju > 0.5f) c = mulc(c, 0.82f);
                if (-0.62f < ju && ju < -0.25f && -0.6f < vv && vv < -0.2f) c = lerpc(c, 0xFFFFFFu, 0.4f);
                if (d2 > 0.7f) c = mulc(c, 0.7f);
                pset(W, bx + OX[k] + j, yk - 2 * rc - 8 + OY[k] + n, c);
            }
    }
    for (i32 k = 0; k < 3; k++) panel_util::line(W, bx + OX[k], yk + OY[k] - 6, bx, yk, 0x4A3A2Au);
    panel_util::rect(W, bx - 1, yk, 3, 1, 0x7A5A8Au);
}

}  // namespace

TEST(Balloons, ClusterCellsAsTheirRuleAtEveryPlace) {
    i32 n = 0;
    for (i32 s = 1; s <= 3; s++)
        for (i32 i = 0; i < 2; i++)
            for (i32 bx : {-30, -9, 0, 5, 40, 75, 80, 88, 120})
                for (i32 yk : {-5, 3, 20, 40, 63, 70, 95})
                    for (i32 dy : {0, -11, 13}) {
                        const u32 phi = 0x9E3779B9u * (u32)(++n);
                        PanelCanvas A(81, 64, 0x203040u), B(81, 64, 0x203040u);
                        A.W->cam_dy = B.W->cam_dy = dy;
                        draw_balloon(A.W.get(), PL_BAL_CLUSTER, s, i, bx, yk, 3, phi);
                        cluster_direct(B.W.get(), s, i, bx, yk, phi);
                        ASSERT_TRUE(A.same_rect(B, 0, 0, 81, 64)) << "s " << s << " i " << i << " at " << bx << "," << yk
                                                                  << " dy " << dy;
                        ASSERT_TRUE(A.guards_intact());
                    }
}
