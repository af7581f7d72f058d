// Entry points of the underground cut-away and the sunken ship. Their
// painters are still to come; until then these draw nothing.
#include "underground/pl_underground.h"

void draw_underground(pl_world *W) { (void)W; }

void dv_wreck(pl_world *W, i32 x, i32 sb, i32 sink, u32 v, f32 t) {
    (void)W; (void)x; (void)sb; (void)sink; (void)v; (void)t;
}
