// The sky: gradient bands with a dithered seam, stars, the shooting star,
// the planets above the world's top and the sun or moon. Everything is
// worked out each frame from the seed, the clock and the camera; only the
// star cells' draws, which depend on the seed and the cell alone, are
// remembered between frames.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "compositor/cover.h"
#include "core/pl_draw.h"
#include "pl_comp.h"

namespace {

inline i32 floordiv(i32 a, i32 b) {
    i32 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Filled disc of radius q: every offset with dx^2 + dy^2 <= q^2 + q/2.
// Each row of the disc is one run -m..m, filled as a clipped rectangle.
void disc(pl_world *W, i32 cx, i32 cy, i32 q, u32 col) {
    i32 lim = q * q + q / 2;
    for (i32 dy = -q; dy <= q; ++dy) {
        const i32 room = lim - dy * dy;
        if (room < 0) continue;
        i32 m = q;
        while (m * m > room) --m;
        R(W, cx - m, cy + dy, 2 * m + 1, 1, col);
    }
}

// The shaded disc of the planets: shaded_ball's disc and shadow rule
// without stripes, with the lit side in the given colour as it stands.
void planet_disc(pl_world *W, i32 cx, i32 cy, i32 r, u32 light, u32 base, u32 dark) {
    if (r <= 0) {
        if (r == 0) pset(W, cx, cy, base);
        return;
    }
    i32 lim = r * r + r / 2;
    u32 shade70 = mulc(base, 0.7f), shade82 = mulc(base, 0.82f);
    for (i32 dy = -r; dy <= r; ++dy)
        for (i32 dx = -r; dx <= r; ++dx) {
            if (dx * dx + dy * dy > lim) continue;
            f32 t = 0.62f * (f32)dx / (f32)r + 0.48f * (f32)dy / (f32)r;
            bool odd = ((dx + dy) & 1) != 0;
            u32 c = base;
            if (t < -0.38f)
                c = light;
            else if (t > 0.3f)
                c = odd ? dark : shade70;
            else if (t > 0.12f)
                c = odd ? shade82 : base;
            pset(W, cx + dx, cy + dy, c);
        }
}

// The ring of the ringed planet: the back half (only outside the ball)
// before the ball, the front half after it.
void planet_ring(pl_world *W, i32 cx, i32 cy, i32 r, i32 front) {
    i32 a = (17 * r) / 10, b = (5 * r) / 12;
    if (a <= 0) return;
    for (i32 dx = -a; dx <= a; ++dx) {
        f64 q = 1.0 - (f64)dx * (f64)dx / ((f64)a * (f64)a);
        if (q < 0.0) q = 0.0;
        i32 e = (i32)(0.5 + (f64)b * std::sqrt(q));
        if (front) {
            pset(W, cx + dx, cy + e, 0xE8D49Au);
            pset(W, cx + dx, cy + e + 1, 0xB9A97Bu);
        } else if (dx * dx + e * e > r * r) {
            pset(W, cx + dx, cy - e, 0xE8D49Au);
            pset(W, cx + dx, cy - e - 1, 0xB9A97Bu);
        }
    }
}

// n words of colour c from p. The C library's wide-character fill stores
// 32-bit words with the widest stores the machine has, well ahead of a
// loop of 16-byte stores on long runs.
inline void fill_run(u32 *p, int64_t n, u32 c) {
    if constexpr (sizeof(wchar_t) == sizeof(u32)) {
        std::wmemset(reinterpret_cast<wchar_t *>(p), (wchar_t)c, (size_t)n);
    } else {
        pl_fill_words(p, n, c);
    }
}

// The sky bands' cover is read per block of columns, up to the widest
// canvas the cover knows.
constexpr i32 SKY_BLOCK = 16;
constexpr i32 COVER_MAX_COLS = 16384;

// Rows of the sky held before their blocks are filled.
constexpr i32 SKY_HELD = 64;

// Rows y0..y1-1, held[y - y0] the pattern of row y: block k (columns
// 16k .. 16k+15 on the canvas) is filled in the rows above open[k]. Row
// by row, each row's open blocks left to right, so the stores run down the
// canvas in address order.
void fill_blocks(u32 *px, i32 w, i32 y0, i32 y1, const u32 (*held)[4], const i32 *open, i32 nblocks) {
    const i32 whole = w / SKY_BLOCK;  // blocks of a full sixteen columns
    for (i32 y = y0; y < y1; ++y) {
        const u32 *pat = held[y - y0];
        u32 *const row = px + (int64_t)y * w;
#if defined(__SSE2__)
        const __m128i pv = _mm_loadu_si128((const __m128i *)pat);
#endif
        for (i32 k = 0; k < whole; ++k) {
            if (open[k] <= y) continue;
            u32 *p = row + k * SKY_BLOCK;
#if defined(__SSE2__)
            _mm_storeu_si128((__m128i *)p, pv);
            _mm_storeu_si128((__m128i *)(p + 4), pv);
            _mm_storeu_si128((__m128i *)(p + 8), pv);
            _mm_storeu_si128((__m128i *)(p + 12), pv);
#else
            for (i32 x = 0; x < SKY_BLOCK; ++x) p[x] = pat[x & 3];
#endif
        }
        if (whole < nblocks && open[whole] > y)
            for (i32 x = whole * SKY_BLOCK; x < w; ++x) row[x] = pat[x & 3];
    }
}

// A star cell's draws: whether it is lit (h0), its place in the cell, its
// colour and its twinkle, all from the field's key m and the cell alone.
// The key and the first draw come first: most cells are read no further.
struct star_cell {
    i32 cx, cy;
    u32 m;
    f32 h0;
    f32 rate, phase;  // the twinkle is sin(t * rate + phase)
    u32 col;
    int8_t ox, oy;    // 0..9
    bool halo, dim;
};

// The cell's hash, from which every draw is taken.
inline u32 star_cell_hash(u32 m, i32 cx, i32 cy) {
    const u32 ry = lowbias32((u32)cy + 4000u + 0x7F4A7C15u);
    return cell_hash(m, (i32)lowbias32(((u32)cx * PL_G) ^ ry));
}

// The draws after the first.
void star_cell_rest(u32 H, star_cell *s) {
    s->oy = (int8_t)(i32)(10.0f * hash01(H, 2));
    s->ox = (int8_t)(i32)(10.0f * hash01(H, 1));
    s->col = hash01(H, 5) < 0.25f ? 0xFFE9A8u : 0xFFFFFFu;
    s->rate = 1.0f + 2.0f * hash01(H, 3);
    s->phase = 6.28f * hash01(H, 4);
    s->halo = hash01(H, 6) < 0.18f;
    s->dim = hash01(H, 7) < 0.5f;
}

void star_cell_make(u32 m, i32 cx, i32 cy, star_cell *s) {
    const u32 H = star_cell_hash(m, cx, cy);
    s->cx = cx;
    s->cy = cy;
    s->m = m;
    s->h0 = hash01(H, 0);
    star_cell_rest(H, s);
}

// Remembered cells, slot by the low bits of the cell's column and row. One
// world at a time holds the memory; another paints from fresh draws. A
// cell row is at least -2^31 / 11, so a slot holding row INT32_MIN is empty.
constexpr u32 STAR_SLOT_BITS_X = 6, STAR_SLOT_BITS_Y = 5;
constexpr u32 STAR_SLOTS = 1u << (STAR_SLOT_BITS_X + STAR_SLOT_BITS_Y);
// The field's lit cells of the last frame painted with the memory, in the
// order they are drawn (rows down, columns left to right): the cells whose
// first draw is within their row's limit, for the key they were listed
// with. The star field scrolls at a fiftieth of the camera, so most frames
// list the very same cells again.
constexpr i32 STAR_LIT_CAP = 2048;
struct star_lit_key {
    u32 m;
    i32 cx0, cx1, cy0, cy1;
    u32 pstars;  // the theme's star level, its bits
};
struct star_lit_list {
    bool valid = false;
    star_lit_key key{};
    i32 n = 0;
    star_cell cell[STAR_LIT_CAP];
};
struct star_memory {
    std::atomic<bool> busy{false};
    star_lit_list lit;
    star_cell slot[STAR_SLOTS];
    star_memory() {
        for (star_cell &s : slot) {
            s = star_cell{};
            s.cy = INT32_MIN;
        }
    }
};
star_memory STARS;

inline u32 star_slot(i32 cx, i32 cy) {
    return ((u32)cx & ((1u << STAR_SLOT_BITS_X) - 1u)) |
           (((u32)cy & ((1u << STAR_SLOT_BITS_Y) - 1u)) << STAR_SLOT_BITS_X);
}

star_cell *star_memory_take() {
    bool free_now = false;
    if (!STARS.busy.compare_exchange_strong(free_now, true, std::memory_order_acquire)) return nullptr;
    return STARS.slot;
}

void star_memory_give(star_cell *mem) {
    if (mem) STARS.busy.store(false, std::memory_order_release);
}

// Whether every pixel a star at canvas column x, canvas row sy may write
// (its own and the four beside it) is covered or off the canvas.
inline bool star_hidden(const pl_cover *cv, i32 x, int64_t sy) {
    for (i32 c = x - 1; c <= x + 1; ++c) {
        if (c < 0 || c >= cv->n) continue;
        if ((int64_t)cv->row[c] > sy - 1) return false;
    }
    return true;
}

// The largest n >= 0 with n * n <= room, or -1 when room < 0. The double
// square root of a whole number below 2^52 is never rounded up to the next
// whole number, so its integer part is the answer.
inline i32 isqrt_floor(i32 room) { return room < 0 ? -1 : (i32)std::sqrt((f64)room); }

// Strength of the glow at |dx| = adx on a row with the given parity-matched
// column: none over the disc, 46 inside the inner ring, outer beyond.
inline i32 glow_alpha(i32 adx, i32 n0, i32 n1, i32 outer) { return adx <= n0 ? 0 : (adx <= n1 ? 46 : outer); }

// One row of the glow over columns x0..x1 (on the canvas, within the ring's
// square): each column with x + y even is blended toward B with the
// strength of its ring, unless the cover (top, or none) hides it.
void glow_row(u32 *row, const i32 *top, i32 sy, i32 x0, i32 x1, i32 cx, i32 y, i32 n0, i32 n1, i32 outer, u32 B) {
    i32 x = x0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi32(1);
    const __m128i vcx = _mm_set1_epi32(cx), vy = _mm_set1_epi32(y), vsy = _mm_set1_epi32(sy);
    const __m128i vn0 = _mm_set1_epi32(n0), vn1 = _mm_set1_epi32(n1);
    const __m128i v46 = _mm_set1_epi32(46), vouter = _mm_set1_epi32(outer);
    const __m128i vb = _mm_set1_epi32((int)B);
    const __m128i blo = _mm_unpacklo_epi8(vb, zero);
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    // Eight columns at a time, of which only the four with x + y even can
    // change: those are gathered into one vector, blended and put back.
    const bool even0 = ((x0 + y) & 1) == 0;
    for (; x + 8 <= x1 + 1; x += 8) {
        const i32 xe = even0 ? x : x + 1;  // the first column of the row's parity
        const __m128i xs = _mm_add_epi32(_mm_set1_epi32(xe), _mm_setr_epi32(0, 2, 4, 6));
        const __m128i dx = _mm_sub_epi32(xs, vcx);
        const __m128i sg = _mm_srai_epi32(dx, 31);
        const __m128i adx = _mm_sub_epi32(_mm_xor_si128(dx, sg), sg);
        const __m128i in_inner = _mm_cmpgt_epi32(adx, vn1);
        __m128i a = _mm_or_si128(_mm_andnot_si128(in_inner, v46), _mm_and_si128(in_inner, vouter));
        __m128i keep = _mm_cmpgt_epi32(adx, vn0);
        if (top) {
            const __m128 t0 = _mm_loadu_ps((const float *)(top + x)), t1 = _mm_loadu_ps((const float *)(top + x + 4));
            const __m128i tv = even0 ? _mm_castps_si128(_mm_shuffle_ps(t0, t1, _MM_SHUFFLE(2, 0, 2, 0)))
                                     : _mm_castps_si128(_mm_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 1, 3, 1)));
            keep = _mm_and_si128(keep, _mm_cmpgt_epi32(tv, vsy));
        }
        a = _mm_and_si128(a, keep);
        const __m128i on = _mm_cmpgt_epi32(a, zero);
        if (_mm_movemask_epi8(on) == 0) continue;
        const __m128 p0 = _mm_loadu_ps((const float *)(row + x)), p1 = _mm_loadu_ps((const float *)(row + x + 4));
        const __m128i ev = _mm_castps_si128(_mm_shuffle_ps(p0, p1, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i od = _mm_castps_si128(_mm_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128i d = even0 ? ev : od;
        const __m128i a16 = _mm_packs_epi32(a, a);
        const __m128i a2 = _mm_unpacklo_epi16(a16, a16);
        const __m128i alo = _mm_unpacklo_epi32(a2, a2), ahi = _mm_unpackhi_epi32(a2, a2);
        const __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
        const __m128i rlo = _mm_add_epi16(dlo, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(blo, dlo), alo), 8));
        const __m128i rhi = _mm_add_epi16(dhi, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(blo, dhi), ahi), 8));
        const __m128i mixed = _mm_and_si128(_mm_packus_epi16(rlo, rhi), rgb);
        const __m128i res = _mm_or_si128(_mm_and_si128(on, mixed), _mm_andnot_si128(on, d));
        const __m128i lo = even0 ? _mm_unpacklo_epi32(res, od) : _mm_unpacklo_epi32(ev, res);
        const __m128i hi = even0 ? _mm_unpackhi_epi32(res, od) : _mm_unpackhi_epi32(ev, res);
        _mm_storeu_si128((__m128i *)(row + x), lo);
        _mm_storeu_si128((__m128i *)(row + x + 4), hi);
    }
    for (; x + 4 <= x1 + 1; x += 4) {
        const __m128i xs = _mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3));
        const __m128i dx = _mm_sub_epi32(xs, vcx);
        const __m128i sg = _mm_srai_epi32(dx, 31);
        const __m128i adx = _mm_sub_epi32(_mm_xor_si128(dx, sg), sg);
        const __m128i in_inner = _mm_cmpgt_epi32(adx, vn1);  // beyond the inner ring
        __m128i a = _mm_or_si128(_mm_andnot_si128(in_inner, v46), _mm_and_si128(in_inner, vouter));
        __m128i keep = _mm_cmpgt_epi32(adx, vn0);  // off the disc
        keep = _mm_and_si128(keep, _mm_cmpeq_epi32(_mm_and_si128(_mm_add_epi32(xs, vy), one), zero));
        if (top) keep = _mm_and_si128(keep, _mm_cmpgt_epi32(_mm_loadu_si128((const __m128i *)(top + x)), vsy));
        a = _mm_and_si128(a, keep);
        const __m128i on = _mm_cmpgt_epi32(a, zero);
        if (_mm_movemask_epi8(on) == 0) continue;
        // Per channel d + (((B - d) * a) >> 8): the products fit 16 bits.
        const __m128i d = _mm_loadu_si128((const __m128i *)(row + x));
        const __m128i a16 = _mm_packs_epi32(a, a);
        const __m128i a2 = _mm_unpacklo_epi16(a16, a16);
        const __m128i alo = _mm_unpacklo_epi32(a2, a2), ahi = _mm_unpackhi_epi32(a2, a2);
        const __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
        const __m128i rlo = _mm_add_epi16(dlo, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(blo, dlo), alo), 8));
        const __m128i rhi = _mm_add_epi16(dhi, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(blo, dhi), ahi), 8));
        const __m128i mixed = _mm_and_si128(_mm_packus_epi16(rlo, rhi), rgb);
        _mm_storeu_si128((__m128i *)(row + x), _mm_or_si128(_mm_and_si128(on, mixed), _mm_andnot_si128(on, d)));
    }
#endif
    for (; x <= x1; ++x) {
        if (((x + y) & 1) != 0 || (top && sy >= top[x])) continue;
        const i32 a = glow_alpha(x < cx ? cx - x : x - cx, n0, n1, outer);
        if (a > 0) row[x] = mixc(row[x], B, a);
    }
}

}  // namespace

void draw_sky_bands(pl_world *W) {
    // The canvas in locals: a pixel store may not change them, so the fills
    // below are plain block writes.
    const i32 w = W->w, gyr = W->ground_y, dy = W->cam_dy;
    u32 *const px = W->px;
    i32 Z = (gyr + 13) / 14;
    if (Z < 5) Z = 4;
    i32 rows = gyr + dy;
    if (rows > W->h) rows = W->h;
    // Rows from the cover's greatest entry down are painted over in every
    // column; from its least entry on, only the blocks of sixteen columns
    // that still show in some column are filled (their covered pixels
    // too: a later layer paints them anyway).
    const pl_cover *cv = frame_cover(W, COVER_SKY);
    i32 open_rows = rows;
    i32 block_open[(COVER_MAX_COLS + SKY_BLOCK - 1) / SKY_BLOCK];
    i32 nblocks = 0;
    if (cv && cv->n == w && w <= COVER_MAX_COLS) {
        if (rows > cv->hi) rows = cv->hi;
        open_rows = cv->lo < rows ? cv->lo : rows;
        if (open_rows < rows) {
            nblocks = (w + SKY_BLOCK - 1) / SKY_BLOCK;
            for (i32 k = 0; k < nblocks; ++k) {
                const i32 x1 = std::min(w, (k + 1) * SKY_BLOCK);
                i32 t = 0;
                for (i32 x = k * SKY_BLOCK; x < x1; ++x) t = std::max(t, cv->row[x]);
                block_open[k] = t;
            }
        }
    } else {
        cv = nullptr;
    }
    // The band's colour and the next band's are taken once per band.
    // The band b and the row r within it are stepped down the rows rather
    // than divided out on each one.
    i32 band = INT32_MIN;
    u32 C = 0, N = 0;
    bool have_next = false;
    i32 b = 0, r = 0;
    u32 held[SKY_HELD][4];
    i32 held0 = open_rows;
    if (rows > 0) {
        b = floordiv(-dy, Z);
        r = -dy - b * Z;
    }
    // The pending run of whole one-colour rows: run_n rows from run_y.
    i32 run_y = 0, run_n = 0;
    u32 run_c = 0;
    for (i32 y = 0; y < rows; ++y, ++r) {
        if (run_n > 0 && run_y + run_n != y) {
            fill_run(px + (int64_t)run_y * w, (int64_t)run_n * w, run_c);
            run_n = 0;
        }
        if (r == Z) {
            r = 0;
            ++b;
        }
        if (b != band) {
            band = b;
            C = sky_at_alt(W, (f32)(gyr - (b * Z + Z / 2)));
            have_next = false;
        }
        u32 *row = px + (int64_t)y * w;
        bool one_colour = r < Z - 4;
        if (!one_colour) {
            if (!have_next) {
                N = sky_at_alt(W, (f32)(gyr - ((b + 1) * Z + Z / 2)));
                have_next = true;
            }
            one_colour = N == C;
        }
        u32 pat[4] = {C, C, C, C};
        if (one_colour) {
            if (y < open_rows) {
                // Whole rows of one colour lie end to end: they are filled
                // as one run when the colour changes or the run ends.
                if (run_n > 0 && run_c != C) {
                    fill_run(px + (int64_t)run_y * w, (int64_t)run_n * w, run_c);
                    run_n = 0;
                }
                if (run_n == 0) {
                    run_y = y;
                    run_c = C;
                }
                ++run_n;
                continue;
            }
        } else {
            i32 k = r - (Z - 4);
            f32 f = ((f32)k + 0.5f) * 0.25f;
            const i32 *bay = BAYER[y & 3];
            // The row repeats every four columns.
            for (i32 x = 0; x < 4; ++x) pat[x] = (f > (f32)bay[x] / 16.0f) ? N : C;
            if (y < open_rows) {
                i32 x = 0;
#if defined(__SSE2__)
                const __m128i pv = _mm_loadu_si128((const __m128i *)pat);
                for (; x + 4 <= w; x += 4) _mm_storeu_si128((__m128i *)(row + x), pv);
#endif
                for (; x < w; ++x) row[x] = pat[x & 3];
                continue;
            }
        }
        // Rows under the cover's least entry are held a chunk at a time and
        // then filled block by block, each block down to its own cover.
        for (i32 x = 0; x < 4; ++x) held[y - held0][x] = pat[x];
        if (y + 1 - held0 == SKY_HELD || y + 1 == rows) {
            fill_blocks(px, w, held0, y + 1, held, block_open, nblocks);
            held0 = y + 1;
        }
    }
    if (run_n > 0) fill_run(px + (int64_t)run_y * w, (int64_t)run_n * w, run_c);
}

void draw_stars(pl_world *W) {
    // The star field's column, taken modulo 2^32 far along (it repeats).
    i32 g = (i32)wcol(0.02 * W->cam_x);
    i32 ylim = (7 * W->ground_y) / 10;
    i32 top = W->h - W->cam_dy;
    if (top > ylim) top = ylim;
    i32 cy0 = floordiv(-W->cam_dy, 11), cy1 = floordiv(top, 11);
    i32 cx0 = floordiv(g, 11) - 1, cx1 = floordiv(g, 11) + (W->w + 10) / 11;  // |g / 11| < 2^28: no overflow
    u32 m = salt_key(W->seed, 0x57A2u);
    f32 tf = (f32)W->t;
    f32 pstars = pal_stars(W);
    const pl_cover *cv = frame_cover(W, COVER_SKY);
    if (cv && cv->n != W->w) cv = nullptr;
    // A star's level lv is max(smoothstep, pstars) with the smoothstep in
    // 0..1, so a cell whose first draw exceeds 0.3 * max(1, pstars) is never
    // lit: it is skipped before its place is drawn. From the world's top row
    // down the level is pstars itself.
    const f32 lv_max = pstars > 1.0f ? pstars : 1.0f;
    const bool plain = pstars >= 0.02f && W->h > 0;
    // A cell's star, placed and drawn (the cell passed its row's limit).
    auto draw_cell = [&](const star_cell *S) {
        const i32 cx = S->cx, cy = S->cy;
        const f32 h0 = S->h0;
        i32 y = 11 * cy + S->oy;
        if (y > ylim) return;
        // On and below the world's top row the smoothstep is 0, so
        // the level is pstars and the draw above already decided.
        if (!(cy >= 0 && plain)) {
            f32 v = (f32)(-y) / (0.8f * (f32)W->h);
            v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
            f32 lv = v * v * (3.0f - 2.0f * v);
            if (pstars > lv) lv = pstars;
            if (lv < 0.02f) return;
            if (h0 > 0.3f * lv) return;
        }
        i32 x = (i32)(11u * (u32)cx - (u32)g) + S->ox;
        // A star whose pixels all lie under the cover or off the
        // canvas leaves nothing to see.
        if (cv && star_hidden(cv, x, (int64_t)y + W->cam_dy)) return;
        u32 c = S->col;
        f32 tw = std::sin(tf * S->rate + S->phase);
        if (tw > -0.5f) {
            pset(W, x, y, c);
            if (S->halo && tw > 0.5f) {
                u32 d = mulc(c, 0.6f);
                pset(W, x - 1, y, d);
                pset(W, x + 1, y, d);
                pset(W, x, y - 1, d);
                pset(W, x, y + 1, d);
            }
        } else if (S->dim) {
            pset(W, x, y, mulc(c, 0.5f));
        }
    };
    // The cells' draws are remembered from frame to frame when no other
    // world is painting its stars at the same time, and with them the list
    // of lit cells.
    star_cell *const mem = star_memory_take();
    if (mem) {
        star_lit_key key;
        std::memset(&key, 0, sizeof key);  // padding too: keys compare byte for byte
        key.m = m;
        key.cx0 = cx0;
        key.cx1 = cx1;
        key.cy0 = cy0;
        key.cy1 = cy1;
        std::memcpy(&key.pstars, &pstars, sizeof key.pstars);
        star_lit_list &L = STARS.lit;
        if (!L.valid || std::memcmp(&key, &L.key, sizeof key) != 0) {
            // List the lit cells afresh (too many for the list: none kept).
            L.valid = false;
            L.key = key;
            L.n = 0;
            bool fits = true;
            for (i32 cy = cy0; cy <= cy1 && fits; ++cy) {
                if (cy >= 0 && pstars < 0.02f) continue;
                const f32 lit_max = 0.3f * (cy >= 0 ? pstars : lv_max);
                for (i32 cx = cx0; cx <= cx1; ++cx) {
                    star_cell *S = &mem[star_slot(cx, cy)];
                    if (!(S->cx == cx && S->cy == cy && S->m == m)) star_cell_make(m, cx, cy, S);
                    if (!(S->h0 <= lit_max)) continue;
                    if (L.n == STAR_LIT_CAP) {
                        fits = false;
                        break;
                    }
                    L.cell[L.n++] = *S;
                }
            }
            L.valid = fits;
        }
        if (L.valid) {
            for (i32 k = 0; k < L.n; ++k) draw_cell(&L.cell[k]);
            star_memory_give(mem);
            return;
        }
    }
    // A row is taken a chunk of cells at a time: first the cells lit by
    // their first draw are listed, then only those are placed and drawn.
    constexpr i32 CHUNK = 64;
    star_cell own[CHUNK];
    const star_cell *lit[CHUNK];
    for (i32 cy = cy0; cy <= cy1; ++cy) {
        // From the world's top row down a star's level is the theme's alone:
        // below 0.02 no star of the row shows, so its cells need no hashing.
        if (cy >= 0 && pstars < 0.02f) continue;
        const f32 lit_max = 0.3f * (cy >= 0 ? pstars : lv_max);
        for (i32 c0 = cx0; c0 <= cx1; c0 += CHUNK) {
            const i32 c1 = cx1 - c0 < CHUNK ? cx1 : c0 + CHUNK - 1;
            i32 n = 0;
            for (i32 cx = c0; cx <= c1; ++cx) {
                star_cell *S;
                if (mem) {
                    S = &mem[star_slot(cx, cy)];
                    if (!(S->cx == cx && S->cy == cy && S->m == m)) star_cell_make(m, cx, cy, S);
                } else {
                    // Fresh draws: the rest only for a cell that may be lit.
                    S = &own[cx - c0];
                    const u32 H = star_cell_hash(m, cx, cy);
                    S->cx = cx;
                    S->cy = cy;
                    S->h0 = hash01(H, 0);
                    if (S->h0 <= lit_max) star_cell_rest(H, S);
                }
                lit[n] = S;
                n += S->h0 <= lit_max ? 1 : 0;
            }
            for (i32 k = 0; k < n; ++k) draw_cell(lit[k]);
        }
    }
    star_memory_give(mem);
}

void draw_meteors(pl_world *W) {
    f64 slot = std::floor(W->t / 9.0);
    u32 H = cell_hash(salt_key(W->seed, 0x5007u), (i32)(int64_t)slot);
    f64 a = W->t - 9.0 * slot - 2.0 - 4.0 * (f64)hash01(H, 0);
    if (!(a > 0.0 && a < 0.7)) return;
    f64 p = a / 0.7;
    f64 X = W->w * (0.35 + 0.6 * (f64)hash01(H, 1)) - 0.28 * p * W->w;
    f64 Y = W->ground_y * (0.08 + 0.25 * (f64)hash01(H, 2)) + 0.2 * p * W->ground_y - W->cam_dy;
    f64 k = 1.0 - 0.4 * p;
    for (i32 i = 0; i <= 8; ++i) {
        i32 col = (i32)(X + 1.6 * i);
        if (col < 0 || col >= W->w) continue;
        i32 row = (i32)(Y - 0.7 * i);
        i32 alpha = (i32)(255.0 * (1.0 - (f64)i / 9.0) * k);
        mix_px(W, col, row, 0xFFFFFFu, alpha);
    }
}

// The planet of a sky cell.
enum pl_planet : i32 {
    PL_PLANET_GIANT = 0,     // banded orange giant
    PL_PLANET_RINGED = 1,    // pale gold, with a ring
    PL_PLANET_RED = 2,       // red, with a white polar cap
    PL_PLANET_BLUE = 3,      // blue, with green continents
    PL_PLANET_CRATERED = 4,  // grey, cratered
    PL_PLANET_ICE = 5,       // banded cyan ice giant
};

void draw_planets(pl_world *W) {
    i64 g = wcol(0.12 * W->cam_x);
    i64 k0 = floordiv64(g - 90, 520), k1 = floordiv64(g + W->w + 90, 520);
    u32 m = salt_key(W->seed, 0x5B0Du);
    for (i64 k = k0; k <= k1; ++k) {
        u32 H = cell_hash(m, (i32)k);
        const pl_planet kind = (pl_planet)((i32)(6.0f * hash01(H, 0)) % 6);
        i32 cx = (i32)(520 * k + 40 + (i32)(400.0f * hash01(H, 1)) - g);
        f32 A = (f32)W->ground_y + (0.28f + hash01(H, 2)) * (f32)W->h;
        i32 cy = (i32)((f32)W->ground_y - A);
        i32 s = (i32)(16.0f * hash01(H, 3));
        switch (kind) {
            case PL_PLANET_GIANT: {
                i32 r = s + 15;
                shaded_ball(W, cx, cy, r, 0xFFE0A0u, 0xE89A4Au, 0x7A3A18u, 0xC46E30u, (i32)(3.0f * hash01(H, 4)) + 3);
                break;
            }
            case PL_PLANET_RINGED: {
                i32 r = s + 12;
                planet_ring(W, cx, cy, r, 0);
                shaded_ball(W, cx, cy, r, 0xFFF3C8u, 0xD9B96Au, 0x6B5424u, 0xC8A456u, 4);
                planet_ring(W, cx, cy, r, 1);
                break;
            }
            case PL_PLANET_RED: {
                i32 r = s + 9;
                planet_disc(W, cx, cy, r, 0xE47556u, 0xC4472Au, 0x5A1C12u);
                i32 c = r / 5 > 1 ? r / 5 : 1;
                disc(W, cx - r / 4, cy - r + 2, c, 0xFFFFFFu);
                break;
            }
            case PL_PLANET_BLUE: {
                i32 r = s + 11;
                planet_disc(W, cx, cy, r, 0x79BEF1u, 0x3F8FE0u, 0x14306Au);
                for (u32 j = 0; j < 4; ++j) {
                    i32 dx = (i32)((hash01(H, 10 + j) - 0.5f) * (f32)r * 1.2f);
                    i32 dy = (i32)((hash01(H, 20 + j) - 0.5f) * (f32)r * 1.2f);
                    if (dx * dx + dy * dy >= (r - 4) * (r - 4)) continue;
                    disc(W, cx + dx, cy + dy, 2 + (i32)(3.0f * hash01(H, 30 + j)), 0x4FB84Au);
                }
                break;
            }
            case PL_PLANET_CRATERED: {
                i32 r = s + 9;
                planet_disc(W, cx, cy, r, 0xD7D7DFu, 0xB4B4C0u, 0x585868u);
                for (u32 j = 0; j < 4; ++j) {
                    i32 dx = (i32)((hash01(H, 40 + j) - 0.5f) * (f32)r);
                    i32 dy = (i32)((hash01(H, 50 + j) - 0.5f) * (f32)r);
                    disc(W, cx + dx, cy + dy, 1 + (i32)(2.0f * hash01(H, 60 + j)), 0x8A8A98u);
                }
                break;
            }
            case PL_PLANET_ICE:
            default: {
                i32 r = s + 7;
                shaded_ball(W, cx, cy, r, 0xE0FFFFu, 0x6AD0E0u, 0x1F5A78u, 0x8FE8F0u, 5);
                break;
            }
        }
    }
}

namespace {

// The sun or moon with its glow, onto the canvas as it stands; the glow
// leaves the pixels of the cover cv alone (cv may be nullptr), and where
// `glow` is given, the rows dy (-ro .. ro) with glow[dy + ro] false.
void sky_body_paint(pl_world *W, const pl_cover *cv, const bool *glow = nullptr) {
    i32 cx = (i32)(0.72f * (f32)W->w);
    i32 cy = (i32)((f32)W->ground_y * W->body_y);
    i32 R = W->h / 22;
    if (R < 6) R = 5;
    u32 B = W->body_col;
    i32 ro = 2 * R + 2;
    i32 ro2 = ro * ro, inner = (7 * ro2) / 10;
    const i32 w = W->w;
    // Only the rows on the canvas, and in each only the columns of the ring
    // that lie on it. Only the pixels whose column has the row's parity are
    // touched: on an even row every one of them (46 inside the inner ring,
    // else 26), on an odd row those inside the inner ring.
    for (i32 dy = -ro; dy <= ro; ++dy) {
        const int64_t sy = (int64_t)cy + dy + W->cam_dy;
        if (sy < 0 || sy >= W->h) continue;
        if (cv && sy >= cv->hi) continue;
        if (glow && !glow[dy + ro]) continue;
        const i32 dy2 = dy * dy;
        // |dx| <= m: the glow's square; |dx| <= n0: the disc, left alone;
        // |dx| <= n1: the inner ring.
        const i32 m = isqrt_floor(ro2 - dy2), n0 = isqrt_floor(R * R - dy2), n1 = isqrt_floor(inner - 1 - dy2);
        const i32 y = cy + dy;
        // An odd row has only the inner ring; no row has anything over the disc.
        const i32 outer = (y & 1) == 0 ? 26 : 0;
        const i32 reach = outer ? m : std::min(m, n1);
        if (reach <= n0) continue;
        u32 *const row = W->px + sy * w;
        const i32 *const top = cv ? cv->row : nullptr;
        if (n0 < 0) {
            glow_row(row, top, (i32)sy, std::max(cx - reach, 0), std::min(cx + reach, w - 1), cx, y, n0, n1, outer, B);
        } else {
            glow_row(row, top, (i32)sy, std::max(cx - reach, 0), std::min(cx - n0 - 1, w - 1), cx, y, n0, n1, outer, B);
            glow_row(row, top, (i32)sy, std::max(cx + n0 + 1, 0), std::min(cx + reach, w - 1), cx, y, n0, n1, outer, B);
        }
    }
    disc(W, cx, cy, R, B);
    if (W->body_kind == PL_BODY_MOON) {
        u32 cc = mulc(B, 0.86f);
        disc(W, cx - R / 3, cy - R / 3, R / 4 > 1 ? R / 4 : 1, cc);
        disc(W, cx + R / 3, cy + R / 4, R / 5 > 1 ? R / 5 : 1, cc);
        disc(W, cx - R / 4, cy + R / 2, R / 6 > 1 ? R / 6 : 1, cc);
    } else {
        disc(W, cx, cy, R - 2, lerpc(B, 0xFFFFFFu, 0.35f));
    }
}

// The body's last picture, kept from frame to frame, row by row: the
// rows of the canvas square it may touch (every glow row and the disc lie
// within ro = 2R + 2 of its centre) before and after painting, by their
// row relative to the body, with everything the painting reads besides
// those pixels. The camera only places the picture on the canvas, so a
// frame panned to another row finds its rows again wherever they show the
// same pixels; a row whose pixels differ gets its glow afresh (the glow of
// a row reads that row alone; the disc is painted over every row anyway).
// A row is kept only when the cover left it alone in the square's columns.
constexpr i32 BODY_KEPT = 64;  // rows and columns
struct body_key {
    i32 w, h, cx, cy, R, kind;
    u32 B;
    i32 x0, x1;  // the square's columns on the canvas, x0..x1-1
};
struct body_memory {
    std::atomic<bool> busy{false};
    bool valid = false;
    body_key key{};
    bool row_ok[BODY_KEPT];
    u32 before[BODY_KEPT][BODY_KEPT], after[BODY_KEPT][BODY_KEPT];
};
body_memory BODY;

}  // namespace

void draw_sky_body(pl_world *W) {
    const pl_cover *cv = frame_cover(W, COVER_SKY);
    if (cv && cv->n != W->w) cv = nullptr;
    body_key k;
    std::memset(&k, 0, sizeof k);  // padding too: keys compare byte for byte
    k.w = W->w;
    k.h = W->h;
    k.cx = (i32)(0.72f * (f32)W->w);
    k.cy = (i32)((f32)W->ground_y * W->body_y);
    k.R = W->h / 22;
    if (k.R < 6) k.R = 5;
    k.kind = W->body_kind;
    k.B = W->body_col;
    const i64 ro = 2 * (i64)k.R + 2, sy = (i64)k.cy + W->cam_dy;
    k.x0 = (i32)std::max<i64>(0, (i64)k.cx - ro);
    k.x1 = (i32)std::min<i64>(W->w, (i64)k.cx + ro + 1);
    const i64 y0 = std::clamp<i64>(sy - ro, 0, W->h), y1 = std::clamp<i64>(sy + ro + 1, 0, W->h);
    const i32 n = k.x1 - k.x0;
    if (n <= 0 || y1 <= y0 || n > BODY_KEPT || 2 * ro + 1 > BODY_KEPT) {
        sky_body_paint(W, cv);
        return;
    }
    bool free_now = false;
    if (!BODY.busy.compare_exchange_strong(free_now, true, std::memory_order_acquire)) {
        sky_body_paint(W, cv);
        return;
    }
    if (!BODY.valid || std::memcmp(&k, &BODY.key, sizeof k) != 0) {
        BODY.key = k;
        BODY.valid = true;
        for (bool &ok : BODY.row_ok) ok = false;
    }
    const i32 w = W->w;
    // From the cover's least entry over the square's columns down, rows are
    // painted with some pixels left to the cover: those are not kept. From
    // its greatest entry there on, the cover takes every pixel of the glow:
    // only the disc is painted there.
    i64 open = y1, shut = y1;
    if (cv) {
        i32 lo = INT32_MAX, hi = INT32_MIN;
        for (i32 x = k.x0; x < k.x1; ++x) {
            lo = std::min(lo, cv->row[x]);
            hi = std::max(hi, cv->row[x]);
        }
        open = std::min<i64>(open, lo);
        shut = std::min<i64>(shut, hi);
    }
    // Rows whose pixels are the kept ones get the kept picture; the others
    // are noted and glow afresh.
    bool glow[BODY_KEPT] = {};
    bool any = shut < y1;
    for (i64 r = y0; r < y1; ++r) {
        const i32 j = (i32)(r - sy + ro);
        u32 *const row = W->px + r * w + k.x0;
        if (r >= open) {
            BODY.row_ok[j] = false;
            glow[j] = r < shut;
            any = true;
        } else if (BODY.row_ok[j] && std::memcmp(row, BODY.before[j], (size_t)n * sizeof(u32)) == 0) {
            std::memcpy(row, BODY.after[j], (size_t)n * sizeof(u32));
        } else {
            std::memcpy(BODY.before[j], row, (size_t)n * sizeof(u32));
            glow[j] = any = true;
        }
    }
    if (any) {
        sky_body_paint(W, cv, glow);
        for (i64 r = y0; r < std::min(y1, open); ++r) {
            const i32 j = (i32)(r - sy + ro);
            if (!glow[j]) continue;
            std::memcpy(BODY.after[j], W->px + r * w + k.x0, (size_t)n * sizeof(u32));
            BODY.row_ok[j] = true;
        }
    }
    // (With every row from the kept picture the disc is there as well.)
    BODY.busy.store(false, std::memory_order_release);
}
