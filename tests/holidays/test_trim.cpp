// Panel trim and micro hearts: the trim stays outside the board, and its
// bulbs, pennants, twinkles and spider follow their tables.
#include <random>

#include "hol_fixture.h"

using namespace hol_test;

using HolTrim = HolTest;

// The fixed seed makes 120 random boxes, 8 .. 97 wide and 6 .. 45 tall, placed from -20 and -10 so
// that many cross the canvas edges. Each is decorated for every holiday 0 .. 10, over a board
// painted green so that any trim pixel inside it shows.
TEST_F(HolTrim, NeverPaintsInsideTheBoard) {
    std::mt19937 rng(42);
    for (i32 n = 0; n < 120; ++n) {
        const i32 bw = 8 + (i32)(rng() % 90), bh = 6 + (i32)(rng() % 40);
        const i32 x = -20 + (i32)(rng() % 330), y = -10 + (i32)(rng() % 200);
        // Now and then a clock late in the long run.
        W->t = n % 10 == 0 ? 1e12 + (f64)n : (f64)(rng() % 100000) / 997.0;
        for (i32 hol = 0; hol <= 10; ++hol) {
            W->holiday = hol;
            fill(W, BG);
            // Mark the board so that any write over it shows.
            for (i32 yy = std::max(y, 0); yy < std::min(y + bh, W->h); ++yy)
                for (i32 xx = std::max(x, 0); xx < std::min(x + bw, W->w); ++xx) W->px[(size_t)yy * W->w + xx] = 0x00FF00u;
            hol_decorate_sign(W, x, y, bw, bh);
            for (i32 yy = std::max(y, 0); yy < std::min(y + bh, W->h); ++yy)
                for (i32 xx = std::max(x, 0); xx < std::min(x + bw, W->w); ++xx)
                    ASSERT_EQ(at(W, xx, yy), 0x00FF00u) << "holiday " << hol << " box " << x << "," << y << " " << bw
                                                       << "x" << bh;
            // Holidays 0 and 10 must leave the whole canvas as board or background: they add no
            // trim.
            if (hol == 0 || hol == 10) {
                i64 outside = (i64)W->w * W->h - count(W, 0x00FF00u) - count(W, BG);
                EXPECT_EQ(outside, 0) << hol;
            }
        }
    }
}

TEST_F(HolTrim, ChristmasBulbs) {
    W->holiday = PL_HOL_XMAS;
    W->t = 0.0;
    const i32 x = 100, y = 80;
    hol_decorate_sign(W, x, y, 40, 20);
    // Nine bulbs at off = 0 .. 40; the first lies under the left holly.
    const u32 want[9] = {0xFF4D6Du, 0xFF4D6Du, 0xFFD23Fu, 0xFF8A2Au, 0xFFFFFFu,
                         0x7DF9FFu, 0xFF4D6Du, 0xFFD23Fu, 0xFF8A2Au};
    // The first bulb, at x - 2, shows holly green, not its own colour.
    EXPECT_EQ(at(W, x - 2, y - 3), 0x1E8A3Au);
    // Bulb b sits at x + 5b - 2 on row y - 3, and its green cap sits two columns right on row y -
    // 4.
    for (i32 b = 1; b < 9; ++b) EXPECT_EQ(at(W, x + 5 * b - 2, y - 3), want[b]) << b;
    EXPECT_EQ(at(W, x + 5 * 9 - 2, y - 3), BG);  // off = 45 is beyond the string
    for (i32 b = 1; b < 9; ++b) EXPECT_EQ(at(W, x + 5 * b, y - 4), 0x1E8A3Au) << b;
    // Berries above the holly at both corners.
    EXPECT_EQ(at(W, x - 2, y - 4), 0xE8302Au);
    EXPECT_EQ(at(W, x + 41, y - 4), 0xE8302Au);
    EXPECT_EQ(at(W, x + 40, y - 2), 0x1E8A3Au);
    // Half a second later every bulb takes the next colour.
    fill(W, BG);
    W->t = 0.5;
    hol_decorate_sign(W, x, y, 40, 20);
    // Bulb 1 now shows want[2], the colour bulb 2 had at t = 0.
    EXPECT_EQ(at(W, x + 5 - 2, y - 3), 0xFFD23Fu);
}

TEST_F(HolTrim, VeteransPennants) {
    W->holiday = PL_HOL_VETERANS;
    const i32 x = 100, y = 80;
    hol_decorate_sign(W, x, y, 40, 20);
    const u32 cols[3] = {0xD6283Au, 0xFFFFFFu, 0x23408Eu};
    for (i32 p = 0; p < 10; ++p) {
        // Pennant p starts at x + 4p and takes red, white and blue in turn. Its checked pixels are
        // +0 on y - 4, +2 on y - 3 and +1 on y - 2, while column +3 stays empty.
        EXPECT_EQ(at(W, x + 4 * p, y - 4), cols[p % 3]) << p;
        EXPECT_EQ(at(W, x + 4 * p + 2, y - 3), cols[p % 3]) << p;
        EXPECT_EQ(at(W, x + 4 * p + 1, y - 2), cols[p % 3]) << p;
        EXPECT_EQ(at(W, x + 4 * p + 3, y - 4), BG) << p;
    }
    // There is no eleventh pennant past the 40-column board.
    EXPECT_EQ(at(W, x + 40, y - 4), BG);
}

TEST_F(HolTrim, NewYearTwinkles) {
    const i32 x = 100, y = 80;
    struct Case {
        f64 t;
        i32 lit;  // the first `lit` sparks are on, the rest off
    };
    // At t = 0 no spark is lit and at t = 0.3 the first four are; both New Year holidays must
    // match.
    for (const Case c : {Case{0.0, 0}, Case{0.3, 4}}) {
        for (i32 hol : {PL_HOL_NEW_YEAR, PL_HOL_NEW_YEARS_EVE}) {
            W->holiday = hol;
            W->t = c.t;
            fill(W, BG);
            hol_decorate_sign(W, x, y, 40, 20);
            for (i32 s = 0; s < 7; ++s) {
                const bool on = at(W, x + 6 * s, y - 3) == 0xFFD23Fu;
                EXPECT_EQ(on, s < c.lit) << c.t << " spark " << s;
                // A lit spark at x + 6s also shows white three columns right and two rows up; an
                // unlit one shows neither.
                EXPECT_EQ(at(W, x + 6 * s + 3, y - 5) == 0xFFFFFFu, on);
            }
        }
    }
}

TEST_F(HolTrim, SpiderDrop) {
    W->holiday = PL_HOL_HALLOWEEN;
    W->t = 0.0;
    struct Case {
        i32 x, thread;
    };
    // Moving the box one column changes the thread from 6 pixels to 5, counted in column cx below
    // the board.
    for (const Case c : {Case{60, 6}, Case{61, 5}}) {
        fill(W, BG);
        const i32 y = 40, w = 40, h = 20, cx = c.x + w / 2;
        hol_decorate_sign(W, c.x, y, w, h);
        i32 n = 0;
        for (i32 r = y + h; r < y + h + 20; ++r) n += at(W, cx, r) == 0xB8B0C8u;
        EXPECT_EQ(n, c.thread) << c.x;
        // m is 1 for the longer thread, which moves every body pixel one row down.
        const i32 m = c.thread - 5;
        EXPECT_EQ(at(W, cx, y + h + m + 6), 0xE02020u);  // the eye
        EXPECT_EQ(at(W, cx - 1, y + h + m + 6), 0x16101Eu);
        EXPECT_EQ(at(W, cx - 2, y + h + m + 7), 0x16101Eu);
        EXPECT_EQ(at(W, cx + 2, y + h + m + 5), 0x16101Eu);
    }
}

TEST_F(HolTrim, LanternsAndHeartsBesideTheTopCorners) {
    const i32 x = 100, y = 80, w = 40;
    W->holiday = PL_HOL_LUNAR_NEW_YEAR;
    hol_decorate_sign(W, x, y, w, 20);
    EXPECT_EQ(at(W, x - 7, y + 2), 0xE74F47u);  // top row y - 4, glow 6 below
    EXPECT_EQ(at(W, x + w + 8, y + 2), 0xE74F47u);
    EXPECT_EQ(at(W, x - 7, y - 5), 0xFFD23Fu);  // the still string
    EXPECT_EQ(at(W, x - 8, y - 5), BG);
    fill(W, BG);
    W->holiday = PL_HOL_VALENTINE;
    hol_decorate_sign(W, x, y, w, 20);
    EXPECT_EQ(at(W, x - 4, y - 5), 0xFF9DB5u);      // left heart's highlight
    EXPECT_EQ(at(W, x - 3, y - 1), 0xFF3B6Bu);      // its tip
    // The right heart's highlight is its colour blended halfway to white.
    EXPECT_EQ(at(W, x + w + 2, y - 5), lerpc(0xFF7AA8u, 0xFFFFFFu, 0.5f));
}

TEST_F(HolTrim, MicroHearts) {
    // Big: a 5 x 5 heart with a highlight halfway to white at (1, 0).
    const char *BIG[5] = {"Xh.XX", "XXXXX", "XXXXX", ".XXX.", "..X.."};
    const char *SMALL[3] = {"X.X", "XXX", ".X."};
    struct Case {
        u32 col, hi;
    };
    // For black the highlight is 0x808080, and for 0xFF3B6B it is 0xFF9DB5. Each heart is checked
    // over a one-pixel border, so nothing may be drawn around it.
    for (const Case c : {Case{0x000000u, 0x808080u}, Case{0xFF3B6Bu, 0xFF9DB5u}}) {
        fill(W, BG);
        // A last argument of 1 draws the 5 x 5 heart; 0 draws the 3 x 3 one.
        hol_micro_heart(W, 10, 20, c.col, 1);
        for (i32 r = -1; r <= 5; ++r)
            for (i32 q = -1; q <= 5; ++q) {
                const char m = (r >= 0 && r < 5 && q >= 0 && q < 5) ? BIG[r][q] : '.';
                const u32 want = m == 'X' ? c.col : m == 'h' ? c.hi : BG;
                EXPECT_EQ(at(W, 10 + q, 20 + r), want) << r << "," << q;
            }
        fill(W, BG);
        hol_micro_heart(W, 10, 20, c.col, 0);
        for (i32 r = -1; r <= 3; ++r)
            for (i32 q = -1; q <= 3; ++q) {
                const char m = (r >= 0 && r < 3 && q >= 0 && q < 3) ? SMALL[r][q] : '.';
                EXPECT_EQ(at(W, 10 + q, 20 + r), m == 'X' ? c.col : BG) << r << "," << q;
            }
    }
}
