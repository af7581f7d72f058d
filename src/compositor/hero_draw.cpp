// The hero in every activity mode.
#include "compositor/pl_comp_b.h"

void draw_hero(pl_world *W) { (void)W; }
