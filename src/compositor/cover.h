// The frame cover's working-out: pl_render's side of the frame's context
// (core/frame_ctx.h, where the painters read it). The terrain paints every
// column from its grass row to the canvas bottom, so its top row is the
// cover of every layer painted before it; layers that fill opaque runs
// joined to that one lower the cover of the layers behind them.
#pragma once

#include "core/frame_ctx.h"
#include "pl_engine.h"

// pl_render's bracket: work the cover out once the terrain memory is on,
// and forget it when the frame is done.
void cover_frame_begin(pl_world *W);
void cover_frame_end(pl_world *W);
// A layer that is covered by more than the terrain (the near skylines over
// the far one and the sky) lowers the cover of the stages before it: every
// row from top[x] (canvas rows) down to the cover of its own stage is
// painted by that layer, for x in 0 .. n-1.
void cover_lower(const pl_world *W, i32 before_stage, const i32 *top, i32 n);
