// Halloween on the ground: eleven scenes, from jack-o'-lanterns and a ghost
// to graves with a zombie hand and a pumpkin patch, with the three scenes
// drawn in place here: the witch at her cauldron, the dancing skeleton and
// the black cat.
#include <algorithm>
#include <cmath>

#include "holidays/hol_paint.h"
#include "holidays/pl_hol.h"

using namespace hol_paint;

// The witch stands at sx - 6d, the broom at sx + 3d and the cauldron at sx + 12d, so the three
// line up along the facing.
void hol_witch(pl_world *W, const hol_slot *sl) {
    constexpr u32 robe = 0x211232u, skin = 0x7ACB5Au, black = 0x16101Eu, hair = 0xE8742Au, purple = 0x7A2EA8u;
    const i32 sx = sl->sx, g = sl->g, d = sl->dir;
    const i32 wx = sx - 6 * d, bx = sx + 3 * d, cx = sx + 12 * d;
    const f32 t = tf(W);
    // s is -1, 0 or 1 (floor(0.8 sin + 0.5)) and shifts the arm drawn mirrored by -d.
    const i32 s = (i32)floorf(sinf(1.6f * t + (f32)sl->var) * 0.8f + 0.5f);
    // The witch.
    fill(W, wx - 3, wx - 1, g - 2, g - 1, black);
    fill(W, wx + 1, wx + 3, g - 2, g - 1, black);
    // The robe widens by one column per side every three rows, from 5 wide to 15 at i = 15; odd
    // rows from i = 9 take a lighter purple.
    for (i32 i = 0; i < 16; i++)
        fill(W, wx - 2 - i / 3, wx + 2 + i / 3, g - 18 + i, g - 18 + i, (i >= 9 && (i & 1)) ? 0x3A2058u : robe);
    fill(W, wx - 5, wx + 5, g - 3, g - 3, 0x4A2A6Au);
    fill(W, wx - 3, wx + 3, g - 17, g - 17, purple);
    fill_m(W, wx, -d, 5 - s, 4 - s, g - 17, g - 12, robe);
    fill_m(W, wx, -d, 5 - s, 4 - s, g - 12, g - 11, skin);
    fill(W, wx - 2, wx + 2, g - 24, g - 19, skin);
    fill(W, wx - 2, wx + 2, g - 24, g - 24, 0x9AE87Au);
    fill_m(W, wx, d, 3, 4, g - 22, g - 21, skin);
    px_m(W, wx, d, 0, g - 22, 0x101010u);
    px_m(W, wx, d, 2, g - 22, 0x101010u);
    fill_m(W, wx, d, 0, 2, g - 19, g - 19, 0x3A1A2Au);
    fill_m(W, wx, d, -3, -3, g - 23, g - 18, hair);
    fill_m(W, wx, d, 3, 3, g - 23, g - 20, hair);
    fill(W, wx - 6, wx + 6, g - 25, g - 24, black);
    // The hat narrows upward and its tip bends toward the cauldron.
    for (i32 i = 0; i <= 10; i++) {
        // Row i is 7 - 7i/11 wide, from 7 at the brim to 1 at i = 10, and from i = 7 each row
        // leans one more column toward d, so the 1-pixel tip sits 4 columns over.
        const i32 w = (7 * i) / 11, width = 7 - w, lean = std::max(i - 6, 0);
        const i32 c0 = lean - width / 2;
        fill_m(W, wx, d, c0, c0 + width - 1, g - 26 - i, g - 26 - i, (i == 1 || i == 2) ? purple : black);
    }
    fill(W, wx - 1, wx + 1, g - 28, g - 28, 0xFFD23Fu);
    // The broom.
    fill(W, bx, bx, g - 28, g - 3, 0x6B3E1Fu);
    fill(W, bx - 2, bx + 2, g - 8, g - 1, 0xC8A050u);
    fill(W, bx - 2, bx + 2, g - 8, g - 8, 0x8A6A2Au);
    fill(W, bx - 2, bx + 2, g - 5, g - 5, 0xA8843Au);
    pset(W, bx - 2, g - 1, 0x8A6A2Au);
    pset(W, bx, g - 1, 0x8A6A2Au);
    pset(W, bx + 2, g - 1, 0x8A6A2Au);
    // The fire, the pot and the brew; flames, sheen and bubbles keep their
    // left-to-right order for both facings.
    for (i32 i = -2; i <= 2; i++) {
        // Each flame's height f is 0 to 3; the flames use cx + 2i without d, so they are never
        // mirrored.
        const i32 f = (i32)floorf(sinf(9.0f * t + (f32)(3 * i + sl->var)) * 1.5f + 1.5f);
        fill(W, cx + 2 * i, cx + 2 * i + 1, g - 2 - f, g - 1, (i & 1) ? 0xFFD23Fu : 0xFF7A1Au);
    }
    {
        // Function-local statics: each ellipse's runs are built on the first call and reused.
        static const auto E = ellipse_runs_of<7>(8.0f, 6.5f, 9);
        ellipse_kept(W, cx, g - 9, E, 0x1C1C26u);
    }
    {
        static const auto E = ellipse_runs_of<5>(4.0f, 2.5f, 5);
        ellipse_kept(W, cx - 2, g - 11, E, 0x34344Au);
    }
    // The rim's top row is lighter, and its second row is overdrawn by the brew surface one column
    // in from each side.
    fill(W, cx - 8, cx + 8, g - 15, g - 14, 0x2C2C3Au);
    fill(W, cx - 8, cx + 8, g - 15, g - 15, 0x4A4A60u);
    fill(W, cx - 7, cx + 7, g - 14, g - 14, 0x7CFF3Au);
    for (i32 i = 0; i < 3; i++) {
        // Each bubble's phase in [0, 1) repeats every 1/0.9 s, with bubbles 0.37 apart and slots
        // offset by 0.1 * var; a bubble climbs 9 rows, is hidden for the last tenth and gains a
        // highlight above 0.6.
        const f32 ph = fmodf(0.1f * (f32)sl->var + (0.9f * t + 0.37f * (f32)i), 1.0f);
        if (!(ph < 0.9f)) continue;
        const i32 by = g - 15 - (i32)(9.0f * ph);
        pset(W, cx - 4 + 4 * i, by, 0xB8FF8Au);
        pset(W, cx - 3 + 4 * i, by, 0x7CFF3Au);
        if (ph > 0.6f) pset(W, cx - 4 + 4 * i, by - 1, 0xE0FFC0u);
    }
    // A faint checkered green glow over everything near the brew.
    // Offsets with dx + dy even, |dx| <= 11 and dx^2 + 2 dy^2 <= 119.
    auto half = [](i32 dy) {
        // Returns the largest h up to 11 with h² + 2dy² ≤ 119: dy = 0 gives 10, dy = 4 gives 9,
        // and dy = -8 and -9 give -1, so those rows get no glow.
        i32 h = 11;
        while (h >= 0 && !(h * h + 2 * dy * dy <= 119)) h--;
        return h;
    };
    glow_checker(W, cx, g - 13, -9, 4, half, 0x6CFF3Au, 12);
}

void hol_skeleton(pl_world *W, const hol_slot *sl) {
    constexpr u32 bone = 0xF0ECD8u, shade = 0xB8B49Cu, socket = 0x16101Eu;
    const i32 sx = sl->sx, g = sl->g;
    const f32 t = tf(W);
    const f32 s7 = sinf(7.0f * t + (f32)sl->var);
    // w, from -2 to 2, spreads both legs: the knees move by w and the feet by 2w.
    const i32 w = (i32)floorf(2.0f * s7 + 0.5f);
    // The skull bobs by -1 to 1 at twice the legs' rate.
    const i32 b = (i32)floorf(sinf(14.0f * t + (f32)sl->var) * 0.6f + 0.5f);
    hol_fig_line(W, sx - 1, g - 12, sx - 4 - w, g - 6, bone);
    hol_fig_line(W, sx - 4 - w, g - 6, sx - 5 - 2 * w, g - 1, bone);
    hol_fig_line(W, sx + 1, g - 12, sx + 4 + w, g - 6, bone);
    hol_fig_line(W, sx + 4 + w, g - 6, sx + 5 + 2 * w, g - 1, bone);
    fill(W, sx - 6 - 2 * w, sx - 4 - 2 * w, g - 1, g - 1, bone);
    fill(W, sx + 4 + 2 * w, sx + 6 + 2 * w, g - 1, g - 1, bone);
    // Pelvis, then a one-column spine with three rib rows in alternating shades.
    fill(W, sx - 2, sx + 2, g - 13, g - 12, shade);
    fill(W, sx - 3, sx + 3, g - 12, g - 12, bone);
    fill(W, sx, sx, g - 21, g - 14, bone);
    fill(W, sx - 3, sx + 3, g - 21, g - 21, bone);
    fill(W, sx - 3, sx + 3, g - 19, g - 19, shade);
    fill(W, sx - 3, sx + 3, g - 17, g - 17, bone);
    // One arm up, the other down; they swap when s7 changes sign.
    const bool left_up = s7 > 0.0f;
    hol_fig_line(W, sx - 3, g - 21, sx - 7, left_up ? g - 27 : g - 17, bone);
    hol_fig_line(W, sx + 3, g - 21, sx + 7, left_up ? g - 17 : g - 27, bone);
    // A hand pixel sits one row beyond each arm's end.
    pset(W, sx - 7, left_up ? g - 28 : g - 16, bone);
    pset(W, sx + 7, left_up ? g - 16 : g - 28, bone);
    // Skull, jaw, sockets, nose and teeth all move with b; the body below does not.
    fill(W, sx - 3, sx + 3, g - 31 + b, g - 27 + b, bone);
    fill(W, sx - 2, sx + 2, g - 26 + b, g - 25 + b, bone);
    fill(W, sx - 3, sx + 3, g - 31 + b, g - 31 + b, 0xFFFFFFu);
    fill(W, sx - 2, sx - 1, g - 29 + b, g - 28 + b, socket);
    fill(W, sx + 1, sx + 2, g - 29 + b, g - 28 + b, socket);
    pset(W, sx, g - 27 + b, socket);
    pset(W, sx - 1, g - 25 + b, socket);
    pset(W, sx + 1, g - 25 + b, socket);
    pset(W, sx, g - 18, 0xECEADAu);
}

void hol_cat(pl_world *W, const hol_slot *sl) {
    constexpr u32 fur = 0x17121Fu, light = 0x5A4A7Cu;
    const i32 sx = sl->sx, g = sl->g, d = sl->dir;
    const f32 t = tf(W);
    // ts, from -2 to 2, sways the tail's upper part and tip; the base at -15 stays put.
    const i32 ts = (i32)floorf(2.0f * sinf(2.2f * t + (f32)sl->var) + 0.5f);
    // p repeats every 6 s, and var offsets each slot's blink.
    const f32 p = fmodf(0.5f * t + 0.37f * (f32)sl->var, 3.0f);
    fill_m(W, sx, d, -15, -14, g - 20, g - 9, fur);
    fill_m(W, sx, d, -15 + ts, -14 + ts, g - 24, g - 20, fur);
    fill_m(W, sx, d, -14 + ts, -13 + ts, g - 25, g - 24, fur);
    px_m(W, sx, d, -15, g - 20, light);
    constexpr i32 LEG[4] = {-13, -9, 0, 4};
    for (i32 l : LEG) fill_m(W, sx, d, l, l + 1, g - 6, g - 1, fur);
    {
        static const auto E = ellipse_runs_of<5>(10.0f, 5.0f, 10);
        ellipse_kept(W, sx - 5 * d, g - 10, E, fur);
    }
    {
        static const auto E = ellipse_runs_of<4>(6.5f, 3.5f, 7);
        ellipse_kept(W, sx - 6 * d, g - 14, E, fur);
    }
    constexpr i32 RAISED[6][2] = {{-11, 17}, {-9, 17}, {-7, 18}, {-5, 18}, {-3, 17}, {-1, 17}};
    // Lighter pixels along the top of the back, mirrored with the rest of the cat.
    for (const auto &r : RAISED) px_m(W, sx, d, r[0], g - r[1], light);
    {
        static const auto E = ellipse_runs_of<4>(4.4f, 4.0f, 5);
        ellipse_kept(W, sx + 7 * d, g - 11, E, fur);
    }
    fill_m(W, sx, d, 4, 5, g - 17, g - 15, fur);
    fill_m(W, sx, d, 8, 9, g - 17, g - 15, fur);
    px_m(W, sx, d, 4, g - 17, light);
    px_m(W, sx, d, 9, g - 17, light);
    // The eyes shut for 0.24 s of every 6 s.
    if (p >= 0.12f) {
        fill_m(W, sx, d, 5, 6, g - 12, g - 11, 0xFFE040u);
        fill_m(W, sx, d, 9, 10, g - 12, g - 11, 0xFFE040u);
        px_m(W, sx, d, 6, g - 12, 0x101010u);
        px_m(W, sx, d, 10, g - 12, 0x101010u);
    }
    px_m(W, sx, d, 11, g - 9, 0xF08A9Au);
    px_m(W, sx, d, 12, g - 11, 0xC8C0E0u);
    px_m(W, sx, d, 13, g - 10, 0xC8C0E0u);
    px_m(W, sx, d, 14, g - 9, 0xC8C0E0u);
    // Only the lantern's anchor follows the facing; it draws itself unmirrored.
    hol_jack(W, sx - 15 * d, g, 4, sl->var + 3);
}

namespace {

void hal_patch(pl_world *W, const hol_slot *s) {
    const i32 sx = s->sx, g = s->g;
    // Vine dots on every second column, each at g - 1 or g - 2.
    for (i32 j = -7; j <= 7; j++)
        pset(W, sx + 2 * j, g - 1 - (i32)floorf(sinf(0.9f * (f32)j + 1.0f) * 0.8f + 0.8f), 0x3F7A2Au);
    hol_pumpkin(W, sx - 12, g, 5);
    hol_pumpkin(W, sx - 3, g, 3);
    hol_jack(W, sx + 5, g, 6, s->var);
    hol_pumpkin(W, sx + 16, g, 4);
    R(W, sx - 8, g - 4, 3, 2, 0x3F7A2Au);
    R(W, sx + 9, g - 3, 3, 2, 0x3F7A2Au);
}

}  // namespace

i32 hol_hal_pick(f32 u) {
    constexpr f32 BOUND[10] = {0.12f, 0.20f, 0.29f, 0.37f, 0.46f, 0.55f, 0.65f, 0.73f, 0.81f, 0.90f};
    // Returns the index of the first bound above u, 0 to 10: u = 0.5 passes five bounds and gives
    // 5, while u ≥ 0.90 or NaN gives 10.
    i32 k = 0;
    while (k < 10 && !(u < BOUND[k])) k++;
    return k;
}

void hol_props_halloween(pl_world *W, const hol_slot *s) {
    const i32 sx = s->sx, g = s->g, v = s->var;
    // The index is compared with the HP_HAL_ constants; any index that matches no case draws the
    // pumpkin patch.
    switch (hol_hal_pick(s->u)) {
    case HP_HAL_JACKS:
        hol_jack(W, sx - 10, g, 4, v);
        hol_jack(W, sx, g, 7, v + 1);
        hol_jack(W, sx + 11, g, 3, v + 2);
        break;
    // The ghost is drawn five rows above the ground, with s->k & 1 as its last argument.
    case HP_HAL_GHOST: hol_ghost(W, sx, g - 5, v, 255, s->k & 1); break;
    case HP_HAL_WITCH: hol_witch(W, s); break;
    case HP_HAL_SKELETON: hol_skeleton(W, s); break;
    case HP_HAL_CAT: hol_cat(W, s); break;
    case HP_HAL_DEADTREE:
        // The slot's hash before its final multiplication by the mixer constant.
        hol_deadtree(W, sx, g, lowbias32(lowbias32((u32)s->k + 0x7F4A7C15u) ^ s->mix));
        break;
    case HP_HAL_GRAVES:
        // Three stones 12 columns apart, then the hand ten columns right of the cross.
        hol_tomb(W, sx - 12, g, TOMB_SMALL);
        hol_tomb(W, sx, g, TOMB_RIP);
        hol_tomb(W, sx + 12, g, TOMB_CROSS);
        hol_zombie_hand(W, sx + 22, g, v);
        break;
    case HP_HAL_VAMPIRE: hol_vampire(W, sx, g, v); break;
    case HP_HAL_MUMMY: hol_mummy(W, sx, g, s->dir, v); break;
    case HP_HAL_TRICK:
        // Two figures facing each other 14 columns apart, their phases 3 apart.
        hol_trick(W, sx - 7, g, +1, v);
        hol_trick(W, sx + 7, g, -1, v + 3);
        break;
    default: hal_patch(W, s); break;
    }
}
