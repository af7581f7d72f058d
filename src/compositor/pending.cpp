// Compositor layers that are still to come. Each entry point is empty until
// its layer lands: no panels stand below the surface.
#include "pl_comp.h"

void draw_deep_panels(pl_world *) {}
