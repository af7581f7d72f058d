// Entry point of the backdrop layer that is still to come. It is empty
// until its layer lands: the frame simply shows no monuments.
#include "pl_backdrop.h"

void draw_landmarks(pl_world *, i32) {}
