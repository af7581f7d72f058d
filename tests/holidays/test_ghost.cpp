// The translucent ghost: its body, hem, arms and face, opaque on the ground
// and at the sky overlay's alpha 120.
#include <cmath>

#include "prop_canvas.h"

namespace {

using prop_test::Canvas;
using prop_test::slot;

constexpr u32 BG = 0x000000u, L = 0xF2F4FFu, D = 0xC4C8E4u, FACE = 0x20203Au;
constexpr i32 CX = 30, YB = 40;

// Body half-widths by row: the head's dome, then straight sides.
struct BodyCase {
    i32 s;
    std::vector<i32> half;  // e for j = 0 .. n - 1
};

class GhostBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(GhostBody, RowsAndHalfWidths) {
    const BodyCase bc = GetParam();
    const i32 n = (i32)bc.half.size(), R = bc.s + 5;
    for (f64 t : {0.0, 0.8, 2.9}) {
        Canvas c(60, 60, BG);
        c.W->t = t;
        hol_ghost(c.W.get(), CX, YB, 1, 255, bc.s);
        for (i32 j = 0; j < n; j++) {
            std::vector<i32> inside;  // arms stand outside cx - R .. cx + R
            for (i32 x : c.row_not(YB - n + j, BG))
                if (std::abs(x - CX) <= R) inside.push_back(x);
            EXPECT_EQ(inside, prop_test::cols(CX - bc.half[(size_t)j], CX + bc.half[(size_t)j])) << "row " << j;
        }
        EXPECT_TRUE(c.row_not(YB - n - 1, BG).empty());
        EXPECT_EQ(c.at(CX, YB - n), 0xE2E4F2u);  // the top pixel, shade lightened halfway
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, GhostBody,
                         ::testing::Values(BodyCase{0, {0, 3, 4, 5, 5, 5, 5, 5, 5, 5, 5}},
                                           BodyCase{1, {0, 3, 4, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}}));

TEST(GhostBody, ShadedSideBelowTheTopThirtyPercent) {
    // s = 0, n = 11: j / n > 0.3 from row 4 on (4 / 11 = 0.36), not on row 3 (0.27).
    Canvas c(60, 60, BG);
    hol_ghost(c.W.get(), CX, YB, 0, 255, 0);
    const i32 top = YB - 11;
    EXPECT_EQ(c.at(CX + 3, top + 3), L);
    EXPECT_EQ(c.at(CX + 3, top + 4), D);
    EXPECT_EQ(c.at(CX + 3, top + 10), D);
    EXPECT_EQ(c.at(CX + 2, top + 10), L);
    // The two rightmost pixels of every row are shaded; the leftmost are lightened.
    EXPECT_EQ(c.at(CX + 5, top + 3), D);
    EXPECT_EQ(c.at(CX + 4, top + 3), D);
    EXPECT_EQ(c.at(CX - 5, top + 3), lerpc(L, 0xFFFFFFu, 0.5f));
}

TEST(GhostFace, OpaqueWithGlints) {
    for (i32 s : {0, 1}) {
        Canvas c(60, 60, BG);
        hol_ghost(c.W.get(), CX, YB, 2, 255, s);
        const i32 n = 3 * s + 11, R = s + 5, m = R / 2, top = YB - n, ey = top + R - 1;
        EXPECT_EQ(c.at(CX - m - 1, ey), 0x6A6AAAu);
        EXPECT_EQ(c.at(CX + m - 1, ey), 0x6A6AAAu);
        EXPECT_EQ(c.at(CX - m, ey), FACE);
        EXPECT_EQ(c.at(CX - m - 1, ey + s + 2), FACE);  // eyes s + 3 rows tall
        EXPECT_NE(c.at(CX - m - 1, ey + s + 3), FACE);
        // Mouth: 3 wide, 2 rows for s = 0 and 3 for s = 1.
        const i32 my = top + 2 * s + 8;
        for (i32 y = my; y < my + (s | 2); y++)
            for (i32 x = CX - 1; x <= CX + 1; x++) EXPECT_EQ(c.at(x, y), FACE);
        EXPECT_NE(c.at(CX, my + (s | 2)), FACE);
        EXPECT_EQ(c.equal(FACE).size() + 2, (size_t)(2 * 2 * (s + 3) + 3 * (s | 2)));
    }
}

TEST(GhostFace, AtOverlayAlphaNoGlintsAndFaceAt190) {
    const u32 sky = 0x3A5078u;
    Canvas c(60, 60, sky);
    c.W->t = 1.0;
    hol_ghost(c.W.get(), CX, YB, 3, 120, 1);
    const i32 R = 6, m = 3, top = YB - 14, ey = top + R - 1;
    EXPECT_TRUE(c.equal(0x6A6AAAu).empty());
    // An eye pixel over the light body: body at 120, then the face at 190.
    EXPECT_EQ(c.at(CX - m - 1, ey), mixc(mixc(sky, L, 120), FACE, 190));
    EXPECT_EQ(c.at(CX - m - 1, ey + 1), mixc(mixc(sky, L, 120), FACE, 190));
    // A body pixel away from the face, once at 120.
    EXPECT_EQ(c.at(CX - 2, top + 3), mixc(sky, L, 120));
}

TEST(GhostArms, BlendedTwiceAndBobbingApart) {
    const u32 sky = 0x102040u;
    for (i32 i = 0; i < 40; i++) {
        Canvas c(60, 60, sky);
        c.W->t = i * 0.11;
        hol_ghost(c.W.get(), CX, YB, 0, 120, 0);
        const i32 o = (i32)floorf(sinf(3.4f * (f32)c.W->t) * 1.2f + 0.5f);
        const i32 ya = YB - 5 + o, yb = YB - 5 - o;
        EXPECT_EQ(c.at(CX - 7, ya), mixc(mixc(sky, L, 120), L, 120));
        EXPECT_EQ(c.at(CX - 6, ya - 1), mixc(mixc(sky, L, 120), L, 120));
        EXPECT_EQ(c.at(CX + 7, yb), mixc(mixc(sky, D, 120), D, 120));
        EXPECT_EQ(c.at(CX + 6, yb - 1), mixc(mixc(sky, D, 120), D, 120));
        EXPECT_EQ(c.at(CX - 7, ya - 1), sky);
    }
    // Opaque: the arm pixel is the colour itself.
    Canvas c(60, 60, sky);
    hol_ghost(c.W.get(), CX, YB, 0, 255, 0);
    EXPECT_EQ(c.at(CX - 7, YB - 5), L);
}

TEST(GhostHem, TwoToFiveRowsAndRippling) {
    std::set<i32> lengths;
    bool moved = false;
    std::vector<i32> prev;
    std::vector<u32> body0;
    for (i32 i = 0; i < 60; i++) {
        Canvas c(60, 60, BG);
        c.W->t = i * 0.07;
        hol_ghost(c.W.get(), CX, YB, 4, 255, 0);
        std::vector<i32> now;
        for (i32 k = -5; k <= 5; k++) {
            i32 len = 0;
            while (YB + len < 60 && c.at(CX + k, YB + len) != BG) len++;
            EXPECT_GE(len, 2);
            EXPECT_LE(len, 5);
            EXPECT_EQ(c.at(CX + k, YB), k > 2 ? D : L);
            lengths.insert(len);
            now.push_back(len);
        }
        // The body between the arms never moves.
        std::vector<u32> body;
        for (i32 y = 0; y < YB; y++)
            for (i32 x = CX - 5; x <= CX + 5; x++) body.push_back(c.at(x, y));
        if (body0.empty()) body0 = body;
        EXPECT_EQ(body, body0);
        moved |= !prev.empty() && prev != now;
        prev = now;
    }
    // Five rows only where the sine reaches 1 exactly.
    for (i32 len : {2, 3, 4}) EXPECT_TRUE(lengths.count(len)) << len;
    EXPECT_TRUE(moved);
}

TEST(GhostScene, SizeBySlotParityFloatingAboveTheGround) {
    constexpr i32 SX = 50, G = 60;
    for (i32 k : {6, 7, -3}) {
        Canvas c(100, 80, BG);
        c.W->t = 0.4;
        const hol_slot s = slot(c.W.get(), PL_HOL_HALLOWEEN, k, 0.15f, 1, 3, SX, G);
        hol_props_halloween(c.W.get(), &s);
        const i32 n = (k & 1) ? 14 : 11;
        EXPECT_EQ(c.at(SX, G - 5 - n), 0xE2E4F2u) << k;
        EXPECT_TRUE(c.row_not(G - 6 - n, BG).empty());
        EXPECT_FALSE(c.row_not(G - 6, BG).empty());  // the body's last row
        for (i32 y = G; y < 80; y++) EXPECT_TRUE(c.row_not(y, BG).empty());
        EXPECT_EQ(c.equal(0x6A6AAAu).size(), 2u);
    }
}

TEST(GhostClip, WritesOnlyInsideTheCanvas) {
    for (i32 s : {0, 1})
        for (i32 a : {255, 120, 0})
            prop_test::expect_clipped([s, a](pl_world *W, i32 sx, i32 g) { hol_ghost(W, sx, g, sx & 7, a, s); });
}

}  // namespace

// The body's pixels against the per-pixel rule (lit top row and left edge,
// shaded right side and lower right, stored or mixed at the alpha) on a
// textured background, at every alpha kind, size, and cut by every canvas
// edge. The ghost stands on the canvas's bottom edge, so its hem falls
// below the canvas; the cells of its face and arms are not compared.
TEST(GhostBody, EveryPixelAsTheRuleAtAnyPlaceAndAlpha) {
    constexpr i32 CW = 23, CH = 17;
    auto texture = [](i32 x, i32 y) { return (u32)(x * 0x0B1F37u + y * 0x3A0917u) & 0xFFFFFFu; };
    // Sizes 0 .. 3 take kept rows, larger ones work theirs out.
    for (i32 s = 0; s <= 5; s++)
        for (i32 alpha : {0, 1, 120, 128, 129, 254, 255, 300, -5})
            for (i32 cx = -8; cx <= CW + 7; cx += 3)
                for (i32 cam_dy : {0, -4, 5}) {
                    const i32 n = 3 * s + 11, R = s + 5, m = R / 2;
                    const i32 ybot = CH - cam_dy;  // the hem's first row just below the canvas
                    Canvas c(CW, CH, 0);
                    for (i32 y = 0; y < CH; y++)
                        for (i32 x = 0; x < CW; x++) c.W->px[(size_t)y * CW + x] = texture(x, y);
                    c.W->cam_dy = cam_dy;
                    c.W->t = 0.7;
                    hol_ghost(c.W.get(), cx, ybot, 2, alpha, s);
                    const i32 top = ybot - n;
                    for (i32 y = 0; y < CH; y++)
                        for (i32 x = 0; x < CW; x++) {
                            const i32 j = y - cam_dy - top, k = x - cx;
                            u32 want = texture(x, y);
                            if (j >= 0 && j < n) {
                                const i32 e = j < R ? (i32)(sqrtf((f32)(j * (2 * R - j))) + 0.5f) : R;
                                const bool low = (f32)j / (f32)n > 0.3f;
                                if (k >= -e && k <= e) {
                                    u32 col = (k > e - 2 || (k > m && low)) ? D : L;
                                    if (j == 0 || k == -e) col = lerpc(col, 0xFFFFFFu, 0.5f);
                                    want = (u32)alpha >= 255u ? col : mixc(want, col, alpha);
                                }
                            }
                            // The face and arms lie on body rows too: skip their cells.
                            const bool face = (j >= R - 1 && j < R - 1 + s + 3 &&
                                               ((k >= -m - 1 && k <= -m) || (k >= m - 1 && k <= m))) ||
                                              (j >= 2 * s + 8 && j < 2 * s + 8 + (s | 2) && k >= -1 && k <= 1);
                            const bool arm = std::abs(k) >= R + 1;
                            if (face || arm) continue;
                            ASSERT_EQ(c.at(x, y), want) << "s" << s << " a" << alpha << " cx" << cx << " dy" << cam_dy
                                                        << " at " << x << "," << y;
                        }
                    EXPECT_TRUE(c.guards_intact());
                }
}

// The hem's pixels against the per-column rule (column k covers rows ybot
// .. ybot + len + 1, len = floor(1.5 sin(1.15k + 4t + phase) + 1.5), lit
// left of m + 1, stored or mixed at the alpha) on a textured background:
// the ghost's body sits just above the canvas, so the canvas holds the hem
// alone, cut by the side edges, at every alpha kind and size and at early
// and late clocks.
TEST(GhostHem, EveryPixelAsTheRuleAtAnyPlaceAlphaAndClock) {
    constexpr i32 CW = 21, CH = 8;
    auto texture = [](i32 x, i32 y) { return (u32)(x * 0x0B1F37u + y * 0x3A0917u) & 0xFFFFFFu; };
    for (i32 s = 0; s <= 3; s++)
        for (i32 alpha : {0, 1, 120, 128, 129, 254, 255, 300, -5})
            for (f64 t : {0.0, 0.7, 13.37, 4.0e5 + 0.3})
                for (i32 cx = -10; cx <= CW + 9; cx += 3)
                    for (i32 cam_dy : {0, -3, 2}) {
                        const i32 R = s + 5, m = R / 2, phase = cx & 7;
                        const i32 ybot = -cam_dy;  // the hem's first row on the canvas's top row
                        Canvas c(CW, CH, 0);
                        for (i32 y = 0; y < CH; y++)
                            for (i32 x = 0; x < CW; x++) c.W->px[(size_t)y * CW + x] = texture(x, y);
                        c.W->cam_dy = cam_dy;
                        c.W->t = t;
                        hol_ghost(c.W.get(), cx, ybot, phase, alpha, s);
                        const f32 tf = (f32)t;
                        for (i32 y = 0; y < CH; y++)
                            for (i32 x = 0; x < CW; x++) {
                                const i32 k = x - cx, r = y;  // row r of the hem
                                u32 want = texture(x, y);
                                if (k >= -R && k <= R) {
                                    const i32 len = (i32)floorf(
                                        sinf(1.15f * (f32)k + 4.0f * tf + (f32)phase) * 1.5f + 1.5f);
                                    if (r <= len + 1) {
                                        const u32 col = k > m ? D : L;
                                        want = (u32)alpha >= 255u ? col : mixc(want, col, alpha);
                                    }
                                }
                                ASSERT_EQ(c.at(x, y), want) << "s" << s << " a" << alpha << " t" << t << " cx" << cx
                                                            << " dy" << cam_dy << " at " << x << "," << y;
                            }
                        EXPECT_TRUE(c.guards_intact());
                    }
}

// The face's three dark rectangles against the rule: over the body's pixel,
// 0x20203A stored when alpha + 70 reaches 255 (compared unsigned, so a
// negative alpha stores too) and mixed at alpha + 70 below that; the eyes'
// top cells take their glint when the ghost is solid. At every alpha kind
// and size, cut by every canvas edge.
TEST(GhostFace, EveryPixelAsTheRuleAtAnyPlaceAndAlpha) {
    constexpr i32 CW = 19, CH = 13;
    auto texture = [](i32 x, i32 y) { return (u32)(x * 0x0B1F37u + y * 0x3A0917u) & 0xFFFFFFu; };
    for (i32 s = 0; s <= 3; s++)
        for (i32 alpha : {0, 1, 120, 128, 129, 184, 185, 254, 255, 300, -5})
            for (i32 cx = -6; cx <= CW + 5; cx += 2)
                for (i32 cam_dy : {0, -6, 5}) {
                    const i32 n = 3 * s + 11, R = s + 5, m = R / 2;
                    const i32 ybot = CH + 4 - cam_dy, top = ybot - n;
                    Canvas c(CW, CH, 0);
                    for (i32 y = 0; y < CH; y++)
                        for (i32 x = 0; x < CW; x++) c.W->px[(size_t)y * CW + x] = texture(x, y);
                    c.W->cam_dy = cam_dy;
                    c.W->t = 0.7;
                    hol_ghost(c.W.get(), cx, ybot, 2, alpha, s);
                    const bool solid = (u32)alpha >= 255u;
                    const i32 a2 = solid ? 255 : alpha + 70, ey = top + R - 1;
                    for (i32 y = 0; y < CH; y++)
                        for (i32 x = 0; x < CW; x++) {
                            const i32 j = y - cam_dy - top, k = x - cx, wy = y - cam_dy;
                            const bool eye = wy >= ey && wy < ey + s + 3 &&
                                             ((k >= -m - 1 && k <= -m) || (k >= m - 1 && k <= m));
                            const bool mouth = j >= 2 * s + 8 && j < 2 * s + 8 + (s | 2) && k >= -1 && k <= 1;
                            if (!eye && !mouth) continue;
                            const i32 e = j < R ? (i32)(sqrtf((f32)(j * (2 * R - j))) + 0.5f) : R;
                            const bool low = (f32)j / (f32)n > 0.3f;
                            u32 want = texture(x, y);
                            if (k >= -e && k <= e) {
                                u32 col = (k > e - 2 || (k > m && low)) ? D : L;
                                if (j == 0 || k == -e) col = lerpc(col, 0xFFFFFFu, 0.5f);
                                want = solid ? col : mixc(want, col, alpha);
                            }
                            want = (u32)a2 >= 255u ? 0x20203Au : mixc(want, 0x20203Au, a2);
                            if (solid && wy == ey && (k == -m - 1 || k == m - 1)) want = 0x6A6AAAu;
                            ASSERT_EQ(c.at(x, y), want) << "s" << s << " a" << alpha << " cx" << cx << " dy" << cam_dy
                                                        << " at " << x << "," << y;
                        }
                    EXPECT_TRUE(c.guards_intact());
                }
}
