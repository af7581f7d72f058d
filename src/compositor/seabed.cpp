// The lake bed's dressing: small items standing on the bed in every lake,
// and, in the swimming lakes only, the sun shafts slanting down from the
// surface and the schools of small fish wandering along the lake.
//
// Everything is recomputed each frame from lake_seed, the camera and the
// clock. World columns are 64-bit; every loop is bounded by the canvas width.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "compositor/cover.h"
#include "core/memo_slots.h"
#include "core/pl_draw.h"
#include "ell_upright.h"
#include "lake_parts.h"
#include "pl_comp.h"

namespace {

namespace draw_seabed_t {
constexpr u32 cor[5] = {0xFF6FA3u, 0xFF8A4Au, 0xB58CFFu, 0xFFD23Fu, 0x4FE0C8u};
}
namespace dv_schools_t {
constexpr u32 SC[6] = {0xFFD23Fu, 0x4FA6F5u, 0xFF8A2Au, 0x9AE86Au, 0xFF7AA8u, 0xC9D8EEu};
}

// Lake-bed item kinds, chosen per cell.
enum pl_bed : i32 {
    PL_BED_KELP = 0,
    PL_BED_CORAL = 1,
    PL_BED_FAN_CORAL = 2,
    PL_BED_SPONGE = 3,
    PL_BED_STONE = 4,
    PL_BED_STARFISH = 5,
    PL_BED_CHEST = 6,
};

// Column extent of each of the fan coral's ten rows (from -FAN_HALF to +FAN_HALF).
constexpr i32 FAN_HALF[10] = {2, 2, 3, 3, 4, 4, 5, 5, 5, 4};

#if defined(__SSE2__)
// The SSE lanes of the four cells whose bits are set in a nibble.
struct lane_masks {
    i32 m[16][4];
};
constexpr lane_masks make_lanes() {
    lane_masks L{};
    for (i32 b = 0; b < 16; ++b)
        for (i32 k = 0; k < 4; ++k) L.m[b][k] = (b >> k) & 1 ? -1 : 0;
    return L;
}
alignas(16) constexpr lane_masks LANES = make_lanes();
#endif

inline bool swim_lake(const pl_world *W) {
    return W->lake_on && (W->lake_kind == PL_LAKE_SHALLOW || W->lake_kind == PL_LAKE_DEEP);
}

pl_bed bed_kind(f32 u) {
    if (u < 0.36f) return PL_BED_KELP;
    if (u < 0.58f) return PL_BED_CORAL;
    if (u < 0.70f) return PL_BED_FAN_CORAL;
    if (u < 0.80f) return PL_BED_SPONGE;
    if (u < 0.89f) return PL_BED_STONE;
    if (u < 0.96f) return PL_BED_STARFISH;
    return PL_BED_CHEST;
}

void bed_kelp(pl_world *W, const pl_boards *bd, u32 key, i32 sx, i32 b, f32 tf) {
    const i32 n = (i32)(24.0f * hash01(key, 4)) + 14;
    const f32 ph = 6.28f * hash01(key, 5);
    // Only the segments on canvas rows: row b - j lies at b - j + cam_dy.
    const i64 sb = (i64)b + W->cam_dy;
    const i32 j0 = sb >= (i64)W->h ? (i32)(sb - W->h + 1 < n ? sb - W->h + 1 : n) : 0;
    const i32 j1 = sb + 1 < (i64)n ? (i32)(sb + 1 > 0 ? sb + 1 : 0) : n;
    // Segments jh0 .. jh1 lie under a lake-bed board that spans every
    // column the kelp can reach (sx - 3 .. sx + 5: the sway stays within 2
    // in size), whose rows y0 .. y1-1 hold segments sb - y1 + 1 .. sb - y0;
    // the panels paint them over, so they are left out.
    i32 jh0 = j1, jh1 = j1 - 1;
    for (i32 i = 0; bd && i < bd->n && bd->r[i].x0 <= sx - 3; ++i) {
        const pl_rect &r = bd->r[i];
        if (sx + 5 >= r.x1) continue;
        const i64 h0 = sb - r.y1 + 1 > j0 ? sb - r.y1 + 1 : j0, h1 = sb - r.y0 < j1 - 1 ? sb - r.y0 : j1 - 1;
        if (h0 <= h1) {
            jh0 = (i32)h0;
            jh1 = (i32)h1;
            break;
        }
    }
    // The sway of each segment, floor(sin(0.25 j + 1.2 t + ph) (0.045 j + 0.5) + 0.5).
    f32 arg[40], amp[40];
    i32 sway[40];
    auto segments = [&](i32 ja, i32 jb) {
        for (i32 j = ja; j < jb; ++j) {
            const f32 fj = (f32)j;
            arg[j - ja] = 0.25f * fj + 1.2f * tf + ph;
            amp[j - ja] = 0.045f * fj + 0.5f;
        }
        if (jb > ja) sine_floors(arg, amp, sway, jb - ja);
        for (i32 j = ja; j < jb; ++j) {
            const i32 d = sway[j - ja];
            const i32 y = b - j;
            const u32 c = j % 5 < 2 ? 0x2FA85Au : 0x1F8A48u;
            pset(W, sx + d, y, c);
            pset(W, sx + d + 1, y, c);
            if (j % 6 == 3) pset(W, sx + d + 2 + (j & 1), y, 0x44C070u);
            if (j % 6 == 0 && j > 0) pset(W, sx + d - 1, y, 0x1A7A3Eu);
        }
    };
    segments(j0, jh0);
    segments(jh1 + 1 > j0 ? jh1 + 1 : j0, j1);
}

void bed_coral(pl_world *W, u32 key, u32 k, i32 sx, i32 b) {
    const u32 tip = lerpc(k, 0xFFFFFFu, 0.5f);
    for (i32 s = -1; s <= 1; ++s) {
        const i32 hs = (i32)(8.0f * hash01(key, (u32)(7 + s))) + 7;
        const i32 x = sx + 3 * s;
        R(W, x, b - hs, 2, hs, k);
        pset(W, x, b - hs - 1, tip);
        pset(W, x + 2, b - hs / 2, k);
    }
    R(W, sx - 4, b - 2, 9, 2, mulc(k, 0.75f));
}

void bed_fan(pl_world *W, u32 k, i32 sx, i32 b) {
    const u32 rib = mulc(k, 0.8f);
    for (i32 r = 0; r < 10; ++r)
        for (i32 dx = -FAN_HALF[r]; dx <= FAN_HALF[r]; ++dx) pset(W, sx + dx, b - 12 + r, (dx + r) % 3 == 0 ? rib : k);
    R(W, sx, b - 3, 1, 3, mulc(k, 0.7f));
}

void bed_sponge(pl_world *W, u32 key, u32 k, i32 sx, i32 b) {
    ell_upright(W, sx, b - 3, k, b, 6.0f, 4.0f);
    const u32 pore = mulc(k, 0.65f);
    for (i32 p = 0; p < 9; ++p) {
        const u32 kp = cell_hash(key, p);
        pset(W, sx - 4 + (i32)(9.0f * hash01(kp, 0)), b - 6 + (i32)(5.0f * hash01(kp, 1)), pore);
    }
}

void bed_stone(pl_world *W, u32 key, i32 sx, i32 b) {
    const u32 s = lerpc(0x7A8296u, pal_dirt0(W), 0.3f);
    ell_upright(W, sx, b - 3, s, b + 1, 6.5f, 4.0f);
    R(W, sx - 3, b - 6, 3, 1, mulc(s, 1.3f));
    if (hash01(key, 8) < 0.5f) ell_upright(W, sx + 7, b - 2, mulc(s, 0.85f), b + 1, 3.5f, 2.5f);
}

void bed_starfish(pl_world *W, u32 key, i32 sx, i32 b) {
    const u32 f = hash01(key, 9) < 0.5f ? 0xFF8A2Au : 0xFF7AA8u;
    R(W, sx - 1, b - 2, 3, 1, f);
    R(W, sx, b - 3, 1, 3, f);
    pset(W, sx - 2, b - 1, f);
    pset(W, sx + 2, b - 1, f);
    pset(W, sx, b - 2, lerpc(f, 0xFFFFFFu, 0.5f));
}

void bed_chest(pl_world *W, i64 c, i32 sx, i32 b, f32 tf) {
    R(W, sx - 5, b - 6, 10, 6, 0x8A5A2Bu);
    R(W, sx - 5, b - 8, 10, 2, 0xA06C35u);
    R(W, sx - 5, b - 5, 10, 1, 0xFFD23Fu);
    R(W, sx - 1, b - 6, 2, 3, 0xFFD23Fu);
    pset(W, sx, b - 5, 0x4F2F18u);
    if (std::sin((f32)c + 2.0f * tf) > 0.6f) pset(W, sx + 3, b - 9, 0xFFFFFFu);
}

}  // namespace

void draw_seabed(pl_world *W) {
    if (!W->lake_on) return;
    // The lake-bed boards of the frame (none outside pl_render).
    const pl_boards *const bd = frame_boards(W);
    const i64 cam = wcol(W->cam_x);
    const f32 tf = (f32)W->t;
    const u32 m = (W->lake_seed ^ 0xBEDu) * PL_G;
    const i64 c0 = floordiv64(cam - 24, 13), c1 = floordiv64(cam + W->w + 24, 13);
    for (i64 c = c0; c <= c1; ++c) {
        const u32 key = cell_hash(m, (i32)c);
        if (hash01(key, 0) > 0.62f) continue;
        const i64 x = 13 * c + (i32)(13.0f * hash01(key, 1));
        if ((f64)x <= W->lake_x0 + 14.0 || (f64)x >= W->lake_x1 - 14.0) continue;
        const i32 sx = (i32)(x - cam);
        // Every item lies within 13 columns of sx (the kelp sways at most 2
        // and reaches 3 beyond; the stone's second ellipse ends by sx + 12).
        if (sx + 13 < 0 || sx - 13 >= W->w) continue;
        if (lake_depth(W, (i32)x) < 12) continue;
        // The terrain's own bed row at that column.
        const i32 b = W->ground_y - ground_h(W, (i32)x);
        // Every item lies within rows b - 36 .. b (the tallest kelp has 37
        // segments, 0 .. 36 rows up; the stone's ellipses end on row b): one
        // wholly above or below the canvas is passed over.
        const i64 sb = (i64)b + W->cam_dy;
        if (sb < 0 || sb - 36 >= (i64)W->h) continue;
        const u32 k = draw_seabed_t::cor[(i32)(5.0f * hash01(key, 3)) % 5];
        switch (bed_kind(hash01(key, 2))) {
        case PL_BED_KELP: bed_kelp(W, bd, key, sx, b, tf); break;
        case PL_BED_CORAL: bed_coral(W, key, k, sx, b); break;
        case PL_BED_FAN_CORAL: bed_fan(W, k, sx, b); break;
        case PL_BED_SPONGE: bed_sponge(W, key, k, sx, b); break;
        case PL_BED_STONE: bed_stone(W, key, sx, b); break;
        case PL_BED_STARFISH: bed_starfish(W, key, sx, b); break;
        case PL_BED_CHEST: bed_chest(W, c, sx, b, tf); break;
        }
    }
}

namespace {

// The tables' errors (each within 2e-7 of the library's sines) leave a sun
// shaft cell's product within 5.2e-7 of the direct one's. The alpha before
// truncation, (v - 0.38) * 46 * fade, is then within 2.4e-5 of the direct
// one's in exact arithmetic, and each of its three roundings errs by less
// than 4e-6: within 5e-5 in all. A cell whose alpha lies farther than
// SHAFT_EDGE (five times that) from a whole number truncates to the direct
// formula's alpha.
constexpr f32 SHAFT_EDGE = 1.0f / 4096.0f;

// The rows of a reach of D rows (92 in the deep lake, 34 in the shallow
// one): each row's fade 1 - j/D, and the least product v whose alpha
// before truncation, (v - 0.38) * 46 * fade in single precision, exceeds
// 1 - SHAFT_EDGE. A cell with a smaller product gets alpha 0 by the tables
// and by the direct formula alike (its alpha lies below 1 - SHAFT_EDGE
// + 5e-5), so it is never lit. The alpha grows with v, so the least such v
// is found by halving over the floats' bit patterns (ordered as their
// values for positive floats). The products lie within 1.001 in size (the
// tables' sines within 1 + 2e-7), and the fade shrinks row by row: rows
// from `dark` on, where not even 1.001 lights, are never lit (their least
// lit product is given as 4).
struct shaft_rows {
    f32 fade[92];
    f32 lit[92];
    i32 dark;
};
constexpr bool shaft_lit(f32 v, f32 fade) { return (v - 0.38f) * 46.0f * fade > 1.0f - SHAFT_EDGE; }
constexpr shaft_rows make_shaft_rows(i32 D) {
    shaft_rows R{};
    R.dark = D;
    for (i32 j = 0; j < D; ++j) {
        const f32 fade = 1.0f - (f32)j / (f32)D;
        R.fade[j] = fade;
        R.lit[j] = 4.0f;
        if (!shaft_lit(1.001f, fade)) {
            if (R.dark == D) R.dark = j;
            continue;
        }
        u32 lo = std::bit_cast<u32>(0.38f), hi = std::bit_cast<u32>(1.001f);  // unlit at lo, lit at hi
        while (hi - lo > 1) {
            const u32 mid = lo + (hi - lo) / 2;
            if (shaft_lit(std::bit_cast<f32>(mid), fade)) hi = mid;
            else lo = mid;
        }
        R.lit[j] = std::bit_cast<f32>(hi);
    }
    return R;
}
constexpr shaft_rows SHAFT_DEEP = make_shaft_rows(92), SHAFT_SHALLOW = make_shaft_rows(34);

// The alpha of a sun shaft cell by the direct formula, its two sines from
// the library at the first table's column xa (with the stretch's sway sw)
// and the second's xb: 0 where the pixel stays as it is.
[[gnu::noinline]] i32 shaft_alpha(i64 xa, f32 sw, i64 xb, f32 drift_t, f32 fade) {
    const f32 v = std::sin((f32)xa * 0.115f + sw) * std::sin((f32)xb * 0.043f + drift_t);
    if (!(v > 0.38f)) return 0;
    const i32 a = (i32)((v - 0.38f) * 46.0f * fade);
    return a >= 1 ? a : 0;
}


}  // namespace

f32 shaft_least_lit(i32 D, i32 j) {
    const shaft_rows &SR = D == 92 ? SHAFT_DEEP : SHAFT_SHALLOW;
    return j >= 0 && j < D && (D == 92 || D == 34) ? SR.lit[j] : 4.0f;
}

void draw_sun_shafts(pl_world *W) {
    if (!swim_lake(W)) return;
    const shaft_rows &SR = W->lake_kind == PL_LAKE_DEEP ? SHAFT_DEEP : SHAFT_SHALLOW;
    const i32 D = W->lake_kind == PL_LAKE_DEEP ? 92 : 34;
    const f32 tf = (f32)W->t;
    const f32 sway_t = 0.21f * tf, drift_t = 0.13f * tf;
    const i64 cam = wcol(W->cam_x);
    const i32 w = W->w;
    constexpr u32 SHAFT = 0xFFF6C8u;  // blended with alphas 1..28
    // Rows j below the surface that lie on the canvas.
    const i64 jlo_c = -(i64)W->cam_dy - W->ground_y, jhi_c = (i64)W->h - 1 - W->cam_dy - W->ground_y;
    const i32 jlo = jlo_c > 3 ? (jlo_c < D ? (i32)jlo_c : D) : 3;
    // (and, of those, only rows some product can light).
    const i32 jhi = jhi_c < SR.dark - 1 ? (jhi_c > 2 ? (i32)jhi_c : 2) : SR.dark - 1;
    if (jlo > jhi) return;

    // Cell (column k, row j) is lit by the product of two sines: the first
    // depends only on wx + j/2 and on the sway of the column's 61-px stretch
    // (wx/61), the second only on wx + j/3. Both are tabulated once per chunk
    // of columns (the first per stretch) over the range of those sums, with
    // the very same float arguments as the direct formula; the cells are then
    // lit row by row, left to right, four at a time: a stretch's last cells
    // too, with the lanes beyond it masked off (its eight pixels written
    // back as they were), unless they would pass the canvas row's end.
    //
    // The tables hold near_sines of those arguments rather than the
    // library's sines: a cell's product then lies so near the direct
    // formula's that its alpha is the same for all but a few lit cells in
    // ten thousand (those within EDGE of the next alpha). Those cells, and
    // only those, work out their two sines as the direct formula does. A
    // cell whose product lies below its row's least lit one (SR.lit) is
    // left at once, and the rows no product lights are not visited.
    constexpr i32 CH = 512;              // columns per chunk
    constexpr i32 RUN = 121;             // the widest stretch: wx/61 == 0 spans -60..60
    constexpr i32 JA = (92 - 1) / 2;     // largest j/2
    constexpr i32 JB = (92 - 1) / 3;     // largest j/3
    constexpr i32 NRUN = CH / 61 + 2;    // stretches a chunk can touch
    constexpr i32 TAW = RUN + JA + 8;    // a stretch's table, with room for a four-wide read
    constexpr f32 EDGE = SHAFT_EDGE;
    i32 jmax[CH + 16];                   // last row offset tested per column, 0 for none
    f32 arg[CH + RUN + JA + 8];          // a table's arguments, every other entry
    // Only cells with col + j even can be lit, so each row visits every
    // other column. The tables are kept split by parity (X[e][t] is entry
    // 2t + e) so that a row's cells read four consecutive words.
    constexpr i32 TBW = (CH + JB + 8) / 2 + 1, TAH = TAW / 2 + 1, JMW = (CH + 16) / 2 + 1;
    f32 TB[2][TBW];
    f32 TA[NRUN][2][TAH];
    i32 JM[2][JMW];
    i32 run_i[NRUN], run_e[NRUN], run_top[NRUN];
    f32 run_sw[NRUN];
    // A row's first-table entries by column, every other one. Each row
    // writes those of the stretches reaching it; the others keep what an
    // earlier row left (or zero), which only cells the bed test leaves
    // alone read (their columns' beds lie above the row), as do the lanes
    // masked off at a row's end.
    f32 RA[(CH + 8) / 2 + 16];
    std::fill(std::begin(RA), std::end(RA), 0.0f);
    // Entries lo .. hi of a split table (X[e][t] is entry 2t + e) as the
    // near sines of arg(q).
    auto fill = [&](f32 *X0, f32 *X1, i32 lo, i32 hi, auto arg_of) {
        for (i32 e = 0; e < 2; ++e) {
            const i32 t0 = (lo - e + 1) >> 1, t1 = (hi - e) >> 1;  // entries 2t + e within lo .. hi
            if (t1 < t0) continue;
            for (i32 t = t0; t <= t1; ++t) arg[t - t0] = arg_of(2 * t + e);
            near_sines(arg, (e ? X1 : X0) + t0, t1 - t0 + 1);
        }
    };
    // The lake-bed boards of the frame (none outside pl_render), those of a
    // chunk, and the runs of a row's columns they cover. Row j lies on
    // canvas row row0 + j.
    const pl_boards *const frame_bd = frame_boards(W);
    pl_rect chunk_rect[COVER_BOARDS_MAX];
    pl_boards chunk_boards{0, chunk_rect};
    constexpr i32 CUTS = 8;
    i32 cut[CUTS][2];
    const i64 row0 = (i64)W->ground_y + W->cam_dy;
    const i32 *const frame_gh = frame_ground_h(W, (i32)cam);
    for (i32 i0 = 0; i0 < w; i0 += CH) {
        const i32 n = w - i0 < CH ? w - i0 : CH;
        const i64 base = cam + i0;
        i32 top = 0;
        // The grass heights the frame read for its cover, when it is being
        // painted; else the terrain's.
        const i32 *const ghs = frame_gh ? frame_gh + i0 : jmax;
        if (!frame_gh) ground_h_run(W, (i32)base, n, jmax);
        for (i32 i = 0; i < n; ++i) {
            const i32 gh = ghs[i];
            jmax[i] = 0;
            if (gh < -2) {
                const i32 last = -gh - 1;  // the row above the bed
                jmax[i] = last < jhi ? last : jhi;
                if (jmax[i] > top) top = jmax[i];
            }
        }
        if (top < jlo) continue;
        // The lake-bed boards over the chunk's columns, and the rows j
        // ycut0 .. ycut1-1 they reach.
        chunk_boards.n = 0;
        i32 ycut0 = INT32_MAX, ycut1 = INT32_MIN;
        for (i32 i = 0; frame_bd && i < frame_bd->n; ++i) {
            const pl_rect &r = frame_bd->r[i];
            if (r.x1 <= i0 || r.x0 >= i0 + n) continue;
            chunk_rect[chunk_boards.n++] = r;
            ycut0 = (i64)r.y0 - row0 < ycut0 ? (i32)((i64)r.y0 - row0) : ycut0;
            ycut1 = (i64)r.y1 - row0 > ycut1 ? (i32)((i64)r.y1 - row0) : ycut1;
        }
        for (i32 i = n; i < n + 16; ++i) jmax[i] = 0;
        {
            // Columns 0 .. n + 7 split by parity, eight at a time (up to
            // n + 15, all zero past n).
            i32 i = 0;
#if defined(__SSE2__)
            for (; i < n + 8; i += 8) {
                const __m128 a = _mm_loadu_ps((const f32 *)(jmax + i)), b = _mm_loadu_ps((const f32 *)(jmax + i + 4));
                _mm_storeu_ps((f32 *)(JM[0] + (i >> 1)), _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
                _mm_storeu_ps((f32 *)(JM[1] + (i >> 1)), _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
            }
#endif
            for (; i < n + 8; ++i) JM[i & 1][i >> 1] = jmax[i];
        }
        // A row's cells read entries jlo/3 .. n - 1 + top/3 (four-wide reads
        // stay within the row's cells).
        fill(TB[0], TB[1], jlo / 3, n - 1 + top / 3, [&](i32 q) { return (f32)(base + q) * 0.043f + drift_t; });
        for (i32 q = n + top / 3; q < n + top / 3 + 8; ++q) TB[q & 1][q >> 1] = 0.0f;

        // The stretches (runs of columns sharing wx/61, truncating) that
        // reach a lit row, each with its own sway.
        i32 nrun = 0;
        for (i32 i = 0; i < n;) {
            const i64 v = base + i, stretch = v / 61;
            // Columns left in the stretch after v: up to 61 * stretch + 60
            // from 0 up, down to 61 * stretch below 0, and up to 60 for the
            // stretch 0 of both signs.
            const i64 left = v >= 0 ? 60 - v % 61 : (stretch == 0 ? 60 - v : -(v % 61));
            const i32 e = left < (i64)(n - 1 - i) ? i + (i32)left : n - 1;
            i32 rtop = jmax[i];
            for (i32 k = i + 1; k <= e; ++k)
                if (jmax[k] > rtop) rtop = jmax[k];
            if (rtop >= jlo) {
                const f32 sw = 1.5f * std::sin((f32)stretch + sway_t);
                // Its cells read entries jlo/2 .. e - i + rtop/2.
                fill(TA[nrun][0], TA[nrun][1], jlo / 2, e - i + rtop / 2,
                     [&](i32 q) { return (f32)(base + i + q) * 0.115f + sw; });
                for (i32 q = e - i + rtop / 2 + 1; q <= e - i + rtop / 2 + 8; ++q) TA[nrun][q & 1][q >> 1] = 0.0f;
                run_i[nrun] = i;
                run_e[nrun] = e;
                run_top[nrun] = rtop;
                run_sw[nrun] = sw;
                ++nrun;
            }
            i = e + 1;
        }

        for (i32 j = jlo; j <= top; ++j) {
            const f32 fade = SR.fade[j], vt = SR.lit[j];
            const i32 ja = j / 2, jb = j / 3;
            // The stretches reaching this row: r0 .. r1 (those between that
            // do not reach it get zeros, so that the bed test alone leaves
            // their cells).
            i32 r0 = 0, r1 = nrun - 1;
            while (r0 < nrun && run_top[r0] < j) ++r0;
            while (r1 >= 0 && run_top[r1] < j) --r1;
            if (r0 > r1) continue;
            // The row's cells are the chunk columns c of parity e from c0 to
            // c1: cell t at c0 + 2t reads RA entry c >> 1 (the first table of
            // its stretch at c - run_i + ja), TB entry c + jb, JM entry c.
            const i32 e = (i0 + j) & 1;
            const i32 c0 = run_i[r0] + ((run_i[r0] ^ e) & 1), c1 = run_e[r1];
            if (c0 > c1) continue;
            const i32 tn = (c1 - c0) / 2 + 1;
            const i32 h0 = c0 >> 1;
            for (i32 r = r0; r <= r1; ++r) {
                if (run_top[r] < j) continue;
                const i32 cs = run_i[r] + ((run_i[r] ^ e) & 1);
                if (cs > run_e[r]) continue;
                const i32 q = cs - run_i[r] + ja;
                f32 *const d = RA + (cs >> 1);
                const f32 *const s = TA[r][q & 1] + (q >> 1);
                const i32 cnt = (run_e[r] - cs) / 2 + 1;
#if defined(__SSE2__)
                // Four at a time: the last four may run up to three entries
                // past the stretch, into the next stretch's (written after
                // this one) or entries no lit cell reads; they read the
                // table's zeros past its end.
                for (i32 k = 0; k < cnt; k += 4) _mm_storeu_ps(d + k, _mm_loadu_ps(s + k));
#else
                std::memcpy(d, s, sizeof(f32) * cnt);
#endif
            }
            const i32 qb = c0 + jb;
            const f32 *ta = RA + h0;
            const f32 *tb = TB[qb & 1] + (qb >> 1);
            const i32 *jm = JM[e] + h0;
            u32 *p = W->px + ((i64)W->ground_y + j + W->cam_dy) * w + i0 + c0;
            // Cell t's alpha by the direct formula, with its stretch's sway.
            auto exact = [&](i32 t) {
                const i32 c = c0 + 2 * t;
                i32 r = r0;
                while (run_e[r] < c) ++r;
                return shaft_alpha(base + c + ja, run_sw[r], base + c + jb, drift_t, fade);
            };
            auto light = [&](i32 t) {
                const f32 v = ta[t] * tb[t];
                if (!(v >= vt) || jm[t] < j) return;
                const f32 u = (v - 0.38f) * 46.0f * fade;
                const i32 a0 = (i32)u;
                const f32 frac = u - (f32)a0;
                const i32 a = frac < EDGE || frac > 1.0f - EDGE ? exact(t) : a0;
                if (a >= 1) p[2 * t] = mixc(p[2 * t], SHAFT, a);
            };
            i32 t = 0;
#if defined(__SSE2__)
            const __m128 thr = _mm_set1_ps(0.38f), k46 = _mm_set1_ps(46.0f), fv = _mm_set1_ps(fade),
                         vtv = _mm_set1_ps(vt);
            const __m128 edge = _mm_set1_ps(EDGE), edge1 = _mm_set1_ps(1.0f - EDGE);
            const __m128i jv = _mm_set1_epi32(j - 1), zero = _mm_setzero_si128();
            const __m128i cs = _mm_unpacklo_epi8(_mm_set1_epi32((i32)SHAFT), zero);
            const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
            // Cells t .. t + 3 (the lanes of `lanes`), over the eight
            // pixels from p + 2t, which lie on the canvas row.
            auto four = [&](i32 t, __m128i lanes) {
                const __m128 v = _mm_mul_ps(_mm_loadu_ps(ta + t), _mm_loadu_ps(tb + t));
                const __m128i on = _mm_and_si128(_mm_and_si128(_mm_castps_si128(_mm_cmpge_ps(v, vtv)), lanes),
                                                 _mm_cmpgt_epi32(_mm_loadu_si128((const __m128i *)(jm + t)), jv));
                if (_mm_movemask_epi8(on) == 0) return;
                // The alpha lies in 0..28 (the products lie within +-1).
                // A lane whose alpha before truncation lies within EDGE of
                // a whole number takes the direct formula's.
                const __m128 u = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(v, thr), k46), fv);
                __m128i av = _mm_cvttps_epi32(u);
                const __m128 frac = _mm_sub_ps(u, _mm_cvtepi32_ps(av));
                av = _mm_and_si128(on, av);
                const __m128i doubt = _mm_and_si128(
                    on, _mm_castps_si128(_mm_or_ps(_mm_cmplt_ps(frac, edge), _mm_cmpgt_ps(frac, edge1))));
                if (__builtin_expect(_mm_movemask_epi8(doubt) != 0, 0)) {
                    alignas(16) i32 al[4], dl[4];
                    _mm_store_si128((__m128i *)al, av);
                    _mm_store_si128((__m128i *)dl, doubt);
                    for (i32 l = 0; l < 4; ++l)
                        if (dl[l]) al[l] = exact(t + l);
                    av = _mm_load_si128((const __m128i *)al);
                }
                const __m128 d0 = _mm_loadu_ps((const f32 *)(p + 2 * t)), d1 = _mm_loadu_ps((const f32 *)(p + 2 * t + 4));
                const __m128i d = _mm_castps_si128(_mm_shuffle_ps(d0, d1, _MM_SHUFFLE(2, 0, 2, 0)));
                const __m128i other = _mm_castps_si128(_mm_shuffle_ps(d0, d1, _MM_SHUFFLE(3, 1, 3, 1)));
                // Each pixel's alpha in the 16-bit lanes of its channels. The
                // product (c - d) * a lies within +-255 * 28, so its low 16
                // bits are the whole of it and the arithmetic shift is mixc's.
                const __m128i a2 = _mm_or_si128(av, _mm_slli_epi32(av, 16));
                const __m128i dl = _mm_unpacklo_epi8(d, zero), dh = _mm_unpackhi_epi8(d, zero);
                const __m128i ml = _mm_add_epi16(
                    dl, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(cs, dl), _mm_unpacklo_epi32(a2, a2)), 8));
                const __m128i mh = _mm_add_epi16(
                    dh, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(cs, dh), _mm_unpackhi_epi32(a2, a2)), 8));
                // A lane with alpha 0 (unlit, or masked off) comes out as
                // its pixel was: the mix adds nothing to it, and the top byte
                // the mask clears is clear in every colour.
                const __m128i out = _mm_and_si128(_mm_packus_epi16(ml, mh), rgb);
                _mm_storeu_si128((__m128i *)(p + 2 * t), _mm_unpacklo_epi32(out, other));
                _mm_storeu_si128((__m128i *)(p + 2 * t + 4), _mm_unpackhi_epi32(out, other));
            };
            const __m128i all = _mm_set1_epi32(-1);
#endif
            // The cells of the row outside the lake-bed boards come in runs
            // ta .. tb-1: a board's cells are left alone.
            const i32 nc = ycut0 <= j && j < ycut1
                               ? board_cuts(&chunk_boards, (i32)(row0 + j), i0, c0, c1 + 1, cut, CUTS)
                               : 0;
            if (nc == 0) {
#if defined(__SSE2__)
                // Four cells span eight pixels, all within the row's cells.
                for (; 2 * t + 8 <= c1 - c0 + 1; t += 4) four(t, all);
                // The last cells: four lanes with those beyond masked off,
                // where the eight pixels still lie on the canvas row.
                if (t < tn && i0 + c0 + 2 * t + 8 <= w) {
                    four(t, _mm_load_si128((const __m128i *)LANES.m[(1 << (tn - t)) - 1]));
                    t = tn;
                }
#endif
                for (; t < tn; ++t) light(t);
                continue;
            }
            // Four cells from t span eight pixels, all within the row's
            // cells, for t up to glim (2t + 8 <= c1 - c0 + 1).
            const i32 glim = c1 - c0 >= 7 ? (c1 - c0 - 7) >> 1 : -1;
            for (i32 i = 0; i <= nc; ++i) {
                // Cell t lies on column c0 + 2t: those of a cut's columns
                // a .. b-1 are (a - c0 + 1) / 2 .. (b - c0 + 1) / 2 - 1.
                const i32 tb = i < nc ? (cut[i][0] - c0 + 1) >> 1 : tn;
                t = i == 0 ? 0 : (cut[i - 1][1] - c0 + 1) >> 1;
                if (t >= tb) continue;
#if defined(__SSE2__)
                // Whole fours of the run's cells, then the last cells with
                // the lanes beyond the run masked off, as at a row's end.
                const i32 tlim = tb - 4 < glim ? tb - 4 : glim;
                for (; t <= tlim; t += 4) four(t, all);
                if (t < tb && i0 + c0 + 2 * t + 8 <= w) {
                    four(t, _mm_load_si128((const __m128i *)LANES.m[(1 << (tb - t)) - 1]));
                    t = tb;
                }
#endif
                for (; t < tb; ++t) light(t);
            }
        }
    }
}

namespace {

// What a school and its fish take from the school's key alone: its speed,
// start, heading, depth share, colours and fish count, and each fish's
// angle a, radius rr (with 22 rr and 9 rr, the products the frame scales)
// and turn. A lake keeps them for its schools between frames (a few
// lakes, keyed by the schools' mixer and count); a caller that finds every
// slot in use works them out for the frame.
constexpr i32 SCHOOLS_MAX = 4, SCHOOL_FISH_MAX = 22, SCHOOL_SLOTS = 2;
struct school_fish {
    f32 a, rr22, rr9, spin;
};
struct school_kept {
    f32 speed, start, df;
    i32 d, n;
    u32 c, hd, tl, bl;
    school_fish fish[SCHOOL_FISH_MAX];
};
struct schools_memo {
    std::atomic<bool> busy{false};
    bool valid = false;
    u32 m = 0;
    i32 count = 0;
    u32 used = 0;
    school_kept s[SCHOOLS_MAX];
};
schools_memo SCHOOLS[SCHOOL_SLOTS];
std::atomic<u32> SCHOOLS_TICK{0};

void school_make(school_kept *k, u32 key) {
    k->speed = 7.0f + 5.0f * hash01(key, 8);
    k->start = hash01(key, 7);
    k->d = (key & 1u) ? 1 : -1;
    k->df = 0.18f + 0.55f * hash01(key, 9);
    k->c = dv_schools_t::SC[(i32)(6.0f * hash01(key, 10)) % 6];
    const i32 n = (i32)(8.0f * hash01(key, 11)) + 14;
    k->n = n < SCHOOL_FISH_MAX ? n : SCHOOL_FISH_MAX;
    k->hd = lerpc(k->c, 0xFFFFFFu, 0.3f);
    k->tl = mulc(k->c, 0.85f);
    k->bl = lerpc(k->c, 0xFFFFFFu, 0.5f);
    for (i32 i = 0; i < k->n; ++i) {
        const u32 kf = cell_hash(key, i);
        school_fish &f = k->fish[i];
        f.a = 6.28f * hash01(kf, 0);
        const f32 rr = std::sqrt(hash01(kf, 1));
        f.rr22 = 22.0f * rr;
        f.rr9 = 9.0f * rr;
        f.spin = hash01(kf, 2) < 0.5f ? 1.0f : -1.0f;
    }
}

// The kept schools of mixer m (count of them), held for the caller (busy =
// false gives them back); nullptr when every slot is in use.
schools_memo *schools_acquire(u32 m, i32 count) {
    bool hit;
    u32 now;
    schools_memo *slot =
        memo_take(SCHOOLS, SCHOOLS_TICK, [&](const schools_memo &k) { return k.m == m && k.count == count; }, &hit, &now);
    if (!slot || hit) return slot;
    for (i32 s = 0; s < count; ++s) school_make(&slot->s[s], cell_hash(m, s));
    slot->m = m;
    slot->count = count;
    slot->used = now;
    slot->valid = true;
    return slot;
}

}  // namespace

void dv_schools(pl_world *W) {
    if (!swim_lake(W)) return;
    const f32 tf = (f32)W->t;
    const i64 cam = wcol(W->cam_x);
    const f64 z0 = W->lake_x0 + 70.0, z1 = W->lake_x1 - 70.0;
    const f64 L = z1 - z0 > 120.0 ? z1 - z0 : 120.0;
    const i32 count = W->lake_kind == PL_LAKE_DEEP ? 4 : 3;
    const u32 m = (W->lake_seed ^ 0x5C001u) * PL_G;
    schools_memo *memo = schools_acquire(m, count);
    const i64 w = W->w, hgt = W->h, dy = W->cam_dy;
    u32 *const px = W->px;
    // The fish's bob along and across depend on their index alone (at most
    // 21 fish a school): worked out once for every school.
    f32 bob_x[SCHOOL_FISH_MAX], bob_z[SCHOOL_FISH_MAX];
    bool bob_done[SCHOOL_FISH_MAX] = {};
    for (i32 s = 0; s < count; ++s) {
        school_kept own;
        const school_kept *k = memo ? &memo->s[s] : &own;
        if (!memo) school_make(&own, cell_hash(m, s));
        const f64 pos = std::fmod((f64)k->speed * (f64)tf + (f64)k->start * L, L);
        const i32 d = k->d;
        const f64 X = d > 0 ? z0 + pos : z1 - pos;
        // A fish's column lies within (X - 22) - 2 .. (X + 22) + 2 (its two
        // offsets are at most 22 and 2 in size), and it is drawn only within
        // 4 columns of the canvas: a school wholly beyond skips its fish.
        if (wcol((X + 22.0) + 2.0) - cam < -4 || wcol((X - 22.0) - 2.0) - cam > (i64)W->w + 4) continue;
        const f32 df = k->df;
        const u32 c = k->c, hd = k->hd, tl = k->tl, bl = k->bl;
        for (i32 i = 0; i < k->n; ++i) {
            const school_fish &f = k->fish[i];
            if (!bob_done[i]) {
                bob_x[i] = std::sin((f32)i + 0.8f * tf);
                bob_z[i] = std::sin(1.7f * (f32)i + 1.3f * tf);
                bob_done[i] = true;
            }
            const f64 fx = X + (f64)(f.rr22 * std::cos(f.a + f.spin * 0.35f * tf)) + (f64)(2.0f * bob_x[i]);
            if (fx < W->lake_x0 + 40.0 || fx > W->lake_x1 - 40.0) continue;
            const i64 col = wcol(fx);
            if (col - cam < -4 || col - cam > (i64)W->w + 4) continue;  // off the canvas
            const i32 depth = lake_depth(W, (i32)col);
            if (depth < 18) continue;
            const i32 dz = (i32)(f.rr9 * std::sin(0.5f * tf + f.a) + 1.4f * bob_z[i] + ((f32)depth * df + 6.0f));
            const i32 lo = dz < depth - 6 ? dz : depth - 6;
            const i32 fy = W->ground_y + (lo > 5 ? lo : 5);
            const i32 px0 = (i32)(col - cam);
            const i32 fl = (i32)(sat_i64(7.0f * tf + (f32)i) & 1);
            // The fish's seven cells lie within columns px0 - 2 .. px0 + 2
            // and rows fy - 1 .. fy + 1: wholly on the canvas they are
            // stored straight, else cell by cell clipped.
            const i64 sy = (i64)fy + dy;
            if (px0 >= 2 && (i64)px0 + 2 < w && sy >= 1 && sy + 1 < hgt) {
                u32 *const p = px + sy * w + px0;
                p[0] = c;
                p[d] = c;
                p[2 * d] = hd;
                p[(fl - 1) * w - d] = tl;
                p[fl * w - d] = tl;
                p[2 * d - w] = 0x101018u;
                p[w] = bl;
            } else {
                pset(W, px0, fy, c);
                pset(W, px0 + d, fy, c);
                pset(W, px0 + 2 * d, fy, hd);
                pset(W, px0 - d, fy + fl - 1, tl);
                pset(W, px0 - d, fy + fl, tl);
                pset(W, px0 + 2 * d, fy - 1, 0x101018u);
                pset(W, px0, fy + 1, bl);
            }
        }
    }
    if (memo) memo->busy.store(false, std::memory_order_release);
}
