// Holiday layer internals: the slot every ground prop is placed on, the
// placement test, one prop painter per holiday family and the small props
// that several families (and the panel trim) share. Tests and the sheet
// tool call these directly.
#pragma once

#include "core/pl_core.h"
#include "core/pl_draw.h"
#include "holidays/pl_holidays.h"

// One occupied 24-px ground slot, as the slot walk hands it to a painter.
struct hol_slot {
    i32 k;         // slot index: world columns 24k .. 24k+23
    u32 mix;       // the slot mixer: salt_key(seed, holiday * 0x9E3779B1 ^ 0x401D4)
    u32 slot_key;  // cell_hash(mix, k); props read streams 5 and up of it
    i32 x;         // world column of the prop's anchor
    i32 sx;        // its screen column
    i32 g;         // ground row under the anchor (top row of the ground)
    f32 u;         // picks the prop by the family's bands
    i32 dir;       // +1 facing right, -1 left
    i32 var;       // 0..7
};

// 1 when an item of half-width hw centred on world column x may stand:
// level dry ground, clear of the road zone and of piers.
i32 hol_flat(pl_world *W, i32 x, i32 hw);

// Prop painters, one per holiday family, each drawing the prop its band
// picks at (sx, g).
void hol_props_xmas(pl_world *W, const hol_slot *s);          // Christmas Eve and Day
void hol_props_valentine(pl_world *W, const hol_slot *s);
void hol_props_thanksgiving(pl_world *W, const hol_slot *s);
void hol_props_lunar(pl_world *W, const hol_slot *s);         // Lunar New Year
void hol_props_veterans(pl_world *W, const hol_slot *s);
void hol_props_newyear(pl_world *W, const hol_slot *s);       // New Year's Day and Eve
void hol_props_halloween(pl_world *W, const hol_slot *s);

// Shared small props.
// A gift box over columns x..x+w-1, rows ybot-h..ybot-1, with ribbon and bow.
void hol_gift(pl_world *W, i32 x, i32 ybot, i32 w, i32 h, u32 box, u32 ribbon);
// A pumpkin of radius r centred on column cx; its lowest pixel is (cx, ybot).
void hol_pumpkin(pl_world *W, i32 cx, i32 ybot, i32 r);
// A jack-o'-lantern of radius r; phase shifts its flicker.
void hol_jack(pl_world *W, i32 cx, i32 ybot, i32 r, i32 phase);
