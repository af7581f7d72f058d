// Small drawing helpers the panel carriers share.
#pragma once

#include <cmath>
#include <cstdlib>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/pl_draw.h"
#include "core/pl_spans.h"

namespace panel_util {

// The row spans of the drawing kit, under the names the panels use.
using pl_span::blend_every_other;
using pl_span::fill_words;

// Copies the n words at src to dst (apart from them), sixteen bytes at a
// time, the last few as the four ending there. For the short rows of a
// kept picture: the compiler would copy a row of unknown length with a
// string move, whose start-up costs more than such a row.
inline void copy_words(u32 *dst, const u32 *src, int64_t n) {
    int64_t i = 0;
#if defined(__SSE2__)
    if (n >= 4) {
        for (; i + 4 <= n; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i)));
        if (i < n)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + n - 4),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + n - 4)));
        return;
    }
#endif
    for (; i < n; i++) dst[i] = src[i];
}

// Stores c0, c1, c0, c1, ... into the n words at p.
inline void fill_alt(u32 *p, int64_t n, u32 c0, u32 c1) {
    int64_t i = 0;
#if defined(__SSE2__)
    const __m128i v = _mm_set_epi32((int)c1, (int)c0, (int)c1, (int)c0);
    for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i *>(p + i), v);
#endif
    for (; i < n; i++) p[i] = (i & 1) ? c1 : c0;
}

// R with the same clipping (columns x..x+w-1, rows y+cam_dy..y+cam_dy+h-1,
// clamped to the canvas), each row stored four words at a time: the boards
// and envelopes the panels fill are wide.
inline void rect(pl_world *W, i32 x, i32 y, i32 w, i32 h, u32 col) {
    const int64_t cw = W->w;
    int64_t x0 = x, x1 = (int64_t)x + w;
    int64_t y0 = (int64_t)y + W->cam_dy, y1 = y0 + h;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > cw) x1 = cw;
    if (y1 > W->h) y1 = W->h;
    if (x1 <= x0 || y1 <= y0) return;
    u32 *const px = W->px;
    for (int64_t yy = y0; yy < y1; yy++) fill_words(px + yy * cw + x0, x1 - x0, col);
}

// The integer Bresenham walk from (x0, y0) to (x1, y1), both ends included,
// stopping after at most `cap` pixels; every pixel clipped. The walk stays
// within the rectangle of its ends: a line whose rectangle misses the
// canvas is not walked.
inline void line(pl_world *W, i32 x0, i32 y0, i32 x1, i32 y1, u32 col, i32 cap = 160) {
    if ((x0 < 0 && x1 < 0) || (x0 >= W->w && x1 >= W->w) || ((i64)y0 + W->cam_dy < 0 && (i64)y1 + W->cam_dy < 0) ||
        ((i64)y0 + W->cam_dy >= W->h && (i64)y1 + W->cam_dy >= W->h))
        return;
    i64 x = x0, y = y0;
    const i64 dx = std::llabs((i64)x1 - x0), dy = -std::llabs((i64)y1 - y0);
    const i64 sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    i64 err = dx + dy;
    for (i32 n = 0; n < cap; n++) {
        pset(W, (i32)x, (i32)y, col);
        if (x == x1 && y == y1) break;
        const i64 e2 = 2 * err;
        if (e2 >= dy) err += dy, x += sx;
        if (e2 <= dx) err += dx, y += sy;
    }
}

// floor(a*sin(arg) + 0.5): a whole-pixel bob, the argument in double.
inline i32 bob(f64 a, f64 arg) { return (i32)std::floor(a * std::sin(arg) + 0.5); }

// A slot's phase P (its hash as a number, billions of radians) with its
// sine and cosine. An argument x = P + d of the clock's motions then has
// sin x = sin P cos d + cos P sin d, d being small: the library's sine of
// a huge argument reduces it the long way, that of d the short way.
struct phase {
    f64 P, s, c;
};
// The phase P with sin P and cos P, kept between frames (they depend on P
// alone) for the last few dozen phases.
phase phase_of(f64 P);

// (i32)floor(a * sin(x) + b), or with `trunc` (i32)(a * sin(x) + b), for
// an x near the phase (x = P + d). The sum of angles comes within 2e-15 of
// the library's sine; where that could move the result across a whole
// number (or x - P is not exact, or anything is not finite) the written
// form decides.
i32 whole_sin(const phase &ph, f64 x, f64 a, f64 b, bool trunc);
inline i32 bob_at(const phase &ph, f64 a, f64 x) { return whole_sin(ph, x, a, 0.5, false); }

// std::sin(x) > thr for an x near the phase (x = P + d), thr within -1..1:
// the sum of angles decides unless it lies within 1e-9 of thr (or x - P
// is not exact, or anything is not finite), where the written form does.
bool sin_above(const phase &ph, f64 x, f64 thr);

// A pulse bit of a clock that runs with the world's time: (int)(rate*t)
// taken in 64 bits so it keeps running on a machine that never reboots.
inline i64 ticks(f64 rate_t) { return sat_i64(rate_t); }

// The filled ellipse: pixels (cx + dx, cy + dy) with
// (dy/ry)^2 + (dx/rx)^2 <= 1 in single precision. The test only grows with
// |dx|, so each row is one span, its end estimated by a square root and
// settled by the test itself.
inline bool ell_in(f32 a, i32 dx, i32 rx) {
    const f32 q = (f32)dx / (f32)rx;
    return a + q * q <= 1.0f;
}

// The half-width of row dy of the filled ellipse, or -1 when the row
// holds no pixel.
inline i32 ell_half(i32 dy, i32 rx, i32 ry) {
    const f32 a = ((f32)dy / (f32)ry) * ((f32)dy / (f32)ry);
    if (!ell_in(a, 0, rx)) return -1;
    i32 half = (i32)((f32)rx * std::sqrt(1.0f - a));
    if (half > rx) half = rx;
    while (half > 0 && !ell_in(a, half, rx)) half--;
    while (half < rx && ell_in(a, half + 1, rx)) half++;
    return half;
}

inline void ellipse(pl_world *W, i32 cx, i32 cy, i32 rx, i32 ry, u32 col) {
    for (i32 dy = -ry; dy <= ry; dy++) {
        const int64_t sy = (int64_t)cy + dy + W->cam_dy;
        if (sy < 0 || sy >= W->h) continue;
        const i32 half = ell_half(dy, rx, ry);
        if (half >= 0) rect(W, cx - half, cy + dy, 2 * half + 1, 1, col);
    }
}

// ellipse(cx, cy, rx, ry, outer) and then ellipse(cx, cy, rx2, ry2, inner)
// over it, each pixel stored once: on the rows both cover, only the outer
// ellipse's ends beyond the inner span are stored in the outer colour.
inline void ellipse_pair(pl_world *W, i32 cx, i32 cy, i32 rx, i32 ry, u32 outer, i32 rx2, i32 ry2, u32 inner) {
    const i32 r0 = ry > ry2 ? ry : ry2;
    for (i32 dy = -r0; dy <= r0; dy++) {
        const int64_t sy = (int64_t)cy + dy + W->cam_dy;
        if (sy < 0 || sy >= W->h) continue;
        const i32 ho = dy >= -ry && dy <= ry ? ell_half(dy, rx, ry) : -1;
        const i32 hi = dy >= -ry2 && dy <= ry2 ? ell_half(dy, rx2, ry2) : -1;
        if (hi < 0) {
            if (ho >= 0) rect(W, cx - ho, cy + dy, 2 * ho + 1, 1, outer);
            continue;
        }
        if (ho > hi) {
            rect(W, cx - ho, cy + dy, ho - hi, 1, outer);
            rect(W, cx + hi + 1, cy + dy, ho - hi, 1, outer);
        }
        rect(W, cx - hi, cy + dy, 2 * hi + 1, 1, inner);
    }
}

// A dithered elliptic ring: over rows dy = -rows..rows and columns
// dx = -rx..rx with dx + dy even, every pixel with inner < e < 1,
// e = (dy/ry)^2 + (dx/rx)^2 in single precision, is blended toward col at
// alpha a. On each row those pixels form two spans, found like the
// ellipse's edge.
// When `hidden` is given ({x0, y0, x1, y1}, inclusive, rows before cam_dy)
// the pixels inside that rectangle are left alone: the caller covers it
// with an opaque fill afterwards.
inline void ring_blend(pl_world *W, i32 cx, i32 cy, i32 rx, i32 ry, i32 rows, f32 inner, u32 col, i32 a,
                       const i32 *hidden = nullptr) {
    for (i32 dy = -rows; dy <= rows; dy++) {
        const int64_t sy = (int64_t)cy + dy + W->cam_dy;
        if (sy < 0 || sy >= W->h) continue;
        const f32 qy = (f32)dy / (f32)ry;
        const f32 e0 = qy * qy;
        auto e_at = [&](i32 dx) {
            const f32 qx = (f32)dx / (f32)rx;
            return e0 + qx * qx;
        };
        i32 out = (i32)((f32)rx * std::sqrt(e0 < 1.0f ? 1.0f - e0 : 0.0f));
        if (out > rx) out = rx;
        while (out >= 0 && !(e_at(out) < 1.0f)) out--;
        while (out < rx && e_at(out + 1) < 1.0f) out++;
        i32 in = (i32)((f32)rx * std::sqrt(e0 < inner ? inner - e0 : 0.0f));
        if (in > rx + 1) in = rx + 1;
        while (in > 0 && e_at(in - 1) > inner) in--;
        while (in <= rx && !(e_at(in) > inner)) in++;
        // Both spans keep the pixels whose column x has x - cx - dy even:
        // columns cx + in .. cx + out on the right, cx - out .. cx - max(in, 1)
        // on the left; they never meet, so each is blended once.
        if (in > out) continue;
        u32 *const row = W->px + sy * W->w;
        const int64_t spans[2][2] = {{(int64_t)cx + in, (int64_t)cx + out}, {(int64_t)cx - out, (int64_t)cx - (in > 1 ? in : 1)}};
        const bool cut = hidden && (int64_t)cy + dy >= hidden[1] && (int64_t)cy + dy <= hidden[3];
        for (const auto &sp : spans) {
            if (!cut) {
                blend_every_other(row, W->w, sp[0], sp[1], (int64_t)cx + dy, col, a);
                continue;
            }
            const int64_t h0 = hidden[0], h1 = hidden[2];
            blend_every_other(row, W->w, sp[0], sp[1] < h0 - 1 ? sp[1] : h0 - 1, (int64_t)cx + dy, col, a);
            blend_every_other(row, W->w, sp[0] > h1 + 1 ? sp[0] : h1 + 1, sp[1], (int64_t)cx + dy, col, a);
        }
    }
}

// blend_px over the pixels (x + i, y + j) with |i|, |j| <= r and
// i*i + j*j < lim, and when `checker` is set only those with i + j even;
// row by row, each row's span clipped once.
inline void disc_blend(pl_world *W, i32 x, i32 y, i32 r, i32 lim, bool checker, u32 col, i32 a) {
    for (i32 j = -r; j <= r; j++) {
        const int64_t sy = (int64_t)y + j + W->cam_dy;
        if (sy < 0 || sy >= W->h) continue;
        i32 half = r;
        while (half >= 0 && !(half * half + j * j < lim)) half--;
        if (half < 0) continue;
        u32 *const row = W->px + sy * W->w;
        if (checker) {
            blend_every_other(row, W->w, (int64_t)x - half, (int64_t)x + half, (int64_t)x + j, col, a);
        } else {
            int64_t x0 = (int64_t)x - half, x1 = (int64_t)x + half;
            if (x0 < 0) x0 = 0;
            if (x1 > (int64_t)W->w - 1) x1 = (int64_t)W->w - 1;
            if (x1 < x0) continue;
            if (a >= 255)
                fill_words(row + x0, x1 - x0 + 1, col);
            else
                mix_span(row + x0, (i32)(x1 - x0 + 1), col, a);
        }
    }
}

}  // namespace panel_util

// panel_face with the board's backing around it: a ring two pixels wide
// (rows y - 2, y - 1, y + BH, y + BH + 1 and columns x - 2, x - 1,
// x + BW, x + BW + 1) in ring[0], its top row in ring[1] and its bottom
// row in ring[2]; kept in the board's image with the face.
void panel_face_ringed(pl_world *W, i32 x, i32 y, i32 kind, i32 s, const u32 ring[3]);
// The same painted afresh: the ring's rectangles, then panel_face_direct.
void panel_face_ringed_direct(pl_world *W, i32 x, i32 y, i32 kind, i32 s, const u32 ring[3]);
