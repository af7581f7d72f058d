// The small cars and the pickup: the open roadster with the whole seated hero
// behind its windscreen, the electric car with the hero's face under a glass
// dome, and the pickup truck with its face at the cab's side window and one
// of three loads in the bed. Each paints the body first (lifted by the jolt)
// and its wheel wells and wheels last, on the ground.
#include "rides/pl_rides_int.h"

void veh_roadster(pl_world *W, i32 sx, i32 sy, i32 blink, i32 x0, u32 hash, i32 bump, f32 nk) {
    (void)sx, (void)nk;
    const u32 B = V_BODY[hash & 7u];
    const u32 edge = lerpc(B, 0xFFFFFFu, 0.2f);
    const vfig p{W, x0, sy - bump}, g{W, x0, sy};
    p.rect(9, 11, -11, -9, 0x3A2A3Au);  // seat back
    veh_rider(W, PL_RIDER_SEATED, x0 + 8, sy - 16 - bump, blink);
    p.rect(1, 32, -8, -3, B);                                // body
    p.rect(1, 32, -3, -3, mulc(B, 0.55f));                   // sill
    p.rect(1, 32, -4, -4, mulc(B, 0.82f));                   // lower band
    p.rect(22, 32, -9, -9, edge);                            // bonnet edge
    p.rect(1, 9, -9, -9, edge);                              // rear deck edge
    p.rect(10, 21, -8, -8, lerpc(B, 0xFFFFFFu, 0.35f));      // cockpit rim
    p.rect(15, 15, -7, -4, mulc(B, 0.7f));                   // door line
    p.dot(17, -6, 0xE6E6F0u);                                // door handle
    p.dot(1, -8, 0x000000u);                                 // corner cells
    p.dot(32, -8, 0x000000u);
    p.rect(20, 21, -13, -9, 0xBFE8FFu);                      // windscreen
    p.dot(20, -13, 0xFFFFFFu);
    p.rect(17, 19, -10, -10, 0x2A2A38u);                     // steering wheel
    p.rect(32, 33, -7, -5, 0xFFF2A0u);                       // headlamp
    p.rect(0, 0, -7, -5, 0xFF3030u);                         // tail lamp
    p.rect(31, 33, -3, -3, 0xB8C0CCu);                       // bumper
    g.rect(3, 11, -7, -4, 0x15101Au);                        // wheel wells
    g.rect(23, 31, -7, -4, 0x15101Au);
    vwheel(W, x0 + 4, sy, 7, 0xC8CCD8u);
    vwheel(W, x0 + 24, sy, 7, 0xC8CCD8u);
}

void veh_ev(pl_world *W, i32 sx, i32 sy, i32 blink, i32 x0, u32 hash, i32 bump, f32 nk) {
    (void)sx, (void)nk;
    static constexpr u32 EVC[6] = {0xF4F6FAu, 0xD83A3Au, 0x3A6FD8u, 0x30343Eu, 0xB8C0CCu, 0x2FB6A0u};
    // Dome rows from the bottom (row -8) up: left and right columns.
    static constexpr i32 RX0[5] = {9, 11, 13, 15, 16};
    static constexpr i32 RX1[5] = {30, 28, 26, 24, 23};
    const u32 B = EVC[hash % 6u];
    const u32 G = lerpc(0x7FB4D8u, B, 0.12f);
    const u32 F = mulc(B, 0.85f);
    const vfig p{W, x0, sy - bump}, g{W, x0, sy};
    p.rect(1, 36, -7, -3, B);               // body
    p.rect(1, 36, -3, -3, mulc(B, 0.5f));   // sill
    p.rect(1, 36, -4, -4, mulc(B, 0.8f));   // lower band
    p.rect(28, 34, -8, -8, B);              // bonnet
    p.dot(1, -7, 0x000000u);                // corner cells
    p.dot(36, -3, 0x000000u);
    p.dot(36, -7, 0x000000u);
    for (i32 i = 0; i < 5; i++) {           // dome
        p.rect(RX0[i], RX1[i], -8 - i, -8 - i, i == 4 ? lerpc(B, 0xFFFFFFu, 0.25f) : G);
        p.dot(RX0[i], -8 - i, F);
        p.dot(RX1[i], -8 - i, F);
    }
    p.rect(13, 13, -11, -8, F);                          // door pillar
    p.line(21, -9, 24, -11, lerpc(G, 0xFFFFFFu, 0.5f));  // glint
    veh_rider(W, PL_RIDER_WINDOW, x0 + 16, sy - 11 - bump, blink);
    p.rect(19, 19, -7, -4, mulc(B, 0.65f));  // door line
    p.dot(20, -6, 0xE6E6F0u);                // door handle
    static constexpr i32 BOLT[5][2] = {{13, -7}, {12, -6}, {13, -6}, {12, -5}, {11, -4}};
    for (const auto &c : BOLT) p.dot(c[0], c[1], 0x7FF0FFu);  // lightning badge
    p.rect(34, 36, -6, -6, 0xFFFFFFu);  // light strip
    p.dot(36, -5, 0xFFF2A0u);           // headlamp
    p.rect(0, 0, -7, -5, 0xFF2A2Au);    // tail lamp
    g.rect(4, 12, -7, -4, 0x15101Au);   // wheel wells
    g.rect(26, 34, -7, -4, 0x15101Au);
    vwheel(W, x0 + 5, sy, 7, 0xE4E8F0u);
    vwheel(W, x0 + 27, sy, 7, 0xE4E8F0u);
}

namespace {

void pickup_load(const vfig &p, i32 load) {
    switch (load) {
    case PL_LOAD_PARCELS:
        p.rect(3, 9, -15, -10, 0xC8A060u);
        p.rect(6, 6, -15, -10, 0xE8DCC0u);
        p.rect(11, 16, -13, -10, 0xB08850u);
        p.rect(13, 13, -13, -10, 0xE8DCC0u);
        p.rect(4, 8, -18, -16, 0xC8A060u);
        break;
    case PL_LOAD_CRATES:
        for (i32 c = 3; c <= 11; c += 8) {
            p.rect(c, c + 6, -14, -10, 0xE0B850u);
            p.rect(c, c + 6, -12, -12, 0xB88A30u);
            p.rect(c + 2, c + 2, -14, -10, 0xB88A30u);
        }
        p.rect(7, 13, -19, -15, 0xE0B850u);
        p.rect(7, 13, -17, -17, 0xB88A30u);
        break;
    default:  // PL_LOAD_DRUMS
        for (i32 i = 0; i < 3; i++) {
            const u32 D = i == 1 ? 0xE8442Au : 0x4FA6F5u;
            p.rect(3 + 6 * i, 7 + 6 * i, -16, -10, D);
            p.rect(3 + 6 * i, 7 + 6 * i, -13, -13, mulc(D, 0.7f));
            p.rect(4 + 6 * i, 6 + 6 * i, -16, -16, lerpc(D, 0xFFFFFFu, 0.4f));
        }
        break;
    }
}

}  // namespace

void veh_pickup(pl_world *W, i32 sx, i32 sy, i32 blink, i32 x0, u32 hash, i32 bump, f32 nk) {
    (void)sx, (void)nk;
    const u32 B = V_BODY[hash & 7u];
    const vfig p{W, x0, sy - bump}, g{W, x0, sy};
    p.rect(1, 38, -7, -3, B);                               // body
    p.rect(1, 38, -3, -3, mulc(B, 0.5f));                   // sill
    p.rect(1, 38, -4, -4, mulc(B, 0.8f));                   // lower band
    p.rect(30, 38, -8, -8, lerpc(B, 0xFFFFFFu, 0.2f));      // bonnet edge
    p.rect(1, 20, -9, -8, B);                               // bed sides
    p.rect(1, 20, -8, -8, lerpc(B, 0xFFFFFFu, 0.25f));      // bed rim
    p.rect(2, 19, -7, -7, 0x2A2430u);                       // bed floor
    pickup_load(p, (i32)((hash >> 4) % 3u));
    p.rect(21, 31, -14, -8, B);                             // cab
    p.rect(22, 30, -15, -15, lerpc(B, 0xFFFFFFu, 0.3f));    // cab roof edge
    p.rect(22, 30, -13, -9, 0x2A3A50u);                     // side window
    veh_rider(W, PL_RIDER_WINDOW, x0 + 23, sy - 13 - bump, blink);
    p.rect(29, 30, -13, -9, 0xBFE8FFu);                     // windscreen
    p.rect(27, 27, -7, -4, mulc(B, 0.65f));                 // door line
    p.dot(25, -7, 0xE6E6F0u);                               // door handle
    p.rect(37, 38, -7, -6, 0xFFF2A0u);                      // headlamp
    p.rect(38, 38, -6, -4, 0x30343Eu);                      // grille
    p.rect(36, 39, -3, -3, 0xB8C0CCu);                      // bumper
    p.rect(0, 0, -7, -5, 0xFF3030u);                        // tail lamp
    g.rect(3, 12, -8, -4, 0x15101Au);                       // wheel wells
    g.rect(27, 36, -8, -4, 0x15101Au);
    vwheel(W, x0 + 4, sy, 8, 0xC8CCD8u);
    vwheel(W, x0 + 28, sy, 8, 0xC8CCD8u);
}
