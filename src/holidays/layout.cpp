// The holiday ground: one prop on each occupied 24-px slot along the visible
// ground, a greeting banner every 520 world px, and on Lunar New Year the
// dragon dance over both. Every choice comes from the seed, the holiday and
// the world column, so the props stand still on the ground as it scrolls.
#include <cmath>
#include <cstdlib>

#include "backdrop/pl_backdrop.h"
#include "holidays/pl_hol.h"

namespace {

// Strictly inside the road zone, compared in single precision.
inline bool on_road(const pl_world *W, i64 p) { return zone_inside(p, W->road_x0, W->road_x1); }

using prop_painter = void (*)(pl_world *, const hol_slot *);

// The painter of each holiday family, by holiday id.
constexpr prop_painter HOL_PAINTER[10] = {
    nullptr,           hol_props_xmas,    hol_props_xmas,     hol_props_valentine,  hol_props_thanksgiving,
    hol_props_lunar,   hol_props_veterans, hol_props_newyear, hol_props_halloween,  hol_props_newyear,
};

}  // namespace

i32 hol_flat_at(pl_world *W, i64 x, i32 hw) {
    // The terrain repeats every 2^32 columns; the conversion is modular.
    const i32 xi = (i32)x;
    const i32 h0 = ground_h(W, xi);
    if (h0 < 0) return 0;
    if (ground_h(W, (i32)((u32)xi - (u32)hw)) != h0 || ground_h(W, (i32)((u32)xi + (u32)hw)) != h0) return 0;
    if (W->road_on && (on_road(W, x - hw - 2) || on_road(W, x + hw + 2))) return 0;
    return pier_near(W, (f64)x) ? 0 : 1;
}

i32 hol_flat(pl_world *W, i32 x, i32 hw) { return hol_flat_at(W, x, hw); }

void hol_line(pl_world *W, i32 x0, i32 y0, i32 x1, i32 y1, u32 col) {
    const i64 dx = std::llabs((i64)x1 - x0), dy = std::llabs((i64)y1 - y0);
    const i32 sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    i64 err = dx - dy;
    for (i32 n = 0; n < 160; n++) {
        pset(W, x0, y0, col);
        if (x0 == x1 && y0 == y1) break;
        const i64 e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x0 += sx;
        }
        if (e2 < dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void hol_slot_span(i64 cj, i32 w, i64 *k0, i64 *k1) {
    *k0 = floordiv64(cj - 30, 24);
    *k1 = floordiv64(cj + w + 30, 24);
}

i32 hol_slot_at(pl_world *W, i64 k, hol_slot *s) {
    const i64 cj = wcol(W->cam_x);
    s->mix = salt_key(W->seed, ((u32)W->holiday * PL_G) ^ 0x401D4u);
    s->k = (i32)k;
    s->slot_key = cell_hash(s->mix, s->k);
    if (hash01(s->slot_key, 0) > 0.58f) return 0;
    const i64 x = 24 * k + 4 + (i32)(16.0f * hash01(s->slot_key, 1));
    if (!hol_flat_at(W, x, 6)) return 0;
    s->x = (i32)x;
    s->sx = (i32)(x - cj);
    s->g = W->ground_y - ground_h(W, s->x);
    s->u = hash01(s->slot_key, 2);
    s->dir = hash01(s->slot_key, 3) < 0.5f ? 1 : -1;
    s->var = (i32)(8.0f * hash01(s->slot_key, 4));
    return 1;
}

void draw_holiday_ground(pl_world *W) {
    const i32 hol = W->holiday;
    if (hol <= PL_HOL_NONE || hol > PL_HOL_NEW_YEARS_EVE) return;
    const i64 cj = wcol(W->cam_x);

    // Slots, left to right, reaching 30 px beyond each edge.
    i64 k0, k1;
    hol_slot_span(cj, W->w, &k0, &k1);
    for (i64 k = k0; k <= k1; k++) {
        hol_slot s{};
        if (hol_slot_at(W, k, &s)) HOL_PAINTER[hol](W, &s);
    }

    // Banners, at the same columns on every holiday.
    const u32 bm = salt_key(W->seed, 0xBA22u);
    const i64 j0 = floordiv64(cj - 90, 520), j1 = floordiv64(cj + W->w + 90, 520);
    for (i64 j = j0; j <= j1; j++) {
        const u32 key = cell_hash(bm, (i32)j);
        const i64 x = 520 * j + 70 + (i32)(240.0f * hash01(key, 1));
        if (!hol_flat_at(W, x, 30)) continue;
        hol_banner_draw(W, (i32)(x - cj), W->ground_y - ground_h(W, (i32)x), hol);
    }

    if (hol == PL_HOL_LUNAR_NEW_YEAR) hol_dragon(W);
}
