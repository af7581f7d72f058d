// Engine-internal services shared by the simulation and every painter:
// the random state, the position hashes, value noise, terrain, emitters,
// the hero's mode machine and the calendar clock.
#pragma once

#include <cmath>
#include <ctime>

#include "../pl_engine.h"

constexpr u32 PL_G = 0x9E3779B1u;  // golden-ratio multiplier of every mixer

// ---- Random state and position hashes ----------------------------------

inline u32 lowbias32(u32 x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// One xorshift32 step (13, 17, 5) of a state value.
inline u32 xorshift32(u32 x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// One draw of the simulation's random state, in [0, 1).
inline f32 rng01(pl_world *W) {
    W->rng = xorshift32(W->rng);
    return (f32)(W->rng >> 8) * (1.0f / 16777216.0f);
}

inline u32 salt_key(u32 seed, u32 salt) { return (seed ^ salt) * PL_G; }

inline u32 cell_hash(u32 m, i32 i) { return lowbias32(lowbias32((u32)i + 0x7F4A7C15u) ^ m) * PL_G; }

inline f32 hash01(u32 key, u32 n) {
    return (f32)(lowbias32(key + 0x01234567u + n * 0x85EBCA6Bu) & 0xFFFFFFu) * (1.0f / 16777216.0f);
}

// Lattice noise in [0, 1) of period P px at world column x. Argument order:
// mixer, period, column (value_noise(key, 210.0f, fx)).
inline f32 value_noise(u32 m, f32 P, f32 x) {
    f32 q = x / P;
    f32 fl = std::floor(q);
    i32 c = (i32)fl;
    f32 f = q - (f32)c;
    f32 a = hash01(cell_hash(m, c), 0);
    f32 b = hash01(cell_hash(m, (i32)((u32)c + 1u)), 0);
    return a + (b - a) * f * f * (3.0f - 2.0f * f);
}

// ---- The long-run horizon ----------------------------------------------
// The world's clock and columns grow without bound while a saver runs. The
// painters and the tick stay defined for any time up to 1e12 s and any
// column up to 2^53: world columns are taken as 64-bit integers (wrapping to
// 32 bits only where a column is hashed, which is modular and defined), and
// every float-to-int conversion whose argument grows with time or position
// goes through a saturating cast. Within the first years every value is in
// range and these give exactly what a plain cast gives.
inline i32 sat_i32(f64 v) {
    if (v != v) return 0;
    if (v <= -2147483648.0) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return (i32)v;
}
inline i64 sat_i64(f64 v) {
    if (v != v) return 0;
    if (v <= -9223372036854775808.0) return INT64_MIN;
    if (v >= 9223372036854775808.0) return INT64_MAX;
    return (i64)v;
}
// The world column holding position x (floor), as a 64-bit integer.
inline i64 wcol(f64 x) { return sat_i64(std::floor(x)); }
// Floor division of 64-bit columns and cells (rounds toward minus infinity).
inline i64 floordiv64(i64 a, i64 b) {
    i64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// ---- Calendar clock ----------------------------------------------------
// The engine reads the local calendar through one source. By default it is
// the real local time; tests and tools may install their own.
typedef int (*pl_clock_fn)(std::tm *out, void *ctx);  // returns 1 on success
void pl_set_clock(pl_clock_fn fn, void *ctx);          // null restores the real clock
int pl_local_time(std::tm *out);                       // 1 on success, 0 when unavailable

// ---- Zone coordinates --------------------------------------------------
// A lake, road or wave zone compares columns with its edges in single
// precision, in the zone's own coordinates. Their origin is 0 while single
// precision holds every column of the zone exactly (both edges within
// +-2^24), so near zones compare as they always have; beyond, it is the
// zone's left column, since a float of the world column is 256 px coarse
// past 2^31: a zone far along then keeps its columns apart and has the
// shape of a near one.
inline i64 zone_origin(f64 x0, f64 x1) {
    constexpr f64 EXACT = 16777216.0;
    if (x0 >= -EXACT && x0 <= EXACT && x1 >= -EXACT && x1 <= EXACT) return 0;
    return wcol(x0);
}
// An edge of the zone of origin O, in its coordinates.
inline f32 zone_edge(f64 e, i64 O) { return (f32)(e - (f64)O); }
// A 64-bit world column in the coordinates of the zone of origin O (the
// difference taken modulo 2^64, exact for any column within reach of it).
inline f32 zone_col(i64 x, i64 O) { return (f32)(i64)((uint64_t)x - (uint64_t)O); }
// Whether column x lies strictly between the edges x0 and x1.
inline bool zone_inside(i64 x, f64 x0, f64 x1) {
    const i64 O = zone_origin(x0, x1);
    const f32 fx = zone_col(x, O);
    return zone_edge(x0, O) < fx && fx < zone_edge(x1, O);
}

// ---- Terrain and lake profile ------------------------------------------
// The callers pass world columns cut to their low 32 bits (the hills repeat
// every 2^32 columns); the zones take such a column as its distance from
// their left column.
i32 ground_h(const pl_world *W, i32 X);    // terrain height above ground_y at world column X
i32 lake_depth(const pl_world *W, i32 X);  // lake-bed depth below the surface, 0 outside the lake
// ground_h of the n columns X0, X0 + 1, ... (wrapping modulo 2^32) into out.
void ground_h_run(const pl_world *W, i32 X0, i32 n, i32 *out);

// The frame's terrain memory. Every layer asks the height of the columns it
// paints, several layers ask the same columns, and the camera moves a pixel
// or two per frame; so while a frame is painted both functions remember
// their answers by world column, and keep them from frame to frame while
// the seed and the zones stay as they are. The answers are the same as
// without it. pl_render opens the memory for its world and closes it at the
// end; it serves one world at a time (a second world, or a second thread,
// painting meanwhile computes every column). Painters must not change the
// seed or the zones while a frame is painted.
void terrain_frame_begin(const pl_world *W);
void terrain_frame_end(const pl_world *W);
// While the memory is open for W: a number that changes whenever the seed or
// the zones (anything the terrain reads) may have changed; 0 otherwise.
u32 terrain_generation(const pl_world *W);

// ---- Particle emitters (first free slot; dropped when full, draws still made)
// One particle (life0 = life) in the first free slot of the pool; dropped
// when every slot is live.
void part_emit(pl_world *W, i32 kind, u32 col, f64 x, f32 y, f32 vx, f32 vy, f32 life);
void dust(pl_world *W, i32 n, f64 x, f32 y);
void poof(pl_world *W, f64 x, f32 y);
void dirt_spray(pl_world *W, i32 n, f64 x, f32 y, f32 k);
void splash(pl_world *W, i32 n, f64 x);
void bubbles(pl_world *W, i32 n, f64 x, f32 y);
void hearts(pl_world *W, i32 n, f64 x, f32 y);

// ---- Guests ---------------------------------------------------------------
void spawn_guest(pl_world *W, i32 kind);

// ---- Hero activity modes (see pl_hero.h for the ride tables) -------------
void step_glimmet(pl_world *W, f32 dt);
void start_mode(pl_world *W, i32 m);
void end_mode(pl_world *W);

// Tools and tests may choose the next ride: the next vehicle choice (mode
// PL_MODE_VEHICLE, kind 0..10) or boat choice (PL_MODE_BOAT, kind 0..5)
// makes its usual random draw and then takes this kind instead, once. A kind
// out of range clears the choice; other modes are ignored. Process-wide,
// like the calendar clock.
void pl_set_next_ride(i32 mode, i32 kind);

// ---- Palette ----------------------------------------------------------------
void update_palette(pl_world *W);

// Seam for the tools and tests: moves the theme cycle so that the hero
// stands PL_START_THEME_IN world pixels into a stretch of theme `theme`
// (PL_THEME_DAY..PL_THEME_DAWN), well before the fade toward the next
// theme, and recomputes the palette. Only `pal_off` changes (and what
// update_palette derives from it); the seed, the hero, the terrain and the
// random state stay as they are. Call it right after pl_create, before the
// first step. A theme out of range does nothing.
constexpr f64 PL_START_THEME_IN = 540.0;
void pl_set_start_theme(pl_world *W, i32 theme);
