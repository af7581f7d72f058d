// The New Year tower with its dropping ball.
#include <array>
#include <cmath>
#include <cstdio>

#include "compositor/cover.h"
#include "core/pl_draw.h"
#include "panels/panel_util.h"
#include "pl_comp.h"

void year_tower_ball(const pl_world *W, f32 *f, f32 *burst) {
    f32 fall = 0.0f, B = -1.0f;
    if (W->holiday == PL_HOL_NEW_YEAR) {
        f32 m = std::fmod((f32)W->t, 40.0f);
        if (m >= 38.0f) {
            fall = 1.0f;
            B = (m - 38.0f) / 2.0f;
            // The ring is gone from m = 39.8 on (B = 0.9); in single
            // precision (39.8f - 38) / 2 falls just below 0.9f, so that
            // point is set to 0.9 itself.
            if (m >= 39.8f && B < 0.9f) B = 0.9f;
        } else if (m >= 30.0f) {
            f32 p = (m - 30.0f) / 8.0f;
            fall = p * p * (3.0f - 2.0f * p);
        }
    } else if (W->holiday == PL_HOL_NEW_YEARS_EVE) {
        i32 L = day_left(W);
        if (L < 1) L = 1;
        if (L < 60) fall = 1.0f - (f32)L / 60.0f;
        if (L <= 3) B = (f32)(3 - L) / 3.0f;
    }
    if (f) *f = fall;
    if (burst) *burst = B;
}

namespace {

// The year tower's glowing ring (cells of the checker at squared distance
// 26..80) and its ball (squared distance up to 28), row by row as drawn.
struct tower_off {
    i32 dx, dy;
};
template <i32 R, i32 LO, i32 HI, bool CHECKER>
constexpr i32 tower_count() {
    i32 n = 0;
    for (i32 dy = -R; dy <= R; ++dy)
        for (i32 dx = -R; dx <= R; ++dx) {
            const i32 d2 = dx * dx + dy * dy;
            if (d2 >= LO && d2 <= HI && (!CHECKER || ((dx + dy) & 1) == 0)) n++;
        }
    return n;
}
template <i32 R, i32 LO, i32 HI, bool CHECKER, i32 N = tower_count<R, LO, HI, CHECKER>()>
constexpr std::array<tower_off, N> tower_offsets() {
    std::array<tower_off, N> a{};
    i32 n = 0;
    for (i32 dy = -R; dy <= R; ++dy)
        for (i32 dx = -R; dx <= R; ++dx) {
            const i32 d2 = dx * dx + dy * dy;
            if (d2 >= LO && d2 <= HI && (!CHECKER || ((dx + dy) & 1) == 0)) a[(size_t)n++] = {dx, dy};
        }
    return a;
}
constexpr auto TOWER_GLOW = tower_offsets<9, 26, 80, true>();
// The same ring row by row: on row dy its cells lie at m <= |dx| <= h,
// h the largest |dx| <= 9 with dx^2 + dy^2 <= 80 and m the smallest with
// dx^2 + dy^2 >= 26 (h < m for an empty row).
struct tower_ring_row {
    i32 m, h;
};
constexpr std::array<tower_ring_row, 19> make_tower_ring() {
    std::array<tower_ring_row, 19> a{};
    for (i32 dy = -9; dy <= 9; ++dy) {
        i32 m = 10, h = -1;
        for (i32 dx = 9; dx >= 0; --dx)
            if (dx * dx + dy * dy >= 26) m = dx;
        for (i32 dx = 0; dx <= 9; ++dx)
            if (dx * dx + dy * dy <= 80) h = dx;
        a[(size_t)(dy + 9)] = {m, h};
    }
    return a;
}
constexpr auto TOWER_RING = make_tower_ring();
// Every cell of the ring is one of its rows' runs, and no other.
constexpr bool tower_ring_matches() {
    i32 n = 0;
    for (i32 dy = -9; dy <= 9; ++dy) {
        const tower_ring_row r = TOWER_RING[(size_t)(dy + 9)];
        for (i32 dx = -9; dx <= 9; ++dx) {
            const i32 d2 = dx * dx + dy * dy, ax = dx < 0 ? -dx : dx;
            const bool in = d2 >= 26 && d2 <= 80, run = ax >= r.m && ax <= r.h;
            if (in != run) return false;
            if (in && ((dx + dy) & 1) == 0) n++;
        }
    }
    return n == (i32)TOWER_GLOW.size();
}
static_assert(tower_ring_matches());
constexpr auto TOWER_BALL = tower_offsets<5, 0, 28, false>();

// The ball's five colours (grid, tile, and the three sparkles) shaded by
// mulc(c, 1.08 - 0.0075 d2) for each squared distance d2.
struct tower_tones {
    u32 c[5][29];
};
const tower_tones &ball_tones() {
    static const tower_tones T = [] {
        constexpr u32 BASE[5] = {0x8890B8u, 0xE8ECF8u, 0xFFFFFFu, 0xFFB0E8u, 0xA8F0FFu};
        tower_tones t{};
        for (i32 k = 0; k < 5; k++)
            for (i32 d2 = 0; d2 <= 28; d2++) t.c[k][d2] = mulc(BASE[k], 1.08f - 0.0075f * (f32)d2);
        return t;
    }();
    return T;
}

}  // namespace

void draw_year_tower(pl_world *W) {
    f32 tf = (f32)W->t;
    i32 tx = (i32)(0.9f * (f32)W->w);
    i32 th = (i32)(0.46f * (f32)W->ground_y);
    i32 top = W->ground_y - th;

    // The body down to the ground: the rows the later layers cover in all
    // its columns are left to them.
    i32 body_h = th;
    if (const pl_cover *cv = frame_cover(W, COVER_GROUND)) {
        int64_t low = -1;  // the lowest cover row over the body's columns on the canvas
        for (int64_t x = (int64_t)tx - 10; x <= (int64_t)tx + 10; ++x)
            if (x >= 0 && x < cv->n && cv->row[x] > low) low = cv->row[x];
        const int64_t keep = low - ((int64_t)top + W->cam_dy);  // rows above it
        if (low >= 0 && keep < body_h) body_h = keep < 0 ? 0 : (i32)keep;
    }
    R(W, tx - 10, top, 21, body_h, 0x1B2252u);
    R(W, tx - 10, top, 21, 1, 0x4A5A9Au);
    R(W, tx - 10, top, 1, body_h, 0x33407Eu);
    R(W, tx + 10, top, 1, body_h, 0x10163Au);

    // Windows: five in eight lit, mostly warm; fixed by the canvas size.
    static constexpr i32 WIN_DX[4] = {-7, -3, 1, 5};
    for (i32 wy = top + 14; wy < W->ground_y - 4; wy += 5)
        for (i32 j = 0; j < 4; ++j) {
            i32 wx = tx + WIN_DX[j];
            u32 k = lowbias32(((u32)(13 * wx + wy) * PL_G) ^ 0x40E242F8u);
            if ((k & 7u) > 4u) continue;
            R(W, wx, wy, 2, 3, (k & 0x30u) == 0 ? 0xFFE9A0u : 0xBFD0FFu);
        }

    // The year display; on New Year's Eve it already shows the coming year.
    R(W, tx - 13, top + 2, 27, 11, 0x0A0F1Eu);
    R(W, tx - 12, top + 3, 25, 9, 0x2A3166u);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%lld", (long long)W->year + (W->holiday == PL_HOL_NEW_YEARS_EVE ? 1 : 0));
    text57(W, tx - 11, top + 4, buf, 1, (sat_i64(2.0f * tf) & 1) == 0 ? 0xFFF3C2u : 0xFFD23Fu);

    R(W, tx, top - 24, 1, 24, 0xC8D0E0u);
    R(W, tx - 1, top - 24, 3, 1, 0xFFFFFFu);
    pset(W, tx, top - 25, 0xFF4D6Du);

    f32 f, B;
    year_tower_ball(W, &f, &B);
    i32 y0 = top - 19, y1 = top - 4;
    i32 by = (i32)((f32)y0 + (f32)(y1 - y0) * f);

    i32 ga = (i32)(34.0f + 30.0f * (0.5f + 0.5f * std::sin(5.0f * tf)));
    // The ring's checkered cells (dx + dy even) row by row, each row's two
    // runs (one where it has no hole) blended four cells at a time; below
    // a full alpha mixc is blendc.
    for (i32 dy = -9; dy <= 9; ++dy) {
        const tower_ring_row r = TOWER_RING[(size_t)(dy + 9)];
        const int64_t sy = (int64_t)by + dy + W->cam_dy;
        if (r.h < r.m || sy < 0 || sy >= W->h) continue;
        u32 *const row = W->px + sy * W->w;
        const int64_t ref = (int64_t)tx + dy;
        if (r.m == 0) {
            panel_util::blend_every_other(row, W->w, (int64_t)tx - r.h, (int64_t)tx + r.h, ref, 0xFFE9A0u, ga);
        } else {
            panel_util::blend_every_other(row, W->w, (int64_t)tx - r.h, (int64_t)tx - r.m, ref, 0xFFE9A0u, ga);
            panel_util::blend_every_other(row, W->w, (int64_t)tx + r.m, (int64_t)tx + r.h, ref, 0xFFE9A0u, ga);
        }
    }

    // The ball's cells in the same order, each tone looked up by colour and
    // distance.
    u32 K = lowbias32((u32)sat_i64(6.0f * tf) + 0x7F4A7C15u);
    const tower_tones &T = ball_tones();
    for (const tower_off &o : TOWER_BALL) {
        const i32 dx = o.dx, dy = o.dy;
        i32 ci = ((dx + 8) % 3 == 0 || (dy + 8) % 3 == 0) ? 0 : 1;
        u32 sp = lowbias32(((u32)((dy + 8) + 7 * (dx + 8)) * PL_G) ^ K) & 15u;
        if (sp <= 2u)
            ci = 2;
        else if (sp == 3u)
            ci = 3;
        else if (sp == 4u)
            ci = 4;
        pset(W, tx + dx, by + dy, T.c[ci][dx * dx + dy * dy]);
    }

    if (B >= 0.0f && B < 0.9f) {
        f32 D = 6.0f + 26.0f * B;
        u32 c = lerpc(0xFFFFFFu, 0xFFD23Fu, B);
        for (i32 i = 0; i < 18; ++i) {
            f32 ang = 0.349f * (f32)i;
            pset(W, tx + (i32)(std::cos(ang) * D), by + (i32)(std::sin(ang) * D * 0.8f), c);
        }
    }
}
