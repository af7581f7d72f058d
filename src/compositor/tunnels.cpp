// Dug tunnels and the digger's head-lamp.
//
// The tunnels come from the tunnel ring the dig mode writes: one slice per
// world column (centre row and half-height), valid only for the column stored
// in its slot. Each slice is a vertical span with a lighter rim row at both
// ends and a dark speckled interior, cut off at the column's surface row.
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "compositor/pl_comp_b.h"
#include "core/pl_draw.h"

void draw_tunnels(pl_world *W) {
    const u32 d = mulc(pal_dirt1(W), 0.55f);
    const u32 fill = lerpc(d, 0x0C0706u, 0.55f);
    const u32 rim = lerpc(pal_dirt1(W), 0x0C0706u, 0.30f);
    const u32 speck = lerpc(fill, 0x3A2418u, 0.60f);
    const i32 wx0 = (i32)wcol(W->cam_x);  // columns wrap modulo 2^32, as the ring's do
    const int64_t w = W->w;
    i32 compared_to = 0;  // the columns before it lie in a group of four that holds a slice
    for (i32 x = 0; x < W->w; x++) {
        const i32 X = (i32)((u32)wx0 + (u32)x);
        const u32 slot = (u32)X & (PL_TUN_SLOTS - 1);
#if defined(__SSE2__)
        // Most columns hold no tunnel: four slots that hold none of the
        // next four columns are passed over at once; a group that holds
        // one is taken column by column.
        if (x >= compared_to && slot + 3 < PL_TUN_SLOTS && x + 3 < W->w) {
            const __m128i want = _mm_add_epi32(_mm_set1_epi32(X), _mm_set_epi32(3, 2, 1, 0));
            const __m128i held = _mm_loadu_si128(reinterpret_cast<const __m128i *>(W->tun_x + slot));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(held, want)) == 0) {
                x += 3;
                continue;
            }
            compared_to = x + 4;
        }
#endif
        if (W->tun_x[slot] != (u32)X || W->tun_r[slot] < 0) continue;
        const i32 c = W->tun_y[slot];
        const i32 r = W->tun_r[slot];
        const i32 top = W->ground_y - ground_h(W, X);
        // Only rows that can land on the canvas are visited.
        i32 y0 = c - r, y1 = c + r;
        if (y0 < top) y0 = top;
        if (y0 < -W->cam_dy) y0 = -W->cam_dy;
        if (y1 > W->h - 1 - W->cam_dy) y1 = W->h - 1 - W->cam_dy;
        if (y0 > y1) continue;
        // Rows y0..y1 lie on the canvas. A slice is the fill colour with a
        // rim row at each end (the rows at distance 0 from an end) and a
        // speck on every row at distance 2 or more from both ends where
        // 5X + 7y = 0 (mod 9): one row in nine, since 7 is prime to 9.
        u32 *const col = W->px + ((int64_t)y0 + W->cam_dy) * w + x;
        const i32 n = y1 - y0;
        for (i32 i = 0; i <= n; i++) col[i * w] = fill;
        const i32 s0 = std::max(y0, c - r + 2), s1 = std::min(y1, c + r - 2);
        if (s0 <= s1) {
            i32 m9 = (i32)((5 * (int64_t)X + 7 * (int64_t)s0) % 9);
            if (m9 < 0) m9 += 9;
            // Row s0 + j adds 7j, and 4 * 7 = 1 (mod 9): the first speck row
            // lies j = -4 m9 (mod 9) rows below s0.
            for (i32 y = s0 + (9 - (4 * m9) % 9) % 9; y <= s1; y += 9) col[(int64_t)(y - y0) * w] = speck;
        }
        if (c - r >= y0) col[(int64_t)(c - r - y0) * w] = rim;
        if (c + r <= y1) col[(int64_t)(c + r - y0) * w] = rim;
    }
}

namespace {

// The lamp's cells: every offset of the cone's box with dx + dy even and a
// distance of 1 to 54, with its angle and the distance's share of the light
// (58 * (1 - d/54)). They depend on the offset alone, so they are worked
// out once, row by row (dy), each row's cells sorted by angle (along a row
// the angle only moves one way with dx, so the sorted cells step by two
// columns one way). Each row is followed by three cells that carry on its
// steps with no light (angle far off the lamp), so a row's cells can be
// taken four at a time to its end and beyond it without a tail. Each cell
// is its own pixel, so the order of the blends does not matter.
//
// A frame visits, on each row, only the cells near the lamp's direction:
// the angles are cut at the bounds B(b) = -3.2 + 0.05 b (b = 0..128), and
// first[dy + 40][b] is the first cell of the row with an angle of at least
// B(b), so the cells between the bounds just outside a window hold every
// cell inside it.
constexpr i32 LAMP_PAD = 3, LAMP_ROWS = 81, LAMP_MAX = LAMP_ROWS * (28 + LAMP_PAD), LAMP_BOUNDS = 129;
struct lamp_cells {
    f32 lit[LAMP_MAX], ang[LAMP_MAX];
    i32 dx[LAMP_MAX];
    i32 row_at[LAMP_ROWS + 1];  // the cells of row dy are row_at[dy + 40] .. (next row's start - LAMP_PAD) - 1
    uint8_t first[LAMP_ROWS][LAMP_BOUNDS];  // counted from the row's start
};

inline f32 lamp_bound(i32 b) { return -3.2f + 0.05f * (f32)b; }

const lamp_cells &lamp_table() {
    static const lamp_cells T = [] {
        struct cell {
            i32 dx;
            f32 lit, ang;
        };
        lamp_cells t{};
        i32 n = 0;
        for (i32 dy = -40; dy <= 40; dy++) {
            t.row_at[dy + 40] = n;
            cell row[55];
            i32 m = 0;
            for (i32 dx = 0; dx <= 54; dx++) {
                if ((dx + dy) & 1) continue;
                const f32 d = sqrtf((f32)(dx * dx + dy * dy));
                if (d < 1.0f || d > 54.0f) continue;
                row[m++] = cell{dx, 58.0f * (1.0f - d / 54.0f), atan2f((f32)dy, (f32)dx)};
            }
            // By angle, equal angles (the middle row's) keeping their order:
            // an insertion sort of at most 28 cells, with no buffer to take.
            for (i32 i = 1; i < m; i++)
                for (i32 k = i; k > 0 && row[k].ang < row[k - 1].ang; k--) std::swap(row[k], row[k - 1]);
            for (i32 b = 0, i = 0; b < LAMP_BOUNDS; b++) {
                while (i < m && row[i].ang < lamp_bound(b)) i++;
                t.first[dy + 40][b] = (uint8_t)i;
            }
            for (i32 i = 0; i < m; i++, n++) {
                t.dx[n] = row[i].dx;
                t.lit[n] = row[i].lit;
                t.ang[n] = row[i].ang;
            }
            const i32 step = m >= 2 ? row[m - 1].dx - row[m - 2].dx : 2;
            for (i32 i = 1; i <= LAMP_PAD; i++, n++) {
                t.dx[n] = row[m - 1].dx + i * step;
                t.lit[n] = 0.0f;
                t.ang[n] = 100.0f;
            }
        }
        t.row_at[LAMP_ROWS] = n;
        return t;
    }();
    return T;
}

}  // namespace

void draw_headlamp(pl_world *W) {
    if (W->mode != PL_MODE_DIG || !(W->alt <= -6.0f)) return;
    const i32 ox = (i32)(wcol(W->hero_x) - wcol(W->cam_x)) + 18;
    const i32 oy = sat_i32(floorf(W->hero_y)) - 8;
    const f32 a0 = atan2f(W->dig_slope, 1.0f);
    const lamp_cells &L = lamp_table();
    // Cells within 0.55 of the lamp's angle lie inside the wider window
    // a0 -+ 0.56, and so between the bounds bl <= a0 - 0.56 and
    // bh > a0 + 0.56; a direction that is not a number visits them all.
    i32 bl = 0, bh = LAMP_BOUNDS;  // bh = LAMP_BOUNDS: to the row's end
    if (a0 == a0) {
        const f32 lo = a0 - 0.56f, hi = a0 + 0.56f;
        while (bl + 1 < LAMP_BOUNDS && lamp_bound(bl + 1) <= lo) bl++;
        bh = bl;
        while (bh < LAMP_BOUNDS && !(lamp_bound(bh) > hi)) bh++;
    }
    const int64_t w = W->w, h = W->h, cam_dy = W->cam_dy;
    u32 *const px = W->px;
    for (i32 dy = -40; dy <= 40; dy++) {
        const int64_t sy = (int64_t)oy + dy + cam_dy;
        if (sy < 0 || sy >= h) continue;
        const i32 base = L.row_at[dy + 40], m = L.row_at[dy + 41] - LAMP_PAD - base;
        i32 j = base + L.first[dy + 40][bl];
        const i32 end = base + (bh < LAMP_BOUNDS ? L.first[dy + 40][bh] : m);
        u32 *const row = px + sy * w;
        // The light of each cell, (int)(lit (1 - 0.6 da / 0.55)) with
        // da = |ang - a0|, none beyond 0.55: four cells at a time with the
        // same single-precision operations in the same order (cells past
        // the window, the row's own or its padding, get their own light,
        // none for the padding).
        auto put = [&](i32 i, i32 k) {
            const int64_t x = (int64_t)ox + L.dx[i];
            if (k >= 1 && x >= 0 && x < w) row[x] = blendc(row[x], 0xFFE9A0u, k);
        };
#if defined(__SSE2__)
        const __m128 va0 = _mm_set1_ps(a0), vabs = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        const __m128 c06 = _mm_set1_ps(0.6f), c055 = _mm_set1_ps(0.55f), one = _mm_set1_ps(1.0f);
        const __m128i zero = _mm_setzero_si128(), rgb = _mm_set1_epi32(0x00FFFFFF);
        const __m128i lamp16 = _mm_unpacklo_epi8(_mm_set1_epi32(0xFFE9A0), zero);
        for (; j < end; j += 4) {
            const __m128 da = _mm_and_ps(_mm_sub_ps(_mm_loadu_ps(L.ang + j), va0), vabs);
            const __m128 f = _mm_sub_ps(one, _mm_div_ps(_mm_mul_ps(c06, da), c055));
            const __m128i k = _mm_andnot_si128(_mm_castps_si128(_mm_cmpgt_ps(da, c055)),
                                               _mm_cvttps_epi32(_mm_mul_ps(_mm_loadu_ps(L.lit + j), f)));
            // The four cells lie on every other column, one way along the
            // row; inside the canvas they are blended together, per channel
            // d + (((s - d) * k) >> 8) in 16-bit lanes (|s - d| <= 255 and
            // k <= 58 keep the product in range, and the sum stays in
            // 0..255, so mixc's clamp never acts), the top byte cleared as
            // mixc clears it, cells with k < 1 left alone.
            const int64_t xa = (int64_t)ox + L.dx[j], xd = (int64_t)ox + L.dx[j + 3];
            const int64_t xlo = xa < xd ? xa : xd;
            if (xlo >= 0 && xlo + 7 < w) {
                const __m128i kc0 = xa < xd ? k : _mm_shuffle_epi32(k, _MM_SHUFFLE(0, 1, 2, 3));
                const __m128i on = _mm_cmpgt_epi32(kc0, zero);
                const __m128i kc = _mm_and_si128(kc0, on);
                u32 *const p = row + xlo;
                const __m128 v0 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
                const __m128 v1 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 4)));
                const __m128i even = _mm_castps_si128(_mm_shuffle_ps(v0, v1, _MM_SHUFFLE(2, 0, 2, 0)));
                const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 1, 3, 1)));
                const __m128i a16 = _mm_packs_epi32(kc, kc);
                const __m128i a2 = _mm_unpacklo_epi16(a16, a16);
                const __m128i alo = _mm_unpacklo_epi32(a2, a2), ahi = _mm_unpackhi_epi32(a2, a2);
                const __m128i dlo = _mm_unpacklo_epi8(even, zero), dhi = _mm_unpackhi_epi8(even, zero);
                const __m128i rlo = _mm_add_epi16(dlo, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(lamp16, dlo), alo), 8));
                const __m128i rhi = _mm_add_epi16(dhi, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(lamp16, dhi), ahi), 8));
                const __m128i res = _mm_and_si128(_mm_packus_epi16(rlo, rhi), rgb);
                const __m128i out = _mm_or_si128(_mm_and_si128(on, res), _mm_andnot_si128(on, even));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm_unpacklo_epi32(out, odd));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(p + 4), _mm_unpackhi_epi32(out, odd));
                continue;
            }
            alignas(16) i32 ks[4];
            _mm_store_si128(reinterpret_cast<__m128i *>(ks), k);
            for (i32 q = 0; q < 4; q++) put(j + q, ks[q]);
        }
#endif
        for (; j < end; j++) {
            const f32 da = fabsf(L.ang[j] - a0);
            if (da > 0.55f) continue;
            put(j, (i32)(L.lit[j] * (1.0f - 0.6f * da / 0.55f)));
        }
    }
}
