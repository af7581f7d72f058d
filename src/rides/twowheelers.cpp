// The two-wheelers: the bicycle, whose rider's legs pedal with the distance
// travelled, and the motorbike with its finned engine. Both draw their wheels
// first and the seated hero last.
#include <cmath>

#include "rides/pl_rides_int.h"

void veh_bicycle(pl_world *W, i32 sx, i32 sy, i32 blink, i32 x0, u32 hash, i32 bump, f32 nk) {
    // The bicycle never jolts.
    (void)sx, (void)bump, (void)nk;
    const u32 B = V_BODY[hash & 7u];
    const vfig p{W, x0, sy};
    vwheel_bike(W, x0, sy);
    vwheel_bike(W, x0 + 14, sy);
    p.rect(3, 10, -4, -4, B);                    // chain stay
    p.line(3, -4, 7, -11, B);                    // seat stay
    p.line(10, -4, 7, -11, B);                   // seat tube
    p.line(10, -4, 15, -11, mulc(B, 0.85f));     // down tube
    p.rect(7, 15, -11, -11, B);                  // top tube
    p.line(15, -11, 17, -4, 0x8A90A0u);          // fork
    p.rect(15, 15, -13, -12, 0x4A4F5Cu);         // stem
    p.rect(14, 17, -14, -14, 0x2A2A38u);         // handlebar
    p.rect(4, 8, -12, -12, 0x2A2040u);           // saddle
    p.dot(0, -5, 0xFF3030u);                     // rear reflector
    // Pedalling legs: two pedals opposite on a circle of radius 3 about the
    // crank (10, -4), turning once every 2 pi / 0.33 px of travel.
    const f32 a0 = (f32)(W->hero_x * 0.33);
    for (i32 k = 0; k < 2; k++) {
        const f32 a = a0 + (f32)k * 3.14159f;
        const i32 px = 10 + (i32)floorf(cosf(a) * 3.0f + 0.5f);
        const i32 py = -4 - (i32)floorf(sinf(a) * 3.0f + 0.5f);
        p.line(8, -12, px, py, 0x3A2A52u);
        p.line(8, -13, px, py - 1, 0x3A2A52u);
        p.dot(px + 1, py, 0xFFFFFFu);
    }
    veh_rider(W, PL_RIDER_SEATED, x0 + 1, sy - 21, blink);
}

void veh_motorbike(pl_world *W, i32 sx, i32 sy, i32 blink, i32 x0, u32 hash, i32 bump, f32 nk) {
    (void)sx, (void)nk;
    const u32 B = V_BODY[hash & 7u];
    vwheel(W, x0, sy, 8, 0xB8BCC8u);
    vwheel(W, x0 + 18, sy, 8, 0xB8BCC8u);
    // Everything above the wheels jolts with bump.
    const vfig p{W, x0, sy - bump};
    p.rect(0, 7, -4, -3, 0xB8C0CCu);   // exhaust pipe
    p.rect(7, 14, -8, -3, 0x6B7080u);  // engine block
    for (i32 c = 8; c <= 14; c += 2) p.rect(c, c, -7, -4, 0x8E94A6u);  // cooling fins
    p.rect(7, 14, -3, -3, 0x3A3F4Cu);                      // sump
    p.rect(9, 16, -11, -9, B);                             // tank
    p.rect(9, 16, -11, -11, lerpc(B, 0xFFFFFFu, 0.3f));    // tank highlight
    p.rect(3, 9, -10, -9, 0x2A2040u);                      // seat
    p.rect(1, 3, -10, -8, B);                              // rear mudguard
    p.line(20, -13, 21, -4, 0x8A90A0u);                    // fork
    p.line(19, -13, 20, -4, 0x6A7084u);
    p.rect(17, 20, -13, -13, 0x2A2A38u);                   // handlebar
    p.rect(20, 22, -12, -10, 0xFFF2A0u);                   // headlamp
    p.rect(19, 24, -9, -9, B);                             // front mudguard
    static constexpr i32 LEG[11][2] = {{8, -12}, {8, -11}, {8, -10}, {9, -10}, {9, -9}, {9, -8},
                                       {10, -8}, {10, -7}, {10, -6}, {11, -6}, {11, -5}};
    for (const auto &c : LEG) p.dot(c[0], c[1], 0x3A2A52u);
    p.dot(12, -5, 0xFFFFFFu);  // foot
    veh_rider(W, PL_RIDER_SEATED, x0 + 1, sy - 20 - bump, blink);
}
