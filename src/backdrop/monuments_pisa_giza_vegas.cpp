// Monuments I: the leaning tower beside its domed church, the pyramids of
// the desert with the sphinx, and the night strip with its dark pyramid,
// sky beam, gold tower, needle, hall and flashing sign.
#include <cstdlib>

#include "bg_internal.h"

// The church stands 30 columns on the side away from the facing, while the tower leans toward it.
void lm_pisa(pl_world *W, i32 x, i32 y, i32 f) {
    const i32 c = x - 30 * f;
    lm_box(W, c - 16, c + 15, y - 20, y - 1, 0xEDE3C8u);
    lm_box(W, c - 16, c + 15, y - 20, y - 20, 0xFFF7DCu);
    lm_box(W, c + 10, c + 15, y - 20, y - 1, 0xCFC3A4u);
    for (i32 k = 0; k < 6; ++k) {
        lm_box(W, c - 14 + 5 * k, c - 12 + 5 * k, y - 17, y - 12, 0xB8A988u);
        pset(W, c - 13 + 5 * k, y - 18, 0xB8A988u);
    }
    // Roof band, then a dome of half-axes 8 and 4 at y - 24; lm_ellipse clamps its rows to offsets
    // -5 through 1, so it spans y - 29 to y - 23 with the lantern just above.
    lm_box(W, c - 18, c + 17, y - 22, y - 21, 0xB8644Au);
    lm_ellipse(W, c, y - 24, 8.0f, 4.0f, -9, 9, -9, 1, 0xB8644Au);
    lm_box(W, c - 1, c, y - 30, y - 27, 0xFFD23Fu);

    static constexpr i32 MARKS[5] = {-6, -3, 0, 3, 6};
    // Each of the 62 rows shifts by 8 * f * k / 62 in integer division, which truncates toward
    // zero so both facings lean alike: k = 31 gives 4 and the top row k = 61 gives 7. Rows below
    // 51 form 8-row storeys whose row 7 is a wider cornice, rows 1 to 5 carry the column marks and
    // row 6 their capitals; the rows above form the narrower belfry.
    for (i32 k = 0; k < 62; ++k) {
        const i32 ar = x + (8 * f * k) / 62, r = y - k;
        if (k < 51) {
            const i32 m8 = k % 8;
            if (m8 != 7)
                lm_box(W, ar - 7, ar + 7, r, r, 0xEDE3C8u);
            else
                lm_box(W, ar - 8, ar + 8, r, r, 0xFFF7DCu);
            if (m8 >= 1 && m8 <= 5)
                for (i32 d : MARKS) pset(W, ar + d, r, 0xB8A988u);
            if (m8 == 6)
                for (i32 d : MARKS) pset(W, ar + d, r, 0xCFC3A4u);
            lm_box(W, ar + 6, ar + 7, r, r, m8 == 7 ? 0xD6CFB8u : 0xC7BEA8u);
        } else {
            lm_box(W, ar - 5, ar + 5, r, r, 0xEDE3C8u);
            if (k % 3 == 1) {
                pset(W, ar - 4, r, 0xB8A988u);
                pset(W, ar - 1, r, 0xB8A988u);
                pset(W, ar + 2, r, 0xB8A988u);
            }
            lm_box(W, ar + 4, ar + 5, r, r, 0xC7BEA8u);
        }
    }
    // q uses the full lean of 8 columns, one beyond the top row's 7, for the caps above y - 61 and
    // the dark band at y - 58 to y - 56.
    const i32 q = x + 8 * f;
    lm_box(W, q - 5, q + 5, y - 63, y - 62, 0xB8644Au);
    lm_box(W, q - 3, q + 3, y - 65, y - 64, 0xB8644Au);
    pset(W, q, y - 66, 0x6A4A3Au);
    lm_box(W, q - 1, q + 1, y - 58, y - 56, 0x6A4A3Au);
}

void lm_giza(pl_world *W, i32 x, i32 y, i32 f) {
    const bool R = f > 0;  // facing right
    const i32 s = x - 22 * f;
    // The mound is the upper half of a 70 by 10 ellipse; lm_ellipse clamps its rows to -11 through
    // 1, so it also covers one row below the ground line.
    lm_ellipse(W, x - 10 * f, y, 70.0f, 10.0f, -71, 71, -71, 1, 0xE6CC8Au);
    // Pyramids are drawn from the largest down, ahead of the anchor; the front dune drawn after
    // them overdraws their bases.
    lm_tri(W, x + 38 * f, y, 100, 64, 0xE8CC84u, 0xBF9C56u);
    lm_tri(W, x + 84 * f, y, 64, 40, 0xEAD08Cu, 0xC8A45Eu);
    lm_tri(W, x - 18 * f, y, 34, 22, 0xEED496u, 0xCCA864u);
    lm_ellipse(W, x + 6 * f, y, 60.0f, 6.0f, -61, 61, -61, 1, 0xEBD394u);
    // Body.
    lm_box(W, s - 25, s + 24, y - 16, y - 1, 0xD8B070u);
    lm_box(W, s - 25, s + 24, y - 16, y - 16, 0xF0CE90u);
    lm_box(W, s - 25, s + 24, y - 1, y - 1, 0xA88444u);
    lm_ellipse(W, R ? s - 17 : s + 17, y - 12, 9.0f, 8.0f, -10, 10, -10, 10, 0xD8B070u);
    if (R)
        lm_box(W, s - 32, s - 28, y - 6, y - 1, 0xA88444u);
    else
        lm_box(W, s + 28, s + 32, y - 6, y - 1, 0xA88444u);
    // Fore-paws; the columns are given per facing.
    const i32 p0 = R ? s + 20 : s - 41, p1 = R ? s + 40 : s - 21;
    // Between facings the paws, the paw split and the head block map column c to 2s - 1 - c, the
    // same mirror that keeps the body at s - 25 to s + 24.
    lm_box(W, p0, p1, y - 5, y - 1, 0xD8B070u);
    lm_box(W, p0, p1, y - 5, y - 5, 0xF0CE90u);
    lm_box(W, p0, p1, y - 1, y - 1, 0xA88444u);
    const i32 ps = R ? s + 30 : s - 31;
    lm_box(W, ps, ps, y - 5, y - 1, 0xA88444u);
    // Head and headdress.
    const i32 h0 = R ? s + 8 : s - 22, h1 = R ? s + 21 : s - 9;
    lm_box(W, h0, h1, y - 37, y - 16, 0xD8B070u);
    lm_box(W, h0, h1, y - 37, y - 37, 0xF0CE90u);
    if (R) {
        lm_box(W, s + 5, s + 8, y - 34, y - 16, 0xA88444u);
        lm_box(W, s + 22, s + 25, y - 34, y - 16, 0xA88444u);
    } else {
        lm_box(W, s - 25, s - 22, y - 34, y - 16, 0xA88444u);
        lm_box(W, s - 8, s - 5, y - 34, y - 16, 0xA88444u);
    }
    for (i32 r = -36; r <= -20; r += 4) lm_box(W, h0, h1, y + r, y + r, 0xA88444u);
    if (R) {
        lm_box(W, s + 11, s + 19, y - 32, y - 22, 0xF0CE90u);
        pset(W, s + 13, y - 29, 0x4A3418u);
        pset(W, s + 18, y - 29, 0x4A3418u);
        pset(W, s + 15, y - 26, 0xA88444u);
        lm_box(W, s + 13, s + 17, y - 23, y - 23, 0x8A5A30u);
    } else {
        lm_box(W, s - 19, s - 11, y - 32, y - 22, 0xF0CE90u);
        pset(W, s - 18, y - 29, 0x4A3418u);
        pset(W, s - 13, y - 29, 0x4A3418u);
        pset(W, s - 15, y - 26, 0xA88444u);
        lm_box(W, s - 17, s - 13, y - 23, y - 23, 0x8A5A30u);
    }
}

void lm_las_vegas(pl_world *W, i32 x, i32 y) {
    const f32 t = (f32)W->t;
    lm_tri(W, x - 6, y, 64, 36, 0x2A3050u, 0x181C34u);
    // Window dots every 5 rows at half-width (30 - 6r / 7) >> 1: r = 4 gives 13, so dots at -13 to
    // 12 in steps of 5, and r = 29 gives 3.
    for (i32 r = 4; r <= 29; r += 5) {
        const i32 half = (30 - (6 * r) / 7) >> 1;
        for (i32 s = -half; s < half; s += 5) pset(W, x - 6 + s, y - r, 0x5A6CB0u);
    }
    lm_box(W, x - 7, x - 6, y - 41, y - 37, 0xFFF0A0u);
    // Thirty beam rows, one every second row above the apex light, with alpha falling from 30 to
    // 11 as k / 3 grows; the right column takes half that.
    for (i32 k = 0; k <= 58; k += 2) {
        const i32 a = 30 - k / 3;
        blend_px(W, x - 7, y - 42 - k, 0xFFF0A0u, a);
        blend_px(W, x - 6, y - 42 - k, 0xFFF0A0u, a >> 1);
    }
    lm_box(W, x - 79, x - 62, y - 58, y - 1, 0xC8A040u);
    lm_box(W, x - 79, x - 62, y - 58, y - 57, 0xFFE27Au);
    lm_box(W, x - 65, x - 62, y - 58, y - 1, 0x9A7A28u);
    for (i32 n = 0; n <= 12; ++n) {
        const u32 c = (n & 1) ? 0xFFF0B0u : 0x6A8CC8u;
        for (i32 wx = -77; wx <= -69; wx += 4) lm_box(W, x + wx, x + wx + 1, y - (4 + 4 * n), y - (3 + 4 * n), c);
    }
    lm_box(W, x + 51, x + 53, y - 88, y - 1, 0xD8D8E4u);
    lm_box(W, x + 51, x + 51, y - 88, y - 1, 0xFFFFFFu);
    lm_box(W, x + 44, x + 60, y - 62, y - 58, 0xB8B8C8u);
    lm_box(W, x + 46, x + 58, y - 66, y - 63, 0x9AA0B8u);
    lm_box(W, x + 44, x + 60, y - 62, y - 62, 0xFFFFFFu);
    lm_box(W, x + 51, x + 51, y - 94, y - 89, 0xD8D8E4u);
    if (lm_odd(2.0f * t, 0)) pset(W, x + 51, y - 95, 0xFF3030u);
    lm_box(W, x + 18, x + 43, y - 20, y - 1, 0x7A3A8Au);
    lm_box(W, x + 18, x + 43, y - 20, y - 20, 0xC08AD0u);
    const f32 t3 = 3.0f * t, t4 = 4.0f * t;
    for (i32 k = 0; k < 6; ++k)
        lm_box(W, x + 20 + 4 * k, x + 21 + 4 * k, y - 16, y - 13, lm_odd(t3, k) ? 0xFFE27Au : 0x4A2A5Au);
    // Sign posts reach three rows below the anchor to y + 3; the 15 bulbs sit every 3 columns on
    // the row above the board, from x - 54 to x - 12.
    lm_box(W, x - 52, x - 51, y - 24, y + 3, 0x6A6A74u);
    lm_box(W, x - 13, x - 12, y - 24, y + 3, 0x6A6A74u);
    lm_box(W, x - 54, x - 10, y - 36, y - 24, 0x141026u);
    lm_box(W, x - 54, x - 10, y - 36, y - 36, 0xFF4FA3u);
    lm_box(W, x - 54, x - 10, y - 24, y - 24, 0xFF4FA3u);
    text35(W, x - 50, y - 33, "LAS VEGAS", 1, lm_odd(t3, 0) ? 0xFFE27Au : 0xFFFFFFu);
    for (i32 k = 0; k < 15; ++k) pset(W, x - 54 + 3 * k, y - 37, lm_odd(t4, k) ? 0xFFE27Au : 0xFF4FA3u);
    // A diamond centred at x - 32, y - 48: row j spans 11 - 2|j| columns, down to one at |j| = 5.
    for (i32 j = -5; j <= 5; ++j) {
        const i32 a = std::abs(j);
        lm_box(W, x - 37 + a, x - 27 - a, y - 48 + j, y - 48 + j, 0xFFE27Au);
    }
}
