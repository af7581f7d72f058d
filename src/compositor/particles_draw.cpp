// Particles and the water tint.
#include "compositor/pl_comp_b.h"

void draw_particles(pl_world *W) { (void)W; }
void draw_water_tint(pl_world *W) { (void)W; }
