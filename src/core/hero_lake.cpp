// The hero's lake and road modes: the submarine dive, the boat trip, the
// drive in a road vehicle and the swim. Starting one of them lays its lake
// (with or without piers), its flattened road or its wave track ahead of
// the hero; the zones stay in the world until a later start replaces them.

#include <algorithm>
#include <cmath>

#include "pl_hero.h"

namespace {

// The deep swimmer starts its rise at the latest this far before the far
// shore, so that it surfaces before the bed slopes up to the shore (a long
// dive on a tall canvas would otherwise still be exploring there, through
// the bed and past the lake's end).
constexpr f64 DEEP_SWIM_RISE_ROOM = 96.0;

// Zeroing t_state on every change makes each state's timeouts (1.2 s to board, 1.6 s afloat, dur
// to sail) count from entering that state.
inline void set_state(pl_world *W, i32 s) {
    W->mstate = s;
    W->t_state = 0.0f;
}

inline f32 clampf(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Any boat index outside the six rows of BOATP falls back to the sailboat row, so a stray W->boat
// cannot index past the table.
inline const pl_boatp &boat_row(const pl_world *W) {
    return BOATP[(W->boat >= 0 && W->boat < 6) ? W->boat : PL_BOAT_SAILBOAT];
}

// Same guard for the eleven rows of VEHP, falling back to the roadster row.
inline const pl_vehp &veh_row(const pl_world *W) {
    return VEHP[(W->veh >= 0 && W->veh < 11) ? W->veh : PL_VEH_ROADSTER];
}

// Weighted choice among n kinds, the last kind taken weighted 0.
i32 pick_kind(pl_world *W, const f32 *weights, i32 n, i32 last, i32 fallback) {
    // The scratch array holds at most 11 kinds, so n must not exceed 11; the callers pass 6 and
    // 11.
    f32 wt[11];
    f32 sum = 0.0f;
    for (i32 k = 0; k < n; k++) {
        wt[k] = (k == last) ? 0.0f : weights[k];
        sum += wt[k];
    }
    // The pick walks the cumulative weights. With weights {1,2,1} and last=1, wt is {1,0,1} and
    // sum is 2; a draw giving r=1.3 skips kind 0 (r becomes 0.3), skips kind 1 (weight 0) and
    // returns kind 2. Zeroing `last` keeps the same kind from coming twice in a row. If no weight
    // exceeds the remaining r, for example when all are 0, fallback is returned.
    f32 r = rng01(W) * sum;
    for (i32 k = 0; k < n; k++) {
        if (wt[k] > r) return k;
        r -= wt[k];
    }
    return fallback;
}

// Smallest bed depth under the hull or the swimmer. The columns wrap modulo
// 2^32, as the terrain's do.
f32 bed_under(const pl_world *W) {
    // Samples the bed at three columns, 20 behind and 24 ahead of the hero's own, and takes the
    // shallowest. The offsets are added as u32 so that a column near either end of the i32 range
    // wraps instead of overflowing.
    const i32 X = hero_col(W->hero_x);
    const i32 back = (i32)((u32)X - 20u), front = (i32)((u32)X + 24u);
    i32 d = std::min(lake_depth(W, back), std::min(lake_depth(W, X), lake_depth(W, front)));
    return (f32)d;
}

// The time limit of the lake and road modes. Returns 1 when the mode ended.
bool past_limit(pl_world *W, f32 dt, f32 limit) {
    // t_phase keeps counting across every state of the mode. Once it passes `limit`, end_mode runs
    // and true is returned, so the step functions leave before touching the state machine again.
    W->t_phase += dt;
    if (W->t_phase > limit) {
        end_mode(W);
        return true;
    }
    return false;
}

// Surfacing of the submarine and the deep swimmer: ease up, then a steady
// climb, never above the surface.
inline void surface_alt(pl_world *W, f32 dt) {
    // The ease alone slows as alt nears 0, so the added 4 px/s climb keeps the rise going to the
    // end. The min then caps alt at 0, which is the surface.
    hero_ease(&W->alt, 0.0f, 1.1f, dt);
    W->alt = std::min(0.0f, W->alt + 4.0f * dt);
}

void start_road(pl_world *W) {
    // The ride lasts 10 s plus up to 4 s more, by the draw.
    W->dur = 10.0f + 4.0f * rng01(W);
    const pl_vehp &V = VEHP[pick_vehicle(W)];
    W->road_on = 1;
    // The road begins 0.7 canvas widths plus 28 px ahead of the hero. With w=1000 and hero_x=500
    // it starts at 1228.
    W->road_x0 = 0.7 * (f64)W->w + W->hero_x + 28.0;
    // The length covers the vehicle, the distance at top speed for the whole ride and 334 px of
    // margin. With len 40, speed 30 and dur 12 it is 40+360+334 = 734 px.
    W->road_x1 = W->road_x0 + (f64)((f32)V.len + (W->dur * V.speed + 144.0f + 190.0f));
    // Standard interval-overlap test. A lake that shares any span with the new road is switched
    // off, so the two zones never coexist.
    if (W->road_x1 > W->lake_x0 && W->lake_x1 > W->road_x0) W->lake_on = 0;
    W->road_h = 2 + (i32)(5.0f * rng01(W));
    W->wave_on = 0;
    // The jeep drives a wave track over the same span in place of the flat road.
    if (W->veh == PL_VEH_JEEP) {
        W->road_on = 0;
        W->wave_on = 1;
        W->wave_x0 = W->road_x0;
        W->wave_x1 = W->road_x1;
        W->wave_amp = 22.0f + 5.0f * rng01(W);
        W->wave_len = 170.0f + 60.0f * rng01(W);
        W->wave_ph = 6.28f * rng01(W);
        (void)rng01(W);
        // One draw is thrown away and the RNG state that follows is stored as the track's seed.
        W->wave_seed = W->rng;
    }
}

void start_lake(pl_world *W, i32 m) {
    const f32 hf = (f32)W->h;
    f32 L;
    if (m == PL_MODE_SUB) {
        W->dur = 10.0f + 4.0f * rng01(W);
        // Lake length grows with the ride time. A 12 s dive gives 26*12+300 = 612 px.
        L = 26.0f * W->dur + 300.0f;
        W->pier = 0;
    } else if (m == PL_MODE_SWIM) {
        W->dur = 12.0f + 5.0f * rng01(W);
        L = 22.0f * W->dur + 300.0f;
        W->pier = 0;
    } else {
        W->dur = 11.0f + 4.0f * rng01(W);
        // pick_boat runs after the duration draw, so it consumes the RNG after that draw. It also
        // sets W->boat, which the branch below tests.
        const pl_boatp &B = BOATP[pick_boat(W)];
        W->pier = B.pier;
        if (W->boat == PL_BOAT_SAILBOAT) {
            L = 32.0f * W->dur + 200.0f;
        } else {
            // Only motor boats redraw dur, uniformly between their row's dur_min and dur_max; the
            // sailboat keeps the 11 to 15 s drawn above.
            W->dur = B.dur_min + rng01(W) * (B.dur_max - B.dur_min);
            // The lake fits two piers, the run at top speed, the hull and 150 px. With pier 40,
            // dur 10, speed 30 and len 50 that is 80+300+50+150 = 580 px.
            L = 2.0f * (f32)W->pier + W->dur * B.speed + (f32)B.len + 150.0f;
        }
    }

    W->lake_on = 1;
    // A lake with piers starts 8 px further out than one without.
    W->lake_x0 = 0.7 * (f64)W->w + W->hero_x + (W->pier > 0 ? 36.0 : 28.0);
    W->lake_x1 = W->lake_x0 + (f64)L;
    // A new lake cancels any road or wave track it overlaps, the mirror of the test in start_road.
    if (W->lake_x1 > W->road_x0 && W->road_x1 > W->lake_x0) W->road_on = 0;
    if (W->lake_x1 > W->wave_x0 && W->wave_x1 > W->lake_x0) W->wave_on = 0;

    // The sub's lake is 0.56 to 0.63 of the canvas height deep, never under 108 px; with h=400
    // that is 224 to 252. The other modes get 0.38 to 0.5 of the height, at least 64 px.
    if (m == PL_MODE_SUB)
        W->lake_max_depth = std::max((0.56f + 0.07f * rng01(W)) * hf, 108.0f);
    else
        W->lake_max_depth = std::max((0.38f + 0.12f * rng01(W)) * hf, 64.0f);
    W->lake_kind = PL_LAKE_NORMAL;

    if (m == PL_MODE_SWIM) {
        // About 64% of swims are deep dives.
        W->swim_deep = rng01(W) >= 0.36f ? 1 : 0;
        W->lake_kind = W->swim_deep ? PL_LAKE_DEEP : PL_LAKE_SHALLOW;
        const f32 u = rng01(W);
        // The swim's own depth replaces the one set above. Deep swims get 0.68 to 0.74 of h (at
        // least 124 px), shallow ones 0.21 to 0.23 (at least 38 px).
        W->lake_max_depth = W->swim_deep ? std::max((0.68f + 0.06f * u) * hf, 124.0f)
                                         : std::max((0.21f + 0.02f * u) * hf, 38.0f);
    }

    (void)rng01(W);
    W->lake_seed = W->rng;
}

// ---- Boat wakes -------------------------------------------------------------------

void motor_wake(pl_world *W) {
    // Called only when the t_fx cooldown has run out. Each case rearms t_fx with its own interval
    // and emits that hull's smoke and spray. xs sits 3 px inside the stern and xb 2 px inside the
    // bow.
    const pl_boatp &B = boat_row(W);
    const f32 s = W->speed;
    const f32 g = (f32)W->ground_y;
    const f64 half = 0.5 * (f64)B.len;
    const f64 xs = W->hero_x + 3.0 - half;
    const f64 xb = W->hero_x + half - 2.0;
    switch (W->boat) {
    case PL_BOAT_TUG: {
        W->t_fx = 0.22f;
        part_emit(W, PK_SMOKE, 0x3A3A46u, xs + 12.0, g - 22.0f, -(0.1f * s + 3.0f), -14.0f, 0.9f);
        f32 vy = -(4.0f * rng01(W) + 3.0f);
        part_emit(W, PK_SPLASH, 0xFFFFFFu, xs, g + 1.0f, -(0.2f * s + 5.0f), vy, 0.5f);
        // Bow spray only above 8 px/s, so it stops once the tug has slowed to dock.
        if (s > 8.0f) {
            vy = -(7.0f * rng01(W) + 9.0f);
            part_emit(W, PK_SPLASH, 0xFFFFFFu, xb, g, 0.1f * s, vy, 0.4f);
        }
        break;
    }
    case PL_BOAT_JETSKI:
        W->t_fx = 0.035f;
        if (s > 12.0f) {
            f32 vx = -(0.35f * s + 10.0f * rng01(W));
            f32 vy = -(34.0f * rng01(W) + 28.0f);
            part_emit(W, PK_SPLASH, 0xFFFFFFu, xs, g, vx, vy, 0.55f);
            vy = -(22.0f * rng01(W) + 16.0f);
            part_emit(W, PK_SPLASH, 0xDDF3FFu, xs + 2.0, g, -0.2f * s, vy, 0.5f);
            vy = -(12.0f * rng01(W) + 10.0f);
            part_emit(W, PK_SPLASH, 0xFFFFFFu, xb, g, 0.1f * s, vy, 0.35f);
        }
        break;
    case PL_BOAT_SPEEDBOAT:
        W->t_fx = 0.05f;
        if (s > 10.0f) {
            f32 vx = -(0.3f * s + 8.0f * rng01(W));
            f32 vy = -(18.0f * rng01(W) + 10.0f);
            part_emit(W, PK_SPLASH, 0xFFFFFFu, xs, g, vx, vy, 0.5f);
            vy = -(14.0f * rng01(W) + 8.0f);
            part_emit(W, PK_SPLASH, 0xFFFFFFu, xb - 6.0, g, 0.12f * s, vy, 0.4f);
        }
        break;
    case PL_BOAT_DUCK: {
        W->t_fx = 0.5f;
        // The duck throws a small splash 12 px to one side or the other at random.
        f64 x = W->hero_x + (rng01(W) < 0.5f ? -12.0 : 12.0);
        f32 vx = (rng01(W) - 0.5f) * 6.0f;
        f32 vy = -(4.0f * rng01(W) + 4.0f);
        part_emit(W, PK_SPLASH, 0xFFFFFFu, x, g + 1.0f, vx, vy, 0.4f);
        break;
    }
    case PL_BOAT_SHIP:
        W->t_fx = 0.3f;
        part_emit(W, PK_SMOKE, 0xD0D0DAu, W->hero_x - 2.0, g - 31.0f, -(0.1f * s + 3.0f), -10.0f, 1.2f);
        if (s > 5.0f) {
            f32 vy = -(5.0f * rng01(W) + 3.0f);
            part_emit(W, PK_SPLASH, 0xFFFFFFu, xs, g + 1.0f, -(0.2f * s + 6.0f), vy, 0.55f);
            vy = -(8.0f * rng01(W) + 8.0f);
            part_emit(W, PK_SPLASH, 0xFFFFFFu, xb, g, 0.1f * s, vy, 0.4f);
        }
        break;
    default:
        break;
    }
}

void step_motor_boat(pl_world *W, f32 dt) {
    const pl_boatp &B = boat_row(W);
    const f32 S = B.speed;
    const f64 half = 0.5 * (f64)B.len;
    // With the hero at D, the bow (hero_x+half) lies 6 px short of lake_x1.
    const f64 D = W->lake_x1 - half - 6.0;  // docking point
    switch (W->mstate) {
    case PL_BOATING_WALK:
        hero_ease(&W->speed, 44.0f, 3.0f, dt);
        // Boarding waits until the stern (hero_x-half) is 4 px past the shore, so the whole hull
        // is over water.
        if (W->hero_x >= W->lake_x0 + half + 4.0) {
            poof(W, W->hero_x, (f32)(W->ground_y - 3));
            splash(W, 10, W->hero_x);
            set_state(W, PL_BOATING_BOARD);
            W->speed = std::min(W->speed, 24.0f);
        }
        break;
    case PL_BOATING_BOARD:
        hero_ease(&W->speed, 0.4f * S, 2.0f, dt);
        if (W->t_state >= 1.2f) {
            set_state(W, PL_BOATING_SAIL);
            W->t_guest = std::min(W->t_guest, 2.0f);
        }
        break;
    case PL_BOATING_SAIL:
        hero_ease(&W->speed, S, B.accel, dt);
        // Docking starts after dur or within 2.4 s of travel at top speed from D. With S=30 that
        // is 72 px before D.
        if (W->t_state >= W->dur || W->hero_x >= D - 2.4 * (f64)S) set_state(W, PL_BOATING_DOCK);
        break;
    case PL_BOATING_DOCK: {
        const f64 left = D - W->hero_x;
        // The target speed falls by 0.8 px/s for each pixel left. At 20 px it is 19; the +3 keeps
        // the hull creeping until it is within the 0.6 px stop.
        hero_ease(&W->speed, std::min(S, (f32)(0.8 * left + 3.0)), 4.0f, dt);
        if (left <= 0.6) {
            set_state(W, PL_BOATING_LEAVE);
            W->speed = 0.0f;
        }
        break;
    }
    default:  // moored: the hero steps off
        W->speed = 0.0f;
        if (W->t_state >= 0.9f) {
            poof(W, W->hero_x, (f32)(W->ground_y - 3));
            splash(W, 8, W->hero_x);
            end_mode(W);
        }
        break;
    }
    // Wakes need the boat mode still set, mstate above 0 and the cooldown run out; t_fx is counted
    // down in step_boat.
    if (W->mode == PL_MODE_BOAT && W->mstate > 0 && W->t_fx <= 0.0f) motor_wake(W);
}

void step_sailboat(pl_world *W, f32 dt) {
    switch (W->mstate) {
    case PL_BOATING_WALK:
        hero_ease(&W->speed, 44.0f, 3.0f, dt);
        // The sailboat boards 6 px into the lake and has no hull-length offset.
        if (W->hero_x >= W->lake_x0 + 6.0) {
            poof(W, W->hero_x, (f32)W->ground_y);
            splash(W, 10, W->hero_x);
            set_state(W, PL_BOATING_BOARD);
        }
        break;
    case PL_BOATING_BOARD:
        hero_ease(&W->speed, 16.0f, 2.0f, dt);
        if (W->t_state >= 1.3f) {
            set_state(W, PL_BOATING_SAIL);
            W->t_guest = std::min(W->t_guest, 2.0f);
        }
        break;
    case PL_BOATING_SAIL:
        hero_ease(&W->speed, 32.0f, 1.2f, dt);
        // The sail ends after dur or 64 px from the far shore, leaving room for the 18 px/s glide
        // in.
        if (W->t_state >= W->dur || W->hero_x >= W->lake_x1 - 64.0) set_state(W, PL_BOATING_DOCK);
        break;
    default:  // gliding in to the far shore
        hero_ease(&W->speed, 18.0f, 1.5f, dt);
        if (W->hero_x >= W->lake_x1 - 14.0) {
            poof(W, W->hero_x, (f32)W->ground_y);
            end_mode(W);
        }
        break;
    }
    if (W->mode == PL_MODE_BOAT && W->mstate > 0 && W->t_fx <= 0.0f) {
        const f32 g = (f32)W->ground_y;
        W->t_fx = 0.06f;
        f32 vy = -(4.0f * rng01(W) + 3.0f);
        // Stern spray trails 17 px behind the hero. Bow spray is added only above 14 px/s.
        part_emit(W, PK_SPLASH, 0xFFFFFFu, W->hero_x - 17.0, g + 1.0f, -(0.15f * W->speed + 6.0f), vy, 0.55f);
        if (W->speed > 14.0f) {
            vy = -(10.0f * rng01(W) + 10.0f);
            part_emit(W, PK_SPLASH, 0xFFFFFFu, W->hero_x + 18.0, g, 0.12f * W->speed, vy, 0.4f);
        }
    }
}

}  // namespace

// ---- Ride choices ---------------------------------------------------------------------

namespace {
// The kinds the next boat and vehicle choices take after their draw; -1 = none.
i32 g_next_boat = -1;
// Module-wide and shared by every world. A pending kind is used once, by the next pick.
i32 g_next_veh = -1;

// Takes a pending choice, if any, in place of the drawn kind k.
i32 take_next(i32 *next, i32 k) {
    // Only a kind of 0 or more overrides k, and the pending slot is cleared so it applies once.
    if (*next >= 0) {
        k = *next;
        *next = -1;
    }
    return k;
}
}  // namespace

void pl_set_next_ride(i32 mode, i32 kind) {
    // An out-of-range kind clears the pending choice. Modes other than boat and vehicle are
    // ignored.
    if (mode == PL_MODE_BOAT) g_next_boat = (kind >= 0 && kind < 6) ? kind : -1;
    else if (mode == PL_MODE_VEHICLE) g_next_veh = (kind >= 0 && kind < 11) ? kind : -1;
}

i32 pick_boat(pl_world *W) {
    // pick_kind is called even when a choice is pending, so the RNG advances the same either way.
    i32 k = take_next(&g_next_boat, pick_kind(W, BOAT_PICK_W, 6, W->boat_last, PL_BOAT_SAILBOAT));
    // Whatever kind is taken becomes boat_last, which pick_kind zero-weights on the next draw.
    W->boat = W->boat_last = k;
    return k;
}

i32 pick_vehicle(pl_world *W) {
    i32 k = take_next(&g_next_veh, pick_kind(W, VEH_PICK_W, 11, W->veh_last, PL_VEH_ROADSTER));
    W->veh = W->veh_last = k;
    return k;
}

void start_zone_mode(pl_world *W, i32 m) {
    // Modes other than these four lay no zone.
    if (m == PL_MODE_VEHICLE)
        start_road(W);
    else if (m == PL_MODE_SUB || m == PL_MODE_BOAT || m == PL_MODE_SWIM)
        start_lake(W, m);
}

// ---- Submarine ----------------------------------------------------------------------------

void step_sub(pl_world *W, f32 dt) {
    // A timed-out dive ends here, before t_state or t_fx move.
    if (past_limit(W, dt, ZONE_MODE_LIMIT)) return;
    W->t_state += dt;
    W->t_fx -= dt;
    const f32 hf = (f32)W->h;
    const f32 g = (f32)W->ground_y;

    switch (W->mstate) {
    case PL_SUB_WALK:
        W->alt = 0.0f;
        hero_ease(&W->speed, 44.0f, 3.0f, dt);
        if (W->hero_x >= W->lake_x0 + 8.0) {
            poof(W, W->hero_x, g);
            splash(W, 10, W->hero_x);
            set_state(W, PL_SUB_FLOAT);
        }
        break;
    case PL_SUB_FLOAT:
        W->alt = 0.0f;
        hero_ease(&W->speed, 18.0f, 2.5f, dt);
        if (W->t_state >= 1.6f) set_state(W, PL_SUB_DIVE);
        break;
    case PL_SUB_DIVE: {
        // P is the dive depth, 0.25 of h and at least 44 px. The sink rate is 14 px/s until alt is
        // within about 8.5 px of -P, then tapers to 0.15 of that. With P=100 and alt=-95 the
        // factor is 0.65, about 9.1 px/s.
        const f32 P = std::max(0.25f * hf, 44.0f);
        hero_ease(&W->speed, 24.0f, 1.5f, dt);
        W->alt -= 14.0f * clampf((P + W->alt) / 10.0f + 0.15f, 0.15f, 1.0f) * dt;
        if (W->t_fx <= 0.0f) {
            W->t_fx = 0.1f;
            bubbles(W, 1, W->hero_x - 22.0, W->hero_y - 2.0f);
        }
        // The cruise starts once the sub is within 0.5 px of -P.
        if (W->alt <= 0.5f - P) {
            set_state(W, PL_SUB_CRUISE);
            W->t_guest = std::min(W->t_guest, 1.0f);
        }
        break;
    }
    case PL_SUB_CRUISE: {
        W->phase += 0.6f * dt;
        const f32 A = std::max(0.285f * hf, 52.0f);
        const f32 B = std::max(0.21f * hf, 38.0f);
        const f32 bed = bed_under(W);
        // The cruise depth swings between B and A with the sine but stays 18 px above the
        // shallowest bed. With h=400, A=114 and B=84, so at sin 0 the target is 99; a bed of 60
        // cuts it to 42.
        const f32 d = std::min(B + (A - B) * (std::sin(W->phase) * 0.5f + 0.5f), bed - 18.0f);
        // If the bed leaves under 6 px, the sub holds 6 px down rather than surfacing.
        hero_ease(&W->alt, d < 6.0f ? -6.0f : -d, 1.4f, dt);
        hero_ease(&W->speed, 26.0f, 1.5f, dt);
        if (W->t_fx <= 0.0f) {
            W->t_fx = 0.16f;
            bubbles(W, 1, W->hero_x - 22.0, W->hero_y - 2.0f);
            if (rng01(W) < 0.3f) bubbles(W, 1, W->hero_x + 2.0, W->hero_y - 16.0f);
        }
        if (W->t_state >= W->dur) set_state(W, PL_SUB_SURFACE);
        break;
    }
    case PL_SUB_SURFACE:
        surface_alt(W, dt);
        hero_ease(&W->speed, 24.0f, 1.5f, dt);
        if (W->t_fx <= 0.0f) {
            W->t_fx = 0.12f;
            bubbles(W, 1, W->hero_x - 22.0, W->hero_y - 2.0f);
        }
        // Below 1.5 px from the surface alt snaps to 0, since the ease would only approach it.
        if (W->alt > -1.5f) {
            W->alt = 0.0f;
            set_state(W, PL_SUB_SAIL);
            splash(W, 8, W->hero_x);
        }
        break;
    default:  // sailing on the surface to the far shore
        W->alt = 0.0f;
        hero_ease(&W->speed, 22.0f, 1.5f, dt);
        if (W->t_fx <= 0.0f) {
            W->t_fx = 0.07f;
            f32 vx = -(6.0f * rng01(W) + 8.0f);
            part_emit(W, PK_SPLASH, 0xFFFFFFu, W->hero_x - 22.0, g, vx, -6.0f, 0.5f);
        }
        // The sub lands 14 px before the lake's end.
        if (W->hero_x >= W->lake_x1 - 14.0) {
            poof(W, W->hero_x, g);
            end_mode(W);
        }
        break;
    }
}

// ---- Boat ---------------------------------------------------------------------------------

void step_boat(pl_world *W, f32 dt) {
    if (past_limit(W, dt, ZONE_MODE_LIMIT)) return;
    W->t_state += dt;
    W->t_fx -= dt;
    // Boats always ride at the surface.
    W->alt = 0.0f;
    if (W->boat == PL_BOAT_SAILBOAT)
        step_sailboat(W, dt);
    else
        step_motor_boat(W, dt);
}

// ---- Road vehicle ------------------------------------------------------------------------

void step_vehicle(pl_world *W, f32 dt) {
    if (past_limit(W, dt, ZONE_MODE_LIMIT)) return;
    W->t_state += dt;
    W->alt = 0.0f;
    const pl_vehp &V = veh_row(W);
    const f32 S = V.speed;

    switch (W->mstate) {
    case PL_DRIVE_WALK:
        hero_ease(&W->speed, 54.0f, 3.0f, dt);
        // The hero walks 52 px onto the road before mounting.
        if (W->hero_x >= W->road_x0 + 52.0) {
            poof(W, W->hero_x, W->hero_y);
            set_state(W, PL_DRIVE_ACCEL);
            W->speed = std::min(W->speed, 16.0f);
        }
        break;
    case PL_DRIVE_ACCEL:
        hero_ease(&W->speed, S, 1.3f, dt);
        if (W->t_state >= 1.5f) set_state(W, PL_DRIVE_CRUISE);
        break;
    case PL_DRIVE_CRUISE:
        hero_ease(&W->speed, S, 1.0f, dt);
        // Braking starts after dur or once the road left is shorter than 98 px plus the vehicle's
        // length, so the stop falls on the road.
        if (W->t_state >= W->dur || W->hero_x >= W->road_x1 - 48.0 - (f64)V.len - 50.0)
            set_state(W, PL_DRIVE_BRAKE);
        break;
    case PL_DRIVE_BRAKE:
        hero_ease(&W->speed, 0.0f, 2.4f, dt);
        // Easing never reaches 0, so speed snaps to 0 below 1.5.
        if (W->speed < 1.5f) {
            W->speed = 0.0f;
            set_state(W, PL_DRIVE_EXIT);
        }
        break;
    default:  // parked: the hero gets out
        W->speed = 0.0f;
        if (W->t_state >= 0.9f) {
            poof(W, W->hero_x, W->hero_y);
            end_mode(W);
        }
        break;
    }
}

void vehicle_exhaust(pl_world *W) {
    // Exhaust appears only for mstate values from PL_DRIVE_ACCEL through PL_DRIVE_BRAKE, so the
    // walk and the exit get none.
    if (W->mstate < PL_DRIVE_ACCEL || W->mstate > PL_DRIVE_BRAKE) return;
    // The speed test also skips a stopped or crawling vehicle. Particles wait for the t_fx
    // cooldown.
    if (!(W->speed > 6.0f) || W->t_fx > 0.0f) return;
    const pl_vehp &V = veh_row(W);
    // x0 is the vehicle's rear end, the reference for the offsets below.
    const f64 x0 = W->hero_x - 0.5 * (f64)V.len;
    const f32 y = W->hero_y;
    const f32 s = W->speed;
    switch (W->veh) {
    case PL_VEH_BICYCLE:
        // The bicycle rearms the cooldown but emits nothing.
        W->t_fx = 0.2f;
        break;
    case PL_VEH_MOTORBIKE:
        W->t_fx = 0.11f;
        part_emit(W, PK_SMOKE, 0xC8C8D4u, x0 - 1.0, y - 3.0f, -9.0f, -3.0f, 0.5f);
        break;
    case PL_VEH_ROADSTER:
        W->t_fx = 0.16f;
        part_emit(W, PK_SMOKE, 0xC8C8D4u, x0 - 1.0, y - 3.0f, -9.0f, -3.0f, 0.5f);
        break;
    case PL_VEH_EV:
        W->t_fx = 0.12f;
        // The EV's glint shows only above 30 px/s.
        if (s > 30.0f) part_emit(W, PK_GLINT, 0x7FF0FFu, x0 - 1.0, y - 4.0f, -12.0f, 0.0f, 0.4f);
        break;
    case PL_VEH_CAR:
        W->t_fx = 0.15f;
        part_emit(W, PK_SMOKE, 0xB8B8C4u, x0 - 1.0, y - 3.0f, -10.0f, -3.0f, 0.55f);
        if (s > 30.0f) part_emit(W, PK_DUST, 0xD8C8A8u, x0 + 8.0, y - 1.0f, -14.0f, -5.0f, 0.4f);
        break;
    case PL_VEH_FORKLIFT:
        W->t_fx = 0.2f;
        part_emit(W, PK_SMOKE, 0xC8C8D4u, x0 + 4.0, y - 12.0f, -4.0f, -7.0f, 0.5f);
        break;
    case PL_VEH_SEMI:
        W->t_fx = 0.1f;
        part_emit(W, PK_SMOKE, 0x4A4A56u, x0 + 60.0, y - 28.0f, -4.0f, -16.0f, 0.9f);
        part_emit(W, PK_SMOKE, 0x5A5A66u, x0 + 62.0, y - 27.0f, -3.0f, -14.0f, 0.8f);
        break;
    case PL_VEH_BUS:
        W->t_fx = 0.14f;
        part_emit(W, PK_SMOKE, 0xA8A8B4u, x0 - 1.0, y - 4.0f, -10.0f, -2.0f, 0.6f);
        break;
    case PL_VEH_SKATEBOARD:
        W->t_fx = 0.09f;
        if (s > 14.0f) part_emit(W, PK_DUST, 0xD8D8E0u, x0 + 4.0, y - 1.0f, -10.0f, -4.0f, 0.35f);
        break;
    case PL_VEH_BALANCER:
        W->t_fx = 0.14f;
        if (s > 14.0f) part_emit(W, PK_DUST, 0xD8D8E0u, x0 + 6.0, y - 1.0f, -8.0f, -3.0f, 0.35f);
        break;
    case PL_VEH_JEEP: {
        W->t_fx = 0.06f;
        f32 vx = -(8.0f * rng01(W) + 16.0f);
        f32 vy = -(8.0f * rng01(W) + 6.0f);
        part_emit(W, PK_DUST, 0xC9AA78u, x0 + 7.0, y - 1.0f, vx, vy, 0.55f);
        if (s > 12.0f) {
            vy = -(8.0f * rng01(W) + 14.0f);
            part_emit(W, PK_DUST, 0xB89868u, x0 + 7.0, y - 1.0f, -10.0f, vy, 0.4f);
        }
        break;
    }
    default:
        break;
    }
}

// ---- Swim ------------------------------------------------------------------------------------

void step_swim(pl_world *W, f32 dt) {
    // Swims use their own time limit, SWIM_MODE_LIMIT.
    if (past_limit(W, dt, SWIM_MODE_LIMIT)) return;
    W->t_state += dt;
    W->t_fx -= dt;
    const f32 hf = (f32)W->h;
    const f32 g = (f32)W->ground_y;

    switch (W->mstate) {
    case PL_SWIM_WALK:
        W->alt = 0.0f;
        hero_ease(&W->speed, 44.0f, 3.0f, dt);
        if (W->hero_x >= W->lake_x0 + 8.0) {
            poof(W, W->hero_x, g);
            splash(W, 12, W->hero_x);
            set_state(W, PL_SWIM_WADE);
        }
        break;
    case PL_SWIM_WADE:
        W->alt = 0.0f;
        hero_ease(&W->speed, 16.0f, 2.5f, dt);
        if (W->t_state >= 1.7f) {
            // Deep swims dive first and shallow ones paddle straight away. A random phase starts
            // the depth wave at a random point.
            set_state(W, W->swim_deep ? PL_SWIM_DIVE : PL_SWIM_EXPLORE);
            W->phase = 6.28f * rng01(W);
        }
        break;
    case PL_SWIM_DIVE: {
        // Dive depth is 0.36 of h, at least 62 px. The rate is 12 px/s, tapering over the last 10
        // px or so.
        const f32 P = std::max(0.36f * hf, 62.0f);
        hero_ease(&W->speed, 22.0f, 1.5f, dt);
        W->alt -= 12.0f * clampf((P + W->alt) / 12.0f + 0.15f, 0.15f, 1.0f) * dt;
        if (W->t_fx <= 0.0f) {
            W->t_fx = 0.34f;
            bubbles(W, 2, W->hero_x + 1.0, W->hero_y - 14.0f);
        }
        if (W->alt <= 0.5f - P) {
            set_state(W, PL_SWIM_EXPLORE);
            W->t_guest = std::min(W->t_guest, 1.0f);
        }
        break;
    }
    case PL_SWIM_EXPLORE:
        W->phase += 0.5f * dt;
        if (W->swim_deep) {
            const f32 A = std::max(0.47f * hf, 80.0f);
            const f32 B = std::max(0.36f * hf, 62.0f);
            const f32 bed = bed_under(W);
            // Same depth wave as the sub's, deeper, and kept 20 px above the bed, with a floor of
            // 8 px down.
            const f32 d = std::min(B + (A - B) * (std::sin(W->phase) * 0.5f + 0.5f), bed - 20.0f);
            hero_ease(&W->alt, d < 8.0f ? -8.0f : -d, 1.2f, dt);
            hero_ease(&W->speed, 23.0f, 1.5f, dt);
            if (W->t_fx <= 0.0f) {
                W->t_fx = 0.9f;
                bubbles(W, 3, W->hero_x + 1.0, W->hero_y - 14.0f);
            }
        } else {
            // Paddling on the surface with a duck dive now and then.
            const f32 m = std::fmod(W->t_state, 6.5f);
            // The paddle repeats every 6.5 s, with a 4.5 px duck dive from 3.6 s to 5.4 s of each
            // cycle. At t_state 11, m=4.5, so the swimmer is under; at 8, m=1.5, so it is at the
            // surface.
            hero_ease(&W->alt, (m > 3.6f && m < 5.4f) ? -4.5f : 0.0f, 7.0f, dt);
            hero_ease(&W->speed, 19.0f, 1.5f, dt);
            // Bubbles only while more than 2 px under and splashes only above -0.5. Between those
            // two depths neither is emitted.
            if (W->alt < -2.0f && W->t_fx <= 0.0f) {
                W->t_fx = 0.25f;
                bubbles(W, 1, W->hero_x + 1.0, W->hero_y - 6.0f);
            }
            if (W->alt > -0.5f && W->t_fx <= 0.0f) {
                W->t_fx = 0.12f;
                f32 vx = -(6.0f * rng01(W) + 8.0f);
                part_emit(W, PK_SPLASH, 0xFFFFFFu, W->hero_x - 8.0, g, vx, -5.0f, 0.5f);
            }
        }
        // When time is up, deep swimmers rise first and shallow ones head straight for the shore.
        if (W->t_state >= W->dur)
            set_state(W, W->swim_deep ? PL_SWIM_RISE : PL_SWIM_OUT);
        else if (W->swim_deep && W->hero_x >= W->lake_x1 - DEEP_SWIM_RISE_ROOM)
            set_state(W, PL_SWIM_RISE);  // the far shore's slope is near: come up before it
        break;
    case PL_SWIM_RISE:
        surface_alt(W, dt);
        hero_ease(&W->speed, 22.0f, 1.5f, dt);
        if (W->t_fx <= 0.0f) {
            W->t_fx = 0.2f;
            bubbles(W, 2, W->hero_x + 1.0, W->hero_y - 14.0f);
        }
        // Same snap to the surface as the sub's, followed by a splash.
        if (W->alt > -1.5f) {
            W->alt = 0.0f;
            set_state(W, PL_SWIM_OUT);
            splash(W, 8, W->hero_x);
        }
        break;
    default:  // swimming on the surface to the far shore
        W->alt = 0.0f;
        hero_ease(&W->speed, 20.0f, 1.5f, dt);
        if (W->t_fx <= 0.0f) {
            W->t_fx = 0.08f;
            f32 vx = -(6.0f * rng01(W) + 8.0f);
            part_emit(W, PK_SPLASH, 0xFFFFFFu, W->hero_x - 8.0, g, vx, -6.0f, 0.5f);
        }
        // The swimmer climbs out 14 px before the lake's end.
        if (W->hero_x >= W->lake_x1 - 14.0) {
            poof(W, W->hero_x, g);
            end_mode(W);
        }
        break;
    }
}
