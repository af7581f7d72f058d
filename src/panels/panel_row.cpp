// The sky row of panels and the satellite row above it. One panel stands in
// every 250-px slot of the world; the slot's hash picks where it floats and
// what carries it (a sign on posts, a blimp, balloons, a drone, birds, or at
// Christmas a sleigh). When the camera pans far up a second row of
// satellites, one per 380 px, comes into view. Nothing is kept between
// frames: every slot is recomputed from the seed, the slot index, the
// holiday and the weather flag.
//
// The kind, ink and date-style rules here are shared with the rows below
// the surface.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cmath>
#include <initializer_list>

#include "backdrop/pl_backdrop.h"
#include "core/pl_draw.h"
#include "holidays/pl_holidays.h"
#include "panels/panel_util.h"
#include "panels/pl_panels.h"

namespace {

constexpr i32 SEQ[4] = {PL_PANEL_CLOCK, PL_PANEL_DATE, PL_PANEL_CLOCK, PL_PANEL_WEATHER};
namespace ink_pick_t {
constexpr i32 ST[4] = {5, 7, 11, 13};  // ink strides, all prime to 24
}

constexpr i64 SLOT_PITCH = 250, SLOT_MARGIN = 220;
constexpr i64 SAT_PITCH = 380, SAT_MARGIN = 260;

// Sky row salts.
constexpr u32 SKY_POS = 0x1AF0u, SKY_INK_A = 0xAB10u, SKY_INK_B = 0xB1D2u, SKY_DATE = 0x716Eu;
constexpr i32 SKY_SHIFT = 9;
// Satellite row salts.
constexpr u32 SAT_POS = 0x5A71u, SAT_INK_A = 0xAB20u, SAT_INK_B = 0xB1E2u, SAT_DATE = 0x715Eu;
constexpr i32 SAT_SHIFT = 11;

PL_SPRITE(SAT_DISH, "..SSS..", ".S...S.", "S.....S", "...S...", "...S...");

void sat_wing(pl_world *W, i32 x0, i32 yc, i32 ww, i32 strut_x) {
    panel_util::rect(W, x0, yc - 7, ww, 14, 0x1D3A78u);
    for (i32 c = 0; c <= ww; c += 5) panel_util::rect(W, x0 + (c == ww ? ww - 1 : c), yc - 7, 1, 14, 0xA8D8FFu);
    panel_util::rect(W, x0, yc, ww, 1, 0xA8D8FFu);
    panel_util::rect(W, x0, yc - 7, ww, 1, 0x4FA6F5u);
    panel_util::rect(W, x0, yc + 6, ww, 1, 0x0F2150u);
    panel_util::rect(W, strut_x, yc - 1, 5, 2, 0x8FA3C0u);
}

void draw_satellites(pl_world *W, i32 s, i64 cam, bool cull) {
    const u32 key = salt_key(W->seed, SAT_POS);
    const f64 t = W->t;
    i64 j0, j1;
    sat_slot_range(cam, W->w, &j0, &j1);
    for (i64 j = j0; j <= j1; j++) {
        const i32 kind = panel_kind_pick(W, j, SAT_SHIFT);
        const u32 Hs = cell_hash(key, (i32)j);
        const u32 phis = cell_mix(key, (u32)j);
        const i32 cx = (i32)(SAT_PITCH * j + 190 + (i32)((hash01(Hs, 2) - 0.5f) * 60.0f) - cam);
        ink_pick(W, W->seed, SAT_INK_A, SAT_INK_B, j);
        date_style_pick(W, W->seed, SAT_DATE, j);
        i32 bw, bh;
        panel_board_size(W, kind, s, &bw, &bh);
        const f32 hf = (f32)W->h;
        const i32 yb = (i32)((f32)W->ground_y - (hf * ((hash01(Hs, 5) - 0.5f) * 0.45f) + 1.45f * hf));
        const i32 ww = 4 * s + 22;
        // Everything lies between the left wing's edge and the right one's,
        // and from the dish over the board (or the wings' top) to the
        // board's backing (or the wings' bottom); the bob moves the row by
        // at most 2 either way. A satellite beyond the canvas is not worked
        // out (for clocks the sines serve; beyond them it is drawn).
        if (cull && std::fabs(t) < 1.0e300) {
            const i64 x0 = (i64)cx - bw / 2 - 4 * s - 27, x1 = (i64)cx + bw / 2 + 5 + ww;
            const i64 y0 = (i64)yb - 2 + std::min<i64>(-7, -(bh / 2) - 7);
            const i64 y1 = (i64)yb + 2 + std::max<i64>(6, (i64)bh - bh / 2 + 1);
            if (x1 < 0 || x0 >= W->w || y1 + W->cam_dy < 0 || y0 + W->cam_dy >= W->h) continue;
        }
        const i32 yc = yb + panel_util::whole_sin(panel_util::phase_of((f64)phis), 0.6 * t + (f64)phis, 2.0, 0.0, false);
        const i32 left = cx - bw / 2, top = yc - bh / 2;
        const i32 lw = cx - bw / 2 - 4 * s - 27;
        sat_wing(W, lw, yc, ww, lw + ww);
        const i32 rw = cx + bw / 2 + 5;
        sat_wing(W, rw, yc, ww, rw - 5);
        panel_util::rect(W, left - 2, top - 2, bw + 4, bh + 4, 0x8FA3C0u);
        panel_util::rect(W, left - 2, top - 2, bw + 4, 1, 0xE6EEF8u);
        panel_face(W, left, top, kind, s);
        blit(W, &SAT_DISH, cx - 3, top - 7, 0);
    }
}

}  // namespace

// ---- Phases -------------------------------------------------------------------

namespace {

// The sines and cosines of the last phases asked for, slot by the low bits
// of the phase's bits. One renderer at a time holds the memory; another
// works its phases out itself.
constexpr u32 PHASE_SLOTS = 64;
struct phase_memory {
    std::atomic<bool> busy{false};
    bool have[PHASE_SLOTS] = {};
    uint64_t bits[PHASE_SLOTS] = {};
    f64 s[PHASE_SLOTS] = {}, c[PHASE_SLOTS] = {};
};
phase_memory PHASES;

}  // namespace

namespace panel_util {

phase phase_of(f64 P) {
    const uint64_t bits = std::bit_cast<uint64_t>(P);
    const u32 k = (u32)((bits ^ (bits >> 29) ^ (bits >> 47)) % PHASE_SLOTS);
    bool free_now = false;
    if (!PHASES.busy.compare_exchange_strong(free_now, true, std::memory_order_acquire))
        return {P, std::sin(P), std::cos(P)};
    if (!PHASES.have[k] || PHASES.bits[k] != bits) {
        PHASES.have[k] = true;
        PHASES.bits[k] = bits;
        PHASES.s[k] = std::sin(P);
        PHASES.c[k] = std::cos(P);
    }
    const phase ph{P, PHASES.s[k], PHASES.c[k]};
    PHASES.busy.store(false, std::memory_order_release);
    return ph;
}

i32 whole_sin(const phase &ph, f64 x, f64 a, f64 b, bool trunc) {
    // d = x - P and its rounding error (two-sum): the sum of angles is
    // taken only when d is exact.
    const f64 mP = -ph.P;
    const f64 d = x + mP, bv = d - x, err = (x - (d - bv)) + (mP - bv);
    if (err == 0.0 && std::fabs(d) < 1e6 && std::fabs(a) <= 64.0) {
        f64 sd, cd;
        ::sincos(d, &sd, &cd);
        const f64 v = a * (ph.s * cd + ph.c * sd) + b;
        // Below 1e6 the sines' errors and one rounding of the sum move v by
        // less than 2e-10: with no whole number within 1e-9 of v, the
        // written form lands between the same two.
        if (std::fabs(v) < 1e6) {
            const f64 f = std::floor(v);
            if (v - f > 1e-9 && f + 1.0 - v > 1e-9) return trunc ? (i32)v : (i32)f;
        }
    }
    // The written form; a value beyond the integers (only from arguments
    // that are not numbers) saturates rather than being cast undefined.
    const f64 v = a * std::sin(x) + b;
    return trunc ? sat_i32(v) : sat_i32(std::floor(v));
}

bool sin_above(const phase &ph, f64 x, f64 thr) {
    const f64 mP = -ph.P;
    const f64 d = x + mP, bv = d - x, err = (x - (d - bv)) + (mP - bv);
    if (err == 0.0 && std::fabs(d) < 1e6 && std::fabs(thr) <= 1.0) {
        f64 sd, cd;
        ::sincos(d, &sd, &cd);
        // Within 1e-15 of the library's sine (see whole_sin).
        const f64 v = ph.s * cd + ph.c * sd;
        if (std::fabs(v - thr) > 1e-9) return v > thr;
    }
    return std::sin(x) > thr;
}

}  // namespace panel_util

// ---- Shared rules -----------------------------------------------------------

i32 panel_scale(const pl_world *W) {
    const i32 s = (W->h + 32) / 64;
    return s < 1 ? 1 : (s > 3 ? 3 : s);
}

u32 cell_mix(u32 key, u32 i) { return lowbias32(lowbias32(i + 0x7F4A7C15u) ^ key); }

i32 panel_kind_pick(const pl_world *W, i64 k, i32 shift) {
    const i32 kind = SEQ[((uint64_t)k + (uint64_t)(W->seed >> shift)) & 3u];
    return (kind == PL_PANEL_WEATHER && !W->wx_valid) ? PL_PANEL_CLOCK : kind;
}

i32 ink_pick(pl_world *W, u32 K, u32 sa, u32 sb, i64 k) {
    const u32 ma = salt_key(K, sa), mb = salt_key(K, sb);
    const i64 stride = ink_pick_t::ST[lowbias32(ma ^ 0xDBB176E9u) & 3u];
    const i64 base = lowbias32(ma ^ 0x4E623FBEu) % 24u;
    const i64 jitter = cell_mix(mb, (u32)k) % 3u;
    // Taken in 64 bits so a slot index far out along the walk cannot
    // overflow; within 32-bit range this is the 32-bit result.
    i64 ink = (base + jitter + stride * k) % 24;
    if (ink < 0) ink += 24;
    W->panel_ink = (i32)ink;
    return (i32)ink;
}

i32 date_style_pick(pl_world *W, u32 K, u32 salt, i64 k) {
    const u32 v = cell_mix(salt_key(K, salt), (u32)k) % 100u;
    const i32 style = v < 28u ? 0 : v < 46u ? 1 : v < 68u ? 2 : v < 86u ? 3 : 4;
    W->panel_date_style = style;
    return style;
}

// ---- Slots -------------------------------------------------------------------

void sky_slot_range(i64 cam, i32 w, i64 *k0, i64 *k1) {
    *k0 = floordiv64(cam - SLOT_MARGIN, SLOT_PITCH);
    *k1 = floordiv64(cam + w + SLOT_MARGIN, SLOT_PITCH);
}

void sat_slot_range(i64 cam, i32 w, i64 *j0, i64 *j1) {
    *j0 = floordiv64(cam - SAT_MARGIN, SAT_PITCH);
    *j1 = floordiv64(cam + w + SAT_MARGIN, SAT_PITCH);
}

i32 carrier_for(i32 holiday, f32 u) {
    if (u < 0.30f) return PL_CARRIER_SIGN;
    if (holiday == PL_HOL_XMAS_EVE || holiday == PL_HOL_XMAS) return PL_CARRIER_SLEIGH;
    if (holiday >= PL_HOL_VALENTINE && holiday <= PL_HOL_NEW_YEARS_EVE)
        return u < 0.34f ? PL_CARRIER_SIGN : PL_CARRIER_BALLOONS;
    if (u < 0.44f) return PL_CARRIER_BLIMP;
    if (u < 0.68f) return PL_CARRIER_BALLOONS;
    if (u < 0.85f) return PL_CARRIER_DRONE;
    return PL_CARRIER_BIRDS;
}

pl_sky_slot sky_slot(const pl_world *W, i64 k) {
    pl_sky_slot S{};
    S.k = k;
    S.kind = panel_kind_pick(W, k, SKY_SHIFT);
    S.mix = cell_mix(salt_key(W->seed, SKY_POS), (u32)k);
    S.hash = S.mix * PL_G;
    S.u = hash01(S.hash, 0);
    S.x = SLOT_PITCH * k + 125 + (i32)((hash01(S.hash, 2) - 0.5f) * 40.0f);
    // A sign cannot stand in the lake, on the road or by a pier. On the
    // holidays whose sign band reaches 0.34 the whole band is tested.
    const bool other_holiday = W->holiday >= PL_HOL_VALENTINE && W->holiday <= PL_HOL_NEW_YEARS_EVE;
    const f32 band = other_holiday ? 0.34f : 0.30f;
    if (S.u < band) {
        S.ground = ground_h(W, (i32)S.x);
        if (S.ground < 0 || (W->road_on && zone_inside(S.x, W->road_x0, W->road_x1)) ||
            pier_near(W, (f64)S.x))
            S.u = 0.9f;
    }
    S.carrier = carrier_for(W->holiday, S.u);
    return S;
}

// ---- Bounds -------------------------------------------------------------------

bool sky_slot_bounds(const pl_world *W, const pl_sky_slot &S, i32 s, i32 bw, i32 bh, i64 cam, pl_box64 *B) {
    // The motions are sines of the clock times their amplitudes; beyond
    // these clocks an argument may not be finite and the written form
    // saturates instead.
    if (!(std::fabs(W->t) < 1.0e300)) return false;
    const i64 cx = (i32)(S.x - cam);
    const i64 gy = W->ground_y;
    i64 x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
    auto add = [&](i64 a0, i64 b0, i64 a1, i64 b1) {
        x0 = std::min(x0, a0), y0 = std::min(y0, b0), x1 = std::max(x1, a1), y1 = std::max(y1, b1);
    };
    // A board of the slot's size with its top-left corner at x, y, moving
    // by up to dx columns and dy rows either way.
    auto board = [&](i64 x, i64 y, i64 dx, i64 dy) { add(x - dx, y - dy, x + bw - 1 + dx, y + bh - 1 + dy); };
    // The holiday's trim around a board (hol_decorate_sign): lanterns,
    // pumpkins and hearts beside it, strings above it, a ghost below it.
    auto trim = [&](i64 x, i64 y, i64 dx, i64 dy) {
        if (W->holiday == PL_HOL_NONE) return;
        add(x - 13 - dx, y - 8 - dy, x + bw + 14 + dx, std::max(y + 16, y + bh + 12) + dy);
    };
    const i64 left = cx - bw / 2, right = cx + bw / 2;
    switch (S.carrier) {
    case PL_CARRIER_SIGN: {
        const i64 g = gy - S.ground, top = g - 20 - bh;
        add(left - 2, top - 2, left + bw + 1, g - 1);
        board(left, top, 0, 0);
        trim(left, top, 0, 0);
        break;
    }
    case PL_CARRIER_BLIMP: {
        // cy lies within 2.5 of its middle, the sway within 12 columns.
        i32 rx, ry;
        blimp_radii(bw, bh, &rx, &ry);
        const i64 mid = (i64)std::floor((f64)(0.22f * (f32)gy) + ry + 8);
        const i64 c0 = mid - 3, c1 = mid + 3, sw = 12;
        add(cx - sw - rx - 17, c0 - std::max<i64>(ry + 10, (ry + 8) / 2 + 7), cx + sw + rx + 12, c1 + ry + 15);
        board(left, c0 - bh / 2, sw, c1 - c0);
        break;
    }
    case PL_CARRIER_BALLOONS: {
        // The bob b within 2 rows; the balloons' knots within a few rows of
        // the ring row and 2 columns of their anchors, their bodies (or the
        // cluster's three) up to c rows above the knot and b + 1 columns
        // beside it.
        const i64 R0 = (i64)(i32)(0.1f * (f32)gy) + 3 * s + 26;
        const i64 rc = (55 * s + 605) / 100;
        const i64 up = std::max<i64>(3 * s + 33, 2 * rc + 17), side = std::max<i64>(s + 15, rc + 10);
        add(left + 2 - 2 - side, R0 - 4 - up, right - 2 + 2 + side, R0 + 7);
        const i64 T0 = R0 + 9, T1 = R0 + 15;  // the board's top row
        add(left - 1, T0 - 2, left + bw, T1 + bh);
        board(left, T0, 0, T1 - T0);
        trim(left, T0, 0, T1 - T0);
        break;
    }
    case PL_CARRIER_DRONE: {
        const i64 Y0 = (i32)(0.34f * (f32)gy), sw = 9;
        add(left - sw - 16, Y0 - 2 - 30, right + sw + 16, Y0 + 2 + bh + 1);
        board(left, Y0, sw, 2);
        break;
    }
    case PL_CARRIER_BIRDS: {
        const i64 Y0 = (i32)(0.37f * (f32)gy), sw = 8;
        add(left - sw - 17, Y0 - 2 - 42, left + bw + sw + 15, Y0 + 2 + bh);
        board(left, Y0, sw, 2);
        break;
    }
    default: {
        // The sleigh: the runners' row y0 within 2 of its middle, the
        // board 30 rows below it, the reindeer and the nose's glow ahead of
        // the board's right edge, the sparkles behind.
        const i64 Y0 = (i32)(0.1f * (f32)gy), y0a = Y0 - 2, y0b = Y0 + 2;
        add(std::min(left - 1, right - 56), y0a - 6, right + 68, y0b + 25);
        const i64 T0 = y0a - 1 + 30, T1 = y0b + 1 + 30;
        add(left - 1, T0 - 2, left + bw, T1 + bh);
        board(left, T0, 0, T1 - T0);
        break;
    }
    }
    *B = {x0, y0, x1, y1};
    return true;
}

// ---- The row -------------------------------------------------------------------

void draw_sky_carrier(pl_world *W, const pl_sky_slot &S, i32 s, i32 bw, i32 bh, i64 cam) {
    const f64 t = W->t;
    const i32 gy = W->ground_y;
    const i32 cx = (i32)(S.x - cam);
    const f64 phi = (f64)S.mix;
    // The slot's motions swing about phases of billions of radians.
    const panel_util::phase ph = panel_util::phase_of(phi);
    switch (S.carrier) {
    case PL_CARRIER_SIGN: carrier_sign(W, cx, gy - S.ground, S.kind, s, bw, bh); break;
    case PL_CARRIER_BLIMP: {
        i32 rx, ry;
        blimp_radii(bw, bh, &rx, &ry);
        const i32 cy = panel_util::whole_sin(ph, 0.7 * t + phi, 2.5, (f64)(0.22f * (f32)gy) + ry + 8, true);
        const i32 sway = panel_util::whole_sin(panel_util::phase_of(1.7 * phi), 0.11 * t + 1.7 * phi, 12.0, 0.0, true);
        carrier_blimp(W, cx + sway, cy, S.mix, S.kind, s, bw, bh);
        break;
    }
    case PL_CARRIER_BALLOONS: carrier_balloons(W, cx, S.mix, S.kind, s, bw, bh); break;
    case PL_CARRIER_DRONE: {
        const i32 y0 = (i32)(0.34f * (f32)gy) + panel_util::bob_at(ph, 2.0, 1.1 * t + phi);
        const i32 sway = panel_util::whole_sin(panel_util::phase_of(2.3 * phi), 0.13 * t + 2.3 * phi, 9.0, 0.0, true);
        carrier_drone(W, cx + sway, y0, S.mix, S.kind, s, bw, bh);
        break;
    }
    case PL_CARRIER_BIRDS: {
        const i32 y0 = (i32)(0.37f * (f32)gy) + panel_util::bob_at(ph, 1.5, t + phi);
        const i32 sway = panel_util::whole_sin(panel_util::phase_of(1.9 * phi), 0.12 * t + 1.9 * phi, 8.0, 0.0, true);
        carrier_birds(W, cx + sway, y0, S.mix, S.hash, S.kind, s, bw, bh);
        break;
    }
    default: carrier_sleigh(W, cx, panel_util::bob_at(ph, 2.0, 1.1 * t + phi), S.kind, s, bw, bh); break;
    }
}

namespace {

// The sky row; with `cull`, a slot whose carrier cannot reach the canvas
// is passed over before its motions are worked out. Every slot still
// picks its ink and date style (the world keeps the last slot's).
void sky_row(pl_world *W, bool cull) {
    const i32 s = panel_scale(W);
    const i64 cam = wcol(W->cam_x);
    i64 k0, k1;
    sky_slot_range(cam, W->w, &k0, &k1);
    for (i64 k = k0; k <= k1; k++) {
        const pl_sky_slot S = sky_slot(W, k);
        ink_pick(W, W->seed, SKY_INK_A, SKY_INK_B, k);
        date_style_pick(W, W->seed, SKY_DATE, k);
        i32 bw, bh;
        panel_board_size(W, S.kind, s, &bw, &bh);
        pl_box64 B;
        if (cull && sky_slot_bounds(W, S, s, bw, bh, cam, &B) &&
            (B.x1 < 0 || B.x0 >= W->w || B.y1 + W->cam_dy < 0 || B.y0 + W->cam_dy >= W->h))
            continue;
        draw_sky_carrier(W, S, s, bw, bh, cam);
    }
    if (W->cam_dy >= 21) draw_satellites(W, s, cam, cull);
}

}  // namespace

void draw_panels(pl_world *W) { sky_row(W, true); }
void draw_panels_direct(pl_world *W) { sky_row(W, false); }

// ---- The ground sign ------------------------------------------------------------

void carrier_sign(pl_world *W, i32 cx, i32 gy, i32 kind, i32 s, i32 bw, i32 bh) {
    const i32 left = cx - bw / 2, top = gy - 20 - bh;
    const i32 p1 = left + bw / 5, p2 = left + bw - bw / 5 - 3;
    for (i32 p : {p1, p2}) {
        panel_util::rect(W, p, gy - 20, 3, 20, 0x6B3E1Fu);
        panel_util::rect(W, p, gy - 20, 1, 20, 0x8A5A2Bu);
    }
    // The backing, its top and bottom rows. The board, drawn right after,
    // covers its whole rectangle: the backing's rows leave out the columns
    // it covers.
    i32 BW = 0, BH = 0;
    panel_board_size(W, kind, s, &BW, &BH);
    const int64_t b0 = (int64_t)top - 2, b1 = (int64_t)gy - 19;  // the backing's rows
    const int64_t f0 = top, f1 = (int64_t)top + BH - 1;           // the board's rows
    if (BW < 8 || BH < 8 || f1 < b0 || f0 > b1) {
        panel_util::rect(W, left - 2, top - 2, bw + 4, gy - 19 - (top - 2) + 1, 0x7A4A24u);
    } else {
        auto rows = [&](int64_t r0, int64_t r1, i32 x, i32 n) {
            if (r0 < b0) r0 = b0;
            if (r1 > b1) r1 = b1;
            if (r1 >= r0 && n > 0) panel_util::rect(W, x, (i32)r0, n, (i32)(r1 - r0 + 1), 0x7A4A24u);
        };
        rows(b0, f0 - 1, left - 2, bw + 4);
        rows(f1 + 1, b1, left - 2, bw + 4);
        // Beside the board: the backing's columns left of it and right of it.
        const int64_t x0 = (int64_t)left - 2, x1 = (int64_t)left + bw + 1, h0 = left, h1 = (int64_t)left + BW - 1;
        rows(f0, f1, (i32)x0, (i32)std::min<int64_t>(x1, h0 - 1) - (i32)x0 + 1);
        if (h1 + 1 <= x1) rows(f0, f1, (i32)std::max<int64_t>(h1 + 1, x0), (i32)(x1 - std::max<int64_t>(h1 + 1, x0) + 1));
    }
    panel_util::rect(W, left - 2, top - 2, bw + 4, 1, 0xB27A43u);
    panel_util::rect(W, left - 2, gy - 19, bw + 4, 1, 0x4F2F18u);
    panel_face(W, left, top, kind, s);
    hol_decorate_sign(W, left, top, bw, bh);
}
