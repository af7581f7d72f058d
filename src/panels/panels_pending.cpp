// Entry points of the panel layer that are still to come. Each one is empty
// until its layer lands: no panels are shown and a panel measures 0 x 0.
#include "pl_panels.h"

void draw_panels(pl_world *) {}

void panel_face(pl_world *, i32, i32, i32, i32) {}

i32 info_content(pl_world *, i32, i32, i32, i32, i32, i32 *out_h) {
    if (out_h) *out_h = 0;
    return 0;
}
