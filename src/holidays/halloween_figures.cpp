// Halloween figures: the bare tree with its owl and bats, gravestones, the
// zombie hand, the vampire, the mummy and the trick-or-treater.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "holidays/hol_paint.h"
#include "holidays/pl_hol.h"

using namespace hol_paint;

// Trunk, branches and bats never change; only the owl depends on seed, through hash01 of seed *
// PL_G, so a given tree either always or never has its owl, and seed & 7 sets the owl's blink
// phase.
void hol_deadtree(pl_world *W, i32 x, i32 ybot, u32 seed) {
    constexpr u32 bark = 0x2A1C30u, owl = 0x7A5A3Au, dark = 0x101010u;
    // Trunk 5 wide and 30 tall with a lighter left column, then a 9-wide foot on the bottom two
    // rows.
    fill(W, x - 2, x + 2, ybot - 30, ybot - 1, bark);
    fill(W, x - 2, x - 2, ybot - 30, ybot - 1, 0x4A3A5Au);
    fill(W, x - 4, x + 4, ybot - 2, ybot - 1, bark);
    hol_fig_line(W, x, ybot - 24, x - 12, ybot - 36, bark);
    hol_fig_line(W, x - 12, ybot - 36, x - 17, ybot - 34, bark);
    fill(W, x - 8, x - 8, ybot - 41, ybot - 31, bark);
    hol_fig_line(W, x + 1, ybot - 20, x + 13, ybot - 31, bark);
    hol_fig_line(W, x + 13, ybot - 31, x + 18, ybot - 38, bark);
    hol_fig_line(W, x + 9, ybot - 27, x + 16, ybot - 25, bark);
    hol_fig_line(W, x, ybot - 30, x + 3, ybot - 41, bark);
    if (hash01(seed * PL_G, 7) < 0.6f) {
        {
            // A function-local static: the runs are built on the first call and reused on every
            // later frame.
            static const auto E = ellipse_runs_of<6>(3.5f, 4.5f, 6);
            ellipse_kept(W, x + 12, ybot - 35, E, owl);
        }
        fill(W, x + 9, x + 10, ybot - 40, ybot - 39, owl);
        fill(W, x + 14, x + 15, ybot - 40, ybot - 39, owl);
        // The owl shuts its eyes for 0.375 s of every 7.5 s.
        const f32 b = fmodf(0.4f * tf(W) + (f32)(seed & 7u), 3.0f);
        if (b < 0.15f) {
            // Shut eyes are one dark row; open ones are 2x2 yellow squares with a dark pupil in
            // their upper right.
            fill(W, x + 10, x + 11, ybot - 37, ybot - 37, dark);
            fill(W, x + 13, x + 14, ybot - 37, ybot - 37, dark);
        } else {
            fill(W, x + 10, x + 11, ybot - 38, ybot - 37, 0xFFD23Fu);
            fill(W, x + 13, x + 14, ybot - 38, ybot - 37, 0xFFD23Fu);
            pset(W, x + 11, ybot - 38, dark);
            pset(W, x + 14, ybot - 38, dark);
        }
        pset(W, x + 12, ybot - 36, 0xE8A030u);
    }
    // Two bats hanging upside down from the branches.
    for (i32 k = 0; k < 2; k++) {
        // Bat k = 1 sits 17 columns right of and 11 rows lower than bat k = 0: each is a 3x4 body
        // with two points under it, a lighter pixel above and a red pixel on its lower left.
        const i32 P = 17 * k, yb = k ? ybot - 24 : ybot - 35;
        fill(W, x + P - 9, x + P - 7, yb, yb + 3, 0x16101Eu);
        pset(W, x + P - 9, yb + 4, 0x16101Eu);
        pset(W, x + P - 7, yb + 4, 0x16101Eu);
        pset(W, x + P - 9, yb - 1, 0x2A2030u);
        pset(W, x + P - 9, yb + 3, 0xFF3030u);
    }
}

namespace {

// The gravestone drawn pixel by pixel: the rule the kept stones are made by.
void tomb_direct(pl_world *W, i32 x, i32 ybot, i32 style) {
    constexpr u32 stone = 0x8A8CA0u, light = 0xB4B6CCu, shadow = 0x5E6078u;
    if (style == TOMB_RIP) {
        fill(W, x - 6, x + 6, ybot - 15, ybot - 1, stone);
        {
            static const auto E = ellipse_runs_of<8>(6.5f, 4.5f, 8);
            ellipse_kept(W, x, ybot - 15, E, stone);
        }
        fill(W, x - 6, x - 6, ybot - 15, ybot - 1, light);
        fill(W, x + 6, x + 6, ybot - 14, ybot - 1, shadow);
        fill(W, x - 7, x + 7, ybot - 1, ybot, shadow);
        text35(W, x - 5, ybot - 12, "RIP", 1, 0x3A3C50u);
        pset(W, x - 2, ybot - 19, light);
        pset(W, x - 3, ybot - 18, light);
    } else if (style == TOMB_CROSS) {
        fill(W, x - 1, x + 1, ybot - 18, ybot - 1, stone);
        fill(W, x - 5, x + 5, ybot - 14, ybot - 12, stone);
        fill(W, x - 1, x - 1, ybot - 18, ybot - 1, light);
        fill(W, x - 5, x + 5, ybot - 14, ybot - 14, light);
        fill(W, x + 1, x + 1, ybot - 17, ybot - 1, shadow);
        fill(W, x - 4, x + 4, ybot - 1, ybot, shadow);
    } else {
        fill(W, x - 4, x + 4, ybot - 10, ybot - 1, stone);
        {
            static const auto E = ellipse_runs_of<6>(4.5f, 3.0f, 6);
            ellipse_kept(W, x, ybot - 10, E, stone);
        }
        fill(W, x - 4, x - 4, ybot - 10, ybot - 1, light);
        fill(W, x + 4, x + 4, ybot - 9, ybot - 1, shadow);
        // A crack of four dark pixels running down to the right.
        pset(W, x, ybot - 7, shadow);
        pset(W, x + 1, ybot - 6, shadow);
        pset(W, x + 1, ybot - 5, shadow);
        pset(W, x + 2, ybot - 4, shadow);
        fill(W, x - 5, x + 5, ybot - 1, ybot, shadow);
    }
}

// A gravestone stands still: each style's pixels are drawn once onto a
// small stamp (its (x, ybot) at (TOMB_OX, TOMB_OY)) and kept as the runs
// of each row, so a frame copies a few short runs instead of filling,
// lettering and bordering the stone again.
constexpr i32 TOMB_W = 32, TOMB_H = 32, TOMB_OX = 16, TOMB_OY = 26;
// Every stamp pixel starts as this value, so a pixel still holding it after drawing was never
// painted.
constexpr u32 TOMB_NONE = 0xFF000000u;  // no painter stores a top byte
struct tomb_run {
    // Row and first column on the stamp, and the run's length; 32 columns fit in int8_t.
    int8_t row, x0, n;
    uint16_t at;  // its first colour in col
};
struct tomb_stamp {
    bool ok;  // the stone lies inside the stamp with a free border
    i32 nruns;
    // Room for four runs per row; col has a slot for every stamp pixel, so it can never run out.
    tomb_run run[TOMB_H * 4];
    u32 col[TOMB_W * TOMB_H];
};

// Built once, on the first call: each style is drawn on a cleared 32x32 buffer through a canvas
// record pointing at it, then each row is cut into maximal runs of painted pixels, with their
// colours packed in order into col.
const tomb_stamp *tomb_stamps() {
    static const tomb_stamp *const T = [] {
        static tomb_stamp S[3];
        static u32 buf[TOMB_W * TOMB_H];
        // Static, so every field not set below starts at zero.
        static pl_world C;  // a canvas record over the stamp
        for (i32 k = 0; k < 3; k++) {
            tomb_stamp &E = S[k];
            for (u32 &p : buf) p = TOMB_NONE;
            C.px = buf, C.w = TOMB_W, C.h = TOMB_H, C.cam_dy = 0;
            tomb_direct(&C, TOMB_OX, TOMB_OY, k);
            E.ok = true;
            E.nruns = 0;
            i32 used = 0;
            for (i32 r = 0; r < TOMB_H && E.ok; r++)
                for (i32 c = 0; c < TOMB_W;) {
                    if (buf[r * TOMB_W + c] == TOMB_NONE) {
                        c++;
                        continue;
                    }
                    i32 e = c + 1;
                    while (e < TOMB_W && buf[r * TOMB_W + e] != TOMB_NONE) e++;
                    // A pixel on the stamp's border may have lost a
                    // neighbour beyond it; too many runs do not fit.
                    if (r == 0 || r == TOMB_H - 1 || c == 0 || e == TOMB_W || E.nruns == TOMB_H * 4) {
                        // For example, a stone whose pixels reach column 31 gives e == TOMB_W, so
                        // that style is always drawn directly instead.
                        E.ok = false;
                        break;
                    }
                    E.run[E.nruns++] = {(int8_t)r, (int8_t)c, (int8_t)(e - c), (uint16_t)used};
                    // used is the run's first colour in col, then grows by the run's length.
                    for (i32 q = c; q < e; q++) E.col[used++] = buf[r * TOMB_W + q];
                    c = e;
                }
        }
        return S;
    }();
    return T;
}

}  // namespace

// Stamps are picked as 0 for TOMB_RIP, 1 for TOMB_CROSS and 2 for the rest; a stamp marked not ok
// is drawn pixel by pixel instead.
void hol_tomb(pl_world *W, i32 x, i32 ybot, i32 style) {
    const tomb_stamp &E = tomb_stamps()[style == TOMB_RIP ? 0 : (style == TOMB_CROSS ? 1 : 2)];
    if (!E.ok) {
        tomb_direct(W, x, ybot, style);
        return;
    }
    // Each run clipped to the canvas.
    const int64_t w = W->w, x0 = (int64_t)x - TOMB_OX, y0 = (int64_t)ybot - TOMB_OY + W->cam_dy;
    for (i32 i = 0; i < E.nruns; i++) {
        const tomb_run &R = E.run[i];
        const int64_t sy = y0 + R.row;
        if (sy < 0 || sy >= W->h) continue;
        int64_t a = x0 + R.x0, b = a + R.n;
        // For a run starting left of the canvas, skip drops its first -a colours: a = -3 with n =
        // 5 copies the last two colours to columns 0 and 1.
        const int64_t skip = a < 0 ? -a : 0;
        if (a < 0) a = 0;
        if (b > w) b = w;
        if (a >= b) continue;
        std::memcpy(W->px + sy * w + a, E.col + R.at + skip, (size_t)(b - a) * sizeof(u32));
    }
}

void hol_zombie_hand(pl_world *W, i32 x, i32 ybot, i32 phase) {
    constexpr u32 skin = 0x6AA85Au, light = 0x8ACB76u, nail = 0xD8E8B0u;
    const f32 t = tf(W);
    // L runs from 0 to 4, so the hand rises up to four rows out of the fixed mound while the arm
    // below still reaches ybot - 2.
    const i32 L = (i32)floorf(2.0f * sinf(1.1f * t + (f32)phase) + 2.0f);
    const i32 base = ybot - L;
    fill(W, x - 4, x + 4, ybot - 1, ybot, 0x3A2A1Eu);
    fill(W, x - 1, x + 1, base - 10, ybot - 2, skin);
    fill(W, x - 1, x - 1, base - 10, ybot - 2, light);
    fill(W, x + 1, x + 1, base - 6, base - 4, 0x4A7A3Au);
    fill(W, x - 3, x + 3, base - 14, base - 10, skin);
    fill(W, x - 3, x + 3, base - 14, base - 14, light);
    for (i32 k = 0; k < 3; k++) {
        // Each finger's lift is 0 or 1, reaching 2 only at the sine's peak; the phase offsets of
        // 2k keep the three fingers apart.
        const i32 fk = (i32)floorf(sinf((f32)(phase + 2 * k - 2) + 5.0f * t) + 1.0f);
        fill(W, x - 2 + 2 * k, x - 2 + 2 * k, base - 18 - fk, base - 15, skin);
        pset(W, x - 2 + 2 * k, base - 19 - fk, nail);
    }
    const i32 th = (i32)floorf(0.8f * sinf(4.0f * t + (f32)phase) + 0.8f);
    fill(W, x - 5, x - 4, base - 13 - th, base - 11 - th, skin);
    pset(W, x - 5, base - 14 - th, nail);
}

void hol_vampire(pl_world *W, i32 x, i32 ybot, i32 phase) {
    constexpr u32 lining = 0x9A1028u, cape = 0x16101Eu;
    const f32 t = tf(W);
    // The cape: a trapezoid whose lowest three rows flutter sideways.
    for (i32 h = 0; h < 20; h++) {
        // Half-width 3 on the top row and 17 on the bottom (3 + 57/4); every fifth row is a darker
        // fold.
        const i32 q = 3 + (3 * h) / 4;
        // Only rows h = 17 to 19 shift, by -1 to 1 columns.
        const i32 o = h < 17 ? 0 : (i32)floorf(sinf((f32)h + 3.0f * t + (f32)phase) * 1.2f + 0.5f);
        const i32 y = ybot - 24 + h;
        fill(W, x + o - q, x + o + q, y, y, h % 5 == 4 ? 0x2A1830u : cape);
        // From the fifth row down, a 5-wide lining strip runs through the middle.
        if (h >= 4) fill(W, x - 2, x + 2, y, y, lining);
    }
    // Two six-pixel lining diagonals run inward and down from twelve columns out on either side.
    for (i32 i = 0; i < 6; i++) {
        pset(W, x - 12 + i, ybot - 8 + i, lining);
        pset(W, x + 12 - i, ybot - 8 + i, lining);
    }
    fill(W, x - 3, x - 1, ybot - 2, ybot - 1, 0x0A0A10u);
    fill(W, x + 1, x + 3, ybot - 2, ybot - 1, 0x0A0A10u);
    fill(W, x - 2, x + 2, ybot - 16, ybot - 3, 0x24203Au);
    fill(W, x - 1, x + 1, ybot - 16, ybot - 14, 0xF0F0F8u);
    pset(W, x, ybot - 15, 0xC82030u);
    fill(W, x - 5, x - 4, ybot - 26, ybot - 22, cape);
    fill(W, x + 4, x + 5, ybot - 26, ybot - 22, cape);
    fill(W, x - 4, x + 4, ybot - 23, ybot - 22, cape);
    fill(W, x - 2, x + 2, ybot - 29, ybot - 24, 0xE6E6F0u);
    fill(W, x - 3, x + 3, ybot - 30, ybot - 29, 0x101018u);
    pset(W, x, ybot - 28, 0x101018u);
    pset(W, x - 1, ybot - 26, 0xFF2020u);
    pset(W, x + 1, ybot - 26, 0xFF2020u);
    pset(W, x - 1, ybot - 24, 0xFFFFFFu);
    pset(W, x + 1, ybot - 24, 0xFFFFFFu);
}

void hol_mummy(pl_world *W, i32 x, i32 ybot, i32 dir, i32 phase) {
    constexpr u32 wrap = 0xE8DDB8u, line = 0xB8AC82u, light = 0xFFF4D0u;
    const f32 t = tf(W);
    // st runs from -2 to 2 and moves the two legs in opposite directions.
    const i32 st = (i32)floorf(sinf(3.4f * t + (f32)phase) * 1.8f + 0.5f);
    const i32 a = x + st - 3, b = x - st + 1;
    // The leg drawn second covers the first where they cross, and which leg that is follows dir.
    const i32 first = dir > 0 ? a : b, second = dir > 0 ? b : a;
    fill(W, first, first + 2, ybot - 9, ybot - 1, wrap);
    fill(W, second, second + 2, ybot - 9, ybot - 1, wrap);
    for (i32 r = 8; r >= 2; r -= 2) {
        fill(W, first, first + 2, ybot - r, ybot - r, line);
        fill(W, second, second + 2, ybot - r, ybot - r, line);
    }
    fill(W, x - 4, x + 4, ybot - 20, ybot - 10, wrap);
    for (i32 r = 19; r >= 11; r -= 2) fill(W, x - 4, x + 4, ybot - r, ybot - r, line);
    fill(W, x - 4, x + 4, ybot - 20, ybot - 20, light);
    // Both wrapped arms reach toward dir: x + 3 to x + 10 facing right, x - 10 to x - 3 facing
    // left.
    const i32 c = dir > 0 ? x + 3 : x - 10;
    fill(W, c, c + 7, ybot - 18, ybot - 16, wrap);
    fill(W, c, c + 7, ybot - 17, ybot - 17, line);
    fill(W, c, c + 7, ybot - 14, ybot - 12, wrap);
    fill(W, c, c + 7, ybot - 13, ybot - 13, line);
    for (i32 i = 0; i < 5; i++) {
        // A loose five-pixel bandage trails from x + 5 * dir, each pixel bobbing by -1 to 1 rows.
        const i32 ki = (i32)floorf(sinf((f32)i + 3.0f * t) * 0.6f + 0.5f);
        pset(W, x + 5 * dir + i * dir, ybot - 11 + i / 2 + ki, line);
    }
    fill(W, x - 3, x + 3, ybot - 27, ybot - 20, wrap);
    for (i32 r = 26; r >= 20; r -= 2) fill(W, x - 3, x + 3, ybot - r, ybot - r, line);
    fill(W, x - 3, x + 3, ybot - 27, ybot - 27, light);
    fill(W, x - 3, x + 3, ybot - 24, ybot - 22, 0x1A1018u);
    fill(W, x - 2, x - 1, ybot - 24, ybot - 23, 0xFFE040u);
    fill(W, x + 1, x + 2, ybot - 24, ybot - 23, 0xFFE040u);
}

void hol_trick(pl_world *W, i32 x, i32 ybot, i32 dir, i32 phase) {
    constexpr u32 sheet = 0xF2F4FFu, hole = 0x16101Eu;
    // b is -1, 0 or 1 and moves the two feet in opposite directions.
    const i32 b = (i32)floorf(sinf(5.0f * tf(W) + (f32)phase) + 0.5f);
    const i32 p = x + 7 * dir;
    fill(W, x + b - 3, x + b - 2, ybot - 2, ybot - 1, 0x4A3A2Au);
    fill(W, x - b + 1, x - b + 2, ybot - 2, ybot - 1, 0x4A3A2Au);
    // The sheet widens by one column per side every five rows, from half-width 3 to 5; row 9 is a
    // shaded hem.
    for (i32 i = 0; i <= 10; i++)
        fill(W, x - 3 - i / 5, x + 3 + i / 5, ybot - 12 + i, ybot - 12 + i, i == 9 ? 0xD8DCF0u : sheet);
    fill(W, x - 4, x + 4, ybot - 14, ybot - 12, sheet);
    fill(W, x - 3, x + 3, ybot - 15, ybot - 15, sheet);
    fill(W, x - 2, x - 1, ybot - 12, ybot - 11, hole);
    fill(W, x + 1, x + 2, ybot - 12, ybot - 11, hole);
    fill(W, p - 2, p + 2, ybot - 8, ybot - 5, 0xE8742Au);
    fill(W, p - 2, p + 2, ybot - 8, ybot - 8, 0xFFA060u);
    pset(W, p - 1, ybot - 6, hole);
    pset(W, p + 1, ybot - 6, hole);
    pset(W, p - 2, ybot - 9, 0xE02A4Au);
    pset(W, p, ybot - 10, 0xFFD23Fu);
    pset(W, p + 1, ybot - 9, 0x4FA6F5u);
    // The handle runs from the bucket's top-left corner to the figure at x + 4 * dir.
    hol_fig_line(W, p - 2, ybot - 8, x + 4 * dir, ybot - 10, 0x3A2A1Au);
}
