// The particle pool and the water tint.
//
// Particles are drawn slot by slot (later slots over earlier ones) by kind
// and by the fraction of life left. The water tint darkens everything below
// the lake surface toward a deep-water colour, animates the surface row and,
// in winter, floats ice floes.
#include <atomic>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PL_TINT_AVX2 1
#endif

#include "compositor/cover.h"
#include "compositor/pl_comp_b.h"
#include "core/pl_draw.h"
#include "lake_rows.h"

PL_SPRITE(HEART, ".p.p.", "ppppp", ".ppp.", "..p..");

namespace {

// The cells of a smoke puff of radius R1 (1..3): row dy + R1 of PUFF[R1]
// has bit dx + R1 set where dx * dx + dy * dy <= R1 * R1 + 1.
struct puff_rows {
    uint8_t row[4][7];
};
constexpr puff_rows make_puffs() {
    puff_rows t{};
    for (i32 R1 = 1; R1 <= 3; R1++)
        for (i32 dy = -R1; dy <= R1; dy++)
            for (i32 dx = -R1; dx <= R1; dx++)
                if (dx * dx + dy * dy <= R1 * R1 + 1) t.row[R1][dy + R1] |= (uint8_t)(1u << (dx + R1));
    return t;
}
constexpr puff_rows PUFF = make_puffs();

// Blends c with alpha a over the cells of a smoke puff of radius R1 about
// (sx, sy), as blend_run row by row.
void puff_blend(pl_world *W, i32 sx, i32 sy, i32 R1, u32 c, i32 a) {
    const int64_t cw = W->w, top = (int64_t)sy - R1 + W->cam_dy, left = (int64_t)sx - R1;
#if defined(__SSE2__)
    // A puff wholly on the canvas, with room for eight words from its left
    // column: each row blended as two vectors and stored through its mask
    // (for alphas 0..255 every channel lands between the pixel and c).
    if (R1 >= 1 && R1 <= 3 && a >= 0 && a <= 255 && top >= 0 && top + 2 * R1 < W->h && left >= 0 && left + 8 <= cw) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i cs = _mm_unpacklo_epi8(_mm_set1_epi32((int)(c & 0xFFFFFFu)), zero);
        const __m128i av = _mm_set1_epi16((short)a), rgb = _mm_set1_epi32(0x00FFFFFF);
        const __m128i bit_lo = _mm_set_epi32(8, 4, 2, 1), bit_hi = _mm_set_epi32(128, 64, 32, 16);
        auto mix = [&](__m128i d) {
            auto lanes = [&](__m128i d16) {
                const __m128i diff = _mm_sub_epi16(cs, d16);
                const __m128i lo = _mm_mullo_epi16(diff, av), hi = _mm_mulhi_epi16(diff, av);
                return _mm_add_epi16(d16, _mm_or_si128(_mm_slli_epi16(hi, 8), _mm_srli_epi16(lo, 8)));
            };
            return _mm_and_si128(_mm_packus_epi16(lanes(_mm_unpacklo_epi8(d, zero)), lanes(_mm_unpackhi_epi8(d, zero))),
                                 rgb);
        };
        for (i32 r = 0; r <= 2 * R1; r++) {
            u32 *p = W->px + (top + r) * cw + left;
            const __m128i m = _mm_set1_epi32(PUFF.row[R1][r]);
            const __m128i in_lo = _mm_cmpeq_epi32(_mm_and_si128(m, bit_lo), bit_lo);
            const __m128i in_hi = _mm_cmpeq_epi32(_mm_and_si128(m, bit_hi), bit_hi);
            const __m128i d0 = _mm_loadu_si128((const __m128i *)p), d1 = _mm_loadu_si128((const __m128i *)(p + 4));
            _mm_storeu_si128((__m128i *)p, _mm_or_si128(_mm_and_si128(in_lo, mix(d0)), _mm_andnot_si128(in_lo, d0)));
            _mm_storeu_si128((__m128i *)(p + 4),
                             _mm_or_si128(_mm_and_si128(in_hi, mix(d1)), _mm_andnot_si128(in_hi, d1)));
        }
        return;
    }
#endif
    i32 al[7];
    for (i32 dy = -R1; dy <= R1; dy++) {
        for (i32 dx = -R1; dx <= R1; dx++) al[dx + R1] = dx * dx + dy * dy <= R1 * R1 + 1 ? a : -1;
        blend_run(W, sx - R1, sy + dy, al, 2 * R1 + 1, c);
    }
}

}  // namespace

void draw_particles(pl_world *W) {
    const i64 wx0 = wcol(W->cam_x);
    for (i32 k = 0; k < PL_NPARTS; k++) {
        const pl_particle *p = &W->parts[k];
        if (!(p->life > 0.0f) || p->kind < 0 || p->kind > PK_DIRT) continue;
        // Far off any canvas (measured from the camera, so particles stay
        // visible however far along the world is).
        const f64 dx = floor(p->x) - (f64)wx0;
        if (!(dx > -1e9 && dx < 1e9)) continue;
        const f32 fy = floorf(p->y);
        if (!(fy > -1e9f && fy < 1e9f)) continue;
        const i32 sx = (i32)dx;
        const i32 sy = (i32)fy;
        // A particle emitted without a positive initial life draws as fresh,
        // and so does one holding more life than it was given: the fraction
        // stays at most 1, so the smoke radius and the alphas stay finite.
        const f32 f = (p->life0 > 0.0f && p->life < p->life0) ? p->life / p->life0 : 1.0f;
        const u32 c = p->col;
        switch (p->kind) {
            case PK_SPARKLE_HEAVY:
            case PK_SPARKLE: {
                if (!(f > 0.25f) && !(((i32)(40.0f * f)) & 1)) break;
                const u32 d = mulc(c, 0.7f);
                pset(W, sx, sy, c);
                pset(W, sx - 1, sy, d);
                pset(W, sx + 1, sy, d);
                pset(W, sx, sy - 1, d);
                pset(W, sx, sy + 1, d);
                break;
            }
            case PK_DUST: {
                const i32 s = f > 0.5f ? 2 : 1;
                R(W, sx, sy, s, s, c);
                break;
            }
            case PK_SMOKE: {
                const i32 r = (i32)(3.0f * (1.0f - f));
                const i32 R1 = r + 1;
                const i32 a = (i32)(150.0f * f);
                if (R1 > 3) {
                    for (i32 dy = -R1; dy <= R1; dy++)
                        for (i32 dx = -R1; dx <= R1; dx++)
                            if (dx * dx + dy * dy <= R1 * R1 + 1) blend_px(W, sx + dx, sy + dy, c, a);
                    break;
                }
                // A row at a time: the puff is at most seven cells across.
                puff_blend(W, sx, sy, R1, c, a);
                break;
            }
            case PK_EMBER: {
                const i32 s = f > 0.4f ? 2 : 1;
                const u32 col = f > 0.6f ? 0xFFE45Eu : (f > 0.3f ? 0xFFA030u : 0xFF5A2Au);
                R(W, sx, sy, s, s, col);
                break;
            }
            case PK_HEART:
                if (!(f > 0.25f) && !(((i32)(30.0f * f)) & 1)) break;
                blit(W, &HEART, sx - 2, sy - 2, 0);
                break;
            case PK_GLINT:
                pset(W, sx, sy, c);
                if (f > 0.4f) blend_px(W, sx, sy + 1, c, 110);
                break;
            case PK_DROP: R(W, sx, sy, 1, 2, c); break;
            case PK_BUBBLE:
                pset(W, sx, sy, 0xCFF3FFu);
                pset(W, sx + 1, sy + 1, 0x8FD0F0u);
                if (f > 0.4f) pset(W, sx + 1, sy, 0xFFFFFFu);
                break;
            case PK_SPLASH:
                R(W, sx, sy, 2, 1, c);
                if (f > 0.5f) pset(W, sx, sy - 1, c);
                break;
            default:  // PK_DIRT
                R(W, sx, sy, 2, 1, c);
                pset(W, sx, sy + 1, mulc(c, 0.7f));
                break;
        }
    }
}

namespace {

// The tint reads and writes its rows' cells once each, in address order,
// and those cells have mostly left the nearer caches while the layers
// between the lake water and the tint were painted: each run of sixteen
// cells asks for the line of the cells TINT_AHEAD further on (in this row
// or the next), one line per run, so that it is at hand when the tint gets
// there. A prefetch never faults; the address is formed as a number, so no
// pointer is taken past the canvas.
constexpr uintptr_t TINT_AHEAD = 320;
inline void tint_fetch_ahead(const u32 *p) {
#if defined(__SSE2__)
    _mm_prefetch((const char *)((uintptr_t)p + TINT_AHEAD * sizeof(u32)), _MM_HINT_T0);
#else
    (void)p;
#endif
}

// mixc(row[i], c, a) for the columns lo <= i < hi whose row limit lim[i]
// lies below row y, four at a time where the machine allows; a cell
// holding the colour `same` takes mixed, which the caller has set to
// mixc(same, c, a). For a in 0..256 each channel of mixc is
// d + floor((c - d) * a / 256) = (d * (256 - a) + c * a) >> 8 (d * 256
// being a whole multiple of 256), a sum below 2^16: so red and blue, then
// green, each in the low byte of a 16-bit lane, take one 16-bit multiply
// and no clamp.
void tint_row(u32 *row, const i32 *lim, i32 y, i32 lo, i32 hi, u32 c, i32 a, u32 same, u32 mixed) {
    i32 i = lo;
#if defined(__SSE2__)
    if (a >= 0 && a <= 256) {
        const __m128i inv = _mm_set1_epi16((short)(256 - a));
        const __m128i lo8 = _mm_set1_epi32(0x00FF00FF), g8 = _mm_set1_epi32(0x0000FF00);
        const __m128i crb = _mm_set1_epi32((i32)((c & 0x00FF00FFu) * (u32)a));
        const __m128i cg = _mm_set1_epi32((i32)(((c >> 8) & 0xFFu) * (u32)a));
        const __m128i yv = _mm_set1_epi32(y);
        const __m128i sv = _mm_set1_epi32((i32)same), mv = _mm_set1_epi32((i32)mixed);
        auto mix = [&](__m128i d) {
            const __m128i rb = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(d, lo8), inv), crb), 8);
            const __m128i g = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(d, 8), inv), cg);
            return _mm_or_si128(rb, _mm_and_si128(g, g8));
        };
        // Four cells under the mask m of their wet lanes.
        auto masked = [&](u32 *p, __m128i m) {
            const int bits = _mm_movemask_epi8(m);
            if (bits == 0) return;
            const __m128i d = _mm_loadu_si128((const __m128i *)p);
            const __m128i t = mix(d);
            _mm_storeu_si128((__m128i *)p,
                             bits == 0xFFFF ? t : _mm_or_si128(_mm_and_si128(m, t), _mm_andnot_si128(m, d)));
        };
        for (; i + 16 <= hi; i += 16) {
            tint_fetch_ahead(row + i);
            const __m128i m0 = _mm_cmpgt_epi32(_mm_loadu_si128((const __m128i *)(lim + i)), yv);
            const __m128i m1 = _mm_cmpgt_epi32(_mm_loadu_si128((const __m128i *)(lim + i + 4)), yv);
            const __m128i m2 = _mm_cmpgt_epi32(_mm_loadu_si128((const __m128i *)(lim + i + 8)), yv);
            const __m128i m3 = _mm_cmpgt_epi32(_mm_loadu_si128((const __m128i *)(lim + i + 12)), yv);
            if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(m0, m1), _mm_and_si128(m2, m3))) != 0xFFFF) {
                masked(row + i, m0);
                masked(row + i + 4, m1);
                masked(row + i + 8, m2);
                masked(row + i + 12, m3);
                continue;
            }
            // Sixteen wet cells: where all of them hold `same` (the open
            // water, in long runs) they take `mixed` without a blend.
            u32 *p = row + i;
            const __m128i d0 = _mm_loadu_si128((const __m128i *)p);
            const __m128i d1 = _mm_loadu_si128((const __m128i *)(p + 4));
            const __m128i d2 = _mm_loadu_si128((const __m128i *)(p + 8));
            const __m128i d3 = _mm_loadu_si128((const __m128i *)(p + 12));
            const __m128i e = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(d0, sv), _mm_cmpeq_epi32(d1, sv)),
                                            _mm_and_si128(_mm_cmpeq_epi32(d2, sv), _mm_cmpeq_epi32(d3, sv)));
            if (_mm_movemask_epi8(e) == 0xFFFF) {
                _mm_storeu_si128((__m128i *)p, mv);
                _mm_storeu_si128((__m128i *)(p + 4), mv);
                _mm_storeu_si128((__m128i *)(p + 8), mv);
                _mm_storeu_si128((__m128i *)(p + 12), mv);
            } else {
                _mm_storeu_si128((__m128i *)p, mix(d0));
                _mm_storeu_si128((__m128i *)(p + 4), mix(d1));
                _mm_storeu_si128((__m128i *)(p + 8), mix(d2));
                _mm_storeu_si128((__m128i *)(p + 12), mix(d3));
            }
        }
        for (; i + 4 <= hi; i += 4) masked(row + i, _mm_cmpgt_epi32(_mm_loadu_si128((const __m128i *)(lim + i)), yv));
    }
#endif
    for (; i < hi; i++)
        if (y < lim[i]) row[i] = row[i] == same ? mixed : mixc(row[i], c, a);
}

#if defined(PL_TINT_AVX2)
// tint_row's sums for eight cells (or four, in the low halves) at a time:
// the same 16-bit lanes, twice as many per instruction.
struct tint_wide {
    __m256i inv, lo8, g8, crb, cg;
};

__attribute__((target("avx2"), always_inline)) inline __m256i tint_mix8(const tint_wide &k, __m256i d) {
    const __m256i rb =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(d, k.lo8), k.inv), k.crb), 8);
    const __m256i g = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(d, 8), k.inv), k.cg);
    return _mm256_or_si256(rb, _mm256_and_si256(g, k.g8));
}

__attribute__((target("avx2"), always_inline)) inline __m128i tint_mix4(const tint_wide &k, __m128i d) {
    const __m128i inv = _mm256_castsi256_si128(k.inv), lo8 = _mm256_castsi256_si128(k.lo8);
    const __m128i rb =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(d, lo8), inv), _mm256_castsi256_si128(k.crb)), 8);
    const __m128i g = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(d, 8), inv), _mm256_castsi256_si128(k.cg));
    return _mm_or_si128(rb, _mm_and_si128(g, _mm256_castsi256_si128(k.g8)));
}

// Eight cells under the mask m of their wet lanes.
__attribute__((target("avx2"), always_inline)) inline void tint_masked8(const tint_wide &k, u32 *p, __m256i m) {
    const int bits = _mm256_movemask_epi8(m);
    if (bits == 0) return;
    const __m256i d = _mm256_loadu_si256((const __m256i *)p);
    const __m256i t = tint_mix8(k, d);
    _mm256_storeu_si256((__m256i *)p, bits == -1 ? t : _mm256_blendv_epi8(d, t, m));
}

// tint_row eight cells at a time, for processors with AVX2; the last cells
// of a row go four at a time and then one by one (where `same` still takes
// `mixed`).
__attribute__((target("avx2"))) void tint_row_avx2(u32 *row, const i32 *lim, i32 y, i32 lo, i32 hi, u32 c, i32 a,
                                                    u32 same, u32 mixed) {
    if (a < 0 || a > 256) {
        tint_row(row, lim, y, lo, hi, c, a, same, mixed);
        return;
    }
    tint_wide k;
    k.inv = _mm256_set1_epi16((short)(256 - a));
    k.lo8 = _mm256_set1_epi32(0x00FF00FF);
    k.g8 = _mm256_set1_epi32(0x0000FF00);
    k.crb = _mm256_set1_epi32((i32)((c & 0x00FF00FFu) * (u32)a));
    k.cg = _mm256_set1_epi32((i32)(((c >> 8) & 0xFFu) * (u32)a));
    const __m256i yv = _mm256_set1_epi32(y);
    i32 i = lo;
    // The first cells one by one up to a 32-byte boundary of the row, so
    // that no vector of eight straddles two cache lines.
    const i32 head = (i32)((32u - ((uint32_t)(uintptr_t)(row + i) & 31u)) & 31u) / 4;
    for (const i32 e = hi - i < head ? hi : i + head; i < e; i++)
        if (y < lim[i]) row[i] = row[i] == same ? mixed : mixc(row[i], c, a);
    for (; i + 16 <= hi; i += 16) {
        tint_fetch_ahead(row + i);
        const __m256i m0 = _mm256_cmpgt_epi32(_mm256_loadu_si256((const __m256i *)(lim + i)), yv);
        const __m256i m1 = _mm256_cmpgt_epi32(_mm256_loadu_si256((const __m256i *)(lim + i + 8)), yv);
        if (_mm256_movemask_epi8(_mm256_and_si256(m0, m1)) != -1) {
            tint_masked8(k, row + i, m0);
            tint_masked8(k, row + i + 8, m1);
            continue;
        }
        // Sixteen wet cells. No test for cells holding `same` here: at
        // eight cells an instruction the blend costs less than the branch
        // on what the cells hold, which goes either way in mottled water.
        _mm256_storeu_si256((__m256i *)(row + i), tint_mix8(k, _mm256_loadu_si256((const __m256i *)(row + i))));
        _mm256_storeu_si256((__m256i *)(row + i + 8), tint_mix8(k, _mm256_loadu_si256((const __m256i *)(row + i + 8))));
    }
    if (i + 8 <= hi) {
        tint_masked8(k, row + i, _mm256_cmpgt_epi32(_mm256_loadu_si256((const __m256i *)(lim + i)), yv));
        i += 8;
    }
    if (i + 4 <= hi) {
        const __m128i m = _mm_cmpgt_epi32(_mm_loadu_si128((const __m128i *)(lim + i)), _mm256_castsi256_si128(yv));
        const __m128i d = _mm_loadu_si128((const __m128i *)(row + i));
        _mm_storeu_si128((__m128i *)(row + i), _mm_blendv_epi8(d, tint_mix4(k, d), m));
        i += 4;
    }
    for (; i < hi; i++)
        if (y < lim[i]) row[i] = row[i] == same ? mixed : mixc(row[i], c, a);
}
#endif

using tint_row_fn = void (*)(u32 *, const i32 *, i32, i32, i32, u32, i32, u32, u32);

// The row painter this machine runs: the AVX2 one where the processor has
// it, unless water_tint_narrow asks for the other.
std::atomic<bool> TINT_NARROW{false};
tint_row_fn tint_row_pick() {
#if defined(PL_TINT_AVX2)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide && !TINT_NARROW.load(std::memory_order_relaxed)) return tint_row_avx2;
#endif
    return tint_row;
}

// The ice floes of the columns c0 .. c0+n-1 (world column wx0 + i, wrapping
// modulo 2^32; gh[i - c0] its ground height, a floe only where it is below
// zero), on the canvas rows fr[0..3] of the rows from one above the
// surface to two below it (null where off the canvas). Column wx belongs
// to cell floor((wx + drift) / 34) of 34 columns, whose hashes say whether
// it holds a floe and where it starts and ends: worked out once per cell
// for the run of columns in it (the run stops where the 32-bit column
// wraps, which moves it to another cell).
void floe_run(u32 *const *fr, i32 wx0, i32 c0, i32 n, const i32 *gh, i64 drift, u32 floe_key, f32 floe_p) {
    for (i32 i = c0; i < c0 + n;) {
        const i32 wx = (i32)((u32)wx0 + (u32)i);
        const int64_t v0 = (int64_t)wx + drift;
        const int64_t cl = v0 >= 0 ? v0 / 34 : -((-v0 + 33) / 34);
        // Columns i .. i1-1 lie in cell cl with their wx and v rising by one.
        int64_t run = 34 - (v0 - 34 * cl);
        if (run > (int64_t)INT32_MAX - wx + 1) run = (int64_t)INT32_MAX - wx + 1;
        const i32 i1 = run < c0 + n - i ? i + (i32)run : c0 + n;
        const u32 K = cell_hash(floe_key, (i32)cl);
        if (hash01(K, 0) < floe_p) {
            const int64_t s = 34 * cl + (i32)(12.0f * hash01(K, 1));
            const int64_t e = s + (i32)(14.0f * hash01(K, 2)) + 10;
            // Column j holds v = v0 + (j - i): the floe's columns are those
            // from i + (s - v0) up to i + (e - v0), both offsets small.
            const i32 ja = s > v0 ? i + (i32)(s - v0) : i;
            const i32 jb = e - v0 < i1 - i ? i + (i32)(e - v0) : i1;
            for (i32 j = ja; j < jb; j++) {
                const int64_t v = v0 + (j - i);
                if (gh[j - c0] >= 0) continue;
                if (v == s || v == e - 1) {
                    if (fr[1]) fr[1][j] = 0xF0F8FFu;
                    if (fr[2]) fr[2][j] = 0xCFE8F6u;
                } else {
                    if (fr[0]) fr[0][j] = 0xFFFFFFu;
                    if (fr[1]) fr[1][j] = 0xF0F8FFu;
                    if (fr[2]) fr[2][j] = 0xA8CCE4u;
                    int64_t m = (v + cl) % 4;
                    if (m < 0) m += 4;
                    if (m == 0 && fr[3]) fr[3][j] = 0x86B4D4u;
                }
            }
        }
        i = i1;
    }
}

}  // namespace

bool water_tint_narrow(bool on) { return TINT_NARROW.exchange(on, std::memory_order_relaxed); }

void draw_water_tint(pl_world *W) {
    if (!W->lake_on) return;
    const u32 T = lerpc(mulc(pal_water0(W), 0.45f), 0x07122Eu, 0.4f);
    const u32 w1 = pal_water1(W);
    const u32 surf_dim = lerpc(w1, pal_water0(W), 0.45f);
    const u32 glint_col = lerpc(w1, 0xFFFFFFu, 0.5f);
    const f32 tf = (f32)W->t;
    const i64 ripple = sat_i64(7.0f * tf);
    const i64 glint = sat_i64(5.0f * tf);
    const i64 drift = sat_i64(1.6f * tf);
    const f32 winter = W->season_w[3];
    const f32 floe_p = 0.5f * winter + 0.3f;
    const u32 floe_key = (W->lake_seed ^ 0x1CEu) * PL_G;
    const i32 gy0 = W->ground_y;
    const lake_bands bands = lake_bands_of(W);
    const f32 depth_den = 0.4f * (f32)W->h;
    const i32 wx0 = (i32)wcol(W->cam_x);  // terrain columns wrap modulo 2^32
    const i32 w = W->w, cam_dy = W->cam_dy;
    i32 ytop = gy0 + 1;
    if (ytop < -cam_dy) ytop = -cam_dy;
    const i32 ylim = W->h - cam_dy;

    // 1. Depth tint of each lake column down to its bed row (exclusive),
    // within the canvas. The strength depends on the row alone, so rows are
    // tinted left to right, a chunk of columns at a time, and steps 2 to 4
    // follow for the chunk's columns with the heights read for it, once its
    // rows down to gy0 + 2 are tinted. Those steps only store pixels in
    // their own column, in rows gy0 - 1 .. gy0 + 2, so tinting those rows
    // of the chunk's columns first leaves the same picture as tinting each
    // column just before them.
    constexpr i32 CH = 512;
    i32 yend[CH], own_gh[CH];
    const tint_row_fn paint = tint_row_pick();
    // The heights the frame read for the cover, when it is being painted.
    const i32 *const frame_gh = frame_ground_h(W, wx0);
    for (i32 c0 = 0; c0 < w; c0 += CH) {
        const i32 n = w - c0 < CH ? w - c0 : CH;
        i32 ymax = ytop;
        const i32 *ghs = frame_gh ? frame_gh + c0 : own_gh;
        if (!frame_gh) ground_h_run(W, (i32)((u32)wx0 + (u32)c0), n, own_gh);
        for (i32 i = 0; i < n; i++) {
            const i32 gh = ghs[i];
            i32 e = gh < 0 ? gy0 - gh : ytop;  // a dry column is not tinted
            if (e > ylim) e = ylim;
            yend[i] = e;
            if (e > ymax) ymax = e;
        }
        // The tinted columns of a row lie in the run lo .. hi-1 from the
        // first to the last with yend above the row, which only narrows
        // going down (a column left out is not tinted in any row below).
        i32 lo = 0, hi = n;
        i32 band = -1, a = -1, dk = 0;
        u32 same = 0, mixed = 0;
        auto tint_rows = [&](i32 y0, i32 y1) {
            for (i32 y = y0; y < y1; y++) {
                while (lo < hi && yend[lo] <= y) ++lo;
                while (hi > lo && yend[hi - 1] <= y) --hi;
                if (lo == hi) return;
                // The strength grows with the depth up to 80, and stays
                // there once it has reached it.
                if (dk < 80) {
                    dk = (i32)(80.0f * (f32)(y - gy0) / depth_den);
                    if (dk > 80) dk = 80;
                }
                bool fresh = 38 + dk != a;
                a = 38 + dk;
                if ((y - gy0) / 5 != band) {
                    band = (y - gy0) / 5;
                    same = lake_band_colour(bands, y - gy0);
                    fresh = true;
                }
                if (fresh) mixed = mixc(same, T, a);
                u32 *row = W->px + (int64_t)(y + cam_dy) * w + c0;
                paint(row, yend, y, lo, hi, T, a, same, mixed);
            }
        };
        // Steps 2 to 4 store only in rows gy0 - 1 .. gy0 + 2 and read
        // nothing, so they come once the tint has passed those rows (while
        // they are still at hand) and before the rows below.
        const int64_t sr = (int64_t)gy0 + cam_dy;
#if defined(__SSE2__)
        // The rows above the tint they store in are fetched meanwhile.
        for (int64_t r = winter > 0.35f ? sr - 1 : sr; r <= sr; r++)
            if (r >= 0 && r < W->h)
                for (i32 i = 0; i < n; i += 16) _mm_prefetch((const char *)(W->px + r * w + c0 + i), _MM_HINT_T0);
#endif
        const i32 ysplit = ymax < gy0 + 3 ? ymax : gy0 + 3;
        tint_rows(ytop, ysplit);

        // 2. and 3. The surface row's dashes and the glints below it take
        // their phase from wx + ripple modulo 8 and 3 wx + glint modulo 16,
        // which step by 1 and 3 from column to column (2^32 being a whole
        // multiple of 16, the wrap of wx leaves them stepping).
        const i32 wc0 = (i32)((u32)wx0 + (u32)c0);
        // The residues of the 64-bit sums, which 2^64 leaves alone too.
        const i32 rp = (i32)(((uint64_t)(int64_t)wc0 + (uint64_t)ripple) & 7u);
        const i32 gp = (i32)((3u * (uint64_t)(int64_t)wc0 + (uint64_t)glint) & 15u);
        if (sr >= 0 && sr < W->h) {
            // The dashes repeat every eight columns.
            u32 dash[8];
            for (i32 k = 0; k < 8; k++) dash[k] = ((rp + k) & 7) < 3 ? w1 : surf_dim;
            u32 *const srow = W->px + sr * w + c0;
            i32 i = 0;
#if defined(__SSE2__)
            // Eight columns at a time, the dry ones keeping what they hold.
            const __m128i zero = _mm_setzero_si128();
            const __m128i d0 = _mm_loadu_si128((const __m128i *)dash), d1 = _mm_loadu_si128((const __m128i *)(dash + 4));
            auto put4 = [&](i32 j, __m128i d) {
                const __m128i wet = _mm_cmpgt_epi32(zero, _mm_loadu_si128((const __m128i *)(ghs + j)));
                const __m128i old = _mm_loadu_si128((const __m128i *)(srow + j));
                _mm_storeu_si128((__m128i *)(srow + j), _mm_or_si128(_mm_and_si128(wet, d), _mm_andnot_si128(wet, old)));
            };
            for (; i + 8 <= n; i += 8) {
                put4(i, d0);
                put4(i + 4, d1);
            }
#endif
            for (; i < n; i++)
                if (ghs[i] < 0) srow[i] = dash[i & 7];
        }
        if (sr + 1 >= 0 && sr + 1 < W->h) {
            // The glints: phase 0 or 1, in column i when 3 i = g - gp
            // modulo 16, that is i = 11 (g - gp) (3 * 11 = 33 = 1 modulo 16),
            // and every sixteenth column from there.
            u32 *const grow = W->px + (sr + 1) * w + c0;
            for (i32 g = 0; g < 2; g++)
                for (i32 i = (11 * (g - gp + 16)) & 15; i < n; i += 16)
                    if (ghs[i] < 0) grow[i] = glint_col;
        }
        // 4. Ice floes in winter, on rows gy0 - 1 .. gy0 + 2. A floe's
        // pixels lie in its own column after that column's dash and glint,
        // so the chunk's floes follow its dashes.
        if (winter > 0.35f && sr + 2 >= 0 && sr - 1 < W->h) {
            u32 *fr[4];
            for (i32 k = 0; k < 4; k++)
                fr[k] = sr - 1 + k >= 0 && sr - 1 + k < W->h ? W->px + (sr - 1 + k) * w : nullptr;
            floe_run(fr, wx0, c0, n, ghs, drift, floe_key, floe_p);
        }
        tint_rows(ysplit > ytop ? ysplit : ytop, ymax);
    }
}
