// Ambient particle layers: falling leaves and petals, rising motes, snow,
// fireflies, light streaks and twinkles. They are fixed to the screen
// vertically and fill the band between the top of the canvas and the ground
// row; every particle is a pure function of the seed, its index, the time and
// the camera, and wraps around the band.
#include <atomic>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "compositor/pl_comp_b.h"
#include "core/pl_draw.h"

enum pl_ambient_kind : i32 {
    PL_AMB_NONE = 0, PL_AMB_LEAVES = 1, PL_AMB_PETALS = 2, PL_AMB_MOTES = 3, PL_AMB_SNOW = 4,
    PL_AMB_FIREFLIES = 5, PL_AMB_STREAKS = 6, PL_AMB_TWINKLES = 7,
};

namespace {

// A span to wrap onto, 0 .. M, with its reciprocal and the bound of the
// quick remainder worked out once (a bound of -1 sends every operand to
// fmodf).
struct wrap_span {
    f32 M, lim;
    f64 m, inv;
};
inline wrap_span span_of(f32 M) {
    if (!(M > 0.0f)) return {M, -1.0f, (f64)M, 0.0};
    return {M, 1048576.0f * M, (f64)M, 1.0 / (f64)M};
}

// fmodf(v, M), exactly, without its general loop: where |v| < 2^20 M the
// quotient is taken in double precision (one off at most, where v / M lies
// within a rounding of a whole number, and put right), and v - q M is then
// exact in double precision and fits a float. Other operands (and any M
// not above 0) go to fmodf.
inline f32 fmod_span(f32 v, const wrap_span &S) {
    const f32 a = std::fabs(v);
    if (!(a < S.lim)) return fmodf(v, S.M);
    if (a < S.M) return v;
    // |v / M| < 2^20 + 1: the integer conversion truncates as trunc would.
    const f64 q = (f64)(int64_t)((f64)v * S.inv);
    f64 r = (f64)v - q * S.m;
    if (v > 0.0f) {
        if (r < 0.0) r += S.m;
        else if (r >= S.m) r -= S.m;
    } else {
        if (r > 0.0) r -= S.m;
        else if (r <= -S.m) r += S.m;
    }
    // A zero remainder keeps the sign of v, as fmodf's does.
    return r == 0.0 ? std::copysign(0.0f, v) : (f32)r;
}

inline f32 wrapf(f32 v, const wrap_span &S) {
    f32 r = fmod_span(v, S);
    if (r < 0.0f) r += S.M;
    return r;
}

// wrapf of n values, four at a time where the machine allows: the same
// steps as fmod_span in double precision lanes (the quotient's integer
// part fits 32 bits below 2^20 + 1), and a group holding an operand
// fmod_span sends to fmodf goes the scalar way.
void wrap_run(const f32 *v, i32 n, const wrap_span &S, f32 *out) {
    i32 i = 0;
#if defined(__SSE2__)
    if (S.lim > 0.0f) {
        const __m128 lim = _mm_set1_ps(S.lim), M = _mm_set1_ps(S.M), zero = _mm_setzero_ps();
        const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        const __m128 sign_mask = _mm_castsi128_ps(_mm_set1_epi32((i32)0x80000000u));
        const __m128d m = _mm_set1_pd(S.m), inv = _mm_set1_pd(S.inv), dzero = _mm_setzero_pd();
        // The remainder of two lanes in double precision, v > 0 or not by lane.
        auto rem2 = [&](__m128d vd) {
            const __m128d q = _mm_cvtepi32_pd(_mm_cvttpd_epi32(_mm_mul_pd(vd, inv)));
            __m128d r = _mm_sub_pd(vd, _mm_mul_pd(q, m));
            const __m128d pos = _mm_cmpgt_pd(vd, dzero);
            // v > 0: r < 0 gains m, else r >= m loses m.
            const __m128d up_p = _mm_cmplt_pd(r, dzero), down_p = _mm_andnot_pd(up_p, _mm_cmpge_pd(r, m));
            // v <= 0: r > 0 loses m, else r <= -m gains m.
            const __m128d negm = _mm_sub_pd(dzero, m);
            const __m128d down_n = _mm_cmpgt_pd(r, dzero), up_n = _mm_andnot_pd(down_n, _mm_cmple_pd(r, negm));
            const __m128d up = _mm_or_pd(_mm_and_pd(pos, up_p), _mm_andnot_pd(pos, up_n));
            const __m128d down = _mm_or_pd(_mm_and_pd(pos, down_p), _mm_andnot_pd(pos, down_n));
            r = _mm_add_pd(r, _mm_and_pd(up, m));
            r = _mm_sub_pd(r, _mm_and_pd(down, m));
            return r;
        };
        for (; i + 4 <= n; i += 4) {
            const __m128 x = _mm_loadu_ps(v + i);
            const __m128 a = _mm_and_ps(x, abs_mask);
            if (_mm_movemask_ps(_mm_cmplt_ps(a, lim)) != 15) {
                for (i32 k = i; k < i + 4; ++k) out[k] = wrapf(v[k], S);
                continue;
            }
            const __m128d lo = rem2(_mm_cvtps_pd(x)), hi = rem2(_mm_cvtps_pd(_mm_movehl_ps(x, x)));
            __m128 r = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
            // A zero remainder keeps the sign of v; below M, v itself.
            const __m128 z = _mm_cmpeq_ps(r, zero);
            r = _mm_or_ps(_mm_andnot_ps(z, r), _mm_and_ps(z, _mm_and_ps(x, sign_mask)));
            const __m128 small = _mm_cmplt_ps(a, M);
            r = _mm_or_ps(_mm_and_ps(small, x), _mm_andnot_ps(small, r));
            // wrapf: a remainder below zero gains M.
            const __m128 neg = _mm_cmplt_ps(r, zero);
            r = _mm_or_ps(_mm_andnot_ps(neg, r), _mm_and_ps(neg, _mm_add_ps(r, M)));
            _mm_storeu_ps(out + i, r);
        }
    }
#endif
    for (; i < n; ++i) out[i] = wrapf(v[i], S);
}

}  // namespace

f32 fmod_exact(f32 v, f32 M) { return fmod_span(v, span_of(M)); }

void wrap_exact_n(const f32 *v, i32 n, f32 M, f32 *out) { wrap_run(v, n, span_of(M), out); }

namespace {

// Truncates a drawing position; positions far outside the canvas are pushed
// to a value that is clipped away.
inline i32 trunc_pos(f32 v) {
    if (!(v > -1e6f && v < 1e6f)) return -1000000;
    return (i32)v;
}

inline f32 clampf(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The hashed draws of a particle: its depth d and hash01(K, 1 .. 4).
struct particle_draws {
    f32 d, h1, h2, h3, h4;
};

inline particle_draws draws_of(u32 key, i32 i) {
    const u32 K = cell_hash(key, i);
    return {0.35f + 0.65f * hash01(K, 0), hash01(K, 1), hash01(K, 2), hash01(K, 3), hash01(K, 4)};
}

// The draws of the first AMB_KEPT particles of each kind, kept from frame
// to frame: they depend on the layer's key (seed and kind) and the index
// only. Entries 0 .. filled-1 of a kind hold the draws of its key; the
// thread that holds `busy` reads and fills them, another thread drawing at
// the same time hashes afresh.
constexpr i32 AMB_KEPT = 256;
struct ambient_memory {
    std::atomic<bool> busy{false};
    u32 key[PL_AMB_TWINKLES + 1];
    i32 filled[PL_AMB_TWINKLES + 1];
    particle_draws p[PL_AMB_TWINKLES + 1][AMB_KEPT];
};
ambient_memory AMB;

}  // namespace

namespace {

// One layer of particles of kind KIND: the kind is known when the loops
// are built, so each kind's loops hold only its own steps.
template <i32 KIND>
void ambient_layer(pl_world *W, f32 amount) {
    constexpr i32 kind = KIND;
    i32 base = (i32)(70 * (int64_t)W->w / 384);
    if (base < 24) base = 24;
    if (base > 170) base = 170;
    const f32 nf = amount * (f32)base;
    const i32 n = nf < 1e6f ? (i32)nf : 1000000;
    if (n <= 0) return;
    const i32 cnt = n < 170 * 8 ? n : 170 * 8;  // an amount far above 1 cannot flood the frame
    const f32 Wf = (f32)W->w, G = (f32)W->ground_y, tf = (f32)W->t, cx = (f32)W->cam_x;
    const u32 key = (W->seed ^ (u32)(31 * kind + 41136)) * PL_G;
    const wrap_span SW = span_of(Wf), SG = span_of(G);
    const u32 leaf0 = pal_leaf0(W), acc0 = pal_acc0(W), acc1 = pal_acc1(W);
    // The few colours the particles take, and their shades, once a layer
    // rather than once a particle.
    const u32 leaf_shade[3] = {mulc(leaf0, 0.7f), mulc(acc0, 0.7f), mulc(acc1, 0.7f)};
    const u32 mote_dim = mulc(acc0, 0.55f);
    const u32 mote_top[3] = {mulc(acc1, 0.6f), mulc(acc0, 0.6f), mulc(mote_dim, 0.6f)};
    const bool mine = !AMB.busy.exchange(true, std::memory_order_acquire);
    if (mine && AMB.key[kind] != key) {
        AMB.key[kind] = key;
        AMB.filled[kind] = 0;
    }
    const i32 kept = mine ? (cnt < AMB_KEPT ? cnt : AMB_KEPT) : 0;
    particle_draws *const memo = AMB.p[kind];
    if (mine && kept > AMB.filled[kind]) {
        for (i32 i = AMB.filled[kind]; i < kept; i++) memo[i] = draws_of(key, i);
        AMB.filled[kind] = kept;
    }
    // A chunk of particles at a time: first every particle's place before
    // it is wrapped onto the band (and the sines that decide whether it
    // shows), then the wraps, four at a time, then the particles are drawn
    // in their order.
    constexpr i32 CHUNK = 64;
    particle_draws Pc[CHUNK];
    f32 xv[CHUNK], yv[CHUNK], xw[CHUNK], yw[CHUNK], sv[CHUNK];
    bool on[CHUNK];
    // Leaves, petals, motes and snow wrap their rows onto the band too.
    const bool wrap_rows = kind <= PL_AMB_SNOW;
    for (i32 c0 = 0; c0 < cnt; c0 += CHUNK) {
        const i32 m = cnt - c0 < CHUNK ? cnt - c0 : CHUNK;
        for (i32 j = 0; j < m; j++) {
            const i32 i = c0 + j;
            const particle_draws P = i < kept ? memo[i] : draws_of(key, i);
            Pc[j] = P;
            const f32 d = P.d;
            const f32 ox = P.h1 * Wf;
            const f32 oy = P.h2 * G;
            const f32 fi = (f32)i;
            on[j] = true;
            xv[j] = 0.0f;
            yv[j] = 0.0f;
            sv[j] = 0.0f;
            switch (kind) {
                case PL_AMB_LEAVES:
                    xv[j] = 9.0f * sinf(2.0f * fi + 1.1f * tf) + ox - 0.6f * d * cx - 6.0f * tf;
                    yv[j] = (7.0f * d + 9.0f) * tf + oy;
                    break;
                case PL_AMB_PETALS:
                    xv[j] = 8.0f * sinf(0.9f * tf + fi) + ox - 0.6f * d * cx + 4.0f * tf;
                    yv[j] = (6.0f * d + 6.0f) * tf + oy;
                    break;
                case PL_AMB_MOTES:
                    if (!(sinf(9.0f * tf + 4.0f * fi) > -0.6f)) {
                        on[j] = false;
                        break;
                    }
                    xv[j] = 6.0f * sinf(1.5f * tf + 1.3f * fi) + ox - 0.6f * d * cx;
                    yv[j] = (14.0f * d + 9.0f) * tf + oy;
                    break;
                case PL_AMB_SNOW:
                    xv[j] = 5.0f * sinf(0.7f * tf + fi) + ox - 0.6f * d * cx - 3.0f * tf;
                    yv[j] = (14.0f * d + 12.0f) * tf + oy;
                    break;
                case PL_AMB_FIREFLIES: {
                    const f32 sn = sinf(1.7f * tf + 3.1f * fi);
                    if (!(sn > -0.1f)) {
                        on[j] = false;
                        break;
                    }
                    sv[j] = sn;
                    xv[j] = 14.0f * sinf(0.5f * tf + 1.7f * fi) + ox - 0.7f * d * cx;
                    break;
                }
                case PL_AMB_STREAKS:
                    xv[j] = -(36.0f * d + 46.0f) * tf + ox - 0.9f * d * cx;
                    break;
                default: {  // PL_AMB_TWINKLES
                    const f32 sn = sinf(1.9f * tf + 5.0f * fi);
                    if (!(sn > 0.35f)) {
                        on[j] = false;
                        break;
                    }
                    sv[j] = sn;
                    xv[j] = ox - 0.5f * d * cx;
                    break;
                }
            }
        }
        wrap_run(xv, m, SW, xw);
        if (wrap_rows) wrap_run(yv, m, SG, yw);
        for (i32 j = 0; j < m; j++) {
            if (!on[j]) continue;
            const particle_draws &P = Pc[j];
            const f32 d = P.d;
            const f32 oy = P.h2 * G;
            const f32 h3 = P.h3;
            const f32 h4 = P.h4;
            const f32 fi = (f32)(c0 + j);
            const i32 x = trunc_pos(xw[j]);
            switch (kind) {
                case PL_AMB_LEAVES: {
                    const i32 y = trunc_pos(yw[j]);
                    const i32 c = h3 < 0.34f ? 0 : (h3 < 0.67f ? 1 : 2);
                    R(W, x, y, 2, 1, c == 0 ? leaf0 : (c == 1 ? acc0 : acc1));
                    pset(W, x + 1, y + 1, leaf_shade[c]);
                    break;
                }
                case PL_AMB_PETALS: {
                    const i32 y = trunc_pos(yw[j]);
                    R(W, x, y, 2, 1, h3 < 0.5f ? 0xFFFFFFu : acc0);
                    break;
                }
                case PL_AMB_MOTES: {
                    const f32 v = yw[j];
                    const i32 y = trunc_pos(G - v);
                    const f32 q = v / G;
                    const i32 c = q < 0.45f ? 0 : (q < 0.75f ? 1 : 2);
                    pset(W, x, y, c == 0 ? acc1 : (c == 1 ? acc0 : mote_dim));
                    if (d > 0.8f && q < 0.6f) pset(W, x, y - 1, mote_top[c]);
                    break;
                }
                case PL_AMB_SNOW: {
                    const i32 y = trunc_pos(yw[j]);
                    const i32 s = d > 0.75f ? 2 : 1;
                    R(W, x, y, s, s, 0xFFFFFFu);
                    break;
                }
                case PL_AMB_FIREFLIES: {
                    const f32 s = sv[j];
                    const i32 y = trunc_pos((0.35f + 0.6f * h4) * G + 6.0f * sinf(0.9f * tf + fi));
                    const i32 a = (i32)((0.55f + 0.45f * s) * 255.0f);
                    blend_px(W, x, y, 0xFFF59Au, a);
                    blend_px(W, x - 1, y, 0xFFF59Au, a / 4);
                    blend_px(W, x + 1, y, 0xFFF59Au, a / 4);
                    blend_px(W, x, y - 1, 0xFFF59Au, a / 4);
                    blend_px(W, x, y + 1, 0xFFF59Au, a / 4);
                    break;
                }
                case PL_AMB_STREAKS: {
                    const i32 y = trunc_pos((0.5f + 0.5f * h4) * G + 1.5f * sinf(2.0f * tf + fi));
                    blend_px(W, x, y, 0xF0D89Au, 150);
                    blend_px(W, x + 1, y, 0xF0D89Au, 110);
                    blend_px(W, x + 2, y, 0xF0D89Au, 70);
                    break;
                }
                default: {  // PL_AMB_TWINKLES
                    const f32 s = sv[j];
                    const i32 y = trunc_pos(0.9f * oy);
                    const u32 col = h3 < 0.33f ? 0xFFFFFFu : (h3 < 0.66f ? acc0 : acc1);
                    pset(W, x, y, col);
                    if (s > 0.7f) {
                        blend_px(W, x - 1, y, col, 140);
                        blend_px(W, x + 1, y, col, 140);
                        blend_px(W, x, y - 1, col, 140);
                        blend_px(W, x, y + 1, col, 140);
                    }
                    break;
                }
            }
        }
    }
    if (mine) AMB.busy.store(false, std::memory_order_release);
}

}  // namespace

void draw_ambient(pl_world *W, i32 kind, f32 amount) {
    if (kind <= PL_AMB_NONE || kind > PL_AMB_TWINKLES || !(amount >= 0.02f)) return;
    switch (kind) {
        case PL_AMB_LEAVES: ambient_layer<PL_AMB_LEAVES>(W, amount); break;
        case PL_AMB_PETALS: ambient_layer<PL_AMB_PETALS>(W, amount); break;
        case PL_AMB_MOTES: ambient_layer<PL_AMB_MOTES>(W, amount); break;
        case PL_AMB_SNOW: ambient_layer<PL_AMB_SNOW>(W, amount); break;
        case PL_AMB_FIREFLIES: ambient_layer<PL_AMB_FIREFLIES>(W, amount); break;
        case PL_AMB_STREAKS: ambient_layer<PL_AMB_STREAKS>(W, amount); break;
        default: ambient_layer<PL_AMB_TWINKLES>(W, amount); break;
    }
}

void draw_ambient_layers(pl_world *W) {
    const i32 saved = W->cam_dy;
    W->cam_dy = 0;
    const f32 hf = (f32)W->h;
    const f32 vis = (1.0f - W->space_k) * (1.0f - clampf(W->cam_dyf / (-0.3f * hf), 0.0f, 1.0f));
    if (vis > 0.02f) {
        const i32 ta = (W->theme >= 0 && W->theme < PL_NTHEMES) ? W->theme : 0;
        const i32 tb = (W->theme_next >= 0 && W->theme_next < PL_NTHEMES) ? W->theme_next : ta;
        const i32 a = pal_word_i(PALS[ta], PW_AMBIENT);
        const i32 b = pal_word_i(PALS[tb], PW_AMBIENT);
        if (a == b) {
            draw_ambient(W, a, vis);
        } else {
            draw_ambient(W, a, vis * (1.0f - W->theme_mix));
            draw_ambient(W, b, vis * W->theme_mix);
        }
        if (W->season_w[0] > 0.05f) draw_ambient(W, PL_AMB_PETALS, W->season_w[0] * vis * 0.85f);
        if (W->season_w[2] > 0.05f) draw_ambient(W, PL_AMB_LEAVES, W->season_w[2] * vis * 0.85f);
        if (W->season_w[3] > 0.05f) draw_ambient(W, PL_AMB_SNOW, W->season_w[3] * vis * 0.85f);
    }
    W->cam_dy = saved;
}
