// New Year props: the year board on both days, the Eve's clock hands, and
// the props by band.
#include "hol_fixture.h"

using namespace hol_test;

using HolNewYear = HolTest;

namespace {

constexpr i32 SX = 160, G = 150;

// Draws the prop of band u for a holiday and year at a calendar time.
void draw(pl_world *W, i32 hol, i32 year, f32 u, i32 hour = 21, i32 min = 0, i32 sec = 0) {
    W->holiday = hol;
    W->year = year;
    W->hour = hour;
    W->min = min;
    W->sec = sec;
    hol_slot s{};
    s.sx = SX;
    s.g = G;
    s.u = u;
    s.slot_key = 0x1234u;
    hol_props_newyear(W, &s);
}

}  // namespace

TEST_F(HolNewYear, BoardShowsTheComingYear) {
    draw(W, PL_HOL_NEW_YEAR, 2027, 0.85f);
    const std::vector<u32> day = snap(W);
    fill(W, BG);
    draw(W, PL_HOL_NEW_YEARS_EVE, 2026, 0.85f);
    EXPECT_EQ(snap(W), day);
    // The digits are "2027" in the 5 x 7 font at scale 2 from column -23.
    fill(W, 0);
    text57(W, SX - 23, G - 34, "2027", 2, 0xFFD23Fu);
    for (i32 y = G - 34; y <= G - 22; ++y)  // the glyphs' last row lies on the gold frame
        for (i32 x = SX - 23; x <= SX + 22; ++x)
            EXPECT_EQ(at(W, x, y) == 0xFFD23Fu, day[(size_t)y * W->w + x] == 0xFFD23Fu) << x << "," << y;
    // Another year draws other digits.
    fill(W, BG);
    draw(W, PL_HOL_NEW_YEAR, 2026, 0.85f);
    EXPECT_NE(snap(W), day);
}

TEST_F(HolNewYear, ClockHandsFollowTheLocalTime) {
    const i32 cy = G - 28;
    constexpr u32 HAND = 0x141E4Du, FACE = 0xF4F1E0u;
    struct Case {
        i32 hour, min, sec;
        i32 hx, hy, mx, my;  // the hands' ends relative to the centre
    };
    const Case cases[] = {
        {18, 0, 0, 0, 5, 0, -8},    // hour hand straight down, minute hand up
        {23, 59, 59, 0, -5, 0, -8}, // both almost straight up
        {15, 15, 0, 5, 0, 8, 0},    // quarter past three: both to the right
        {9, 45, 0, -5, 0, -8, 0},   // quarter to ten: hour hand a bit past nine
    };
    for (const Case &c : cases) {
        fill(W, BG);
        draw(W, PL_HOL_NEW_YEARS_EVE, 2026, 0.95f, c.hour, c.min, c.sec);
        EXPECT_EQ(at(W, SX + c.hx, cy + c.hy), HAND) << c.hour << ":" << c.min;
        EXPECT_EQ(at(W, SX + c.mx, cy + c.my), HAND) << c.hour << ":" << c.min;
        EXPECT_EQ(at(W, SX, cy), 0xFF4D7Au);
    }
    // At 18:00 nothing points up from the centre except the minute hand:
    // the pixel where the hour hand would end at noon is face.
    fill(W, BG);
    draw(W, PL_HOL_NEW_YEARS_EVE, 2026, 0.95f, 18, 0, 0);
    EXPECT_EQ(at(W, SX, cy - 5), HAND);  // the minute hand passes through
    EXPECT_EQ(at(W, SX - 1, cy + 5), FACE);
    EXPECT_EQ(at(W, SX + 1, cy + 5), FACE);
    // At 23:59:59 the lower half of the face is bare.
    fill(W, BG);
    draw(W, PL_HOL_NEW_YEARS_EVE, 2026, 0.95f, 23, 59, 59);
    for (i32 dy = 1; dy <= 5; ++dy) EXPECT_EQ(at(W, SX, cy + dy), FACE) << dy;
}

TEST_F(HolNewYear, PropsByBandAndDay) {
    struct Case {
        i32 hol;
        f32 u;
        i32 dx, dy;
        u32 col;
    };
    const Case cases[] = {
        {PL_HOL_NEW_YEAR, 0.0f, 0, -3, 0x8A5A2Bu},         // balloon stake
        {PL_HOL_NEW_YEAR, 0.26f, -1, -10, 0x1E6A3Au},      // champagne bottle
        {PL_HOL_NEW_YEAR, 0.44f, 0, -10, 0xC8D0E0u},       // streamer pole
        {PL_HOL_NEW_YEAR, 0.64f, -6, -11, 0xFFD23Fu},      // a hat's pompom top
        {PL_HOL_NEW_YEAR, 0.78f, -27, -5, 0x6B3E1Fu},      // board post
        {PL_HOL_NEW_YEAR, 0.95f, -27, -5, 0x6B3E1Fu},      // still the board on the Day
        {PL_HOL_NEW_YEARS_EVE, 0.89f, -27, -5, 0x6B3E1Fu}, // board on the Eve
        {PL_HOL_NEW_YEARS_EVE, 0.90f, 0, -5, 0x6B3E1Fu},   // the clock's post
    };
    for (const Case &c : cases) {
        fill(W, BG);
        draw(W, c.hol, 2026, c.u);
        EXPECT_EQ(at(W, SX + c.dx, G + c.dy), c.col) << c.hol << " " << c.u;
    }
    fill(W, BG);
    draw(W, PL_HOL_NEW_YEARS_EVE, 2026, 0.95f);
    EXPECT_EQ(at(W, SX - 27, G - 5), BG) << "a clock, not a board";
}

TEST_F(HolNewYear, ChampagnePopsByTheSlotKey) {
    // Keys differing only in bit 0 pop at different moments; bits 1 and 2
    // shift the phase by whole periods.
    auto cork_rows = [&](u32 key) {
        std::vector<i32> rows;
        for (i32 f = 0; f < 50; ++f) {
            W->t = 0.05 * f;
            fill(W, BG);
            hol_slot s = slot(SX, G, 0.30f, 0, key);
            W->holiday = PL_HOL_NEW_YEAR;
            hol_props_newyear(W, &s);
            i32 r = -1;
            for (i32 y = 0; y < G - 20; ++y)
                if (at(W, SX, y) == 0xFFD23Fu) r = y;
            rows.push_back(r);
        }
        return rows;
    };
    EXPECT_NE(cork_rows(0), cork_rows(1));
    EXPECT_EQ(cork_rows(0), cork_rows(2));
    EXPECT_EQ(cork_rows(1), cork_rows(7));
}

TEST_F(HolNewYear, BalloonStringsEndBelowTheirBalloons) {
    for (f64 t : {0.0, 1.0, 2.5}) {
        W->t = t;
        fill(W, BG);
        draw(W, PL_HOL_NEW_YEAR, 2027, 0.1f);
        // The last balloon, painted over the others, shows its string's end
        // six rows below its centre, leaning with the sway.
        const i32 j = 3;
        const i32 bx = SX - 10 + 5 * j + (i32)std::floor(1.5f * std::sin((f32)t + (f32)j));
        const i32 by = G - 26 - 6 * (j & 1);
        EXPECT_EQ(at(W, bx - 1, by - 2), 0xFFFFFFu) << t;  // highlight
        EXPECT_EQ(at(W, bx, by + 5), 0xE8ECF8u) << t;      // the body's lowest row
        EXPECT_EQ(at(W, bx, by + 6), 0x6A6A7Au) << t;      // the string's end
        EXPECT_EQ(at(W, bx + 5, by), BG) << t;             // (5/4)^2 > 1
    }
}
