// Letter sprites: the two colour tables and the four blitters.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pl_draw.h"

constexpr u32 SP_PAL[74] = {
    0x2E8B6Au, 0x4A2E1Cu, 0x7A4A2Au, 0xE8C9A0u, 0xC9A07Au, 0xFF9EB5u, 0x6A5A5Eu, 0x3A2A22u,  // 01234567
    0x000000u, 0x000000u, 0x000000u, 0x000000u, 0x000000u, 0x000000u, 0x000000u, 0x000000u,  // 89:;<=>?
    0x000000u, 0xA9A9B8u, 0x4FA6F5u, 0xFF9EB5u, 0xD44A22u, 0x6CCB52u, 0x3F9B3Au, 0xC9D8EEu,  // @ABCDEFG
    0xFF9A6Au, 0xFFF3C2u, 0xC48A45u, 0x1D1020u, 0xFF9A6Au, 0xA7341Au, 0x2F5FA8u, 0xFF6A3Au,  // HIJKLMNO
    0xFF4D6Du, 0x8A5A2Bu, 0xE8442Au, 0x8FA3C0u, 0x2FC4B2u, 0x1B8F85u, 0xA77BF0u, 0xFFFFFFu,  // PQRSTUVW
    0x7449C4u, 0xFFD23Fu, 0x4A4A5Au, 0x000000u, 0x000000u, 0x000000u, 0x000000u, 0x000000u,  // XYZ[\]^_
    0x000000u, 0x8FE8C0u, 0xA8D8FFu, 0x3FB6D8u, 0x000000u, 0xD6E8A0u, 0xFF5A2Au, 0xB4F08Eu,  // `abcdefg
    0x000000u, 0x000000u, 0x000000u, 0x101018u, 0x9FE8FFu, 0xE0508Au, 0x1D3A78u, 0xFFA030u,  // hijklmno
    0xFF8FB8u, 0xE0A02Au, 0xB02A1Au, 0x9FE8FFu, 0xFFF59Au, 0x000000u, 0xD2B8FFu, 0x000000u,  // pqrstuvw
    0x4FA05Au, 0xFFE45Eu,  // xy
};
const u32 SP_PAL_ALT[13] = {0xFFB6E0u, 0x2F5FC8u, 0x000000u, 0x000000u, 0x000000u, 0x9AC4FFu, 0x000000u, 0x000000u, 0x000000u, 0x9AC4FFu, 0x1F3F90u, 0x000000u, 0x4F8FF5u};

namespace {

// sp_col(ch, 0) for every byte, so that the blitters look a letter's colour
// up in one step.
constexpr std::array<u32, 256> make_sp_byte() {
    std::array<u32, 256> t{};
    for (u32 b = 0; b < 256; b++) {
        const u32 k = (u32)(uint8_t)((char)b - '0');
        t[b] = k < 74u ? SP_PAL[k] : 0u;
    }
    return t;
}
constexpr std::array<u32, 256> SP_BYTE = make_sp_byte();

// SP_BYTE with the clear bytes (".", " " and 0) keyed above 24 bits.
constexpr std::array<u32, 256> make_sp_keyed() {
    std::array<u32, 256> t = make_sp_byte();
    t['.'] = t[' '] = t[0] = 0xFF000000u;
    return t;
}
constexpr std::array<u32, 256> SP_KEYED = make_sp_keyed();

}  // namespace

u32 sp_col(char ch, i32 alt) {
    if (alt) {
        switch (ch) {
        case 'C': case 'D': case 'H': case 'L': case 'M': case 'O': return SP_PAL_ALT[ch - 'C'];
        default: break;
        }
    }
    u32 k = (u32)(uint8_t)(ch - '0');
    return k < 74u ? SP_PAL[k] : 0u;
}

i32 sprite_w(const pl_sprite *spr) {
    i32 wmax = 0;
    for (i32 i = 0; i < spr->rows; i++) {
        i32 n = (i32)std::strlen(spr->r[i]);
        if (n > wmax) wmax = n;
    }
    return wmax;
}

namespace {

inline bool opaque(char ch) { return ch != '.' && ch != ' ' && ch != 0; }

// The character at (i, j) of the sprite, or '.' outside it.
inline char cell_at(const pl_sprite *spr, i32 i, i32 j) {
    if (i < 0 || i >= spr->rows || j < 0) return '.';
    const char *row = spr->r[i];
    for (i32 k = 0; k < j; k++)
        if (row[k] == 0) return '.';
    return row[j] == 0 ? '.' : row[j];
}

// Draws columns first <= j < last of every row.
void blit_span(pl_world *W, const pl_sprite *spr, i32 x, i32 y, i32 mirror, i32 first, i32 last) {
    if (spr->rows <= 0) return;
    const i32 wd = mirror ? sprite_w(spr) : 0;
    const int64_t cw = W->w, chh = W->h;
    for (i32 i = 0; i < spr->rows; i++) {
        // A row off the canvas writes nothing; on it, the columns whose
        // pixel falls on the canvas are found first and each of them is
        // kept or replaced by a mask rather than a branch.
        const int64_t sy = (int64_t)(y + i) + W->cam_dy;
        if ((uint64_t)sy >= (uint64_t)chh) continue;
        u32 *const prow = W->px + sy * cw;
        const char *row = spr->r[i];
        int64_t n = 0;
        while (n < last && row[n]) n++;
        int64_t j0 = first, j1 = n;
        if (mirror) {
            // Pixel x + wd - 1 - j.
            j0 = std::max<int64_t>(j0, (int64_t)x + wd - cw);
            j1 = std::min<int64_t>(j1, (int64_t)x + wd);
            for (int64_t j = j0; j < j1; j++) {
                const u32 k = SP_KEYED[(uint8_t)row[j]], keep = (u32)((i32)k >> 31);
                u32 &d = prow[(int64_t)x + wd - 1 - j];
                d = (d & keep) | (k & ~keep);
            }
        } else {
            j0 = std::max<int64_t>(j0, -(int64_t)x);
            j1 = std::min<int64_t>(j1, cw - x);
            for (int64_t j = j0; j < j1; j++) {
                const u32 k = SP_KEYED[(uint8_t)row[j]], keep = (u32)((i32)k >> 31);
                u32 &d = prow[(int64_t)x + j];
                d = (d & keep) | (k & ~keep);
            }
        }
    }
}

}  // namespace

void blit(pl_world *W, const pl_sprite *spr, i32 x, i32 y, i32 mirror) {
    blit_span(W, spr, x, y, mirror, 0, INT32_MAX);
}

void blit_cols(pl_world *W, const pl_sprite *spr, i32 x, i32 y, i32 mirror, i32 first) {
    blit_span(W, spr, x, y, mirror, first < 0 ? 0 : first, 11);
}

void blit_outlined(pl_world *W, const pl_sprite *spr, i32 x, i32 y, i32 mirror, i32 a) {
    if (spr->rows <= 0) return;
    const i32 wd = sprite_w(spr);
    auto outline = [&](auto on) {
        for (i32 i = -1; i <= spr->rows; i++) {
            for (i32 j = -1; j <= wd; j++) {
                if (on(i, j)) continue;
                if (!on(i, j - 1) && !on(i, j + 1) && !on(i - 1, j) && !on(i + 1, j)) continue;
                mix_px(W, mirror ? x + wd - 1 - j : x + j, y + i, PL_INK, a);
            }
        }
    };
    // Sprites up to 60 columns: the opaque cells as one 64-bit word per row
    // (bit j + 2 for column j), so that a row's outline cells come from
    // shifts and ors and only they are visited. Larger ones look the cells up
    // in a table with a two-cell clear border, or ask the rows directly.
    constexpr i32 OCC_MAX = 64, PAD = 2, BITS_MAX = 60;
    if (spr->rows <= OCC_MAX && wd <= BITS_MAX) {
        uint64_t occ[OCC_MAX + 2 * PAD] = {};
        for (i32 i = 0; i < spr->rows; i++) {
            const char *row = spr->r[i];
            uint64_t bits = 0;
            for (i32 j = 0; row[j]; j++)
                if (opaque(row[j])) bits |= (uint64_t)1 << (j + PAD);
            occ[i + PAD] = bits;
        }
        const uint64_t span = (((uint64_t)1 << (wd + 1 + PAD)) - 1) & ~(uint64_t)1;  // columns -1 .. wd
        for (i32 i = -1; i <= spr->rows; i++) {
            const uint64_t *o = occ + i + PAD;
            const uint64_t edge = ((o[0] << 1) | (o[0] >> 1) | o[-1] | o[1]) & ~o[0] & span;
            for (uint64_t m = edge; m; m &= m - 1) {
                const i32 j = std::countr_zero(m) - PAD;
                mix_px(W, mirror ? x + wd - 1 - j : x + j, y + i, PL_INK, a);
            }
        }
    } else if (spr->rows <= OCC_MAX && wd <= OCC_MAX) {
        bool occ[(OCC_MAX + 2 * PAD) * (OCC_MAX + 2 * PAD)];
        const i32 ow = wd + 2 * PAD;
        std::fill_n(occ, (spr->rows + 2 * PAD) * ow, false);
        for (i32 i = 0; i < spr->rows; i++) {
            const char *row = spr->r[i];
            bool *o = occ + (i + PAD) * ow + PAD;
            for (i32 j = 0; row[j]; j++) o[j] = opaque(row[j]);
        }
        outline([&](i32 i, i32 j) { return occ[(i + PAD) * ow + j + PAD]; });
    } else {
        outline([&](i32 i, i32 j) { return opaque(cell_at(spr, i, j)); });
    }
    blit(W, spr, x, y, mirror);
}

void blit_rot(pl_world *W, const pl_sprite *spr, i32 ox, i32 oy, i32 fw, i32 fh, f32 px, f32 py, i32 dx, i32 dy,
              i32 dir) {
    if (spr->rows <= 0) return;
    const f32 c = RCOS[dir & 7], s = RSIN[dir & 7];
    const f64 diag = std::ceil(std::sqrt((f64)fw * fw + (f64)fh * fh));
    const int64_t rad = (int64_t)diag / 2;
    // Destination offsets off the canvas write nothing, so the loops skip
    // them: a frame of any size costs no more than the canvas.
    const int64_t sy = (int64_t)dy + W->cam_dy;
    const int64_t i0 = std::max<int64_t>(-rad - 2, -sy), i1 = std::min<int64_t>(rad + 2, (int64_t)W->h - 1 - sy);
    const int64_t v0 = std::max<int64_t>(-rad - 2, -(int64_t)dx), v1 = std::min<int64_t>(rad + 2, (int64_t)W->w - 1 - dx);
    // The length of each sprite row, measured once instead of per pixel.
    constexpr i32 MAXR = 128;
    i32 len[MAXR];
    const bool measured = spr->rows <= MAXR;
    i32 widest = 65536;
    if (measured) {
        widest = 0;
        for (i32 r = 0; r < spr->rows; r++) {
            len[r] = (i32)std::strlen(spr->r[r]);
            widest = std::max(widest, len[r]);
        }
    }
    // Along a destination row the source point moves on a straight line;
    // only the offsets whose point can fall inside the sprite (with a pixel
    // to spare for rounding) need the per-pixel work.
    auto narrow = [](f64 k, f64 at0, f64 lo, f64 hi, int64_t &a, int64_t &b) {
        // at0 + k * v must reach [lo, hi].
        if (std::fabs(k) < 1e-6) {
            if (at0 < lo || at0 > hi) b = a - 1;
            return;
        }
        f64 va = (lo - at0) / k, vb = (hi - at0) / k;
        if (va > vb) std::swap(va, vb);
        if (va > (f64)a + 2.0) a = (int64_t)std::floor(va) - 2;
        if (vb < (f64)b - 2.0) b = (int64_t)std::ceil(vb) + 2;
    };
    // The source point of (v, i) is floor(fv*c + px + fi*s), floor(py - fv*s
    // + fi*c) in single precision, summed left to right: the first two terms
    // of each depend on the column alone and are tabled once, the last on
    // the row alone. With the pivot and the offsets within a million, every
    // sum lies well inside +-1e9 and the floor is the truncation stepped
    // down. The sprite is then copied into a grid with a clear border, so
    // that a point off the sprite is clamped onto that border and each
    // pixel is looked up and stored without a branch.
    constexpr int64_t MAXV = 512, NEAR = 1000000;
    constexpr i32 GMAX = 64;
    const bool quick = measured && spr->rows <= GMAX && widest <= GMAX && v1 - v0 < MAXV && i1 - i0 < MAXV &&
                       std::fabs(px) <= (f32)NEAR && std::fabs(py) <= (f32)NEAR && v0 >= -NEAR && v1 <= NEAR &&
                       i0 >= -NEAR && i1 <= NEAR && ox >= -NEAR && ox <= NEAR && oy >= -NEAR && oy <= NEAR;
    if (quick) {
        f32 colx[MAXV], coly[MAXV];
        for (int64_t v = v0; v <= v1; v++) {
            const f32 fv = (f32)v + 0.5f;
            colx[v - v0] = fv * c + px;
            coly[v - v0] = py - fv * s;
        }
        const int64_t gw = widest + 2, gh = spr->rows + 2;
        uint8_t grid[(GMAX + 2) * (GMAX + 2)];
        std::memset(grid, '.', (size_t)(gw * gh));
        for (i32 r = 0; r < spr->rows; r++) std::memcpy(grid + (r + 1) * gw + 1, spr->r[r], (size_t)len[r]);
        const int64_t cw = W->w, gcols = widest, grows = spr->rows;
        u32 *const dst = W->px;
        if (s == 0.0f || c == 0.0f) {
            // A quarter turn: with s zero the source row is the same along a
            // destination row and the source column depends on the column
            // alone (fv*s and fi*s are zeros, which leave a sum's value as
            // it was); with c zero the other way round. Each column's grid
            // offset is tabled, each row adds its own.
            const bool level = s == 0.0f;
            int64_t off[MAXV];
            for (int64_t v = v0; v <= v1; v++) {
                const f32 t = level ? colx[v - v0] : coly[v - v0];
                int64_t it = (i32)t;
                it -= (f32)it > t;
                off[v - v0] = level ? std::clamp<int64_t>(it - ox, -1, gcols) + 1
                                    : (std::clamp<int64_t>(it - oy, -1, grows) + 1) * gw;
            }
            for (int64_t i = i0; i <= i1; i++) {
                int64_t va = v0, vb = v1;
                const f64 fi0 = (f64)i + 0.5;
                narrow((f64)c, 0.5 * c + px + fi0 * s, (f64)ox - 2.0, (f64)ox + widest + 2.0, va, vb);
                narrow(-(f64)s, (f64)py - 0.5 * s + fi0 * c, (f64)oy - 2.0, (f64)oy + spr->rows + 2.0, va, vb);
                const f32 fi = (f32)i + 0.5f;
                const f32 t = level ? py + fi * c : px + fi * s;
                int64_t it = (i32)t;
                it -= (f32)it > t;
                const int64_t base = level ? (std::clamp<int64_t>(it - oy, -1, grows) + 1) * gw
                                           : std::clamp<int64_t>(it - ox, -1, gcols) + 1;
                const int64_t at = (sy + i) * cw + dx;
                for (int64_t v = va; v <= vb; v++) {
                    const u32 k = SP_KEYED[grid[base + off[v - v0]]];
                    const u32 keep = (u32)((i32)k >> 31);
                    dst[at + v] = (dst[at + v] & keep) | (k & ~keep);
                }
            }
            return;
        }
        for (int64_t i = i0; i <= i1; i++) {
            int64_t va = v0, vb = v1;
            const f64 fi0 = (f64)i + 0.5;
            narrow((f64)c, 0.5 * c + px + fi0 * s, (f64)ox - 2.0, (f64)ox + widest + 2.0, va, vb);
            narrow(-(f64)s, (f64)py - 0.5 * s + fi0 * c, (f64)oy - 2.0, (f64)oy + spr->rows + 2.0, va, vb);
            const f32 fi = (f32)i + 0.5f;
            const f32 fis = fi * s, fic = fi * c;
            const int64_t at = (sy + i) * cw + dx;
            int64_t v = va;
#if defined(__SSE2__)
            // Four offsets at a time: the same single-precision sums and
            // floors, the clamps by compare and select, each cell's grid
            // index (row + 1) * gw + col + 1 from a 16-bit multiply (both
            // factors below 2^15).
            const __m128 vfis = _mm_set1_ps(fis), vfic = _mm_set1_ps(fic);
            const __m128i vox = _mm_set1_epi32(ox), voy = _mm_set1_epi32(oy), one = _mm_set1_epi32(1);
            const __m128i cmin = _mm_set1_epi32(-1), cmax = _mm_set1_epi32((i32)gcols), rmax = _mm_set1_epi32((i32)grows);
            const __m128i vgw = _mm_set1_epi32((i32)gw);
            auto clampv = [&](__m128i q, __m128i hi) {
                const __m128i over = _mm_cmpgt_epi32(q, hi);
                q = _mm_or_si128(_mm_and_si128(over, hi), _mm_andnot_si128(over, q));
                const __m128i under = _mm_cmplt_epi32(q, cmin);
                return _mm_or_si128(_mm_and_si128(under, cmin), _mm_andnot_si128(under, q));
            };
            for (; v + 4 <= vb + 1; v += 4) {
                const __m128 xs = _mm_add_ps(_mm_loadu_ps(colx + (v - v0)), vfis);
                const __m128 ys = _mm_add_ps(_mm_loadu_ps(coly + (v - v0)), vfic);
                __m128i ix = _mm_cvttps_epi32(xs), iy = _mm_cvttps_epi32(ys);
                ix = _mm_add_epi32(ix, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(ix), xs)));
                iy = _mm_add_epi32(iy, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(iy), ys)));
                const __m128i col = clampv(_mm_sub_epi32(ix, vox), cmax);
                const __m128i row = clampv(_mm_sub_epi32(iy, voy), rmax);
                const __m128i idx =
                    _mm_add_epi32(_mm_madd_epi16(_mm_add_epi32(row, one), vgw), _mm_add_epi32(col, one));
                alignas(16) i32 ii[4];
                _mm_store_si128((__m128i *)ii, idx);
                const __m128i k = _mm_set_epi32((int)SP_KEYED[grid[ii[3]]], (int)SP_KEYED[grid[ii[2]]],
                                                (int)SP_KEYED[grid[ii[1]]], (int)SP_KEYED[grid[ii[0]]]);
                const __m128i keep = _mm_srai_epi32(k, 31);
                u32 *const p = dst + (at + v);
                const __m128i d = _mm_loadu_si128((const __m128i *)p);
                _mm_storeu_si128((__m128i *)p, _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, k)));
            }
#endif
            for (; v <= vb; v++) {
                const f32 xs = colx[v - v0] + fis, ys = coly[v - v0] + fic;
                int64_t ix = (i32)xs, iy = (i32)ys;
                ix -= (f32)ix > xs;
                iy -= (f32)iy > ys;
                const int64_t col = std::clamp<int64_t>(ix - ox, -1, gcols);
                const int64_t row = std::clamp<int64_t>(iy - oy, -1, grows);
                const u32 k = SP_KEYED[grid[(row + 1) * gw + col + 1]];
                const u32 keep = (u32)((i32)k >> 31);  // all ones on a clear cell
                dst[at + v] = (dst[at + v] & keep) | (k & ~keep);
            }
        }
        return;
    }
    for (int64_t i = i0; i <= i1; i++) {
        int64_t va = v0, vb = v1;
        const f64 fi0 = (f64)i + 0.5;
        narrow((f64)c, 0.5 * c + px + fi0 * s, (f64)ox - 2.0, (f64)ox + widest + 2.0, va, vb);
        narrow(-(f64)s, (f64)py - 0.5 * s + fi0 * c, (f64)oy - 2.0, (f64)oy + spr->rows + 2.0, va, vb);
        for (int64_t v = va; v <= vb; v++) {
            f32 fv = (f32)v + 0.5f, fi = (f32)i + 0.5f;
            f32 sxf = std::floor(fv * c + px + fi * s);
            f32 syf = std::floor(py - fv * s + fi * c);
            if (!(sxf > -1.0e9f && sxf < 1.0e9f && syf > -1.0e9f && syf < 1.0e9f)) continue;
            int64_t row = (int64_t)syf - oy, col = (int64_t)sxf - ox;
            if (row < 0 || row >= spr->rows || col < 0 || col >= 65536) continue;
            char ch = measured ? (col < len[row] ? spr->r[row][col] : '.') : cell_at(spr, (i32)row, (i32)col);
            if (!opaque(ch)) continue;
            pset(W, (i32)(dx + v), (i32)(dy + i), SP_BYTE[(uint8_t)ch]);
        }
    }
}
