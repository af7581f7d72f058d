// Props several holiday families share: the gift box, the pumpkin, the
// jack-o'-lantern and the translucent ghost, with the alpha pixel, the dark
// alpha rectangle and the one-pixel line walk of the Halloween figures.
#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "holidays/hol_paint.h"
#include "holidays/pl_hol.h"

using namespace hol_paint;

void hol_pxa(pl_world *W, i32 x, i32 y, u32 c, i32 alpha) {
    if ((u32)alpha >= 255u)
        pset(W, x, y, c);
    else
        mix_px(W, x, y, c, alpha);
}

void hol_ra(pl_world *W, i32 x, i32 y, i32 rw, i32 rh, i32 alpha) {
    for (i32 j = 0; j < rh; j++)
        for (i32 i = 0; i < rw; i++) hol_pxa(W, x + i, y + j, 0x20203Au, alpha);
}

void hol_fig_line(pl_world *W, i32 x0, i32 y0, i32 x1, i32 y1, u32 c) {
    // 64-bit differences, so far-apart ends cannot overflow; the walk
    // plots max(|dx|, |dy|) + 1 pixels at most.
    const i64 dx = x1 > x0 ? (i64)x1 - x0 : (i64)x0 - x1;
    const i64 dy = -(y1 > y0 ? (i64)y1 - y0 : (i64)y0 - y1);
    const i32 stx = x0 < x1 ? 1 : -1, sty = y0 < y1 ? 1 : -1;
    i64 err = dx + dy;
    for (;;) {
        pset(W, x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        const i64 e2 = 2 * err;
        if (e2 > dy) {
            err += dy;
            x0 += stx;
        }
        if (e2 < dx) {
            err += dx;
            y0 += sty;
        }
    }
}

void hol_gift(pl_world *W, i32 x, i32 ybot, i32 w, i32 h, u32 box, u32 ribbon) {
    const i32 m = x + w / 2;
    fill(W, x, x + w - 1, ybot - h, ybot - 1, box);
    fill(W, x, x + w - 1, ybot - h, ybot - h, lerpc(box, 0xFFFFFFu, 0.3f));
    fill(W, x, x + w - 1, ybot - 1, ybot - 1, mulc(box, 0.7f));
    fill(W, m, m + 1, ybot - h, ybot - 1, ribbon);
    fill(W, x, x + w - 1, ybot - h / 2, ybot - h / 2, ribbon);
    fill(W, m - 2, m - 1, ybot - h - 2, ybot - h - 1, ribbon);
    fill(W, m + 2, m + 3, ybot - h - 2, ybot - h - 1, ribbon);
    pset(W, m, ybot - h - 1, mulc(ribbon, 0.8f));
}

namespace {

// The body of a pumpkin or jack-o'-lantern of radius r is
// ellipse(cx, cy, r + 2, r, r + 3, r + 3): its row runs for the radii a
// prop can take, worked out once by the same walk.
constexpr i32 PUMPKIN_R = ELL_N - 4;  // radii 0 .. PUMPKIN_R - 1 are kept
struct pumpkin_rows {
    i32 hi[PUMPKIN_R][2 * (PUMPKIN_R + 2) + 1];  // hi[r][dy + r + 3]
};
const pumpkin_rows &pumpkin_table() {
    static const pumpkin_rows T = [] {
        pumpkin_rows P{};
        for (i32 r = 0; r < PUMPKIN_R; r++)
            ellipse_walk((f32)(r + 2), (f32)r, r + 3, r + 3, [&](i32 dy, i32 hi) { P.hi[r][dy + r + 3] = hi; });
        return P;
    }();
    return T;
}

// The body of a pumpkin or jack-o'-lantern; radii outside the table take the walk.
void pumpkin_body(pl_world *W, i32 cx, i32 cy, i32 r) {
    if (r < 0 || r >= PUMPKIN_R) {
        ellipse(W, cx, cy, (f32)(r + 2), (f32)r, r + 3, r + 3, 0xE8742Au);
        return;
    }
    const i32 *const hi = pumpkin_table().hi[r];
    for (i32 dy = -(r + 3); dy <= r + 3; dy++)
        if (hi[dy + r + 3] >= 0) R(W, cx - hi[dy + r + 3], cy + dy, 2 * hi[dy + r + 3] + 1, 1, 0xE8742Au);
}

}  // namespace

void hol_pumpkin(pl_world *W, i32 cx, i32 ybot, i32 r) {
    const i32 cy = ybot - r;
    pumpkin_body(W, cx, cy, r);
    fill(W, cx - 1, cx - 1, ybot - r, ybot - 1, 0xC4561Au);
    fill(W, cx + r / 2, cx + r / 2, ybot - r + 1, ybot - 1, 0xC4561Au);
    fill(W, cx - r / 2 - 1, cx - r / 2 - 1, ybot - r + 1, ybot - 1, 0xC4561Au);
    pset(W, cx - r + 1, ybot - r - 1, 0xFFA060u);
    fill(W, cx - 1, cx, ybot - 2 * r - 1, ybot - 2 * r, 0x3F7A2Au);
}

void hol_jack(pl_world *W, i32 cx, i32 ybot, i32 r, i32 phase) {
    const i32 cy = ybot - r;
    const f32 t = tf(W);
    const bool lit = sinf(7.0f * t + 1.7f * (f32)phase) + sinf(11.3f * t + (f32)phase) > 0.7f;
    const u32 F = lit ? 0xFFF0A0u : 0xFFC21Fu;
    if (r >= 4) {
        const i32 a = lit ? 20 : 12, lim = (r + 5) * (r + 5) + 6;
        // A checkerboard disc: only offsets with dx + dy even, |dx| <= r + 7
        // and dx^2 + dy^2 < lim.
        auto half = [r, lim](i32 dy) {
            i32 h = r + 7;
            while (h >= 0 && !(h * h + dy * dy < lim)) h--;
            return h;
        };
        if (r >= PUMPKIN_R) {
            glow_checker(W, cx, cy, -(r + 5), r + 5, half, 0xFF9A20u, a);
        } else {
            // The body, stored right after, covers the middle of the rows
            // it spans: only the glow's ends beside it are blended.
            const i32 *const body = pumpkin_table().hi[r];
            for (i32 dy = -(r + 5); dy <= r + 5; dy++) {
                const int64_t sy = (int64_t)cy + dy + W->cam_dy;
                if (sy < 0 || sy >= W->h) continue;
                const i32 hw = half(dy);
                if (hw < 0) continue;
                u32 *const row = W->px + sy * W->w;
                const int64_t ref = (int64_t)cx + dy;
                const i32 hb = dy >= -(r + 3) && dy <= r + 3 ? body[dy + r + 3] : -1;
                if (hb < 0) {
                    pl_span::blend_every_other(row, W->w, (int64_t)cx - hw, (int64_t)cx + hw, ref, 0xFF9A20u, a);
                    continue;
                }
                if (hw > hb) {
                    pl_span::blend_every_other(row, W->w, (int64_t)cx - hw, (int64_t)cx - hb - 1, ref, 0xFF9A20u, a);
                    pl_span::blend_every_other(row, W->w, (int64_t)cx + hb + 1, (int64_t)cx + hw, ref, 0xFF9A20u, a);
                }
            }
        }
    }
    pumpkin_body(W, cx, cy, r);
    fill(W, cx - 1, cx - 1, ybot - 2 * r + 1, ybot - 2, 0xC4561Au);
    fill(W, cx + r / 2 + 1, cx + r / 2 + 1, ybot - 2 * r + 2, ybot - 3, 0xC4561Au);
    fill(W, cx - r / 2 - 2, cx - r / 2 - 2, ybot - 2 * r + 2, ybot - 3, 0xC4561Au);
    pset(W, cx - r + 1, cy - 2, 0xFFA060u);
    fill(W, cx - 1, cx, ybot - 2 * r - 1, ybot - 2 * r, 0x3F7A2Au);
    if (r < 4) {
        pset(W, cx - 1, cy - 1, F);
        pset(W, cx + 1, cy - 1, F);
        fill(W, cx - 1, cx + 1, cy + 1, cy + 1, F);
    } else {
        const i32 h = r / 2;
        fill(W, cx - h - 1, cx - h, cy - 2, cy - 1, F);
        fill(W, cx + h, cx + h + 1, cy - 2, cy - 1, F);
        pset(W, cx - h - 1, cy - 3, F);
        pset(W, cx + h + 1, cy - 3, F);
        fill(W, cx - r + 2, cx + r - 2, cy + 1, cy + 1, F);
        for (i32 x = cx - r + 2; x <= cx + r - 2; x += 2) pset(W, x, cy + 2, F);
    }
}


namespace {

// mixc(p[i], cols[i], a) into each of the n words at p, 0 <= a < 255, for
// every i when lim is null, else only where y < lim[i]; four words at a
// time (for such alphas every channel lands between the two, so mixc's
// clamp never acts and the lanes need none).
void mix_row(u32 *p, i32 n, const u32 *cols, const i32 *lim, i32 y, i32 a) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i av = _mm_set1_epi16((short)a);
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    const __m128i yv = _mm_set1_epi32(y);
    // Up to an alpha of 128 the product (c - d) * a lies within +-32640:
    // its low half is all of it and is shifted as it stands.
    const bool small = a <= 128;
    auto mix = [&](__m128i d, __m128i c) {
        const __m128i diff = _mm_sub_epi16(c, d);
        const __m128i lo = _mm_mullo_epi16(diff, av);
        if (small) return _mm_add_epi16(d, _mm_srai_epi16(lo, 8));
        const __m128i hi = _mm_mulhi_epi16(diff, av);
        return _mm_add_epi16(d, _mm_or_si128(_mm_slli_epi16(hi, 8), _mm_srli_epi16(lo, 8)));
    };
    // The four words from q mixed (those whose limit allows it).
    auto four = [&](const u32 *q, const u32 *cq, const i32 *lq) {
        const __m128i d = _mm_loadu_si128((const __m128i *)q);
        const __m128i c = _mm_and_si128(_mm_loadu_si128((const __m128i *)cq), rgb);
        const __m128i lo = mix(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(c, zero));
        const __m128i hi = mix(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(c, zero));
        __m128i out = _mm_and_si128(_mm_packus_epi16(lo, hi), rgb);
        if (lq) {
            const __m128i m = _mm_cmpgt_epi32(_mm_loadu_si128((const __m128i *)lq), yv);
            out = _mm_or_si128(_mm_and_si128(m, out), _mm_andnot_si128(m, d));
        }
        return out;
    };
    if (n >= 4) {
        // A row of four or more whose length is not a multiple of four
        // ends with the four words up to its end, mixed from the words as
        // they were before any store: stored last, over words the steps
        // of four already mixed, they hold those same mixes.
        const i32 e = n - 4;
        const __m128i last = four(p + e, cols + e, lim ? lim + e : nullptr);
        i32 i = 0;
        for (; i + 4 <= n; i += 4) _mm_storeu_si128((__m128i *)(p + i), four(p + i, cols + i, lim ? lim + i : nullptr));
        if (i < n) _mm_storeu_si128((__m128i *)(p + e), last);
        return;
    }
    // A row of one to three words, one by one.
    for (i32 i = 0; i < n; i++)
        if (!lim || y < lim[i]) p[i] = mixc(p[i], cols[i], a);
#else
    for (i32 i = 0; i < n; i++)
        if (!lim || y < lim[i]) p[i] = mixc(p[i], cols[i], a);
#endif
}

}  // namespace

namespace {

constexpr u32 GHOST_L = 0xF2F4FFu, GHOST_D = 0xC4C8E4u;

// Body row j of a ghost of size s: its half-width e and the cell left of
// which it is light (`dark`).
inline void ghost_row(i32 s, i32 j, i32 *e, i32 *dark) {
    const i32 n = 3 * s + 11, R = s + 5, m = R / 2;
    *e = j < R ? (i32)(sqrtf((f32)(j * (2 * R - j))) + 0.5f) : R;
    const bool low = (f32)j / (f32)n > 0.3f;
    // A cell is dark when k > e - 2 or (low and k > m): right of `dark`.
    *dark = low && m < *e - 2 ? m : *e - 2;
}

// The colours of cells ka..kb of body row j (half-width e) into out: a
// row is three runs of one colour each, its first cell lit, the light
// cells up to `dark`, the shaded ones beyond; the top row is lit
// throughout.
inline void ghost_row_cols(i32 j, i32 e, i32 dark, int64_t ka, int64_t kb, u32 *out) {
    const u32 Lh = lerpc(GHOST_L, 0xFFFFFFu, 0.5f), Dh = lerpc(GHOST_D, 0xFFFFFFu, 0.5f);
    auto run = [&](int64_t a0, int64_t a1, u32 c) {
        if (a0 < ka) a0 = ka;
        if (a1 > kb) a1 = kb;
        for (int64_t k = a0; k <= a1; k++) out[k - ka] = c;
    };
    run(-e, -e, -e > dark ? Dh : Lh);
    run(-(int64_t)e + 1, dark, j == 0 ? Lh : GHOST_L);
    run(std::max<int64_t>((int64_t)dark + 1, -(int64_t)e + 1), e, j == 0 ? Dh : GHOST_D);
}

// The body's rows of the sizes the scenes use, worked out once.
constexpr i32 GHOST_SIZES = 4, GHOST_ROWS = 3 * (GHOST_SIZES - 1) + 11, GHOST_CELLS = 2 * (GHOST_SIZES + 4) + 1;
struct ghost_body {
    i32 e[GHOST_SIZES][GHOST_ROWS];
    u32 col[GHOST_SIZES][GHOST_ROWS][GHOST_CELLS];  // cells -e .. e of each row
};
const ghost_body &ghost_bodies() {
    static const ghost_body B = [] {
        ghost_body G{};
        for (i32 s = 0; s < GHOST_SIZES; s++)
            for (i32 j = 0; j < 3 * s + 11; j++) {
                i32 e, dark;
                ghost_row(s, j, &e, &dark);
                G.e[s][j] = e;
                ghost_row_cols(j, e, dark, -e, e, G.col[s][j]);
            }
        return G;
    }();
    return B;
}

}  // namespace

void hol_ghost(pl_world *W, i32 cx, i32 ybot, i32 phase, i32 alpha, i32 s) {
    constexpr u32 L = GHOST_L, D = GHOST_D;
    const i32 n = 3 * s + 11, R = s + 5, m = R / 2, top = ybot - n;
    const f32 t = tf(W);
    // Body: a domed head over straight sides, shaded on the right; its top
    // row and left edge lit. Each row's span is clipped to the canvas once,
    // its colours laid out (or kept for the usual sizes), then stored or
    // mixed in one pass.
    const bool solid_body = (u32)alpha >= 255u;
    const ghost_body *const kept = s >= 0 && s < GHOST_SIZES ? &ghost_bodies() : nullptr;
    u32 cols[16];
    for (i32 j = 0; j < n; j++) {
        const int64_t sy = (int64_t)top + j + W->cam_dy;
        if (sy < 0 || sy >= W->h) continue;
        i32 e, dark;
        if (kept)
            e = kept->e[s][j], dark = 0;
        else
            ghost_row(s, j, &e, &dark);
        const int64_t k0 = (int64_t)cx - e < 0 ? -(int64_t)cx : -e;
        const int64_t k1 = (int64_t)cx + e >= W->w ? (int64_t)W->w - 1 - cx : e;
        if (k1 < k0) continue;
        u32 *const row = W->px + sy * W->w;
        if (kept) {
            const u32 *const c = kept->col[s][j] + (k0 + e);
            const i32 cnt = (i32)(k1 - k0 + 1);
            if (solid_body)
                std::memcpy(row + cx + k0, c, (size_t)cnt * sizeof(u32));
            else
                mix_row(row + cx + k0, cnt, c, nullptr, 0, alpha);
            continue;
        }
        // The row's colours from k0 on, sixteen cells at a time.
        for (int64_t ka = k0; ka <= k1; ka += 16) {
            const int64_t kb = k1 < ka + 15 ? k1 : ka + 15;
            ghost_row_cols(j, e, dark, ka, kb, cols);
            u32 *const p = row + cx + ka;
            const i32 cnt = (i32)(kb - ka + 1);
            if (solid_body)
                std::memcpy(p, cols, (size_t)cnt * sizeof(u32));
            else
                mix_row(p, cnt, cols, nullptr, 0, alpha);
        }
    }
    // Hem: 2 to 5 rows per column, rippling with the clock: column k covers
    // rows ybot .. ybot + len + 1. Each of its cells is painted once, so up
    // to the width kept below it is painted row by row, each row's columns
    // clipped once.
    constexpr i32 HEM_R = 7;
    if (R > HEM_R) {
        for (i32 k = -R; k <= R; k++) {
            const i32 len = (i32)floorf(sinf(1.15f * (f32)k + 4.0f * t + (f32)phase) * 1.5f + 1.5f);
            for (i32 y = ybot; y <= ybot + len + 1; y++) hol_pxa(W, cx + k, y, k > m ? D : L, alpha);
        }
    } else {
        i32 len[2 * HEM_R + 1], lim[2 * HEM_R + 1];
        u32 hem_cols[2 * HEM_R + 1];
        for (i32 k = -R; k <= R; k++) {
            len[k + R] = (i32)floorf(sinf(1.15f * (f32)k + 4.0f * t + (f32)phase) * 1.5f + 1.5f);
            lim[k + R] = len[k + R] + 2;
            hem_cols[k + R] = k > m ? D : L;
        }
        const int64_t h0 = (int64_t)cx - R < 0 ? -(int64_t)cx : -R;
        const int64_t h1 = (int64_t)cx + R >= W->w ? (int64_t)W->w - 1 - cx : R;
        for (i32 r = 0; r <= 4 && h0 <= h1; r++) {
            const int64_t sy = (int64_t)ybot + r + W->cam_dy;
            if (sy < 0 || sy >= W->h) continue;
            u32 *const row = W->px + sy * W->w;
            if (!solid_body) {
                // Column k holds row r while r < len + 2: light up to m,
                // shaded beyond, each part mixed at once.
                mix_row(row + cx + h0, (i32)(h1 - h0 + 1), hem_cols + h0 + R, lim + h0 + R, r, alpha);
                continue;
            }
            for (int64_t k = h0; k <= h1; k++) {
                if (!((int64_t)len[k + R] + 1 >= r)) continue;
                row[cx + k] = k > m ? D : L;
            }
        }
    }
    // Arms bobbing in opposite directions; every arm pixel is painted twice.
    const i32 o = (i32)floorf(sinf(3.4f * t + (f32)phase) * 1.2f + 0.5f);
    const i32 ya = ybot - n / 2 + o, yb = ybot - n / 2 - o;
    for (i32 pass = 0; pass < 4; pass++) {
        const i32 q = pass & 1;
        hol_pxa(W, cx - R - 2 + q, ya - q, L, alpha);
        hol_pxa(W, cx + R + 2 - q, yb - q, D, alpha);
    }
    // Face, darker than the body so it reads through the veil.
    const bool solid = (u32)alpha >= 255u;
    const i32 a2 = solid ? 255 : alpha + 70;
    const i32 ey = top + R - 1;
    // hol_ra's rectangles, each row clipped once and stored or mixed at once
    // (a2 lies in 70 .. 254 when it mixes).
    static constexpr u32 FACE[3] = {0x20203Au, 0x20203Au, 0x20203Au};
    auto face = [&](i32 x, i32 y, i32 rw, i32 rh) {
        const int64_t c0 = x < 0 ? 0 : x, c1 = (int64_t)x + rw > W->w ? W->w : (int64_t)x + rw;
        if (c1 <= c0) return;
        for (i32 j = 0; j < rh; j++) {
            const int64_t sy = (int64_t)y + j + W->cam_dy;
            if (sy < 0 || sy >= W->h) continue;
            u32 *const p = W->px + sy * W->w + c0;
            if ((u32)a2 >= 255u)
                pl_span::fill_words(p, c1 - c0, 0x20203Au);
            else
                mix_row(p, (i32)(c1 - c0), FACE, nullptr, 0, a2);
        }
    };
    face(cx - m - 1, ey, 2, s + 3);
    face(cx + m - 1, ey, 2, s + 3);
    face(cx - 1, top + 2 * s + 8, 3, s | 2);
    if (solid) {
        pset(W, cx - m - 1, ey, 0x6A6AAAu);
        pset(W, cx + m - 1, ey, 0x6A6AAAu);
    }
}
