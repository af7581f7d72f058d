// Frame compositor, background half and frame order: pl_render's steps from
// the sky to the ground band, and the layers below the surface that other
// work fills in. Every layer takes the world first and writes only pixels
// (and the scratch fields named where they are written).
#pragma once

#include "pl_engine.h"

// Test hook: when set, pl_render calls it with the layer's name right
// before each step that runs. Null by default.
extern void (*pl_render_hook)(const char *layer);

// ---- Sky (steps 1 to 5) ---------------------------------------------------
void draw_sky_bands(pl_world *W);
void draw_stars(pl_world *W);
void draw_meteors(pl_world *W);
void draw_planets(pl_world *W);
void draw_sky_body(pl_world *W);

// ---- Backdrop calls and the year tower (steps 6 to 12) --------------------
// The sky layers (sky_layers.cpp).
void draw_cloud_layers_01(pl_world *W);  // cloud layers 0 and 1
void draw_fireworks_show(pl_world *W);   // the holiday's fireworks
void draw_skyline_far(pl_world *W);      // skyline layer 0
void draw_cloud_layer_2(pl_world *W);    // cloud layer 2
void draw_skylines_near(pl_world *W);    // skyline layers 1 then 2
// Number of firework shells for the holiday (0 on days without fireworks).
i32 fireworks_shells(const pl_world *W);
// The year tower (tower.cpp).
void draw_year_tower(pl_world *W);
// Ball drop of the year tower: *f the fall 0..1; *burst the burst progress,
// negative when there is no burst.
void year_tower_ball(const pl_world *W, f32 *f, f32 *burst);
// Whole seconds left in the local day by the calendar copy (the New Year's
// Eve fireworks and ball drop count down by it).
inline i32 day_left(const pl_world *W) { return 86400 - (3600 * W->hour + 60 * W->min + W->sec); }

// ---- Mid-ground (step 13) ---------------------------------------------------
void draw_mid_decor(pl_world *W);

// ---- Ground band (steps 14 to 18) -------------------------------------------
void draw_lake_water(pl_world *W);
// The lake water's part of the frame cover: the stages before it skip the
// rows it paints over (called once the cover is worked out).
void lake_water_cover(const pl_world *W);
void draw_terrain(pl_world *W);
void draw_road_strip(pl_world *W);
void draw_wave_strip(pl_world *W);
void draw_piers(pl_world *W);
// Terrain colour of world column wx at world row y, given the column's top
// row gy (the colour the terrain pass stores there).
u32 terrain_colour(const pl_world *W, i32 wx, i32 gy, i32 y);
// Smooth 0..1 ramp over the first and last 48 px of the zone [x0, x1];
// 0 outside it (bounds excluded).
f32 zone_fade(f64 x, f64 x0, f64 x1);

// ---- Lake bed and below the surface (layers still to come) -----------------
void draw_seabed(pl_world *W);
void draw_sun_shafts(pl_world *W);
void dv_schools(pl_world *W);
void draw_deep_features(pl_world *W);
void draw_swimmers(pl_world *W);
// The panel rows below the surface (draw_deep_panels) are the panels' own:
// see panels/pl_panels.h.

// ---- Guests and the holiday foreground --------------------------------------
// One burrow (14..17) or lake (18..24) guest; cam is (int)floor(cam_x).
void draw_guest_deep(pl_world *W, const pl_guest *g, i32 cam);
// Every occupied slot in order except the burrow kinds.
void draw_guests(pl_world *W);
// The holiday's screen-fixed overlay (expects cam_dy = 0).
void hol_front(pl_world *W);
