// The sunken ship on the bed of a deep lake: a listing hull with a breach,
// a broken main mast with its crow's nest and torn sail, a fore mast, a
// black flag, a bowsprit, an anchor, gold with a chest, and seaweed. No row
// below the bed row is drawn, so the lower hull looks buried.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/memo_slots.h"
#include "core/pl_sines.h"
#include "underground/board_clip.h"
#include "underground/ug_internal.h"

namespace {

constexpr u32 RAIL = 0x9A7040u, PLANK = 0x7A5632u, PLANK_DARK = 0x654428u, FRAME = 0x3A2616u, HOLE = 0x1A1410u,
              STRIPE = 0x8E3A20u, MOSS = 0x3F7A52u, BARNACLE = 0xCFC9B8u, WINDOW = 0xC8A850u, ROPE = 0xB8AE96u,
              CANVAS = 0xE6DDC4u, HEM = 0xB8AE96u, FLAG = 0x15151Cu, SKULL = 0xF4F4F4u, IRON = 0x4A4F5Cu,
              GOLD_DARK = 0xE0A02Au, GOLD = 0xFFD23Fu, COIN_BRIGHT = 0xFFF59Au, CHEST = 0x8A5A2Bu,
              LID = 0xA06C35u, BAND = 0xFFD23Fu, WEED_A = 0x2FA85Au, WEED_B = 0x1F8A48u;

// A filled ellipse of half-widths A and B centred on (cx, cy), cell by
// cell through the canvas's own px.
template <class Canvas>
void wreck_ell(const Canvas &k, i64 cx, i64 cy, f32 A, f32 B, u32 c) {
    for (i32 j = -(i32)B; j <= (i32)B; ++j) {
        const f32 v = (f32)j / B;
        for (i32 i = -(i32)A; i <= (i32)A; ++i) {
            const f32 u = (f32)i / A;
            if (u * u + v * v <= 1.0f) k.px(cx + i, cy + j, c);
        }
    }
}

// The wreck's canvas: every write is clipped to the canvas and to rows at
// or above the bed row sb; cells under a lake-bed board of nb (if any) are
// left alone.
struct wreck_canvas {
    pl_world *W;
    i64 sb;
    const near_boards *nb = nullptr;
    void px(i64 x, i64 y, u32 c) const {
        if (y <= sb && !(nb && near_hides(*nb, x, y + W->cam_dy))) u_px(W, x, y, c);
    }
    // Columns x0..x1 over rows y0..y1, both inclusive; under the boards,
    // column by column.
    void fill(i64 x0, i64 x1, i64 y0, i64 y1, u32 c) const {
        if (y1 > sb) y1 = sb;
        if (x1 < x0 || y1 < y0) return;
        if (!nb || !near_meets(*nb, x0, y0 + W->cam_dy, x1, y1 + W->cam_dy)) {
            u_rect(W, x0, y0, x1 - x0 + 1, y1 - y0 + 1, c);
            return;
        }
        i32 cut[BOARD_NEAR][2];
        for (i64 x = x0; x <= x1; ++x) {
            const i32 nc = near_col_cuts(*nb, x, cut);
            i64 a = y0;
            for (i32 k = 0; k < nc; ++k) {
                const i64 ca = cut[k][0] - W->cam_dy, cb = cut[k][1] - W->cam_dy;
                if (cb <= a || ca > y1) continue;
                if (ca > a) u_rect(W, x, a, 1, ca - a, c);
                a = cb;
            }
            if (a <= y1) u_rect(W, x, a, 1, y1 - a + 1, c);
        }
    }
    void ell(i64 cx, i64 cy, f32 A, f32 B, u32 c) const { wreck_ell(*this, cx, cy, A, B, c); }
    // The columns and rows of the canvas (rows before cam_dy), for the
    // hull's pixels, which are stored there unclipped.
    i64 col_lo() const { return 0; }
    i64 col_hi() const { return (i64)W->w - 1; }
    i64 row_lo() const { return -(i64)W->cam_dy; }
    i64 row_hi() const { return (i64)W->h - 1 - W->cam_dy; }
    void raw(i64 x, i64 y, u32 c) const { W->px[(y + W->cam_dy) * W->w + x] = c; }
};

// The hull's column o (-46 stern .. 46 bow): its top row E and bottom row N
// (exclusive) for the reference row hb.
struct hull_col {
    i64 E, N;
    i32 Ht;
};
hull_col hull_at(i32 o, i64 hb) {
    const f32 a = (f32)o / 46.0f;
    const i32 T = (i32)((f32)(o + 46) * 0.13f);
    const f32 aa = std::fabs(a);
    const i32 K = (i32)(9.0f * aa * aa * aa);
    f32 L = 9.0f * (1.0f - a * a) + 13.0f;
    if (a < -0.5f) L += (-0.5f - a) * 26.0f;
    if (a > 0.6f) L += (a - 0.6f) * 16.0f;
    hull_col h;
    h.Ht = (i32)L;
    h.N = hb + 2 - T - K;
    h.E = h.N - h.Ht;
    return h;
}

enum : i32 { K_RAIL, K_PLANK, K_FRAME, K_PLANK_DARK, K_STRIPE, K_HOLE, K_N };
constexpr u32 WOOD[K_N] = {RAIL, PLANK, FRAME, PLANK_DARK, STRIPE, HOLE};

// The moss tints of the few plank colours.
struct wood_moss {
    u32 m55[K_N], m50[K_N];
};
wood_moss make_moss() {
    wood_moss m;
    for (i32 i = 0; i < K_N; ++i) {
        m.m55[i] = lerpc(WOOD[i], MOSS, 0.55f);
        m.m50[i] = lerpc(WOOD[i], MOSS, 0.5f);
    }
    return m;
}

// The hull's colour at column o, row r below its top (world row `row`) for
// the breach column offset k and the wreck's mixer H.
u32 hull_px(i32 o, i32 r, const hull_col &hc, i64 row, i32 k, u32 H, const wood_moss &M) {
    i32 c;
    if (r == 0) c = K_RAIL;
    else if (r == 1) c = K_PLANK;
    else if ((o + 60) % 9 == 0) c = K_FRAME;
    else c = ((r / 3) & 1) ? K_PLANK : K_PLANK_DARK;
    if (r >= hc.Ht - 2) c = K_FRAME;
    if (r == 11 && o >= -43 && o <= 43) c = K_STRIPE;
    if (o >= k - 16 && o <= k - 3 && r >= 5 && row < hc.N - 3) {
        if (o == k - 16 || o == k - 3) return FRAME;
        if (o == k - 12 || o == k - 8 || o == k - 4) return PLANK_DARK;
        return HOLE;
    }
    const u32 p = u_raw(H, (u32)(7 * row + 31 * (i64)o));
    if (r <= 2 && (p & 3u) != 0) return M.m55[c];
    if (r >= 4 && p % 53u == 0) return M.m50[c];
    if (r >= 7 && p % 41u == 0) return BARNACLE;
    return WOOD[c];
}

// ---- The wreck's parts --------------------------------------------------
// Each part draws on a canvas C (the world's, or a kept picture of the
// fixed parts); x is the wreck's column, hb its reference row, sb the bed
// row, H its mixer, k the breach's column offset and g the gold heap's
// column.

// 1. Hull, stern to bow, each column with its extras, over the columns and
// rows of C. Everything a column paints lies in that column.
template <class CV>
void part_hull(const CV &C, i64 x, i64 hb, i64 sb, i32 k, u32 H) {
    static const wood_moss MOSSY = make_moss();
    const i64 rlo = C.row_lo(), rhi = sb < C.row_hi() ? sb : C.row_hi();
    for (i32 o = -46; o <= 46; ++o) {
        const i64 col = x + o;
        if (col < C.col_lo() || col > C.col_hi()) continue;
        const hull_col hc = hull_at(o, hb);
        // Rows r0..r1 lie on the canvas and at or above the bed row.
        const i64 r0 = rlo - hc.E > 0 ? rlo - hc.E : 0;
        const i64 r1 = rhi - hc.E < (i64)hc.Ht - 1 ? rhi - hc.E : (i64)hc.Ht - 1;
        for (i64 r = r0; r <= r1; ++r) C.raw(col, hc.E + r, hull_px(o, (i32)r, hc, hc.E + r, k, H, MOSSY));
        if (o % 6 == 0 && o >= -24 && o <= 36 && (u_raw(H, (u32)((i64)o + 300)) & 3u) != 0)
            C.fill(col, col, hc.E - 3, hc.E - 1, FRAME);
        if (o == -16 || o == -2 || o == 12 || o == 26) {
            C.px(col, hc.E + 6, FRAME);
            C.fill(col, col, hc.E + 7, hc.E + 8, HOLE);
        }
        if ((o >= -42 && o <= -40) || (o >= -37 && o <= -35)) C.fill(col, col, hc.E + 6, hc.E + 9, WINDOW);
    }
}

// 2. Bowsprit, 3. its rope, 4. the main mast with its broken top, 5. the
// crow's nest and 6. the yard.
template <class CV>
void part_rigging(const CV &C, i64 x, i64 hb) {
    for (i32 e = 0; e <= 13; ++e) C.px(x + 46 + e, hb - 37 - e / 2, (e & 1) ? FRAME : PLANK);
    constexpr i32 ROPE_PTS[9][2] = {{50, 34}, {51, 34}, {52, 35}, {53, 35}, {54, 36},
                                    {55, 36}, {56, 37}, {57, 37}, {58, 38}};
    for (const auto &p : ROPE_PTS) C.px(x + p[0], hb - p[1], ROPE);
    C.fill(x - 8, x - 6, hb - 59, hb - 23, PLANK);
    C.fill(x - 8, x - 8, hb - 59, hb - 23, RAIL);
    C.fill(x - 6, x - 6, hb - 59, hb - 23, FRAME);
    C.px(x - 9, hb - 59, FRAME);
    C.px(x - 5, hb - 60, PLANK_DARK);
    C.px(x - 7, hb - 61, FRAME);
    C.fill(x - 12, x - 2, hb - 51, hb - 50, RAIL);
    C.fill(x - 12, x - 12, hb - 54, hb - 52, FRAME);
    C.fill(x - 2, x - 2, hb - 54, hb - 52, FRAME);
    for (i32 i = -15; i <= 16; ++i) C.px(x - 7 + i, hb - 44 + i / 9, i % 7 == 0 ? FRAME : PLANK);
}

// mixc(d, c, 225).
inline u32 mix225(u32 d, u32 c) {
#if defined(__SSE2__)
    // The channels in 32-bit lanes: (c - d) * 225 needs more than 16 bits,
    // so it is taken with madd against (225, 0) pairs.
    const __m128i z = _mm_setzero_si128();
    const __m128i dv = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128((i32)d), z), z);
    const __m128i cv = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128((i32)c), z), z);
    const __m128i prod = _mm_madd_epi16(_mm_sub_epi32(cv, dv), _mm_set1_epi32(225));
    const __m128i v = _mm_add_epi32(dv, _mm_srai_epi32(prod, 8));
    const __m128i px = _mm_packus_epi16(_mm_packs_epi32(v, z), z);
    return (u32)_mm_cvtsi128_si32(px) & 0x00FFFFFFu;
#else
    return mixc(d, c, 225);
#endif
}

// 7. Torn sail, swaying column by column within columns x - 21 .. x + 8
// and rows hb - 44 .. hb - 31. Each column is one run of rows from
// hb - 43 + m/9 down, blended at 225 but for the cells with
// (7m + 3K) % 11 == 0; only its rows on the canvas and at or above the bed
// row are visited.
void part_sail(const wreck_canvas &C, i64 x, i64 hb, u32 H, f32 t) {
    pl_world *W = C.W;
    const i64 w = W->w;
    const i64 ylo = -(i64)W->cam_dy, yhi = C.sb < (i64)W->h - 1 - W->cam_dy ? C.sb : (i64)W->h - 1 - W->cam_dy;
    // The columns' sways, floor(1.4 sin(0.35 m + 1.4 t) + 0.5), worked out
    // together for the columns near the canvas.
    f32 arg[28], amp[28];
    i32 sway[28];
    for (i32 m = -13; m <= 14; ++m) {
        arg[m + 13] = 0.35f * (f32)m + 1.4f * t;
        amp[m + 13] = 1.4f;
    }
    i32 m0 = -13, m1 = 14;
    while (m0 <= 14 && (x - 7 + m0 + 1 < 0 || x - 7 + m0 - 1 >= w)) ++m0;
    while (m1 >= m0 && (x - 7 + m1 + 1 < 0 || x - 7 + m1 - 1 >= w)) --m1;
    if (m0 > m1) return;
    sine_floors(arg + (m0 + 13), amp + (m0 + 13), sway + (m0 + 13), m1 - m0 + 1);
    for (i32 m = m0; m <= m1; ++m) {
        const u32 pm = u_raw(H, (u32)(m + 99));
        const i32 I = (5 * (m < 0 ? -m : m)) / 12 + (i32)(pm & 3u);
        const i32 n = 12 - I;
        if (n <= 0) continue;
        const i32 s = sway[m + 13];
        const i64 cx = x - 7 + m + s, y0 = hb - 43 + m / 9;
        if (cx < 0 || cx >= w) continue;
        // Cells K = k0 .. k1 land on canvas rows at or above the bed row.
        const i64 k0 = ylo - y0 > 0 ? ylo - y0 : 0, k1 = yhi - y0 < (i64)n - 1 ? yhi - y0 : (i64)n - 1;
        if (k0 > k1) continue;
        // The rows under a lake-bed board are left alone: the cells are
        // blended in runs K = ka .. kb - 1 between the cuts.
        i32 cut[BOARD_NEAR][2];
        const i32 nc = C.nb ? near_col_cuts(*C.nb, cx, cut) : 0;
        for (i32 j = 0; j <= nc; ++j) {
            i64 ka = j == 0 ? k0 : cut[j - 1][1] - W->cam_dy - y0;
            i64 kb = j == nc ? k1 + 1 : cut[j][0] - W->cam_dy - y0;
            if (ka < k0) ka = k0;
            if (kb > k1 + 1) kb = k1 + 1;
            if (ka >= kb) continue;
            u32 *p = W->px + (y0 + ka + W->cam_dy) * w + cx;
            // (7m + 3K) mod 11, which is 0 just where the remainder is.
            i32 r = (i32)(((7 * m + 3 * ka) % 11 + 11) % 11);
            for (i64 K = ka; K < kb; ++K, p += w) {
                if (r != 0) *p = mix225(*p, K > 9 - I ? HEM : CANVAS);
                r += 3;
                if (r >= 11) r -= 11;
            }
        }
    }
}

// 8. Fore mast, and the flag's pole.
template <class CV>
void part_fore(const CV &C, i64 x, i64 hb) {
    C.fill(x + 21, x + 23, hb - 36, hb - 25, PLANK);
    C.fill(x + 21, x + 21, hb - 36, hb - 25, RAIL);
    C.px(x + 22, hb - 37, FRAME);
    C.px(x + 24, hb - 36, FRAME);
    C.fill(x - 5, x - 5, hb - 66, hb - 59, FRAME);
}

// 9. Flag (columns x - 4 .. x + 5, rows hb - 66 .. hb - 60); its pattern
// inverts with the parity of the flutter. Then the skull over it.
void part_flag(const wreck_canvas &C, i64 x, i64 hb, f32 t) {
    const i32 f = (i32)std::floor(0.8f * std::sin(2.2f * t) + 0.5f);
    for (i32 j = 0; j <= 9; ++j) {
        const i32 d = (((171 * j) >> 9) & 1) ^ (f & 1);
        C.fill(x - 4 + j, x - 4 + j, hb - 66 + d, hb - 61 + d, FLAG);
    }
    constexpr i32 SKULL_PTS[8][2] = {{-1, 65}, {0, 65}, {-1, 64}, {0, 64}, {-1, 63}, {0, 63}, {-2, 62}, {1, 62}};
    for (const auto &p : SKULL_PTS) C.px(x + p[0], hb - p[1], SKULL);
}

// 10. Anchor by the bow (columns x + 48 .. x + 56, rows sb - 13 .. sb - 3),
// 11. the gold heap and 12. its coins (rows sb - 4 .. sb).
template <class CV>
void part_gold(const CV &C, i64 x, i64 sb, i64 g, u32 H) {
    C.fill(x + 52, x + 52, sb - 13, sb - 3, IRON);
    C.fill(x + 50, x + 54, sb - 13, sb - 13, IRON);
    for (i32 j = 0; j <= 8; ++j) {
        const i32 e = (j > 4 ? j - 4 : 4 - j) - 2;
        C.px(x + 48 + j, sb - 3 - (e > 0 ? e : 0), IRON);
    }
    C.ell(g, sb - 1, 8.0f, 3.0f, GOLD_DARK);
    C.ell(g - 1, sb - 3, 5.0f, 2.0f, GOLD);
    for (i32 c = 0; c <= 8; ++c) {
        const u32 Cc = cell_hash(H, 700 + c);
        C.px(g - 8 + (i32)(16.0f * hash01(Cc, 0)), sb - 4 + (i32)(4.0f * hash01(Cc, 1)),
             hash01(Cc, 2) < 0.4f ? COIN_BRIGHT : GOLD);
    }
}

// 13. Twinkle over the heap (columns g .. g + 2, rows sb - 7 .. sb - 5).
void part_twinkle(const wreck_canvas &C, i64 sb, i64 g, u32 H, f32 t) {
    if (std::sin(2.4f * t + 6.0f * hash01(H, 5)) > 0.55f) {
        C.px(g + 1, sb - 5, 0xFFFFFFu);
        C.px(g, sb - 6, 0xFFFFFFu);
        C.px(g + 2, sb - 6, 0xFFFFFFu);
        C.px(g + 1, sb - 7, 0xFFFFFFu);
    }
}

// 14. Chest (columns g + 9 .. g + 15, rows sb - 6 .. sb - 2).
template <class CV>
void part_chest(const CV &C, i64 sb, i64 g) {
    C.fill(g + 9, g + 15, sb - 6, sb - 2, CHEST);
    C.fill(g + 9, g + 15, sb - 6, sb - 6, LID);
    C.fill(g + 9, g + 15, sb - 4, sb - 4, BAND);
}

// 15. Seaweed rising from the stern deck: segment 0 sits on the row above
// the hull's top row at the strand's column.
void part_weed(const wreck_canvas &C, i64 x, i64 hb, i64 sb, u32 H, f32 t) {
    pl_world *W = C.W;
    for (i32 s = 0; s < 3; ++s) {
        const i32 o = -44 + 4 * s;
        const i64 bx = x + o;
        const i64 base = hull_at(o, hb).E - 1;
        const i32 segs = (i32)(8.0f * hash01(H, (u32)(10 + s))) + 8;
        // A strand sways at most one column either way of bx .. bx + 1.
        if (bx + 2 < 0 || bx - 1 >= W->w) continue;
        // Segments off the canvas rows or below the bed row paint nothing;
        // the others' sways, floor(sin(0.3 w + 1.2 t + s) (0.4 + 0.05 w) + 0.5),
        // are worked out together (at most 15 segments).
        f32 arg[16], amp[16];
        i32 sway[16], ws[16];
        i32 ns = 0;
        for (i32 w = 0; w < segs; ++w) {
            const i64 y = base - w;
            if (y > sb || y + W->cam_dy < 0 || y + W->cam_dy >= W->h) continue;
            arg[ns] = 0.3f * (f32)w + 1.2f * t + (f32)s;
            amp[ns] = 0.4f + 0.05f * (f32)w;
            ws[ns++] = w;
        }
        sine_floors(arg, amp, sway, ns);
        for (i32 q = 0; q < ns; ++q) {
            const i32 w = ws[q], d = sway[q];
            const u32 c = w % 5 < 2 ? WEED_A : WEED_B;
            C.px(bx + d, base - w, c);
            C.px(bx + d + 1, base - w, c);
        }
    }
}

// ---- The kept picture of the fixed parts ---------------------------------
// Hull, rigging, fore mast, anchor, gold and chest depend only on the
// wreck's mixer, its reference row and its bed row (world rows), not on
// the clock or the camera. The last few wrecks keep them between frames as
// a stamp of columns x - 46 .. x + 59 and rows hb - 66 .. hb. With the bed row at most 24 rows above
// hb (every sink the lake uses) none of those parts meets the moving ones
// drawn between them (sail, flag and skull, twinkle), so the picture goes
// first and the moving parts over it. A slot is used by one caller at a
// time; a caller that finds none free draws directly.
constexpr i32 KEPT_X0 = -46, KEPT_COLS = 106, KEPT_UP = 66, KEPT_ROWS = 67, KEPT_SLOTS = 6, KEPT_SINK = 24;
struct wreck_memo {
    std::atomic<bool> busy{false};
    bool valid = false;
    u32 H = 0;
    i64 hb = 0, sb = 0;
    u32 used = 0;  // when last handed out, for replacing the stalest
    // Row r's runs of painted cells: run_at[r] .. run_at[r + 1] - 1 of
    // run_q (first cell) and run_n (cells); their cells lie one after the
    // other from cell_at[r] of the packed cells.
    i16 run_at[KEPT_ROWS + 1];
    i16 cell_at[KEPT_ROWS];
    uint8_t run_q[KEPT_ROWS * (KEPT_COLS / 2 + 1)], run_n[KEPT_ROWS * (KEPT_COLS / 2 + 1)];
    // The picture while it is painted; then its painted cells packed from
    // the front, row by row and run by run (about two fifths of the
    // rectangle, so a frame reads that much less).
    u32 c[KEPT_ROWS][KEPT_COLS];
};
wreck_memo KEPT[KEPT_SLOTS];
std::atomic<u32> KEPT_TICK{0};

// The kept picture as a canvas: the wreck's column 0 and row hb - 66 at its
// cell (0 - KEPT_X0, 0); every write at or above the bed row.
struct kept_canvas {
    wreck_memo *m;
    i64 x, hb, sb;
    i64 col_lo() const { return x + KEPT_X0; }
    i64 col_hi() const { return x + KEPT_X0 + KEPT_COLS - 1; }
    i64 row_lo() const { return hb - KEPT_UP; }
    i64 row_hi() const { return hb - KEPT_UP + KEPT_ROWS - 1; }
    void raw(i64 cx, i64 cy, u32 c) const { m->c[cy - row_lo()][cx - col_lo()] = c; }
    void px(i64 cx, i64 cy, u32 c) const {
        if (cy <= sb && cx >= col_lo() && cx <= col_hi() && cy >= row_lo() && cy <= row_hi()) raw(cx, cy, c);
    }
    void fill(i64 x0, i64 x1, i64 y0, i64 y1, u32 c) const {
        for (i64 cy = y0; cy <= y1; ++cy)
            for (i64 cx = x0; cx <= x1; ++cx) px(cx, cy, c);
    }
    void ell(i64 cx, i64 cy, f32 A, f32 B, u32 c) const { wreck_ell(*this, cx, cy, A, B, c); }
};

// A slot holding the fixed parts of (H, hb, sb), filled if need be and held
// for the caller (busy = false gives it back); nullptr when every slot is
// in use.
wreck_memo *kept_acquire(u32 H, i64 hb, i64 sb, i32 k, i64 g_off) {
    bool hit;
    u32 now;
    wreck_memo *slot = memo_take(
        KEPT, KEPT_TICK, [&](const wreck_memo &m) { return m.H == H && m.hb == hb && m.sb == sb; }, &hit, &now);
    if (!slot || hit) return slot;
    wreck_memo &m = *slot;
    for (auto &row : m.c)
        for (u32 &c : row) c = U_STAMP_NONE;
    // Drawn at column 0: the picture holds columns KEPT_X0 .. from there.
    const kept_canvas C{&m, 0, hb, sb};
    part_hull(C, 0, hb, sb, k, H);
    part_rigging(C, 0, hb);
    part_fore(C, 0, hb);
    part_gold(C, 0, sb, g_off, H);
    part_chest(C, sb, g_off);
    i32 nrun = 0;
    for (i32 r = 0; r < KEPT_ROWS; ++r) {
        m.run_at[r] = (i16)nrun;
        for (i32 q = 0; q < KEPT_COLS;) {
            if (m.c[r][q] == U_STAMP_NONE) {
                ++q;
                continue;
            }
            i32 e = q;
            while (e + 1 < KEPT_COLS && m.c[r][e + 1] != U_STAMP_NONE) ++e;
            m.run_q[nrun] = (uint8_t)q;
            m.run_n[nrun] = (uint8_t)(e - q + 1);
            ++nrun;
            q = e + 1;
        }
    }
    m.run_at[KEPT_ROWS] = (i16)nrun;
    // Pack the runs' cells to the front (a cell never moves back).
    u32 *const flat = &m.c[0][0];
    i32 at = 0;
    for (i32 r = 0; r < KEPT_ROWS; ++r) {
        m.cell_at[r] = (i16)at;
        for (i32 k = m.run_at[r]; k < m.run_at[r + 1]; ++k) {
            std::memmove(flat + at, &m.c[r][m.run_q[k]], sizeof(u32) * m.run_n[k]);
            at += m.run_n[k];
        }
    }
    m.H = H;
    m.hb = hb;
    m.sb = sb;
    m.used = now;
    m.valid = true;
    return &m;
}

// The kept stamp onto the canvas, run by run, with the wreck's column at x
// and its reference row at hb; the columns of a row under a lake-bed board
// of nb are left alone.
void kept_put(pl_world *W, const wreck_memo &m, i64 x, i64 hb, const near_boards &nb) {
    const i64 w = W->w, top = hb - KEPT_UP, left = x + KEPT_X0;
    const i64 y0 = -(i64)W->cam_dy > top ? -(i64)W->cam_dy : top;
    const i64 y1 = (i64)W->h - 1 - W->cam_dy < top + KEPT_ROWS - 1 ? (i64)W->h - 1 - W->cam_dy : top + KEPT_ROWS - 1;
    // The picture's columns on the canvas.
    const i64 c0 = left > 0 ? left : 0, c1 = left + KEPT_COLS < w ? left + KEPT_COLS : w;
    i32 cut[BOARD_NEAR][2];
    const u32 *const flat = &m.c[0][0];
    for (i64 row = y0; row <= y1; ++row) {
        const i32 r = (i32)(row - top);
        u32 *dst = W->px + (row + W->cam_dy) * w;
        i32 nc = nb.n ? near_row_cuts(nb, row + W->cam_dy, cut) : 0;
        // The row's columns lo .. hi - 1: a board reaching past the
        // picture's left or right side narrows them, one in the middle cuts
        // the runs.
        i64 lo = c0, hi = c1;
        if (nc == 1 && cut[0][0] <= lo) {
            if (cut[0][1] > lo) lo = cut[0][1];
            nc = 0;
        } else if (nc == 1 && cut[0][1] >= hi) {
            if (cut[0][0] < hi) hi = cut[0][0];
            nc = 0;
        }
        if (lo >= hi) continue;  // the whole row under a board
        const u32 *src = flat + m.cell_at[r];  // the run's first cell
        for (i32 k = m.run_at[r]; k < m.run_at[r + 1]; src += m.run_n[k], ++k) {
            // Canvas columns a..b of the run's.
            const i64 a0 = left + m.run_q[k];
            i64 a = a0, b = a0 + m.run_n[k] - 1;
            if (a < lo) a = lo;
            if (b > hi - 1) b = hi - 1;
            if (a > b) continue;
            if (nc == 0)
                std::memcpy(dst + a, src + (a - a0), (size_t)(b - a + 1) * sizeof(u32));
            else
                copy_uncut(dst + a, src + (a - a0), a, b - a + 1, cut, nc);
        }
    }
}

// Whether any of the wreck can reach the canvas: nothing reaches beyond
// columns x - 46 .. x + 59, nor beyond rows hb - 66 (the flag's top) .. sb.
bool wreck_seen(const pl_world *W, i64 x, i64 hb, i64 sb) {
    if (x + 60 < 0 || x - 47 >= W->w) return false;
    return !(sb + W->cam_dy < 0 || hb - 66 + W->cam_dy >= W->h);
}

}  // namespace

void u_wreck_direct(pl_world *W, i32 x_, i32 sb_, i32 sink, u32 v, f32 t) {
    const i64 x = x_, sb = sb_, hb = sb + sink;
    if (!wreck_seen(W, x, hb, sb)) return;
    const wreck_canvas C{W, sb};
    const u32 H = v * PL_G;
    const i32 k = (i32)(12.0f * hash01(H, 1));
    const i64 g = x + k - 14;
    part_hull(C, x, hb, sb, k, H);
    part_rigging(C, x, hb);
    part_sail(C, x, hb, H, t);
    part_fore(C, x, hb);
    part_flag(C, x, hb, t);
    part_gold(C, x, sb, g, H);
    part_twinkle(C, sb, g, H, t);
    part_chest(C, sb, g);
    part_weed(C, x, hb, sb, H, t);
}

void dv_wreck(pl_world *W, i32 x_, i32 sb_, i32 sink, u32 v, f32 t) {
    const i64 x = x_, sb = sb_, hb = sb + sink;
    if (!wreck_seen(W, x, hb, sb)) return;
    const u32 H = v * PL_G;
    const i32 k = (i32)(12.0f * hash01(H, 1));
    wreck_memo *m = sink >= 0 && sink <= KEPT_SINK ? kept_acquire(H, hb, sb, k, k - 14) : nullptr;
    if (!m) {
        u_wreck_direct(W, x_, sb_, sink, v, t);
        return;
    }
    // The lake-bed boards over the wreck's box (wreck_seen's).
    const near_boards nb = boards_near(frame_boards(W), x - 46, hb - 66 + W->cam_dy, x + 60, sb + 1 + W->cam_dy);
    kept_put(W, *m, x, hb, nb);
    m->busy.store(false, std::memory_order_release);
    const wreck_canvas C{W, sb, nb.n ? &nb : nullptr};
    const i64 g = x + k - 14;
    part_sail(C, x, hb, H, t);
    part_flag(C, x, hb, t);
    part_twinkle(C, sb, g, H, t);
    part_weed(C, x, hb, sb, H, t);
}
