// Holiday decorations: the ground layer, the fireworks and the small props
// other painters borrow. Each takes the world first, draws through cam_dy
// with every pixel clipped, and keeps no state.
#pragma once

#include "pl_engine.h"

// The holiday's ground decorations, banners and dragon dance; returns at
// once on an ordinary day.
void draw_holiday_ground(pl_world *W);

// `shells` firework shells in the sky above the ground row, coloured from
// the first `ncol` firework colours, burst size proportional to `scale`.
// Draws screen-fixed: saves cam_dy, sets it to 0 and restores it.
void hol_fireworks(pl_world *W, i32 shells, i32 ncol, f32 scale);

// A translucent ghost centred on column cx whose body ends on row ybot - 1;
// phase offsets its animation; alpha 0..255; size 0 or 1.
void hol_ghost(pl_world *W, i32 cx, i32 ybot, i32 phase, i32 alpha, i32 size);

// A one-colour heart with its top-left corner at (x, y): 5 x 5 when big is
// non-zero, else 3 x 3.
void hol_micro_heart(pl_world *W, i32 x, i32 y, u32 colour, i32 big);

// The holiday's trim around a panel board at (x, y) of w x h; never over it.
void hol_decorate_sign(pl_world *W, i32 x, i32 y, i32 w, i32 h);
