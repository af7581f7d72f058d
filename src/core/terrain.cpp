// Terrain and lake profile: the height of the ground above the ground row
// and the depth of the current lake's bed, for any world column. Both read
// the zones the hero's activities lay over the hills and write nothing.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "pl_core.h"

namespace {

// A zone's edges and the column asked, in the zone's coordinates
// (zone_origin). Near the start that is the column as it comes; far along,
// the 32-bit column's distance from the zone's left column, exact for every
// column within 2^31 of the zone.
struct zone_place {
    f32 fx, x0, x1;
};
inline zone_place zone_at(i32 X, f64 e0, f64 e1) {
    const i64 O = zone_origin(e0, e1);
    const f32 fx = O == 0 ? (f32)X : (f32)(i32)((u32)X - (u32)O);
    return {fx, zone_edge(e0, O), zone_edge(e1, O)};
}

// Smooth ramp over 48 px at both ends of a zone (fx strictly inside it).
f32 zone_ramp(f32 fx, f32 x0, f32 x1) {
    f32 m = std::min(fx - x0, x1 - fx);
    f32 k = m / 48.0f;
    if (k >= 1.0f) return 1.0f;
    return k * k * (3.0f - 2.0f * k);
}

// The inputs of both functions besides the column.
struct terrain_key {
    u32 seed;
    i32 lake_on, pier, road_on, road_h, wave_on;
    f64 lake_x0, lake_x1, road_x0, road_x1, wave_x0, wave_x1;
    f32 lake_max_depth, wave_amp, wave_len, wave_ph;
    u32 lake_seed, wave_seed;
};

void read_key(const pl_world *W, terrain_key *k) {
    std::memset(k, 0, sizeof *k);  // padding too, so that keys compare byte for byte
    k->seed = W->seed;
    k->lake_on = W->lake_on;
    k->pier = W->pier;
    k->road_on = W->road_on;
    k->road_h = W->road_h;
    k->wave_on = W->wave_on;
    k->lake_x0 = W->lake_x0;
    k->lake_x1 = W->lake_x1;
    k->road_x0 = W->road_x0;
    k->road_x1 = W->road_x1;
    k->wave_x0 = W->wave_x0;
    k->wave_x1 = W->wave_x1;
    k->lake_max_depth = W->lake_max_depth;
    k->wave_amp = W->wave_amp;
    k->wave_len = W->wave_len;
    k->wave_ph = W->wave_ph;
    k->lake_seed = W->lake_seed;
    k->wave_seed = W->wave_seed;
}

// Remembered answers by world column, slot = column AND (TERR_SLOTS - 1). An
// answer is valid when its slot holds the column and its stamp is the
// current generation; a new key starts a new generation.
constexpr u32 TERR_SLOTS = 4096;
struct terrain_slot {
    i32 x;
    u32 gh_gen, ld_gen;
    i32 gh, ld;
};
struct terrain_memory {
    std::atomic<const pl_world *> owner{nullptr};
    terrain_key key{};
    u32 gen = 0;
    terrain_slot slot[TERR_SLOTS]{};
};
terrain_memory TERR;

inline terrain_slot *memory_slot(const pl_world *W, i32 X) {
    if (TERR.owner.load(std::memory_order_relaxed) != W) return nullptr;
    return &TERR.slot[(u32)X & (TERR_SLOTS - 1u)];
}

i32 compute_ground_h(const pl_world *W, i32 X);
i32 compute_lake_depth(const pl_world *W, i32 X);

}  // namespace

void terrain_frame_begin(const pl_world *W) {
    const pl_world *none = nullptr;
    if (!W || !TERR.owner.compare_exchange_strong(none, W, std::memory_order_acquire)) return;
    terrain_key k;
    read_key(W, &k);
    if (TERR.gen != 0 && std::memcmp(&k, &TERR.key, sizeof k) == 0) return;
    TERR.key = k;
    if (++TERR.gen == 0) {
        // Stamps start over: forget every slot so that none is taken as new.
        for (terrain_slot &s : TERR.slot) s.gh_gen = s.ld_gen = 0;
        TERR.gen = 1;
    }
}

void terrain_frame_end(const pl_world *W) {
    const pl_world *mine = W;
    TERR.owner.compare_exchange_strong(mine, nullptr, std::memory_order_release);
}

u32 terrain_generation(const pl_world *W) {
    return TERR.owner.load(std::memory_order_relaxed) == W ? TERR.gen : 0;
}

i32 ground_h(const pl_world *W, i32 X) {
    terrain_slot *s = memory_slot(W, X);
    if (!s) return compute_ground_h(W, X);
    if (s->x == X && s->gh_gen == TERR.gen) return s->gh;
    const i32 v = compute_ground_h(W, X);
    if (s->x != X) {
        s->x = X;
        s->ld_gen = 0;
    }
    s->gh = v;
    s->gh_gen = TERR.gen;
    return v;
}

void ground_h_run(const pl_world *W, i32 X0, i32 n, i32 *out) {
    if (TERR.owner.load(std::memory_order_relaxed) != W) {
        for (i32 i = 0; i < n; ++i) out[i] = compute_ground_h(W, (i32)((u32)X0 + (u32)i));
        return;
    }
    // The memory's answers where it holds them; ground_h (which also
    // remembers) for the others.
    const u32 gen = TERR.gen;
    for (i32 i = 0; i < n; ++i) {
        const i32 X = (i32)((u32)X0 + (u32)i);
        const terrain_slot &s = TERR.slot[(u32)X & (TERR_SLOTS - 1u)];
        out[i] = s.x == X && s.gh_gen == gen ? s.gh : ground_h(W, X);
    }
}

i32 lake_depth(const pl_world *W, i32 X) {
    terrain_slot *s = memory_slot(W, X);
    if (!s) return compute_lake_depth(W, X);
    if (s->x == X && s->ld_gen == TERR.gen) return s->ld;
    const i32 v = compute_lake_depth(W, X);
    if (s->x != X) {
        s->x = X;
        s->gh_gen = 0;
    }
    s->ld = v;
    s->ld_gen = TERR.gen;
    return v;
}

namespace {

i32 compute_ground_h(const pl_world *W, i32 X) {
    // Rolling hills: two octaves of value noise, 0..12 px.
    const f32 hx = (f32)X;
    f32 q1 = value_noise(salt_key(W->seed, 0x6E0Du), 210.0f, hx);
    f32 q2 = value_noise(salt_key(W->seed, 0x77u), 71.0f, hx);
    i32 e = (i32)(((0.65f * q1 + 0.35f * q2) - 0.32f) * 26.0f);
    i32 height = std::clamp(e, 0, 12);

    if (W->lake_on) {
        const zone_place z = zone_at(X, W->lake_x0, W->lake_x1);
        const f32 fx = z.fx, x0 = z.x0, x1 = z.x1;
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
        const zone_place z = zone_at(X, W->road_x0, W->road_x1);
        const f32 fx = z.fx, x0 = z.x0, x1 = z.x1;
        if (x0 < fx && fx < x1) {
            f32 s = zone_ramp(fx, x0, x1);
            if (s > 0.0f) height = (i32)std::floor((f32)W->road_h * s + (1.0f - s) * (f32)height + 0.5f);
        }
    }

    if (W->wave_on) {
        // The sine and the noise run in the zone's coordinates too.
        const zone_place z = zone_at(X, W->wave_x0, W->wave_x1);
        const f32 fx = z.fx, x0 = z.x0, x1 = z.x1;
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

i32 compute_lake_depth(const pl_world *W, i32 X) {
    if (!W->lake_on) return 0;
    // The bed's noise is sampled in the lake's coordinates.
    const zone_place z = zone_at(X, W->lake_x0, W->lake_x1);
    const f32 fx = z.fx, x0 = z.x0, x1 = z.x1;
    if (!(x0 < fx && fx < x1)) return 0;
    f32 m = std::min(fx - x0, x1 - fx);
    f32 s = std::min(1.0f, m / 78.0f);
    f32 ramp = s * s * (3.0f - 2.0f * s);
    f32 q1 = value_noise(W->lake_seed * PL_G, 83.0f, fx);
    f32 q2 = value_noise((W->lake_seed + 3u) * PL_G, 9.0f, fx);
    i32 depth = (i32)(ramp * (W->lake_max_depth * (0.7f + 0.3f * q1) + 4.0f * (q2 - 0.5f)));
    return std::max(0, depth);
}

}  // namespace
