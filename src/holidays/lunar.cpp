// Lunar New Year: lanterns on a red frame, plum blossom, red envelopes, a
// diamond sign, gold ingots and a mandarin tree on the ground slots, and a
// dragon carried by dancers walking across the screen.
#include <cmath>

#include "holidays/pl_hol.h"

namespace {

// The Lunar New Year props, numbered in the order of lny_pick's bands.
enum hp_lny : i32 {
    HP_LNY_LANTERNS = 0,
    HP_LNY_BLOSSOM = 1,
    HP_LNY_ENVELOPES = 2,
    HP_LNY_DIAMOND = 3,
    HP_LNY_INGOTS = 4,
    HP_LNY_MANDARIN = 5,
};

constexpr u32 FRAME = 0x7A1A1Au, GOLD = 0xFFC21Fu, RED = 0xD01824u, PALE_RED = 0xFF6A5Au, WOOD = 0x3A2418u;

// Each band is half-open and a u on a bound takes the band above. For example, u = 0.30 picks the
// blossom and u = 0.95 picks the mandarin. The band widths are 30, 20, 16, 14, 10 and 10
// hundredths.
i32 lny_pick(f32 u) {
    if (u < 0.30f) return HP_LNY_LANTERNS;
    if (u < 0.50f) return HP_LNY_BLOSSOM;
    if (u < 0.66f) return HP_LNY_ENVELOPES;
    if (u < 0.80f) return HP_LNY_DIAMOND;
    if (u < 0.90f) return HP_LNY_INGOTS;
    return HP_LNY_MANDARIN;
}

// One gold ingot with its left column L and bottom row B.
void ingot(pl_world *W, i32 L, i32 B) {
    // The lighter top is painted after the body, so it covers the body's top row B-4 and overhangs
    // one column on each side. The dark base is row B-1.
    R(W, L, B - 4, 8, 3, GOLD);
    R(W, L - 1, B - 5, 10, 2, 0xFFE27Au);
    R(W, L + 1, B - 1, 6, 1, 0xC08A10u);
}

// The dancers' legs under a segment at column c with top row T, ground gi.
void legs(pl_world *W, i32 c, i32 T, i32 gi, i32 s) {
    // The legs run from row T+11 down to gi-1 inclusive, which is gi-T-11 rows. A segment with T =
    // gi-17 gets 6 rows. s (0 or 1) moves the two legs one column toward each other, so flipping s
    // each pace makes a stride.
    const i32 rows = gi - 1 - (T + 11) + 1;
    R(W, c - 1 + s, T + 11, 2, rows, 0x2A1A14u);
    R(W, c + 3 - s, T + 11, 2, rows, 0x2A1A14u);
    R(W, c - 2 + s, gi - 1, 3, 1, 0x101010u);
    R(W, c + 2 - s, gi - 1, 3, 1, 0x101010u);
}

}  // namespace

void hol_lantern(pl_world *W, i32 x, i32 y, f32 sway) {
    // floor(sway + 0.5) rounds half up. A sway of 1.4 moves the lantern one column right, and a
    // sway of -0.6 moves it one column left.
    const i32 X = x + sat_i32(std::floor(sway + 0.5f));
    R(W, X, y - 3, 1, 3, 0xFFD23Fu);
    R(W, X - 4, y, 9, 2, 0xFFD23Fu);
    R(W, X - 5, y + 2, 11, 9, 0xE0202Cu);
    R(W, X - 5, y + 2, 11, 1, 0xFF6A5Au);
    R(W, X + 3, y + 2, 3, 9, 0xB0141Eu);
    R(W, X - 2, y + 2, 1, 9, 0xFF4A4Au);
    R(W, X + 1, y + 2, 1, 9, 0xFF4A4Au);
    R(W, X - 1, y + 5, 3, 3, 0xFFD23Fu);
    pset(W, X, y + 6, 0xE0202Cu);
    R(W, X - 4, y + 11, 9, 2, 0xFFD23Fu);
    R(W, X, y + 13, 1, 5, 0xFFD23Fu);
    R(W, X - 1, y + 17, 3, 3, 0xFF4A4Au);
    // The glow is blended last so it lands on the centre pixel that was just set red.
    blend_px(W, X, y + 6, 0xFFE9A0u, 60);
}

void hol_props_lunar(pl_world *W, const hol_slot *sl) {
    const i32 sx = sl->sx, g = sl->g;
    const f32 t = (f32)W->t;
    switch (lny_pick(sl->u)) {
        case HP_LNY_LANTERNS:
            // The post is 36 rows tall. The bar on rows g-36..g-35 spans sx-12..sx+13, and both
            // lanterns hang from it. A one-radian phase gap keeps the two from swaying together,
            // and var shifts the whole sway per slot.
            R(W, sx, g - 36, 2, 36, FRAME);
            R(W, sx - 12, g - 36, 26, 2, FRAME);
            R(W, sx - 12, g - 38, 2, 3, GOLD);
            R(W, sx + 12, g - 38, 2, 3, GOLD);
            hol_lantern(W, sx - 10, g - 36, 1.4f * std::sin(1.3f * t + (f32)sl->var));
            hol_lantern(W, sx + 12, g - 36, 1.4f * std::sin(1.3f * t + (f32)sl->var + 1.0f));
            break;
        case HP_LNY_BLOSSOM:
            R(W, sx - 1, g - 14, 3, 14, WOOD);
            R(W, sx - 6, g - 18, 6, 1, WOOD);
            R(W, sx + 2, g - 20, 7, 1, WOOD);
            R(W, sx - 8, g - 22, 1, 5, WOOD);
            for (i32 i = 0; i < 18; i++) {
                // The blossoms are keyed by slot_key streams 50 and up, so each slot keeps the
                // same spray from frame to frame.
                const u32 bk = cell_hash(sl->slot_key, i + 50);
                const i32 bx = sx - 11 + (i32)(22.0f * hash01(bk, 0));
                const i32 by = g - 28 + (i32)(14.0f * hash01(bk, 1));
                R(W, bx, by, 2, 2, (i & 1) ? 0xFFB0CCu : 0xFF7AA8u);
                pset(W, bx, by, 0xFFFFFFu);
            }
            break;
        case HP_LNY_ENVELOPES:
            for (i32 m = 0; m < 3; m++) {
                // The envelopes sit at sx-8, sx-2 and sx+4. The middle one is raised three rows.
                const i32 L = sx - 8 + 6 * m, B = g - (m == 1 ? 5 : 2);
                R(W, L, B - 7, 5, 8, RED);
                R(W, L, B - 7, 5, 1, PALE_RED);
                R(W, L + 1, B - 4, 3, 3, GOLD);
            }
            break;
        case HP_LNY_DIAMOND:
            R(W, sx, g - 10, 1, 10, FRAME);
            // Row d is 15-2|d| wide, so 15 columns at d = 0 and 1 at d = ±7. The three middle rows
            // are gold.
            for (i32 d = -7; d <= 7; d++) {
                const i32 a = d < 0 ? -d : d;
                R(W, sx - 7 + a, g - 18 + d, 15 - 2 * a, 1, a < 2 ? GOLD : RED);
            }
            R(W, sx - 3, g - 18, 7, 1, GOLD);
            R(W, sx, g - 22, 1, 9, GOLD);
            R(W, sx - 2, g - 20, 5, 1, GOLD);
            R(W, sx - 2, g - 16, 5, 1, GOLD);
            R(W, sx + 1, g - 14, 2, 1, GOLD);
            break;
        case HP_LNY_INGOTS:
            ingot(W, sx - 7, g);
            ingot(W, sx - 1, g - 6);
            ingot(W, sx + 5, g);
            ingot(W, sx - 3, g - 9);
            ingot(W, sx + 3, g - 9);
            break;
        default:  // HP_LNY_MANDARIN
            R(W, sx - 5, g - 7, 11, 7, 0xC4202Cu);
            R(W, sx - 5, g - 7, 11, 1, GOLD);
            R(W, sx - 5, g - 1, 11, 1, 0x8A1018u);
            R(W, sx, g - 12, 1, 5, WOOD);
            // The crown keeps 2dy²+dx² <= 43. On dy = 0 that gives |dx| <= 6, and on dy = ±4 it
            // gives |dx| <= 3. The lighter pixels fall where dx+dy is a multiple of 4.
            for (i32 dy = -6; dy <= 6; dy++)
                for (i32 dx = -7; dx <= 7; dx++)
                    if (2 * dy * dy + dx * dx <= 43)
                        pset(W, sx + dx, g - 17 + dy, (dx + dy) % 4 == 0 ? 0x4CB05Au : 0x2F8A3Au);
            for (i32 i = 0; i < 5; i++) {
                const u32 fk = cell_hash(sl->slot_key, i + 60);
                R(W, sx - 6 + (i32)(11.0f * hash01(fk, 0)), g - 21 + (i32)(8.0f * hash01(fk, 1)), 2, 2, 0xFF8A1Au);
            }
            break;
    }
}

void hol_dragon(pl_world *W) {
    const i64 cj = wcol(W->cam_x);
    const f32 t = (f32)W->t;
    // The head column moves 17 px per unit of t. It wraps every w+160 px and starts at -50, so the
    // dance enters from off the left edge.
    const f32 hx = std::fmod(17.0f * t, (f32)(W->w + 160)) - 50.0f;
    // The parity of pace is added to each segment's index to choose s, so the dancers' strides
    // alternate along the body and flip as pace steps.
    const i64 pace = sat_i64(6.0f * t);

    // Segments are drawn from the tail (i = 13) to the head, so each one overlaps the segment
    // behind it. They stand 8 px apart and are skipped off screen, over gaps and on the road.
    for (i32 i = 13; i >= 0; i--) {
        const i32 c = (i32)(hx - 8.0f * (f32)i);
        if (c < -20 || c > W->w + 20) continue;
        const i64 wx = c + cj;
        const i32 gh = ground_h(W, (i32)wx);
        if (gh < 0) continue;
        if (W->road_on && zone_inside(wx, W->road_x0, W->road_x1)) continue;
        const i32 gi = W->ground_y - gh;
        // The bob truncates into -3..3, and its wave runs along the body 0.9 radians per segment.
        const i32 bi = (i32)(3.0f * std::sin(5.0f * t - 0.9f * (f32)i));
        const i32 s = (i32)((i + pace) & 1);
        if (i >= 1) {
            const u32 K = (i & 1) ? 0xE0202Cu : 0xFFC21Fu;
            const i32 T = gi - 17 - bi;
            R(W, c - 3, T, 8, 11, K);
            R(W, c - 3, T, 8, 1, mulc(K, 1.25f));
            R(W, c - 3, T + 10, 8, 1, mulc(K, 0.7f));
            for (i32 d = -3; d <= 3; d += 2) pset(W, c + d, T - 1, 0xFFD23Fu);
            pset(W, c, T + 4, 0xFFF3C2u);
            pset(W, c + 1, T + 5, 0xFFF3C2u);
            legs(W, c, T, gi, s);
        } else {
            const i32 T0 = gi - 20 - bi;
            R(W, c - 4, T0 - 2, 15, 12, RED);
            R(W, c - 4, T0 - 2, 15, 1, PALE_RED);
            R(W, c + 8, T0 + 3, 8, 6, 0xE0202Cu);
            R(W, c + 8, T0 + 7, 8, 2, 0x7A0A14u);
            R(W, c + 14, T0 + 5, 2, 1, 0xFFFFFFu);
            R(W, c + 2, T0 + 1, 3, 3, 0xFFFFFFu);
            pset(W, c + 4, T0 + 2, 0x101010u);
            R(W, c - 2, T0 - 7, 2, 6, 0xFFD23Fu);
            R(W, c + 3, T0 - 8, 2, 7, 0xFFD23Fu);
            for (i32 j = 0; j < 4; j++)
                pset(W, c + 14 + j, T0 + 8 + (i32)(1.5f * std::sin(7.0f * t + (f32)j)), 0xFFE9A0u);
            R(W, c - 5, T0 + 2, 2, 9, GOLD);
            R(W, c - 6, T0 + 4, 2, 5, GOLD);
            legs(W, c, T0, gi, s);
        }
    }

    // The tail tip trails the head by 112 px, one step past the last segment at 104. It is skipped
    // only over gaps.
    const i32 tc = (i32)(hx - 112.0f);
    const i32 gh = ground_h(W, (i32)(tc + cj));
    if (gh >= 0) {
        const i32 gt = W->ground_y - gh;
        const i32 bt = (i32)(3.0f * std::sin(5.0f * t - 11.0f));
        R(W, tc - 2, gt - bt - 16, 6, 6, GOLD);
        pset(W, tc - 3, gt - bt - 17, 0xE0202Cu);
        pset(W, tc - 4, gt - bt - 18, 0xE0202Cu);
    }
}
