// The hero's activity modes: the ride tables the simulation and the ride
// painters share, and the helpers the two halves of the mode machine
// (hero.cpp: walking, flights, rocket, dig; hero_lake.cpp: submarine,
// boat, road vehicle, swim) call in each other.
#pragma once

#include "pl_core.h"

// ---- Flight family ---------------------------------------------------------
// One row per mode; only the flying modes (wings, flying car, balloon,
// carpet, jet pack) have values, every other row is all zeros.
struct pl_flyp {
    f32 cruise;   // cruise speed, px/s
    f32 land;     // speed while landing, px/s
    f32 alt_min;  // lowest cruising altitude, px
    f32 alt_max;  // highest cruising altitude, px
    f32 prep;     // seconds on the ground before take-off
    f32 spring;   // altitude spring factor; K = 1.6 * spring
    f32 bob;      // rate of the altitude bob, rad/s
    f32 dur_min;  // shortest airborne time, s
    f32 dur_max;  // longest airborne time, s
    f32 run;      // ground run-up speed (flying car only), px/s
    f32 after;    // seconds on the ground after touch-down
};

constexpr pl_flyp FLYP[12] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                                // walk
    {56, 28, 24, 58, 1.5f, 1.4f, 0.9f, 16, 26, 0, 1},                 // wings
    {64, 32, 28, 54, 4.5f, 1.3f, 0.6f, 15, 22, 46, 2.2f},             // flying car
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                                // rocket
    {18, 12, 34, 62, 3, 0.55f, 0.35f, 17, 25, 0, 1.5f},               // balloon
    {52, 30, 22, 56, 1.4f, 1.2f, 0.8f, 16, 26, 0, 1},                 // carpet
    {74, 36, 26, 60, 1.4f, 2, 1.6f, 13, 20, 0, 0.9f},                 // jet pack
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                                // dig
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                                // submarine
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                                // boat
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                                // vehicle
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                                // swim
};

// Weights of the next-mode choice, indexed by mode (walking is never chosen).
constexpr i32 NEXT_MODE_W[12] = {0, 20, 17, 14, 14, 17, 16, 15, 15, 19, 30, 22};

// ---- Boats -------------------------------------------------------------------
struct pl_boatp {
    f32 speed;    // cruise speed, px/s
    f32 dur_min;  // shortest sailing time, s
    f32 dur_max;  // longest sailing time, s
    f32 accel;    // easing rate toward the cruise speed
    i32 len;      // hull length, px
    i32 pier;     // length of the piers the lake gets, px (0 = none)
};

constexpr pl_boatp BOATP[6] = {
    {32, 11, 15, 1.2f, 36, 0},      // sailboat
    {21, 11, 14, 1.0f, 46, 40},     // tug
    {80, 5.5f, 7.5f, 2.2f, 24, 28}, // jet ski
    {64, 6.5f, 8.5f, 1.8f, 42, 38}, // speedboat
    {14, 11, 14, 1.0f, 30, 30},     // duck
    {18, 11, 14, 0.7f, 92, 70},     // ship
};

constexpr f32 BOAT_PICK_W[6] = {1, 1, 1, 1, 0.8f, 0.9f};

// ---- Road vehicles -----------------------------------------------------------
struct pl_vehp {
    f32 speed;     // cruise speed, px/s
    i32 len;       // body length, px; the body spans hero_x - len/2 .. hero_x + len/2
    i32 light_dx;  // headlight column from the body's rear end, -1 = none
    i32 light_dy;  // headlight height above the ground row
};

constexpr pl_vehp VEHP[11] = {
    {26, 22, 21, 8},   // bicycle
    {58, 26, 24, 9},   // motorbike
    {52, 34, 33, 5},   // roadster
    {56, 38, 37, 5},   // EV
    {44, 40, 39, 5},   // car
    {24, 30, -1, 0},   // forklift
    {40, 78, 77, 11},  // semi
    {34, 52, 51, 6},   // bus
    {38, 22, -1, 0},   // skateboard
    {42, 24, 19, 20},  // balancer
    {36, 44, 43, 12},  // jeep
};

constexpr f32 VEH_PICK_W[11] = {1, 1, 1.2f, 1.2f, 1, 0.8f, 1, 0.8f, 1.1f, 1.1f, 4};

// Time limits of the lake and road modes, seconds.
constexpr f32 ZONE_MODE_LIMIT = 90.0f;
constexpr f32 SWIM_MODE_LIMIT = 110.0f;

// ---- Helpers shared by the mode machine ------------------------------------

// Eases v toward target at the given rate: v += (target - v) * min(1, rate * dt).
inline void hero_ease(f32 *v, f32 target, f32 rate, f32 dt) {
    f32 k = rate * dt;
    if (k > 1.0f) k = 1.0f;
    *v += (target - *v) * k;
}

// The walking hero's choice of the next mode (1..11). Draws one number.
i32 pick_next_mode(pl_world *W);

// Boat and vehicle choices: one draw each; store the kind in boat/boat_last
// (veh/veh_last) and return it.
i32 pick_boat(pl_world *W);
i32 pick_vehicle(pl_world *W);

// Entry of modes 8..11 after the steps every mode shares: durations, ride
// choice and the lake, pier, road and wave zones.
void start_zone_mode(pl_world *W, i32 m);

// Per-tick steps of modes 8..11.
void step_sub(pl_world *W, f32 dt);
void step_boat(pl_world *W, f32 dt);
void step_vehicle(pl_world *W, f32 dt);
void step_swim(pl_world *W, f32 dt);

// The road vehicle's exhaust, part of the shared ride-effects step.
void vehicle_exhaust(pl_world *W);

// World column of a world x: floor, through a 64-bit integer.
inline i32 hero_col(f64 x) { return (i32)(int64_t)std::floor(x); }
