// The particle pool: the six emitters and the physics step. Every emitter
// makes all of its random draws for a particle even when the pool is full
// and the particle is dropped.
#include <cmath>

#include "pl_core.h"
#include "pl_draw.h"
#include "pl_tick.h"

namespace {

// Gravity of each particle kind in px/s^2 (positive pulls down). Hearts,
// bubbles and splash drops have their own rules in the physics step.
constexpr f32 PK_GRAVITY[11] = {90, 10, -14, -25, -6, 40, 18, 140, -20, 70, 120};

// Confetti colours of a puff.
namespace poof_t {
constexpr u32 cols[3] = {0xFFD23Fu, 0xFFFFFFu, 0xFF9EB5u};
}

// Each channel moved 35% of the way toward white.
u32 lighten35(u32 c) {
    // Walks the red, green and blue bytes (shifts 16, 8, 0); the top byte of the result is always
    // zero. For example, a channel of 128 gains (int)(127 * 0.35 + 0.5) = 44 and becomes 172.
    u32 out = 0;
    for (i32 sh = 16; sh >= 0; sh -= 8) {
        i32 v = (i32)((c >> sh) & 255u);
        v = v + (i32)((f32)(255 - v) * 0.35f + 0.5f);
        out |= (u32)pl_clamp255(v) << sh;
    }
    return out;
}

}  // namespace

// Linear scan for the first slot whose life is not positive (a NaN life also counts as free); when
// every slot is live the particle is silently dropped.
void part_emit(pl_world *W, i32 kind, u32 col, f64 x, f32 y, f32 vx, f32 vy, f32 life) {
    for (i32 i = 0; i < PL_NPARTS; ++i) {
        pl_particle *p = &W->parts[i];
        if (p->life > 0.0f) continue;
        p->x = x;
        p->y = y;
        p->vx = vx;
        p->vy = vy;
        p->life = life;
        // The starting lifetime is kept beside life, which the physics step counts down.
        p->life0 = life;
        p->kind = kind;
        p->col = col;
        return;
    }
}

void dust(pl_world *W, i32 n, f64 x, f32 y) {
    const u32 col = lighten35(pal_dirt2(W));
    for (i32 j = 0; j < n; ++j) {
        // Even particles go left, odd ones right, and each starts 3 px out on the side it moves
        // toward.
        const f32 s = (j & 1) ? 1.0f : -1.0f;
        f32 u1 = rng01(W);
        f32 vx = s * (8.0f + 16.0f * u1);
        f32 u2 = rng01(W);
        f32 vy = -(4.0f + 10.0f * u2);
        f32 u3 = rng01(W);
        f32 life = 0.35f + 0.25f * u3;
        part_emit(W, PK_DUST, col, x + (f64)(3.0f * s), y - 1.0f, vx, vy, life);
    }
}

void poof(pl_world *W, f64 x, f32 y) {
    const f32 py = y - 6.0f;
    for (i32 j = 0; j < 12; ++j) {
        // A full turn of directions; the -6 below lifts the puff, since negative vy is upward
        // under the positive-down gravity table.
        f32 a = 6.2832f * rng01(W);
        f32 s = 14.0f + 30.0f * rng01(W);
        f32 vx = s * std::cos(a);
        f32 vy = s * std::sin(a) - 6.0f;
        f32 life = 0.5f + 0.4f * rng01(W);
        part_emit(W, PK_SMOKE, 0xFFFFFFu, x, py, vx, vy, life);
    }
    for (i32 j = 0; j < 10; ++j) {
        f32 a = 6.2832f * rng01(W);
        f32 s = 20.0f + 44.0f * rng01(W);
        f32 vx = s * std::cos(a);
        f32 vy = s * std::sin(a) - 18.0f;
        f32 life = 0.5f + 0.5f * rng01(W);
        // The % 3 keeps the index in range should 3 * rng01 round up to 3.0.
        u32 col = poof_t::cols[(i32)(3.0f * rng01(W)) % 3];
        part_emit(W, PK_SPARKLE, col, x, py, vx, vy, life);
    }
}

void dirt_spray(pl_world *W, i32 n, f64 x, f32 y, f32 k) {
    for (i32 j = 0; j < n; ++j) {
        f32 u1 = rng01(W);
        f64 px = x + (f64)(8.0f * (u1 - 0.5f));
        f32 vx = 44.0f * (rng01(W) - 0.5f);
        // Always upward, between 0.4k and 1.4k px/s.
        f32 vy = -k * (rng01(W) + 0.4f);
        f32 life = 0.5f + 0.4f * rng01(W);
        // Colours alternate between the two dirt words.
        u32 col = (j & 1) ? pal_dirt0(W) : pal_dirt2(W);
        part_emit(W, PK_DIRT, col, px, y, vx, vy, life);
    }
}

void splash(pl_world *W, i32 n, f64 x) {
    for (i32 j = 0; j < n; ++j) {
        f32 u1 = rng01(W);
        f64 px = x + (f64)(12.0f * (u1 - 0.5f));
        f32 vx = 40.0f * (rng01(W) - 0.5f);
        f32 vy = -18.0f - 26.0f * rng01(W);
        f32 life = 0.5f + 0.3f * rng01(W);
        // Every drop starts on the ground line; the physics step ends it once it falls back below.
        part_emit(W, PK_SPLASH, 0xFFFFFFu, px, (f32)W->ground_y, vx, vy, life);
    }
}

void bubbles(pl_world *W, i32 n, f64 x, f32 y) {
    for (i32 j = 0; j < n; ++j) {
        f32 u1 = rng01(W);
        f64 px = x + (f64)(5.0f * (u1 - 0.5f));
        f32 py = y + 4.0f * (rng01(W) - 0.5f);
        f32 vy = -14.0f - 12.0f * rng01(W);
        f32 life = 1.2f + 1.6f * rng01(W);
        // No horizontal speed here; the physics step sets vx outright for bubbles each frame.
        part_emit(W, PK_BUBBLE, 0xCFF3FFu, px, py, 0.0f, vy, life);
    }
}

void hearts(pl_world *W, i32 n, f64 x, f32 y) {
    for (i32 j = 0; j < n; ++j) {
        f32 u1 = rng01(W);
        f64 px = x + (f64)(14.0f * (u1 - 0.5f));
        f32 py = y - 8.0f - 6.0f * rng01(W);
        f32 vx = 10.0f * (rng01(W) - 0.5f);
        f32 vy = -12.0f - 10.0f * rng01(W);
        f32 life = 1.0f + 0.6f * rng01(W);
        part_emit(W, PK_HEART, 0xFF8FB8u, px, py, vx, vy, life);
    }
}

void pl_step_particles(pl_world *W, f32 dt) {
    const f32 t = (f32)W->t;
    const f32 gy = (f32)W->ground_y;
    for (i32 i = 0; i < PL_NPARTS; ++i) {
        pl_particle *p = &W->parts[i];
        if (!(p->life > 0.0f)) continue;
        // Life and position advance with the old velocity first; each kind's rule then changes the
        // velocity for the next step.
        p->life -= dt;
        p->x += (f64)(p->vx * dt);
        p->y += p->vy * dt;
        switch (p->kind) {
        case PK_HEART:
            // The slot index shifts the sway phase so hearts alive together do not sway in step.
            p->vx += 20.0f * std::sin(5.0f * t + (f32)i) * dt;
            p->vy += -6.0f * dt;
            break;
        case PK_BUBBLE:
            p->vy += -20.0f * dt;
            p->vx = 5.0f * std::sin(4.0f * t + (f32)i);
            // A bubble ends as soon as it rises above the ground line (smaller y is higher).
            if (p->y < gy) p->life = 0.0f;
            break;
        case PK_SPLASH:
            p->vy += 70.0f * dt;
            // Only a drop that is already falling and more than 1 px below the ground line ends,
            // so a drop starting on the line survives its rise.
            if (p->vy > 0.0f && p->y > gy + 1.0f) p->life = 0.0f;
            break;
        default:
            // Kinds outside the 11-entry table get no gravity at all.
            if (p->kind >= 0 && p->kind < 11) p->vy += PK_GRAVITY[p->kind] * dt;
            break;
        }
    }
}
