// Terrain and lake profile: the height of the ground above the ground row
// and the depth of the current lake's bed, for any world column. Both read
// the zones the hero's activities lay over the hills and write nothing.
#include <algorithm>
#include <cmath>

#include "pl_core.h"

namespace {

// Smooth ramp over 48 px at both ends of a zone (fx strictly inside it).
f32 zone_ramp(f32 fx, f32 x0, f32 x1) {
    f32 m = std::min(fx - x0, x1 - fx);
    f32 k = m / 48.0f;
    if (k >= 1.0f) return 1.0f;
    return k * k * (3.0f - 2.0f * k);
}

}  // namespace

i32 ground_h(const pl_world *W, i32 X) {
    const f32 fx = (f32)X;

    // Rolling hills: two octaves of value noise, 0..12 px.
    f32 q1 = value_noise(salt_key(W->seed, 0x6E0Du), 210.0f, fx);
    f32 q2 = value_noise(salt_key(W->seed, 0x77u), 71.0f, fx);
    i32 e = (i32)(((0.65f * q1 + 0.35f * q2) - 0.32f) * 26.0f);
    i32 height = std::clamp(e, 0, 12);

    if (W->lake_on) {
        const f32 x0 = (f32)W->lake_x0, x1 = (f32)W->lake_x1;
        if (W->pier > 0) {
            // The hills sink to the ground row before each end so the piers
            // stand on level ground.
            f32 d = 0.0f;
            if (fx < x0)
                d = x0 - fx;
            else if (fx > x1)
                d = fx - x1;
            height = (i32)((f32)height * std::min(1.0f, d / 34.0f));
        }
        if (x0 < fx && fx < x1) {
            f32 m = std::min(fx - x0, x1 - fx);
            f32 k = std::min(1.0f, m / 40.0f);
            height = (i32)((1.0f - k) * (f32)height) - lake_depth(W, X);
        }
    }

    if (W->road_on) {
        const f32 x0 = (f32)W->road_x0, x1 = (f32)W->road_x1;
        if (x0 < fx && fx < x1) {
            f32 s = zone_ramp(fx, x0, x1);
            if (s > 0.0f) height = (i32)std::floor((f32)W->road_h * s + (1.0f - s) * (f32)height + 0.5f);
        }
    }

    if (W->wave_on) {
        const f32 x0 = (f32)W->wave_x0, x1 = (f32)W->wave_x1;
        if (x0 < fx && fx < x1) {
            f32 s = zone_ramp(fx, x0, x1);
            if (s > 0.0f) {
                f32 A = 0.5f * W->wave_amp * (std::sin(6.28318f * fx / W->wave_len + W->wave_ph) + 1.0f) + 2.0f;
                f32 n = value_noise(salt_key(W->wave_seed, 0x51u), 43.0f, fx);
                height = (i32)std::floor((3.0f * n + A) * s + (1.0f - s) * (f32)height + 0.5f);
            }
        }
    }
    return height;
}

i32 lake_depth(const pl_world *W, i32 X) {
    if (!W->lake_on) return 0;
    const f32 fx = (f32)X;
    const f32 x0 = (f32)W->lake_x0, x1 = (f32)W->lake_x1;
    if (!(x0 < fx && fx < x1)) return 0;
    f32 m = std::min(fx - x0, x1 - fx);
    f32 s = std::min(1.0f, m / 78.0f);
    f32 ramp = s * s * (3.0f - 2.0f * s);
    f32 q1 = value_noise(W->lake_seed * PL_G, 83.0f, fx);
    f32 q2 = value_noise((W->lake_seed + 3u) * PL_G, 9.0f, fx);
    i32 depth = (i32)(ramp * (W->lake_max_depth * (0.7f + 0.3f * q1) + 4.0f * (q2 - 0.5f)));
    return std::max(0, depth);
}
