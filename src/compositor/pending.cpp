// Compositor layers that are still to come. Each entry point is empty until
// its layer lands: the lake shows its water and bed without dressing, no
// guest is drawn and holidays show no
// foreground overlay.
#include "pl_comp.h"

void draw_seabed(pl_world *) {}

void draw_sun_shafts(pl_world *) {}

void dv_schools(pl_world *) {}

void draw_deep_features(pl_world *) {}

void draw_swimmers(pl_world *) {}

void draw_guest_deep(pl_world *, const pl_guest *, i32) {}

void draw_guests(pl_world *) {}

void hol_front(pl_world *) {}
