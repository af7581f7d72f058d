// The motor vessels: the tug with the hero's face in its wheelhouse, the jet
// ski ridden astride, the speedboat with its outboard and pennant, the duck
// float, and the passenger ship whose cabin windows light up at night. Each
// is drawn from its stern column x0 and waterline row yb.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rides/pl_rides_int.h"

namespace {

constexpr u32 WATER_SHADOW = 0x1A2448u;
constexpr u32 WHITE = 0xFFFFFFu;

// Red and green running lights, one above the other, at night.
void running_lights(const vfig &p, i32 c, i32 r, f32 nk) {
    if (!(nk >= 0.3f)) return;
    p.dot(c, r, 0xFF4040u);
    p.dot(c, r - 1, 0x40FF70u);
}

}  // namespace

void boat_tug(pl_world *W, i32 blink, i32 x0, i32 yb, u32 C, f32 nk) {
    const vfig p{W, x0, yb};
    p.rect(4, 40, 1, 2, WATER_SHADOW);
    p.rect(1, 44, -3, 0, C);                          // hull
    p.rect(1, 44, 0, 0, mulc(C, 0.65f));
    p.rect(1, 44, -3, -3, lerpc(C, WHITE, 0.3f));
    p.rect(44, 45, -4, -3, C);                        // raised bow
    p.rect(45, 45, -5, -5, C);
    p.rect(2, 42, -4, -4, 0xE6E6EEu);                 // deck rail
    for (i32 k = 0; k < 6; k++) p.rect(5 + 6 * k, 6 + 6 * k, -2, -1, 0x15101Au);  // fenders
    p.rect(3, 5, -6, -5, 0x4A4F5Cu);                  // stern bitt
    p.rect(3, 5, -7, -7, 0x7A8090u);
    p.rect(11, 18, -20, -5, C);                       // funnel
    p.rect(17, 18, -20, -5, mulc(C, 0.75f));
    p.rect(11, 18, -14, -13, 0xF4F4F8u);
    p.rect(11, 18, -20, -18, 0x23232Eu);
    p.rect(17, 17, -22, -21, 0xFFD23Fu);
    p.rect(21, 35, -13, -5, 0xF4F4F8u);               // wheelhouse
    p.rect(21, 35, -5, -5, 0xC8CCD8u);
    p.rect(20, 36, -14, -14, C);                      // roof
    p.rect(21, 35, -15, -15, mulc(C, 0.7f));
    p.rect(23, 33, -11, -7, WATER_SHADOW);            // window
    veh_rider(W, PL_RIDER_WINDOW, x0 + 25, yb - 11, blink);
    p.rect(21, 21, -12, -6, 0xD8DCE4u);               // window frame
    p.dot(36, -7, 0xFF8A2Au);                         // front lamp
    p.dot(36, -8, WHITE);
    p.rect(40, 40, -15, -5, 0x8A90A0u);               // mast
    p.rect(39, 41, -15, -15, 0xC8CCD8u);              // yard
    p.dot(40, -16, nk > 0.3f ? 0xFFE070u : 0xE6E6F0u);  // masthead lamp
    running_lights(p, 44, -5, nk);
}

void boat_jetski(pl_world *W, i32 blink, i32 x0, i32 yb, u32 C, f32 nk) {
    (void)nk;
    const vfig p{W, x0, yb};
    veh_rider(W, PL_RIDER_SEATED, x0 + 3, yb - 13, blink);
    p.rect(3, 21, 1, 2, WATER_SHADOW);
    p.rect(1, 23, -2, -1, C);                         // hull
    p.rect(1, 22, 0, 0, C);
    p.dot(23, -3, lerpc(C, WHITE, 0.3f));             // bow tip
    p.rect(3, 18, -1, -1, 0xF4F4F8u);                 // stripe
    p.rect(2, 19, -3, -3, mulc(C, 0.8f));             // deck
    p.rect(3, 13, -4, -3, 0x23232Eu);                 // seat
    p.rect(3, 13, -4, -4, 0x3A3A4Au);
    p.rect(0, 2, -3, -1, mulc(C, 0.7f));              // stern
    p.rect(16, 16, -7, -3, 0x4A4F5Cu);                // steering post
    p.rect(14, 18, -8, -8, 0x23232Eu);                // handlebar
    p.dot(14, -9, 0xC8CCD8u);                         // grips
    p.dot(18, -9, 0xC8CCD8u);
    p.rect(18, 20, -5, -3, 0xBFE8FFu);                // windscreen
    p.rect(14, 15, -8, -8, 0x3A2A52u);                // arm
    p.rect(11, 13, -7, -7, 0x3A2A52u);
}

void boat_speedboat(pl_world *W, i32 blink, i32 x0, i32 yb, u32 C, f32 nk) {
    const vfig p{W, x0, yb};
    veh_rider(W, PL_RIDER_SEATED, x0 + 9, yb - 15, blink);
    p.rect(3, 36, 1, 2, WATER_SHADOW);
    p.rect(0, 41, -3, -2, C);                         // hull
    p.rect(0, 39, -1, -1, C);
    p.rect(0, 35, 0, 0, C);
    p.dot(41, -4, C);
    p.rect(0, 35, 0, 0, mulc(C, 0.6f));               // hull bottom
    p.rect(0, 35, -3, -3, 0xF4F4F8u);                 // stripes
    p.rect(2, 35, -1, -1, 0xF4F4F8u);
    p.rect(36, 40, -4, -4, lerpc(C, WHITE, 0.5f));    // foredeck
    p.rect(7, 17, -6, -4, 0x2A2430u);                 // cockpit
    p.rect(7, 17, -6, -6, 0x4A3A56u);
    p.rect(6, 7, -9, -4, 0x2A2430u);                  // seat back
    // Windscreen, a slanted two-pixel line: (row, first column).
    static constexpr i32 SCREEN[6][2] = {{-9, 26}, {-8, 25}, {-7, 24}, {-6, 24}, {-5, 23}, {-4, 22}};
    for (const auto &s : SCREEN) p.rect(s[1], s[1] + 1, s[0], s[0], 0xBFE8FFu);
    p.rect(21, 22, -6, -4, 0x4A4F5Cu);                // console
    p.rect(28, 35, -4, -4, mulc(C, 1.1f));            // deck highlight
    p.rect(-2, 0, -6, 1, 0x2A2A38u);                  // motor
    p.rect(-1, 0, -7, -7, 0x555B6Bu);                 // cowl
    p.rect(-3, -3, -3, -1, 0x555B6Bu);                // tiller
    p.rect(1, 1, -11, -4, 0x8A90A0u);                 // flagstaff
    const bool flip = (sat_i64(W->t * 7.0) & 1) != 0;
    p.rect(2, flip ? 4 : 5, -11, -10, 0xFF4040u);     // pennant
    running_lights(p, 40, -2, nk);
}

void boat_float(pl_world *W, i32 blink, i32 x0, i32 yb, u32 C, f32 nk) {
    (void)nk;
    const vfig p{W, x0, yb};
    veh_rider(W, PL_RIDER_SEATED, x0 + 8, yb - 11, blink);
    p.rect(2, 25, 1, 1, mulc(C, 0.8f));               // water shadow
    p.rect(1, 26, -2, 0, C);                          // body
    p.rect(1, 26, 0, 0, mulc(C, 0.85f));
    p.rect(2, 25, -3, -3, lerpc(C, WHITE, 0.45f));    // rim
    p.rect(4, 7, -1, -1, lerpc(C, WHITE, 0.55f));     // highlight
    p.rect(22, 26, -8, -4, C);                        // head
    p.rect(22, 22, -8, -4, mulc(C, 0.85f));           // neck shade
    p.rect(23, 25, -8, -8, lerpc(C, WHITE, 0.4f));    // head top
    p.dot(25, -6, 0x15101Au);                         // eye
    p.rect(27, 29, -6, -5, 0xFF8A2Au);                // beak
    p.rect(27, 29, -5, -5, 0xFFB45Au);
    p.dot(0, -6, C);                                  // tail
    p.rect(0, 2, -5, -3, C);
    p.rect(3, 4, -6, -4, 0xFF5AA0u);                  // pink tuft
    p.rect(3, 4, -6, -6, 0xFFB0D0u);
    p.dot(5, -8, WHITE);
    p.dot(4, -7, WHITE);
}

void boat_ship_parts(pl_world *W, i32 x0, i32 yb, u32 C, f32 nk, i32 f, u32 hash) {
    // Superstructure tiers from the lowest: left column, right column
    // (exclusive), bottom offset, height, window offset; then a zero word.
    static constexpr i32 SHIP_DECKS[16] = {8, 80, 9, 6, 11, 16, 70, 15, 5, 16, 26, 60, 20, 4, 21, 0};
    const vfig p{W, x0, yb};
    const u32 band = mulc(C, 0.8f);
    // Hull, column by column: rows 2 - k for lo <= k < hi (k up to 12).
    // When its whole box (columns 0..91, rows -10..0) is on the canvas the
    // pixels are stored directly.
    const int64_t row0 = (int64_t)yb + W->cam_dy;
    const bool inside = x0 >= 0 && (int64_t)x0 + 91 < W->w && row0 - 10 >= 0 && row0 < W->h;
    for (i32 c = 0; c < 92; c++) {
        const i32 lo = c < 7 ? 2 + ((7 - c) >> 1) + (c < 3 ? 1 : 0) : (c <= 83 ? 2 : c - 81);
        const i32 hi = c < 80 ? 9 : 9 + (c - 79) / 3;
        if (inside) {
            u32 *const col = W->px + row0 * W->w + x0 + c;
            for (i32 k = lo; k < hi; k++)
                col[(int64_t)(2 - k) * W->w] = k == hi - 1 ? 0xC8CCD8u : (k == 3 ? band : (k == 2 ? C : 0xF4F4F8u));
            continue;
        }
        for (i32 k = lo; k < hi; k++)
            p.dot(c, 2 - k, k == hi - 1 ? 0xC8CCD8u : (k == 3 ? band : (k == 2 ? C : 0xF4F4F8u)));
    }
    p.rect(8, 85, 1, 2, WATER_SHADOW);
    for (i32 c = 10; c <= 78; c += 4) p.dot(c, -4, WATER_SHADOW);  // portholes
    for (i32 d = 0; d < 3; d++) {
        const i32 *T = SHIP_DECKS + 5 * d;
        const i32 L = T[0], Rx = T[1], B = T[2], H = T[3], Wo = T[4];
        const i32 top = 3 - B - H;  // relative to yb
        p.rect(L, Rx - 1, top, top + H - 1, 0xF4F4F8u);
        p.rect(L - 1, Rx, top, top, 0xC8CCD8u);
        const u32 m = ((u32)(31 * d) + hash) * PL_G;
        for (i32 c = L + 2; c < Rx - 1; c += 3) {
            const u32 h = lowbias32(lowbias32((u32)c + 0x7F4A7C15u) ^ m);
            if (nk > 0.35f) {
                p.rect(c, c + 1, 1 - Wo, 2 - Wo, h % 5u == 0 ? 0x2A4C86u : 0xFFD36Bu);
            } else {
                p.rect(c, c + 1, 1 - Wo, 2 - Wo, 0x2A4C86u);
                if ((h & 7u) == 0) p.dot(c, 1 - Wo, 0x6F9CE0u);
            }
        }
        p.rect(L, Rx - 1, top + H - 1, top + H - 1, 0xC8C8CBu);
    }
    p.rect(70, 81, -18, -13, 0xF4F4F8u);              // bridge
    p.rect(69, 82, -18, -18, 0xC8CCD8u);
    p.rect(72, 80, -17, -14, WATER_SHADOW);           // bridge window
    p.rect(75, 75, -24, -19, 0x8A90A0u);              // mast
    p.rect(73, 77, -24, -24, 0xC8CCD8u);              // yard
    p.rect(76, 78 + f, -24, -24, 0xFF4040u);          // pennant
    p.rect(76, 77 + f, -23, -23, 0xFF4040u);
    p.rect(28, 28, -25, -22, 0x8A90A0u);              // bunting poles
    p.rect(36, 36, -23, -22, 0x8A90A0u);
    p.rect(28, 30, -26, -26, 0xFFD23Fu);              // bunting, upper
    p.rect(31, 34, -25, -25, 0xFFD23Fu);
    p.rect(35, 36, -24, -24, 0xFFD23Fu);
    p.rect(28, 30, -25, -25, 0xFF8A2Au);              // bunting, lower
    p.rect(31, 34, -24, -24, 0xFF8A2Au);
    p.rect(35, 36, -23, -23, 0xFF8A2Au);
    p.rect(44, 54, -30, -22, C);                      // funnel
    p.rect(52, 54, -30, -22, mulc(C, 0.75f));
    p.rect(44, 54, -26, -26, 0xF4F4F8u);
    p.rect(44, 54, -30, -29, WATER_SHADOW);
    p.dot(49, -28, 0xF4F4F8u);                        // emblem
    p.dot(48, -27, 0xF4F4F8u);
    p.dot(50, -27, 0xF4F4F8u);
    p.rect(14, 19, -12, -12, 0xFF8A2Au);              // lifeboats
    p.rect(15, 18, -13, -13, 0xD8631Au);
    p.rect(27, 32, -12, -12, 0xFF8A2Au);
    p.rect(28, 31, -13, -13, 0xD8631Au);
    running_lights(p, 90, -9, nk);
    if (nk > 0.35f) p.dot(75, -25, 0xFFE070u);        // masthead lamp
}

namespace {

// The ship's pictures kept from frame to frame. A picture depends on the hull
// colour, the lake's look hash, the two night thresholds and the pennant's
// flutter; it is painted with the stern on scratch column SH_X and the
// waterline on scratch row SH_Y (the ship reaches columns 0..91 and rows
// -30..2 about them), with a key where nothing is painted, and the first
// and one-past-last painted column of each row.
constexpr i32 SH_W = 96, SH_H = 40, SH_X = 2, SH_Y = 34, SH_SLOTS = 4;
constexpr u32 SH_KEY = 0x80000001u;  // no ship colour has the top bit set

struct ship_picture {
    bool valid;
    u32 C, hash;
    i32 night, f;
    i32 c0[SH_H], c1[SH_H];
    u32 px[SH_W * SH_H];
};

struct ship_memory {
    std::atomic<bool> busy{false};
    i32 next = 0;
    ship_picture slot[SH_SLOTS] = {};
};
ship_memory SHIP;

void ship_paint(pl_world *W, ship_picture *P, u32 C, f32 nk, i32 f, u32 hash) {
    std::fill(P->px, P->px + SH_W * SH_H, SH_KEY);
    {
        pl_canvas_swap on(W, P->px, SH_W, SH_H);
        boat_ship_parts(W, SH_X, SH_Y, C, nk, f, hash);
    }
    pl_key_rows(P->px, SH_W, SH_H, SH_KEY, P->c0, P->c1);
}

}  // namespace

void boat_ship(pl_world *W, i32 blink, i32 x0, i32 yb, u32 C, f32 nk) {
    const u32 hash = boat_hash(W);
    const i32 f = (i32)(sat_i64(6.0f * (f32)W->t) & 1);
    // The rider's face (with a glitch's fringes, columns 71..81, rows
    // -17..-14) lies in the bridge window, which no part painted after the
    // window reaches: it is drawn over the finished ship.
    bool free_now = false;
    if (!SHIP.busy.compare_exchange_strong(free_now, true, std::memory_order_acquire)) {
        boat_ship_parts(W, x0, yb, C, nk, f, hash);
        veh_rider(W, PL_RIDER_WINDOW, x0 + 73, yb - 17, blink);
        return;
    }
    const i32 night = (nk > 0.35f ? 2 : 0) | (nk >= 0.3f ? 1 : 0);
    ship_picture *P = nullptr;
    for (ship_picture &e : SHIP.slot)
        if (e.valid && e.C == C && e.hash == hash && e.night == night && e.f == f) P = &e;
    if (!P) {
        P = &SHIP.slot[SHIP.next];
        SHIP.next = (SHIP.next + 1) % SH_SLOTS;
        P->valid = false;
        ship_paint(W, P, C, nk, f, hash);
        P->C = C, P->hash = hash, P->night = night, P->f = f;
        P->valid = true;
    }
    // Picture cell (u, r) lands on canvas column x0 - SH_X + u, row
    // yb + cam_dy - SH_Y + r.
    const int64_t cw = W->w, chh = W->h;
    const int64_t ox = (int64_t)x0 - SH_X, oy = (int64_t)yb + W->cam_dy - SH_Y;
    const int64_t r0 = std::max<int64_t>(0, -oy), r1 = std::min<int64_t>(SH_H, chh - oy);
    for (int64_t r = r0; r < r1; r++) {
        const int64_t u0 = std::max<int64_t>(P->c0[r], -ox), u1 = std::min<int64_t>(P->c1[r], cw - ox);
        if (u0 < u1) pl_copy_keyed(P->px + r * SH_W + u0, W->px + (oy + r) * cw + ox + u0, u1 - u0, SH_KEY);
    }
    SHIP.busy.store(false, std::memory_order_release);
    veh_rider(W, PL_RIDER_WINDOW, x0 + 73, yb - 17, blink);
}
