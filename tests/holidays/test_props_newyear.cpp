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

namespace {

// The balloons and the clock written straight from their descriptions,
// every shape tested cell by cell and every angle taken as it stands.
void ref_balloons(pl_world *W, i32 sx, i32 g) {
    const f32 t = (f32)W->t;
    const u32 BC[4] = {0xFFD23Fu, 0xC8D0E0u, 0xFFD23Fu, 0xE8ECF8u};
    R(W, sx, g - 6, 1, 6, 0x8A5A2Bu);
    for (i32 j = 0; j < 4; ++j) {
        const i32 bx = sx - 10 + 5 * j + (i32)std::floor(1.5f * std::sin(t + (f32)j));
        const i32 by = g - 26 - 6 * (j & 1);
        hol_line(W, sx, g - 6, bx, by + 6, 0x6A6A7Au);
        for (i32 dy = -6; dy <= 6; ++dy)
            for (i32 dx = -6; dx <= 6; ++dx) {
                const f32 a = (f32)dx / 4.0f, b = (f32)dy / 5.0f;
                if (a * a + b * b <= 1.0f) pset(W, bx + dx, by + dy, BC[j]);
            }
        pset(W, bx - 1, by - 2, 0xFFFFFFu);
        pset(W, bx + 2, by + 1, mulc(BC[j], 0.75f));
        if (std::sin(3.0f * t + 1.6f * (f32)j) > 0.8f) pset(W, bx + 2, by - 3, 0xFFFFFFu);
    }
}

void ref_clock(pl_world *W, i32 sx, i32 g) {
    const i32 cy = g - 28;
    R(W, sx - 1, g - 16, 3, 16, 0x6B3E1Fu);
    for (i32 dy = -13; dy <= 13; ++dy)
        for (i32 dx = -13; dx <= 13; ++dx)
            if (dx * dx + dy * dy <= 175) pset(W, sx + dx, cy + dy, 0xFFD23Fu);
    for (i32 dy = -11; dy <= 11; ++dy)
        for (i32 dx = -11; dx <= 11; ++dx)
            if (dx * dx + dy * dy <= 126) pset(W, sx + dx, cy + dy, 0xF4F1E0u);
    for (i32 k = 0; k < 12; ++k) {
        const i32 x = sx + (i32)lroundf(9.0f * sinf(0.5236f * (f32)k));
        const i32 y = cy - (i32)lroundf(9.0f * cosf(0.5236f * (f32)k));
        if (k % 3 == 0)
            R(W, x, y, 2, 2, 0x2A3166u);
        else
            pset(W, x, y, 0x2A3166u);
    }
    const f32 H = ((f32)W->min / 60.0f + (f32)(W->hour % 12)) / 12.0f * 6.2832f;
    const f32 M = ((f32)W->sec / 60.0f + (f32)W->min) / 60.0f * 6.2832f;
    hol_line(W, sx, cy, sx + (i32)lroundf(5.0f * sinf(H)), cy - (i32)lroundf(5.0f * cosf(H)), 0x141E4Du);
    hol_line(W, sx, cy, sx + (i32)lroundf(8.0f * sinf(M)), cy - (i32)lroundf(8.0f * cosf(M)), 0x141E4Du);
    pset(W, sx, cy, 0xFF4D7Au);
}

}  // namespace

TEST_F(HolNewYear, BalloonsAndClockMatchTheirFormulas) {
    struct Case {
        f32 u;
        void (*ref)(pl_world *, i32, i32);
    };
    const i32 anchors[][2] = {{SX, G}, {2, 30}, {318, 190}, {-8, 12}};
    for (const Case c : {Case{0.1f, ref_balloons}, Case{0.95f, ref_clock}})
        for (const auto &a : anchors)
            for (i32 f = 0; f < 60; ++f) {
                W->t = 0.29 * f;
                W->cam_dy = f % 3 == 0 ? 0 : (f % 3 == 1 ? -11 : 17);
                fill(W, BG);
                W->hour = f % 24;
                W->min = (7 * f) % 60;
                W->sec = (13 * f) % 60;
                c.ref(W, a[0], a[1]);
                const std::vector<u32> want = snap(W);
                fill(W, BG);
                W->holiday = PL_HOL_NEW_YEARS_EVE;
                hol_slot s{};
                s.sx = a[0];
                s.g = a[1];
                s.u = c.u;
                hol_props_newyear(W, &s);
                ASSERT_EQ(snap(W), want) << c.u << " at " << a[0] << "," << a[1] << " frame " << f;
            }
}
