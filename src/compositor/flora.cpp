// Season flora.
#include "compositor/pl_comp_b.h"

void draw_season_flora(pl_world *W) { (void)W; }
