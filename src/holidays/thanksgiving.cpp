// Thanksgiving on the ground: a pecking turkey with its feather fan, three
// pumpkins, a corn shock, a hay bale, a harvest table with a flickering
// candle, and a scarecrow.
#include <array>
#include <cmath>

#include "holidays/hol_paint.h"
#include "holidays/pl_hol.h"

using namespace hol_paint;

namespace {

namespace hol_turkey {
// Fan colours, indexed by (r / 3 + i) % 5, so each ray steps through them in bands of three radii
// and each next ray starts one colour later.
constexpr std::array<u32, 5> FC = {0x9A3A12u, 0xD8661Au, 0xF0B02Au, 0xC4501Au, 0x6E2A10u};  // fan feathers
}

void thx_turkey(pl_world *W, const hol_slot *s) {
    const i32 sx = s->sx, g = s->g, d = s->dir;
    const bool right = d > 0;
    // One tick in four is a peck, and the slot's var shifts which tick it is; pecking drops the
    // head row hy from g - 14 to g - 8.
    const bool peck = ((ticks(W, 2.5f) + s->var) & 3) == 0;
    const i32 hy = peck ? g - 8 : g - 14;
    // The fan: five rays of 2 x 2 feather dots radiating from (sx - 4*dir, g - 10).
    for (i32 i = 0; i < 5; i++) {
        // Ray i points at -2.55 - 0.45 i radians, -2.55 to -4.35. For i = 0 and r = 4, cos is
        // about -0.83 and sin about -0.56, so the cast truncates to x = sx + d * (3 - 4) = sx - d
        // and y = g - 10 - 2 = g - 12.
        const f32 a = -2.55f - 0.45f * (f32)i;
        const f32 ca = cosf(a), sa = sinf(a);
        for (i32 r = 4; r <= 12; r++) {
            const i32 x = sx + d * ((i32)((f32)(-r) * ca) - 4);
            const i32 y = g - 10 + (i32)((f32)r * sa);
            // Radii 10 to 12 give each ray a pale tip.
            R(W, x, y, 2, 2, r >= 10 ? 0xF4E0A0u : hol_turkey::FC[(size_t)((r / 3 + i) % 5)]);
        }
    }
    {
        // The run table sits in a function-local static, so it is built on the first call only and
        // then reused by every turkey.
        static const auto E = ellipse_runs_of<7>(5.2f, 4.4f, 7);
        ellipse_kept(W, sx, g - 8, E, 0x7A4A24u);
    }
    {
        static const auto E = ellipse_runs_of<5>(3.4f, 2.8f, 5);
        // The breast is shifted one column toward the facing side (d).
        ellipse_kept(W, sx + d, g - 7, E, 0x9A6434u);
    }
    constexpr u32 leg = 0xE0A030u, skin = 0xC0805Au;
    if (right) {
        fill(W, sx - 1, sx, g - 4, g - 1, leg);
        fill(W, sx + 2, sx + 3, g - 4, g - 1, leg);
        fill(W, sx - 2, sx + 1, g - 1, g - 1, leg);
        fill(W, sx + 1, sx + 4, g - 1, g - 1, leg);
        // The neck runs from hy + 1 down to hy + 2 when pecking, else to hy + 6. Either way it
        // ends at row g - 6 or g - 8, just above the body's centre row g - 8.
        fill(W, sx + 4, sx + 5, hy + 1, peck ? hy + 2 : hy + 6, skin);
        fill(W, sx + 4, sx + 7, hy - 1, hy + 2, skin);
        fill(W, sx + 8, sx + 9, hy + 1, hy + 1, 0xF0B02Au);
        fill(W, sx + 6, sx + 7, hy + 2, hy + 4, 0xE02A2Au);
        pset(W, sx + 6, hy, 0x101010u);
    } else {
        // The facing-left branch mirrors the right one about sx, with the legs shifted one column.
        fill(W, sx, sx + 1, g - 4, g - 1, leg);
        fill(W, sx - 3, sx - 2, g - 4, g - 1, leg);
        fill(W, sx, sx + 3, g - 1, g - 1, leg);
        fill(W, sx - 3, sx, g - 1, g - 1, leg);
        fill(W, sx - 5, sx - 4, hy + 1, peck ? hy + 2 : hy + 6, skin);
        fill(W, sx - 6, sx - 3, hy - 1, hy + 2, skin);
        fill(W, sx - 9, sx - 8, hy + 1, hy + 1, 0xF0B02Au);
        fill(W, sx - 7, sx - 6, hy + 2, hy + 4, 0xE02A2Au);
        pset(W, sx - 6, hy, 0x101010u);
    }
}

void thx_pumpkins(pl_world *W, const hol_slot *s) {
    // Three pumpkins of radii 4, 6 and 3, all resting on ground row g.
    hol_pumpkin(W, s->sx - 7, s->g, 4);
    hol_pumpkin(W, s->sx + 2, s->g, 6);
    hol_pumpkin(W, s->sx + 10, s->g, 3);
}

void thx_corn(pl_world *W, const hol_slot *s) {
    constexpr u32 green = 0x7AAA3Au;
    const i32 g = s->g;
    for (i32 k = -1; k <= 1; k++) {
        // Because k & 1 is 1 for both k = -1 and k = 1, the outer stalks are 21 tall and the
        // middle one 18.
        const i32 c = s->sx + 4 * k, hs = 18 + 3 * (k & 1);
        fill(W, c, c, g - hs, g - 1, green);
        fill(W, c - 3, c - 1, g - hs / 2, g - hs / 2, green);
        fill(W, c + 1, c + 3, g - hs / 2 - 3, g - hs / 2 - 3, green);
        // The ear spans rows g - hs + 5 to g - hs + 9, with a husk pixel just above it; the tassel
        // crowns the stalk.
        fill(W, c + 1, c + 2, g - hs + 5, g - hs + 9, 0xF0C030u);
        pset(W, c + 1, g - hs + 4, 0xA8C850u);
        pset(W, c, g - hs - 1, 0xC8A060u);
        pset(W, c - 1, g - hs - 2, 0xC8A060u);
        pset(W, c + 1, g - hs - 2, 0xC8A060u);
    }
}

void thx_hay(pl_world *W, const hol_slot *s) {
    const i32 sx = s->sx, g = s->g;
    fill(W, sx - 8, sx + 8, g - 9, g - 1, 0xE0C060u);
    fill(W, sx - 8, sx + 8, g - 9, g - 9, 0xF4DC88u);
    fill(W, sx - 8, sx + 8, g - 1, g - 1, 0xB89440u);
    fill(W, sx - 4, sx - 4, g - 9, g - 1, 0xA06A2Au);
    fill(W, sx + 3, sx + 3, g - 9, g - 1, 0xA06A2Au);
    // Straw flecks keyed by the slot alone, so each bale keeps its scatter.
    for (i32 j = 0; j < 7; j++) {
        const u32 key = cell_hash(s->slot_key, 20 + j);
        // The fleck offsets scale hash01 by 15 and 7 from the bale's top-left inner corner.
        pset(W, sx - 7 + (i32)(15.0f * hash01(key, 0)), g - 8 + (i32)(7.0f * hash01(key, 1)), 0xF4DC88u);
    }
}

void thx_table(pl_world *W, const hol_slot *s) {
    const i32 sx = s->sx, g = s->g;
    fill(W, sx - 14, sx + 14, g - 11, g - 10, 0xF4F0E0u);
    fill(W, sx - 14, sx + 14, g - 9, g - 9, 0xD8D0B8u);
    fill(W, sx - 12, sx - 11, g - 9, g - 1, 0x6B3E1Fu);
    fill(W, sx + 11, sx + 12, g - 9, g - 1, 0x6B3E1Fu);
    {
        // Both ellipses are cached like the turkey's, and the smaller one is drawn a row higher
        // over the larger.
        static const auto E = ellipse_runs_of<7>(6.0f, 4.0f, 7);
        ellipse_kept(W, sx - 3, g - 15, E, 0xA85A24u);
    }
    {
        static const auto E = ellipse_runs_of<5>(4.0f, 2.0f, 5);
        ellipse_kept(W, sx - 3, g - 16, E, 0xC87A38u);
    }
    fill(W, sx - 10, sx - 8, g - 15, g - 13, 0xF4F0E0u);
    fill(W, sx + 3, sx + 5, g - 15, g - 13, 0xF4F0E0u);
    {
        static const auto E = ellipse_runs_of<5>(4.0f, 2.0f, 5);
        ellipse_kept(W, sx + 8, g - 13, E, 0xD88A2Au);
    }
    pset(W, sx + 7, g - 14, 0xFFF0C0u);
    fill(W, sx - 13, sx - 13, g - 14, g - 12, 0xFFFFFFu);
    // The flame switches six times a second, on the clock in double precision.
    pset(W, sx - 13, g - 15, (sat_i64(6.0 * W->t) & 1) ? 0xFFD23Fu : 0xFF8A2Au);
}

void thx_scarecrow(pl_world *W, const hol_slot *s) {
    const i32 sx = s->sx, g = s->g;
    fill(W, sx, sx + 1, g - 24, g - 1, 0x6B3E1Fu);
    fill(W, sx - 8, sx + 9, g - 18, g - 17, 0x6B3E1Fu);
    fill(W, sx - 4, sx + 5, g - 18, g - 10, 0x3A6FA8u);
    fill(W, sx - 3, sx - 1, g - 16, g - 14, 0xE0A030u);
    fill(W, sx - 3, sx + 4, g - 25, g - 20, 0xF0C890u);
    pset(W, sx - 1, g - 23, 0x1A1410u);
    pset(W, sx + 2, g - 23, 0x1A1410u);
    fill(W, sx - 1, sx + 1, g - 21, g - 21, 0x1A1410u);
    fill(W, sx - 5, sx + 6, g - 27, g - 26, 0x5A3A1Au);
    fill(W, sx - 2, sx + 3, g - 31, g - 28, 0x5A3A1Au);
    // The straw tufts at each arm end step one column outward and one row down per step, three
    // steps per side.
    for (i32 i = 0; i < 3; i++) {
        fill(W, sx - 9 - i, sx - 8 - i, g - 17 + i, g - 17 + i, 0xE8D070u);
        fill(W, sx + 9 + i, sx + 10 + i, g - 17 + i, g - 17 + i, 0xE8D070u);
    }
}

}  // namespace

i32 hol_thx_pick(f32 u) {
    // For u spread evenly over 0..1 the shares are turkey 24%, pumpkins 22%, corn 18%, hay 12%,
    // table 14% and scarecrow 10%. A negative u gives the turkey, and u of 0.90 or more, or NaN,
    // gives the scarecrow.
    if (u < 0.24f) return HP_THX_TURKEY;
    if (u < 0.46f) return HP_THX_PUMPKINS;
    if (u < 0.64f) return HP_THX_CORN;
    if (u < 0.76f) return HP_THX_HAY;
    if (u < 0.90f) return HP_THX_TABLE;
    return HP_THX_SCARECROW;
}

void hol_props_thanksgiving(pl_world *W, const hol_slot *s) {
    // The switch uses the same thresholds as the pick, and the default arm catches the scarecrow.
    switch (hol_thx_pick(s->u)) {
    case HP_THX_TURKEY: thx_turkey(W, s); break;
    case HP_THX_PUMPKINS: thx_pumpkins(W, s); break;
    case HP_THX_CORN: thx_corn(W, s); break;
    case HP_THX_HAY: thx_hay(W, s); break;
    case HP_THX_TABLE: thx_table(W, s); break;
    default: thx_scarecrow(W, s); break;
    }
}
