// The hero's activity machine: walking and resting, the choice of the next
// activity, entering and leaving a mode, the five flying modes, the rocket
// trip, the dig with its tunnel ring, the ride trails and the common step
// that moves the hero and keeps its feet on the ground.
//
// The lake and road modes (submarine, boat, vehicle, swim) live in
// hero_lake.cpp and run inside the same machinery.

#include <algorithm>
#include <cmath>

#include "pl_hero.h"

namespace {

constexpr i32 PW_DIRT0 = 20;  // palette word of the soil base colour
constexpr i32 PW_DIRT2 = 22;  // palette word of the light soil colour

// Zeroing t_state makes every state's timings count from its own entry.
inline void set_state(pl_world *W, i32 s) {
    W->mstate = s;
    W->t_state = 0.0f;
}

inline f32 clampf(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Critically damped altitude spring toward A with constant K.
inline void alt_spring(pl_world *W, f32 A, f32 K, f32 dt) {
    // Semi-implicit Euler: velocity is updated first and then moves the altitude, with
    // acceleration K²(A − alt) − 2K·v.
    W->alt_v += ((A - W->alt) * K * K - 2.0f * K * W->alt_v) * dt;
    W->alt += W->alt_v * dt;
}

// ---- Walking ---------------------------------------------------------------

void step_walk(pl_world *W, f32 dt) {
    f32 target;
    if (!W->resting) {
        W->t_to_rest -= dt;
        // A rest starts only if more than 6 s remain before the next ride. It lasts 2..3.8 s, and
        // the next one comes 9..18 s after it ends.
        if (W->t_to_rest <= 0.0f && W->t_next > 6.0f) {
            W->resting = 1;
            W->t_rest = 2.0f + 1.8f * rng01(W);
            target = 0.0f;
        } else {
            target = 30.0f;
        }
    } else {
        W->t_rest -= dt;
        target = 0.0f;
        if (W->t_rest <= 0.0f) {
            W->resting = 0;
            W->t_to_rest = 9.0f + 9.0f * rng01(W);
            target = 30.0f;
        }
    }
    hero_ease(&W->speed, target, 4.0f, dt);
    const bool stopping = (target == 0.0f);
    // Snaps the final crawl to zero, so a rest ends with the hero fully still.
    if (stopping && W->speed < 0.4f) W->speed = 0.0f;

    W->t_next -= dt;
    // While stopping, a due ride waits, so it starts only once the rest is over.
    if (W->t_next <= 0.0f && !stopping) start_mode(W, pick_next_mode(W));
}

// ---- Flight family (wings, flying car, balloon, carpet, jet pack) -----------

void step_flight(pl_world *W, f32 dt) {
    const pl_flyp &F = FLYP[W->mode];
    // FLYP is indexed by mode, so only modes with a row there may run this step.
    const f32 K = 1.6f * F.spring;
    W->t_phase += dt;

    if (W->fly_phase == PL_FLIGHT_PREP) {
        W->alt = W->alt_v = 0.0f;
        // The hero stays grounded during prep; only the flying car takes a run-up, starting after
        // 0.7 s.
        f32 target = (W->mode == PL_MODE_FLYING_CAR && W->t_phase > 0.7f) ? F.run : 0.0f;
        hero_ease(&W->speed, target, 2.5f, dt);
        if (W->t_phase >= F.prep) {
            W->fly_phase = PL_FLIGHT_AIR;
            W->t_phase = 0.0f;
        }
    } else if (W->fly_phase == PL_FLIGHT_AIR) {
        hero_ease(&W->speed, F.cruise, 1.2f, dt);
        W->phase += F.bob * dt;
        // The sine is mapped to 0..1, so the target altitude swings between alt_min and alt_max.
        f32 A = F.alt_min + (std::sin(W->phase) * 0.5f + 0.5f) * (F.alt_max - F.alt_min);
        alt_spring(W, A, K, dt);
        if (W->alt < 0.0f) W->alt = W->alt_v = 0.0f;
        // After dur seconds airborne the landing begins; touched and t_roll are cleared for it.
        if (W->t_phase >= W->dur) {
            W->fly_phase = PL_FLIGHT_LAND;
            W->touched = 0;
            W->t_phase = 0.0f;
            W->t_roll = 0.0f;
        }
    } else if (!W->touched) {
        hero_ease(&W->speed, F.land, 1.5f, dt);
        // The spring aims 9 px below the ground so it truly reaches zero rather than creeping
        // toward it; the touchdown then clamps.
        alt_spring(W, -9.0f, K, dt);
        if (W->alt <= 0.0f) {
            W->alt = W->alt_v = 0.0f;
            W->touched = 1;
            W->t_roll = 0.0f;
            dust(W, 6, W->hero_x, W->hero_y);
        }
    } else {
        W->t_roll += dt;
        f32 target = 0.0f;
        // Roll-out: wings go straight back to walking pace 30, the car coasts at 18 for 1.2 s, and
        // the others stop; the mode ends after F.after.
        if (W->mode == PL_MODE_WINGS)
            target = 30.0f;
        else if (W->mode == PL_MODE_FLYING_CAR)
            target = W->t_roll < 1.2f ? 18.0f : 0.0f;
        hero_ease(&W->speed, target, 3.0f, dt);
        if (W->t_roll >= F.after) end_mode(W);
    }
}

// ---- Rocket -------------------------------------------------------------------

void step_rocket(pl_world *W, f32 dt) {
    // Cruise altitude is 1.45 screen heights; for example, h = 200 gives 290.
    const f32 T = 1.45f * (f32)W->h;
    W->t_state += dt;
    W->t_fx -= dt;

    switch (W->mstate) {
    case PL_ROCKET_COUNTDOWN:
        W->alt = 0.0f;
        hero_ease(&W->speed, 0.0f, 6.0f, dt);
        // Countdown smoke starts after 1.3 s, every 0.07 s; lift-off is at 2.8 s.
        if (W->t_state > 1.3f && W->t_fx <= 0.0f) {
            W->t_fx = 0.07f;
            f64 x = W->hero_x + (f64)((rng01(W) - 0.5f) * 8.0f);
            f32 vx = (rng01(W) - 0.5f) * 50.0f;
            f32 vy = -(8.0f * rng01(W) + 4.0f);
            part_emit(W, PK_SMOKE, 0xE8E8F0u, x, W->hero_y - 2.0f, vx, vy, 0.7f);
        }
        if (W->t_state >= 2.8f) {
            set_state(W, PL_ROCKET_ASCENT);
            W->climb_v = 12.0f;
        }
        break;
    case PL_ROCKET_ASCENT:
        // The climb accelerates faster the higher the rocket is and is capped at 110 px/s.
        W->climb_v = std::min(110.0f, W->climb_v + (0.2f * W->alt + 34.0f) * dt);
        W->alt += W->climb_v * dt;
        hero_ease(&W->speed, 14.0f, 1.0f, dt);
        if (W->t_fx <= 0.0f) {
            W->t_fx = 0.05f;
            f64 x = W->hero_x + (f64)((rng01(W) - 0.5f) * 6.0f);
            f32 vx = (rng01(W) - 0.5f) * 14.0f;
            f32 vy = 10.0f * rng01(W) + 6.0f;
            part_emit(W, PK_SMOKE, 0xFFFFFFu, x, W->hero_y + 14.0f, vx, vy, 0.8f);
        }
        if (W->alt >= T) {
            W->alt = T;
            set_state(W, PL_ROCKET_TILT);
            W->phase = 0.0f;
        }
        break;
    case PL_ROCKET_TILT:
        // Over 1.4 s the nose turns from 0 to 90.
        W->tilt = clampf(W->t_state / 1.4f, 0.0f, 1.0f) * 90.0f;
        hero_ease(&W->speed, 108.0f, 1.3f, dt);
        W->alt = T;
        if (W->t_state >= 1.4f) set_state(W, PL_ROCKET_CRUISE);
        break;
    case PL_ROCKET_CRUISE:
        W->tilt = 90.0f;
        W->phase += 0.9f * dt;
        hero_ease(&W->speed, 108.0f, 1.3f, dt);
        // The cruise bob of ±8 fades in over the first second.
        W->alt = T + std::sin(W->phase) * std::min(1.0f, W->t_state) * 8.0f;
        if (W->t_fx <= 0.0f) {
            W->t_fx = 0.06f;
            f32 y = W->hero_y - 10.0f + (rng01(W) - 0.5f) * 3.0f;
            part_emit(W, PK_GLINT, 0xFFE45Eu, W->hero_x - 14.0, y, -20.0f, 0.0f, 0.6f);
        }
        if (W->t_state >= W->dur) set_state(W, PL_ROCKET_TILT_BACK);
        break;
    case PL_ROCKET_TILT_BACK: {
        f32 f = std::min(1.0f, W->t_state / 1.4f);
        W->tilt = (1.0f - f) * 90.0f;
        hero_ease(&W->speed, 12.0f, 1.6f, dt);
        W->alt = T + std::sin(W->phase) * (1.0f - f) * 8.0f;
        if (W->t_state >= 1.4f) {
            set_state(W, PL_ROCKET_DESCENT);
            W->alt = T;
        }
        break;
    }
    case PL_ROCKET_DESCENT:
        // Descent speed is sqrt(alt·110) + 11, capped at 125. At alt 290 the cap applies; at alt
        // 10 the speed is about 44.
        W->alt -= std::min(std::sqrt(std::max(W->alt, 0.0f) * 110.0f) + 11.0f, 125.0f) * dt;
        hero_ease(&W->speed, 10.0f, 1.0f, dt);
        // Exhaust shows only in the last 90 px.
        if (W->alt < 90.0f && W->t_fx <= 0.0f) {
            W->t_fx = 0.05f;
            f64 x = W->hero_x + (f64)((rng01(W) - 0.5f) * 6.0f);
            f32 vx = (rng01(W) - 0.5f) * 20.0f;
            part_emit(W, PK_SMOKE, 0xFFFFFFu, x, W->hero_y + 14.0f, vx, 4.0f, 0.5f);
        }
        if (W->alt <= 0.0f) {
            W->alt = 0.0f;
            set_state(W, PL_ROCKET_LANDED);
            dust(W, 8, W->hero_x, W->hero_y);
        }
        break;
    default:  // landed
        W->alt = 0.0f;
        hero_ease(&W->speed, 0.0f, 5.0f, dt);
        if (W->t_state > 1.5f) end_mode(W);
        break;
    }
}

// ---- Dig ------------------------------------------------------------------------

void step_dig(pl_world *W, f32 dt) {
    const f32 hf = (f32)W->h;
    // Tunnel depth is 34% of the screen height, at least 50; h = 120 gives 40.8, raised to 50.
    const f32 D = std::max(0.34f * hf, 50.0f);
    W->t_state += dt;
    W->t_fx -= dt;

    switch (W->mstate) {
    case PL_DIG_PREPARE:
        W->alt = 0.0f;
        W->dig_dir = W->dig_slope = 0.0f;
        hero_ease(&W->speed, 20.0f, 2.5f, dt);
        if (W->t_state > 0.5f && W->t_fx <= 0.0f) {
            W->t_fx = 0.1f;
            dirt_spray(W, 1, W->hero_x + 20.0, W->hero_y - 4.0f, 20.0f);
        }
        if (W->t_state >= 1.5f) set_state(W, PL_DIG_DOWN);
        break;
    case PL_DIG_DOWN:
        W->dig_dir = -1.0f;
        W->dig_slope = 1.0f;
        hero_ease(&W->speed, 22.0f, 3.0f, dt);
        W->alt -= 22.0f * dt;
        // Dirt flies only in the first 16 px of the descent.
        if (W->alt > -16.0f && W->t_fx <= 0.0f) {
            W->t_fx = 0.05f;
            dirt_spray(W, 2, W->hero_x + 18.0, W->ground_at_hero - 2.0f, 42.0f);
        }
        if (-W->alt >= D) {
            W->alt = -D;
            set_state(W, PL_DIG_TUNNEL);
            W->phase = 0.0f;
            // Brings the spawner's next try within 1 s, so burrowers can appear soon after the
            // tunnel starts.
            W->t_guest = std::min(W->t_guest, 1.0f);
        }
        break;
    case PL_DIG_TUNNEL: {
        W->dig_dir = 0.0f;
        W->phase += 0.55f * dt;
        const f32 before = W->alt;
        // The tunnel wanders ±5% of the screen height around depth D.
        hero_ease(&W->alt, -(D + 0.05f * hf * std::sin(W->phase)), 1.8f, dt);
        hero_ease(&W->speed, 26.0f, 2.0f, dt);
        // With dt = 0, which step_glimmet allows, the slope would divide by zero. The slope is
        // vertical rate over speed (at least 8), clamped to ±0.6.
        if (dt > 0.0f) {
            f32 climb = (W->alt - before) / dt;
            W->dig_slope = clampf(-climb / std::max(W->speed, 8.0f), -0.6f, 0.6f);
        } else {
            W->dig_slope = 0.0f;
        }
        if (W->t_fx <= 0.0f) {
            W->t_fx = 0.06f;
            f32 y = W->hero_y - 8.0f + (rng01(W) - 0.5f) * 6.0f;
            f32 vx = -(22.0f * rng01(W) + 22.0f);
            f32 vy = (rng01(W) - 0.5f) * 30.0f;
            u32 col = rng01(W) < 0.5f ? W->pal[PW_DIRT2] : W->pal[PW_DIRT0];
            part_emit(W, PK_DIRT, col, W->hero_x + 20.0, y, vx, vy, 0.5f);
        }
        if (W->t_state >= W->dur) set_state(W, PL_DIG_RISE);
        break;
    }
    case PL_DIG_RISE:
        W->dig_dir = 1.0f;
        W->dig_slope = -1.0f;
        hero_ease(&W->speed, 22.0f, 3.0f, dt);
        W->alt += 22.0f * dt;
        // Finishes at -1 rather than 0 so a fractional step cannot leave the hero hovering just
        // below ground.
        if (W->alt >= -1.0f) {
            W->alt = 0.0f;
            set_state(W, PL_DIG_OUT);
            W->dig_dir = W->dig_slope = 0.0f;
            dirt_spray(W, 14, W->hero_x + 14.0, W->ground_at_hero, 70.0f);
            dust(W, 8, W->hero_x, W->ground_at_hero);
        }
        break;
    default:  // out of the ground
        W->alt = 0.0f;
        W->dig_dir = W->dig_slope = 0.0f;
        hero_ease(&W->speed, 0.0f, 4.0f, dt);
        if (W->t_state > 1.1f) end_mode(W);
        break;
    }
}

// ---- Trails of the rides ----------------------------------------------------------

void step_ride_fx(pl_world *W, f32 dt) {
    static constexpr u32 cols[3] = {0xFFD23Fu, 0xFF9EB5u, 0xFFFFFFu};
    W->t_fx -= dt;
    switch (W->mode) {
    case PL_MODE_CARPET:
        // Carpet glints every 0.06 s, only when more than 2 px up, picked at random from cols.
        if (W->alt > 2.0f && W->t_fx <= 0.0f) {
            W->t_fx = 0.06f;
            f32 y = W->hero_y - 2.0f + (rng01(W) - 0.5f) * 3.0f;
            f32 vx = -(8.0f * rng01(W) + 10.0f);
            f32 vy = (rng01(W) - 0.3f) * 8.0f;
            u32 col = cols[(i32)(3.0f * rng01(W)) % 3];
            part_emit(W, PK_GLINT, col, W->hero_x - 15.0, y, vx, vy, 0.8f);
        }
        break;
    case PL_MODE_JETPACK:
        if ((W->alt > 2.0f || W->fly_phase == PL_FLIGHT_PREP) && W->t_fx <= 0.0f) {
            W->t_fx = 0.045f;
            f32 vx = 4.0f * rng01(W) - 6.0f;
            f32 vy = 8.0f * rng01(W) + 14.0f;
            part_emit(W, PK_SMOKE, 0xD8D8E4u, W->hero_x - 8.0, W->hero_y - 2.0f, vx, vy, 0.6f);
        }
        break;
    case PL_MODE_FLYING_CAR:
        // The flying car emits embers from both thrusters when aloft; on the ground above 20 px/s
        // it puffs smoke every 0.12 s.
        if (W->t_fx > 0.0f) break;
        if (W->alt > 2.0f) {
            W->t_fx = 0.05f;
            const f64 xs[2] = {W->hero_x - 10.0, W->hero_x + 5.0};
            for (f64 x : xs) {
                f32 vx = (rng01(W) - 0.5f) * 10.0f;
                f32 vy = 8.0f * rng01(W) + 18.0f;
                part_emit(W, PK_EMBER, 0xFFA030u, x, W->hero_y - 1.0f, vx, vy, 0.4f);
            }
        } else if (W->speed > 20.0f) {
            W->t_fx = 0.12f;
            part_emit(W, PK_SMOKE, 0xC8C8D4u, W->hero_x - 15.0, W->hero_y - 3.0f, -10.0f, -4.0f, 0.5f);
        }
        break;
    case PL_MODE_VEHICLE:
        vehicle_exhaust(W);
        break;
    case PL_MODE_WINGS:
        if (W->alt > 2.0f && W->t_fx <= 0.0f) {
            W->t_fx = 0.18f;
            f64 x = W->hero_x + (f64)((rng01(W) - 0.5f) * 26.0f);
            part_emit(W, PK_SPARKLE, 0xFFFFFFu, x, W->hero_y - 8.0f, -6.0f, 6.0f, 0.7f);
        }
        break;
    case PL_MODE_BALLOON:
        // The balloon only rearms the timer and emits nothing.
        if (W->alt > 2.0f && W->t_fx <= 0.0f) W->t_fx = 0.5f;
        break;
    default:
        break;
    }
}

// ---- Common tail: move, follow the ground, tunnel, blink ------------------------------

void step_tail(pl_world *W, f32 dt) {
    // The walk cycle advances one unit per 30 px travelled.
    W->walk_ph += W->speed / 30.0f * dt;
    W->hero_x += (f64)dt * (f64)W->speed;

    const i32 X = hero_col(W->hero_x);
    // Screen rows grow downward, so the ground row is ground_y minus the terrain height at the
    // hero's column.
    f32 g = (f32)(W->ground_y - ground_h(W, X));
    if (W->lake_on && W->pier > 0) {
        const f64 x = W->hero_x;
        const bool near_pier = (x >= W->lake_x0 - 12.0 && x <= W->lake_x0 + W->pier) ||
                               (x >= W->lake_x1 - W->pier && x <= W->lake_x1 + 12.0);
        // Near either pier, from 12 px outside the shore to pier length into the lake, the ground
        // is raised to at least 3 px above ground_y.
        if (near_pier) g = std::min(g, (f32)(W->ground_y - 3));
    }
    const i32 m = W->mode;
    // Water modes past their first state ride on the surface row.
    if ((m == PL_MODE_SUB || m == PL_MODE_BOAT || m == PL_MODE_SWIM) && W->mstate > 0) g = (f32)W->ground_y;
    // Walking and driving follow the ground exactly; other modes ease toward it at rate 9, so
    // take-off and landing do not jump.
    if (m == PL_MODE_WALK || m == PL_MODE_VEHICLE)
        W->ground_at_hero = g;
    else
        hero_ease(&W->ground_at_hero, g, 9.0f, dt);
    W->hero_y = W->ground_at_hero - W->alt;

    // The dig leaves a tunnel behind: one slice per world column, the drill
    // front tapering over its last nine columns.
    if (m == PL_MODE_DIG && W->alt < -1.0f) {
        // Writes 21 slices, from 3 columns behind to 17 ahead. col & (PL_TUN_SLOTS − 1) is a ring
        // index and needs PL_TUN_SLOTS to be a power of two; tun_x records which column owns the
        // slot.
        for (i32 i = -3; i <= 17; i++) {
            const u32 col = (u32)X + (u32)i;
            const u32 s = col & (PL_TUN_SLOTS - 1);
            W->tun_x[s] = col;
            f32 y = std::floor(W->hero_y - 8.0f + (f32)i * W->dig_slope + 0.5f);
            W->tun_y[s] = (i16)clampf(y, -32768.0f, 32767.0f);
            // Radius is 10 up to i = 8 and then shrinks. For example, i = 12 gives 10 − 28/9 = 7,
            // and i = 17 gives 10 − 63/9 = 3.
            W->tun_r[s] = (i16)(i <= 8 ? 10 : 10 - (7 * (i - 8)) / 9);
        }
    }

    W->t_blink -= dt;
    if (W->t_blink <= 0.0f) {
        W->t_blink = 2.0f + 3.5f * rng01(W);
        // A blink lasts 0.16 s, with this tick already counted, and the next one comes 2..5.5 s
        // later.
        W->blink = 0.16f - dt;
    } else if (W->blink > 0.0f) {
        W->blink -= dt;
    }
}

}  // namespace

// ---- Next-mode pick --------------------------------------------------------------------

i32 pick_next_mode(pl_world *W) {
    f32 wt[12];
    for (i32 k = 0; k < 12; k++) wt[k] = (f32)NEXT_MODE_W[k];
    // Walking never wins, and the last two modes are excluded so a ride does not repeat soon.
    wt[0] = 0.0f;
    if (W->last_mode >= 1 && W->last_mode <= 11) wt[W->last_mode] = 0.0f;
    if (W->prev_mode >= 1 && W->prev_mode <= 11) wt[W->prev_mode] = 0.0f;
    f32 sum = 0.0f;
    for (i32 k = 1; k <= 11; k++) sum += wt[k];
    // Roulette pick. For example, with weights 2, 0, 3 and r = 2.5: k1 fails (2 ≤ 2.5, leaving
    // 0.5), k2 fails, and k3 wins. All-zero weights fall through to wings.
    f32 r = rng01(W) * sum;
    for (i32 k = 1; k <= 11; k++) {
        if (wt[k] > r) return k;
        r -= wt[k];
    }
    return PL_MODE_WINGS;
}

// ---- Entering and leaving a mode ---------------------------------------------------

void start_mode(pl_world *W, i32 m) {
    if (m < PL_MODE_WINGS || m > PL_MODE_SWIM) return;  // walking is not entered, other values are no mode
    W->mode = m;
    W->alt = W->alt_v = 0.0f;
    W->t_roll = W->tilt = 0.0f;
    W->fly_phase = 0;
    W->mstate = 0;
    W->resting = W->touched = 0;
    W->t_phase = W->t_state = 0.0f;

    W->phase = 6.28f * rng01(W);
    W->dig_dir = W->dig_slope = 0.0f;

    const pl_flyp &F = FLYP[m];
    // The duration is drawn from the mode's FLYP range; rocket and dig override it, and water
    // modes are set up by start_zone_mode.
    W->dur = F.dur_min + rng01(W) * (F.dur_max - F.dur_min);

    if (m == PL_MODE_ROCKET)
        W->dur = 10.0f + 5.0f * rng01(W);
    else if (m == PL_MODE_DIG)
        W->dur = 9.0f + 4.0f * rng01(W);
    else if (m >= PL_MODE_SUB)
        start_zone_mode(W, m);

    // The appearing puff is given only to modes up to DIG.
    if (m <= PL_MODE_DIG) poof(W, W->hero_x, W->hero_y);
}

void end_mode(pl_world *W) {
    if (W->mode == PL_MODE_WALK) return;  // nothing to leave
    // Wings end in a burst of six sparkles instead of the puff.
    if (W->mode == PL_MODE_WINGS) {
        for (i32 i = 0; i < 6; i++) {
            f64 x = W->hero_x + (f64)((rng01(W) - 0.5f) * 14.0f);
            f32 vx = (rng01(W) - 0.5f) * 30.0f;
            f32 vy = -(16.0f * rng01(W) + 10.0f);
            part_emit(W, PK_SPARKLE, 0xFFFFFFu, x, W->hero_y - 8.0f, vx, vy, 0.6f);
        }
    } else {
        poof(W, W->hero_x, W->hero_y);
    }
    // Shifts the two-deep history that pick_next_mode excludes.
    W->prev_mode = W->last_mode;
    W->last_mode = W->mode;
    W->mode = PL_MODE_WALK;
    W->fly_phase = 0;
    W->alt = W->alt_v = 0.0f;
    W->tilt = 0.0f;
    W->mstate = W->resting = 0;
    W->dig_dir = W->dig_slope = 0.0f;

    // The walk lasts at least long enough to cover 0.3w + 90 px at 22 px/s, or 11..22 s if that is
    // longer. w = 320 gives 8.5 s, so the random range applies.
    W->t_next = std::max((0.3f * (f32)W->w + 90.0f) / 22.0f, 11.0f + 11.0f * rng01(W));
    W->t_to_rest = 5.0f + 7.0f * rng01(W);
}

// ---- The hero's tick ----------------------------------------------------------------------

void step_glimmet(pl_world *W, f32 dt) {
    if (!(dt > 0.0f)) dt = 0.0f;  // also catches NaN
    // A long frame is capped at 0.1 s so springs and timers cannot jump.
    if (dt > 0.1f) dt = 0.1f;

    switch (W->mode) {
    case PL_MODE_WALK: step_walk(W, dt); break;
    case PL_MODE_WINGS:
    case PL_MODE_FLYING_CAR:
    case PL_MODE_BALLOON:
    case PL_MODE_CARPET:
    case PL_MODE_JETPACK: step_flight(W, dt); break;
    case PL_MODE_ROCKET: step_rocket(W, dt); break;
    case PL_MODE_DIG: step_dig(W, dt); break;
    case PL_MODE_SUB: step_sub(W, dt); break;
    case PL_MODE_BOAT: step_boat(W, dt); break;
    case PL_MODE_VEHICLE: step_vehicle(W, dt); break;
    case PL_MODE_SWIM: step_swim(W, dt); break;
    default: W->mode = PL_MODE_WALK; break;  // not a mode: walk on
    }

    // The rocket emits its own exhaust inside step_rocket.
    if (W->mode != PL_MODE_ROCKET) step_ride_fx(W, dt);
    // Runs for every mode, after the mode step has set speed and alt.
    step_tail(W, dt);
}
