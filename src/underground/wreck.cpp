// The sunken ship on the bed of a deep lake: a listing hull with a breach,
// a broken main mast with its crow's nest and torn sail, a fore mast, a
// black flag, a bowsprit, an anchor, gold with a chest, and seaweed. No row
// below the bed row is drawn, so the lower hull looks buried.
#include <atomic>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/memo_slots.h"
#include "underground/ug_internal.h"

namespace {

constexpr u32 RAIL = 0x9A7040u, PLANK = 0x7A5632u, PLANK_DARK = 0x654428u, FRAME = 0x3A2616u, HOLE = 0x1A1410u,
              STRIPE = 0x8E3A20u, MOSS = 0x3F7A52u, BARNACLE = 0xCFC9B8u, WINDOW = 0xC8A850u, ROPE = 0xB8AE96u,
              CANVAS = 0xE6DDC4u, HEM = 0xB8AE96u, FLAG = 0x15151Cu, SKULL = 0xF4F4F4u, IRON = 0x4A4F5Cu,
              GOLD_DARK = 0xE0A02Au, GOLD = 0xFFD23Fu, COIN_BRIGHT = 0xFFF59Au, CHEST = 0x8A5A2Bu,
              LID = 0xA06C35u, BAND = 0xFFD23Fu, WEED_A = 0x2FA85Au, WEED_B = 0x1F8A48u;

// The wreck's canvas: every write is clipped to the canvas and to rows at
// or above the bed row sb.
struct wreck_canvas {
    pl_world *W;
    i64 sb;
    void px(i64 x, i64 y, u32 c) const {
        if (y <= sb) u_px(W, x, y, c);
    }
    void blend(i64 x, i64 y, u32 c, i32 a) const {
        if (y <= sb) u_blend(W, x, y, c, a);
    }
    // Columns x0..x1 over rows y0..y1, both inclusive.
    void fill(i64 x0, i64 x1, i64 y0, i64 y1, u32 c) const {
        if (y1 > sb) y1 = sb;
        if (x1 >= x0 && y1 >= y0) u_rect(W, x0, y0, x1 - x0 + 1, y1 - y0 + 1, c);
    }
    void ell(i64 cx, i64 cy, f32 A, f32 B, u32 c) const {
        for (i32 j = -(i32)B; j <= (i32)B; ++j) {
            const f32 v = (f32)j / B;
            for (i32 i = -(i32)A; i <= (i32)A; ++i) {
                const f32 u = (f32)i / A;
                if (u * u + v * v <= 1.0f) px(cx + i, cy + j, c);
            }
        }
    }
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

// The hull's colours depend only on the wreck's mixer and its reference
// row (in world rows), not on the clock or the camera, so the hulls of the
// last few wrecks are kept between frames, row by row from hb - HULL_UP:
// the hull lies within rows hb - 44 .. hb + 1. A slot is used by one caller
// at a time; a caller that finds none free works its pixels out directly.
constexpr i32 HULL_COLS = 93, HULL_UP = 46, HULL_SPAN = 48, HULL_SLOTS = 8;
constexpr u32 HULL_NONE = 0xFF000000u;  // no hull in that cell
struct hull_memo {
    std::atomic<bool> busy{false};
    bool valid = false;
    u32 H = 0;
    i64 hb = 0;
    u32 used = 0;  // when last handed out, for replacing the stalest
    u32 c[HULL_SPAN][HULL_COLS];
};
hull_memo HULLS[HULL_SLOTS];
std::atomic<u32> HULL_TICK{0};

// A slot holding the hull of (H, hb), filled if need be and held for the
// caller (hull_release gives it back); nullptr when every slot is in use.
hull_memo *hull_acquire(u32 H, i64 hb, i32 k, const wood_moss &M) {
    bool hit;
    u32 now;
    hull_memo *slot =
        memo_take(HULLS, HULL_TICK, [&](const hull_memo &m) { return m.H == H && m.hb == hb; }, &hit, &now);
    if (!slot || hit) return slot;
    hull_memo &m = *slot;
    for (auto &row : m.c)
        for (u32 &c : row) c = HULL_NONE;
    for (i32 o = -46; o <= 46; ++o) {
        const hull_col hc = hull_at(o, hb);
        const i64 top = hc.E - hb + HULL_UP;
        if (top < 0 || top + hc.Ht > HULL_SPAN) {
            m.busy.store(false, std::memory_order_release);
            return nullptr;
        }
        for (i32 r = 0; r < hc.Ht; ++r) m.c[top + r][o + 46] = hull_px(o, r, hc, hc.E + r, k, H, M);
    }
    m.H = H;
    m.hb = hb;
    m.used = now;
    m.valid = true;
    return &m;
}

void hull_release(hull_memo *m) {
    if (m) m->busy.store(false, std::memory_order_release);
}

}  // namespace

void dv_wreck(pl_world *W, i32 x_, i32 sb_, i32 sink, u32 v, f32 t) {
    const i64 x = x_, sb = sb_, hb = sb + sink;
    // Nothing of the wreck reaches beyond columns x - 46 .. x + 59.
    if (x + 60 < 0 || x - 47 >= W->w) return;
    // Nor beyond rows hb - 66 (the flag's top) .. sb.
    if (sb + W->cam_dy < 0 || hb - 66 + W->cam_dy >= W->h) return;
    const wreck_canvas C{W, sb};
    const u32 H = v * PL_G;
    auto u = [H](u32 n) { return hash01(H, n); };
    auto q = [H](i64 i) { return u_raw(H, (u32)i); };
    const i32 k = (i32)(12.0f * u(1));
    const i64 g = x + k - 14;

    // 1. Hull, stern to bow, each column with its extras. Everything a
    // column paints lies in that column, so columns off the canvas are
    // skipped whole, only the hull rows that can land are visited, and a
    // kept hull is copied row by row before the columns' extras.
    static const wood_moss MOSSY = make_moss();
    hull_memo *memo = hull_acquire(H, hb, k, MOSSY);
    const i64 rlo = -(i64)W->cam_dy, rhi = (sb < (i64)W->h - 1 - W->cam_dy ? sb : (i64)W->h - 1 - W->cam_dy);
    const i32 w = W->w;
    if (memo) {
        // Kept rows, left to right over the columns on the canvas.
        const i64 o_lo = -x > -46 ? -x : -46, o_hi = (i64)w - 1 - x < 46 ? (i64)w - 1 - x : 46;
        const i64 y0 = rlo > hb - HULL_UP ? rlo : hb - HULL_UP;
        const i64 y1 = rhi < hb - HULL_UP + HULL_SPAN - 1 ? rhi : hb - HULL_UP + HULL_SPAN - 1;
        for (i64 row = y0; row <= y1 && o_lo <= o_hi; ++row) {
            const u32 *src = memo->c[row - hb + HULL_UP] + (o_lo + 46);
            u32 *dst = W->px + (row + W->cam_dy) * w + (x + o_lo);
            const i64 n = o_hi - o_lo + 1;
            i64 i = 0;
#if defined(__SSE2__)
            const __m128i none = _mm_set1_epi32((i32)HULL_NONE);
            for (; i + 4 <= n; i += 4) {
                const __m128i c = _mm_loadu_si128((const __m128i *)(src + i));
                const __m128i d = _mm_loadu_si128((const __m128i *)(dst + i));
                const __m128i off = _mm_cmpeq_epi32(c, none);
                _mm_storeu_si128((__m128i *)(dst + i), _mm_or_si128(_mm_and_si128(off, d), _mm_andnot_si128(off, c)));
            }
#endif
            for (; i < n; ++i)
                if (src[i] != HULL_NONE) dst[i] = src[i];
        }
        hull_release(memo);
    }
    for (i32 o = -46; o <= 46; ++o) {
        const i64 col = x + o;
        if (col < 0 || col >= w) continue;
        const hull_col hc = hull_at(o, hb);
        if (!memo) {
            // Rows r0..r1 lie on the canvas and at or above the bed row.
            const i64 r0 = rlo - hc.E > 0 ? rlo - hc.E : 0;
            const i64 r1 = rhi - hc.E < (i64)hc.Ht - 1 ? rhi - hc.E : (i64)hc.Ht - 1;
            if (r0 <= r1) {
                u32 *dst = W->px + (hc.E + r0 + W->cam_dy) * w + col;
                for (i64 r = r0; r <= r1; ++r, dst += w) *dst = hull_px(o, (i32)r, hc, hc.E + r, k, H, MOSSY);
            }
        }
        if (o % 6 == 0 && o >= -24 && o <= 36 && (q((i64)o + 300) & 3u) != 0) C.fill(col, col, hc.E - 3, hc.E - 1, FRAME);
        if (o == -16 || o == -2 || o == 12 || o == 26) {
            C.px(col, hc.E + 6, FRAME);
            C.fill(col, col, hc.E + 7, hc.E + 8, HOLE);
        }
        if ((o >= -42 && o <= -40) || (o >= -37 && o <= -35)) C.fill(col, col, hc.E + 6, hc.E + 9, WINDOW);
    }

    // 2. Bowsprit and 3. its rope.
    for (i32 e = 0; e <= 13; ++e) C.px(x + 46 + e, hb - 37 - e / 2, (e & 1) ? FRAME : PLANK);
    constexpr i32 ROPE_PTS[9][2] = {{50, 34}, {51, 34}, {52, 35}, {53, 35}, {54, 36},
                                    {55, 36}, {56, 37}, {57, 37}, {58, 38}};
    for (const auto &p : ROPE_PTS) C.px(x + p[0], hb - p[1], ROPE);

    // 4. Main mast with its broken top.
    C.fill(x - 8, x - 6, hb - 59, hb - 23, PLANK);
    C.fill(x - 8, x - 8, hb - 59, hb - 23, RAIL);
    C.fill(x - 6, x - 6, hb - 59, hb - 23, FRAME);
    C.px(x - 9, hb - 59, FRAME);
    C.px(x - 5, hb - 60, PLANK_DARK);
    C.px(x - 7, hb - 61, FRAME);

    // 5. Crow's nest.
    C.fill(x - 12, x - 2, hb - 51, hb - 50, RAIL);
    C.fill(x - 12, x - 12, hb - 54, hb - 52, FRAME);
    C.fill(x - 2, x - 2, hb - 54, hb - 52, FRAME);

    // 6. Yard.
    for (i32 i = -15; i <= 16; ++i) C.px(x - 7 + i, hb - 44 + i / 9, i % 7 == 0 ? FRAME : PLANK);

    // 7. Torn sail, swaying column by column.
    for (i32 m = -13; m <= 14; ++m) {
        // The sway moves a column at most one either way.
        if (x - 7 + m + 1 < 0 || x - 7 + m - 1 >= W->w) continue;
        const u32 pm = q(m + 99);
        const i32 I = (5 * (m < 0 ? -m : m)) / 12 + (i32)(pm & 3u);
        const i32 n = 12 - I;
        if (n <= 0) continue;
        const i32 s = (i32)std::floor(1.4f * std::sin(0.35f * (f32)m + 1.4f * t) + 0.5f);
        for (i32 K = 0; K < n; ++K) {
            if ((7 * m + 3 * K) % 11 == 0) continue;
            C.blend(x - 7 + m + s, hb - 43 + m / 9 + K, K > 9 - I ? HEM : CANVAS, 225);
        }
    }

    // 8. Fore mast.
    C.fill(x + 21, x + 23, hb - 36, hb - 25, PLANK);
    C.fill(x + 21, x + 21, hb - 36, hb - 25, RAIL);
    C.px(x + 22, hb - 37, FRAME);
    C.px(x + 24, hb - 36, FRAME);

    // 9. Flag; its pattern inverts with the parity of the flutter.
    C.fill(x - 5, x - 5, hb - 66, hb - 59, FRAME);
    const i32 f = (i32)std::floor(0.8f * std::sin(2.2f * t) + 0.5f);
    for (i32 j = 0; j <= 9; ++j) {
        const i32 d = (((171 * j) >> 9) & 1) ^ (f & 1);
        C.fill(x - 4 + j, x - 4 + j, hb - 66 + d, hb - 61 + d, FLAG);
    }
    constexpr i32 SKULL_PTS[8][2] = {{-1, 65}, {0, 65}, {-1, 64}, {0, 64}, {-1, 63}, {0, 63}, {-2, 62}, {1, 62}};
    for (const auto &p : SKULL_PTS) C.px(x + p[0], hb - p[1], SKULL);

    // 10. Anchor by the bow.
    C.fill(x + 52, x + 52, sb - 13, sb - 3, IRON);
    C.fill(x + 50, x + 54, sb - 13, sb - 13, IRON);
    for (i32 j = 0; j <= 8; ++j) {
        const i32 e = (j > 4 ? j - 4 : 4 - j) - 2;
        C.px(x + 48 + j, sb - 3 - (e > 0 ? e : 0), IRON);
    }

    // 11. Gold heap, 12. coins, 13. twinkle, 14. chest.
    C.ell(g, sb - 1, 8.0f, 3.0f, GOLD_DARK);
    C.ell(g - 1, sb - 3, 5.0f, 2.0f, GOLD);
    for (i32 c = 0; c <= 8; ++c) {
        const u32 Cc = cell_hash(H, 700 + c);
        C.px(g - 8 + (i32)(16.0f * hash01(Cc, 0)), sb - 4 + (i32)(4.0f * hash01(Cc, 1)),
             hash01(Cc, 2) < 0.4f ? COIN_BRIGHT : GOLD);
    }
    if (std::sin(2.4f * t + 6.0f * u(5)) > 0.55f) {
        C.px(g + 1, sb - 5, 0xFFFFFFu);
        C.px(g, sb - 6, 0xFFFFFFu);
        C.px(g + 2, sb - 6, 0xFFFFFFu);
        C.px(g + 1, sb - 7, 0xFFFFFFu);
    }
    C.fill(g + 9, g + 15, sb - 6, sb - 2, CHEST);
    C.fill(g + 9, g + 15, sb - 6, sb - 6, LID);
    C.fill(g + 9, g + 15, sb - 4, sb - 4, BAND);

    // 15. Seaweed rising from the stern deck: segment 0 sits on the row above
    // the hull's top row at the strand's column.
    for (i32 s = 0; s < 3; ++s) {
        const i32 o = -44 + 4 * s;
        const i64 bx = x + o;
        const i64 base = hull_at(o, hb).E - 1;
        const i32 segs = (i32)(8.0f * u(10 + s)) + 8;
        // A strand sways at most one column either way of bx .. bx + 1.
        if (bx + 2 < 0 || bx - 1 >= W->w) continue;
        for (i32 w = 0; w < segs; ++w) {
            // Segments off the canvas rows or below the bed row paint nothing.
            const i64 y = base - w;
            if (y > sb || y + W->cam_dy < 0 || y + W->cam_dy >= W->h) continue;
            const f32 amp = 0.4f + 0.05f * (f32)w;
            const i32 d = (i32)std::floor(std::sin(0.3f * (f32)w + 1.2f * t + (f32)s) * amp + 0.5f);
            const u32 c = w % 5 < 2 ? WEED_A : WEED_B;
            C.px(bx + d, base - w, c);
            C.px(bx + d + 1, base - w, c);
        }
    }
}
