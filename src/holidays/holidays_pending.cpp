// Holiday painters that are still to come. Each one is empty until its
// layer lands: Christmas, Thanksgiving and Halloween slots stay bare, the
// gift boxes, pumpkins and jack-o'-lanterns draw nothing, and the
// Halloween overlay shows no ghosts.
#include "holidays/pl_hol.h"

void hol_props_xmas(pl_world *, const hol_slot *) {}

void hol_props_thanksgiving(pl_world *, const hol_slot *) {}

void hol_props_halloween(pl_world *, const hol_slot *) {}

void hol_gift(pl_world *, i32, i32, i32, i32, u32, u32) {}

void hol_pumpkin(pl_world *, i32, i32, i32) {}

void hol_jack(pl_world *, i32, i32, i32, i32) {}

void hol_ghost(pl_world *, i32, i32, i32, i32, i32) {}
