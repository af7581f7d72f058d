// The hero's rides: road vehicles, boats and the wheels they roll on.
#pragma once

#include "pl_engine.h"

// The road vehicle of kind `veh` with the hero aboard; sx is the hero's
// screen column, sy the row below the wheels; blink shuts the rider's eyes.
// May borrow the canvas fields for a scratch canvas; restores them.
void draw_h_road(pl_world *W, i32 sx, i32 sy, i32 blink);
// The sailboat with the hero seated in it, bobbing on water row sy.
void draw_h_boat(pl_world *W, i32 sx, i32 sy, i32 blink);
// The motor vessel of kind `boat` (1..5) with the hero aboard, on water row sy.
void draw_h_vessel(pl_world *W, i32 sx, i32 sy, i32 blink);

// Generic d x d road wheel standing on row y (columns x..x+d-1, rows y-d..y-1).
void vwheel(pl_world *W, i32 x, i32 y, i32 d, u32 hub);
// 8 x 8 spoked bicycle wheel standing on row y.
void vwheel_bike(pl_world *W, i32 x, i32 y);
// 11 x 11 treaded off-road wheel standing on row y.
void vwheel_4x4(pl_world *W, i32 x, i32 y);
// The flying car's 6 x 6 wheel, top-left cell at (x, y); the spoke steps with phase.
void draw_wheel(pl_world *W, i32 x, i32 y, i32 phase);
