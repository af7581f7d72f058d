// Wheels of the hero's vehicles.
#include "rides/pl_rides.h"

void vwheel(pl_world *W, i32 x, i32 y, i32 d, u32 hub) { (void)W; (void)x; (void)y; (void)d; (void)hub; }
void vwheel_bike(pl_world *W, i32 x, i32 y) { (void)W; (void)x; (void)y; }
void vwheel_4x4(pl_world *W, i32 x, i32 y) { (void)W; (void)x; (void)y; }
void draw_wheel(pl_world *W, i32 x, i32 y, i32 phase) { (void)W; (void)x; (void)y; (void)phase; }
