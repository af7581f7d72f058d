// The working vehicles: the forklift, whose crate rises and sinks on its
// forks under a flashing beacon, and the semi truck pulling a box trailer
// painted with a smiling sun. Both jolt with bump; their wheels stay down.
#include <cmath>

#include "rides/pl_rides_int.h"

void veh_forklift(pl_world *W, i32 sx, i32 sy, i32 blink, i32 x0, u32 hash, i32 bump, f32 nk) {
    (void)sx, (void)hash, (void)nk;
    const f32 tf = (f32)W->t;
    const i32 L = (i32)((sinf(0.85f * tf) * 0.5f + 0.5f) * 7.0f);
    const bool beacon = (sat_i64(3.0f * tf) & 1) != 0;
    const i32 yv = sy - bump;
    const vfig p{W, x0, yv};
    p.rect(8, 13, -11, -10, 0x2A2430u);  // seat back
    veh_rider(W, PL_RIDER_SEATED, x0 + 5, yv - 21, blink);
    p.rect(0, 18, -9, -4, 0xFFC21Fu);    // body
    p.rect(0, 18, -9, -9, 0xFFD462u);
    p.rect(0, 18, -4, -4, 0x2A2430u);
    p.rect(0, 6, -12, -6, 0x3A3F4Cu);    // counterweight
    p.rect(0, 6, -12, -12, 0x555B6Bu);
    for (i32 c = 1; c <= 7; c += 2) p.rect(c, c, -10, -7, 0xFFC21Fu);  // its stripes
    p.rect(1, 18, -23, -23, 0x2A2430u);  // overhead guard
    p.rect(2, 2, -22, -12, 0x2A2430u);
    p.rect(17, 17, -22, -12, 0x2A2430u);
    for (i32 c = 4; c <= 16; c += 4) p.rect(c, c + 1, -23, -23, 0x555B6Bu);  // studs
    if (beacon) p.rect(9, 10, -24, -24, 0xFF8A1Fu);
    p.rect(19, 20, -23, -4, 0x7A8090u);  // mast
    p.rect(22, 22, -22, -4, 0x555B6Bu);  // mast rail
    p.rect(20, 21, -(7 + L), -(3 + L), 0x555B6Bu);  // carriage
    p.rect(21, 29, -(4 + L), -(4 + L), 0xC8CED8u);  // fork blade
    p.rect(21, 29, -(5 + L), -(5 + L), 0x8E94A6u);  // fork top
    p.rect(22, 29, -(7 + L), -(6 + L), 0xB07A3Au);  // pallet
    p.rect(24, 24, -(7 + L), -(6 + L), 0x8A5A2Au);
    p.rect(27, 27, -(7 + L), -(6 + L), 0x8A5A2Au);
    p.rect(23, 28, -(13 + L), -(8 + L), 0xC8A060u);   // crate
    p.rect(25, 25, -(13 + L), -(8 + L), 0xE8DCC0u);   // tape
    p.rect(23, 28, -(13 + L), -(13 + L), 0xDDB878u);  // top
    vwheel(W, x0 + 1, sy, 6, 0xA0A8B8u);
    vwheel(W, x0 + 10, sy, 8, 0xA0A8B8u);
}

void veh_semi(pl_world *W, i32 sx, i32 sy, i32 blink, i32 x0, u32 hash, i32 bump, f32 nk) {
    (void)sx, (void)nk;
    static constexpr u32 CAB[6] = {0xD83A3Au, 0x3A6FD8u, 0x2FB05Au, 0xFF8A2Au, 0xF4F6FAu, 0x8A4BD0u};
    static constexpr u32 TRL[5] = {0xF4F6FAu, 0x3A8FE8u, 0xFFFFFFu, 0x7DDB5Cu, 0xFFD23Fu};
    const u32 C = CAB[hash % 6u], T = TRL[(hash >> 3) % 5u], S = CAB[(hash >> 6) % 6u];
    const i32 yv = sy - bump;
    const vfig p{W, x0, yv};
    p.rect(1, 50, -24, -6, T);                           // trailer box
    p.rect(1, 50, -24, -24, lerpc(T, 0xFFFFFFu, 0.4f));  // roof edge
    p.rect(1, 50, -6, -6, mulc(T, 0.6f));                // sill
    for (i32 c = 11; c <= 41; c += 10) p.rect(c, c, -23, -7, mulc(T, 0.86f));  // ribs
    p.rect(1, 50, -11, -10, S);                          // stripe
    p.rect(1, 50, -13, -13, mulc(S, 1.2f));              // pinstripe
    // The sun emblem, row by row (row, first and last column), and its face.
    static constexpr i32 SUN[9][3] = {{-22, 24, 24}, {-21, 22, 26}, {-20, 21, 27}, {-19, 21, 27}, {-18, 20, 28},
                                      {-17, 21, 27}, {-16, 21, 27}, {-15, 22, 26}, {-14, 24, 24}};
    for (const auto &s : SUN) p.rect(s[1], s[2], s[0], s[0], 0xFFD23Fu);
    p.dot(22, -19, 0x1D1020u);
    p.dot(26, -19, 0x1D1020u);
    p.dot(22, -17, 0x1D1020u);
    p.dot(26, -17, 0x1D1020u);
    p.rect(23, 25, -16, -16, 0x1D1020u);
    p.rect(2, 49, -5, -4, 0x2A2A34u);                    // trailer chassis
    p.rect(0, 2, -5, -4, 0xB8C0CCu);                     // rear step
    p.rect(1, 1, -8, -7, 0xFF3030u);                     // tail light
    p.rect(0, 0, -24, -7, 0x9A9AA6u);                    // trailer rear edge
    p.rect(49, 56, -5, -5, 0x2A2A34u);                   // coupling
    p.rect(52, 63, -20, -5, C);                          // sleeper
    p.rect(52, 63, -20, -20, lerpc(C, 0xFFFFFFu, 0.3f));
    p.rect(64, 76, -17, -5, C);                          // cab
    p.rect(64, 76, -17, -17, lerpc(C, 0xFFFFFFu, 0.3f));
    p.rect(52, 76, -6, -5, mulc(C, 0.6f));               // cab sill
    p.rect(69, 76, -16, -16, 0x2A3A50u);                 // windows
    p.rect(52, 57, -15, -12, 0x2A3A50u);
    p.rect(69, 76, -15, -12, 0x2A3A50u);
    veh_rider(W, PL_RIDER_WINDOW, x0 + 70, yv - 16, blink);
    p.rect(64, 67, -12, -9, 0xBFE8FFu);                  // door window
    p.rect(64, 64, -12, -5, mulc(C, 0.7f));              // door edge
    p.dot(66, -8, 0xE6E6F0u);                            // door handle
    p.rect(76, 77, -15, -4, 0xC8CED8u);                  // grille
    p.rect(76, 77, -13, -12, 0xFFF2A0u);                 // headlamp
    p.rect(75, 77, -4, -3, 0x4A4F5Cu);                   // bumper
    p.rect(77, 77, -18, -16, 0x2A2A34u);                 // mirror
    p.rect(60, 60, -28, -21, 0xDCE2EAu);                 // exhaust stacks
    p.rect(62, 62, -27, -21, 0xDCE2EAu);
    p.rect(56, 61, -13, -13, 0x555B6Bu);                 // grab rail
    p.rect(4, 21, -8, -4, 0x15101Au);                    // trailer wheel well
    vwheel(W, x0 + 5, sy, 7, 0xC8CCD8u);
    vwheel(W, x0 + 13, sy, 7, 0xC8CCD8u);
    p.rect(53, 69, -9, -4, 0x15101Au);                   // cab wheel well
    vwheel(W, x0 + 54, sy, 7, 0xC8CCD8u);
    vwheel(W, x0 + 62, sy, 7, 0xC8CCD8u);
    vwheel(W, x0 + 69, sy, 7, 0xC8CCD8u);
}
