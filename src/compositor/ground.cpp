// The ground band: the lake's water column, the terrain of every column
// down to the bottom of the canvas, the road strip with its street lamps,
// the sandy wave track and the two lake piers. Only the water animates.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "backdrop/pl_backdrop.h"
#include "compositor/cover.h"
#include "core/pl_draw.h"
#include "lake_rows.h"
#include "pl_comp.h"

namespace {

constexpr i32 floordiv(i32 a, i32 b) {
    i32 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
// Column c of a row whose first column is wx0, wrapping modulo 2^32 as
// the terrain's columns do far along.
inline i32 wrap_col(i32 wx0, i32 c) { return (i32)((u32)wx0 + (u32)c); }

constexpr i32 pmod(i32 a, i32 b) {
    i32 r = a % b;
    return r < 0 ? r + b : r;
}

// Which soil colour a cell takes: 0 plain, 1 dark pebble, 2 light pebble.
// Bricks of 9 rows, each brick row shifted 8 columns against the one above.
constexpr i32 soil_pick(i32 wx, i32 D) {
    i32 b = floordiv(D, 9), m = pmod(D, 9);
    i32 u = (i32)(((int64_t)wx + 8 * (int64_t)b) % 16);
    if (u < 0) u += 16;
    if (m == 1 && (u == 5 || u == 6)) return 1;
    if ((m == 2 || m == 3) && (u == 10 || u == 11)) return 2;
    if ((m == 4 || m == 5) && (u >= 1 && u <= 3)) return 2;
    if ((m == 6 || m == 7) && (u == 14 || u == 15)) return 1;
    return 0;
}

// The soil colour c darkened and blended into rock strata by its depth D.
inline u32 soil_depth(u32 c, i32 D) {
    if (D >= 35) c = mulc(c, 0.88f);
    if (D >= 47) c = mulc(c, 0.9f);
    if (D >= 57) {
        i32 q = floordiv(D, 17);
        f32 f = (f32)pmod(-q, 4) / 3.0f;
        u32 S = lerpc(0x6B5B52u, 0x5A5A68u, f);
        f32 k = (f32)(D - 56) / 80.0f;
        if (k > 1.0f) k = 1.0f;
        c = lerpc(c, S, 0.65f * k);
        if (pmod(D, 17) == 0) c = mulc(c, 0.86f);
        if (D >= 71) {
            f32 e = (f32)(D - 70) / 220.0f;
            if (e > 0.34f) e = 0.34f;
            c = mulc(c, 1.0f - e);
        }
    }
    return c;
}

// From depth 145 on, soil_depth no longer changes with depth but through
// D / 17 modulo 4 and D modulo 17: the strata fade and the darkening are
// at their limits (k = 1 from 136, e = 0.34 from 145). So it repeats every
// 68 rows there.
constexpr i32 SOIL_FLAT = 145, SOIL_PERIOD = 68;

// soil_pick by brick row m (0..8) and column phase u (0..31, the 16
// phases twice over, so that the 16 columns from any phase on read one
// run of the row).
struct soil_pick_table {
    uint8_t v[9][32];
};
constexpr soil_pick_table make_soil_picks() {
    soil_pick_table t{};
    for (i32 m = 0; m < 9; ++m)
        for (i32 u = 0; u < 32; ++u) t.v[m][u] = (uint8_t)soil_pick(u & 15, m);
    return t;
}
constexpr soil_pick_table SOIL_PICK = make_soil_picks();

// The band colour c lit by the caustic product s at depth fade `fade`.
inline u32 caustic(f32 s, f32 fade, u32 c) {
    if (s > 0.25f) {
        f32 a = (s - 0.25f) * 0.3f * fade;
        if (a > 0.0f) c = lerpc(c, 0xFFFFFFu, a);
    }
    return c;
}

// The caustic weight of a lit cell from its factor u = (s - 0.25) * 0.3
// (s the caustic product) at depth fade `fade` > 0: caustic() takes the
// same single-precision steps, and a cell with u <= 0 keeps the band colour.
inline u32 caustic_u(f32 u, f32 fade, u32 c) {
    const f32 a = u * fade;
    return a > 0.0f ? lerpc(c, 0xFFFFFFu, a) : c;
}

// Columns of a chunk of the lake water, and the most rows d / 3 or d / 4
// its factor tables reach past them.
constexpr i32 LAKE_CH = 512, LAKE_QMAX = 1024;
constexpr i32 NEED_WORDS = (LAKE_CH + LAKE_QMAX) / 64 + 2, NEED_SPANS = 32;

// Sets bits k0 .. k1 of a bit row.
inline void set_bits(uint64_t *m, i32 k0, i32 k1) {
    for (i32 w = k0 >> 6; w <= k1 >> 6; ++w) {
        uint64_t b = ~0ull;
        if (w == k0 >> 6) b &= ~0ull << (k0 & 63);
        if (w == k1 >> 6) b &= ~0ull >> (63 - (k1 & 63));
        m[w] |= b;
    }
}

// f(k) for every set bit k < n of a bit row, in order.
template <class F>
inline void for_each_bit(const uint64_t *m, i32 n, F f) {
    for (i32 w = 0; w < (n + 63) >> 6; ++w) {
        uint64_t b = m[w];
        if ((w + 1) << 6 > n) b &= ~0ull >> (64 - (n & 63));
        for (; b; b &= b - 1) f((w << 6) + __builtin_ctzll(b));
    }
}

// The spans of entries of a chunk's two caustic factor tables (first and
// last entry, in order) outside which an entry certainly does not lie
// beyond a quarter: above 0.25 for side 0, below -0.25 for side 1.
struct factor_spans {
    i32 n3[2], n4[2];
    i32 s3[2][NEED_SPANS][2], s4[2][NEED_SPANS][2];
};

// The caustic factors u = (s - 0.25) * 0.3 of a row's columns from the two
// factor tables (s = s3[j] * s4[j], column j reading entry j + o3 of the
// first table and j + o4 of the second), into u[j], for the groups of four
// columns j0 .. j1-1 (j0 a multiple of four) that lie before m & ~3, and
// the starts of those holding a factor above zero: only those can be lit at
// a fade above zero (u <= 0 gives a = u * fade <= 0), listed in order.
// A cell's factor is above zero only where both its entries lie beyond a
// quarter on the same side (with |s3| <= 0.25 the product rounds to 0.25 or
// less), so only the groups meeting a span of the one table and a span of
// the other on the same side are looked at. When the run reaches m the
// columns from m & ~3 to m are worked out one by one. Returns how many
// groups were listed.
i32 caustic_factors(f32 *u, uint16_t *lit, i32 j0, i32 j1, i32 m, const f32 *s3, const f32 *s4,
                    const factor_spans &sp, i32 o3, i32 o4) {
    const i32 jend = j1 < (m & ~3) ? j1 : (m & ~3);  // groups start below jend
    // The groups to look at, as bits of group index j / 4.
    uint64_t look[LAKE_CH / 4 / 64] = {};
    for (i32 side = 0; side < 2; ++side) {
        const i32(*a)[2] = sp.s3[side];
        const i32(*b)[2] = sp.s4[side];
        for (i32 i = 0, k = 0; i < sp.n3[side] && k < sp.n4[side];) {
            const i32 a0 = a[i][0] - o3, a1 = a[i][1] - o3, b0 = b[k][0] - o4, b1 = b[k][1] - o4;
            i32 x0 = a0 > b0 ? a0 : b0, x1 = a1 < b1 ? a1 : b1;  // both included
            if (x0 < j0) x0 = j0;
            if (x1 > jend - 1) x1 = jend - 1;
            if (x0 <= x1) set_bits(look, x0 >> 2, x1 >> 2);
            if (a1 < b1) ++i;
            else ++k;
        }
    }
    i32 nl = 0;
#if defined(__SSE2__)
    const __m128 quarter = _mm_set1_ps(0.25f), k03 = _mm_set1_ps(0.3f), zero = _mm_setzero_ps();
#endif
    for (i32 w = 0; w < LAKE_CH / 4 / 64; ++w)
        for (uint64_t c = look[w]; c; c &= c - 1) {
            const i32 j = 4 * (64 * w + __builtin_ctzll(c));
#if defined(__SSE2__)
            const __m128 s = _mm_mul_ps(_mm_loadu_ps(s3 + j), _mm_loadu_ps(s4 + j));
            const __m128 v = _mm_mul_ps(_mm_sub_ps(s, quarter), k03);
            _mm_storeu_ps(u + j, v);
            lit[nl] = (uint16_t)j;
            nl += _mm_movemask_ps(_mm_cmpgt_ps(v, zero)) != 0;
#else
            bool any = false;
            for (i32 k = j; k < j + 4; ++k) {
                u[k] = (s3[k] * s4[k] - 0.25f) * 0.3f;
                any |= u[k] > 0.0f;
            }
            lit[nl] = (uint16_t)j;
            nl += any;
#endif
        }
    if (j1 >= m)
        for (i32 j = m & ~3; j < m; ++j) u[j] = (s3[j] * s4[j] - 0.25f) * 0.3f;
    return nl;
}

// caustic_u for the listed groups of four columns of a row and for the
// columns from `tail` on one by one, in the cells whose bed row gys[j]
// lies below row y, over a row already holding the band colour c in those
// cells. They lie in the columns lo .. hi-1, and every column of ca .. cb-1
// is one of them. With fade > 0 a cell is lit exactly when a = u * fade is
// above zero; a lies in (0, 0.3] there, where lerpc toward white needs no
// clamp, and the lanes do lerpc's single-precision steps in its order.
void caustic_groups(u32 *row, const f32 *u, const uint16_t *lit, i32 nl, i32 tail, const i32 *gys, i32 y,
                    i32 lo, i32 hi, i32 ca, i32 cb, f32 fade, u32 c) {
#if defined(__SSE2__)
    // A lane whose weight a is zero or below (or not a number) is given
    // the weight 0, which leaves every channel at c's: (i32)(0 * d + 0.5)
    // is 0. So lit and unlit lanes take one sum, c plus each channel's
    // step in its place (no channel passes 255, so no carry).
    const __m128i cv = _mm_set1_epi32((i32)c);
    const __m128 dr = _mm_set1_ps((f32)(255 - (i32)((c >> 16) & 255u))),
                 dg = _mm_set1_ps((f32)(255 - (i32)((c >> 8) & 255u))), db = _mm_set1_ps((f32)(255 - (i32)(c & 255u)));
    const __m128 half = _mm_set1_ps(0.5f), fv = _mm_set1_ps(fade), zero = _mm_setzero_ps();
    const __m128i yv = _mm_set1_epi32(y);
    auto group = [&](i32 j) {
        const __m128 a = _mm_max_ps(_mm_mul_ps(_mm_loadu_ps(u + j), fv), zero);
        const __m128i r = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(dr, a), half));
        const __m128i gg = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(dg, a), half));
        const __m128i b = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(db, a), half));
        return _mm_add_epi32(_mm_add_epi32(cv, b), _mm_add_epi32(_mm_slli_epi32(r, 16), _mm_slli_epi32(gg, 8)));
    };
    // A group reaching outside ca .. cb-1 keeps the cells that are not wet.
    auto masked = [&](i32 j) {
        const __m128i px = group(j);
        const __m128i wet = _mm_cmpgt_epi32(_mm_loadu_si128((const __m128i *)(gys + j)), yv);
        const __m128i old = _mm_loadu_si128((const __m128i *)(row + j));
        _mm_storeu_si128((__m128i *)(row + j), _mm_or_si128(_mm_and_si128(wet, px), _mm_andnot_si128(wet, old)));
    };
    // The groups meeting lo .. hi-1 are g0 .. g1-1; of them those wholly
    // inside ca .. cb-1 (ca <= j, j + 4 <= cb) are k0 .. k1-1. The list is
    // in order and was made for a row at most a few rows up, whose run
    // held this one's with a few columns more at each end: the bounds are
    // found by stepping in from the two ends.
    i32 g0 = 0, g1 = nl;
    while (g0 < nl && lit[g0] < lo - 3) ++g0;
    while (g1 > g0 && lit[g1 - 1] >= hi) --g1;
    i32 k0 = g0, k1 = g1;
    while (k0 < g1 && lit[k0] < ca) ++k0;
    while (k1 > k0 && lit[k1 - 1] >= cb - 3) --k1;
    for (i32 g = g0; g < k0; ++g) masked(lit[g]);
    for (i32 g = k0; g < k1; ++g) _mm_storeu_si128((__m128i *)(row + lit[g]), group(lit[g]));
    for (i32 g = k1; g < g1; ++g) masked(lit[g]);
#else
    (void)ca;
    (void)cb;
    for (i32 g = 0; g < nl; ++g)
        for (i32 j = lit[g]; j < lit[g] + 4; ++j)
            if (y < gys[j]) row[j] = caustic_u(u[j], fade, c);
#endif
    for (i32 j = tail > lo ? tail : lo; j < hi; ++j)
        if (y < gys[j]) row[j] = caustic_u(u[j], fade, c);
}

// Which entries of a chunk's two caustic factor tables a lit cell can read
// (bit k of need3 and need4 for entries k of S3 and S4 from the chunk's
// first wet column): the n3 entries of S3 are the sines of columns c3 on,
// the n4 of S4 those of columns c4 on, and a cell of row d reads entries k
// of S3 and k + q4max - d / 4 - d / 3 of S4, for the rows d = d0 .. d1. So
// an entry of S3 is needed where it can lie beyond a quarter and so can an
// entry of S4 on the same side within that window of offsets, and the
// other way round. The spans themselves go into *fs.
void caustic_need(uint64_t *need3, uint64_t *need4, factor_spans *fs, i32 c3, i32 c4, i32 n3, i32 n4, f32 phase1,
                  f32 phase2, i32 d0, i32 d1, i32 q4max) {
    for (i32 w = 0; w < NEED_WORDS; ++w) need3[w] = need4[w] = 0;
    fs->n3[0] = fs->n3[1] = fs->n4[0] = fs->n4[1] = 0;
    if (d1 < d0) return;  // no row is lit
    const i32 wlo = q4max - d1 / 4 - d1 / 3, whi = q4max - d0 / 4 - d0 / 3;
    for (i32 side : {1, -1}) {
        // The spans are kept for the factors of the rows.
        i32(*const sp3)[2] = fs->s3[side > 0 ? 0 : 1];
        i32(*const sp4)[2] = fs->s4[side > 0 ? 0 : 1];
        const i32 m3 = lake_sine_spans(c3, n3, 0.075f, phase1, side, sp3, NEED_SPANS);
        const i32 m4 = lake_sine_spans(c4, n4, 0.031f, phase2, side, sp4, NEED_SPANS);
        fs->n3[side > 0 ? 0 : 1] = m3;
        fs->n4[side > 0 ? 0 : 1] = m4;
        for (i32 i = 0; i < m3; ++i)
            for (i32 j = 0; j < m4; ++j) {
                // S3 entries k of span i meeting an S4 entry of span j at
                // k + w, wlo <= w <= whi, and those S4 entries.
                const i32 a0 = sp3[i][0] > sp4[j][0] - whi ? sp3[i][0] : sp4[j][0] - whi;
                const i32 a1 = sp3[i][1] < sp4[j][1] - wlo ? sp3[i][1] : sp4[j][1] - wlo;
                if (a0 <= a1) set_bits(need3, a0, a1);
                const i32 b0 = sp4[j][0] > sp3[i][0] + wlo ? sp4[j][0] : sp3[i][0] + wlo;
                const i32 b1 = sp4[j][1] < sp3[i][1] + whi ? sp4[j][1] : sp3[i][1] + whi;
                if (b0 <= b1) set_bits(need4, b0, b1);
            }
    }
}

// Colour c in the columns i < n of a row whose bed row gys[i] lies below
// row y, four columns at a time where the machine allows.
void wet_fill(u32 *row, i32 n, const i32 *gys, i32 y, u32 c) {
    i32 i = 0;
#if defined(__SSE2__)
    const __m128i cv = _mm_set1_epi32((i32)c), yv = _mm_set1_epi32(y);
    for (; i + 4 <= n; i += 4) {
        const __m128i wet = _mm_cmpgt_epi32(_mm_loadu_si128((const __m128i *)(gys + i)), yv);
        const int wet_bits = _mm_movemask_epi8(wet);
        if (wet_bits == 0) continue;
        __m128i out = cv;
        if (wet_bits != 0xFFFF) {
            const __m128i old = _mm_loadu_si128((const __m128i *)(row + i));
            out = _mm_or_si128(_mm_and_si128(wet, cv), _mm_andnot_si128(wet, old));
        }
        _mm_storeu_si128((__m128i *)(row + i), out);
    }
#endif
    for (; i < n; ++i)
        if (y < gys[i]) row[i] = c;
}

inline u32 soil_base(const pl_world *W, i32 pick) {
    return pick == 0 ? pal_dirt0(W) : (pick == 1 ? pal_dirt1(W) : pal_dirt2(W));
}

}  // namespace

f32 zone_fade(f64 x, f64 x0, f64 x1) {
    // In the zone's coordinates, as the terrain takes them.
    const i64 O = zone_origin(x0, x1);
    f32 fx = (f32)(x - (f64)O), a = zone_edge(x0, O), b = zone_edge(x1, O);
    if (!(a < fx && fx < b)) return 0.0f;
    f32 d0 = b - fx, d1 = fx - a;
    f32 e = (d0 < d1 ? d0 : d1) / 48.0f;
    if (e >= 1.0f) return 1.0f;
    return e * e * (3.0f - 2.0f * e);
}

namespace {

// terrain_colour's top five rows (r = 0..4 below the surface row) from the
// grass words grass0, grass1, grass2, grass3 and the highlight; sand where
// the surface lies two or more rows below the ground row.
constexpr u32 top_colour(const u32 *grass, i32 wx, bool sand, i32 r) {
    if (sand) {
        if (r == 0) return 0xEBDDA6u;
        if (r == 4) return 0xC4AE74u;
        return ((3 * (int64_t)r + 7 * (int64_t)wx) % 11 == 0) ? 0xF2E8BCu : 0xDCC88Cu;
    }
    const i32 r16 = pmod(wx, 16);
    if (r == 0) return grass[0];
    if (r == 4) return grass[2];
    if (r >= 2 && r16 == 3) return grass[3];
    if (r <= 2 && r16 == 11) return grass[4];
    return grass[1];
}

}  // namespace

u32 terrain_colour(const pl_world *W, i32 wx, i32 gy, i32 y) {
    i32 r = y - gy, D = y - W->ground_y;
    if (r <= 4) {
        const u32 grass[5] = {pal_grass0(W), pal_grass1(W), pal_grass2(W), pal_grass3(W), pal_grass_hi(W)};
        return top_colour(grass, wx, gy >= W->ground_y + 2, r);
    }
    return soil_depth(soil_base(W, soil_pick(wx, D)), D);
}

namespace {
// The rows the lake water paints from, by canvas column, for cover_lower:
// written only by the thread whose world owns the frame's cover (any
// other gets no heights from frame_ground_h and writes nothing).
i32 LAKE_TOP[16384];
}  // namespace

void lake_water_cover(const pl_world *W) {
    if (!W->lake_on) return;
    const i32 *const gh = frame_ground_h(W, (i32)wcol(W->cam_x));
    const i32 n = W->w;
    if (!gh || n > (i32)(sizeof LAKE_TOP / sizeof LAKE_TOP[0])) return;
    // A wet column (height below zero) is painted from the surface row
    // down to its bed row by the lake water, and from there on by the
    // terrain; the top is held within the canvas (a top at or below the
    // cover already there lowers nothing).
    const i64 surface = (i64)W->ground_y + W->cam_dy;
    const i32 top = surface < 0 ? 0 : (surface > W->h ? W->h : (i32)surface);
    for (i32 x = 0; x < n; ++x) LAKE_TOP[x] = gh[x] < 0 ? top : W->h;
    cover_lower(W, COVER_GROUND, LAKE_TOP, n);
}

void draw_lake_water(pl_world *W) {
    f32 tf = (f32)W->t;
    f32 phase1 = 0.35f * tf, phase2 = 0.17f * tf;
    // Only its residue modulo 17 is used, so it is reduced first.
    const i64 glint_step = sat_i64(3.0f * tf) % 17;
    f32 depth_fade = 0.4f * (f32)W->h;
    // Terrain columns are 32-bit and wrap modulo 2^32 far along.
    i32 wx0 = (i32)wcol(W->cam_x);
    const i32 *const frame_gh = frame_ground_h(W, wx0);
    const lake_bands bands = lake_bands_of(W);
    i32 ystart = W->ground_y > -W->cam_dy ? W->ground_y : -W->cam_dy;

    // The caustic factors depend on wx + d/3 and wx - d/4 only, so each
    // chunk of columns tabulates them once over the range of those sums;
    // rows are then painted left to right, and only over the chunk's wet
    // columns (from the first to the last).
    constexpr i32 CH = LAKE_CH, QMAX = LAKE_QMAX;
    i32 gys[CH];
    f32 S3[CH + QMAX], S4[CH + QMAX];
    // The caustic factors of the rows sharing d / 3 and d / 4, and their
    // groups of four columns that can be lit.
    f32 U[CH];
    uint16_t lit[CH / 4];
    i32 env[CH], core[CH];
    // The entries of S3 and S4 (from the chunk's first wet column) that
    // are worked out.
    uint64_t need3[NEED_WORDS], need4[NEED_WORDS];
    // The spans of S3 and S4 where an entry can lie beyond a quarter.
    factor_spans spans;
    for (i32 c0 = 0, n = 0; c0 < W->w; c0 += n) {
        n = W->w - c0 < CH ? W->w - c0 : CH;
        // A chunk ends where the 32-bit columns wrap: the sparkles' residue
        // steps along with the column.
        const i64 to_wrap = (i64)INT32_MAX + 1 - (i64)wrap_col(wx0, c0);
        if (to_wrap < n) n = (i32)to_wrap;
        i32 bottom = INT32_MIN;  // lowest water row of the chunk, exclusive
        i32 L = n, R = 0;        // wet columns lie in L .. R-1
        // The heights the frame read for its cover, when it is being
        // painted; else the terrain's.
        const i32 *const ghs = frame_gh ? frame_gh + c0 : gys;
        if (!frame_gh) ground_h_run(W, wrap_col(wx0, c0), n, gys);
        for (i32 i = 0; i < n; ++i) {
            const i32 gh = ghs[i];
            gys[i] = gh < 0 ? W->ground_y - gh : INT32_MIN;
            if (gh < 0) {
                if (i < L) L = i;
                R = i + 1;
            }
            if (gys[i] > bottom) bottom = gys[i];
        }
        if (bottom <= ystart) continue;
        // The wet columns of a row lie in the run lo .. hi-1 (relative to
        // L), and every column of the run ca .. cb-1 inside it is wet.
        const i32 m = R - L;
        lake_row_runs(gys + L, env, core, m);
        i32 lo = 0, hi = m, ca = 0, cb = m;
        i32 yend = bottom < W->h - W->cam_dy ? bottom : W->h - W->cam_dy;
        // Only rows where the fade is above zero read the tables: the fade
        // 1 - d / depth_fade falls to zero or below once d >= depth_fade.
        i32 dmax = yend - 1 - W->ground_y;
        if (dmax > (i32)depth_fade + 1) dmax = (i32)depth_fade + 1;
        while (dmax >= 0 && !(1.0f - (f32)dmax / depth_fade > 0.0f)) --dmax;
        i32 q3max = dmax / 3, q4max = dmax / 4;
        bool tab = q3max < QMAX && q4max < QMAX;
        i32 base = wrap_col(wx0, c0);
        if (tab) {
            // Only the wet columns L .. R-1 read them, and of their entries
            // only those that some cell of a lit row can be lit by: a cell
            // is lit only where both its factors lie beyond a quarter on
            // the same side (with |s3| <= 0.25 the product rounds to 0.25
            // or less). The spans tell, with a margin, which entries can;
            // the others are left at zero, which lights no cell either.
            //
            // The entries are the library's sines on purpose. Taking them
            // from near_sines (within 2e-7) keeps every pixel provided each
            // lit cell is checked: the weight a = u * fade then lies within
            // 3e-7 of the direct one, each channel's d * a + 0.5 within 9e-5,
            // and a cell with a channel within a margin of a whole number
            // (about 19 cells a frame at 320 x 180 with a margin of 2^-11)
            // must work its sines out again. But that check sits in the loop
            // painting the lit groups, row after row, and measured it costs
            // about twice what the library's ~415 sines (~4 us) do: the frame
            // came out 5-10 % slower in the lake scenes.
            const i32 n3 = m + q3max, n4 = m + q4max;
            caustic_need(need3, need4, &spans, wrap_col(base, L), wrap_col(base, L - q4max), n3, n4, phase1, phase2,
                         ystart - W->ground_y, dmax, q4max);
            std::fill_n(S3 + L, n3, 0.0f);
            std::fill_n(S4 + L, n4, 0.0f);
            for_each_bit(need3, n3, [&](i32 k) { S3[L + k] = std::sin((f32)wrap_col(base, L + k) * 0.075f + phase1); });
            for_each_bit(need4, n4, [&](i32 k) {
                S4[L + k] = std::sin((f32)wrap_col(base, L + k - q4max) * 0.031f + phase2);
            });
        }
        i32 band = -1;
        u32 bandc = 0;
        i32 uq3 = -1, uq4 = -1, nl = 0;  // the rows U and lit were made for
        // Residue of 13d + 7wx + glint_step modulo 17 at the chunk's first
        // column, for the first row; each row further down adds 13.
        i32 g_row = (i32)((13 * (int64_t)(ystart - W->ground_y) + 7 * (int64_t)base + glint_step) % 17);
        if (g_row < 0) g_row += 17;
        for (i32 y = ystart; y < yend; ++y, g_row = g_row + 13 >= 17 ? g_row - 4 : g_row + 13) {
            i32 d = y - W->ground_y;
            if (d / 5 != band) {
                band = d / 5;
                bandc = lake_band_colour(bands, d);
            }
            i32 q3 = d / 3, q4 = d / 4;
            f32 fade = 1.0f - (f32)d / depth_fade;
            // Each column further adds 7 to the residue.
            i32 g = g_row;
            u32 *row = W->px + (int64_t)(y + W->cam_dy) * W->w + c0;
            if (tab || !(fade > 0.0f)) {
                // The row's band colour in its wet cells; where the fade is
                // above zero the lit cells are then painted over it. From
                // the depth where the fade reaches zero no caustic lights a
                // cell (its factor is (s - 0.25) * 0.3 * fade with
                // s - 0.25 > 0).
                lake_row_run(env, y, &lo, &hi);
                lake_row_run(core, y, &ca, &cb);
                const i32 a0 = ca < cb ? ca : lo, b0 = ca < cb ? cb : lo;
                wet_fill(row + L + lo, a0 - lo, gys + L + lo, y, bandc);
                pl_fill_words(row + L + a0, b0 - a0, bandc);
                wet_fill(row + L + b0, hi - b0, gys + L + b0, y, bandc);
                if (fade > 0.0f) {
                    if (q3 != uq3 || q4 != uq4) {
                        uq3 = q3;
                        uq4 = q4;
                        // Rows further down keep within this row's run.
                        const i32 j0 = lo & ~3, j1 = (hi + 3) & ~3;
                        nl = caustic_factors(U, lit, j0, j1, m, S3 + L + q3, S4 + L + q4max - q4, spans, q3,
                                             q4max - q4);
                    }
                    caustic_groups(row + L, U, lit, nl, m & ~3, gys + L, y, lo, hi, a0, b0, fade, bandc);
                }
                // Then the sparkles on every 17th column near the surface
                // (g is 0 where i = i17 mod 17, 5 being 1/7 mod 17).
                // A sparkle on an unlit cell is the same for the whole row.
                if (d <= 13) {
                    const u32 spark = lerpc(bandc, 0xFFFFFFu, 0.25f);
                    for (i32 k = ((17 - g) % 17) * 5 % 17; k < n; k += 17)
                        if (y < gys[k]) row[k] = row[k] == bandc ? spark : lerpc(row[k], 0xFFFFFFu, 0.25f);
                }
                continue;
            }
            for (i32 i = 0; i < n; ++i, g = g + 7 >= 17 ? g + 7 - 17 : g + 7) {
                if (y >= gys[i]) continue;
                i32 wx = base + i;
                f32 s3 = std::sin((f32)wrap_col(wx, q3) * 0.075f + phase1);
                f32 s4 = std::sin((f32)wrap_col(wx, -q4) * 0.031f + phase2);
                u32 c = caustic(s3 * s4, fade, bandc);
                if (d <= 13 && g == 0) c = lerpc(c, 0xFFFFFFu, 0.25f);
                row[i] = c;
            }
        }
    }
}

namespace {

// soil_depth of the three soil words by depth, kept from frame to frame:
// the words change only when the palette does. Rows above SOIL_SHADED keep
// the words as they are; from SOIL_FLAT on the shades repeat every
// SOIL_PERIOD rows, so SOIL_ROWS entries hold every depth. An entry is
// valid when its stamp (word 3) is the current generation; other soil
// words start a new one.
constexpr i32 SOIL_SHADED = 35, SOIL_ROWS = SOIL_FLAT + SOIL_PERIOD - SOIL_SHADED;
struct soil_shades {
    u32 dirt[3];
    u32 gen;
    u32 v[SOIL_ROWS][4];
};
soil_shades SHADES;
// Held by the thread painting with SHADES; another thread painting at the
// same time works the shades out afresh in its own table.
std::atomic<bool> SHADES_BUSY{false};

// Points *sh at the shades to paint with for the soil words dirt: the kept
// table when free (true: release it afterwards), else `local`, emptied.
bool soil_shades_take(soil_shades **sh, soil_shades *local, const u32 *dirt) {
    const bool mine = !SHADES_BUSY.exchange(true, std::memory_order_acquire);
    soil_shades *t = mine ? &SHADES : local;
    if (!mine) {
        std::memset(t, 0, sizeof *t);
    } else if (t->gen != 0 && std::memcmp(t->dirt, dirt, sizeof t->dirt) == 0) {
        *sh = t;
        return true;
    }
    std::memcpy(t->dirt, dirt, sizeof t->dirt);
    if (++t->gen == 0) {
        // Stamps start over: forget every entry so that none is taken as new.
        for (auto &e : t->v) e[3] = 0u;
        t->gen = 1;
    }
    *sh = t;
    return mine;
}

// The three soil colours of depth D into c.
inline void soil_shade_row(soil_shades *sh, i32 D, u32 *c) {
    if (D < SOIL_SHADED) {
        for (i32 k = 0; k < 3; ++k) c[k] = sh->dirt[k];
        return;
    }
    // From row SOIL_FLAT down the shading repeats every SOIL_PERIOD rows.
    const i32 e = D < SOIL_FLAT + SOIL_PERIOD ? D - SOIL_SHADED : (D - SOIL_FLAT) % SOIL_PERIOD + SOIL_FLAT - SOIL_SHADED;
    u32 *v = sh->v[e];
    if (v[3] != sh->gen) {
        for (i32 k = 0; k < 3; ++k) v[k] = soil_depth(sh->dirt[k], D);
        v[3] = sh->gen;
    }
    for (i32 k = 0; k < 3; ++k) c[k] = v[k];
}

// The sand's five top rows as fill_periodic takes them (top_colour's sand
// reads only the column modulo 11).
struct sand_top_table {
    u32 v[5][32];
};
constexpr sand_top_table make_sand_tops() {
    sand_top_table t{};
    for (i32 r = 0; r < 5; ++r)
        for (i32 j = 0; j < 32; ++j) t.v[r][j] = top_colour(nullptr, j % 11, true, r);
    return t;
}
constexpr sand_top_table SAND_TOPS = make_sand_tops();

// The surface rows gys[i] = gy0 - gh[i] of a chunk's n columns, the least
// and greatest of every whole block of 16 (bmin, bmax), and the runs of
// columns sharing one surface row: run k starts at column ra[k], ra[nr] =
// n. A run also starts at column iw (where the world columns wrap, when it
// lies in the chunk). Returns nr.
i32 terrain_runs(const i32 *gh, i32 n, i32 gy0, u32 iw, i32 *gys, i32 *ra, i32 *bmin, i32 *bmax) {
    i32 nr = 0;
    i32 i = 0;
#if defined(__SSE2__)
    const __m128i gv = _mm_set1_epi32(gy0);
    for (; i + 16 <= n; i += 16) {
        __m128i lo = _mm_set1_epi32(INT32_MAX), hi = _mm_set1_epi32(INT32_MIN);
        u32 starts = 0;
        for (i32 k = 0; k < 16; k += 4) {
            const __m128i v = _mm_loadu_si128((const __m128i *)(gh + i + k));
            const __m128i g = _mm_sub_epi32(gv, v);
            _mm_storeu_si128((__m128i *)(gys + i + k), g);
            __m128i gt = _mm_cmpgt_epi32(g, lo);
            lo = _mm_or_si128(_mm_and_si128(gt, lo), _mm_andnot_si128(gt, g));
            gt = _mm_cmpgt_epi32(g, hi);
            hi = _mm_or_si128(_mm_and_si128(gt, g), _mm_andnot_si128(gt, hi));
            if (i + k > 0) {
                const __m128i same = _mm_cmpeq_epi32(v, _mm_loadu_si128((const __m128i *)(gh + i + k - 1)));
                starts |= (u32)(~_mm_movemask_ps(_mm_castsi128_ps(same)) & 15) << k;
            } else {
                // Column 0 starts a run; the others against their left.
                starts |= 1u;
                for (i32 j = 1; j < 4; ++j) starts |= (u32)(gh[j] != gh[j - 1]) << j;
            }
        }
        if (iw - (u32)i < 16u) starts |= 1u << (iw - (u32)i);
        for (; starts; starts &= starts - 1) ra[nr++] = i + __builtin_ctz(starts);
        alignas(16) i32 a[4], b[4];
        _mm_store_si128((__m128i *)a, lo);
        _mm_store_si128((__m128i *)b, hi);
        i32 l = a[0], u = b[0];
        for (i32 k = 1; k < 4; ++k) {
            l = a[k] < l ? a[k] : l;
            u = b[k] > u ? b[k] : u;
        }
        bmin[i / 16] = l;
        bmax[i / 16] = u;
    }
#endif
    for (; i < n; ++i) {
        gys[i] = gy0 - gh[i];
        if (i == 0 || gh[i] != gh[i - 1] || (u32)i == iw) ra[nr++] = i;
        if (i % 16 == 15) {
            i32 l = gys[i], u = l;
            for (i32 k = i - 15; k < i; ++k) {
                l = gys[k] < l ? gys[k] : l;
                u = gys[k] > u ? gys[k] : u;
            }
            bmin[i / 16] = l;
            bmax[i / 16] = u;
        }
    }
    ra[nr] = n;
    return nr;
}

// n words of a pattern repeating every `period` columns (11 or 16) from
// its phase ph (0 .. period-1) on into dst: src holds period + 16 words,
// src[k] being the pattern's word k modulo period. Four words at a time;
// a run not a whole number of fours ends with four words stored over its
// last four (the pattern's own words again).
inline void fill_periodic(u32 *dst, i32 n, const u32 *src, i32 ph, i32 period) {
#if defined(__SSE2__)
    if (n >= 4) {
        i32 i = 0;
        for (; i + 16 <= n; i += 16) {
            const u32 *q = src + ph;
            const __m128i a = _mm_loadu_si128((const __m128i *)q), b = _mm_loadu_si128((const __m128i *)(q + 4)),
                          c = _mm_loadu_si128((const __m128i *)(q + 8)), d = _mm_loadu_si128((const __m128i *)(q + 12));
            _mm_storeu_si128((__m128i *)(dst + i), a);
            _mm_storeu_si128((__m128i *)(dst + i + 4), b);
            _mm_storeu_si128((__m128i *)(dst + i + 8), c);
            _mm_storeu_si128((__m128i *)(dst + i + 12), d);
            ph += 16;
            while (ph >= period) ph -= period;
        }
        // ph stays below period + 12 here, so src + ph holds four words.
        for (; i + 4 <= n; i += 4, ph += 4)
            _mm_storeu_si128((__m128i *)(dst + i), _mm_loadu_si128((const __m128i *)(src + ph)));
        if (i < n) {
            i32 q = ph - (4 - (n - i));  // the phase of word n - 4
            if (q < 0) q += period;
            _mm_storeu_si128((__m128i *)(dst + n - 4), _mm_loadu_si128((const __m128i *)(src + q)));
        }
        return;
    }
#endif
    for (i32 i = 0; i < n; ++i) {
        dst[i] = src[ph];
        if (++ph == period) ph = 0;
    }
}

}  // namespace

void draw_terrain(pl_world *W) {
    // Soil colours depend only on the row and on which of the three soil
    // words a cell picks, so each row gets its three depth-shaded colours
    // (kept between frames) and its 16-column pattern once. Rows are
    // painted whole with the soil below every column's five top rows, then
    // the top rows over the rest. The ground is made of runs of columns
    // sharing one surface row (long ones: the hills go in steps), and each
    // run's top rows are filled row by row from their patterns (grass by
    // the column modulo 16, sand by the column modulo 11). Columns go in
    // chunks so that rows are written left to right, and in blocks of 16
    // within a chunk, each with its highest and lowest surface, so that a
    // row passes over whole blocks above the soil and copies whole blocks
    // of soil.
    constexpr i32 CHUNK = 512, BLK = 16;
    i32 gys[CHUNK], ghs[CHUNK], bmin[CHUNK / BLK], bmax[CHUNK / BLK];
    // The chunk's runs: run k covers columns ra[k] .. ra[k+1]-1, surface
    // row gys[ra[k]].
    i32 ra[CHUNK + 1];
    const i32 wx0 = (i32)wcol(W->cam_x);  // wraps modulo 2^32 far along
    const u32 dirt[3] = {pal_dirt0(W), pal_dirt1(W), pal_dirt2(W)};
    // The palette in locals: a pixel store may not change it.
    const u32 grass[5] = {pal_grass0(W), pal_grass1(W), pal_grass2(W), pal_grass3(W), pal_grass_hi(W)};
    const i32 gy0 = W->ground_y, w = W->w, h = W->h, cam_dy = W->cam_dy;
    u32 *const px = W->px;
    // The grass top rows' patterns as fill_periodic takes them (the sand's
    // do not depend on the palette).
    u32 grass_tops[5][32];
    for (i32 r = 0; r < 5; ++r)
        for (i32 j = 0; j < 16; ++j) grass_tops[r][j] = grass_tops[r][j + 16] = top_colour(grass, j, false, r);
    soil_shades local, *sh;
    const bool kept = soil_shades_take(&sh, &local, dirt);
    const i32 *const fgh = frame_ground_h(W, wx0);
    for (i32 c0 = 0; c0 < w; c0 += CHUNK) {
        const i32 n = w - c0 < CHUNK ? w - c0 : CHUNK, nb = n / BLK;
        // The grass heights as the frame's cover took them, when it did.
        const i32 *gh = fgh ? fgh + c0 : ghs;
        if (!fgh) ground_h_run(W, wrap_col(wx0, c0), n, ghs);
        const i32 nr = terrain_runs(gh, n, gy0, (u32)INT32_MIN - (u32)wrap_col(wx0, c0), gys, ra, bmin, bmax);
        i32 top = INT32_MAX, bottom = INT32_MIN;
        for (i32 k = 0; k < nr; ++k) {
            const i32 g = gys[ra[k]];
            top = g < top ? g : top;
            bottom = g > bottom ? g : bottom;
        }
        const int64_t s_top = (int64_t)top + 5 + cam_dy;
        for (i32 s = s_top > 0 ? (i32)s_top : 0; s < h; ++s) {
            const i32 y = s - cam_dy, D = y - gy0;
            u32 c[3];
            soil_shade_row(sh, D, c);
            u32 *row = px + (int64_t)s * w + c0;
            // The soil of a row repeats every 16 columns: pat[i & 15]. Its
            // column j takes word pk[j]: the brick row's picks from the
            // chunk's first column's phase on (each other brick row shifted
            // by 8 columns).
            alignas(16) u32 pat[16];
            const uint8_t *const pk =
                SOIL_PICK.v[pmod(D, 9)] + (((u32)wx0 + (u32)c0 + 8u * (u32)(floordiv(D, 9) & 1)) & 15u);
#if defined(__SSE2__)
            __m128i pv[4];
            {
                const __m128i v0 = _mm_set1_epi32((i32)c[0]), v1 = _mm_set1_epi32((i32)c[1]),
                              v2 = _mm_set1_epi32((i32)c[2]);
                const __m128i kv = _mm_loadu_si128((const __m128i *)pk);
                const __m128i e1 = _mm_cmpeq_epi8(kv, _mm_set1_epi8(1)), e2 = _mm_cmpeq_epi8(kv, _mm_set1_epi8(2));
                // Byte masks widened to word masks, four columns at a time.
                const __m128i l1 = _mm_unpacklo_epi8(e1, e1), h1 = _mm_unpackhi_epi8(e1, e1);
                const __m128i l2 = _mm_unpacklo_epi8(e2, e2), h2 = _mm_unpackhi_epi8(e2, e2);
                const __m128i k1[4] = {_mm_unpacklo_epi16(l1, l1), _mm_unpackhi_epi16(l1, l1),
                                       _mm_unpacklo_epi16(h1, h1), _mm_unpackhi_epi16(h1, h1)};
                const __m128i k2[4] = {_mm_unpacklo_epi16(l2, l2), _mm_unpackhi_epi16(l2, l2),
                                       _mm_unpacklo_epi16(h2, h2), _mm_unpackhi_epi16(h2, h2)};
                for (i32 k = 0; k < 4; ++k) {
                    __m128i v = _mm_or_si128(_mm_and_si128(k1[k], v1), _mm_andnot_si128(k1[k], v0));
                    pv[k] = _mm_or_si128(_mm_and_si128(k2[k], v2), _mm_andnot_si128(k2[k], v));
                    _mm_store_si128((__m128i *)(pat + 4 * k), pv[k]);
                }
            }
#else
            for (i32 j = 0; j < 16; ++j) pat[j] = c[pk[j]];
#endif
            // Soil where the column's top rows lie above the row: gys <= y - 5.
            const int64_t ys = (int64_t)y - 5;
            if (ys >= bottom) {
                i32 i = 0;
#if defined(__SSE2__)
                for (; i + 16 <= n; i += 16) {
                    _mm_storeu_si128((__m128i *)(row + i), pv[0]);
                    _mm_storeu_si128((__m128i *)(row + i + 4), pv[1]);
                    _mm_storeu_si128((__m128i *)(row + i + 8), pv[2]);
                    _mm_storeu_si128((__m128i *)(row + i + 12), pv[3]);
                }
#else
                for (; i + 16 <= n; i += 16) std::memcpy(row + i, pat, 16 * sizeof(u32));
#endif
                for (; i < n; ++i) row[i] = pat[i & 15];
                continue;
            }
            for (i32 b = 0; b < nb; ++b) {
                if (bmin[b] > ys) continue;
                u32 *q = row + BLK * b;
#if defined(__SSE2__)
                if (bmax[b] <= ys) {
                    _mm_storeu_si128((__m128i *)q, pv[0]);
                    _mm_storeu_si128((__m128i *)(q + 4), pv[1]);
                    _mm_storeu_si128((__m128i *)(q + 8), pv[2]);
                    _mm_storeu_si128((__m128i *)(q + 12), pv[3]);
                    continue;
                }
                // (ys >= bmin lies within 32 bits here.)
                const __m128i yv = _mm_set1_epi32((i32)ys);
                const i32 *g = gys + BLK * b;
                for (i32 k = 0; k < 4; ++k) {
                    const __m128i keep = _mm_cmpgt_epi32(_mm_loadu_si128((const __m128i *)(g + 4 * k)), yv);
                    const __m128i old = _mm_loadu_si128((const __m128i *)(q + 4 * k));
                    _mm_storeu_si128((__m128i *)(q + 4 * k),
                                     _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, pv[k])));
                }
#else
                const i32 *g = gys + BLK * b;
                for (i32 k = 0; k < BLK; ++k)
                    if (g[k] <= ys) q[k] = pat[k];
#endif
            }
            for (i32 i = BLK * nb; i < n; ++i)
                if (gys[i] <= ys) row[i] = pat[i & 15];
        }
        // The five top rows of each run, where they lie on the canvas;
        // sand where the surface lies two or more rows below the ground row.
        for (i32 k = 0; k < nr; ++k) {
            const i32 a = ra[k], len = ra[k + 1] - a, g = gys[a];
            const int64_t s0 = (int64_t)g + cam_dy;
            if (s0 >= h || s0 + 4 < 0) continue;
            const i32 wx = wrap_col(wx0, c0 + a);
            const bool sand = g >= gy0 + 2;
            const i32 r0 = s0 < 0 ? (i32)-s0 : 0, r1 = s0 + 4 < h ? 4 : (i32)(h - 1 - s0);
            u32 *const p = px + c0 + a;
            const i32 ph = sand ? pmod(wx, 11) : wx & 15, period = sand ? 11 : 16;
            const u32(*const tops)[32] = sand ? SAND_TOPS.v : grass_tops;
            if (len < 4) {
                // A short run (a bumpy lake bed) column by column, as a
                // row's fill would be mostly single words.
                if (r0 == 0 && r1 == 4) {
                    for (i32 j = 0; j < len; ++j) {
                        u32 *q = p + s0 * w + j;
                        q[0] = tops[0][ph + j];
                        q[w] = tops[1][ph + j];
                        q[2 * w] = tops[2][ph + j];
                        q[3 * w] = tops[3][ph + j];
                        q[4 * w] = tops[4][ph + j];
                    }
                } else {
                    for (i32 j = 0; j < len; ++j)
                        for (i32 r = r0; r <= r1; ++r) p[(s0 + r) * w + j] = tops[r][ph + j];
                }
                continue;
            }
            for (i32 r = r0; r <= r1; ++r) fill_periodic(p + (s0 + r) * w, len, tops[r], ph, period);
        }
    }
    if (kept) SHADES_BUSY.store(false, std::memory_order_release);
}

void draw_road_strip(pl_world *W) {
    f32 nk = night_k(W);
    const i64 wx0 = wcol(W->cam_x);
    static constexpr u32 ROWS[5] = {0x9AA0AEu, 0x565B6Au, 0u, 0x565B6Au, 0x2E323Eu};
    for (i32 i = 0; i < W->w; ++i) {
        const i32 wx = (i32)(wx0 + i);  // terrain columns wrap modulo 2^32
        if (zone_fade((f64)(wx0 + i), W->road_x0, W->road_x1) < 0.5f) continue;
        i32 gy = W->ground_y - ground_h(W, wx);
        for (i32 r = 0; r < 5; ++r) {
            u32 c = r == 2 ? (pmod(wx, 16) < 8 ? 0xFFD23Fu : 0x565B6Au) : ROWS[r];
            pset(W, i, gy + r, c);
        }
    }
    bool lit = nk > 0.3f;
    for (i64 k = floordiv64(wx0 - 12, 120); k <= floordiv64(wx0 + W->w + 12, 120); ++k) {
        const i64 lx = 120 * k + 60;
        if (zone_fade((f64)lx, W->road_x0, W->road_x1) < 0.98f || zone_fade((f64)(lx - 6), W->road_x0, W->road_x1) < 0.98f ||
            zone_fade((f64)(lx + 6), W->road_x0, W->road_x1) < 0.98f)
            continue;
        i32 gb = W->ground_y - ground_h(W, (i32)lx);
        i32 sx = (i32)(lx - wx0);
        R(W, sx, gb - 22, 1, 22, 0x3A3F4Cu);
        R(W, sx - 1, gb - 23, 5, 1, 0x3A3F4Cu);
        R(W, sx + 1, gb - 22, 3, 1, lit ? 0xFFF2B0u : 0xD8DCE6u);
        if (!lit) continue;
        for (i32 j = 0; j < 20; ++j)
            for (i32 x = sx - 1 - j / 2; x <= sx + 3 + j / 2; ++x)
                if (((x - sx + j) & 1) == 0) blend_px(W, x, gb - 21 + j, 0xFFE9A0u, 22);
    }
}

void draw_wave_strip(pl_world *W) {
    const i64 wx0 = wcol(W->cam_x);
    const u32 mix = (W->wave_seed ^ 0x7A11u) * PL_G;
    // The canvas and the zone in locals: a pixel store may not change them.
    const i32 w = W->w, h = W->h, gy0 = W->ground_y, cam_dy = W->cam_dy;
    const f64 zx0 = W->wave_x0, zx1 = W->wave_x1;
    const i64 zo = zone_origin(zx0, zx1);
    const f32 za = zone_edge(zx0, zo), zb = zone_edge(zx1, zo);
    u32 *const px = W->px;
    // pset on this canvas.
    auto put = [=](i32 x, i32 y, u32 c) {
        const int64_t sy = (int64_t)y + cam_dy;
        if ((uint64_t)(int64_t)x < (uint64_t)(int64_t)w && (uint64_t)sy < (uint64_t)(int64_t)h) px[sy * w + x] = c;
    };
    // The third and fourth rows' colours by the column modulo 32.
    u32 row23[32][2];
    for (i32 j = 0; j < 32; ++j) {
        row23[j][0] = (j >= 8 && j <= 15) ? 0x9A7A48u : 0xB89A66u;
        row23[j][1] = (j & 7) < 4 ? 0x9A7C4Cu : 0xA88A58u;
    }
    // Columns in chunks: the surface rows and the pebble hashes of a chunk
    // first, then its columns left to right.
    constexpr i32 CHUNK = 512;
    i32 ghs[CHUNK];
    u32 hs[CHUNK];
    for (i32 c0 = 0; c0 < w; c0 += CHUNK) {
        const i32 n = w - c0 < CHUNK ? w - c0 : CHUNK;
        const i32 wc0 = (i32)(wx0 + c0);  // terrain columns wrap modulo 2^32
        ground_h_run(W, wc0, n, ghs);
        for (i32 k = 0; k < n; ++k) hs[k] = lowbias32(lowbias32((u32)wc0 + (u32)k + 0x7F4A7C15u) ^ mix);
        // zone_fade is 0 outside the open zone and 1 where both ends lie 48
        // or more away (its own steps). The column's single-precision place
        // fx never falls as k rises, so za < fx with fx - za >= 48 holds from
        // some column on, fx < zb with zb - fx >= 48 up to some column: the
        // columns in between, [in0, in1), are inside; only the others need
        // zone_fade worked out.
        auto fx_of = [&](i32 k) { return (f32)((f64)(wx0 + c0 + k) - (f64)zo); };
        auto from_left = [&](i32 k) {
            const f32 fx = fx_of(k);
            return za < fx && fx - za >= 48.0f;
        };
        auto to_right = [&](i32 k) {
            const f32 fx = fx_of(k);
            return fx < zb && zb - fx >= 48.0f;
        };
        i32 lo = 0, hi = n;  // first k with from_left(k), or n
        while (lo < hi) {
            const i32 mid = lo + (hi - lo) / 2;
            if (from_left(mid)) hi = mid; else lo = mid + 1;
        }
        const i32 in0 = lo;
        lo = 0;
        hi = n;  // first k without to_right(k), or n
        while (lo < hi) {
            const i32 mid = lo + (hi - lo) / 2;
            if (to_right(mid)) lo = mid + 1; else hi = mid;
        }
        const i32 in1 = lo;
        for (i32 k = 0; k < n; ++k) {
            const i32 i = c0 + k;
            const i32 wx = (i32)(wx0 + i);
            if (!(k >= in0 && k < in1)) {
                const f32 fx = fx_of(k);
                if (!(za < fx && fx < zb)) continue;
                if (zone_fade((f64)(wx0 + i), zx0, zx1) < 0.55f) continue;
            }
            const i32 gy = gy0 - ghs[k];
            const u32 c2 = row23[wx & 31][0], c3 = row23[wx & 31][1];
            const int64_t s0 = (int64_t)gy + cam_dy;
            if (s0 >= 0 && s0 + 3 < h) {
                u32 *p = px + s0 * w + i;
                p[0] = 0xE4CC98u;
                p[w] = 0xD0B07Au;
                p[2 * w] = c2;
                p[3 * w] = c3;
            } else {
                put(i, gy, 0xE4CC98u);
                put(i, gy + 1, 0xD0B07Au);
                put(i, gy + 2, c2);
                put(i, gy + 3, c3);
            }
            const u32 H = hs[k];
            if (H % 11u == 0u) put(i, gy - 1, 0x9A8A78u);
            if (H % 17u == 3u) {
                put(i, gy - 1, 0x8A7A68u);
                put(i + 1, gy - 1, 0x8A7A68u);
            }
            if (H % 23u == 5u) put(i, gy + 4, 0x8A6E46u);
        }
    }
}

void draw_piers(pl_world *W) {
    f32 nk = night_k(W);
    const i64 wx0 = wcol(W->cam_x);
    pier_span(W, 1, wx0, W->lake_x0 - 12.0, W->lake_x0 + W->pier, nk);
    pier_span(W, 0, wx0, W->lake_x1 - W->pier, W->lake_x1 + 12.0, nk);
}
