// Items standing on the skyline ridges: meadow and forest trees, suburb
// houses with garden trees, city buildings with roof details and lit
// windows, and farm plots (barns with silos, wind turbines, farmhouses with
// haystacks). Each is keyed by its cell and thins out toward both ends of
// its segment; the ridge fill painted afterwards hides what lies below the
// ridge line.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "bg_items.h"

// The item pieces with the layer's cover (null: draw every pixel).
static void bg_crown_c(pl_world *W, i32 cx, i32 cy, i32 R, u32 base, u32 lit, const u32 *shade, const bg_cover *cv);
static void bg_house_c(pl_world *W, i32 x, i32 base, i32 width, i32 wall, i32 roof, f32 nk, u32 variant, i32 layer,
                       u32 colour, const bg_cover *cv);
static void bg_conifer_c(pl_world *W, i32 sx, i32 top, f32 T, u32 L, const bg_cover *cv);
static void bg_barn_c(pl_world *W, i32 sx, i32 top, i32 layer, f32 s, f32 nk, u32 col, const bg_cover *cv);
static void bg_turbine_c(pl_world *W, i32 sx, i32 top, i32 layer, f32 s, f32 nk, u32 col, f64 t, i64 plot,
                         const bg_cover *cv, i32 blades);

namespace {

inline i64 fdiv(i64 a, i64 b) {
    i64 q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}

// Per-layer constants.
constexpr f32 FOREST_LEAF[3] = {0.42f, 0.55f, 0.62f};
constexpr f32 GARDEN_LEAF[3] = {0.42f, 0.55f, 0.55f};
constexpr i32 MEADOW_CELL[3] = {0, 30, 22};
constexpr i32 SUBURB_WALL[3] = {5, 8, 11};
constexpr i32 GARDEN_R[3] = {3, 4, 6};
constexpr f32 HOUSE_HAZE[3] = {0.42f, 0.30f, 0.20f};
constexpr f32 CITY_B[3] = {0.40f, 0.58f, 0.58f};
constexpr i32 CITY_Z[3] = {1, 2, 2};
constexpr i32 CITY_P[3] = {2, 3, 3};
constexpr f32 FARM_K[3] = {0.55f, 0.8f, 1.0f};
constexpr f32 FARM_HZ[3] = {0.40f, 0.28f, 0.16f};
constexpr i32 FARM_SW[3] = {4, 6, 6};
// Gambrel roof insets of the barn.
constexpr i32 BARN_A[6] = {0, 2, 4, 7, 8, 9};

inline u32 light(u32 c, f32 f) { return lerpc(c, 0xFFFFFFu, f); }

inline u32 leaf(const bg_ctx &C, f32 share) { return lerpc(C.col, mulc(0x3E9A52u, 1.0f - 0.7f * C.nk), share); }

// Columns x0..x1 over rows y0..y1 (inclusive), clipped to the canvas. With
// a cover, the rows that the ridge fill paints over in every one of the
// box's columns are left out.
inline void box(pl_world *W, const bg_cover *cv, i32 x0, i32 x1, i32 y0, i32 y1, u32 c) {
    const i64 cw = W->w, dy = W->cam_dy;
    const i64 a = std::max<i64>(x0, 0), b = std::min<i64>(x1, cw - 1);
    const i64 r0 = std::max<i64>((i64)y0 + dy, 0);
    i64 r1 = std::min<i64>((i64)y1 + dy, (i64)W->h - 1);
    if (b < a || r1 < r0) return;
    u32 *const px = W->px;
    i64 h0 = r1 + 1, h1 = r1 + 1;  // hidden screen rows h0 .. h1 - 1
    if (cv && b < cv->n) {
        if (cv->fc) {
            // Rows from the lowest cover row under the box down are painted over.
            i32 cm = cv->fc[a];
            for (i64 x = a + 1; x <= b; ++x) cm = std::max(cm, cv->fc[x]);
            r1 = std::min<i64>(r1, (i64)cm - 1);
            if (r1 < r0) return;
        }
        i32 hm = cv->ht[a];  // the lowest ridge under the box
        for (i64 x = a + 1; x <= b; ++x) hm = std::min(hm, cv->ht[x]);
        h0 = std::max<i64>((i64)cv->gy - hm + dy, r0);
        h1 = std::min<i64>(cv->ylim + dy, r1 + 1);
        if (h1 <= h0) h0 = h1 = r1 + 1;
    }
    for (i64 r = r0; r < h0; ++r) pl_fill_words(px + r * cw + a, b - a + 1, c);
    for (i64 r = h1; r <= r1; ++r) pl_fill_words(px + r * cw + a, b - a + 1, c);
}

// The first canvas row from which every pixel of columns x0..x1 (those on
// the canvas) is painted over: by the layer's own fill, rows from the ridge
// top down to ylim, joined with the later layers' rows from fc down where
// the fill reaches them. The canvas height when nothing is known.
inline i64 hidden_from(const pl_world *W, const bg_cover *cv, i64 x0, i64 x1) {
    const i64 a = std::max<i64>(x0, 0), b = std::min<i64>(x1, (i64)W->w - 1);
    if (!cv || !cv->hid || b >= cv->n || b < a) return W->h;
    const i32 *const hid = cv->hid;
    i32 m = hid[a];
    for (i64 x = a + 1; x <= b; ++x) m = std::max(m, hid[x]);
    return m;
}

// n words from src to dst, n at most 16 (a building's width): 4-word
// stores, the last one overlapping the one before it where n is not a
// multiple of four, instead of a library call per row.
inline void copy_row(u32 *__restrict dst, const u32 *__restrict src, i64 n) {
#if defined(__SSE2__)
    auto st = [&](i64 i) { _mm_storeu_si128((__m128i *)(dst + i), _mm_loadu_si128((const __m128i *)(src + i))); };
    if (n >= 4) {
        st(0);
        if (n >= 8) st(4);
        if (n >= 12) st(8);
        st(n - 4);
        return;
    }
    if (n > 0) dst[0] = src[0];
    if (n > 1) dst[1] = src[1];
    if (n > 2) dst[2] = src[2];
#else
    for (i64 i = 0; i < n; ++i) dst[i] = src[i];
#endif
}

// Columns x0..x1 (inclusive, clipped to the canvas) of a canvas row.
inline void row_span(const pl_world *W, u32 *row, i64 x0, i64 x1, u32 c) {
    const i64 a = std::max<i64>(x0, 0), b = std::min<i64>(x1, (i64)W->w - 1);
    if (a <= b) pl_fill_words(row + a, b - a + 1, c);
}

// Columns x0..x1 of row y (inclusive), clipped to the canvas. A single row
// is cheaper to write than to test against the cover, which it ignores.
inline void hspan(pl_world *W, const bg_cover *, i32 x0, i32 x1, i32 y, u32 c) {
    const i64 sy = (i64)y + W->cam_dy;
    if (x1 < x0 || sy < 0 || sy >= W->h) return;
    const i64 a = std::max<i64>(x0, 0), b = std::min<i64>(x1, (i64)W->w - 1);
    u32 *const row = W->px + sy * W->w;
    for (i64 x = a; x <= b; ++x) row[x] = c;
}

// A one-pixel column from row y0 to row y1 (inclusive).
inline void vline(pl_world *W, const bg_cover *cv, i32 x, i32 y0, i32 y1, u32 c) { box(W, cv, x, x, y0, y1, c); }

}  // namespace

// Crown disc: the cells within R^2 + R/2 of the centre; lit toward the upper
// left, shade (when given) right of a third of the radius, base elsewhere.
// Each row of the disc is one run of columns -m..m, split into its lit,
// base and shade parts; a disc wholly left or right of the canvas is skipped.
void bg_crown_c(pl_world *W, i32 cx, i32 cy, i32 R, u32 base, u32 lit, const u32 *shade, const bg_cover *cv) {
    if (R < 0 || (i64)cx + R < 0 || (i64)cx - R >= W->w) return;
    const i32 lim = R * R + R / 2, h2 = R / 2, h3 = R / 3;
    // Canvas rows from rend down are off the canvas or painted over in
    // every column of the disc.
    const i64 cdy = W->cam_dy, rend = std::min<i64>(W->h, hidden_from(W, cv, (i64)cx - R, (i64)cx + R));
    // The half-width m of each row is min(R, floor(sqrt(rem))), found from
    // the row before's: it changes by little from row to row.
    i32 m = 0;
    for (i32 dy = -R; dy <= R; ++dy) {
        const i64 r = (i64)cy + dy + cdy;
        if (r >= rend) break;
        const i32 rem = lim - dy * dy;
        if (r < 0 || rem < 0) continue;
        while (m > 0 && m * m > rem) --m;
        while (m < R && (m + 1) * (m + 1) <= rem) ++m;
        u32 *const row = W->px + r * W->w;
        // Lit where dx + dy < -h2, shade where dx > h3 (and not lit).
        const i32 l1 = std::min(m, -h2 - dy - 1);
        if (l1 >= -m) row_span(W, row, (i64)cx - m, (i64)cx + l1, lit);
        const i32 b0 = std::max(-m, l1 + 1);
        const i32 s0 = shade ? std::max(b0, h3 + 1) : m + 1;
        row_span(W, row, (i64)cx + b0, (i64)cx + std::min(m, s0 - 1), base);
        if (shade) row_span(W, row, (i64)cx + s0, (i64)cx + m, *shade);
    }
}

namespace {

inline void crown(pl_world *W, const bg_cover *cv, i32 cx, i32 cy, i32 R, u32 base, u32 lit, const u32 *shade) {
    bg_crown_c(W, cx, cy, R, base, lit, shade, cv);
}

// Edge fade of an item at layer x in segment [a, b): 1 inside, easing to 0
// over the first and last 16% of the segment, 0 outside it.
f32 edge_fade(i64 x, i64 a, i64 b, i32 len) {
    const i64 m = std::min(x - a, b - 1 - x);
    f32 d = (f32)m / (0.16f * (f32)len);
    d = std::clamp(d, 0.0f, 1.0f);
    return d * d * (3.0f - 2.0f * d);
}

// The cells of segment k that can reach the canvas with the style's margin.
struct cell_range {
    i64 i0, i1, a, b;
};
cell_range cells(const pl_world *W, const bg_ctx &C, i64 k, i32 cell, i32 margin) {
    cell_range r;
    r.a = k * C.len;
    r.b = (k + 1) * C.len;
    r.i0 = fdiv(std::max(C.o - margin - C.pad, r.a), cell);
    r.i1 = fdiv(std::min(C.o + W->w + margin + C.pad, r.b), cell);
    return r;
}

// Whether an item whose draw is h is picked at the given share of its edge
// fade f; an item picked with no fade at all stands at or beyond its
// segment's end, which the recorder notes.
inline bool pick(const bg_ctx &C, f32 h, f32 share, f32 f) {
    if (!(h <= share * f)) return false;
    if (f == 0.0f && C.rec) C.rec->edge = true;
    return true;
}

inline i32 ridge_top(const pl_world *W, const bg_ctx &C, i64 x) { return W->ground_y - bg_ctx_height(W, C, x); }

// Whether nothing an item paints within screen columns x0..x1 and layer
// rows y0..y1 (inclusive) can show: it lies off the canvas, or later layers
// (or the layer's own fill) paint over every one of its rows. Items are
// hashed by their cell alone, so a skipped item changes no other.
inline bool unseen(const pl_world *W, const bg_cover *cv, i64 x0, i64 x1, i64 y0, i64 y1) {
    const i64 dy = W->cam_dy;
    if (x1 < 0 || x0 >= W->w || y1 + dy < 0 || y0 + dy >= W->h) return true;
    return y0 + dy >= hidden_from(W, cv, x0, x1);
}

void meadow(pl_world *W, const bg_ctx &C, i64 k) {
    const bg_cover *cv = C.cover;
    if (C.layer == 0) return;
    const i32 cell = MEADOW_CELL[C.layer];
    const u32 key = salt_key(W->seed, 17u * (u32)C.layer + 4369u);
    const cell_range r = cells(W, C, k, cell, 30);
    for (i64 i = r.i0; i <= r.i1; ++i) {
        const u32 H = cell_hash(key, (i32)i);
        const i64 x = i * cell + (i32)(hash01(H, 1) * (f32)cell);
        if (!pick(C, hash01(H, 0), 0.55f, edge_fade(x, r.a, r.b, C.len))) continue;
        const i32 sx = (i32)(x - C.o);
        const i32 R = 4 + (i32)(2.0f * hash01(H, 2)) - (C.layer == 1 ? 1 : 0);
        if ((i64)sx + 2 * R < 0 || (i64)sx - R >= W->w) continue;  // wholly off the canvas
        const i32 top = ridge_top(W, C, x);
        // Two crowns over rows top - 2R - 1 .. top and a trunk to top + 2.
        if (unseen(W, cv, (i64)sx - R, (i64)sx + 2 * R, (i64)top - 2 * R - 1, (i64)top + 2)) continue;
        const u32 L = mulc(leaf(C, 0.7f), 0.88f + 0.2f * hash01(H, 3));
        const u32 sh = mulc(L, 0.82f);
        crown(W, cv, sx, top - R - 1, R, L, light(L, 0.16f), &sh);
        vline(W, cv, sx, top - 2, top + 2, mulc(L, 0.55f));
        if (hash01(H, 4) < 0.5f) crown(W, cv, sx + R + 1, top - R + 1, R - 1, L, light(L, 0.10f), nullptr);
    }
}

void forest(pl_world *W, const bg_ctx &C, i64 k) {
    const bg_cover *cv = C.cover;
    const i32 cell = bg_forest::CELL[C.layer];
    const u32 key = salt_key(W->seed, 71u * (u32)C.layer + 61669u);
    const f32 hmin = bg_forest::HMIN[C.layer], hmax = bg_forest::HMAX[C.layer];
    const u32 base_leaf = leaf(C, FOREST_LEAF[C.layer]);
    const cell_range r = cells(W, C, k, cell, 30);
    for (i64 i = r.i0; i <= r.i1; ++i) {
        const u32 H = cell_hash(key, (i32)i);
        const i64 x = i * cell + (i32)(hash01(H, 1) * (f32)cell);
        if (!pick(C, hash01(H, 0), 0.97f, edge_fade(x, r.a, r.b, C.len))) continue;
        const i32 sx = (i32)(x - C.o);
        const f32 T = C.s * (hmin + hash01(H, 2) * (hmax - hmin));
        const i32 n = (i32)T;
        if ((i64)sx + n + 3 < 0 || (i64)sx - n - 3 >= W->w) continue;  // wholly off the canvas
        const i32 top = ridge_top(W, C, x);
        // A conifer of rows top - n + 2 .. top + 4 at most 0.46 T + 2 wide,
        // or a crown of radius at most 0.34 T from row top - n + 2 on, its
        // trunk down to top + 2.
        if (unseen(W, cv, (i64)sx - n - 3, (i64)sx + n + 3, (i64)top - n + 2, (i64)top + 4 + n)) continue;
        u32 L = mulc(base_leaf, 0.9f + 0.2f * hash01(H, 4));
        if (C.nk < BG_NK_AUTUMN && hash01(H, 5) < 0.18f) L = lerpc(L, 0xE08A3Au, 0.35f);
        if (hash01(H, 3) < 0.62f) {
            bg_conifer_c(W, sx, top, T, L, cv);
        } else {
            i32 R = (i32)(0.34f * T);
            if (R < 3) R = 2;
            const u32 sh = mulc(L, 0.84f);
            crown(W, cv, sx, top - n + 2 + R, R, L, light(L, 0.14f), &sh);
            vline(W, cv, sx, top - n + 2 * R + 1, top + 2, mulc(L, 0.6f));
        }
    }
}

void suburb(pl_world *W, const bg_ctx &C, i64 k) {
    const bg_cover *cv = C.cover;
    const i32 cell = bg_suburb::CELL[C.layer];
    const u32 key = salt_key(W->seed, 53u * (u32)C.layer + 23307u);
    const i32 bwl = bg_suburb::BWL[C.layer], bwh = bg_suburb::BWH[C.layer];
    const cell_range r = cells(W, C, k, cell, 40);
    for (i64 i = r.i0; i <= r.i1; ++i) {
        const u32 H = cell_hash(key, (i32)i);
        const i64 x = i * cell + (i32)(hash01(H, 1) * (f32)(cell / 4));
        const f32 f = edge_fade(x, r.a, r.b, C.len);
        if (hash01(H, 0) < 0.8f * f) {
            const i32 Wd = bwl + (i32)((f32)(bwh - bwl) * hash01(H, 2));
            const i32 top = ridge_top(W, C, x + Wd / 2);
            const i32 wall = (i32)(C.s * (f32)SUBURB_WALL[C.layer]) + (i32)(3.0f * hash01(H, 3));
            const i32 roof = bg_roof(Wd);
            // The house: columns x - 2 .. x + Wd + 1 under its roof, rows from
            // its chimney, wall + roof + 2 above the top, to top + 5.
            const i64 hx = x - C.o;
            if (!unseen(W, cv, hx - 2, hx + Wd + 2, (i64)top - wall - roof - 2, (i64)top + 5))
                bg_house_c(W, (i32)hx, top, Wd, wall, roof, C.nk, lowbias32(H ^ 0xA632E2AEu), C.layer, C.col, cv);
        }
        if (hash01(H, 4) < 0.62f * f) {
            const i64 tx = x + cell / 2 + (i32)(6.0f * hash01(H, 5)) + 4;
            const i32 top = ridge_top(W, C, tx), sx = (i32)(tx - C.o);
            const i32 R = GARDEN_R[C.layer] + (i32)(2.0f * hash01(H, 6));
            // A crown over rows top - 2R - 2 .. top - 2, its trunk to top + 2.
            if (unseen(W, cv, (i64)sx - R, (i64)sx + R, (i64)top - 2 * R - 2, (i64)top + 2)) continue;
            const u32 L = leaf(C, GARDEN_LEAF[C.layer]);
            const u32 sh = mulc(L, 0.84f);
            crown(W, cv, sx, top - R - 2, R, L, light(L, 0.14f), &sh);
            vline(W, cv, sx, top - 3, top + 2, mulc(L, 0.55f));
        }
    }
}

// The draws of a window row's windows m < WIN_N at columns xo = 1 + p m of
// the row keyed ry in the building hashed H: window m is lit where the
// low 24 bits of d[m] (hash01 of v PL_G, scaled by 2^24) fall below the
// building's share, and takes colour d[m] >> 24 (v mod 3), with v =
// lowbias32(lowbias32(ry + xo) ^ H).
constexpr i32 WIN_N = 8;

const u32 *window_draws_into(u32 *d, u32 ry, u32 H, i32 p) {
    for (i32 m = 0; m < WIN_N; ++m) {
        const u32 v = lowbias32(lowbias32(ry + 1u + (u32)(p * m)) ^ H);
        d[m] = (lowbias32(v * PL_G + 0x01234567u) & 0xFFFFFFu) | (v % 3u) << 24;
    }
    return d;
}

// Window rows' draws kept from frame to frame: a frame shows nearly the
// same rows as the one before. Each slot is tagged with everything its
// draws depend on. Used only by the world that owns the frame cover, so
// one frame at a time.
struct win_slot {
    u32 ry, H;
    i32 p;  // 0: empty
    u32 d[WIN_N];
};
constexpr i32 WIN_SLOTS = 2048;
win_slot WIN_MEMO[WIN_SLOTS];

const u32 *window_draws(u32 ry, u32 H, i32 p) {
    win_slot &s = WIN_MEMO[((ry * PL_G) ^ H) >> 21];
    if (s.p != p || s.ry != ry || s.H != H) {
        window_draws_into(s.d, ry, H, p);
        s.ry = ry;
        s.H = H;
        s.p = p;
    }
    return s.d;
}

void city(pl_world *W, const bg_ctx &C, i64 k, f32 t) {
    const bg_cover *cv = C.cover;
    // Only the world that owns the frame cover has the cover's hidden rows.
    const bool memo = cv && cv->hid;
    const i32 L = C.layer, c = bg_city::CELL[L];
    const u32 key = salt_key(W->seed, 131u * (u32)L + 49520u);
    const f32 dim = 1.0f - 0.62f * C.nk;
    const u32 tint = lerpc(C.col, mulc(0x8D9BBAu, dim), CITY_B[L]);
    const f32 hmin = bg_city::HMIN[L], hmax = bg_city::HMAX[L];
    const cell_range r = cells(W, C, k, c, 30);
    const bool windows = !(L == 0 && C.nk < BG_NK_FAR_WINDOWS);
    const i32 z = CITY_Z[L], p = CITY_P[L];
    for (i64 i = r.i0; i <= r.i1; ++i) {
        const u32 H = cell_hash(key, (i32)i);
        if (!pick(C, hash01(H, 0), 0.92f, edge_fade(i * c + c / 2, r.a, r.b, C.len))) continue;
        const i32 Wb = c - 1 - (i32)(2.0f * hash01(H, 1));
        // Everything of a building lies in its columns sx .. sx + Wb - 1.
        const i64 sx64 = i * c - C.o;
        if (sx64 + Wb <= 0 || sx64 >= W->w) continue;
        const i32 top = ridge_top(W, C, i * c + Wb / 2), sx = (i32)sx64;
        const f32 u2 = hash01(H, 2);
        const f32 Hb = C.s * (hmin + (hmax - hmin) * (u2 * u2));
        const i32 bt = hash01(H, 8) < 0.13f ? top - (i32)(1.45f * Hb) : top - (i32)Hb;
        const f32 m5 = hash01(H, 5);
        // From canvas row hid down, every column of the building is painted
        // over; the mast's light, the highest thing it has, lies 6 + mh
        // rows above bt.
        const i64 hid = hidden_from(W, cv, sx, sx + Wb - 1);
        if ((i64)bt - 6 - (i32)(9.0f * m5 * C.s) + W->cam_dy >= hid) continue;
        u32 g = mulc(tint, 0.93f + 0.14f * hash01(H, 4));
        if (L == 0) g = lerpc(g, pal_sky_low(W), 0.1f);
        switch ((i32)(6.0f * hash01(H, 3))) {
            case BG_ROOF_MAST: {
                const i32 mh = (i32)(9.0f * m5 * C.s), mx = sx + Wb / 2;
                vline(W, cv, mx, bt - 5 - mh, bt, g);
                if (C.nk > BG_NK_MAST_LIGHT && C.rec)
                    bg_rec_add(C.rec, C.o + mx, C.o + mx, bt - 6 - mh, bt - 6 - mh, bg_rec::MAST, i);
                if (C.nk > BG_NK_MAST_LIGHT && bg_mast_lit(t, i)) pset(W, mx, bt - 6 - mh, 0xFF5A4Au);
                break;
            }
            case BG_ROOF_SETBACK: box(W, cv, sx + 2, sx + Wb - 3, bt - 4 - (i32)(6.0f * m5 * C.s), bt, g); break;
            case BG_ROOF_BOXES:
                if (L == 0) break;
                box(W, cv, sx + 1, sx + 3, bt - 4, bt - 2, mulc(g, 0.9f));
                box(W, cv, sx + 1, sx + 1, bt - 1, bt, g);
                box(W, cv, sx + 3, sx + 3, bt - 1, bt, g);
                break;
            case BG_ROOF_SLANT:
                for (i32 j = 0; j < Wb; ++j) vline(W, cv, sx + j, bt - (5 * j) / Wb, bt, g);
                break;
            default: break;
        }
        // The body with its lit and shaded edge columns and its windows,
        // composed one canvas row at a time: the final colour of each pixel
        // is written once. Rows that later layers (or the layer's own fill)
        // paint over in every column of the building are left out.
        const u32 gl = lerpc(g, 0xFFFFFFu, 0.07f), gr = mulc(g, 0.88f);
        bool wins = windows;
        f32 lam = 0.0f;
        u32 unlit = 0;
        if (wins) {
            lam = C.nk > BG_NK_WINDOWS_LIT ? (0.4f + 0.9f * hash01(H, 6)) * (0.86f * C.nk + 0.06f) : 0.0f;
            unlit = C.nk > BG_NK_WINDOWS_DARK ? mulc(g, 0.82f) : lerpc(g, pal_sky_mid(W), 0.2f);
            // No window is lit unless lam > 0 (the draw is never below 0);
            // the far layer draws only lit ones.
            if (!(lam > 0.0f) && L == 0) wins = false;
        }
        const bool any_lit = lam > 0.0f;
        const i64 dy = W->cam_dy, cw = W->w;
        const i64 a = std::max<i64>(sx, 0), b = std::min<i64>((i64)sx + Wb - 1, cw - 1);
        const i64 r0 = std::max<i64>((i64)bt + dy, 0);
        const i64 r1 = std::min<i64>({(i64)top + 5 + dy, (i64)W->h - 1, hid - 1});
        // Rows the fill paints in every column of the building.
        i64 f0 = r1 + 1, f1 = r1 + 1;
        if (cv && b < cv->n) {
            i32 hm = cv->ht[a];
            for (i64 x = a + 1; x <= b; ++x) hm = std::min(hm, cv->ht[x]);
            f0 = std::max<i64>((i64)cv->gy - hm + dy, r0);
            f1 = std::min<i64>(cv->ylim + dy, r1 + 1);
            if (f1 <= f0) f0 = f1 = r1 + 1;
        }
        static_assert(bg_city::CELL[0] <= 17 && bg_city::CELL[1] <= 17 && bg_city::CELL[2] <= 17,
                      "copy_row takes rows of at most 16 words");
        static_assert(CITY_Z[0] <= 2 && CITY_Z[1] <= 2 && CITY_Z[2] <= 2, "windows are at most 2 px square");
        static_assert(CITY_P[0] >= 2 && CITY_P[1] >= 2 && CITY_P[2] >= 2, "at most 8 windows in a row");
        u32 plain[bg_city::CELL[2]], lined[bg_city::CELL[2]], draws[WIN_N];
        plain[0] = gl;
        for (i32 j = 1; j < Wb - 1; ++j) plain[j] = g;
        plain[Wb - 1] = gr;
        // Windows: rows yw = bt + 3 + p m below top - 2, each z rows high,
        // at columns xo = 1 + p n with xo + z < Wb. `lined` holds the row
        // of window row wm, worked out once for its z rows.
        const i64 wy0 = (i64)bt + 3, wy1 = (i64)top - 2;
        // Row r's place among the window rows: ph = (y - wy0) mod p, with
        // yw = y - ph the top row of the window row it meets.
        i64 ph = 0;
        if (r0 - dy >= wy0) ph = (r0 - dy - wy0) % p;
        i64 wm = INT64_MIN;  // the window row `lined` holds
        u32 *const px = W->px;
        const i64 na = a - sx, nb = b - sx;  // the building's columns on the canvas
        for (i64 r = r0; r <= r1; ++r) {
            const i64 y = r - dy;
            const u32 *src = plain;
            if (wins && y >= wy0) {
                const i64 yw = y - ph;
                if (ph < z && yw < wy1) {
                    if (yw != wm) {
                        copy_row(lined, plain, Wb);
                        const u32 ry = 31u * (u32)yw + 0x7F4A7C15u;
                        const u32 *wd = nullptr;
                        if (any_lit) wd = memo ? window_draws(ry, H, p) : window_draws_into(draws, ry, H, p);
                        for (i32 xo = 1, m = 0; xo + z < Wb; xo += p, ++m) {
                            u32 wc = unlit;
                            if (any_lit) {
                                const u32 d = wd[m];
                                if ((f32)(d & 0xFFFFFFu) * (1.0f / 16777216.0f) < lam)
                                    wc = bg_city::LC[d >> 24];
                                else if (L == 0)
                                    continue;
                            }
                            lined[xo] = wc;
                            if (z > 1) lined[xo + 1] = wc;
                        }
                        wm = yw;
                    }
                    src = lined;
                }
                if (++ph == p) ph = 0;
            }
            if (r >= f0 && r < f1) continue;
            copy_row(px + r * cw + a, src + na, nb - na + 1);
        }
    }
}

void farm(pl_world *W, const bg_ctx &C, i64 k, f64 t) {
    const bg_cover *cv = C.cover;
    const i32 L = C.layer, c = bg_farm::CELL[L];
    const u32 key = salt_key(W->seed, 41u * (u32)L + 64042u);
    const f32 kk = FARM_K[L], hz = FARM_HZ[L], s = C.s;
    const f32 dim = 1.0f - 0.62f * C.nk;
    auto item = [&](u32 col, f32 f) { return lerpc(mulc(col, dim), C.col, f); };
    const i32 hw = (i32)(16.0f * kk);
    const cell_range r = cells(W, C, k, c, 50);
    for (i64 i = r.i0; i <= r.i1; ++i) {
        const u32 H = cell_hash(key, (i32)i);
        const i64 x = i * c + (i32)(hash01(H, 1) * (f32)(c - 30)) + 8;
        if (!pick(C, hash01(H, 0), 0.85f, edge_fade(x, r.a, r.b, C.len))) continue;
        const i32 top = ridge_top(W, C, x), sx = (i32)(x - C.o);
        const i32 kind = (i32)(4.0f * hash01(H, 2));
        if (kind == BG_FARM_TURBINE) {
            // The tower up to its hub TH rows above the top, the blades
            // within BL + 1 of the hub.
            const i32 TH = (i32)(26.0f * kk * s), BL = (i32)(11.0f * kk);
            if (unseen(W, cv, (i64)sx - BL - 4, (i64)sx + BL + 4, (i64)top - TH - BL - 2, top)) continue;
            if (C.rec)
                bg_rec_turbine(C.rec, x, (i64)top - TH, i, BL);
            bg_turbine_c(W, sx, top, L, s, C.nk, C.col, t, i, cv, C.blades);
        } else if (kind == BG_FARM_HOUSE) {
            const i32 Wd = hw & ~1;
            const i32 roof = bg_roof(Wd), wall = (i32)(8.0f * kk * s);
            // The house as in the suburbs, the haystacks right of it on
            // rows top - 1 .. top + 2.
            if (unseen(W, cv, (i64)sx - 2, (i64)sx + (hw | 1) + 26, (i64)top - wall - roof - 2, (i64)top + 5))
                continue;
            bg_house_c(W, sx, top, Wd, wall, roof, C.nk, lowbias32(H ^ 0xA863204Au), L, C.col, cv);
            if (L != 0) {
                const u32 Hc = item(0xE0B850u, hz), Hb = mulc(Hc, 0.85f);
                for (i32 n = 0; n < 3; ++n) {
                    const i32 hx = sx + (hw | 1) + 9 * n;
                    box(W, cv, hx + 1, hx + 6, top + 2, top + 2, Hb);
                    box(W, cv, hx, hx + 6, top + 1, top + 1, Hc);
                    box(W, cv, hx + 1, hx + 6, top, top, Hc);
                    box(W, cv, hx + 1, hx + 5, top - 1, top - 1, Hc);
                }
            }
        } else {
            // The barn under its roof, WH + 6 rows above the top at most,
            // the silo SH + Sw / 2 with its cap; both down to top + 5.
            const i32 WH = (i32)(12.0f * kk * s), SH = (i32)(24.0f * kk * s), Sw = FARM_SW[L];
            const i32 Bw = (i32)(22.0f * kk) & ~1;
            const i64 up = std::max(WH + 6, SH + Sw / 2);
            if (unseen(W, cv, (i64)sx - 1, (i64)sx + Bw + 1 + Sw, (i64)top - up, (i64)top + 5)) continue;
            bg_barn_c(W, sx, top, L, s, C.nk, C.col, cv);
        }
    }
}

}  // namespace

void bg_house_c(pl_world *W, i32 x, i32 base, i32 width, i32 wall, i32 roof, f32 nk, u32 variant, i32 layer,
              u32 colour, const bg_cover *cv) {
    if (layer < 0 || layer > 2 || roof <= 0) return;
    const f32 dim = 1.0f - 0.62f * nk, q = HOUSE_HAZE[layer];
    const u32 Cw = lerpc(mulc(bg_house_t::WALL[variant % 6u], dim), colour, q);
    const u32 Cr = lerpc(mulc(bg_house_t::ROOF[(variant / 8u) % 6u], dim), colour, q);
    const i32 u = base - wall, N = x + width / 2;
    box(W, cv, x, x + width - 1, u, base + 5, Cw);
    box(W, cv, x + width - 2, x + width - 1, u, base + 5, mulc(Cw, 0.86f));
    for (i32 j = 0; j < roof; ++j) {
        const i32 U = (width / 2 + 2) * (roof - j) / roof;
        box(W, cv, N - U, N + U, u - 1 - j, u - 1 - j, j == 0 ? mulc(Cr, 0.8f) : Cr);
    }
    if (layer == 0) return;
    const u32 hv = variant * PL_G;
    if (hash01(hv, 9) < 0.6f)
        box(W, cv, x + 2 * width / 3, x + 2 * width / 3 + 1, u - roof - 2, u - roof + roof / 3, mulc(Cr, 0.75f));
    u32 wc;
    if (nk > BG_NK_HOUSE_LIGHTS)
        wc = hash01(hv, 10) < 0.25f ? mulc(Cw, 0.7f) : 0xFFD36Au;
    else
        wc = lerpc(0x9CC6E8u, colour, 0.3f);
    if (layer == 1) {
        box(W, cv, x + 2, x + 3, u + 2, u + 3, wc);
        box(W, cv, x + width - 4, x + width - 3, u + 2, u + 3, wc);
    } else {
        box(W, cv, x + 2, x + 4, u + 2, u + 4, wc);
        box(W, cv, x + width - 6, x + width - 4, u + 2, u + 4, wc);
    }
    box(W, cv, N - 1, N, layer == 1 ? base - 4 : base - 5, base - 1, mulc(Cr, 0.9f));
}

void bg_conifer_c(pl_world *W, i32 sx, i32 top, f32 T, u32 L, const bg_cover *cv) {
    const i32 n = sat_i32(T);
    if (n > 0) {
        i32 D = n / 3;
        if (D < 3) D = 2;
        const i32 Wmax = (i32)(0.46f * T) + 2;
        const u32 lt = light(L, 0.14f), dk = mulc(L, 0.84f);
        // Row rr lies in third t = min(2, 3 rr / n) and is min(Wt, (rr -
        // t n / 3) Wt / D + 1) wide. Walking the rows down, t moves on where
        // 3 rr reaches (t + 1) n, and the quotient q = (rr - t n / 3) Wt / D
        // is carried along with its remainder instead of divided anew.
        i32 t = 0, Wt = 0;
        i64 q = 0, rem = 0;
        auto enter = [&](i32 rr) {
            Wt = Wmax * (t + 2) / 4;
            if (Wt < 3) Wt = 2;
            const i64 num = (i64)(rr - t * n / 3) * Wt;
            q = num / D;
            rem = num % D;
        };
        enter(0);
        // Canvas rows from rend down are off the canvas or painted over in
        // every column the tree can reach.
        const i64 cdy = W->cam_dy, cw = W->w;
        const i64 rend = std::min<i64>(W->h, hidden_from(W, cv, (i64)sx - Wmax, (i64)sx + Wmax));
        for (i32 rr = 0; rr < n; ++rr) {
            if (rr > 0) {
                if (t < 2 && 3 * (i64)rr >= (i64)(t + 1) * n) {
                    while (t < 2 && 3 * (i64)rr >= (i64)(t + 1) * n) ++t;
                    enter(rr);
                } else {
                    rem += Wt;
                    while (rem >= D) {
                        rem -= D;
                        ++q;
                    }
                }
            }
            const i32 wr = (i32)std::min<i64>(Wt, q + 1);
            const i32 y = top - n + 2 + rr, x0 = sx - wr / 2;
            const i64 r = (i64)y + cdy;
            if (r >= rend) break;
            if (r < 0) continue;
            // The row in the leaf colour, its ends lit and shaded.
            u32 *const row = W->px + r * cw;
            const i64 x1 = (i64)x0 + wr - 1;
            row_span(W, row, x0, x1, L);
            if (wr > 2) {
                if (x0 >= 0 && x0 < cw) row[x0] = lt;
                if (x1 >= 0 && x1 < cw) row[x1] = dk;
            }
        }
    }
    vline(W, cv, sx, top + 1, top + 4, mulc(L, 0.6f));
}

void bg_barn_c(pl_world *W, i32 sx, i32 top, i32 layer, f32 s, f32 nk, u32 col, const bg_cover *cv) {
    if (layer < 0 || layer > 2) return;
    const f32 kk = FARM_K[layer], hz = FARM_HZ[layer], dim = 1.0f - 0.62f * nk;
    auto item = [&](u32 c, f32 f) { return lerpc(mulc(c, dim), col, f); };
    const i32 Sw = FARM_SW[layer];
    const i32 bw = (i32)(22.0f * kk), Bw = bw & ~1;
    const i32 WH = (i32)(12.0f * kk * s), DH = WH * 3 / 4;
    const i32 SH = (i32)(24.0f * kk * s);
    const u32 Wc = item(0xB8452Eu, hz), Rc = item(0x5A3A34u, hz), Tc = item(0xF4EBDDu, hz);
    box(W, cv, sx, sx + Bw - 1, top - WH, top + 5, Wc);
    box(W, cv, sx + Bw - 2, sx + Bw - 1, top - WH, top + 5, mulc(Wc, 0.84f));
    for (i32 j = 0; j < 6; ++j) {
        const i32 a = BARN_A[j];
        if (2 * a >= Bw) break;
        box(W, cv, sx - 1 + a, sx + Bw - a, top - WH - 1 - j, top - WH - 1 - j, j == 0 ? mulc(Rc, 0.9f) : Rc);
    }
    if (layer != 0) {
        const i32 D0 = sx + bw / 2 - Bw / 6, Dw = Bw / 3;
        box(W, cv, D0, D0 + Dw - 1, top - DH, top - 1, Tc);
        box(W, cv, D0 + 1, D0 + Dw - 2, top - DH + 1, top - 1, Wc);
        if (WH > 3) {
            const i32 m = DH < 4 ? 1 : DH - 2;
            for (i32 n = 1; n <= m; ++n) {
                const i32 e = (i32)fdiv((i64)n * (Dw - 3), DH - 2);
                pset(W, D0 + 1 + e, top - DH + n, Tc);
                pset(W, sx + bw / 2 + Bw / 6 - 2 - e, top - DH + n, Tc);
            }
        }
    }
    const u32 Sc = item(0xB9C2CCu, hz);
    const i32 s0 = sx + Bw + 2, s1 = sx + Bw + 1 + Sw;
    box(W, cv, s0, s1, top - SH, top + 5, Sc);
    box(W, cv, s1 - 1, s1, top - SH, top + 5, mulc(Sc, 0.82f));
    const u32 cap = mulc(Sc, 0.9f);
    for (i32 j = 0; j <= Sw / 2; ++j) box(W, cv, s0 + j, s1 - j, top - SH - Sw / 2 + j, top - SH - Sw / 2 + j, cap);
}

u32 bg_blade_colour(i32 layer, f32 nk, u32 col) {
    const f32 hz = FARM_HZ[layer], dim = 1.0f - 0.62f * nk;
    return lerpc(mulc(0xF6F0E4u, dim), col, 0.6f * hz);
}

void bg_turbine_c(pl_world *W, i32 sx, i32 top, i32 layer, f32 s, f32 nk, u32 col, f64 t, i64 plot,
                  const bg_cover *cv, i32 blades) {
    if (layer < 0 || layer > 2) return;
    const f32 kk = FARM_K[layer], hz = FARM_HZ[layer], dim = 1.0f - 0.62f * nk;
    auto item = [&](u32 c, f32 f) { return lerpc(mulc(c, dim), col, f); };
    const i32 TH = (i32)(26.0f * kk * s), BL = (i32)(11.0f * kk);
    const u32 Tw = item(0xE8E0D0u, hz);
    for (i32 rr = 0; rr < TH; ++rr) {
        const i32 wr = (TH - rr) / (TH / 3 + 1);
        hspan(W, cv, sx - 1 - (wr + 1) / 2, sx + 1 - (wr + 1) / 2 + wr, top - rr, Tw);
    }
    const i32 hy = top - TH;
    if (BL >= 2 && blades == BG_BLADE_SQUARE) {
        // Blade pixels lie within BL + 1 of the hub.
        for (i32 y = hy - BL - 1; y <= hy + BL + 1; ++y)
            for (i32 x = sx - BL - 1; x <= sx + BL + 1; ++x) pset(W, x, y, BG_BLADE_MARK);
    } else if (BL >= 2 && blades == BG_BLADES) {
        const u32 bc = bg_blade_colour(layer, nk, col);
        bg_blade_px(t, plot, BL, [&](i32 dx, i32 dy) { pset(W, sx + dx, hy + dy, bc); });
    }
    box(W, cv, sx - 1, sx + 1, hy - 1, hy + 1, mulc(Tw, 0.8f));
}

void bg_items(pl_world *W, const bg_ctx &C, i64 k, i32 style) {
    switch (style) {
        case BG_MEADOW: meadow(W, C, k); break;
        case BG_FOREST: forest(W, C, k); break;
        case BG_CITY: city(W, C, k, (f32)W->t); break;
        case BG_SUBURB: suburb(W, C, k); break;
        case BG_FARM: farm(W, C, k, W->t); break;
        default: break;
    }
}

void bg_crown(pl_world *W, i32 cx, i32 cy, i32 R, u32 base, u32 lit, const u32 *shade) {
    bg_crown_c(W, cx, cy, R, base, lit, shade, nullptr);
}

void bg_house(pl_world *W, i32 x, i32 base, i32 width, i32 wall, i32 roof, f32 nk, u32 variant, i32 layer, u32 colour) {
    bg_house_c(W, x, base, width, wall, roof, nk, variant, layer, colour, nullptr);
}

void bg_conifer(pl_world *W, i32 sx, i32 top, f32 T, u32 L) { bg_conifer_c(W, sx, top, T, L, nullptr); }

void bg_barn(pl_world *W, i32 sx, i32 top, i32 layer, f32 s, f32 nk, u32 col) {
    bg_barn_c(W, sx, top, layer, s, nk, col, nullptr);
}

void bg_turbine(pl_world *W, i32 sx, i32 top, i32 layer, f32 s, f32 nk, u32 col, f64 t, i64 plot) {
    bg_turbine_c(W, sx, top, layer, s, nk, col, t, plot, nullptr, BG_BLADES);
}
