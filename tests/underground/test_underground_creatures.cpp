// Worms, moles and roots.
#include <cmath>
#include <set>

#include "ug_fixture.h"

TEST(UndergroundWorm, ColoursOfAnElevenSegmentWorm) {
    // Head 0..1, band B < n <= B + 3 with B = 4 (segments 4..6), darker
    // every third segment elsewhere.
    const u32 want[11] = {0xD27E88u, 0xD27E88u, 0xC8707Cu, 0xE89AA4u, 0xF2C0BCu, 0xF2C0BCu,
                          0xF2C0BCu, 0xE89AA4u, 0xC8707Cu, 0xE89AA4u, 0xE89AA4u};
    for (i32 i = 0; i < 11; ++i) EXPECT_EQ(u_worm_colour(i, 11), want[i]) << i;
}

TEST(UndergroundWorm, HangingWormShowsItsSegmentsRowByRow) {
    // A hanging worm puts segment i on row y + i (shade one column right),
    // its head dark with a lighter pixel above it.
    UgWorld W(80, 80, 1);
    for (f32 t : {0.0f, 0.4f, 2.9f}) {
        W.fill(ug_test::MARK);
        const i32 L = 11, y = 20;
        u_worm(W.get(), 40, y, 1, L, true, 1.0f, t);
        for (i32 i = 1; i < L; ++i) {
            i32 hits = 0;
            for (i32 x = 30; x < 50; ++x) hits += W.at(x, y + i) == u_worm_colour(i, L);
            EXPECT_GE(hits, 1) << "segment " << i << " at t " << t;
        }
        i32 head = 0;
        for (i32 x = 30; x < 50; ++x)
            if (W.at(x, y) == 0x5A2A30u) {
                ++head;
                EXPECT_EQ(W.at(x, y - 1), 0xC8707Cu);
            }
        EXPECT_EQ(head, 1);
    }
}

TEST(UndergroundWorm, LyingWormFacesItsWay) {
    // The head is the segment at the anchor side; the lighter pixel sits
    // behind it, away from the body's direction.
    UgWorld W(120, 60, 1);
    for (i32 dir : {1, -1}) {
        W.fill(ug_test::MARK);
        u_worm(W.get(), 60, 30, dir, 15, false, 0.0f, 0.0f);
        i32 found = 0;
        for (i32 y = 20; y < 40; ++y)
            for (i32 x = 1; x + 1 < 120; ++x)
                if (W.at(x, y) == 0x5A2A30u) {
                    ++found;
                    EXPECT_EQ(W.at(x - dir, y), 0xC8707Cu);
                    bool next = false;  // segment 1, the head's colour, in the next column
                    for (i32 r = y - 3; r <= y + 3; ++r) next = next || W.at(x + dir, r) == u_worm_colour(1, 15);
                    EXPECT_TRUE(next) << "the body runs on in its direction";
                }
        EXPECT_EQ(found, 1);
    }
}

TEST(UndergroundMole, StrokeRunsFromMinusTwoToTwo) {
    std::set<i32> seen;
    for (i32 k = 0; k < 20000; ++k) {
        const i32 s = u_mole_stroke(0.0013f * (f32)k, 0.7f);
        EXPECT_TRUE(s >= -2 && s <= 2) << s;
        seen.insert(s);
    }
    EXPECT_EQ(seen.size(), 5u);
}

TEST(UndergroundMole, PawRowsFollowTheStroke) {
    UgWorld W(100, 60, 1);
    for (i32 want = -2; want <= 2; ++want)
        for (i32 dir : {1, -1}) {
            f32 t = 0.0f;
            while (u_mole_stroke(t, 0.0f) != want) t += 0.001f;
            W.fill(ug_test::MARK);
            const i32 sx = 50, y = 30;
            u_mole(W.get(), sx, y, dir, 0.0f, t);
            const i32 s2 = want / 2;  // -1 at -2, +1 at 2, 0 otherwise
            // The paw tip spans columns 8..10 (9..11 while stroking forward).
            const bool fwd = want >= 1;
            for (i32 c = 7; c <= 12; ++c) {
                const bool tip = c >= (fwd ? 9 : 8) && c <= (fwd ? 11 : 10) && c != (fwd ? 11 : 10);
                EXPECT_EQ(W.at(sx + c * dir, y + s2 + 2) == 0xFFE0D8u, tip) << want << " " << dir << " " << c;
            }
            // Its claws (the column beyond the tip may catch thrown earth
            // while stroking forward, so only the others are read).
            if (!fwd) {
                EXPECT_EQ(W.at(sx + 10 * dir, y + s2 + 2), 0xFFFFFFu);
                EXPECT_EQ(W.at(sx + 10 * dir, y + s2 + 3), 0xFFFFFFu);
            }
            EXPECT_EQ(W.at(sx + (fwd ? 10 : 9) * dir, y + s2 + 4), 0xFFFFFFu);
            // The front paw's lower row.
            EXPECT_EQ(W.at(sx + 8 * dir, y + s2 + 3), 0xF2B8B0u);
            // The hind paw draws back one column while the front one strokes.
            for (i32 c = 2; c <= 8; ++c) {
                const bool hind = fwd ? (c >= 3 && c <= 6) : (c >= 4 && c <= 7);
                EXPECT_EQ(W.at(sx + c * dir, y + 4) == 0xE0A098u, hind) << want << " " << dir << " " << c;
            }
        }
}

TEST(UndergroundMole, ThrowsEarthBehindItsPaws) {
    // Thrown earth lands in columns +11..+15 (mirrored when facing left),
    // never behind the mole.
    UgWorld W(100, 60, 1);
    const u32 e_odd = pal_dirt2(W.get());
    for (i32 dir : {1, -1})
        for (i32 k = 0; k < 300; ++k) {
            W.fill(0x000001u);
            u_mole(W.get(), 50, 30, dir, 0.3f, 0.0123f * (f32)k);
            for (i32 y = 0; y < 60; ++y)
                for (i32 x = 0; x < 100; ++x)
                    if (W.at(x, y) == e_odd) {
                        const i32 c = (x - 50) * dir;
                        EXPECT_TRUE(c >= 11 && c <= 15) << c;
                    }
        }
}

TEST(UndergroundRoots, TwelveToThirtySevenRowsWithADarkerEnd) {
    UgWorld W(60, 80, 1);
    const u32 Q = 0x806040u, Qe = mulc(Q, 0.8f);
    std::set<i32> lengths;
    for (u32 h = 1; h <= 600; ++h) {
        W.fill(ug_test::MARK);
        const u32 H = lowbias32(h);
        u_root(W.get(), 30, 5, H, Q);
        i32 first = -1, last = -1;
        for (i32 y = 0; y < 80; ++y) {
            bool any = false;
            for (i32 x = 0; x < 60; ++x) any = any || W.at(x, y) != ug_test::MARK;
            if (any) {
                if (first < 0) first = y;
                last = y;
            }
        }
        ASSERT_EQ(first, 5);
        const i32 len = last - first + 1;
        EXPECT_TRUE(len >= 12 && len <= 37) << len;
        lengths.insert(len);
        // The last three rows darker, the row above them not; rootlets on
        // rows 13 and 29 reach three columns right of the root.
        for (i32 i = 0; i < len; ++i) {
            i32 dark = 0, lite = 0, lo = 60, hi = -1;
            for (i32 x = 0; x < 60; ++x) {
                const u32 c = W.at(x, 5 + i);
                dark += c == Qe;
                lite += c == Q;
                if (c != ug_test::MARK) {
                    lo = x < lo ? x : lo;
                    hi = x;
                }
            }
            EXPECT_EQ(dark, i >= len - 3 ? 1 : 0) << i;
            EXPECT_EQ(hi - lo, i % 16 == 13 ? 3 : 0) << i;
            EXPECT_GE(dark + lite, 1);
        }
    }
    EXPECT_EQ(*lengths.begin(), 12);
    EXPECT_EQ(*lengths.rbegin(), 37);
}

TEST(UndergroundRoots, NoneOverALake) {
    UgWorld W(320, 180, 6);
    W->cam_x = 20000.0;
    W->lake_on = 1;
    W->lake_x0 = 19000.0;
    W->lake_x1 = 21000.0;
    W->lake_max_depth = 40.0f;
    W->lake_seed = 99u;
    EXPECT_EQ(u_draw_roots(W.get(), u_cam(W.get())), 0);
    W->lake_on = 0;
    EXPECT_GT(u_draw_roots(W.get(), u_cam(W.get())), 0);
}

// A root drawn from the remembered sway is the root by its direct formula,
// for keys that share a memory slot and keys met again after others took
// their slot, anchored on and across the canvas edges.
TEST(UndergroundRoots, RememberedSwayGivesTheDirectFormulasPixels) {
    auto reference = [](pl_world *W, i64 sx, i64 y0, u32 H, u32 Q) {
        const u32 Qe = mulc(Q, 0.8f);
        const i32 n = (i32)(26.0f * hash01(H, 2));
        const f32 ph = 6.0f * hash01(H, 3);
        for (i32 i = 0; i <= n + 11; ++i) {
            const i64 x = sx + (i32)std::floor(2.0f * std::sin(0.33f * (f32)i + ph) + 0.5f);
            u_px(W, x, y0 + i, i > n + 8 ? Qe : Q);
            if (i % 16 == 13)
                for (i32 e = 1; e <= 3; ++e) u_px(W, x + e, y0 + i, Q);
        }
    };
    UgWorld A(40, 50, 1), B(40, 50, 1);
    const u32 Q = 0x6A4A2Au;
    for (i32 pass = 0; pass < 2; ++pass)
        for (u32 k = 0; k < 600; ++k) {
            // Keys 0..599 times a large odd number, and keys equal in the
            // bits that pick the slot.
            const u32 H = (k & 1) ? k * 0x9E3779B1u : (k << 17) | 0x5A5u;
            const i64 sx = (i64)(k % 46) - 3, y0 = (i64)(k % 61) - 30;
            A.fill(ug_test::MARK);
            B.fill(ug_test::MARK);
            u_root(A.get(), sx, y0, H, Q);
            reference(B.get(), sx, y0, H, Q);
            ASSERT_EQ(0, std::memcmp(A->px, B->px, sizeof(u32) * 40 * 50)) << "key " << H << " pass " << pass;
        }
    EXPECT_TRUE(A.guards_intact());
}

// Roots stored row by row give the pixel-by-pixel roots wherever they hang:
// wholly inside, across each edge (the sway and the side shoots crossing
// the left and right edges), above and below the canvas, with the camera
// shifted, and at anchors far beyond the canvas.
TEST(UndergroundRoots, RowStoresGiveThePixelByPixelRoots) {
    struct anchor {
        i64 sx, y0;
        i32 cam_dy;
    };
    const anchor ANCHORS[] = {
        {20, 5, 0},   {1, 5, 0},     {2, 5, 0},     {-2, 5, 0},      {-3, 5, 0},     {34, 5, 0},
        {35, 5, 0},   {37, 5, 0},    {39, 5, 0},    {42, 5, 0},      {20, -36, 0},   {20, -20, 0},
        {20, 30, 0},  {20, 49, 0},   {20, 50, 0},   {20, 60, 17},    {20, -60, -17}, {0, 0, 49},
        {(i64)1 << 61, 5, 0}, {-((i64)1 << 61), 5, 0}, {20, (i64)1 << 40, 0}, {20, -((i64)1 << 40), 0},
    };
    UgWorld A(40, 50, 1), B(40, 50, 1);
    const u32 Q = 0x5B3B1Bu;
    for (const anchor &K : ANCHORS)
        for (u32 k = 0; k < 64; ++k) {
            const u32 H = lowbias32(k * 7919u + 3u);
            A->cam_dy = B->cam_dy = K.cam_dy;
            A.fill(ug_test::MARK);
            B.fill(ug_test::MARK);
            u_root(A.get(), K.sx, K.y0, H, Q);
            u_root_direct(B.get(), K.sx, K.y0, H, Q);
            ASSERT_EQ(A.pixels(), B.pixels()) << K.sx << " " << K.y0 << " " << K.cam_dy << " key " << H;
        }
    EXPECT_TRUE(A.guards_intact());
}
