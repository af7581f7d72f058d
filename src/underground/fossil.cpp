// Fossil primitives: a stone slab, a fish skeleton, a trilobite, a fern
// frond, a letter sprite in the four-colour fossil palette and a thick bone
// between two points. Also the clipped fills every underground step uses.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/pl_spans.h"
#include "underground/ug_internal.h"

void u_rect(pl_world *W, i64 x, i64 y, i64 w, i64 h, u32 c) {
    i64 x0 = x, x1 = x + w, y0 = y + W->cam_dy, y1 = y0 + h;
    if (x0 < 0) x0 = 0;
    if (x1 > W->w) x1 = W->w;
    if (y0 < 0) y0 = 0;
    if (y1 > W->h) y1 = W->h;
    for (i64 yy = y0; yy < y1; ++yy) {
        u32 *row = W->px + yy * W->w;
        for (i64 xx = x0; xx < x1; ++xx) row[xx] = c;
    }
}

void u_ell_direct(pl_world *W, i64 px, i64 py, f32 a, f32 b, u32 c) {
    if (!(a > 0.0f && a < 4096.0f) || !(b > 0.0f && b < 4096.0f)) return;
    const i32 na = (i32)a, nb = (i32)b;
    // Rows and columns that cannot reach the canvas are skipped whole.
    const i64 ys = py + W->cam_dy;
    if (px + na < 0 || px - na >= W->w || ys + nb < 0 || ys - nb >= W->h) return;
    // Only the rows on the canvas are visited.
    const i64 jlo = -ys > -nb ? -ys : -nb, jhi = (i64)W->h - 1 - ys < nb ? (i64)W->h - 1 - ys : nb;
    // (i/a)^2 grows with |i| and is the same for -i, so a row is the span
    // -m..m of the widest column m that passes, and (j/b)^2 grows with |j|:
    // m never shrinks from one row to the next above the middle row and
    // never grows below it, so each row's search starts at the last row's m.
    auto pass = [a](i32 m, f32 vv) {
        const f32 u = (f32)m / a;
        return u * u + vv <= 1.0f;
    };
    i32 m = -2;  // no row searched yet
    for (i32 j = (i32)jlo; j <= (i32)jhi; ++j) {
        const i64 yy = ys + j;
        const f32 v = (f32)j / b;
        const f32 vv = v * v;
        if (m == -2 || j > 0) {
            if (m == -2 || m > na) m = na;
            while (m >= 0 && !pass(m, vv)) --m;
        } else {
            while (m < na && pass(m + 1, vv)) ++m;
        }
        if (m < 0) continue;
        i64 x0 = px - m, x1 = px + m;
        if (x0 < 0) x0 = 0;
        if (x1 >= W->w) x1 = W->w - 1;
        u32 *row = W->px + yy * W->w;
        for (i64 x = x0; x <= x1; ++x) row[x] = c;
    }
}

namespace {

// The row half-widths of an ellipse depend on its two semi-axes alone, and
// a frame's worms and moles draw a handful of them: the half-widths of the
// last ones drawn are remembered, in sets by semi-axes, four to a set, the
// longest unused making way. Whoever finds the memory in use by another
// thread works its rows out as it goes.
constexpr i32 ELL_NB = 63, ELL_SETS = 16, ELL_WAYS = 4;
struct ell_rows {
    bool valid;
    u32 a, b;       // the semi-axes' bits
    uint64_t used;  // when last drawn
    int16_t m[2 * ELL_NB + 1];  // row j's half-width at j + nb, -1 for none
};
struct ell_memory {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    uint64_t clock;
    ell_rows slot[ELL_SETS * ELL_WAYS];
};
ell_memory ELLS;

inline u32 f32_bits(f32 v) {
    u32 u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

}  // namespace

void u_ell(pl_world *W, i64 px, i64 py, f32 a, f32 b, u32 c) {
    if (!(a > 0.0f && a < 4096.0f) || !(b > 0.0f && b < 4096.0f)) return;
    const i32 na = (i32)a, nb = (i32)b;
    const i64 ys = py + W->cam_dy;
    if (px + na < 0 || px - na >= W->w || ys + nb < 0 || ys - nb >= W->h) return;
    if (nb > ELL_NB || ELLS.busy.test_and_set(std::memory_order_acquire)) {
        u_ell_direct(W, px, py, a, b, c);
        return;
    }
    const u32 ab = f32_bits(a), bb = f32_bits(b);
    ell_rows *set = ELLS.slot + ELL_WAYS * (lowbias32(ab * 31u + bb) % ELL_SETS);
    i32 pick = 0;
    bool hit = false;
    for (i32 i = 0; i < ELL_WAYS; ++i) {
        if (set[i].valid && set[i].a == ab && set[i].b == bb) {
            pick = i;
            hit = true;
            break;
        }
        if (!set[i].valid || (set[pick].valid && set[i].used < set[pick].used)) pick = i;
    }
    ell_rows &R = set[pick];
    if (!hit) {
        // Row j's half-width: the widest column m <= na with
        // (m / a)^2 + (j / b)^2 <= 1 in single precision (the test grows
        // with m, so the widest passing is found from na down).
        for (i32 j = -nb; j <= nb; ++j) {
            const f32 v = (f32)j / b, vv = v * v;
            i32 m = na;
            while (m >= 0) {
                const f32 u = (f32)m / a;
                if (u * u + vv <= 1.0f) break;
                --m;
            }
            R.m[j + nb] = (int16_t)m;
        }
        R.a = ab;
        R.b = bb;
        R.valid = true;
    }
    R.used = ++ELLS.clock;
    const i64 jlo = -ys > -nb ? -ys : -nb, jhi = (i64)W->h - 1 - ys < nb ? (i64)W->h - 1 - ys : nb;
    const i64 w = W->w;
    for (i64 j = jlo; j <= jhi; ++j) {
        const i32 m = R.m[j + nb];
        if (m < 0) continue;
        i64 x0 = px - m, x1 = px + m;
        if (x0 < 0) x0 = 0;
        if (x1 >= w) x1 = w - 1;
        u32 *row = W->px + (ys + j) * w;
        for (i64 x = x0; x <= x1; ++x) row[x] = c;
    }
    ELLS.busy.clear(std::memory_order_release);
}

void u_blend_cells(u32 *c0, i64 w, const int8_t *dx, const int8_t *dy, i32 n, u32 c, i32 a) {
    i32 k = 0;
#if defined(__SSE2__)
    if (a >= 0 && a < 255) {
        // Four cells at a time gathered from their rows: per channel
        // d + (((s - d) * a) >> 8) in 16-bit lanes, the product put together
        // from its halves; for 0 <= a < 255 the sum stays in 0..255, so
        // blendc's clamp never acts, and the top byte is cleared as it is.
        const __m128i zero = _mm_setzero_si128();
        const __m128i s16 = _mm_unpacklo_epi8(_mm_set1_epi32((int)(c & 0xFFFFFFu)), zero);
        const __m128i a16 = _mm_set1_epi16((short)a);
        const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
        auto mix = [&](__m128i d16) {
            const __m128i diff = _mm_sub_epi16(s16, d16);
            const __m128i lo = _mm_mullo_epi16(diff, a16), hi = _mm_mulhi_epi16(diff, a16);
            return _mm_add_epi16(d16, _mm_or_si128(_mm_slli_epi16(hi, 8), _mm_srli_epi16(lo, 8)));
        };
        for (; k + 4 <= n; k += 4) {
            u32 *const p0 = c0 + (i64)dy[k] * w + dx[k], *const p1 = c0 + (i64)dy[k + 1] * w + dx[k + 1];
            u32 *const p2 = c0 + (i64)dy[k + 2] * w + dx[k + 2], *const p3 = c0 + (i64)dy[k + 3] * w + dx[k + 3];
            const __m128i px = _mm_set_epi32((int)*p3, (int)*p2, (int)*p1, (int)*p0);
            const __m128i m =
                _mm_and_si128(_mm_packus_epi16(mix(_mm_unpacklo_epi8(px, zero)), mix(_mm_unpackhi_epi8(px, zero))), rgb);
            *p0 = (u32)_mm_cvtsi128_si32(m);
            *p1 = (u32)_mm_cvtsi128_si32(_mm_shuffle_epi32(m, 0x55));
            *p2 = (u32)_mm_cvtsi128_si32(_mm_shuffle_epi32(m, 0xAA));
            *p3 = (u32)_mm_cvtsi128_si32(_mm_shuffle_epi32(m, 0xFF));
        }
    }
#endif
    for (; k < n; ++k) {
        u32 &q = c0[(i64)dy[k] * w + dx[k]];
        q = blendc(q, c, a);
    }
}

void u_blend_cells_direct(u32 *c0, i64 w, const int8_t *dx, const int8_t *dy, i32 n, u32 c, i32 a) {
    for (i32 k = 0; k < n; ++k) {
        u32 &q = c0[(i64)dy[k] * w + dx[k]];
        q = blendc(q, c, a);
    }
}

void u_glow(pl_world *W, const u_glow_runs &R, i64 cx, i64 cy, u32 c, i32 a) {
    const i64 w = W->w;
    if (cx + 9 < 0 || cx - 9 >= w) return;
    // A ring wholly on the canvas (every ring keeps within 9 of its
    // centre), cell by cell.
    const i64 yc = cy + W->cam_dy;
    if (cx - 9 >= 0 && cx + 9 < w && yc - 9 >= 0 && yc + 9 < W->h) {
        u_blend_cells(W->px + yc * w + cx, w, R.cells.dx, R.cells.dy, R.cells.n, c, a);
        return;
    }
    for (i32 k = 0; k < R.n; ++k) {
        const i64 yy = cy + R.dy[k] + W->cam_dy;
        if (yy < 0 || yy >= W->h) continue;
        pl_span::blend_every_other(W->px + yy * w, W->w, cx + R.x0[k], cx + R.x1[k], cx + R.x0[k], c, a);
    }
}

void u_slab(pl_world *W, i64 x, i64 y, i32 w, i32 h, u32 c) {
    const i64 x0 = x - w / 2, y0 = y - h / 2;
    const u32 D = mulc(c, 0.5f);
    u_rect(W, x0 - 1, y0, (i64)w + 2, h, D);
    u_rect(W, x0, y0 - 1, w, (i64)h + 2, D);
    u_rect(W, x0, y0, w, h, c);
    u_rect(W, x0, y0, w, 1, mulc(c, 1.25f));
    u_rect(W, x0, y + h / 2 - 1, w, 1, mulc(c, 0.8f));
    u_px(W, x0, y0, D);
    u_px(W, x + w / 2 - 1, y0, D);
}

void u_fish(pl_world *W, i64 x, i64 y, i32 dir) {
    constexpr u32 BONE = 0xE9DFBFu, SHADE = 0xB8A87Eu, EYE = 0x3A2A1Cu;
    auto at = [&](i64 a, i64 b, u32 c) { u_px(W, x + a * dir, y + b, c); };
    auto line = [&](i64 a0, i64 b0, i64 a1, i64 b1, u32 c) {
        u_line(x + a0 * dir, y + b0, x + a1 * dir, y + b1, [&](i64 px, i64 py) { u_px(W, px, py, c); });
    };
    line(-9, 0, 5, 0, BONE);
    for (i32 k = 0; k <= 5; ++k) {
        const i32 col = 2 * k - 7;
        const i32 m = (col < 0 ? -col : col) / 5;
        const i32 n = (7 - 2 * k > 2 * k - 7 ? 7 - 2 * k : 2 * k - 7) / 5;
        for (i32 r = -3 + m; r <= -1; ++r) at(col, r, BONE);
        for (i32 r = 1; r <= 3 - n; ++r) at(col, r, SHADE);
    }
    u_ell(W, x + 8 * dir, y, 3.8f, 3.0f, BONE);  // the skull, symmetric about its column
    at(9, -1, EYE);
    for (i32 r = -1; r <= 1; ++r) at(5, r, SHADE);
    at(11, 1, SHADE);
    line(-9, 0, -13, -3, BONE);
    line(-9, 0, -13, 3, BONE);
    at(-12, -1, SHADE);
    at(-12, 1, SHADE);
}

void u_trilo(pl_world *W, i64 x, i64 y) {
    constexpr u32 RIM = 0xA29270u, SHELL = 0xE4D8B4u, DARK = 0x4A3E30u, EYE = 0x3A2A1Cu;
    // Each ellipse lies inside the square of cells it is tested over.
    u_ell(W, x, y, 7.0f, 4.4f, RIM);
    u_ell(W, x, y - 1, 6.6f, 3.6f, SHELL);
    u_ell(W, x - 5, y, 3.4f, 4.0f, SHELL);
    u_px(W, x - 6, y - 1, EYE);
    u_px(W, x - 4, y - 1, EYE);
    for (i32 k = -2; k <= 6; k += 2) u_rect(W, x + k, y - 3, 1, 6, DARK);
    u_rect(W, x - 2, y, 9, 1, RIM);
    for (i32 k = -1; k <= 7; k += 2) {
        u_px(W, x + k, y + 4, RIM);
        u_px(W, x + k, y - 4, RIM);
    }
}

void u_fern(pl_world *W, i64 x, i64 y) {
    constexpr u32 C = 0xCFC09Au;
    auto plot = [&](i64 px, i64 py) { u_px(W, px, py, C); };
    u_line(x - 9, y + 3, x + 9, y - 3, plot);
    for (i32 j = -7; j <= 7; j += 2) {
        const i64 bx = x + j, by = y - j / 3;
        const i32 f = 4 - (j < 0 ? -j : j) / 3;
        u_line(bx, by, x + j - 1, by - f, plot);
        u_line(bx, by, x + j - 1, by + f, plot);
    }
}

namespace {

u32 sprite_colour(char ch, const fossil_pal *pal) {
    switch (ch) {
    case 'b': return pal->c[FOSSIL_BONE];
    case 'h': return pal->c[FOSSIL_HIGHLIGHT];
    case 's': return pal->c[FOSSIL_SHADE];
    case 'x': return pal->c[FOSSIL_OUTLINE];
    case 'k': return 0x1B100Cu;
    case 't': return 0xFFF8E0u;
    default: return 0x000000u;
    }
}

bool sprite_opaque(char ch) { return ch != '.' && ch != ' '; }

}  // namespace

void u_sprite(pl_world *W, const char *const *rows, i32 count, i32 width, i64 x, i64 y, i32 mirror,
              const fossil_pal *pal) {
    if (count <= 0 || width <= 0) return;
    // The sprite and its halo lie inside its box widened by one pixel.
    if (u_off(W, x - 1, x + width, y - 1, y + count)) return;
    if (width > 62 || count > 62) {
        u_sprite_direct(W, rows, count, width, x, y, mirror, pal);
        return;
    }
    // Each row's opaque cells as bits j + 1, so that the halo of a row is
    // its neighbours' bits and its own shifted by one, less its own cells.
    // A pixel ends as its cell's colour when the cell is opaque (the cells
    // go down after the halo), else as the outline when it is in the halo.
    uint64_t m[62 + 4] = {};  // row i at i + 2
    for (i32 i = 0; i < count; ++i) {
        const char *r = rows[i];
        uint64_t b = 0;
        for (i32 j = 0; j < width && r[j]; ++j)
            if (sprite_opaque(r[j])) b |= (uint64_t)1 << (j + 1);
        m[i + 2] = b;
    }
    const u32 o = pal->c[FOSSIL_OUTLINE];
    const i64 cw = W->w;
    i32 i0 = -1, i1 = count;  // sprite rows, the halo's included, on the canvas
    if (y + i0 + W->cam_dy < 0) i0 = (i32)(-W->cam_dy - y);
    if (y + i1 + W->cam_dy > W->h - 1) i1 = (i32)(W->h - 1 - W->cam_dy - y);
    for (i32 i = i0; i <= i1; ++i) {
        const uint64_t own = m[i + 2];
        const uint64_t halo = (m[i + 1] | m[i + 3] | (own << 1) | (own >> 1)) & ~own;
        uint64_t all = own | halo;
        if (!all) continue;
        u32 *row = W->px + (y + i + W->cam_dy) * cw;
        const char *r = i >= 0 && i < count ? rows[i] : nullptr;
        while (all) {
            const i32 bit = __builtin_ctzll(all);
            all &= all - 1;
            const i32 j = bit - 1;
            const i64 px = mirror ? x + width - 1 - j : x + j;
            if (px < 0 || px >= cw) continue;
            row[px] = (own >> bit) & 1u ? sprite_colour(r[j], pal) : o;
        }
    }
}

void u_sprite_direct(pl_world *W, const char *const *rows, i32 count, i32 width, i64 x, i64 y, i32 mirror,
                     const fossil_pal *pal) {
    if (count <= 0 || width <= 0) return;
    if (u_off(W, x - 1, x + width, y - 1, y + count)) return;
    auto col_of = [&](i32 j) { return mirror ? x + width - 1 - j : x + j; };
    // 1. The halo: the four neighbours of every opaque cell.
    const u32 o = pal->c[FOSSIL_OUTLINE];
    for (i32 i = 0; i < count; ++i) {
        const i32 len = (i32)std::strlen(rows[i]), n = len < width ? len : width;
        for (i32 j = 0; j < n; ++j) {
            if (!sprite_opaque(rows[i][j])) continue;
            const i64 px = col_of(j), py = y + i;
            u_px(W, px - 1, py, o);
            u_px(W, px + 1, py, o);
            u_px(W, px, py - 1, o);
            u_px(W, px, py + 1, o);
        }
    }
    // 2. The cells.
    for (i32 i = 0; i < count; ++i) {
        const i32 len = (i32)std::strlen(rows[i]), n = len < width ? len : width;
        for (i32 j = 0; j < n; ++j)
            if (sprite_opaque(rows[i][j])) u_px(W, col_of(j), y + i, sprite_colour(rows[i][j], pal));
    }
}

namespace {

// The squares of side s with their top-left corners at (xs[i] + dx,
// ys[i] + dy) for the n points of one u_line, in colour c. Along such a
// line both coordinates move one way by at most one a step, so the squares
// that reach a row are those of consecutive points and join into one span
// there: each row is stored once.
void line_squares(pl_world *W, const i64 *xs, const i64 *ys, i32 n, i64 dx, i64 dy, i32 s, u32 c) {
    if (s <= 0 || n <= 0) return;
    const i64 ya = ys[0] < ys[n - 1] ? ys[0] : ys[n - 1], yb = ys[0] < ys[n - 1] ? ys[n - 1] : ys[0];
    constexpr i32 MAX_ROWS = 512;
    if (s > 64 || yb - ya + s > MAX_ROWS) {
        for (i32 i = 0; i < n; ++i) u_rect(W, xs[i] + dx, ys[i] + dy, s, s, c);
        return;
    }
    const i32 rows = (i32)(yb - ya) + s;
    i64 lo[MAX_ROWS], hi[MAX_ROWS];
    for (i32 r = 0; r < rows; ++r) lo[r] = INT64_MAX, hi[r] = INT64_MIN;
    for (i32 i = 0; i < n; ++i) {
        const i32 r0 = (i32)(ys[i] - ya);
        for (i32 r = r0; r < r0 + s; ++r) {
            lo[r] = xs[i] < lo[r] ? xs[i] : lo[r];
            hi[r] = xs[i] > hi[r] ? xs[i] : hi[r];
        }
    }
    for (i32 r = 0; r < rows; ++r)
        if (lo[r] <= hi[r]) u_rect(W, lo[r] + dx, ya + r + dy, hi[r] - lo[r] + s, 1, c);
}

}  // namespace

void u_bone(pl_world *W, i64 x0, i64 y0, i64 x1, i64 y1, i32 th, const fossil_pal *pal, i32 knobs) {
    if (th < 0) th = 0;
    // Everything lies within the outline squares' box and the knobs'.
    const i64 xa = x0 < x1 ? x0 : x1, xb = x0 < x1 ? x1 : x0, ya = y0 < y1 ? y0 : y1, yb = y0 < y1 ? y1 : y0;
    if (u_off(W, xa - 1, xb + th, ya - 1, yb + th)) return;
    const u32 O = pal->c[FOSSIL_OUTLINE], B = pal->c[FOSSIL_BONE], Hc = pal->c[FOSSIL_HIGHLIGHT],
              S = pal->c[FOSSIL_SHADE];
    // The outline squares, the bone squares and the highlight and shade
    // lines all follow the one line from (x0, y0), shifted.
    i64 xs[400], ys[400];
    i32 n = 0;
    u_line(x0, y0, x1, y1, [&](i64 px, i64 py) {
        xs[n] = px;
        ys[n] = py;
        ++n;
    });
    line_squares(W, xs, ys, n, -1, -1, th + 2, O);
    line_squares(W, xs, ys, n, 0, 0, th, B);
    if (th >= 2) {
        for (i32 i = 0; i < n; ++i) u_px(W, xs[i], ys[i], Hc);
        for (i32 i = 0; i < n; ++i) u_px(W, xs[i], ys[i] + th - 1, S);
    }
    if (knobs == 1) {
        const i64 ex[2] = {x0, x1}, ey[2] = {y0, y1};
        for (i32 k = 0; k < 2; ++k) {
            u_rect(W, ex[k] - 1, ey[k] - 1, th + 2, th + 2, O);
            u_rect(W, ex[k] - 1, ey[k] - 1, th + 1, th + 1, B);
            u_px(W, ex[k] - 1, ey[k] - 1, Hc);
        }
    }
}

void u_bone_direct(pl_world *W, i64 x0, i64 y0, i64 x1, i64 y1, i32 th, const fossil_pal *pal, i32 knobs) {
    if (th < 0) th = 0;
    const u32 O = pal->c[FOSSIL_OUTLINE], B = pal->c[FOSSIL_BONE], Hc = pal->c[FOSSIL_HIGHLIGHT],
              S = pal->c[FOSSIL_SHADE];
    u_line(x0 - 1, y0 - 1, x1 - 1, y1 - 1, [&](i64 px, i64 py) { u_rect(W, px, py, th + 2, th + 2, O); });
    u_line(x0, y0, x1, y1, [&](i64 px, i64 py) { u_rect(W, px, py, th, th, B); });
    if (th >= 2) {
        u_line(x0, y0, x1, y1, [&](i64 px, i64 py) { u_px(W, px, py, Hc); });
        u_line(x0, y0 + th - 1, x1, y1 + th - 1, [&](i64 px, i64 py) { u_px(W, px, py, S); });
    }
    if (knobs == 1) {
        const i64 ex[2] = {x0, x1}, ey[2] = {y0, y1};
        for (i32 k = 0; k < 2; ++k) {
            u_rect(W, ex[k] - 1, ey[k] - 1, th + 2, th + 2, O);
            u_rect(W, ex[k] - 1, ey[k] - 1, th + 1, th + 1, B);
            u_px(W, ex[k] - 1, ey[k] - 1, Hc);
        }
    }
}
