// Landmarks: at most one monument per 1,300 world px, standing on level
// ground away from the road zone and the piers, with a wooden name board in
// front of it. The first pass draws the monuments behind the terrain; the
// second draws the boards late in the frame, at the same places.
#include <algorithm>
#include <cmath>

#include "bg_internal.h"

const char *const LM_NAME[10] = {
    "PISA ITALY",    "GIZA EGYPT", "LAS VEGAS NEVADA", "SEATTLE WASHINGTON", "PARIS FRANCE",
    "NEW YORK",      "LONDON ENGLAND", "AGRA INDIA",   "WILTSHIRE ENGLAND",  "ST LOUIS MISSOURI",
};

namespace {

inline i64 fdiv(i64 a, i64 b) {
    i64 q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}

inline i32 raw_type(u32 H) { return (i32)(hash01(H, 2) * 10.0f) % 10; }

// Strictly inside the road zone, compared in single precision.
inline bool in_road(const pl_world *W, i64 X) { return zone_inside(X, W->road_x0, W->road_x1); }

}  // namespace

void draw_landmarks(pl_world *W, i32 pass) {
    i64 c0 = wcol(W->cam_x);
    const i64 LIM = (i64)1 << 60;
    c0 = std::clamp(c0, -LIM, LIM);
    const u32 key = salt_key(W->seed, 0x1A4D3u);
    const i64 k0 = fdiv(c0 - 150, 1300), k1 = fdiv(c0 + W->w + 150, 1300);
    for (i64 k = k0; k <= k1; ++k) {
        const u32 H = cell_hash(key, (i32)k);
        if (!(hash01(H, 0) <= 0.55f)) continue;
        i32 T = raw_type(H);
        const u32 Hl = cell_hash(key, (i32)(k - 1));
        if (hash01(Hl, 0) <= 0.55f && raw_type(Hl) == T) T = (T + (i32)(hash01(H, 5) * 7.0f) + 1) % 10;
        const i64 X = 1300 * k + 200 + (i32)(hash01(H, 1) * 980.0f);
        const i64 sx = X - c0;
        if (sx - 40 < -130 || sx - 40 > (i64)W->w + 130) continue;
        if (W->road_on && (in_road(W, X - 80) || in_road(W, X))) continue;
        if (pier_near(W, (f64)(X - 40))) continue;
        // Columns are hashed by the terrain as 32-bit values.
        const i32 g40 = ground_h(W, (i32)(X - 40));
        if (g40 < 0 || g40 > 4) continue;
        const i32 g68 = ground_h(W, (i32)(X - 68)), g12 = ground_h(W, (i32)(X - 12));
        if (g68 < 0 || g68 > 5 || g12 < 0 || g12 > 5) continue;
        if (pass == LM_PASS_MONUMENT)
            lm_draw(W, T, (i32)(sx - 40), W->ground_y - g40 + 3, hash01(H, 3) < 0.5f ? 1 : -1);
        else
            lm_plaque(W, T, (i32)(sx - 36), W->ground_y - g40 + 8);
    }
}

void lm_plaque(pl_world *W, i32 type, i32 cx, i32 base) {
    // A board spans at most 40 columns each side of cx and rows base - 15 to
    // base: one farther off draws nothing, and stopping here keeps the
    // offsets inside the integer range.
    const i64 sb = (i64)base + W->cam_dy;
    if (cx < -100 || (i64)cx > (i64)W->w + 100 || sb < -10 || sb > (i64)W->h + 30) return;
    const char *s = LM_NAME[(u32)type < 10u ? type : LM_WILTSHIRE];
    i32 n = 0;
    while (s[n]) ++n;
    const i32 g = n > 0 ? 4 * n - 1 : 0;
    const i32 a = cx - (g + 6) / 2, b = base;
    lm_box(W, a + 2, a + 3, b - 5, b, 0x6B3E1Fu);
    lm_box(W, a + g + 2, a + g + 3, b - 5, b, 0x6B3E1Fu);
    lm_box(W, a - 1, a + g + 6, b - 15, b - 5, 0x3A2412u);
    lm_box(W, a, a + g + 5, b - 14, b - 6, 0x7A4A24u);
    lm_box(W, a + 1, a + g + 4, b - 13, b - 7, 0x2A1A10u);
    text35(W, a + 3, b - 12, s, 1, 0xFFF3C2u);
}

void lm_ellipse(pl_world *W, i32 cx, i32 cy, f32 A, f32 B, i32 i0, i32 i1, i32 j0, i32 j1, u32 c) {
    // Rows beyond the vertical semi-axis cannot pass the test; skipping them
    // writes the same pixels.
    const i32 jb = (i32)std::ceil(B) + 1;
    j0 = std::max(j0, -jb);
    j1 = std::min(j1, jb);
    for (i32 j = j0; j <= j1; ++j) {
        const f32 v = (f32)j / B;
        for (i32 i = i0; i <= i1; ++i) {
            const f32 u = (f32)i / A;
            if (u * u + v * v <= 1.0f) pset(W, cx + i, cy + j, c);
        }
    }
}

void lm_tri(pl_world *W, i32 cx, i32 base_y, i32 width, i32 height, u32 lit, u32 shade) {
    if (height <= 0 || width < 0) return;
    for (i64 i = 0; i < height; ++i) {
        const i64 half = (i64)width * (height - i) / (2 * (i64)height);
        const i64 y = (i64)base_y - i;
        if (y + W->cam_dy < 0 || y + W->cam_dy >= W->h) continue;
        // Only the columns on the canvas, but the row's leftmost pixel is
        // the one that gets lightened, wherever it falls.
        const i64 d0 = std::max(-half, -(i64)cx), d1 = std::min(half, (i64)W->w - 1 - cx);
        for (i64 d = d0; d <= d1; ++d) {
            u32 c = d > half / 4 ? shade : lit;
            if (i % 4 == 3) c = mulc(c, 0.9f);
            if (d == -half) {
                u32 o = 0;
                for (i32 sh = 16; sh >= 0; sh -= 8) {
                    const i32 ch = (i32)((c >> sh) & 255u);
                    o |= (u32)pl_clamp255(ch + (i32)((f32)(255 - ch) * 0.25f + 0.5f)) << sh;
                }
                c = o;
            }
            pset(W, (i32)(cx + d), (i32)y, c);
        }
    }
}

void lm_draw(pl_world *W, i32 type, i32 x, i32 y, i32 facing) {
    // Every monument lies within 140 columns and 100 rows above (3 below) its
    // anchor: an anchor farther off draws nothing, and stopping here keeps
    // the offsets of the tables inside the integer range.
    const i64 sy = (i64)y + W->cam_dy;
    if (x < -200 || (i64)x > (i64)W->w + 200 || sy < -10 || sy > (i64)W->h + 120) return;
    const i32 f = facing < 0 ? -1 : 1;
    switch ((u32)type) {
        case LM_PISA: lm_pisa(W, x, y, f); break;
        case LM_GIZA: lm_giza(W, x, y, f); break;
        case LM_LAS_VEGAS: lm_las_vegas(W, x, y); break;
        case LM_SEATTLE: lm_seattle(W, x, y); break;
        case LM_PARIS: lm_paris(W, x, y); break;
        case LM_NEW_YORK: lm_new_york(W, x, y, f); break;
        case LM_LONDON: lm_london(W, x, y, f); break;
        case LM_AGRA: lm_agra(W, x, y); break;
        case LM_ST_LOUIS: lm_st_louis(W, x, y, f); break;
        default: lm_stone(W, x, y); break;
    }
}
