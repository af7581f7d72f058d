// Lake-bed rocks and the diver's fin.
#include "underground/pl_underground.h"

void dv_rock(pl_world *W, i32 cx, i32 cy, i32 clip, f32 rx, f32 ry) { (void)W; (void)cx; (void)cy; (void)clip; (void)rx; (void)ry; }
void dv_fin(pl_world *W, i32 x, i32 y, i32 slope) { (void)W; (void)x; (void)y; (void)slope; }
