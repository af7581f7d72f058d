// Ride internals: the road-vehicle frame's helpers, the painters of the
// eleven vehicle kinds and the five motor vessels, and the small drawing aids
// they share. Tests and tools call the painters directly with chosen inputs.
#pragma once

#include "core/pl_core.h"
#include "core/pl_draw.h"
#include "core/pl_hero.h"
#include "rides/pl_rides.h"

// ---- Shared aids -------------------------------------------------------------

// A figure anchor: every part of a parts table is given as columns and rows
// relative to (x0, y0), both ends included. Fills are clamped rectangles and
// single pixels are clipped, through the raster convention (rows + cam_dy).
struct vfig {
    pl_world *W;
    i32 x0, y0;
    // Columns x0+a..x0+b, rows y0+c..y0+d.
    void rect(i32 a, i32 b, i32 c, i32 d, u32 col) const;
    void dot(i32 a, i32 c, u32 col) const;
    // veh_line between two relative cells.
    void line(i32 xa, i32 ya, i32 xb, i32 yb, u32 col) const;
};

// The three ways a vehicle or boat shows the hero.
enum pl_rider : i32 {
    PL_RIDER_SEATED = 0,    // the whole figure with its leg rows empty
    PL_RIDER_WINDOW = 1,    // the 7 x 4 face seen through a window, no halo
    PL_RIDER_STANDING = 2,  // the standing figure with its halo
};
// Draws the hero in the given form with its top-left cell at (x, y).
void veh_rider(pl_world *W, i32 form, i32 x, i32 y, i32 blink);

// ---- Road-vehicle frame ------------------------------------------------------

// Body colours of the bicycle, motorbike, roadster, pickup, skateboard and
// scooter, indexed by veh_hash & 7.
inline constexpr u32 V_BODY[8] = {0xE8442Au, 0x4FA6F5u, 0xFFD23Fu, 0x2FC4B2u,
                                  0xA77BF0u, 0xFF7AA8u, 0x7DDB5Cu, 0xFF8A2Au};

// Per-ride look hash from the seed and the road zone's start (truncated).
u32 veh_hash(const pl_world *W);
// 1 while the vehicle jolts up one row: speed above 8 and sinf(8t) > 0.7.
i32 veh_bump(const pl_world *W);
// Darkens row sy over columns x0+2..x0+len-2 (at least one column).
void veh_shadow(pl_world *W, i32 x0, i32 len, i32 sy);
// The warm headlight beam of a lamp at (x, y) with strength k (none below 0.25).
void vheadlight(pl_world *W, i32 x, i32 y, f32 k);
// One-pixel line from (xa, ya) to (xb, yb), both ends plotted, at most 64 cells.
void veh_line(pl_world *W, i32 xa, i32 ya, i32 xb, i32 yb, u32 col);

// A kind painter: body, wheels and rider of one vehicle kind. sx, sy as the
// frame receives them; x0 the body's rear end; hash the ride's look hash;
// bump the jolt; nk the night factor. The jeep uses neither x0, bump nor sy.
typedef void (*veh_painter)(pl_world *W, i32 sx, i32 sy, i32 blink, i32 x0, u32 hash, i32 bump, f32 nk);

void veh_bicycle(pl_world *W, i32 sx, i32 sy, i32 blink, i32 x0, u32 hash, i32 bump, f32 nk);
void veh_motorbike(pl_world *W, i32 sx, i32 sy, i32 blink, i32 x0, u32 hash, i32 bump, f32 nk);
void veh_roadster(pl_world *W, i32 sx, i32 sy, i32 blink, i32 x0, u32 hash, i32 bump, f32 nk);
void veh_ev(pl_world *W, i32 sx, i32 sy, i32 blink, i32 x0, u32 hash, i32 bump, f32 nk);
void veh_pickup(pl_world *W, i32 sx, i32 sy, i32 blink, i32 x0, u32 hash, i32 bump, f32 nk);
void veh_forklift(pl_world *W, i32 sx, i32 sy, i32 blink, i32 x0, u32 hash, i32 bump, f32 nk);
void veh_semi(pl_world *W, i32 sx, i32 sy, i32 blink, i32 x0, u32 hash, i32 bump, f32 nk);
void veh_bus(pl_world *W, i32 sx, i32 sy, i32 blink, i32 x0, u32 hash, i32 bump, f32 nk);
void veh_skateboard(pl_world *W, i32 sx, i32 sy, i32 blink, i32 x0, u32 hash, i32 bump, f32 nk);
void veh_balancer(pl_world *W, i32 sx, i32 sy, i32 blink, i32 x0, u32 hash, i32 bump, f32 nk);
// The jeep: stands on the terrain under its wheels, draws its own beam.
void veh_jeep(pl_world *W, i32 sx, i32 sy, i32 blink, i32 x0, u32 hash, i32 bump, f32 nk);

// The painters by kind (pl_veh_kind).
inline constexpr veh_painter VEH_PAINTERS[11] = {
    veh_bicycle, veh_motorbike, veh_roadster, veh_ev,         veh_pickup, veh_forklift,
    veh_semi,    veh_bus,       veh_skateboard, veh_balancer, veh_jeep,
};

// The pickup's bed loads, (veh_hash >> 4) % 3.
enum pl_bed_load : i32 { PL_LOAD_PARCELS = 0, PL_LOAD_CRATES = 1, PL_LOAD_DRUMS = 2 };

// The jeep's scratch canvas and its transparent key colour.
constexpr i32 JP_W = 60, JP_H = 44;
constexpr u32 JP_KEY = 0x01020304u;
// The look of one kept jeep layer: everything about the layer that can
// change during a ride. It is both the key a painted layer is kept under
// and the parts painter's only varying input, so a kept layer cannot go
// stale: what a layer should show differently goes into this record (and
// into veh_jeep_look), never into the painter as a read of the world.
// Fields the layer does not show are 0.
struct jp_look {
    i32 layer;  // 0 back (behind the hero), 1 front
    u32 body;   // front: the body colour
    u32 lamp;   // back: the roof lamps' colour
    i32 f;      // back: the pennant's flutter, 0 or 1
    bool operator==(const jp_look &) const = default;
};
// The look of `layer` for a ride with look hash `hash` at night factor nk,
// at the world's time. The one place the jeep's look rules are written.
jp_look veh_jeep_look(const pl_world *W, i32 layer, u32 hash, f32 nk);
// Paints the layer of `look` into the canvas of `scratch` (the jeep paints
// into a record that holds nothing but its 60 x 44 canvas).
void veh_jeep_parts(pl_world *scratch, const jp_look &look);
// Cuts the front layer's wheel well around scratch column c open to the key,
// with a dark rim where the body was painted (rows 26..39).
void veh_jeep_well(pl_world *W, i32 c);
// The scratch cells each layer can paint (columns c0..c1, rows r0..r1); the
// rest of the scratch stays the key, so the copy walks only these.
struct jp_box {
    i32 c0, c1, r0, r1;
};
inline constexpr jp_box JP_LAYER_BOX[2] = {{8, 35, 6, 27}, {6, 52, 14, 36}};

// ---- Boats -------------------------------------------------------------------

// Per-lake look hash from the seed and the lake seed.
u32 boat_hash(const pl_world *W);
// The vessel's vertical motion this frame (added to sy to give the waterline).
i32 vessel_bob(const pl_world *W, i32 kind);
// The hull colour a lake gives vessel kind 1..5.
u32 vessel_colour(i32 kind, u32 hash);

// A vessel painter: x0 the stern column, yb the waterline row, C the hull
// colour, nk the night factor. The ship reads the lake's look hash itself
// for its windows.
typedef void (*vessel_painter)(pl_world *W, i32 blink, i32 x0, i32 yb, u32 C, f32 nk);

void boat_tug(pl_world *W, i32 blink, i32 x0, i32 yb, u32 C, f32 nk);
void boat_jetski(pl_world *W, i32 blink, i32 x0, i32 yb, u32 C, f32 nk);
void boat_speedboat(pl_world *W, i32 blink, i32 x0, i32 yb, u32 C, f32 nk);
void boat_float(pl_world *W, i32 blink, i32 x0, i32 yb, u32 C, f32 nk);  // the duck
void boat_ship(pl_world *W, i32 blink, i32 x0, i32 yb, u32 C, f32 nk);
// The ship without its rider, with the pennant flutter f and the lake's look
// hash given: boat_ship paints this once per look and keeps it, then draws
// the rider's face in the bridge window over it.
void boat_ship_parts(pl_world *W, i32 x0, i32 yb, u32 C, f32 nk, i32 f, u32 hash);

// The painters by kind (pl_boat_kind); the sailboat has its own entry.
inline constexpr vessel_painter VESSEL_PAINTERS[6] = {
    nullptr, boat_tug, boat_jetski, boat_speedboat, boat_float, boat_ship,
};
