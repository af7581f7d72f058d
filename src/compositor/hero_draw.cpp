// The hero in its current activity mode: the hologram figure on foot, on
// wings, in the flying car, balloon, on the carpet and with the jet pack; the
// rocket and the digger turned about their pivots with the face in their
// windows; the submarine; the swimmer with tank, mask and fins; and the road
// vehicles and boats through the ride painters.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "compositor/hero_sprites.h"
#include "compositor/pl_comp_b.h"
#include "core/pl_draw.h"
#include "rides/pl_rides.h"
#include "underground/pl_underground.h"

namespace {

inline f32 clampf(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// ---- Turned stamps ----------------------------------------------------------
//
// The rocket and the digger are blit_rot of a body and a part in the same
// frame and direction. What blit_rot puts at (dx + v, dy + i) depends only on
// (v, i), so the pair is painted once into a stamp around the pivot, with a
// key for cells neither sprite paints, and kept: while the sprites, frame
// and direction repeat, a frame copies the stamp's painted runs instead of
// turning the sprites again. The part's cells lie over the body's, as when
// the two are drawn in turn.

constexpr i32 ROT_SIDE = 64;        // stamp side: 2 * rad + 5 of frames up to 41 x 41
constexpr i32 ROT_SLOTS = 8;        // stamps kept (the digger's and the rocket's poses)
constexpr u32 ROT_KEY = 0x80000001u;  // no sprite colour has the top bit set

struct rot_stamp {
    bool plain;                // a sprite blitted as it is (the pair's fields unused)
    const pl_sprite *a, *b;
    i32 ax, ay, bx, by, fw, fh, dir;
    f32 px, py;
    i32 side;                  // 2 * rad + 5: rows and columns of the stamp
    i32 c0[ROT_SIDE], c1[ROT_SIDE];  // each row's first and one-past-last painted column
    u32 px_[ROT_SIDE * ROT_SIDE];
};

struct rot_memory {
    std::atomic<bool> busy{false};
    i32 next = 0;
    rot_stamp slot[ROT_SLOTS] = {};
};
rot_memory ROT;

// The frame's half diagonal as blit_rot takes it.
inline i64 rot_rad(i32 fw, i32 fh) { return (i64)std::ceil(std::sqrt((f64)fw * fw + (f64)fh * fh)) / 2; }

// Paints the pair into st through blit_rot on the stamp's own canvas, the
// pivot at (rad + 2, rad + 2), or the plain sprite from (0, 0).
void rot_paint(pl_world *W, rot_stamp *st) {
    const i32 side = st->side, c = side / 2;
    std::fill(st->px_, st->px_ + side * side, ROT_KEY);
    {
        pl_canvas_swap on(W, st->px_, side, side);
        if (st->plain) {
            blit(W, st->a, 0, 0, 0);
        } else {
            blit_rot(W, st->a, st->ax, st->ay, st->fw, st->fh, st->px, st->py, c, c, st->dir);
            if (st->b) blit_rot(W, st->b, st->bx, st->by, st->fw, st->fh, st->px, st->py, c, c, st->dir);
        }
    }
    pl_key_rows(st->px_, side, side, ROT_KEY, st->c0, st->c1);
}

// Copies the stamp's painted cells, cell (u, r) onto canvas column x0 + u,
// row y0 + r, clipped to the canvas.
void stamp_put(pl_world *W, const rot_stamp *st, i64 x0, i64 y0) {
    const i64 side = st->side, cw = W->w, ch = W->h;
    const i64 r0 = std::max<i64>(0, -y0), r1 = std::min<i64>(side, ch - y0);
    for (i64 r = r0; r < r1; r++) {
        const i64 u0 = std::max<i64>(st->c0[r], -x0), u1 = std::min<i64>(st->c1[r], cw - x0);
        if (u0 < u1) pl_copy_keyed(st->px_ + r * side + u0, W->px + (y0 + r) * cw + x0 + u0, u1 - u0, ROT_KEY);
    }
}

}  // namespace

void hero_rot_pair(pl_world *W, const pl_sprite *a, i32 ax, i32 ay, const pl_sprite *b, i32 bx, i32 by, i32 fw,
                   i32 fh, f32 px, f32 py, i32 dx, i32 dy, i32 dir) {
    const i64 rad = rot_rad(fw, fh);
    bool free_now = false;
    if (2 * rad + 5 > ROT_SIDE || a->rows <= 0 || (b && b->rows <= 0) ||
        !ROT.busy.compare_exchange_strong(free_now, true, std::memory_order_acquire)) {
        blit_rot(W, a, ax, ay, fw, fh, px, py, dx, dy, dir);
        if (b) blit_rot(W, b, bx, by, fw, fh, px, py, dx, dy, dir);
        return;
    }
    dir &= 7;
    rot_stamp *st = nullptr;
    for (rot_stamp &s : ROT.slot)
        if (s.side && !s.plain && s.a == a && s.b == b && s.ax == ax && s.ay == ay && s.bx == bx && s.by == by && s.fw == fw &&
            s.fh == fh && s.dir == dir && std::memcmp(&s.px, &px, sizeof px) == 0 &&
            std::memcmp(&s.py, &py, sizeof py) == 0) {
            st = &s;
            break;
        }
    if (!st) {
        st = &ROT.slot[ROT.next];
        ROT.next = (ROT.next + 1) % ROT_SLOTS;
        st->plain = false;
        st->a = a, st->b = b, st->ax = ax, st->ay = ay, st->bx = bx, st->by = by;
        st->fw = fw, st->fh = fh, st->dir = dir, st->px = px, st->py = py;
        st->side = (i32)(2 * rad + 5);
        rot_paint(W, st);
    }
    // Stamp cell (u, r) lands on canvas column dx - rad - 2 + u, row
    // dy + cam_dy - rad - 2 + r.
    stamp_put(W, st, (i64)dx - rad - 2, (i64)dy + W->cam_dy - rad - 2);
    ROT.busy.store(false, std::memory_order_release);
}

void hero_blit_kept(pl_world *W, const pl_sprite *spr, i32 x, i32 y) {
    const i32 side = spr->rows > 0 ? std::max(sprite_w(spr), spr->rows) : 0;
    bool free_now = false;
    if (side <= 0 || side > ROT_SIDE || !ROT.busy.compare_exchange_strong(free_now, true, std::memory_order_acquire)) {
        blit(W, spr, x, y, 0);
        return;
    }
    rot_stamp *st = nullptr;
    for (rot_stamp &s : ROT.slot)
        if (s.side && s.plain && s.a == spr) {
            st = &s;
            break;
        }
    if (!st) {
        st = &ROT.slot[ROT.next];
        ROT.next = (ROT.next + 1) % ROT_SLOTS;
        *st = rot_stamp{};
        st->plain = true;
        st->a = spr;
        st->side = side;
        rot_paint(W, st);
    }
    stamp_put(W, st, (i64)x, (i64)y + W->cam_dy);
    ROT.busy.store(false, std::memory_order_release);
}

namespace {

// -1, 0 or 1: a gentle vertical bob at rate k.
inline i32 bob(f32 k, f32 T) { return (i32)floorf(sinf(k * T) + 0.5f); }

// Inclusive column and row ranges.
inline void fill(pl_world *W, i32 x0, i32 x1, i32 y0, i32 y1, u32 col) { R(W, x0, y0, x1 - x0 + 1, y1 - y0 + 1, col); }

}  // namespace

namespace {

// hero_blend_lit, inline for the glow's and cones' row loops.
inline void blend_lit(u32 *p, const uint8_t *a, i32 n, i32 room, u32 c) {
    i32 k = 0;
#if defined(__SSE2__)
    // Four lit cells at a time from the eight words they lie among: the
    // even words are gathered, mixed (for alphas 0..255 every channel lands
    // between the two colours, so mixc's clamp never acts) and put back
    // between the odd ones, which are stored as they were read. Lanes past
    // the n-th cell keep their words.
    const __m128i zero = _mm_setzero_si128(), rgb = _mm_set1_epi32(0x00FFFFFF);
    const __m128i cs = _mm_unpacklo_epi8(_mm_set1_epi32((int)(c & 0xFFFFFFu)), zero);
    const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
    for (; k < n && 2 * k + 8 <= room; k += 4) {
        u32 a4;
        std::memcpy(&a4, a + k, sizeof a4);
        const __m128i a16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)a4), zero);
        const __m128i a2 = _mm_unpacklo_epi16(a16, a16);
        const __m128i alo = _mm_unpacklo_epi32(a2, a2), ahi = _mm_unpackhi_epi32(a2, a2);
        u32 *q = p + 2 * k;
        const __m128i d0 = _mm_loadu_si128((const __m128i *)q), d1 = _mm_loadu_si128((const __m128i *)(q + 4));
        const __m128i e = _mm_castps_si128(
            _mm_shuffle_ps(_mm_castsi128_ps(d0), _mm_castsi128_ps(d1), _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i o = _mm_castps_si128(
            _mm_shuffle_ps(_mm_castsi128_ps(d0), _mm_castsi128_ps(d1), _MM_SHUFFLE(3, 1, 3, 1)));
        auto mix = [&](__m128i d16, __m128i a16l) {
            const __m128i diff = _mm_sub_epi16(cs, d16);
            const __m128i lo = _mm_mullo_epi16(diff, a16l), hi = _mm_mulhi_epi16(diff, a16l);
            return _mm_add_epi16(d16, _mm_or_si128(_mm_slli_epi16(hi, 8), _mm_srli_epi16(lo, 8)));
        };
        const __m128i mixed = _mm_and_si128(
            _mm_packus_epi16(mix(_mm_unpacklo_epi8(e, zero), alo), mix(_mm_unpackhi_epi8(e, zero), ahi)), rgb);
        const __m128i lit = _mm_cmpgt_epi32(_mm_set1_epi32(n - k), lane);
        const __m128i m = _mm_or_si128(_mm_and_si128(lit, mixed), _mm_andnot_si128(lit, e));
        _mm_storeu_si128((__m128i *)q, _mm_unpacklo_epi32(m, o));
        _mm_storeu_si128((__m128i *)(q + 4), _mm_unpackhi_epi32(m, o));
    }
#endif
    for (; k < n; k++) p[2 * k] = mixc(p[2 * k], c, a[k]);
}

}  // namespace

void hero_blend_lit(u32 *p, const uint8_t *a, i32 n, i32 room, u32 c) { blend_lit(p, a, n, room, c); }

namespace {

// hero_blend_lit along row y + cam_dy from column x on (the cells x, x + 2,
// .., x + 2n - 2), clipped to the canvas.
inline void lit_row(pl_world *W, i64 x, i64 y, const uint8_t *a, i64 n, u32 c) {
    const i64 w = W->w, sy = y + W->cam_dy;
    if (sy < 0 || sy >= W->h || n <= 0) return;
    if (x < 0) {
        const i64 k0 = (1 - x) / 2;  // cells left of the canvas
        a += k0, n -= k0, x += 2 * k0;
    }
    if (x >= w || n <= 0) return;
    n = std::min<i64>(n, (w - 1 - x) / 2 + 1);
    blend_lit(W->px + sy * w + x, a, (i32)n, (i32)std::min<i64>(w - x, 2 * n + 8), c);
}

}  // namespace

// Each row j's lit cells are l = l0, l0 + 2, .. len with l0 the least l >= 0
// of the row's parity with 4|j| <= l + 6: their alphas are every other entry
// of the fade, so the fade is kept split by parity.
hero_cone hero_cone_make(i32 len, f32 peak) {
    hero_cone t{};
    t.len = std::clamp(len, 1, 63);
    for (i32 l = 0; l <= t.len; l++) t.fade[l & 1][l >> 1] = (uint8_t)(i32)(peak * (1.0f - (f32)l / (f32)t.len));
    return t;
}

void hero_light_cone(pl_world *W, i32 x0, i32 cy, const hero_cone &T, u32 c) {
    for (i32 j = -10; j <= 10; j++) {
        const i32 aj = std::abs(j), l0 = std::max(4 * aj - 6, 0) + (aj & 1);
        if (l0 > T.len) continue;
        lit_row(W, (i64)x0 + l0, (i64)cy + j, T.fade[l0 & 1] + (l0 >> 1), (T.len - l0) / 2 + 1, c);
    }
}

namespace {

// The swimmer's glow: rows -15..15 about its centre (x0 + 15, cy), each
// cell (j, i) with (i + j) even and q = i*i + j*j <= 225 blended with the
// alpha (i32)(gs * (1 - q/225)) where that is at least one. Both bounds
// only tighten as |j| grows, so a row's cells are the lit ones with |j| up
// to a last one, alike for rows i and -i: each row is kept as that last
// |j| (or -1) and its alphas from -|j| to |j|. The strength gs stays put
// for most of a swim, so the last rows worked out are kept with it.
struct glow_rows {
    u32 gs_bits;
    i32 last[16];
    uint8_t al[16][20];  // up to 16 alphas a row, padded for four-cell reads
};

void make_glow(glow_rows *t, f32 gs) {
    *t = glow_rows{};
    for (i32 i = 0; i <= 15; i++) {
        uint8_t half[8];  // alphas for |j| = i & 1, i & 1 + 2, ..
        i32 m = 0;
        for (i32 j = i & 1; j <= 15; j += 2, m++) {
            const i32 q = i * i + j * j;
            if (q > 225) break;
            const i32 a = (i32)(gs * (1.0f - (f32)q / 225.0f));
            if (a < 1) break;
            half[m] = (uint8_t)a;
        }
        t->last[i] = m ? (i & 1) + 2 * (m - 1) : -1;
        // Cells -last .. last: the half mirrored about j = 0 (kept once when
        // j = 0 is lit).
        i32 n = 0;
        for (i32 k = m - 1; k >= 0; k--) t->al[i][n++] = half[k];
        for (i32 k = (i & 1) ? 0 : 1; k < m; k++) t->al[i][n++] = half[k];
    }
    std::memcpy(&t->gs_bits, &gs, sizeof gs);
}

void glow_put(pl_world *W, i32 x0, i32 cy, const glow_rows &t) {
    for (i32 i = -15; i <= 15; i++) {
        const i32 last = t.last[std::abs(i)];
        if (last >= 0) lit_row(W, (i64)x0 + 15 - last, (i64)cy + i, t.al[std::abs(i)], last + 1, 0xBFEFFFu);
    }
}

struct glow_memory {
    std::atomic<bool> busy{false};
    bool valid = false;
    glow_rows rows;
};
glow_memory GLOW;

}  // namespace

void hero_swim_glow(pl_world *W, i32 x0, i32 cy, f32 gs) {
    u32 bits;
    std::memcpy(&bits, &gs, sizeof gs);
    bool free_now = false;
    if (GLOW.busy.compare_exchange_strong(free_now, true, std::memory_order_acquire)) {
        if (!GLOW.valid || GLOW.rows.gs_bits != bits) {
            make_glow(&GLOW.rows, gs);
            GLOW.valid = true;
        }
        glow_put(W, x0, cy, GLOW.rows);
        GLOW.busy.store(false, std::memory_order_release);
        return;
    }
    glow_rows t;
    make_glow(&t, gs);
    glow_put(W, x0, cy, t);
}

namespace {

// The hero on foot, alternating its leg frames every 0.2 of the walk phase.
void walking_pose(pl_world *W, i32 sx, i32 sy, i32 b) {
    const i32 legs = (((i32)(5.0f * W->walk_ph)) & 1) ? PL_LEGS_STEP_B : PL_LEGS_STEP_A;
    draw_glim(W, sx - 6, sy - 12, legs, b, 0);
}

void hero_walk(pl_world *W, i32 sx, i32 sy, i32 b) {
    if (W->speed > 4.0f) walking_pose(W, sx, sy, b);
    else draw_glim(W, sx - 6, sy - 12, PL_LEGS_STAND, b, 0);
}

void hero_wings(pl_world *W, i32 sx, i32 sy, i32 b, f32 T) {
    f32 o = 1.0f;
    if (W->fly_phase == PL_FLIGHT_PREP) o = clampf(W->t_phase / 1.5f, 0.0f, 1.0f);
    else if (W->fly_phase == PL_FLIGHT_LAND && W->touched) o = 1.0f - clampf(W->t_roll / 0.9f, 0.0f, 1.0f);
    const bool air = W->alt > 2.0f;
    const i32 bb = air ? bob(4.0f, T) : 0;
    const f32 rate = air ? 6.0f : 3.0f;
    const i32 top = sy + bb - 12;
    const i32 cols = (i32)ceilf(11.0f * o);
    if (cols > 0) {
        const i32 f = (i32)(sat_i64(rate * T) & 3);
        const pl_sprite *spr = f == 0 ? &WING_UP : (f == 2 ? &WING_DN : &WING_MID);
        const i32 offset = f == 0 ? -8 : (f == 2 ? -5 : -7);
        const i32 wy = top + offset + 6;
        blit_cols(W, spr, sx - 15, wy, 0, 11 - cols);
        blit_cols(W, spr, sx + 4, wy, 1, 11 - cols);
    }
    draw_glim(W, sx - 6, top, air ? PL_LEGS_SPREAD : PL_LEGS_STAND, b, 0);
}

void hero_flying_car(pl_world *W, i32 sx, i32 sy, i32 b, f32 T) {
    const bool air = W->alt > 2.0f;
    const i32 bb = air ? bob(3.1f, T) : 0;
    draw_glim(W, sx - 6, sy + bb - 16, PL_LEGS_HIDDEN, b, 0);
    const i32 cb = sy + bb - 11;
    hero_blit_kept(W, &CAR_BODY, sx - 14, cb);
    if (air) {
        const i32 f = (i32)(sat_i64(20.0f * T) & 1);
        for (i32 x0 : {sx - 10, sx + 5}) {
            fill(W, x0, x0 + 6, cb + 8, cb + 9, 0x8FA3C0u);
            fill(W, x0 + 1, x0 + 5, cb + 10, cb + 10, 0x4A5C8Cu);
            fill(W, x0 + 2, x0 + 4, cb + 11, cb + 12 + f, 0xFFE45Eu);
            fill(W, x0 + 3, x0 + 3, cb + 11, cb + 13 + f, 0xFFA030u);
        }
    } else {
        const i32 p = (i32)(12.0f * W->walk_ph);
        draw_wheel(W, sx - 10, cb + 5, p);
        draw_wheel(W, sx + 5, cb + 5, p);
    }
}

void hero_rocket(pl_world *W, i32 sx, i32 sy, f32 T) {
    const i32 dir = (i32)floorf(W->tilt / 45.0f + 0.5f) & 7;
    const bool shaking = W->mstate == PL_ROCKET_COUNTDOWN && W->t_state > 1.3f;
    const i32 px = (shaking && sinf(70.0f * T) > 0.0f) ? sx + 1 : sx;
    const i32 py = sy - 10;
    const pl_sprite *flame = nullptr;
    if (shaking) flame = &ROCKET_FL0;
    else if (W->mstate >= PL_ROCKET_ASCENT && W->mstate <= PL_ROCKET_DESCENT)
        flame = (sat_i64(18.0f * T) % 3 == 1) ? &ROCKET_FL2 : &ROCKET_FL1;
    hero_rot_pair(W, &ROCKET_BODY, 0, 0, flame, 0, 30, 16, 38, 8.0f, 19.0f, px, py, dir);
    const i32 fx = px + (i32)floorf(5.5f * RSIN[dir] + 0.5f) - 4;
    const i32 fy = sy + (i32)floorf(-5.5f * RCOS[dir] + 0.5f) - 12;
    holo_draw_rows(W, holo_face::F, 5, 8, fx, fy, 0);
}

void hero_balloon(pl_world *W, i32 sx, i32 sy, i32 b, f32 T) {
    const i32 s = W->alt > 2.0f ? bob(0.9f, T) : 0;
    const i32 bx = sx + s;
    const u32 A = BALLOON_STRIPES[W->seed & 3][0], B = BALLOON_STRIPES[W->seed & 3][1];
    for (i32 i = 0; i <= 33; i++) {
        const f32 a = (f32)i / 33.0f;
        f32 f;
        if (a < 0.7f) {
            const f32 q = 1.0f - a / 0.7f;
            f = sqrtf(1.0f - 0.98f * q * q);
        } else {
            f = 1.0f - 0.55f * (a - 0.7f) / 0.3f;
        }
        const i32 r = (i32)(15.0f * f + 0.5f);
        const i32 y = sy - 51 + i;
        for (i32 dx = -r; dx <= r; dx++) {
            u32 c = (((dx + 100) / 4) % 3 == 1) ? B : A;
            if (dx > r / 2) {
                c = mulc(c, 0.82f);
            } else if (dx < -((6 * r) / 10)) {
                u32 o = 0;
                for (i32 sh = 16; sh >= 0; sh -= 8) {
                    const i32 ch = (i32)((c >> sh) & 255u);
                    o |= (u32)pl_clamp255(ch + (i32)(0.22f * (f32)(255 - ch) + 0.5f)) << sh;
                }
                c = o;
            }
            if (dx == -r || dx == r || i == 0) c = mulc(c, 0.7f);
            pset(W, bx + dx, y, c);
        }
    }
    for (i32 j = 0; j <= 9; j++) {
        const i32 o = j < 5 ? 6 : 7;
        pset(W, bx - o, sy - 17 + j, 0x4A3A2Au);
        pset(W, bx + o, sy - 17 + j, 0x4A3A2Au);
    }
    if (W->alt > 2.0f || W->fly_phase == PL_FLIGHT_PREP) {
        const i32 f = (i32)(sat_i64(12.0f * T) & 1);
        fill(W, bx - 1, bx + 1, sy - 16, sy - 14 + f, 0xFFA030u);
        fill(W, bx, bx, sy - 16, sy - 15 + f, 0xFFE45Eu);
    }
    draw_glim(W, bx - 6, sy - 15, PL_LEGS_HIDDEN, b, 0);
    fill(W, bx - 7, bx + 6, sy - 7, sy - 1, 0x8A5A2Bu);
    for (i32 y = sy - 7; y <= sy - 1; y += 2) fill(W, bx - 7, bx + 6, y, y, 0xC48A45u);
    fill(W, bx - 8, bx + 7, sy - 8, sy - 7, 0xB27A43u);
}

void hero_carpet(pl_world *W, i32 sx, i32 sy, i32 b, f32 T) {
    draw_glim(W, sx - 6, sy - 14, PL_LEGS_HIDDEN, b, 0);
    const bool air = W->alt > 2.0f;
    for (i32 c = 0; c < 30; c++) {
        const i32 x = sx - 15 + c;
        i32 wv = 0;
        if (air) {
            const f32 amp = 1.5f * (f32)std::abs(c - 15) / 15.0f + 0.5f;
            wv = (i32)floorf(sinf(0.42f * (f32)c + 4.5f * T) * amp + 0.5f);
        }
        const i32 yc = sy - 4 + wv;
        pset(W, x, yc, 0xFFD23Fu);
        const u32 body = (c % 6 < 3) ? 0xA77BF0u : 0x7449C4u;
        pset(W, x, yc + 1, c % 6 == 2 ? 0xE0508Au : body);
        pset(W, x, yc + 2, body);
        pset(W, x, yc + 3, 0xFFD23Fu);
        if (c == 0) fill(W, x - 1, x - 1, yc + 1, yc + 3, 0xFFD23Fu);
        if (c == 29) fill(W, x + 1, x + 1, yc + 1, yc + 3, 0xFFD23Fu);
    }
}

void hero_jetpack(pl_world *W, i32 sx, i32 sy, i32 b, f32 T) {
    const bool air = W->alt > 2.0f;
    const i32 top = sy + (air ? bob(7.0f, T) : 0) - 12;
    hero_blit_kept(W, &JET_PACK, sx - 10, top + 3);
    draw_glim(W, sx - 6, top, air ? PL_LEGS_SPREAD : PL_LEGS_STAND, b, 0);
    if (air || W->fly_phase == PL_FLIGHT_PREP) {
        const i32 f = (i32)(sat_i64(24.0f * T) % 3);
        fill(W, sx - 9, sx - 7, top + 10, top + 12 + f, 0xFFE45Eu);
        fill(W, sx - 8, sx - 8, top + 10, top + 14 + f, 0xFFA030u);
        pset(W, sx - 8, top + 14 + f, 0xFF5A2Au);
    }
}

void hero_dig(pl_world *W, i32 sx, i32 sy, f32 T) {
    const i32 dir = W->dig_dir > 0.5f ? 7 : (W->dig_dir < -0.5f ? 1 : 0);
    const i32 px = W->alt < -2.0f ? sx + (i32)(sat_i64(30.0f * T) & 1) : sx;
    const i32 py = sy - 7;
    const pl_sprite *drill = (sat_i64(16.0f * T) & 1) ? &DIG_DRILL_A : &DIG_DRILL_B;
    hero_rot_pair(W, &DIG_BODY, 0, 1, drill, 26, 6, 40, 22, 13.0f, 11.0f, px, py, dir);
    const f32 c = RCOS[dir], s = RSIN[dir];
    const i32 fx = px + (i32)floorf(5.0f * s - 3.0f * c + 0.5f) - 4;
    const i32 fy = sy + (i32)floorf(-5.0f * c - 3.0f * s + 0.5f) - 9;
    holo_draw_rows(W, holo_face::F, 5, 8, fx, fy, 0);
}

void hero_sub(pl_world *W, i32 sx, i32 sy, i32 b, f32 T) {
    const f32 alt = W->alt;
    const i32 r = alt < -8.0f ? 0 : (i32)(3.0f * fminf(1.0f, (alt + 8.0f) / 8.0f) + 0.5f);
    const i32 top = sy - r + bob(alt > -3.0f ? 2.0f : 1.1f, T) - 14;
    if (alt < -12.0f) {
        static const hero_cone CONE = hero_cone_make(42, 46.0f);
        hero_light_cone(W, sx + 20, top + 13, CONE, 0xFFF59Au);
    }
    hero_blit_kept(W, &SUB_BODY, sx - 20, top);
    holo_draw_rows(W, b ? holo_window::FB : holo_window::F, 4, 7, sx - 4, top + 6, 0);
    const i32 f = (i32)(sat_i64(18.0f * T) & 1);
    fill(W, sx - 21, sx - 21, top + 11 + f, top + 16 - f, 0x8FA3C0u);
}

// ---- The diver's gear -----------------------------------------------------
//
// The tank and the mask with its snorkel are fixed shapes of plain colours
// about the swimmer's head. Each is worked out at compile time from its
// rectangles (inclusive, relative to the hero's column and top row), later
// ones over earlier ones as they were drawn, into a small picture with a
// key for the cells left alone, and copied row by row.

constexpr u32 GEAR_KEY = 0x80000001u;  // no colour has the top bit set

struct gear_rect {
    i32 x0, x1, y0, y1;
    u32 c;
};

template <i32 GW, i32 GH>
struct gear_pic {
    i32 x, y;                // the picture's first column and row about (sx, top)
    i32 c0[GH], c1[GH];      // each row's first and one-past-last painted column
    u32 px[GH][GW];
};

template <i32 GW, i32 GH, size_t N>
constexpr gear_pic<GW, GH> make_gear(i32 x, i32 y, const gear_rect (&rect)[N]) {
    gear_pic<GW, GH> g{};
    g.x = x, g.y = y;
    for (i32 r = 0; r < GH; r++)
        for (i32 u = 0; u < GW; u++) g.px[r][u] = GEAR_KEY;
    for (const gear_rect &q : rect)
        for (i32 r = q.y0 - y; r <= q.y1 - y; r++)
            for (i32 u = q.x0 - x; u <= q.x1 - x; u++) g.px[r][u] = q.c;
    for (i32 r = 0; r < GH; r++) {
        g.c0[r] = GW, g.c1[r] = 0;
        for (i32 u = 0; u < GW; u++)
            if (g.px[r][u] != GEAR_KEY) g.c0[r] = std::min(g.c0[r], u), g.c1[r] = u + 1;
    }
    return g;
}

constexpr gear_rect TANK_RECTS[] = {
    {-12, -7, 3, 13, 0xF2C230u}, {-11, -8, 2, 2, 0xF2C230u},   {-10, -9, 1, 1, 0xF2C230u},
    {-12, -12, 3, 13, 0xFFE88Au}, {-7, -7, 3, 13, 0xB88A1Au},   {-12, -7, 6, 6, 0x6A7088u},
    {-12, -7, 10, 10, 0x6A7088u}, {-10, -9, -1, 0, 0x8FA3C0u}, {-9, -9, -2, -2, 0xC9D8EEu},
};
constexpr auto TANK = make_gear<6, 16>(-12, -2, TANK_RECTS);

// The mask's frame and strap, the glints on its glass and the mouthpiece,
// then the snorkel; the glass itself is blended over the figure between.
#define PL_MASK_RECTS                                                                                               \
    {-5, 4, 3, 3, 0x1D3A78u}, {-5, -5, 3, 7, 0x1D3A78u}, {4, 4, 3, 7, 0x1D3A78u}, {-5, -2, 7, 7, 0x1D3A78u},        \
        {1, 4, 7, 7, 0x1D3A78u}, {-1, 0, 6, 6, 0x1D3A78u}, {-8, -6, 5, 5, 0x1D3A78u}, {-4, -4, 4, 4, 0xFFFFFFu},  \
        {-3, -3, 4, 4, 0xDFF8FFu}, {-2, 1, 7, 7, 0x2A2F3Eu}
// Deep: a hose from the mouthpiece under the chin, up the left of the head.
constexpr gear_rect MASK_DEEP_RECTS[] = {
    PL_MASK_RECTS,
    {-7, -3, 8, 8, 0x2A2F3Eu}, {-8, -8, 0, 8, 0x2A2F3Eu}, {-9, -9, -1, -1, 0x2A2F3Eu},
    {-8, -8, 8, 8, 0x6A7088u}, {-8, -8, 3, 3, 0x6A7088u},
};
// Shallow: a striped tube from the strap, rising 7 rows above the head.
constexpr gear_rect MASK_SHALLOW_RECTS[] = {
    PL_MASK_RECTS,
    {-7, -7, 5, 5, 0xFF8A2Au}, {-8, -8, -6, -5, 0xFF8A2Au}, {-8, -8, -4, -3, 0xFFD23Fu},
    {-8, -8, -2, -1, 0xFF8A2Au}, {-8, -8, 0, 1, 0xFFD23Fu}, {-8, -8, 2, 3, 0xFF8A2Au},
    {-8, -8, 4, 5, 0xFFD23Fu}, {-8, -8, -7, -7, 0xFFFFFFu},
};
#undef PL_MASK_RECTS
constexpr auto MASK_DEEP = make_gear<14, 10>(-9, -1, MASK_DEEP_RECTS);
constexpr auto MASK_SHALLOW = make_gear<13, 15>(-8, -7, MASK_SHALLOW_RECTS);

template <i32 GW, i32 GH>
void gear_put(pl_world *W, const gear_pic<GW, GH> &g, i32 sx, i32 top) {
    const i64 cw = W->w, ch = W->h, x0 = (i64)sx + g.x, y0 = (i64)top + g.y + W->cam_dy;
    const i64 r0 = std::max<i64>(0, -y0), r1 = std::min<i64>(GH, ch - y0);
    for (i64 r = r0; r < r1; r++) {
        const i64 u0 = std::max<i64>(g.c0[r], -x0), u1 = std::min<i64>(g.c1[r], cw - x0);
        if (u0 < u1) pl_copy_keyed(g.px[r] + u0, W->px + (y0 + r) * cw + x0 + u0, u1 - u0, GEAR_KEY);
    }
}

// mixc(.., 0xBFEFFF, 64) over columns x0 .. x1 - 1 of row y, clipped.
void glass_row(pl_world *W, i64 x0, i64 x1, i64 y) {
    const i64 sy = y + W->cam_dy;
    if (sy < 0 || sy >= W->h) return;
    x0 = std::max<i64>(x0, 0), x1 = std::min<i64>(x1, W->w);
    if (x0 < x1) mix_span(W->px + sy * W->w + x0, (i32)(x1 - x0), 0xBFEFFFu, 64);
}

}  // namespace

void hero_diver_tank(pl_world *W, i32 sx, i32 top) { gear_put(W, TANK, sx, top); }

void hero_diver_mask(pl_world *W, i32 sx, i32 top, bool deep) {
    if (deep) gear_put(W, MASK_DEEP, sx, top);
    else gear_put(W, MASK_SHALLOW, sx, top);
    // The glass, rows top + 4 .. top + 6, columns sx - 4 .. sx + 3, but for
    // the two glints the picture has already put on its first row.
    glass_row(W, (i64)sx - 2, (i64)sx + 4, (i64)top + 4);
    glass_row(W, (i64)sx - 4, (i64)sx + 4, (i64)top + 5);
    glass_row(W, (i64)sx - 4, (i64)sx + 4, (i64)top + 6);
}

namespace {

void hero_swim(pl_world *W, i32 sx, i32 sy, i32 b, f32 T) {
    const f32 alt = W->alt;
    const bool deep = W->swim_deep != 0;
    const i32 bb = bob(alt > -3.0f ? 2.0f : 1.1f, T);
    i32 top;
    if (deep) {
        const i32 d = (i32)(4.0f * clampf((alt + 10.0f) / 10.0f, 0.0f, 1.0f) + 0.5f);
        top = sy + d - 12 + bb;
    } else {
        top = sy - 6 + bb;
    }
    // Glow around the swimmer.
    const f32 gs = deep ? 34.0f * clampf(-alt / 20.0f, 0.0f, 1.0f) : 8.5f;
    hero_swim_glow(W, sx - 15, top + 6, gs);
    if (deep) {
        if (alt < -12.0f) {
            static const hero_cone CONE = hero_cone_make(44, 44.0f);
            hero_light_cone(W, sx + 7, top + 5, CONE, 0xFFF59Au);
        }
        hero_diver_tank(W, sx, top);
    }
    const f32 v = 3.0f * sinf((deep ? 6.0f : 8.5f) * T);
    dv_fin(W, sx - 3, top + 12, (i32)floorf(v + 0.5f));
    dv_fin(W, sx + 3, top + 12, (i32)floorf(0.5f - v));
    draw_glim(W, sx - 6, top, PL_LEGS_STAND, b, 0);
    hero_diver_mask(W, sx, top, deep);
}

}  // namespace

void draw_hero(pl_world *W) {
    const i32 mode = W->mode;
    if (mode < PL_MODE_WALK || mode > PL_MODE_SWIM) return;
    const i32 sx = (i32)(wcol(W->hero_x) - wcol(W->cam_x));
    const i32 sy = (i32)floorf(W->hero_y);
    const i32 b = W->blink > 0.0f ? 1 : 0;
    const f32 T = (f32)W->t;
    switch (mode) {
        case PL_MODE_WALK: hero_walk(W, sx, sy, b); break;
        case PL_MODE_WINGS: hero_wings(W, sx, sy, b, T); break;
        case PL_MODE_FLYING_CAR: hero_flying_car(W, sx, sy, b, T); break;
        case PL_MODE_ROCKET: hero_rocket(W, sx, sy, T); break;
        case PL_MODE_BALLOON: hero_balloon(W, sx, sy, b, T); break;
        case PL_MODE_CARPET: hero_carpet(W, sx, sy, b, T); break;
        case PL_MODE_JETPACK: hero_jetpack(W, sx, sy, b, T); break;
        case PL_MODE_DIG: hero_dig(W, sx, sy, T); break;
        case PL_MODE_SUB:
            if (W->mstate == 0) walking_pose(W, sx, sy, b);
            else hero_sub(W, sx, sy, b, T);
            break;
        case PL_MODE_BOAT:
            if (W->mstate == 0) walking_pose(W, sx, sy, b);
            else if (W->boat != PL_BOAT_SAILBOAT) draw_h_vessel(W, sx, sy, b);
            else draw_h_boat(W, sx, sy, b);
            break;
        case PL_MODE_VEHICLE:
            if (W->mstate == 0) walking_pose(W, sx, sy, b);
            else draw_h_road(W, sx, sy, b);
            break;
        default:  // PL_MODE_SWIM
            if (W->mstate == 0) walking_pose(W, sx, sy, b);
            else hero_swim(W, sx, sy, b, T);
            break;
    }
}
