// The cut-away underground and the lake-bed set pieces.
#pragma once

#include "pl_engine.h"

// Caves, finds, burrows, fossils and roots below the ground row, over the
// soil the terrain has painted; nothing when the ground row lies more than
// 14 rows below the canvas.
void draw_underground(pl_world *W);
// The sunken ship centred on column x, resting on lake-bed row sb, sunk
// `sink` rows into the sand; v keys its variations, t animates it. No row
// below sb is drawn.
void dv_wreck(pl_world *W, i32 x, i32 sb, i32 sink, u32 v, f32 t);
// One lake-bed rock of three nested ellipses; rows >= clip are left out.
void dv_rock(pl_world *W, i32 cx, i32 cy, i32 clip, f32 rx, f32 ry);
// One swim fin trailing left of its heel (x, y); slope in quarter rows per column.
void dv_fin(pl_world *W, i32 x, i32 y, i32 slope);
