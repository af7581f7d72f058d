// Ride painters still to come; until then these draw nothing.
#include "rides/pl_rides_int.h"

// Builds a kind painter with the veh_painter signature whose body only casts each parameter to
// void, so calling it draws nothing and leaves the canvas as it was.
#define PL_PENDING_VEH(name) \
    void name(pl_world *W, i32 sx, i32 sy, i32 blink, i32 x0, u32 hash, i32 bump, f32 nk) { \
        (void)W, (void)sx, (void)sy, (void)blink, (void)x0, (void)hash, (void)bump, (void)nk; \
    }

// The same for the vessel_painter signature; each of the five motor-vessel painters below is made
// from it and paints nothing.
#define PL_PENDING_BOAT(name) \
    void name(pl_world *W, i32 blink, i32 x0, i32 yb, u32 C, f32 nk) { (void)W, (void)blink, (void)x0, (void)yb, (void)C, (void)nk; }
PL_PENDING_BOAT(boat_tug)
PL_PENDING_BOAT(boat_jetski)
PL_PENDING_BOAT(boat_speedboat)
PL_PENDING_BOAT(boat_float)
PL_PENDING_BOAT(boat_ship)

u32 boat_hash(const pl_world *W) { (void)W; return 0; }
// With these, every kind bobs by 0 and gets hull colour 0.
i32 vessel_bob(const pl_world *W, i32 kind) { (void)W; (void)kind; return 0; }
u32 vessel_colour(i32 kind, u32 hash) { (void)kind; (void)hash; return 0; }

void draw_h_boat(pl_world *W, i32 sx, i32 sy, i32 blink) { (void)W; (void)sx; (void)sy; (void)blink; }

void draw_h_vessel(pl_world *W, i32 sx, i32 sy, i32 blink) { (void)W; (void)sx; (void)sy; (void)blink; }
