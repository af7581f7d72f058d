// Entry points of the backdrop layers that are still to come. Each one is
// empty until its layer lands: the frame simply shows no clouds, skylines
// or monuments.
#include "pl_backdrop.h"

void draw_clouds(pl_world *, i32, i32, i32, i32, f64, f64, f32, f32) {}

void draw_bg_layer(pl_world *, i32, i32, i32, u32, i32, f64) {}

void draw_landmarks(pl_world *, i32) {}
