// Sky backdrop and landmarks: cloud layers, parallax skylines, monuments
// with their plaques, and the lake piers. Every painter takes the world
// first, draws through cam_dy with every pixel clipped, and keeps no state.
#pragma once

#include "core/frame_ctx.h"
#include "pl_engine.h"

// One layer of flat clouds in cells of `cell` px, widths min_w..max_w, rows
// between alt_lo and alt_hi times ground_y, scrolled by
// floor(parallax * cam_x + drift * t).
void draw_clouds(pl_world *W, i32 layer, i32 cell, i32 min_w, i32 max_w, f64 parallax, f64 drift, f32 alt_lo,
                 f32 alt_hi);

// One parallax skyline layer (0 far .. 2 near), ridge heights lo..hi px, in
// colour `col`; `far` marks the far layer; scrolled by floor(parallax * cam_x).
void draw_bg_layer(pl_world *W, i32 layer, i32 lo, i32 hi, u32 col, i32 far, f64 parallax);

// Layers 1 and 2 (not far), the same as draw_bg_layer of each in turn.
void draw_bg_layers_near(pl_world *W, i32 lo1, i32 hi1, u32 col1, f64 par1, i32 lo2, i32 hi2, u32 col2, f64 par2);

// Monuments (pass 0) or their name plaques (any other pass).
void draw_landmarks(pl_world *W, i32 pass);

// One wooden lake pier over world columns floor(xa)..floor(xb); side 1 puts
// the bollard and lamp at the right end, 0 at the left end; c0 is
// (int)floor(cam_x); the lamp glows when night_k > 0.25.
void pier_span(pl_world *W, i32 side, i64 c0, f64 xa, f64 xb, f32 night_k);

// 1 when piers exist and x, x - 7 or x + 7 lies on one of them (ends
// included), else 0. Reads only lake_on, lake_x0, lake_x1 and pier.
i32 pier_near(const pl_world *W, f64 x);

// The skylines' ridge heights of this frame into ht[0..2] (w columns each,
// at most 16384), with their arguments in r[0..2], for the frame's
// context. ht and r are kept from frame to frame: the columns a layer
// still had last frame, with the same arguments, are moved, not
// recomputed.
void bg_frame_ridges(const pl_world *W, i32 *const ht[3], pl_ridge r[3]);
