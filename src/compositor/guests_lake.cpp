// The lake guests: a school of fish, the jellyfish, turtle, crab, octopus
// and whale met under water, and the dolphin leaping beside the boat. Apart
// from the turtle and the crab, which are sprites, every creature is built
// from filled ellipses, single pixels and short runs.
#include <cmath>
#include <cstdint>

#include "core/pl_draw.h"
#include "guest_sprites.h"
#include "guests_draw.h"
#include "ell_upright.h"
#include "lake_parts.h"
#include "pl_comp.h"

namespace {

// The lake guests' colours: the fish's body (A) and markings (B), the
// jellyfish (J) and the octopus (O).
namespace draw_guest_deep_t {
constexpr u32 A[5] = {0xFF8A2Au, 0x4FA6F5u, 0xFFD23Fu, 0xFF7AA8u, 0x9AE86Au};
constexpr u32 B[5] = {0xFFFFFFu, 0xFFD23Fu, 0x1D1020u, 0xFFFFFFu, 0x4FA6F5u};
constexpr u32 J[4] = {0xFF6FC0u, 0x6FF2FFu, 0xC08CFFu, 0xFFA05Au};
constexpr u32 O[4] = {0xE0508Au, 0xA77BF0u, 0xFF8A4Au, 0x000000u};
}  // namespace draw_guest_deep_t

inline i32 round_down(f32 v) { return sat_i32(std::floor(v)); }
inline bool odd_tick(f32 v) { return (sat_i64(v) & 1) != 0; }

void lake_fish(pl_world *W, const pl_guest *g, i32 sx, i32 row) {
    if (!W->lake_on) return;
    const u32 v = g->rnd % 5u;
    const u32 A = draw_guest_deep_t::A[v], B = draw_guest_deep_t::B[v];
    const i32 n = (i32)((g->rnd >> 5) & 3u) + 4;
    const u32 pattern = (g->rnd >> 9) % 3u;
    const i32 dir = g->dir;
    const u32 m = g->rnd * PL_G;
    for (i32 i = 0; i < n; ++i) {
        const u32 key = cell_hash(m, i);
        const f32 ox = (hash01(key, 0) - 0.5f) * 28.0f;
        const f32 oy = (hash01(key, 1) - 0.5f) * 16.0f;
        const f64 at = g->x + (f64)(i32)ox;
        if (!(W->lake_x0 + 24.0 <= at && at <= W->lake_x1 - 24.0)) continue;
        i32 fy = row + sat_i32(oy + 1.6f * std::sin(1.7f * g->age + (f32)i));
        const i32 floor_y = W->ground_y + lake_depth(W, (i32)wcol(at)) - 6;
        if (fy > floor_y) fy = floor_y;
        if (fy < W->ground_y + 6) continue;
        const i32 fx = sx + (i32)ox;
        ell_upright(W, fx, fy, A, PL_NO_CUT, 3.8f, 2.2f);
        const i32 f = (i32)(sat_i64((f32)i + 6.0f * g->age) & 1);
        pset(W, fx - 5 * dir, fy + f - 1, A);
        pset(W, fx - 5 * dir, fy + f, A);
        pset(W, fx - 4 * dir, fy, A);
        pset(W, fx - 5 * dir, fy + 1 - f, mulc(A, 0.85f));
        if (pattern == 2)
            R(W, fx - 2, fy - 2, 4, 1, B);
        else if (pattern == 1)
            R(W, fx - 1, fy - 2, 1, 5, B);
        else
            R(W, fx - 2, fy + 1, 4, 1, B);
        pset(W, fx + 2 * dir, fy - 1, 0x101018u);
        pset(W, fx + dir, fy - 2, mulc(A, 1.2f));
    }
}

// The jellyfish's ring of faint dots: alpha 24 on the cells 61 <= r^2 <=
// 224 of even parity, -1 (left alone) elsewhere, row j + 15.
struct jelly_ring {
    i32 al[31][31];
};
constexpr jelly_ring make_jelly_ring() {
    jelly_ring r{};
    for (i32 j = -15; j <= 15; ++j)
        for (i32 k = -15; k <= 15; ++k) {
            const i32 r2 = j * j + k * k;
            r.al[j + 15][k + 15] = (r2 >= 61 && r2 <= 224 && ((j + k) & 1) == 0) ? 24 : -1;
        }
    return r;
}
constexpr jelly_ring JELLY_RING = make_jelly_ring();

void lake_jelly(pl_world *W, const pl_guest *g, i32 sx, i32 row) {
    // Every part lies within 16 columns of sx (the ring's 15, the bell's
    // 11, the tentacles' roots within 11 and their sway within 4).
    if ((i64)sx + 16 < 0 || (i64)sx - 16 >= W->w) return;
    const u32 c = draw_guest_deep_t::J[g->rnd & 3u];
    const i32 bf = row + round_down(8.0f * std::sin(0.5f * g->age + g->ph));
    // Each shape is blended a row at a time, one alpha per cell (-1 for the
    // cells it leaves alone).
    for (i32 j = -15; j <= 15; ++j) blend_run(W, sx - 15, bf + j, JELLY_RING.al[j + 15], 31, c);
    i32 al[64];
    f32 aa[32];  // (d / half-width)^2 by column, the same single-precision terms
    const f32 s = std::sin(2.0f * g->age + g->ph);
    const i32 e = sat_i32(1.4f * s + 0.5f), o = sat_i32(1.6f * s + 0.5f);
    const i32 hw = 10 + e;  // 10 or 11
    const f32 fhw = (f32)hw, fbh = (f32)(7 - o);
    for (i32 d = -hw; d <= hw; ++d) {
        const f32 a = (f32)d / fhw;
        aa[d + hw] = a * a;
    }
    for (i32 L = o - 7; L <= 0; ++L) {
        const f32 b = (f32)L / fbh, bb = b * b;
        for (i32 d = -hw; d <= hw; ++d) al[d + hw] = aa[d + hw] + bb <= 1.0f ? 225 : -1;
        blend_run(W, sx - hw, bf + L, al, 2 * hw + 1, c);
    }
    const f32 shw = (f32)hw * 0.5f, shh = (f32)(6 - o);
    const i32 d0 = (-10 - e) / 2, d1 = hw / 2;
    for (i32 d = d0; d <= d1; ++d) {
        const f32 a = (f32)d / shw;
        aa[d - d0] = a * a;
    }
    for (i32 L = o - 6; L <= -1; ++L) {
        const f32 b = (f32)L / shh, bb = b * b;
        for (i32 d = d0; d <= d1; ++d) al[d - d0] = d <= L && aa[d - d0] + bb <= 1.0f ? 90 : -1;
        blend_run(W, sx + d0, bf + L, al, d1 - d0 + 1, 0xFFFFFFu);
    }
    const u32 rim = lerpc(c, 0xFFFFFFu, 0.35f);
    for (i32 k = 0; k <= 2 * e + 20; ++k) al[k] = 240;
    blend_run(W, sx - e - 10, bf + 1, al, 2 * e + 21, rim);
    // The tentacles' sways, floor(sin(0.9 t + 2.4 age - 0.45 k) (0.18 k + 1) + 0.5),
    // worked out together for the segments on canvas rows (at most 16 a
    // tentacle).
    f32 arg[6 * 16], amp[6 * 16];
    i32 sway[6 * 16];
    i32 ns = 0;
    for (i32 pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            sine_floors(arg, amp, sway, ns);
            ns = 0;
        }
        for (i32 t = 0; t < 6; ++t) {
            const i32 x0 = sx - e - 9 + (t * (2 * e + 18)) / 5;
            // A tentacle sways at most 4 columns from its root.
            if ((i64)x0 + 4 < 0 || (i64)x0 - 4 >= W->w) continue;
            const i32 last = (i32)((g->rnd >> (t + 3)) & 7u) + 8;
            for (i32 k = 0; k <= last; ++k) {
                const i64 sy = (i64)bf + 2 + k + W->cam_dy;
                if (sy < 0 || sy >= W->h) continue;  // a row off the canvas
                const f32 fk = (f32)k;
                if (pass == 0) {
                    arg[ns] = 0.9f * (f32)t + 2.4f * g->age - 0.45f * fk;
                    amp[ns++] = 0.18f * fk + 1.0f;
                } else {
                    blend_px(W, x0 + sway[ns++], bf + 2 + k, c, 205 - 7 * k);
                }
            }
        }
    }
}

void lake_octopus(pl_world *W, const pl_guest *g, i32 sx, i32 row) {
    const u32 c = draw_guest_deep_t::O[g->rnd % 3u];
    const i32 K = row + round_down(2.0f * std::sin(2.6f * g->age) + 0.5f);
    ell_upright(W, sx, K, c, PL_NO_CUT, 6.0f, 5.0f);
    ell_upright(W, sx - 1, K - 1, lerpc(c, 0xFFFFFFu, 0.3f), PL_NO_CUT, 3.0f, 2.2f);
    R(W, sx - 4, K, 3, 3, 0xFFFFFFu);
    R(W, sx + 1, K, 3, 3, 0xFFFFFFu);
    const i32 a = g->dir > 0 ? sx + 1 : sx;
    R(W, a - 3, K + 1, 1, 2, PL_INK);
    R(W, a + 2, K + 1, 1, 2, PL_INK);
    const u32 tip = mulc(c, 0.8f), sucker = lerpc(c, 0xFFFFFFu, 0.35f);
    // The arms' segments on canvas rows are the same k = k0 .. k1 of each
    // (segment k lies on row K + 4 + k); an arm sways at most 3 columns
    // from its root b and leans at most 2 |dir|, so an arm whose reach
    // misses the canvas has none. Their sways,
    // floor(sin(-0.55 k + 0.8 i + 3 age) (0.3 k + 0.8) + 0.5), are worked
    // out together for every arm on the canvas.
    const i64 top = (i64)K + 4 + W->cam_dy;
    if (top + 8 < 0 || top >= (i64)W->h) return;
    const i32 k0 = top >= 0 ? 0 : (i32)-top;
    const i32 k1 = top + 8 < (i64)W->h ? 8 : (i32)((i64)W->h - 1 - top);
    const i64 reach = 3 + 2 * ((i64)g->dir < 0 ? -(i64)g->dir : (i64)g->dir);
    f32 arg[8 * 9], amp[8 * 9];
    i32 sway[8 * 9];
    bool on[8];
    i32 ns = 0;
    for (i32 i = 0; i < 8; ++i) {
        const i32 b = sx - 6 + (12 * i) / 7;
        on[i] = !((i64)b + reach < 0 || (i64)b - reach >= W->w);
        if (!on[i]) continue;
        for (i32 k = k0; k <= k1; ++k) {
            const f32 fk = (f32)k;
            arg[ns] = -0.55f * fk + 0.8f * (f32)i + 3.0f * g->age;
            amp[ns++] = 0.3f * fk + 0.8f;
        }
    }
    sine_floors(arg, amp, sway, ns);
    ns = 0;
    for (i32 i = 0; i < 8; ++i) {
        if (!on[i]) continue;
        const i32 b = sx - 6 + (12 * i) / 7;
        for (i32 k = k0; k <= k1; ++k)
            pset(W, b + sway[ns++] - g->dir * (k / 3), K + 4 + k, k % 3 == 1 ? sucker : (k < 7 ? c : tip));
    }
}

void lake_whale(pl_world *W, const pl_guest *g, i32 sx, i32 row) {
    const i32 dir = g->dir;
    const f32 fd = (f32)dir;
    const i32 a = row + round_down(3.0f * std::sin(0.5f * g->age + g->ph) + 0.5f);
    const f32 sw = 0.5f * std::sin(1.3f * g->age);
    ell_upright(W, sx, a, 0x5878A8u, PL_NO_CUT, 26.0f, 10.0f);
    ell_fill(W, sx - 28 * dir, a - 1, 0x5878A8u, PL_NO_CUT, 9.0f, 4.0f, -fd * sw * 0.4f);
    ell_fill(W, sx - 38 * dir, a - 1 + sat_i32(8.0f * sw), 0x4A668Eu, PL_NO_CUT, 4.0f, 9.0f, sw * fd * 0.6f);
    ell_upright(W, sx, a + 6, 0xC9D8EEu, PL_NO_CUT, 22.0f, 4.0f);
    for (i32 i = 0; i < 6; ++i) R(W, sx + dir * (6 + 2 * i) - 1, a + 4, 1, 5, 0xA4B1C3u);
    ell_fill(W, sx + 4 * dir, a + 7, 0x4F6C97u, PL_NO_CUT, 7.0f, 2.2f, fd * 0.5f);
    const i32 e = sx + 17 * dir;
    R(W, e - 1, a, 3, 3, 0xFFFFFFu);
    pset(W, dir > 0 ? e + 1 : e, a + 1, 0x101018u);
    R(W, sx - 12, a - 8, 8, 1, 0x6990C9u);
}

bool dolphin_visible(const pl_world *W, const pl_guest *g, i32 row) {
    if (!(row < W->ground_y + 2) || !W->lake_on) return false;
    if (!(W->lake_x0 + 28.0 <= g->x && g->x <= W->lake_x1 - 28.0)) return false;
    constexpr f64 SAMPLES[3] = {-14.0, 0.0, 14.0};
    for (f64 off : SAMPLES)
        if (lake_depth(W, (i32)wcol(g->x + off)) < 10) return false;
    return true;
}

void lake_dolphin(pl_world *W, const pl_guest *g, i32 sx, i32 row) {
    if (!dolphin_visible(W, g, row)) return;
    const f32 q = 2.1f * g->age + g->ph;
    const f32 vy = std::sin(q) >= 0.0f ? -62.999996f * std::cos(q) : 62.999996f * std::cos(q);
    const f32 A = std::atan2(0.1f * vy, 0.5f * g->vx);
    const f32 C = std::cos(A), S = std::sin(A);
    const i32 cut = W->ground_y + 1;
    const i32 tx = sx - sat_i32(12.0f * C), ty = row - sat_i32(12.0f * S);  // tail
    const i32 fx = sx - sat_i32(15.0f * C), fy = row - sat_i32(15.0f * S);  // fluke
    const u32 OUT = 0x27457Au, BODY = 0x4F7FC0u, DARK = 0x3C69A8u;
    ell_fill(W, sx, row, OUT, cut, 12.0f, 4.4f, A);
    ell_fill(W, tx, ty, OUT, cut, 3.2f, 3.2f, A + 0.8f);
    ell_fill(W, fx, fy, OUT, cut, 1.9f, 4.6f, A);
    ell_fill(W, sx + sat_i32(12.5f * C), row + sat_i32(12.5f * S), OUT, cut, 3.8f, 1.9f, A);
    ell_fill(W, sx, row, BODY, cut, 11.0f, 3.5f, A);
    ell_fill(W, sx + sat_i32(3.0f * C) - sat_i32(S), row + sat_i32(3.0f * S) + 1, 0xE4EEFAu, cut, 7.5f, 1.7f, A);
    ell_fill(W, sx + sat_i32(12.0f * C), row + sat_i32(12.0f * S), BODY, cut, 3.0f, 1.2f, A);
    ell_fill(W, tx, ty, DARK, cut, 2.4f, 2.4f, A + 0.8f);
    ell_fill(W, fx, fy, DARK, cut, 1.2f, 3.8f, A);
    ell_fill(W, sx + sat_i32(4.0f * S) - sat_i32(C), row - sat_i32(S) - sat_i32(4.0f * C), DARK, cut, 2.0f, 1.2f, A - 0.6f);
    pset(W, sx + sat_i32(7.0f * C), row + sat_i32(7.0f * S) - 1, 0x101018u);
}

}  // namespace

void draw_lake_guest(pl_world *W, const pl_guest *g, i32 sx, i32 row) {
    switch (g->kind) {
    case PL_GUEST_FISH: lake_fish(W, g, sx, row); break;
    case PL_GUEST_JELLYFISH: lake_jelly(W, g, sx, row); break;
    case PL_GUEST_TURTLE:
        blit_outlined(W, odd_tick(2.5f * g->age) ? &TURTLE_A : &TURTLE_B, sx - 9,
                      row + round_down(2.0f * std::sin(1.1f * g->age + g->ph) + 0.5f), g->dir < 0 ? 1 : 0, 70);
        break;
    case PL_GUEST_CRAB: {
        const bool walking = std::fabs(g->vx) > 1.0f;
        blit_outlined(W, walking && odd_tick(4.0f * g->age) ? &CRAB_B : &CRAB_A, sx - 6, row - 7, 0, 70);
        break;
    }
    case PL_GUEST_OCTOPUS: lake_octopus(W, g, sx, row); break;
    case PL_GUEST_WHALE: lake_whale(W, g, sx, row); break;
    case PL_GUEST_DOLPHIN: lake_dolphin(W, g, sx, row); break;
    default: break;
    }
}
