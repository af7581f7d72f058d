// New Year's Day and Eve: balloons, champagne, streamers, party hats, the
// year board and, on the Eve, clocks showing the local time.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "holidays/pl_hol.h"

namespace {

enum hp_ny : i32 {
    HP_NY_BALLOONS = 0,
    HP_NY_CHAMPAGNE = 1,
    HP_NY_STREAMERS = 2,
    HP_NY_HATS = 3,
    HP_NY_YEAR_SIGN = 4,
    HP_NYE_CLOCK = 5,
};

namespace draw_holiday_ground_t {
constexpr u32 BC[4] = {0xFFD23Fu, 0xC8D0E0u, 0xFFD23Fu, 0xE8ECF8u};  // balloons
constexpr u32 HC[3] = {0xFF4D7Au, 0x4FA6F5u, 0xFFD23Fu};              // hats
}  // namespace draw_holiday_ground_t
constexpr u32 GOLD = 0xFFD23Fu;

// Half-width of the balloon's row dy = -6..6: the largest |dx| <= 6 with
// (dx/4)^2 + (dy/5)^2 <= 1 in single precision, -1 for an empty row. Along a
// row the test only grows with |dx|, so each row is one run.
struct balloon_rows {
    i32 half[13];
};
constexpr balloon_rows make_balloon_rows() {
    balloon_rows b{};
    for (i32 dy = -6; dy <= 6; dy++) {
        b.half[dy + 6] = -1;
        for (i32 dx = 0; dx <= 6; dx++) {
            const f32 ex = (f32)dx / 4.0f, ey = (f32)dy / 5.0f;
            if (ex * ex + ey * ey <= 1.0f) b.half[dy + 6] = dx;
        }
    }
    return b;
}
constexpr balloon_rows BALLOON = make_balloon_rows();

// Half-widths of the rows dy = -r..r of the disc dx^2 + dy^2 <= lim with
// |dx| <= r: the largest such |dx|, -1 for an empty row.
template <i32 RAD>
struct disc_rows {
    i32 half[2 * RAD + 1];
};
template <i32 RAD>
constexpr disc_rows<RAD> make_disc_rows(i32 lim) {
    disc_rows<RAD> d{};
    for (i32 dy = -RAD; dy <= RAD; dy++) {
        d.half[dy + RAD] = -1;
        for (i32 dx = 0; dx <= RAD; dx++)
            if (dx * dx + dy * dy <= lim) d.half[dy + RAD] = dx;
    }
    return d;
}
constexpr disc_rows<13> CLOCK_RIM = make_disc_rows<13>(175);
constexpr disc_rows<11> CLOCK_FACE = make_disc_rows<11>(126);

// The clock's hour marks k = 0..11 relative to its centre:
// (lroundf(9 sin(0.5236k)), -lroundf(9 cos(0.5236k))), fixed for every frame.
constexpr i32 CLOCK_MARK[12][2] = {{0, -9}, {5, -8}, {8, -4},  {9, 0},  {8, 5},   {4, 8},
                                   {0, 9},  {-5, 8}, {-8, 4}, {-9, 0}, {-8, -5}, {-4, -8}};

i32 ny_pick(f32 u, bool eve) {
    if (u < 0.26f) return HP_NY_BALLOONS;
    if (u < 0.44f) return HP_NY_CHAMPAGNE;
    if (u < 0.64f) return HP_NY_STREAMERS;
    if (u < 0.78f) return HP_NY_HATS;
    if (u < 0.90f || !eve) return HP_NY_YEAR_SIGN;
    return HP_NYE_CLOCK;
}

void balloons(pl_world *W, i32 sx, i32 g, f32 t) {
    R(W, sx, g - 6, 1, 6, 0x8A5A2Bu);
    for (i32 j = 0; j < 4; j++) {
        const i32 sj = (i32)std::floor(1.5f * std::sin(t + (f32)j));
        const i32 bx = sx - 10 + 5 * j + sj;
        const i32 by = g - 26 - 6 * (j & 1);
        hol_line(W, sx, g - 6, bx, by + 6, 0x6A6A7Au);
        for (i32 dy = -6; dy <= 6; dy++) {
            const i32 m = BALLOON.half[dy + 6];
            if (m >= 0) R(W, bx - m, by + dy, 2 * m + 1, 1, draw_holiday_ground_t::BC[j]);
        }
        pset(W, bx - 1, by - 2, 0xFFFFFFu);
        pset(W, bx + 2, by + 1, mulc(draw_holiday_ground_t::BC[j], 0.75f));
        if (std::sin(3.0f * t + 1.6f * (f32)j) > 0.8f) pset(W, bx + 2, by - 3, 0xFFFFFFu);
    }
}

void champagne(pl_world *W, i32 sx, i32 g, f32 t, u32 slot_key) {
    R(W, sx - 2, g - 14, 5, 14, 0x1E6A3Au);
    R(W, sx - 2, g - 14, 1, 14, 0x3AA85Au);
    R(W, sx - 1, g - 18, 3, 4, 0x1E6A3Au);
    R(W, sx - 1, g - 19, 3, 1, GOLD);
    R(W, sx - 2, g - 8, 5, 4, 0xFFF3C2u);
    const f32 p = std::fmod(0.8f * t + (f32)(slot_key & 7u), 2.0f);
    if (p < 0.7f) {
        pset(W, sx, g - 21 - (i32)(22.0f * p), GOLD);
        const i32 q = (i32)(12.0f * p);
        pset(W, sx - 2, g - 22 - q, 0xFFFFFFu);
        pset(W, sx - 1, g - 23 - q, 0xFFFFFFu);
        pset(W, sx, g - 22 - q, 0xFFFFFFu);
        pset(W, sx + 1, g - 23 - q, 0xFFFFFFu);
        pset(W, sx + 2, g - 22 - q, 0xFFFFFFu);
    }
    for (i32 n = 0; n < 2; n++) {
        const i32 L = sx + 7 + 7 * n;
        R(W, L + 1, g - 10, 4, 5, 0xE8F4FFu);
        R(W, L + 2, g - 5, 2, 4, 0xD0E0F0u);
        R(W, L, g - 1, 6, 1, 0xE8F4FFu);
        R(W, L + 2, g - 9, 2, 3, GOLD);
    }
}

void streamers(pl_world *W, i32 sx, i32 g, f32 t) {
    R(W, sx, g - 30, 2, 30, 0xC8D0E0u);
    R(W, sx - 1, g - 33, 3, 1, GOLD);
    R(W, sx - 2, g - 32, 5, 3, GOLD);
    R(W, sx - 1, g - 29, 3, 1, GOLD);
    constexpr u32 COL[3] = {0xFF4D7Au, 0x7DF9FFu, GOLD};
    constexpr i32 OFF[3] = {-2, 1, 4};
    constexpr f32 PH[3] = {0.0f, 2.1f, 4.2f};
    for (i32 j = 0; j < 20; j++)
        for (i32 n = 0; n < 3; n++) {
            const i32 a = (i32)((1.0f + 0.25f * (f32)j) * std::sin(2.5f * t + 0.5f * (f32)j + PH[n]));
            pset(W, sx + OFF[n] + a, g - 30 + j, COL[n]);
        }
}

void hats(pl_world *W, i32 sx, i32 g) {
    for (i32 m = 0; m < 3; m++) {
        for (i32 r = 0; r <= 8; r++) {
            const i32 left = -7 + 8 * m + r / 3 - (8 - r) / 3;
            const i32 wd = std::min(5, r / 2 + 2);
            R(W, sx + left, g - 1 - r, wd, 1, (r & 2) ? 0xFFFFFFu : draw_holiday_ground_t::HC[m]);
        }
        const i32 c = sx - 6 + 8 * m;
        pset(W, c, g - 11, GOLD);
        R(W, c - 1, g - 10, 3, 1, GOLD);
        pset(W, c, g - 9, GOLD);
    }
}

void year_sign(pl_world *W, i32 sx, i32 g, f32 t, bool eve) {
    R(W, sx - 27, g - 24, 2, 24, 0x6B3E1Fu);
    R(W, sx + 25, g - 24, 2, 24, 0x6B3E1Fu);
    // The gold board and its dark face: the gold only where the face
    // leaves it (two rows above and below, two columns each side).
    R(W, sx - 29, g - 38, 58, 2, GOLD);
    R(W, sx - 29, g - 21, 58, 2, GOLD);
    R(W, sx - 29, g - 36, 2, 15, GOLD);
    R(W, sx + 27, g - 36, 2, 15, GOLD);
    R(W, sx - 27, g - 36, 54, 15, 0x141E4Du);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%lld", (long long)W->year + (eve ? 1 : 0));
    text57(W, sx - 23, g - 34, buf, 2, GOLD);
    const i64 step = sat_i64(3.0f * t);
    for (i32 k = 0; k <= 14; k++) pset(W, sx - 29 + 4 * k, g - 38, ((step + k) & 1) ? 0xFFFFFFu : 0xFF4D7Au);
}

void nye_clock(pl_world *W, i32 sx, i32 g) {
    const i32 cy = g - 28;
    R(W, sx - 1, g - 16, 3, 16, 0x6B3E1Fu);
    // The gold rim (dx^2 + dy^2 <= 175) and the face over it
    // (dx^2 + dy^2 <= 126): each row's runs, the rim only where the face
    // leaves it.
    for (i32 dy = -13; dy <= 13; dy++) {
        const i32 ho = CLOCK_RIM.half[dy + 13], hi = dy >= -11 && dy <= 11 ? CLOCK_FACE.half[dy + 11] : -1;
        if (hi < 0) {
            if (ho >= 0) R(W, sx - ho, cy + dy, 2 * ho + 1, 1, GOLD);
            continue;
        }
        if (ho > hi) {
            R(W, sx - ho, cy + dy, ho - hi, 1, GOLD);
            R(W, sx + hi + 1, cy + dy, ho - hi, 1, GOLD);
        }
        R(W, sx - hi, cy + dy, 2 * hi + 1, 1, 0xF4F1E0u);
    }
    for (i32 k = 0; k < 12; k++) {
        const i32 n = k % 3 == 0 ? 2 : 1;
        R(W, sx + CLOCK_MARK[k][0], cy + CLOCK_MARK[k][1], n, n, 0x2A3166u);
    }
    const f32 H = ((f32)W->min / 60.0f + (f32)(W->hour % 12)) / 12.0f * 6.2832f;
    const f32 M = ((f32)W->sec / 60.0f + (f32)W->min) / 60.0f * 6.2832f;
    hol_line(W, sx, cy, sx + (i32)std::lround(5.0f * std::sin(H)), cy - (i32)std::lround(5.0f * std::cos(H)), 0x141E4Du);
    hol_line(W, sx, cy, sx + (i32)std::lround(8.0f * std::sin(M)), cy - (i32)std::lround(8.0f * std::cos(M)), 0x141E4Du);
    pset(W, sx, cy, 0xFF4D7Au);
}

}  // namespace

void hol_props_newyear(pl_world *W, const hol_slot *s) {
    const bool eve = W->holiday == PL_HOL_NEW_YEARS_EVE;
    const f32 t = (f32)W->t;
    switch (ny_pick(s->u, eve)) {
        case HP_NY_BALLOONS: balloons(W, s->sx, s->g, t); break;
        case HP_NY_CHAMPAGNE: champagne(W, s->sx, s->g, t, s->slot_key); break;
        case HP_NY_STREAMERS: streamers(W, s->sx, s->g, t); break;
        case HP_NY_HATS: hats(W, s->sx, s->g); break;
        case HP_NY_YEAR_SIGN: year_sign(W, s->sx, s->g, t, eve); break;
        default: nye_clock(W, s->sx, s->g); break;
    }
}
