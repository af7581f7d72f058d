// Entry points of the hero's road vehicles and boats. The vehicle and boat
// painters are still to come; until then the rides draw nothing here.
#include "rides/pl_rides.h"

void draw_h_road(pl_world *W, i32 sx, i32 sy, i32 blink) { (void)W; (void)sx; (void)sy; (void)blink; }

void draw_h_boat(pl_world *W, i32 sx, i32 sy, i32 blink) { (void)W; (void)sx; (void)sy; (void)blink; }

void draw_h_vessel(pl_world *W, i32 sx, i32 sy, i32 blink) { (void)W; (void)sx; (void)sy; (void)blink; }
