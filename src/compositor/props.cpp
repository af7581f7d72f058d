// Ground props.
#include "compositor/pl_comp_b.h"

void draw_ground_props(pl_world *W) { (void)W; }
