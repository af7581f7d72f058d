// Entry points of the holiday layer that are still to come. Each one is
// empty until its layer lands: holidays show no decorations, no fireworks
// and no props.
#include "pl_holidays.h"

void draw_holiday_ground(pl_world *) {}

void hol_fireworks(pl_world *, i32, i32, f32) {}

void hol_micro_heart(pl_world *, i32, i32, u32, i32) {}

void hol_decorate_sign(pl_world *, i32, i32, i32, i32) {}
