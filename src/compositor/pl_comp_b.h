// Frame compositor, foreground half: the layers drawn after the terrain and
// the lake bed. Each reads the world record and writes only pixels.
#pragma once

#include "pl_engine.h"

// Tunnel slices stored by the digger, then its head-lamp cone.
void draw_tunnels(pl_world *W);
void draw_headlamp(pl_world *W);
// Small props standing on flat ground, then the season's flora.
void draw_ground_props(pl_world *W);
void draw_season_flora(pl_world *W);
// The hero in its current activity mode.
void draw_hero(pl_world *W);
// The particle pool, the translucent water in front of submerged things.
void draw_particles(pl_world *W);
void draw_water_tint(pl_world *W);
// The theme's and season's ambient layers (called with cam_dy already 0).
void draw_ambient_layers(pl_world *W);
// One ambient layer of the given kind (0 none .. 7) at the given amount.
void draw_ambient(pl_world *W, i32 kind, f32 amount);
// fmodf(v, M) as the ambient layers take it: the same float, faster.
f32 fmod_exact(f32 v, f32 M);
// The ambient layers' wrap onto 0 .. M of n values at once: out[i] is
// fmod_exact(v[i], M), plus M where that is below zero.
void wrap_exact_n(const f32 *v, i32 n, f32 M, f32 *out);
