// The bird flock and the Christmas sleigh. Four or five small birds fly in
// a shallow V holding a wooden perch on strings, the board hanging from the
// perch; at Christmas a red sleigh with a seated figure and a parcel, drawn
// by four galloping reindeer (the lead with a glowing red nose), trails
// sparkles with the board on two ropes beneath it. Filled rectangles,
// single pixels and Bresenham lines; the board gets no holiday trim.
#include <array>
#include <cmath>
#include <initializer_list>
#include <cstring>

#include "core/pl_draw.h"
#include "panels/panel_util.h"
#include "panels/pl_panels.h"

using panel_util::bob;
using panel_util::line;
using panel_util::ticks;

namespace {

namespace draw_cbird {
// Body, light and dark colour of each bird colouring.
constexpr u32 BC[8][3] = {
    {0x4FA6F5u, 0xF4F4F8u, 0x2F5FC8u}, {0xE8442Au, 0xFFB09Au, 0x9A2A1Au}, {0xFFD23Fu, 0xFFF3A0u, 0xE0A020u},
    {0xFF7AB8u, 0xFFD6E8u, 0xE0508Au}, {0x6CCB52u, 0xB4F08Eu, 0x2F8F3Au}, {0xA77BF0u, 0xD2B8FFu, 0x7449C4u},
    {0xF4F4F8u, 0xFFFFFFu, 0xB8C4D8u}, {0xFF9A2Au, 0xFFD9A8u, 0xD86A10u},
};
}  // namespace draw_cbird

// A bird seen from the side, facing right: rows u .. u + 5 of columns
// bx - 8 .. bx + 6. B body, L light underside, D dark tail, E eye, O and P
// the beak.
constexpr i32 BIRD_X0 = -8;
constexpr const char *BIRD_R[6] = {
    "..........BBB..",
    ".....BBBBBBBE..",
    "D...BBBBBBBBBOP",
    ".DDDBBBBBBBL...",
    ".DDDBBBBBLL....",
    "....LLLLLLL....",
};

// A reindeer galloping to the right: rows X - 16 .. X - 1 of columns
// W - 9 .. W + 9 (legs are drawn apart). B body, L belly, A antler, T tail,
// E eye, N nose.
constexpr i32 DEER_X0 = -9, DEER_Y0 = -16;
constexpr const char *DEER_R[16] = {
    "...............A.A.",
    "...............AAA.",
    "...............A...",
    ".............BBB...",
    ".............BEBBBN",
    "............BBBBBB.",
    "............BBB....",
    "TT..........BBB....",
    ".BBBBBBBBBBBBBB....",
    ".BBBBBBBBBBBBBB....",
    ".BBBBBBBBBBBBB.....",
    ".BBBBBBBBBBBBB.....",
    ".BBBBBBBBBBBBB.....",
    ".BBLLLLLLLLLBB.....",
    "...................",
    "...................",
};

// The seated figure and its parcel: rows y0 - 4 .. y0 + 9 of columns
// e - 20 .. e - 5. S suit, F face, W beard and trim, E eyes, P parcel,
// G ribbon, R bow. The arm is drawn apart.
constexpr i32 FIG_X0 = -20, FIG_Y0 = -4;
constexpr const char *FIG_R[14] = {
    "..........S.....",  // y0-4
    "PRPP.....SSS....",  // y0-3
    "GGGG....SSSS....",  // y0-2
    "PGPP..WWWWWWWW..",  // y0-1
    ".......FFFFFF...",  // y0
    ".......FEFFEF...",  // y0+1
    ".......FFFFFF...",  // y0+2
    "......SWWWWWS...",  // y0+3
    "......SSWWWSS...",  // y0+4
    "......SSSWSSS...",  // y0+5
    "......SSSSSSS...",  // y0+6
    "......SSSSSSS...",  // y0+7
    "......WWWWWWW...",  // y0+8
    "......SSSSSSS...",  // y0+9
};

// Each cell whose letter is among `keys` takes the colour of that key; '.'
// and any other letter leave the pixel. A table is read once into its runs
// of one key along a row, and each run is filled at once.
struct table_run {
    int8_t r, c, n, k;  // row, first column, length, key
};
struct table_runs {
    i32 count;
    table_run run[16 * 20];  // room for a run per cell of the largest table
};

table_runs table_read(const char *const *rows, i32 nrows, const char *keys) {
    int8_t at[256];
    std::memset(at, -1, sizeof at);
    for (i32 i = (i32)std::strlen(keys) - 1; i >= 0; i--) at[(uint8_t)keys[i]] = (int8_t)i;  // first match wins
    at[(uint8_t)'.'] = -1;
    table_runs T{};
    for (i32 r = 0; r < nrows; r++)
        for (i32 c = 0; rows[r][c];) {
            const i32 k = at[(uint8_t)rows[r][c]];
            i32 e = c + 1;
            while (rows[r][e] && at[(uint8_t)rows[r][e]] == k) e++;
            if (k >= 0) T.run[T.count++] = {(int8_t)r, (int8_t)c, (int8_t)(e - c), (int8_t)k};
            c = e;
        }
    return T;
}

void draw_table(pl_world *W, const table_runs &T, i32 x0, i32 y0, const u32 *cols) {
    for (i32 i = 0; i < T.count; i++) {
        const table_run &R = T.run[i];
        panel_util::rect(W, x0 + R.c, y0 + R.r, R.n, 1, cols[R.k]);
    }
}

void draw_reindeer(pl_world *W, i32 e, i32 y0, i32 k, f64 t) {
    const i32 Wc = e + 2 + 17 * k;
    const i32 g = y0 + ((k & 1) ? 14 : 15);
    const f64 ph = 7.0 * t + 0.9 * k;
    const f64 sp = std::sin(ph);  // the bob's and the legs' swing
    const i32 X = g + (i32)std::floor(1.6 * sp);
    if (k == 0)
        line(W, Wc - 11, X - 5, e - 4, y0 + 13, 0xCFA35Au);
    else
        panel_util::rect(W, Wc - 11, X - 5, 2, 1, 0xCFA35Au);
    // Legs swing in pairs, front and back in opposite phase.
    const i32 sw = (i32)std::floor(3.0 * sp);
    for (i32 r = 0; r < 3; r++) {
        const i32 dx = (sw * r) / 2;
        pset(W, Wc + 2 + dx, X - 2 + r, 0x6E4824u);
        pset(W, Wc + 3 + dx, X - 2 + r, 0x6E4824u);
        pset(W, Wc - 6 - dx, X - 2 + r, 0x6E4824u);
        pset(W, Wc - 5 - dx, X - 2 + r, 0x6E4824u);
    }
    const u32 nose = k == 3 ? 0xFF2A2Au : 0x2A1A10u;
    const u32 cols[6] = {0x9A6A3Au, 0xB88450u, 0xD8C8A0u, 0xF4F4F4u, 0x101010u, nose};
    static const table_runs DEER = table_read(DEER_R, 16, "BLATEN");
    draw_table(W, DEER, Wc + DEER_X0, X + DEER_Y0, cols);
    if (k == 3) {
        // The lead's nose glows, pulsing four times a second.
        const i32 nx = Wc + DEER_X0 + 18, ny = X + DEER_Y0 + 4;
        const i32 a = (ticks(4.0 * t) & 1) ? 40 : 22;
        panel_util::disc_blend(W, nx, ny, 5, 24, false, 0xFF4040u, a);  // i*i + j*j <= 23
    }
}

// fmod(x, 1.0): for x >= 0 (and +inf, which both make NaN) it is
// x - floor(x), exact in double precision (a multiple of x's last place
// below 1); other operands go to fmod.
inline f64 frac1(f64 x) { return x >= 0.0 ? x - std::floor(x) : std::fmod(x, 1.0); }

}  // namespace

i32 birds_count(i32 bw) { return bw > 90 ? 5 : 4; }

i32 bird_lift(i32 i, i32 n) {
    const f32 mid = (f32)(n - 1) / 2.0f;
    return 2 * (i32)(3.0f * (mid - std::fabs((f32)i - mid)));
}

void carrier_birds(pl_world *W, i32 cx, i32 y0, u32 phi, u32 slot_hash, i32 kind, i32 s, i32 bw, i32 bh) {
    const f64 t = W->t;
    const i32 left = cx - bw / 2;
    const i32 n = birds_count(bw);
    panel_util::rect(W, left - 1, y0 - 2, bw + 2, 1, 0x9A7040u);
    panel_util::rect(W, left - 1, y0 - 1, bw + 2, 1, 0x6B4A2Au);
    const panel_util::phase ph = panel_util::phase_of((f64)phi);
    for (i32 i = 0; i < n; i++) {
        const i32 oi = i * (bw + 12) / (n - 1);
        const i32 bx = left + oi - 6 + bob(2.0, 0.7 * t + 1.7 * i);
        const i32 u = y0 - 21 - bird_lift(i, n) + panel_util::bob_at(ph, 1.5, 2.2 * t + 1.3 * i + (f64)phi);
        const u32 *bc = draw_cbird::BC[cell_mix(slot_hash, (u32)(i + 77)) & 7u];
        const i32 a = cx + ((left + oi - 6 - cx) * 3) / 4;
        line(W, bx, u + 7, a, y0 - 2, 0x8A6A44u);
        line(W, bx + 1, u + 7, a + 1, y0 - 2, 0x8A6A44u);
        pset(W, bx - 1, u + 7, 0xE8782Au);
        pset(W, bx + 1, u + 7, 0xE8782Au);
        const u32 cols[6] = {bc[0], bc[1], bc[2], 0x1D1020u, 0xFF9A2Au, 0xE8782Au};
        static const table_runs BIRD = table_read(BIRD_R, 6, "BLDEOP");
        draw_table(W, BIRD, bx + BIRD_X0, u, cols);
        const u32 tip = lerpc(bc[2], 0xFFFFFFu, 0.3f);
        if ((ticks(7.0 * t + 1.3 * i) & 1) == 0) {
            panel_util::rect(W, bx - 3, u - 3, 4, 3, bc[2]);
            pset(W, bx, u - 4, bc[2]);
            pset(W, bx - 2, u - 4, tip);
        } else {
            panel_util::rect(W, bx - 3, u + 3, 5, 3, bc[2]);
            panel_util::rect(W, bx - 3, u + 3, 5, 1, tip);
        }
    }
    panel_face(W, left, y0, kind, s);
}

void carrier_sleigh(pl_world *W, i32 cx, i32 b, i32 kind, i32 s, i32 bw, i32 bh) {
    const f64 t = W->t;
    const i32 y0 = (i32)(0.1f * (f32)W->ground_y) + b;
    const i32 T = y0 + b / 2 + 30;
    const i32 left = cx - bw / 2, right = cx + bw / 2, e = right;
    constexpr u32 ROPE = 0x4A3A2Au;
    line(W, left + 2, T, right - 24, y0 + 20, ROPE);
    line(W, right - 2, T, right - 8, y0 + 20, ROPE);
    panel_util::rect(W, left, T - 1, 2, bh + 2, ROPE);
    panel_util::rect(W, right - 2, T - 1, 2, bh + 2, ROPE);
    panel_util::rect(W, left - 1, T - 2, bw + 2, 1, ROPE);
    panel_face(W, left, T, kind, s);

    // Sleigh body with its raised front and runners.
    panel_util::rect(W, e - 26, y0 + 10, 22, 8, 0xC42A2Au);
    panel_util::rect(W, e - 26, y0 + 10, 22, 1, 0xE85050u);
    panel_util::rect(W, e - 26, y0 + 16, 22, 2, 0x8A1A1Au);
    panel_util::rect(W, e - 6, y0 + 6, 3, 8, 0xC42A2Au);
    panel_util::rect(W, e - 6, y0 + 6, 3, 1, 0xE85050u);
    panel_util::rect(W, e - 28, y0 + 20, 26, 1, 0x8A5A2Bu);
    for (i32 x = e - 26; x <= e - 4; x += 4) pset(W, x, y0 + 20, 0xB27A43u);
    for (i32 x : {e - 23, e - 9}) panel_util::rect(W, x, y0 + 18, 1, 2, 0x8A5A2Bu);
    pset(W, e - 3, y0 + 19, 0x8A5A2Bu);
    pset(W, e - 3, y0 + 18, 0xB27A43u);

    // Seated figure with its parcel, waving.
    const u32 cols[7] = {0xD42A2Au, 0xFFE0C0u, 0xFFFFFFu, 0x1A1410u, 0x4FA6F5u, 0xFFD23Fu, 0xFF3B3Bu};
    static const table_runs FIG = table_read(FIG_R, 14, "SFWEPGR");
    draw_table(W, FIG, e + FIG_X0, y0 + FIG_Y0, cols);
    const i32 arm = (i32)std::floor(1.2 * std::sin(7.0 * t));
    panel_util::rect(W, e - 6, y0 + 4 + arm, 1, 3, 0xD42A2Au);
    pset(W, e - 6, y0 + 3 + arm, 0xFFE0C0u);

    for (i32 k = 0; k < 4; k++) draw_reindeer(W, e, y0, k, t);

    // Sparkles drifting back from the sleigh's tail, white fading to gold;
    // sparkle k rides (int)(5 sin(2.3k)) rows below the runners' line.
    static const auto SPARK_DY = [] {
        std::array<i32, 12> dy{};
        for (i32 k = 0; k < 12; k++) dy[(size_t)k] = (i32)(5.0 * std::sin(2.3 * k));
        return dy;
    }();
    for (i32 k = 0; k < 12; k++) {
        const f64 p = frac1(1.4 * t + 0.31 * k);
        if (!(p < 0.9)) continue;
        const i32 g = 255 + (i32)(0.5 - 45.0 * p), bl = 255 + (i32)(0.5 - 192.0 * p);
        const u32 c = 0xFF0000u | ((u32)pl_clamp255(g) << 8) | (u32)pl_clamp255(bl);
        pset(W, e - 28 - (i32)(30.0 * p), y0 + 18 + SPARK_DY[k], c);
    }
}
