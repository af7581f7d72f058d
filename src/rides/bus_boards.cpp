// The school bus with its bobbing passengers, the skateboard the hero rides
// standing (pushing off now and then, an ollie every 3.6 s) and the
// one-wheeled self-balancing scooter whose stem leans forward at speed.
#include <cmath>

#include "rides/pl_rides_int.h"

void veh_bus(pl_world *W, i32 sx, i32 sy, i32 blink, i32 x0, u32 hash, i32 bump, f32 nk) {
    (void)sx, (void)nk;
    static constexpr u32 FR[4] = {0x6CCB52u, 0xFF8A2Au, 0xF0F0FFu, 0x9AA4B8u};
    const i32 yv = sy - bump;
    const vfig p{W, x0, yv};
    p.rect(1, 50, -20, -4, 0xFFC21Fu);   // body
    p.rect(1, 50, -20, -20, 0xFFD76Du);  // roof edge
    p.rect(1, 50, -4, -4, 0x7F610Fu);    // bottom edge
    p.rect(1, 50, -18, -18, 0x2A2430u);  // rub rails
    p.rect(1, 50, -10, -10, 0x2A2430u);
    p.rect(1, 50, -5, -5, 0xCC9B18u);    // skirt
    for (i32 k = 0; k < 6; k++) {
        const i32 c = 4 + 7 * k;
        p.rect(c, c + 4, -16, -12, 0xBFE8FFu);
        p.dot(c, -16, 0xFFFFFFu);
        if (k < 1 || k > 4) continue;  // the end windows carry nobody
        const u32 hk = lowbias32(lowbias32((u32)k + 90u + 0x7F4A7C15u) ^ (hash * PL_G));
        if ((hk & 3u) == 0) continue;
        const i32 u = (sat_i64(W->t * (f64)2.2f + (f64)k) & 3) == 0 ? 1 : 0;
        p.rect(c + 1, c + 3, -14 - u, -12 - u, FR[(hk >> 4) & 3u]);
        p.dot(c + 1, -13 - u, 0x1D1020u);
        p.dot(c + 3, -13 - u, 0x1D1020u);
    }
    p.rect(44, 50, -17, -12, 0x2A3A50u);  // driver's window
    veh_rider(W, PL_RIDER_WINDOW, x0 + 44, yv - 16, blink);
    p.rect(40, 42, -15, -4, 0x3A4A66u);   // door
    p.rect(41, 41, -14, -5, 0xBFE8FFu);
    p.rect(12, 14, -21, -21, 0xFF4A3Au);  // roof lamps
    p.rect(36, 38, -21, -21, 0xFF4A3Au);
    p.rect(50, 51, -7, -6, 0xFFF2A0u);    // headlamp
    p.rect(50, 51, -5, -4, 0x2A2430u);    // bumper
    p.rect(0, 0, -10, -9, 0xFF3030u);     // tail light
    p.rect(0, 0, -18, -5, 0xB8861Au);     // rear edge (covers the tail light)
    p.rect(5, 14, -8, -4, 0x15101Au);     // wheel wells
    p.rect(35, 44, -8, -4, 0x15101Au);
    vwheel(W, x0 + 6, sy, 8, 0xC8CCD8u);
    vwheel(W, x0 + 36, sy, 8, 0xC8CCD8u);
}

void veh_skateboard(pl_world *W, i32 sx, i32 sy, i32 blink, i32 x0, u32 hash, i32 bump, f32 nk) {
    // The skateboard never jolts and has no lamp.
    (void)sx, (void)bump, (void)nk;
    const u32 D = V_BODY[hash & 7u], S = V_BODY[(hash >> 5) & 7u];
    const f32 tf = (f32)W->t;
    const f32 ph = fmodf(tf + 1.3f, 3.6f);
    i32 lift = 0;
    if (ph <= 0.6f && W->speed >= 10.0f) lift = (i32)(sinf(3.14159f * ph / 0.6f) * 7.0f + 0.5f);
    const i32 tilt = lift > 0 ? (ph < 0.3f ? 1 : -1) : 0;
    const i32 push = (lift <= 0 && W->speed > 10.0f && (sat_i64(W->t * 2.0) & 3) == 0) ? 1 : 0;
    const i32 ys = sy - lift;
    const i32 b = tilt == -1 ? 1 : 0, a = tilt == 1 ? 1 : 0;
    const vfig p{W, x0, ys};
    p.rect(2, 19, -5, -4, D);               // deck
    p.rect(2, 19, -6, -6, 0x23232Eu);       // grip tape
    p.rect(2, 19, -4, -4, mulc(D, 0.65f));  // underside
    p.rect(8, 10, -5, -4, S);               // marks
    p.rect(13, 13, -5, -4, S);
    p.rect(0, 1, -7 + b, -6 + b, D);        // tail kick
    p.rect(20, 21, -7 - a, -6 - a, D);      // nose kick
    p.rect(4, 7, -3, -1, 0xF4F4F8u);        // wheels
    p.rect(15, 18, -3, -1, 0xF4F4F8u);
    p.rect(5, 6, -2, -2, 0xC8CCD8u);        // bands
    p.rect(16, 17, -2, -2, 0xC8CCD8u);
    const i32 m = (i32)(sat_i64(W->hero_x * 0.9) & 3);
    p.dot(4 + m, -2, 0x8A90A0u);            // turning marks
    p.dot(15 + m, -2, 0x8A90A0u);
    veh_rider(W, PL_RIDER_STANDING, x0 + 5, ys + push - 17, blink);
}

void veh_balancer(pl_world *W, i32 sx, i32 sy, i32 blink, i32 x0, u32 hash, i32 bump, f32 nk) {
    (void)sx, (void)nk;
    const u32 D = V_BODY[hash & 7u];
    const i32 lean = W->speed > 12.0f ? 1 : 0;
    const i32 yv = sy - bump;
    const vfig p{W, x0, yv};
    vwheel(W, x0 + 6, sy, 11, 0xB8BCC8u);
    p.rect(2, 16, -9, -8, D);                            // board
    p.rect(2, 16, -9, -9, lerpc(D, 0xFFFFFFu, 0.3f));
    p.rect(2, 16, -8, -8, mulc(D, 0.6f));
    p.rect(3, 7, -12, -11, D);                           // rear mudguard
    p.rect(3, 7, -12, -12, mulc(D, 0.75f));
    p.rect(3, 16, -10, -10, 0x23232Eu);                  // foot pad
    p.rect(15 + lean, 15 + lean, -17, -9, 0x4A4F5Cu);    // stem, lower
    p.rect(16 + lean, 16 + lean, -17, -9, 0x6A7084u);
    p.rect(16 + lean, 16 + lean, -22, -18, 0x4A4F5Cu);   // stem, upper
    p.rect(17 + lean, 17 + lean, -22, -18, 0x6A7084u);
    p.rect(15 + lean, 19 + lean, -23, -23, 0x23232Eu);   // handlebar
    p.rect(17 + lean, 19 + lean, -24, -24, D);           // grip
    p.rect(18 + lean, 18 + lean, -21, -20, 0xFFF2A0u);   // lamp
    p.dot(1, -9, 0xFF3030u);                             // tail light
    veh_rider(W, PL_RIDER_STANDING, x0 + 4, yv - 22, blink);
    p.line(12, -16, 16 + lean, -23, 0x3A2A52u);          // arm
    p.line(12, -15, 16 + lean, -22, 0x3A2A52u);
}
