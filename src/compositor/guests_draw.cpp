// The guests drawn: the guest loop (walkers, the visitor of the hero's kind,
// wisps and sky passers) and the entry of the burrow and lake guests, with
// the burrowers in their chambers. Each slot is drawn whole before the next;
// every look derives from the guest record and its clocks.
#include <atomic>
#include <cmath>
#include <cstdint>

#include "core/pl_draw.h"
#include "guest_sprites.h"
#include "guests_draw.h"
#include "pl_comp.h"

namespace {

constexpr u32 WISP_GLOW[3] = {0xFFA030u, 0x4FA6F5u, 0x6CCB52u};  // kinds 5, 6, 7; kind 8 uses WISP_AIR_GLOW
constexpr u32 WISP_AIR_GLOW = 0xE6F6FFu;
constexpr const pl_sprite *WISP_SPR[3] = {&WISP_F, &WISP_W, &WISP_E};  // kinds 5, 6, 7; kind 8 uses WISP_A

constexpr u32 BIRD_LIGHT = 0xE6E2F4u, BIRD_DARK = 0x2A2040u;
constexpr u32 BURROW_DARK = 0x0C0706u;

inline bool walker_kind(i32 k) {
    return (k >= PL_GUEST_FOX && k <= PL_GUEST_KIN) || (k >= PL_GUEST_CORGI && k <= PL_GUEST_HUSKY);
}

inline i32 round_down(f32 v) { return sat_i32(std::floor(v)); }

// Parity of (int)v for a clock value v that may grow: bit 0 of its truncation.
inline bool odd_tick(f32 v) { return (sat_i64(v) & 1) != 0; }

// Walker sprites (frame A, frame B) by kind.
const pl_sprite *walker_frame(i32 kind, bool b) {
    switch (kind) {
    case PL_GUEST_FOX: return b ? &FOX_B : &FOX_A;
    case PL_GUEST_SLIME: return b ? &SLIME_B : &SLIME_A;
    case PL_GUEST_ROBOT: return b ? &ROBOT_B : &ROBOT_A;
    case PL_GUEST_CORGI: return b ? &CORGI_B : &CORGI_A;
    case PL_GUEST_DALMATIAN: return b ? &DALM_B : &DALM_A;
    default: return b ? &HUSKY_B : &HUSKY_A;
    }
}

void draw_walker(pl_world *W, const pl_guest *g, i32 sx) {
    const i32 gy = W->ground_y - ground_h(W, (i32)wcol(g->x));
    const i32 hop = g->t2 > 0.0f ? sat_i32(std::sin((g->t2 / (-0.45f) + 1.0f) * 3.14159f) * 5.0f + 0.5f) : 0;
    const bool moving = std::fabs(g->vx) > 5.0f;
    if (g->kind == PL_GUEST_KIN) {
        i32 legs = PL_LEGS_STAND;
        if (moving) legs = odd_tick(g->age * 5.0f) ? PL_LEGS_STEP_B : PL_LEGS_STEP_A;
        const bool blink = (sat_i64(g->age * 0.9f) & 3) == 0 && std::fmod(g->age, 1.1f) < 0.15f;
        draw_glim(W, sx - 6, gy - hop - 12, legs, blink ? 1 : 0, 1);
        return;
    }
    const f32 rate = g->kind == PL_GUEST_SLIME ? 4.0f : 7.0f;
    const pl_sprite *spr = walker_frame(g->kind, moving && odd_tick(g->age * rate));
    blit_outlined(W, spr, sx - (sprite_w(spr) >> 1), gy - hop - spr->rows, 0, 70);
}

void draw_wisp(pl_world *W, const pl_guest *g, i32 sx, i32 gy) {
    const i32 i = g->kind - PL_GUEST_WISP_FIRE;
    const u32 glow = g->kind == PL_GUEST_WISP_AIR ? WISP_AIR_GLOW : WISP_GLOW[i];
    for (i32 j = -8; j <= 8; ++j) {
        i32 al[17];
        for (i32 k = -8; k <= 8; ++k) {
            const i32 r2 = j * j + k * k;
            al[k + 8] = (r2 >= 17 && r2 <= 63 && ((j + k) & 1) == 0) ? 34 : -1;
        }
        blend_run(W, sx - 8, gy + 6 + j, al, 17, glow);
    }
    const pl_sprite *spr = g->kind == PL_GUEST_WISP_AIR ? &WISP_A : WISP_SPR[i];
    blit_outlined(W, spr, sx - 4, gy + round_down(std::sin(3.0f * g->age) + 0.5f), 0, 60);
}

void draw_ghost(pl_world *W, const pl_guest *g, i32 sx, i32 r) {
    for (i32 i = 0; i < 12; ++i) {
        const char *row = GHOST_r[i];
        for (i32 c = 0; row[c]; ++c) {
            if (row[c] == '.' || row[c] == ' ') continue;
            const i32 cc = g->dir < 0 ? 10 - c : c;
            blend_px(W, sx - 5 + cc, r + i, sp_col(row[c], 0), 205);
        }
    }
}

void draw_birds(pl_world *W, const pl_guest *g, i32 sx, i32 r) {
    for (i32 i = 0; i < 6; ++i) {
        const i32 k = (i + 1) >> 1;
        const i32 bx = sx - 7 * g->dir * k;
        const i32 by = r + ((i & 1) ? 4 * k : -4 * k) + round_down(std::sin(2.0f * g->age + (f32)i) + 0.5f);
        const char *const *rows = odd_tick(7.0f * g->age + (f32)i) ? draw_bird_t::B : draw_bird_t::A;
        // Light birds on a dark sky, dark birds on a light one (and off the canvas).
        u32 col = BIRD_DARK;
        const int64_t at = pl_px_index(W, bx + 2, by + 1);
        if (at >= 0) {
            const u32 p = W->px[at];
            const i32 v = 3 * (i32)((p >> 16) & 255u) + 6 * (i32)((p >> 8) & 255u) + (i32)(p & 255u);
            if (v < 1100) col = BIRD_LIGHT;
        }
        for (i32 y = 0; y < 3; ++y)
            for (i32 x = 0; x < 5; ++x)
                if (rows[y][x] == 'X') pset(W, bx + x, by + y, col);
    }
}

void draw_ufo(pl_world *W, const pl_guest *g, i32 sx, i32 r) {
    const f32 cyc = std::fmod(g->age, 7.0f);
    const i32 top = r + 8, span = W->ground_y - 2 - top;
    if (cyc > 2.5f && cyc < 4.6f && W->cam_dy < 10 && span > 0) {
        // Rows top .. ground_y - 3, only those that can land on the canvas.
        const i64 lo = -(i64)W->cam_dy, hi = (i64)W->h - 1 - W->cam_dy;
        const i64 i0 = top > lo ? top : lo;
        const i64 i1 = (i64)W->ground_y - 3 < hi ? (i64)W->ground_y - 3 : hi;
        for (i32 i = (i32)i0; i0 <= i1 && i <= (i32)i1; ++i) {
            const i32 half = (i32)(12.0f * (f32)(i - top) / (f32)span);
            i32 x0 = sx - 4 - half, x1 = sx + 4 + half;
            if (x0 < 0) x0 = 0;
            if (x1 > W->w - 1) x1 = W->w - 1;
            if (((x0 - sx + i) & 1) != 0) ++x0;
            // Every other pixel from x0 to x1, as one run where it fits.
            i32 al[40];
            const i32 n = x1 - x0 + 1;
            if (n > 40) {
                for (i32 x = x0; x <= x1; x += 2) blend_px(W, x, i, 0xFFF59Au, 54);
                continue;
            }
            for (i32 k = 0; k < n; ++k) al[k] = (k & 1) ? -1 : 54;
            blend_run(W, x0, i, al, n, 0xFFF59Au);
        }
    }
    blit_outlined(W, &UFO, sx - 11, r, 0, 80);
    const i32 step = (i32)(sat_i64(5.0f * g->age) % 3);
    pset(W, sx - 8 + 8 * step, r + 4, 0xFFE45Eu);
}

void draw_sky_passer(pl_world *W, const pl_guest *g, i32 sx) {
    const i32 r = guest_anchor(sat_i64(std::floor(g->t1)));
    const i32 mirror = g->dir < 0 ? 1 : 0;
    switch (g->kind) {
    case PL_GUEST_GHOST: draw_ghost(W, g, sx, r); break;
    case PL_GUEST_BIRDS: draw_birds(W, g, sx, r); break;
    case PL_GUEST_WIZARD: blit_outlined(W, &WIZARD, sx - 12, r, mirror, 70); break;
    case PL_GUEST_DRAGON:
        blit_outlined(W, odd_tick(4.0f * g->age) ? &DRAGON_DN : &DRAGON_UP, sx - 16, r, mirror, 70);
        break;
    default: draw_ufo(W, g, sx, r); break;
    }
}

// ---- Burrowers ----------------------------------------------------------------

// The chamber's dithered glow, row by row (on in -12..12): alpha 14 at the
// columns c in -18..18 with c + on even and (c/18)^2 + (on/12)^2 < 0.8 in
// single precision, -1 elsewhere. They depend on the offset alone, so they
// are worked out once.
struct chamber_glow {
    i32 a[25][37];
};

const chamber_glow &chamber_glow_rows() {
    static const chamber_glow G = [] {
        chamber_glow g{};
        for (i32 on = -12; on <= 12; ++on)
            for (i32 c = -18; c <= 18; ++c) {
                const f32 a = (f32)c / 18.0f, b = (f32)on / 12.0f;
                g.a[on + 12][c + 18] = ((on + c) & 1) == 0 && a * a + b * b < 0.8f ? 14 : -1;
            }
        return g;
    }();
    return G;
}

// The chamber painted directly in the soil colours d1, d2.
void burrow_chamber_direct(pl_world *W, i32 sx, i32 row, u32 d1, u32 d2) {
    ell_fill(W, sx, row, lerpc(d1, BURROW_DARK, 0.3f), PL_NO_CUT, 19.0f, 13.0f, 0.0f);
    ell_fill(W, sx, row, lerpc(mulc(d1, 0.55f), BURROW_DARK, 0.55f), PL_NO_CUT, 18.0f, 12.0f, 0.0f);
    R(W, sx - 14, row + 7, 28, 2, lerpc(d2, BURROW_DARK, 0.45f));
    R(W, sx - 14, row + 7, 28, 1, lerpc(d2, BURROW_DARK, 0.25f));
    const chamber_glow &G = chamber_glow_rows();
    for (i32 on = -12; on <= 12; ++on) blend_run(W, sx - 18, row + on, G.a[on + 12], 37, 0xFFC860u);
}

// The chamber leaves the same colours wherever it lies: its glow blends
// only over the chamber's own fills. It is remembered as a stamp of the box
// of columns -CH_L..CH_L and rows -CH_T..CH_T around its centre, each word
// the colour left there or CH_NONE, for the two soil colours it was made
// with. Recording paints it on two backgrounds: where they differ the glow
// reached the background, and the stamp is not used (nor when anything
// reaches the box's edge). Taken by one renderer at a time; a renderer that
// finds it in use paints directly.
constexpr i32 CH_L = 20, CH_T = 14, CH_W = 2 * CH_L + 1, CH_H = 2 * CH_T + 1;
constexpr u32 CH_NONE = 0xFFFFFFFFu;
struct chamber_stamp {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    bool valid, usable;
    u32 d1, d2;
    i32 lo[CH_H], hi[CH_H];  // the columns of each row that hold a colour (none when lo > hi)
    u32 px[CH_H * CH_W], other[CH_H * CH_W];
    pl_world canvas;
};
chamber_stamp CHAMBER;

void chamber_record(chamber_stamp *S, u32 d1, u32 d2) {
    pl_world &C = S->canvas;
    C.w = CH_W;
    C.h = CH_H;
    C.cam_dy = 0;
    for (i32 k = 0; k < CH_W * CH_H; ++k) S->px[k] = CH_NONE, S->other[k] = 0;
    C.px = S->px;
    burrow_chamber_direct(&C, CH_L, CH_T, d1, d2);
    C.px = S->other;
    burrow_chamber_direct(&C, CH_L, CH_T, d1, d2);
    S->usable = true;
    for (i32 r = 0; r < CH_H; ++r) {
        const u32 *row = S->px + r * CH_W, *alt = S->other + r * CH_W;
        i32 a = CH_W, b = -1;
        for (i32 c = 0; c < CH_W; ++c) {
            const bool none = row[c] == CH_NONE && alt[c] == 0;
            if (!none && row[c] != alt[c]) S->usable = false;
            if (!none && (r == 0 || r == CH_H - 1 || c == 0 || c == CH_W - 1)) S->usable = false;
            if (!none) {
                a = c < a ? c : a;
                b = c;
            }
        }
        S->lo[r] = a;
        S->hi[r] = b;
    }
    S->d1 = d1;
    S->d2 = d2;
    S->valid = true;
}

void burrow_chamber(pl_world *W, i32 sx, i32 row) {
    const u32 d1 = pal_dirt1(W), d2 = pal_dirt2(W);
    chamber_stamp &S = CHAMBER;
    if (S.busy.test_and_set(std::memory_order_acquire)) {
        burrow_chamber_direct(W, sx, row, d1, d2);
        return;
    }
    if (!S.valid || S.d1 != d1 || S.d2 != d2) chamber_record(&S, d1, d2);
    if (!S.usable) {
        S.busy.clear(std::memory_order_release);
        burrow_chamber_direct(W, sx, row, d1, d2);
        return;
    }
    const int64_t w = W->w, h = W->h;
    u32 *const px = W->px;
    for (i32 r = 0; r < CH_H; ++r) {
        const int64_t yy = (int64_t)row - CH_T + r + W->cam_dy;
        if (yy < 0 || yy >= h || S.lo[r] > S.hi[r]) continue;
        const int64_t left = (int64_t)sx - CH_L;
        int64_t x0 = left + S.lo[r], x1 = left + S.hi[r];
        if (x0 < 0) x0 = 0;
        if (x1 > w - 1) x1 = w - 1;
        const u32 *src = S.px + r * CH_W;
        u32 *dst = px + yy * w;
        for (int64_t x = x0; x <= x1; ++x) {
            const u32 c = src[x - left];
            if (c != CH_NONE) dst[x] = c;
        }
    }
    S.busy.clear(std::memory_order_release);
}

void burrow_worm(pl_world *W, const pl_guest *g, i32 sx, i32 row) {
    R(W, sx - 4, row + 6, 9, 2, mulc(pal_dirt1(W), 0.6f));
    const f32 v = g->t2 > 0.0f ? 7.0f : 3.0f;
    i32 p = sx;
    for (i32 n = 0; n < 10; ++n) {
        const f32 fn = (f32)n;
        p = sx + round_down(std::sin(-0.7f * fn + v * g->age) * (0.28f * fn + 0.5f) + 0.5f);
        const i32 y = row + 5 - n;
        R(W, p - 2, y, 4, 1, n % 3 == 0 ? 0xC8607Au : 0xE89AA8u);
        if (n % 3 == 1) pset(W, p - 1, y, 0xF6C6CFu);
    }
    pset(W, p - 1, row - 4, PL_INK);
    pset(W, p + 1, row - 4, PL_INK);
    pset(W, p - 1, row - 5, 0xC8607Au);
    pset(W, p, row - 5, 0xC8607Au);
}

void burrow_mole(pl_world *W, const pl_guest *g, i32 sx, i32 row) {
    const f32 U = std::fmod(g->age + g->ph, 5.0f);
    i32 n;
    if (U < 1.0f)
        n = sat_i32(9.0f * U);
    else if (U < 3.5f)
        n = 9;
    else if (U < 4.5f)
        n = sat_i32((4.5f - U) * 9.0f);
    else
        n = 0;
    if (g->t2 > 0.0f) n = 9;
    const u32 d2 = pal_dirt2(W);
    R(W, sx - 8, row + 5, 17, 2, lerpc(d2, BURROW_DARK, 0.2f));
    R(W, sx - 6, row + 4, 13, 1, lerpc(d2, BURROW_DARK, 0.1f));
    const i32 shown = n < 9 ? n : 9;
    for (i32 i = 0; i < shown; ++i) {
        const char *r = MOLE_r[i];
        for (i32 j = 0; r[j]; ++j)
            if (r[j] != '.' && r[j] != ' ') pset(W, sx - 6 + j, row + 4 - n + i, sp_col(r[j], 0));
    }
}

void draw_burrower(pl_world *W, const pl_guest *g, i32 sx, i32 row) {
    burrow_chamber(W, sx, row);
    const i32 Q = g->t2 > 0.0f ? sat_i32(std::fabs(std::sin(9.0f * g->age)) * 3.0f + 0.5f) : 0;
    switch (g->kind) {
    case PL_GUEST_HEDGEHOG: {
        const f32 a = 0.6f * g->age + g->ph;
        const i32 dx = round_down(5.0f * std::sin(a) + 0.5f);
        blit(W, odd_tick(4.0f * g->age) ? &HEDGE_A : &HEDGE_B, sx + dx - 7, row - Q - 1, std::cos(a) < 0.0f ? 1 : 0);
        break;
    }
    case PL_GUEST_BEETLE: {
        const f32 a = 0.5f * g->age + g->ph;
        const i32 dx = round_down(6.0f * std::sin(a) + 0.5f);
        blit(W, odd_tick(5.0f * g->age) ? &BEETLE_A : &BEETLE_B, sx + dx - 5, row - Q + 2, std::cos(a) < 0.0f ? 1 : 0);
        break;
    }
    case PL_GUEST_WORM: burrow_worm(W, g, sx, row); break;
    default: burrow_mole(W, g, sx, row); break;
    }
}

}  // namespace

void draw_guest_deep(pl_world *W, const pl_guest *g, i32 cam) {
    if (g->kind < PL_GUEST_HEDGEHOG || g->kind > PL_GUEST_DOLPHIN) return;
    const i32 sx = guest_sx(W, g, cam), row = guest_row(g);
    if (g->kind <= PL_GUEST_BEETLE)
        draw_burrower(W, g, sx, row);
    else
        draw_lake_guest(W, g, sx, row);
}

void draw_guests(pl_world *W) {
    const i32 cam = (i32)wcol(W->cam_x);  // the 32-bit wrap; guest_sx widens it again
    for (i32 s = 0; s < PL_NGUESTS; ++s) {
        const pl_guest *g = &W->guests[s];
        const i32 k = g->kind;
        if (k == PL_GUEST_NONE || (k >= PL_GUEST_HEDGEHOG && k <= PL_GUEST_BEETLE)) continue;
        if (k >= PL_GUEST_FISH && k <= PL_GUEST_DOLPHIN) {
            draw_guest_deep(W, g, cam);
            continue;
        }
        const i32 sx = guest_sx(W, g, cam);
        if (walker_kind(k))
            draw_walker(W, g, sx);
        else if (k >= PL_GUEST_WISP_FIRE && k <= PL_GUEST_WISP_AIR)
            draw_wisp(W, g, sx, guest_row(g));
        else if (k >= PL_GUEST_GHOST && k <= PL_GUEST_UFO)
            draw_sky_passer(W, g, sx);
    }
}
