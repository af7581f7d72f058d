// Ambient particle layers.
#include "compositor/pl_comp_b.h"

void draw_ambient_layers(pl_world *W) { (void)W; }
void draw_ambient(pl_world *W, i32 kind, f32 amount) { (void)W; (void)kind; (void)amount; }
