// Guests: the spawner that decides when and which guest comes, the
// placement of a new guest, and each family's movement, greeting, trail and
// departure. At most three guests share the world.
#include <algorithm>
#include <cmath>

#include "pl_core.h"
#include "pl_tick.h"

namespace {

// Depth range of the lake creatures, kinds 19..23 (the fish school, kind 18,
// uses 12 and -14): the least depth below the surface and the offset from
// the bed (negative: above it).
constexpr f32 LAKE_GUEST_TOP[5] = {26, 10, 12, 12, 22};
// Indexed by kind minus 19, so entry 0 belongs to kind 19 and entry 4 to kind 23; a bed offset of
// -14 keeps the creature 14 px above the lake floor.
constexpr f32 LAKE_GUEST_BED[5] = {-30, -14, -14, -20, -24};

// Sparkle colours of the wizard's trail.
namespace step_guests_t {
constexpr u32 cols[3] = {0xFFD23Fu, 0xD2B8FFu, 0xFFFFFFu};
}

// Valid only for the fish kind or kinds 19..23, because the table is indexed from kind 19; the two
// helpers give the top and bottom of the band a swimmer may occupy.
f32 lake_top(i32 kind) { return kind == PL_GUEST_FISH ? 12.0f : LAKE_GUEST_TOP[kind - 19]; }
f32 lake_bed(i32 kind) { return kind == PL_GUEST_FISH ? -14.0f : LAKE_GUEST_BED[kind - 19]; }

// Uses floor rather than a truncating cast, so x = -0.5 lands in column -1, not 0; the result is
// then narrowed to 32 bits.
i32 col_of(f64 x) { return (i32)(int64_t)std::floor(x); }

bool is_walker(i32 k) { return (k >= PL_GUEST_FOX && k <= PL_GUEST_KIN) || (k >= PL_GUEST_CORGI && k <= PL_GUEST_HUSKY); }
bool is_wisp(i32 k) { return k >= PL_GUEST_WISP_FIRE && k <= PL_GUEST_WISP_AIR; }
bool is_sky(i32 k) { return k >= PL_GUEST_GHOST && k <= PL_GUEST_UFO; }
bool is_burrower(i32 k) { return k >= PL_GUEST_HEDGEHOG && k <= PL_GUEST_BEETLE; }
bool is_swimmer(i32 k) { return k >= PL_GUEST_FISH && k <= PL_GUEST_WHALE; }

// Only the kind is reset; the slot's other fields stay stale until spawn_guest overwrites the
// whole slot with pl_guest{}.
void free_guest(pl_guest *g) { g->kind = PL_GUEST_NONE; }

// Wisp or sky passer from the second draw of the spawner.
i32 wisp_kind(f32 u2) { return PL_GUEST_WISP_FIRE + (i32)(4.0f * u2) % 4; }
// The % keeps the index in 0..4 even if the product reaches 5. For example, u2 = 0.43 gives 2.15,
// then 2, then GHOST+2; wisp_kind does the same with four kinds.
i32 sky_kind(f32 u2) { return PL_GUEST_GHOST + (i32)(5.0f * u2) % 5; }

// ---- Movement by family -----------------------------------------------------

void step_walker(pl_world *W, pl_guest *g, i32 slot, f32 dt, int64_t sx) {
    // The resting place sits behind the hero. It is 19 px back, plus 0..3 px from the guest's own
    // random bits, plus 13 px per slot so that two walkers do not overlap. For example, slot 1
    // with rnd&3 = 2 gives -19 - 2 - 13 = -34.
    const f32 off = -19.0f - (f32)(g->rnd & 3u) - 13.0f * (f32)slot;
    const f32 dx = (f32)(g->x - W->hero_x);
    switch (g->gstate) {
    // Approach: velocity is proportional to the remaining gap and is clamped so the walker backs
    // off at most 20 and catches up at most 42 px/s faster than the world speed. For example, a
    // gap of 20 gives 32 + speed.
    case 0: {
        f32 gap = off - dx;
        g->vx = std::clamp(1.6f * gap, -20.0f, 42.0f) + W->speed;
        // The greeting happens only when the walker is within 3 px of its place and only while the
        // hero is walking.
        if (std::fabs(gap) < 3.0f && W->mode == PL_MODE_WALK) {
            g->gstate = 1;
            hearts(W, 4, g->x, W->hero_y - 4.0f);
        }
        // Checked after the greeting, so a walker that has not settled by age 14 s gives up and
        // runs off, even if it reached its place on that same tick.
        if (g->age > 14.0f) g->gstate = 3;
        break;
    }
    case 1:
        // Following: the walker sways ±5 px around its place with a stiffer pull of 2, and its
        // life counts down only in this state.
        g->vx = 2.0f * (5.0f * std::sin(0.7f * g->age) + off - dx) + W->speed;
        g->life -= dt;
        // If the hero starts a ride, the walker stops dead and is left behind; if its life runs
        // out while the hero walks, it runs ahead instead.
        if (W->mode != PL_MODE_WALK)
            g->gstate = 2;
        else if (g->life <= 0.0f)
            g->gstate = 3;
        break;
    case 2:
        g->vx = 0.0f;
        break;
    case 3:
        // Leaving runs 52 px/s faster than the world, so the walker overtakes the hero and exits
        // on the right.
        g->vx = W->speed + 52.0f;
        break;
    default:
        break;
    }
    g->x += (f64)(g->vx * dt);
    // ph counts down to the next 0.45 s window of t2. It is rearmed to 2..6 s only while
    // following, so in other states t2 just drains.
    g->ph -= dt;
    if (g->ph <= 0.0f && g->gstate == 1) {
        g->t2 = 0.45f;
        g->ph = 2.0f + 4.0f * rng01(W);
    }
    if (g->t2 > 0.0f) g->t2 -= dt;
    // Walkers are removed only in states 2 and 3, once they are more than 50 columns left of the
    // camera or 60 past its right edge. State 0 reaches state 3 through the 14 s limit.
    if ((g->gstate == 2 || g->gstate == 3) && (sx < -50 || sx > (int64_t)W->w + 60)) free_guest(g);
}

void step_wisp(pl_world *W, pl_guest *g, f32 dt) {
    // ph and t2 hold the wisp's offset from the hero in x and y. The target hovers 20..32 px to
    // the side given by t3 (±1) and 17..27 px above.
    const f32 tx = (26.0f + 6.0f * std::sin(0.8f * g->age)) * g->t3;
    const f32 ty = 5.0f * std::sin(1.3f * g->age) - 22.0f;
    if (g->gstate == 0) {
        // Arrival: the wisp eases toward the target at rate 1.5/s from its spawn offset, and
        // greets once it is within 5 px horizontally.
        g->ph += (tx - g->ph) * 1.5f * dt;
        g->t2 += (ty - g->t2) * 1.5f * dt;
        if (std::fabs(g->ph - tx) < 5.0f) {
            g->gstate = 1;
            hearts(W, 3, W->hero_x + (f64)g->ph, W->hero_y + g->t2);
        }
    } else if (g->gstate == 1) {
        // While staying, the pull doubles to 3/s and life counts down; at zero the wisp leaves.
        g->ph += (tx - g->ph) * 3.0f * dt;
        g->t2 += (ty - g->t2) * 3.0f * dt;
        g->life -= dt;
        if (g->life <= 0.0f) g->gstate = 2;
    } else {
        // Departure: the wisp drifts right at 40 px/s, pushed further by its distance from the
        // target, and rises 28 px/s. Both bounds are offsets from the hero, not screen positions.
        g->ph += 40.0f * dt + 0.2f * (g->ph - tx) * dt;
        g->t2 -= 28.0f * dt;
        if (g->ph > (f32)W->w || g->t2 < -1.5f * (f32)W->h) {
            free_guest(g);
            return;
        }
    }
    // World position is rebuilt from the hero every tick, so the wisp travels with the hero
    // whatever the speed.
    g->x = W->hero_x + (f64)g->ph;
    g->y = W->hero_y - 8.0f + g->t2;

    g->t1 -= dt;
    // Emitted every 0.09 s, and only while arriving or staying, so a departing wisp leaves no
    // trail.
    if (g->t1 <= 0.0f && g->gstate <= 1) {
        g->t1 = 0.09f;
        switch (g->kind) {
        case PL_GUEST_WISP_FIRE: {
            f32 u1 = rng01(W);
            f32 u2 = rng01(W);
            part_emit(W, PK_EMBER, 0xFFA030u, g->x + (f64)(4.0f * (u1 - 0.5f)), g->y + 4.0f, 6.0f * (u2 - 0.5f),
                      -10.0f, 0.5f);
            break;
        }
        case PL_GUEST_WISP_WATER: {
            f32 u1 = rng01(W);
            part_emit(W, PK_DROP, 0xA8D8FFu, g->x + (f64)(4.0f * (u1 - 0.5f)), g->y + 5.0f, 0.0f, 10.0f, 0.7f);
            break;
        }
        case PL_GUEST_WISP_EARTH: {
            f32 u1 = rng01(W);
            f32 u2 = rng01(W);
            part_emit(W, PK_GLINT, 0xB4F08Eu, g->x + (f64)(6.0f * (u1 - 0.5f)), g->y + 4.0f, 8.0f * (u2 - 0.5f), 8.0f,
                      0.8f);
            break;
        }
        // Any other wisp kind sheds white glints that drift left.
        default: {
            f32 u1 = rng01(W);
            part_emit(W, PK_GLINT, 0xFFFFFFu, g->x + (f64)(-3.0f + 8.0f * (u1 - 0.5f)), g->y + 2.0f, -8.0f, 0.0f,
                      0.7f);
            break;
        }
        }
    }
}

void step_sky(pl_world *W, pl_guest *g, f32 dt, int64_t sx) {
    const f32 a = g->age;
    // World speed is added, so vx is the passer's motion relative to the hero's pace.
    g->x += (f64)((W->speed + g->vx) * dt);
    f32 bob = 0.0f;
    switch (g->kind) {
    case PL_GUEST_GHOST: bob = 7.0f * std::sin(1.6f * a); break;
    case PL_GUEST_WIZARD: bob = 12.0f * std::sin(1.2f * a); break;
    case PL_GUEST_DRAGON: bob = 9.0f * std::sin(0.9f * a); break;
    case PL_GUEST_UFO: bob = 8.0f * std::sin(1.1f * a) + 2.0f * std::sin(2.9f * a); break;
    default: break;
    }
    // t1 holds the drawn row, base y plus bob. y stays the fixed base row, and the emitters below
    // use t1.
    g->t1 = g->y + bob;
    const f32 dir = (f32)g->dir;

    // Wizard sparkles come every 0.05 s, only while the wizard is roughly on screen, and appear 10
    // px behind it, opposite its facing.
    if (g->kind == PL_GUEST_WIZARD && sx >= -9 && sx < (int64_t)W->w + 10) {
        g->t2 -= dt;
        if (g->t2 <= 0.0f) {
            g->t2 = 0.05f;
            f32 vy = 6.0f + 6.0f * rng01(W);
            u32 col = step_guests_t::cols[(i32)(3.0f * rng01(W)) % 3];
            part_emit(W, PK_GLINT, col, g->x - (f64)(10.0f * dir), g->t1 + 10.0f, -6.0f * dir, vy, 0.8f);
        }
    }
    // Fire is breathed only between 35% and 62% of the screen width, in integer maths: with w =
    // 320 that is columns 113..197. Embers come every 0.03 s from the mouth, at +33 when facing
    // right and -1 when facing left.
    if (g->kind == PL_GUEST_DRAGON && sx > (int64_t)(35 * W->w / 100) && sx < (int64_t)(62 * W->w / 100)) {
        g->t2 -= dt;
        if (g->t2 <= 0.0f) {
            g->t2 = 0.03f;
            f32 vx = dir * (40.0f + 20.0f * rng01(W));
            f32 vy = 14.0f * (rng01(W) - 0.5f);
            f64 px = g->dir > 0 ? g->x + 33.0 : g->x - 1.0;
            part_emit(W, PK_EMBER, 0xFFA030u, px, g->t1 + 7.0f, vx, vy, 0.55f);
        }
    }
    // Removed after 45 s, or once past the edge it is heading toward; the margin is 80 on the
    // right and 120 on the left.
    if (g->age > 45.0f || (g->dir > 0 && sx > (int64_t)W->w + 80) || (g->dir < 0 && sx < -120)) free_guest(g);
}

void step_burrower(pl_world *W, pl_guest *g, f32 dt, int64_t sx) {
    // Burrowers exist only underground and vanish the moment the dig ends.
    if (W->mode != PL_MODE_DIG) {
        free_guest(g);
        return;
    }
    // A burrower greets once, when the hero comes within 34 px horizontally. It never moves
    // itself; it is freed after scrolling 50 columns off the left.
    if (g->gstate == 0 && std::fabs(W->hero_x - g->x) < 34.0) {
        g->gstate = 1;
        g->t2 = 1.4f;
        hearts(W, 4, g->x, g->y - 6.0f);
    }
    if (g->t2 > 0.0f) g->t2 -= dt;
    if (sx < -50) free_guest(g);
}

void step_swimmer(pl_world *W, pl_guest *g, f32 dt, int64_t sx) {
    // A swimmer outside the lake, or left behind when the lake is switched off, is dropped at
    // once.
    if (!W->lake_on || g->x < W->lake_x0 || g->x > W->lake_x1) {
        free_guest(g);
        return;
    }
    g->x += (f64)(g->vx * dt);
    // Bounces at a 60 px margin from each shore; the same margin spawn_guest checks.
    if (g->x > W->lake_x1 - 60.0) {
        g->x = W->lake_x1 - 60.0;
        g->vx = -std::fabs(g->vx);
    }
    if (g->x < W->lake_x0 + 60.0) {
        g->x = W->lake_x0 + 60.0;
        g->vx = std::fabs(g->vx);
    }
    const f32 gy = (f32)W->ground_y;
    if (g->kind == PL_GUEST_CRAB) {
        g->t2 -= dt;
        // Every 1.2..3 s the crab picks a new random side and speed; 30% of the time it stands
        // still.
        if (g->t2 <= 0.0f) {
            g->t2 = 1.2f + 1.8f * rng01(W);
            f32 side = rng01(W);
            f32 sp = 0.0f;
            if (!(rng01(W) < 0.3f)) sp = 5.0f + 5.0f * rng01(W);
            g->vx = side < 0.5f ? -sp : sp;
        }
        g->dir = g->vx >= 0.0f ? 1 : -1;
        // The crab is pinned to the lake floor under its column.
        g->y = gy + (f32)lake_depth(W, col_of(g->x));
    } else {
        g->dir = g->vx >= 0.0f ? 1 : -1;
        const f32 top = lake_top(g->kind);
        const f32 d = (f32)lake_depth(W, col_of(g->x));
        const f32 yrel = g->y - gy;
        // The max keeps the upper bound at or above top, as std::clamp requires. For example, with
        // top 12, depth 20 and bed -14, the bound is max(12, 6) = 12, so the creature is held at
        // depth 12.
        const f32 target = std::clamp(yrel, top, std::max(top, d + lake_bed(g->kind)));
        // Eases toward the band at rate 5/s, capped at a full step per tick so that long ticks do
        // not overshoot.
        g->y = gy + yrel + (target - yrel) * std::min(5.0f * dt, 1.0f);
    }
    // The octopus gets an extra push only on the positive half of the sine, which gives a pulsing
    // stroke.
    if (g->kind == PL_GUEST_OCTOPUS) g->x += (f64)(2.0f * g->vx * std::max(0.0f, std::sin(2.6f * g->age)) * dt);
    // The whale blows a bubble every 0.5 s while near the screen, 14 px ahead in its facing
    // direction, rising.
    if (g->kind == PL_GUEST_WHALE && sx >= -79 && sx < (int64_t)W->w + 20) {
        g->t3 -= dt;
        if (g->t3 <= 0.0f) {
            g->t3 = 0.5f;
            f32 vx = 8.0f * (rng01(W) - 0.5f);
            f32 vy = -14.0f - 8.0f * rng01(W);
            part_emit(W, PK_BUBBLE, 0xCFF3FFu, g->x + (f64)(14 * g->dir), g->y - 11.0f, vx, vy, 1.2f);
        }
    }
    if (g->age > g->life || sx < -100 || sx > (int64_t)W->w + 140) free_guest(g);
}

void step_dolphin(pl_world *W, pl_guest *g, f32 dt, int64_t sx) {
    // There is no left-side check, because dolphins enter from the left of the camera; they are
    // freed past the lake's right end.
    if (!W->lake_on || g->x > W->lake_x1) {
        free_guest(g);
        return;
    }
    g->x += (f64)(g->vx * dt);
    const f32 p = 2.1f * g->age + g->ph;
    // k counts half-periods of the jump phase. Each new k is a fresh surfacing, and gstate
    // remembers the last one.
    const i32 k = (i32)std::floor(p / 3.14159f);
    if (k != g->gstate) {
        g->gstate = k;
        // The splash needs at least 10 px of water and 14 px of clearance from either shore.
        if (g->x >= W->lake_x0 + 14.0 && g->x <= W->lake_x1 - 14.0 && lake_depth(W, col_of(g->x)) >= 10) {
            for (i32 j = 0; j < 7; ++j) {
                f32 u1 = rng01(W);
                f32 vx = 36.0f * (rng01(W) - 0.5f);
                f32 vy = -18.0f - 22.0f * rng01(W);
                f32 life = 0.5f + 0.3f * rng01(W);
                part_emit(W, PK_SPLASH, 0xFFFFFFu, g->x + (f64)(8.0f * (u1 - 0.5f)), (f32)W->ground_y, vx, vy, life);
            }
        }
    }
    // |sin| makes a run of arcs: 5 px below the surface at the low point and up to 25 px above it
    // at the peak.
    g->y = (f32)W->ground_y + 5.0f - 30.0f * std::fabs(std::sin(p));
    if (sx > (int64_t)W->w + 70 || g->age > g->life) free_guest(g);
}

}  // namespace

// ---- Placement ---------------------------------------------------------------

void spawn_guest(pl_world *W, i32 kind) {
    // Kinds outside this range are ignored silently, and pl_guest_request relies on that.
    if (kind < PL_GUEST_FOX || kind > PL_GUEST_HUSKY) return;
    i32 slot = -1;
    for (i32 i = 0; i < PL_NGUESTS; ++i) {
        if (W->guests[i].kind == PL_GUEST_NONE) {
            slot = i;
            break;
        }
    }
    // With every slot taken, the request is dropped with no retry.
    if (slot < 0) return;

    pl_guest *g = &W->guests[slot];
    *g = pl_guest{};
    g->kind = kind;
    // Advances the generator once and then copies its state, so each guest keeps its own random
    // bits; walkers use the low two.
    rng01(W);
    g->rnd = W->rng;
    const f32 u2 = rng01(W);
    // The camera's whole world column, 64-bit: new guests stand beside the
    // camera however far the walk has gone.
    const i64 fc = wcol(W->cam_x);
    const f32 w = (f32)W->w, h = (f32)W->h, gy = (f32)W->ground_y;

    // Kinds from HEDGEHOG through DOLPHIN take the ground and lake placements below. Every other
    // kind falls through to the sky-row placement.
    if (kind >= PL_GUEST_HEDGEHOG && kind <= PL_GUEST_DOLPHIN) {
        g->life = 40.0f;
        g->dir = u2 < 0.5f ? 1 : -1;
        g->ph = 6.28f * rng01(W);

        if (kind == PL_GUEST_DOLPHIN) {
            // Because kind was already written, each rejection frees the slot again.
            if (W->mode != PL_MODE_BOAT) {
                free_guest(g);
                return;
            }
            // Enters 24 px left of the camera, running 22..32 px/s faster than the hero. gstate -1
            // can never equal the first arc index, so the first tick always tests for a splash.
            g->x = (f64)fc - 24.0;
            g->y = gy;
            g->vx = W->speed + 22.0f + 10.0f * rng01(W);
            g->gstate = -1;
            g->dir = 1;
            g->life = 30.0f;
            return;
        }

        if (is_burrower(kind)) {
            // Only when digging and more than 20 px below the surface.
            if (!(W->mode == PL_MODE_DIG && W->alt < -20.0f)) {
                free_guest(g);
                return;
            }
            // Placed 34..74 px beyond the right edge, 31..38 px above or below the tunnel line.
            g->x = (f64)fc + (f64)W->w + 34.0 + (f64)(40.0f * rng01(W));
            const f32 s = rng01(W) < 0.5f ? -1.0f : 1.0f;
            g->y = W->hero_y - 8.0f + s * (31.0f + 7.0f * rng01(W));
            g->life = 90.0f;
            for (i32 j = 0; j < PL_NGUESTS; ++j) {
                const pl_guest *o = &W->guests[j];
                if (j == slot || !is_burrower(o->kind)) continue;
                // One pass only: the new burrower is nudged 54 px right of any overlapping
                // burrower, so a later nudge can land it next to one already checked.
                if (std::fabs(o->x - g->x) < 52.0 && std::fabs(o->y - g->y) < 24.0f) g->x = o->x + 54.0;
            }
            return;
        }

        // Lake swimmers.
        if (!(W->lake_on && (W->mode == PL_MODE_SUB || W->mode == PL_MODE_BOAT || W->mode == PL_MODE_SWIM))) {
            free_guest(g);
            return;
        }
        // Enters 24 px past the right edge and must land inside the lake's 60 px margins, or it is
        // dropped.
        g->x = (f64)fc + (f64)W->w + 24.0;
        if (!(W->lake_x0 + 60.0 <= g->x && g->x <= W->lake_x1 - 60.0)) {
            free_guest(g);
            return;
        }
        const i32 d = lake_depth(W, col_of(g->x));
        const f32 top = lake_top(kind);
        const f32 lo = (f32)d + lake_bed(kind);
        // Needs at least 4 px of band. For the fish (top 12, bed -14), that means a depth of at
        // least 30.
        if (top + 4.0f > lo) {
            free_guest(g);
            return;
        }
        // Depth is near the hero's, from 30 px above to 34 px below, then clamped into the band.
        const f32 yr = (64.0f * rng01(W) - 30.0f) + (W->hero_y - gy);
        g->y = gy + std::clamp(yr, top, lo);
        g->dir = -1;
        switch (kind) {
        case PL_GUEST_FISH:
            g->vx = -(9.0f + 13.0f * rng01(W));
            // A quarter of the fish swim rightward, slower than the others.
            if (rng01(W) < 0.25f) {
                g->vx = 5.0f + 7.0f * rng01(W);
                g->dir = 1;
            }
            break;
        case PL_GUEST_JELLYFISH: g->vx = -(1.0f + 5.0f * rng01(W)); break;
        case PL_GUEST_TURTLE: g->vx = -(7.0f + 6.0f * rng01(W)); break;
        case PL_GUEST_OCTOPUS: g->vx = -(6.0f + 8.0f * rng01(W)); break;
        case PL_GUEST_WHALE:
            g->vx = -(8.0f + 4.0f * rng01(W));
            g->life = 50.0f;
            break;
        case PL_GUEST_CRAB: {
            const f32 side = rng01(W);
            const f32 sp = 5.0f + 5.0f * rng01(W);
            g->vx = side < 0.5f ? -sp : sp;
            g->y = gy + (f32)d;
            break;
        }
        default: break;
        }
        return;
    }

    // Walkers, wisps and sky passers: a base row in the visible sky.
    f32 yb;
    // Once the camera has moved up at least 41, the row is taken from screen height (12%..75%).
    // Otherwise it is 14%..52% of the ground row; either way it is shifted by cam_dy.
    if (W->cam_dy >= 41)
        yb = -(f32)W->cam_dy + (0.12f + 0.63f * rng01(W)) * h;
    else
        yb = (0.14f + 0.38f * u2) * gy - (f32)W->cam_dy;
    g->dir = rng01(W) < 0.5f ? 1 : -1;

    if (is_walker(kind)) {
        // Walkers enter 30 px left of the camera, always facing right. They follow for 20..34 s,
        // and ph arms the first t2 window after 1.5..4 s.
        g->x = (f64)fc - 30.0;
        g->dir = 1;
        g->life = 20.0f + 14.0f * rng01(W);
        g->ph = 1.5f + 2.5f * rng01(W);
    } else if (is_wisp(kind)) {
        // Wisps start 0.6 screen widths ahead of the hero and 60 px up; t3 picks which side they
        // hover on.
        g->ph = 0.6f * w;
        g->t2 = -60.0f;
        g->life = 16.0f + 12.0f * rng01(W);
        g->t3 = rng01(W) < 0.5f ? -1.0f : 1.0f;
        // Placed where its first movement step will put it.
        g->x = W->hero_x + (f64)g->ph;
        g->y = W->hero_y - 8.0f + g->t2;
    } else {
        f64 out = kind == PL_GUEST_BIRDS ? 80.0 : 60.0;
        // Sky passers start out of sight beyond the edge they enter from: 80 px for birds, 60 px
        // for the rest.
        g->x = g->dir > 0 ? (f64)fc - out : (f64)fc + (f64)W->w + out;
        g->y = yb;
        const f32 u = rng01(W);
        f32 sp = 0.0f;
        switch (kind) {
        case PL_GUEST_GHOST: sp = 14.0f + 8.0f * u; break;
        case PL_GUEST_BIRDS: sp = 36.0f + 14.0f * u; break;
        case PL_GUEST_WIZARD: sp = 55.0f + 17.0f * u; break;
        case PL_GUEST_DRAGON: sp = 24.0f + 8.0f * u; break;
        default: sp = 26.0f + 16.0f * u; break;
        }
        g->vx = (f32)g->dir * sp;
        g->life = 60.0f;
    }
}

// ---- Spawner and movement -------------------------------------------------------

void pl_guest_spawner(pl_world *W, f32 dt) {
    W->t_guest -= dt;
    // A timer: nothing is tried until it expires.
    if (W->t_guest > 0.0f) return;
    i32 busy = 0;
    for (i32 i = 0; i < PL_NGUESTS; ++i) busy += W->guests[i].kind != PL_GUEST_NONE;
    // At two or more occupied slots the spawner waits 3 s. It therefore never fills the third
    // slot, which only pl_guest_request can take.
    if (busy >= 2) {
        W->t_guest = 3.0f;
        return;
    }

    const f32 u1 = rng01(W);
    i32 kind = 0;
    bool ok = true;
    switch (W->mode) {
    case PL_MODE_WALK:
        // While walking, only when at least 9 s remain before the next ride and the hero is not
        // resting. The split is 50% walkers, 20% wisps and 30% sky.
        if (W->t_next > 9.0f && W->resting == 0) {
            f32 u2 = rng01(W);
            if (u1 < 0.5f) {
                // r runs 0..6 and maps to kinds 1..4 for r < 4 and to 25..27 for r = 4..6.
                i32 r = (i32)(7.0f * u2) % 7;
                kind = r < 4 ? r + 1 : r + 21;
            } else if (u1 < 0.7f) {
                kind = wisp_kind(u2);
            } else {
                kind = sky_kind(u2);
            }
            break;
        }
        // A walk that fails those checks picks like the rides: 32% wisps, the rest sky passers.
        [[fallthrough]];
    case PL_MODE_WINGS:
    case PL_MODE_FLYING_CAR:
    case PL_MODE_BALLOON:
    case PL_MODE_CARPET:
    case PL_MODE_JETPACK:
    case PL_MODE_VEHICLE: {
        f32 u2 = rng01(W);
        kind = u1 < 0.32f ? wisp_kind(u2) : sky_kind(u2);
        break;
    }
    case PL_MODE_ROCKET:
        // A UFO is possible only in cruise, after 2 s of it, with more than 5 s left.
        ok = W->mstate == PL_ROCKET_CRUISE && W->t_state > 2.0f && W->dur - W->t_state > 5.0f;
        kind = PL_GUEST_UFO;
        break;
    case PL_MODE_DIG:
        ok = W->mstate == PL_DIG_TUNNEL && W->dur - W->t_state >= 3.0f;
        if (ok) kind = PL_GUEST_HEDGEHOG + (i32)(4.0f * rng01(W)) % 4;
        break;
    case PL_MODE_SUB:
        // Cumulative thresholds: 30% fish, 26% jellyfish, 12% turtle, 10% crab, 12% octopus, 10%
        // whale.
        ok = W->mstate == 2 || W->mstate == 3;
        if (ok) {
            kind = u1 < 0.3f    ? PL_GUEST_FISH
                   : u1 < 0.56f ? PL_GUEST_JELLYFISH
                   : u1 < 0.68f ? PL_GUEST_TURTLE
                   : u1 < 0.78f ? PL_GUEST_CRAB
                   : u1 < 0.9f  ? PL_GUEST_OCTOPUS
                                : PL_GUEST_WHALE;
        }
        break;
    case PL_MODE_BOAT:
        ok = W->mstate == PL_BOATING_SAIL;
        // 72% dolphins; spawn_guest still rejects a dolphin outside boat mode.
        kind = u1 < 0.72f ? PL_GUEST_DOLPHIN : PL_GUEST_BIRDS;
        break;
    case PL_MODE_SWIM:
        ok = W->mstate == 2 || W->mstate == 3;
        // Deep swimming draws from the whole lake set; shallow swimming has no jellyfish or whale.
        if (ok && W->swim_deep == 1) {
            kind = u1 < 0.28f   ? PL_GUEST_FISH
                   : u1 < 0.46f ? PL_GUEST_JELLYFISH
                   : u1 < 0.6f  ? PL_GUEST_TURTLE
                   : u1 < 0.7f  ? PL_GUEST_CRAB
                   : u1 < 0.84f ? PL_GUEST_OCTOPUS
                                : PL_GUEST_WHALE;
        } else if (ok) {
            kind = u1 < 0.5f    ? PL_GUEST_FISH
                   : u1 < 0.76f ? PL_GUEST_TURTLE
                   : u1 < 0.9f  ? PL_GUEST_CRAB
                                : PL_GUEST_OCTOPUS;
        }
        break;
    default:
        ok = false;
        break;
    }
    if (!ok) {
        // A refused moment retries after 2.5 s.
        W->t_guest = 2.5f;
        return;
    }

    // The spawn may still be rejected by placement rules; the timer below is reset either way.
    spawn_guest(W, kind);

    const f32 u = rng01(W);
    const i32 m = W->mode;
    // Dig and water modes retry every 3..5.5 s, all others every 13..30 s.
    if (m == PL_MODE_DIG || m == PL_MODE_SUB || m == PL_MODE_BOAT || m == PL_MODE_SWIM)
        W->t_guest = 3.0f + 2.5f * u;
    else
        W->t_guest = 13.0f + 17.0f * u;
}

void step_guests(pl_world *W, f32 dt, i64 fc) {
    for (i32 i = 0; i < PL_NGUESTS; ++i) {
        pl_guest *g = &W->guests[i];
        const i32 k = g->kind;
        if (k == PL_GUEST_NONE) continue;
        // sx is the guest's screen column relative to the camera column fc. The step functions use
        // it for on-screen and off-screen tests.
        const int64_t sx = wcol(g->x) - fc;
        // Age advances before the step, so timers and phases read the updated age.
        g->age += dt;
        if (is_walker(k))
            step_walker(W, g, i, dt, sx);
        else if (is_wisp(k))
            step_wisp(W, g, dt);
        else if (is_sky(k))
            step_sky(W, g, dt, sx);
        else if (is_burrower(k))
            step_burrower(W, g, dt, sx);
        else if (is_swimmer(k))
            step_swimmer(W, g, dt, sx);
        else if (k == PL_GUEST_DOLPHIN)
            step_dolphin(W, g, dt, sx);
        else
            free_guest(g);  // not a guest kind: the slot is free again
    }
}

namespace {

bool guest_held(const pl_world *W, i32 kind) {
    for (i32 i = 0; i < PL_NGUESTS; ++i)
        if (W->guests[i].kind == kind) return true;
    return false;
}

}  // namespace

i32 pl_guest_request(pl_world *W, i32 kind) {
    // Returns 0 for a kind outside the accepted range and 1 if one is already present, without
    // adding a second.
    if (kind < PL_GUEST_FOX || kind > PL_GUEST_HUSKY) return 0;
    if (guest_held(W, kind)) return 1;
    // The spawn can still fail, from a full world or a placement rule such as the wrong mode, so
    // presence is checked again.
    spawn_guest(W, kind);
    return guest_held(W, kind) ? 1 : 0;
}
