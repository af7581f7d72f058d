// Season flora: one possible plant per 19 world px. A cell's kind follows
// its hash; the plant shows only while the season weight of its kind is above
// the cell's own threshold, so the flora thins and fills in smoothly as the
// season segments blend.
#include <cmath>

#include "backdrop/pl_backdrop.h"
#include "compositor/comp_b_util.h"
#include "compositor/pl_comp_b.h"
#include "core/pl_draw.h"

// Kind numbers index W->season_w in draw_season_flora, so their order must match that array's
// segments.
enum pl_flora : i32 { PL_FLORA_TULIPS = 0, PL_FLORA_SUMMER = 1, PL_FLORA_PUMPKINS = 2, PL_FLORA_SNOWMEN = 3 };

namespace {

namespace draw_season_flora_t {
// draw_tulip picks a head colour as the truncated hash value f modulo 5, so any f reaching 5 wraps
// back to entry 0.
constexpr u32 tul[5] = {0xFF4D6Du, 0xFFD23Fu, 0xFF8FB8u, 0xFFFFFFu, 0xB58CFFu};
}
constexpr u32 STEM = 0x3FA34Du;

// Sets every pixel (cx + i, cy + j), |i|, |j| <= 6, with (j/hh)^2 + (i/hw)^2
// <= 1. (i/hw)^2 is the same for -i as for i and grows with |i|, so each row
// is one run -k .. k, found from the squares of the columns.
void flora_ell(pl_world *W, i32 cx, i32 cy, f32 hw, f32 hh, u32 col) {
    // Squared column offsets 0..6, worked out once and reused by all 13 rows; radii must stay
    // below 7 for the shape to fit this window.
    f32 uu[7];
    for (i32 i = 0; i <= 6; i++) {
        const f32 u = (f32)i / hw;
        uu[i] = u * u;
    }
    for (i32 j = -6; j <= 6; j++) {
        const f32 v = (f32)j / hh;
        const f32 vv = v * v;
        // k starts at -1 and grows while the next column still passes, so a row with vv above 1
        // keeps k = -1 and paints nothing. For hw 4.4 and hh 4.0: row 0 stops at k = 4 (uu[5] is
        // 1.29) and paints 9 pixels, row 4 (vv = 1) gets k = 0 and one pixel, and row 5 paints
        // nothing.
        i32 k = -1;
        while (k < 6 && vv + uu[k + 1] <= 1.0f) k++;
        if (k >= 0) R(W, cx - k, cy + j, 2 * k + 1, 1, col);
    }
}

// Inclusive column and row ranges, as the looks are written.
inline void fill(pl_world *W, i32 x0, i32 x1, i32 y0, i32 y1, u32 col) { R(W, x0, y0, x1 - x0 + 1, y1 - y0 + 1, col); }

void draw_bush(pl_world *W, i32 sx, i32 b) {
    fill(W, sx - 4, sx + 4, b - 4, b - 1, pal_leaf0(W));
    fill(W, sx - 3, sx + 3, b - 6, b - 5, pal_leaf0(W));
    pset(W, sx - 2, b - 5, 0xFFB6D5u);
    pset(W, sx + 1, b - 6, 0xFFFFFFu);
    pset(W, sx + 3, b - 3, 0xFFB6D5u);
    pset(W, sx - 3, b - 2, 0xFFFFFFu);
}

void draw_tulip(pl_world *W, i32 sx, i32 b, f32 f) {
    const u32 T = draw_season_flora_t::tul[(i32)f % 5];
    fill(W, sx, sx, b - 4, b - 1, STEM);
    pset(W, sx + 1, b - 2, STEM);
    fill(W, sx - 1, sx + 1, b - 7, b - 5, T);
    pset(W, sx, b - 8, T);
    pset(W, sx, b - 5, mulc(T, 0.75f));
}

void draw_sunflower(pl_world *W, i32 sx, i32 b, u32 hc) {
    // e is a per-cell stem extension. For e = 2 the head centre is row b - 10 and L = 5, so the
    // side leaf sits at row b - 5, about halfway up the stem.
    const i32 e = (i32)(hash01(hc, 4) * 4.0f);
    const i32 top = b - e - 8;
    const i32 L = (e + 8) / 2;
    fill(W, sx, sx, top, b - 1, STEM);
    fill(W, sx + 1, sx + 2, b - L, b - L, STEM);
    pset(W, sx - 1, b - L - 2, STEM);
    fill(W, sx - 2, sx + 2, top - 2, top + 2, 0xFFD23Fu);
    fill(W, sx - 1, sx + 1, top - 3, top - 3, 0xFFD23Fu);
    fill(W, sx - 1, sx + 1, top + 3, top + 3, 0xFFD23Fu);
    fill(W, sx - 1, sx + 1, top - 1, top + 1, 0x7A4A24u);
    pset(W, sx, top, 0x4F2F18u);
}

void draw_pumpkin(pl_world *W, i32 sx, i32 b) {
    fill(W, sx - 4, sx + 4, b - 5, b - 1, 0xE8742Au);
    fill(W, sx - 3, sx + 3, b - 6, b - 6, 0xE8742Au);
    fill(W, sx - 3, sx + 3, b - 1, b - 1, 0xC4561Au);
    fill(W, sx - 1, sx - 1, b - 5, b - 1, 0xC4561Au);
    fill(W, sx + 2, sx + 2, b - 5, b - 1, 0xC4561Au);
    fill(W, sx, sx, b - 8, b - 7, 0x3F7A2Au);
    pset(W, sx - 3, b - 5, 0xFFA060u);
}

void draw_leaf_pile(pl_world *W, i32 sx, i32 b) {
    fill(W, sx - 5, sx + 5, b - 2, b - 1, 0xC9401Eu);
    fill(W, sx - 3, sx + 3, b - 4, b - 3, 0xE8642Au);
    fill(W, sx - 1, sx + 1, b - 5, b - 5, 0xFFB020u);
    pset(W, sx - 4, b - 3, 0xFFB020u);
    pset(W, sx + 3, b - 3, 0xB8301Au);
    pset(W, sx + 6, b - 1, 0xFFB020u);
}

void draw_snowman(pl_world *W, i32 sx, i32 b) {
    // Base, body and head are painted bottom to top, so each upper ball covers the top of the one
    // below.
    flora_ell(W, sx, b - 4, 4.4f, 4.0f, 0xF4FAFFu);
    fill(W, sx - 3, sx + 2, b - 2, b - 1, 0xD6E8F4u);
    flora_ell(W, sx, b - 10, 3.4f, 3.2f, 0xFFFFFFu);
    flora_ell(W, sx, b - 15, 2.8f, 2.6f, 0xFFFFFFu);
    pset(W, sx - 1, b - 16, 0x1D1020u);
    pset(W, sx + 1, b - 16, 0x1D1020u);
    fill(W, sx, sx + 2, b - 15, b - 15, 0xFF8A2Au);
    fill(W, sx - 3, sx + 3, b - 13, b - 13, 0xE8442Au);
    fill(W, sx + 2, sx + 2, b - 12, b - 11, 0xE8442Au);
    fill(W, sx - 8, sx - 5, b - 12, b - 12, 0x6B3E1Fu);
    pset(W, sx - 9, b - 13, 0x6B3E1Fu);
    fill(W, sx + 4, sx + 7, b - 11, b - 11, 0x6B3E1Fu);
    pset(W, sx + 8, b - 12, 0x6B3E1Fu);
    pset(W, sx, b - 9, 0x1D1020u);
    pset(W, sx, b - 6, 0x1D1020u);
}

void draw_snow_mound(pl_world *W, i32 sx, i32 b) {
    fill(W, sx - 5, sx + 5, b - 2, b - 1, 0xF4FAFFu);
    fill(W, sx - 3, sx + 3, b - 4, b - 3, 0xFFFFFFu);
    fill(W, sx - 5, sx + 5, b - 1, b - 1, 0xCFE3F2u);
    pset(W, sx - 1, b - 5, 0xFFFFFFu);
}

}  // namespace

void draw_season_flora(pl_world *W) {
    const i64 wx0 = wcol(W->cam_x);
    const u32 key = salt_key(W->seed, 0x5EA5F10u);
    // Cells of 19 columns cover the canvas plus 10 columns on each side. A plant reaches up to 9
    // columns from its anchor (the snowman's arms), so a plant whose cell starts off-canvas can
    // still show its edge.
    const i64 c0 = floordiv64(wx0 - 10, 19), c1 = floordiv64(wx0 + W->w + 10, 19);
    for (i64 c = c0; c <= c1; c++) {
        const u32 hc = cell_hash(key, (i32)c);
        const f32 u = hash01(hc, 0);
        i32 kind;
        // From the cell hash: 30 % tulips or bushes, 22 % sunflowers, 20 % pumpkins or leaves, 20
        // % snow, and the last 8 % stay empty.
        if (u < 0.30f) kind = PL_FLORA_TULIPS;
        else if (u < 0.52f) kind = PL_FLORA_SUMMER;
        else if (u < 0.72f) kind = PL_FLORA_PUMPKINS;
        else if (u < 0.92f) kind = PL_FLORA_SNOWMEN;
        else continue;
        // Each cell's threshold lies from 0.02 to 0.97. For a hash of 0.5 it is 0.495, so that
        // plant appears once its season weight passes 0.495. A weight that is not a number also
        // hides it.
        if (!(0.02f + 0.95f * hash01(hc, 7) < W->season_w[kind])) continue;
        const i32 off = (i32)(hash01(hc, 1) * 13.0f);
        // For off from 0 to 12 the anchor lies 3..15 columns into its cell, so neighbouring plants
        // stay at least 7 columns apart.
        const i64 X = 19 * c + off + 3;
        const i32 g = ground_h(W, (i32)X);
        // The anchor and the columns two to either side must share one non-negative height, so
        // plants stand only on level dry ground.
        if (g < 0 || ground_h(W, (i32)(X - 2)) != g || ground_h(W, (i32)(X + 2)) != g) continue;
        if (W->road_on && (in_zone_strict(X - 4, W->road_x0, W->road_x1) || in_zone_strict(X + 4, W->road_x0, W->road_x1)))
            continue;
        if (pier_near(W, (f64)X)) continue;
        const i32 sx = (i32)(X - wx0);
        // b is the surface row; every look paints on rows b - 1 and above.
        const i32 b = W->ground_y - g;
        const f32 a = hash01(hc, 3);
        const f32 f = hash01(hc, 2) * 5.0f;
        switch (kind) {
            case PL_FLORA_TULIPS:
                // a chooses the variant within a kind: a bush below 0.3 among tulips, a pumpkin
                // below 0.55, a snowman below 0.22.
                if (a < 0.3f) draw_bush(W, sx, b);
                else draw_tulip(W, sx, b, f);
                break;
            case PL_FLORA_SUMMER: draw_sunflower(W, sx, b, hc); break;
            case PL_FLORA_PUMPKINS:
                if (a < 0.55f) draw_pumpkin(W, sx, b);
                else draw_leaf_pile(W, sx, b);
                break;
            default:
                if (a < 0.22f) draw_snowman(W, sx, b);
                else draw_snow_mound(W, sx, b);
                break;
        }
    }
}
