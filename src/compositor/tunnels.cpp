// Dug tunnels and the digger's head-lamp.
#include "compositor/pl_comp_b.h"

void draw_tunnels(pl_world *W) { (void)W; }
void draw_headlamp(pl_world *W) { (void)W; }
