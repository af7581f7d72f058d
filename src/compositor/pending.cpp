// Compositor layers that are still to come. Each entry point is empty until
// its layer lands: no panels stand below the surface and holidays show no
// foreground overlay.
#include "pl_comp.h"

void draw_deep_panels(pl_world *) {}

void hol_front(pl_world *) {}
