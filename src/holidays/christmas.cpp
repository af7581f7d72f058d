// Christmas Eve and Christmas Day on the ground: a decorated tree with a
// blinking string of bulbs, a pile of gifts, a candy cane, Santa waving, a
// nodding reindeer and a street lamp with a bow and a soft glow.
#include <array>
#include <cmath>

#include "holidays/hol_paint.h"
#include "holidays/pl_hol.h"

using namespace hol_paint;

namespace {

namespace hol_tree {
// Tier i has 10 - i rows; row j's half-width is (j + 1) * WD[i] / (2 * (10 - i)), so the bottom
// tier widens from 1 at its top row to 10 at its bottom row.
constexpr std::array<i32, 4> WD = {20, 16, 12, 8};  // tier base widths, bottom first
constexpr std::array<u32, 4> LC = {0xFF3B3Bu, 0xFFD23Fu, 0x4FA6F5u, 0xFF7AD9u};  // bulbs
}  // namespace hol_tree

void xmas_tree(pl_world *W, const hol_slot *s) {
    const i32 sx = s->sx, g = s->g;
    // A per-slot lift from the slot key; the whole tree rises by it while the trunk still reaches
    // g - 1.
    const i32 lift = (i32)(2.0f * hash01(s->slot_key, 5));
    const i32 base = g - lift;
    fill(W, sx - 1, sx + 1, base - 3, g - 1, 0x6B3E1Fu);
    // Tier i fills rows b - n to b - 1, narrowest on top.
    i32 b = base - 3;
    for (i32 i = 0; i < 4; i++) {
        const i32 Wd = hol_tree::WD[(size_t)i], n = 10 - i;
        for (i32 j = 0; j < n; j++) {
            const i32 y = b - n + j, hw = ((j + 1) * Wd) / (2 * n);
            // Each row overhangs by one pixel per side; those ends are then repainted as a lit
            // left edge and a shaded right edge.
            fill(W, sx - hw - 1, sx + hw + 1, y, y, (j & 1) ? 0x1E8A3Au : 0x187A32u);
            pset(W, sx - hw - 1, y, 0x2FA84Cu);
            pset(W, sx + hw + 1, y, 0x105A24u);
        }
        fill(W, sx - 2, sx + 2, b - n, b - n, 0xF4FAFFu);
        // b rises 7, 6, then 5 rows while the tiers are 10, 9, 8 and 7 rows tall, so each tier
        // overlaps the one below by three rows and, drawn later, covers it; after the last tier b
        // stays where it is for the star.
        if (i < 3) b += i - 7;
    }
    // The star on top of the last tier.
    const i32 st = b - 4;
    // The last tier's top row is b - 7 = st - 3, so the star's 3x3 body rests on that tier's snow
    // line.
    fill(W, sx - 1, sx + 1, st - 5, st - 3, 0xFFD23Fu);
    pset(W, sx, st - 6, 0xFFE9A0u);
    pset(W, sx - 2, st - 4, 0xFFD23Fu);
    pset(W, sx + 2, st - 4, 0xFFD23Fu);
    pset(W, sx, st - 3, 0xFFFFFFu);
    // Sixteen bulbs climbing the tree; every third one is dark and the dark
    // set steps along the string 2.4 times a second.
    const i64 p = ticks(W, 2.4f);
    for (i32 i = 0; i < 16; i++) {
        // Keys 80 to 95 off the slot key keep each bulb's column the same on every frame.
        const u32 key = cell_hash(s->slot_key, 80 + i);
        const f32 f = (f32)(i + 1) / 17.0f;
        // For f = 1/17 the bulb sits at base - 4, the lowest tier's bottom row; for f = 16/17 it
        // sits at base - 29.
        const i32 by = base - 3 - (i32)(28.0f * f);
        // The spread narrows with height, following the cone: 9 for the lowest bulb, 2 for the
        // highest.
        const i32 hb = (i32)(8.0f * (1.0f - f)) + 2;
        const i32 bx = sx - hb + (i32)((f32)(2 * hb) * hash01(key, 0));
        const u32 c = hol_tree::LC[(size_t)(i & 3)];
        // Each step of p moves the dark set one bulb down the string; at p = 0, bulbs 0, 3, 6 and
        // so on are dark.
        if ((p + i) % 3 == 0) {
            pset(W, bx, by, mulc(c, 0.45f));
        } else {
            pset(W, bx, by, c);
            // A lit bulb also tints its left, right and upper neighbours at strength 70.
            blend_px(W, bx + 1, by, c, 70);
            blend_px(W, bx - 1, by, c, 70);
            blend_px(W, bx, by - 1, c, 70);
        }
    }
}

// The top box is drawn last, seven rows up, so it covers the two boxes beneath it.
void xmas_gifts(pl_world *W, const hol_slot *s) {
    const i32 sx = s->sx, g = s->g;
    hol_gift(W, sx - 8, g, 9, 7, 0xD42A2Au, 0xFFD23Fu);
    hol_gift(W, sx + 1, g, 8, 9, 0x1E8A3Au, 0xE8302Au);
    hol_gift(W, sx - 4, g - 7, 7, 5, 0x3A6FD8u, 0xFFFFFFu);
}

// The cane's crook bends right whichever way the slot faces.
void xmas_cane(pl_world *W, const hol_slot *s) {
    constexpr u32 red = 0xE8302Au, white = 0xFFFFFFu;
    const i32 sx = s->sx, g = s->g;
    // The shaft is 2 columns by 16 rows; (L & 2) makes two-row stripes: red for L = 0 and 1, white
    // for 2 and 3.
    for (i32 L = 0; L < 16; L++) fill(W, sx, sx + 1, g - 1 - L, g - 1 - L, (L & 2) ? white : red);
    for (i32 k = 0; k < 4; k++) {
        // Four overlapping 2-pixel steps alternate red and white along the top, the third one row
        // lower, and end above the red drop drawn next.
        const i32 y = k == 2 ? g - 16 : g - 17;
        fill(W, sx + 1 + k, sx + 2 + k, y, y, (k & 1) ? white : red);
    }
    fill(W, sx + 4, sx + 5, g - 16, g - 14, red);
}

void xmas_santa(pl_world *W, const hol_slot *s) {
    constexpr u32 red = 0xD42A2Au, black = 0x1A1410u, white = 0xFFFFFFu, skin = 0xFFE0C0u;
    const i32 sx = s->sx, g = s->g;
    const bool right = s->dir > 0;
    // bob moves only the arms: floor(1.5 sin + 0.5) gives -1 to 2.
    const i32 bob = (i32)floorf(sinf(6.0f * tf(W)) * 1.5f + 0.5f);
    fill(W, sx - 3, sx - 1, g - 4, g - 1, black);
    fill(W, sx + 1, sx + 3, g - 4, g - 1, black);
    fill(W, sx - 4, sx + 4, g - 15, g - 5, red);
    fill(W, sx - 4, sx - 4, g - 15, g - 5, 0xE85050u);
    fill(W, sx + 4, sx + 4, g - 15, g - 5, 0xA01C1Cu);
    fill(W, sx - 4, sx + 4, g - 5, g - 4, white);
    fill(W, sx - 1, sx + 1, g - 15, g - 5, white);
    fill(W, sx - 4, sx + 4, g - 10, g - 9, black);
    fill(W, sx - 1, sx + 1, g - 10, g - 9, 0xFFD23Fu);
    // Arms: the lowered one stands clear of the coat when facing right and
    // starts on its last column when facing left.
    const i32 low0 = right ? sx - 6 : sx + 4, up0 = right ? sx + 4 : sx - 5;
    fill(W, low0, low0 + 1, g + bob - 12, g + bob - 8, red);
    fill(W, up0, up0 + 1, g + bob - 18, g + bob - 13, red);
    fill(W, up0, up0 + 1, g + bob - 19, g + bob - 18, skin);
    fill(W, sx - 3, sx + 3, g - 21, g - 16, skin);
    fill(W, sx - 3, sx + 3, g - 18, g - 15, white);
    pset(W, sx - 2, g - 20, black);
    pset(W, sx + 2, g - 20, black);
    pset(W, sx, g - 19, 0xF08A8Au);
    fill(W, sx - 4, sx + 4, g - 24, g - 21, red);
    fill(W, sx - 4, sx + 4, g - 22, g - 21, white);
    if (right) {
        fill(W, sx + 3, sx + 5, g - 26, g - 24, red);
        fill(W, sx + 4, sx + 5, g - 27, g - 26, white);
    } else {
        fill(W, sx - 3, sx - 1, g - 26, g - 24, red);
        fill(W, sx - 4, sx - 3, g - 27, g - 26, white);
    }
}

void xmas_reindeer(pl_world *W, const hol_slot *s) {
    constexpr u32 fur = 0x9A6A3Au, dark = 0x6E4824u, hoof = 0x2A1A10u, antler = 0xD8C8A0u;
    const i32 sx = s->sx, g = s->g, d = s->dir;
    // nod toggles between 0 and 1 on each tick of a 2-per-second clock; adding var puts reindeer
    // in different slots out of step.
    const i32 nod = ((ticks(W, 2.0f) + s->var) & 1) == 0 ? 1 : 0;
    // Only slots whose k is a multiple of 4 get the red nose, which also flickers a glow on odd
    // ticks of a 4-per-second clock.
    const bool red = (s->k & 3) == 0;
    const u32 nose = red ? 0xFF2A2Au : hoof;
    fill_m(W, sx, d, -6, 6, g - 11, g - 6, fur);
    fill_m(W, sx, d, -6, 6, g - 11, g - 11, 0xB88450u);
    fill_m(W, sx, d, -6, 6, g - 6, g - 6, dark);
    constexpr i32 LEG[4] = {-5, -3, 3, 5};
    for (i32 l = 0; l < 4; l++) {
        // The legs at negative offsets, away from the head, are the darker pair.
        fill_m(W, sx, d, LEG[l], LEG[l] + 1, g - 5, g - 1, l < 2 ? dark : fur);
        fill_m(W, sx, d, LEG[l], LEG[l] + 1, g - 1, g - 1, hoof);
    }
    fill_m(W, sx, d, 6, 9, g - 15 - nod, g - 9 - nod, fur);
    fill_m(W, sx, d, 7, 13, g - 17 - nod, g - 13 - nod, fur);
    fill_m(W, sx, d, 13, 14, g - 15 - nod, g - 13 - nod, nose);
    if (red && (ticks(W, 4.0f) & 1)) blend_px(W, sx + d * 13, g - 14 - nod, 0xFF4040u, 110);
    px_m(W, sx, d, 10, g - 16 - nod, 0x101010u);
    fill_m(W, sx, d, -6, -5, g - 12, g - 11, 0xF4F4F4u);
    // The antlers mirror about sx - 1/2 rather than sx.
    const i32 ax = d > 0 ? sx : sx - 1;
    for (i32 a = 0; a < 2; a++) {
        const i32 c = 8 + 2 * a;
        fill_m(W, ax, d, c, c, g - 22 - nod, g - 18 - nod, antler);
        px_m(W, ax, d, c - 1, g - 20 - nod, antler);
        fill_m(W, ax, d, c + 1, c + 1, g - 23 - nod, g - 22 - nod, antler);
    }
}

void xmas_lamp(pl_world *W, const hol_slot *s) {
    const i32 sx = s->sx, g = s->g;
    fill(W, sx, sx + 1, g - 26, g - 1, 0x2A2A34u);
    fill(W, sx - 2, sx + 3, g - 29, g - 26, 0xFFE9A0u);
    // A checkerboard disc of faint light: only offsets with dx + dy even.
    auto half = [](i32 dy) {
        // Returns the largest h up to 8 with h² + dy² ≤ 63: dy = 0 gives 7, dy = 5 gives 6, and dy
        // = ±8 gives -1, so that row gets no glow.
        i32 h = 8;
        while (h >= 0 && !(h * h + dy * dy <= 63)) h--;
        return h;
    };
    glow_checker(W, sx + 1, g - 27, -8, 8, half, 0xFFE9A0u, 14);
    fill(W, sx - 2, sx + 3, g - 14, g - 13, 0xE8302Au);
    fill(W, sx - 3, sx - 1, g - 15, g - 13, 0xE8302Au);
    fill(W, sx + 2, sx + 4, g - 15, g - 13, 0xE8302Au);
    fill(W, sx - 3, sx + 4, g - 19, g - 19, 0x1E8A3Au);
    fill(W, sx - 2, sx + 3, g - 18, g - 18, 0x1E8A3Au);
}

}  // namespace

i32 hol_xmas_pick(f32 u) {
    // As shares of [0, 1): tree 30%, gifts 18%, cane and Santa 12% each, reindeer 18%, lamp 10%; u
    // ≥ 0.90 and NaN fall through to the lamp.
    if (u < 0.30f) return HP_XMAS_TREE;
    if (u < 0.48f) return HP_XMAS_GIFTS;
    if (u < 0.60f) return HP_XMAS_CANE;
    if (u < 0.72f) return HP_XMAS_SANTA;
    if (u < 0.90f) return HP_XMAS_REINDEER;
    return HP_XMAS_LAMP;
}

void hol_props_xmas(pl_world *W, const hol_slot *s) {
    switch (hol_xmas_pick(s->u)) {
    case HP_XMAS_TREE: xmas_tree(W, s); break;
    case HP_XMAS_GIFTS: xmas_gifts(W, s); break;
    case HP_XMAS_CANE: xmas_cane(W, s); break;
    case HP_XMAS_SANTA: xmas_santa(W, s); break;
    case HP_XMAS_REINDEER: xmas_reindeer(W, s); break;
    default: xmas_lamp(W, s); break;
    }
}
