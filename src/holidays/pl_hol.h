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

// ---- Layout, banners, fireworks ---------------------------------------------

// hol_flat for a 64-bit world column: the terrain is read at the column
// taken modulo 2^32, the road and pier tests at the column itself.
i32 hol_flat_at(pl_world *W, i64 x, i32 hw);

// The slots the walk visits for camera column cj on a canvas w wide:
// k0 .. k1, reaching 30 px beyond each edge (floor division).
void hol_slot_span(i64 cj, i32 w, i64 *k0, i64 *k1);
// Fills the slot k for the current holiday and camera; 1 when it is
// occupied and its ground passes hol_flat, else 0 (the slot stays empty).
i32 hol_slot_at(pl_world *W, i64 k, hol_slot *s);

// A one-pixel line from (x0, y0) to (x1, y1) in screen columns and world
// rows, at most 160 points.
void hol_line(pl_world *W, i32 x0, i32 y0, i32 x1, i32 y1, u32 col);

// The eight firework colours; the light strings cycle through the first five.
inline constexpr u32 FW_COL[8] = {0xFF4D6Du, 0xFFD23Fu, 0xFF8A2Au, 0xFFFFFFu,
                                  0x7DF9FFu, 0xFF7AD9u, 0x6CFF8Au, 0xB58CFFu};

// The greeting banner of a holiday (1..9) centred on screen column sx,
// standing on ground row g. Other holiday values draw nothing.
void hol_banner_draw(pl_world *W, i32 sx, i32 g, i32 holiday);

// ---- Props shared between families and the panel trim -----------------------

// A red paper lantern whose axis is column x (shifted by the rounded sway)
// and whose top row is y; its string hangs above y.
void hol_lantern(pl_world *W, i32 x, i32 y, f32 sway);
// The Lunar New Year dragon dance, fixed to the screen, walking right.
void hol_dragon(pl_world *W);
// A filled heart of size s around (cx, cy): its lobes rise about 1.35 s
// rows above cy and its point sinks about 0.85 s rows below.
void hol_heart(pl_world *W, i32 cx, i32 cy, u32 colour, f32 s);
// A striped flag on a pole of pole_h rows standing on row ybot (the pole's
// left column is x), len columns of cloth waving with t and phase.
void hol_flag(pl_world *W, i32 x, i32 ybot, i32 phase, i32 pole_h, i32 len);

// ---- Foreground helpers -------------------------------------------------------

// Whole seconds left in the local day by the calendar copy.
inline i32 hol_day_left(const pl_world *W) { return 86400 - (3600 * W->hour + 60 * W->min + W->sec); }
// One Halloween overlay bat with its body point at (cx, y) in wing frame
// 0 (up), 1 (level) or 2 (down).
void hol_front_bat(pl_world *W, i32 cx, i32 y, i32 frame);
// How many confetti pieces the New Year overlays show now (0 on other days).
i32 hol_confetti_count(const pl_world *W);
// ---- Christmas, Thanksgiving and Halloween ---------------------------------

// The prop each family's band of u picks; a u on a bound takes the band above.
enum hol_prop_xmas : i32 {
    HP_XMAS_TREE = 0, HP_XMAS_GIFTS, HP_XMAS_CANE, HP_XMAS_SANTA, HP_XMAS_REINDEER, HP_XMAS_LAMP,
};
enum hol_prop_thx : i32 {
    HP_THX_TURKEY = 0, HP_THX_PUMPKINS, HP_THX_CORN, HP_THX_HAY, HP_THX_TABLE, HP_THX_SCARECROW,
};
enum hol_prop_hal : i32 {
    HP_HAL_JACKS = 0, HP_HAL_GHOST, HP_HAL_WITCH, HP_HAL_SKELETON, HP_HAL_CAT, HP_HAL_DEADTREE,
    HP_HAL_GRAVES, HP_HAL_VAMPIRE, HP_HAL_MUMMY, HP_HAL_TRICK, HP_HAL_PATCH,
};
i32 hol_xmas_pick(f32 u);
i32 hol_thx_pick(f32 u);
i32 hol_hal_pick(f32 u);

// Styles of hol_tomb; any other value draws the small stone.
enum tomb_style : i32 { TOMB_RIP = 0, TOMB_CROSS = 1, TOMB_SMALL = 2 };

// One clipped pixel: stored when alpha is 255 or more (compared unsigned, so
// a negative alpha stores too), else blended with blendc.
void hol_pxa(pl_world *W, i32 x, i32 y, u32 c, i32 alpha);
// An rw x rh rectangle of the ghost's face colour 0x20203A, top-left (x, y),
// each pixel by the rule of hol_pxa.
void hol_ra(pl_world *W, i32 x, i32 y, i32 rw, i32 rh, i32 alpha);
// The figures' one-pixel line from (x0, y0) to (x1, y1), both ends drawn:
// Bresenham with strict tests (e2 > dy steps x, e2 < dx steps y).
void hol_fig_line(pl_world *W, i32 x0, i32 y0, i32 x1, i32 y1, u32 c);

// A bare tree on column x, last trunk row ybot - 1; seed picks the owl and
// its blink phase. Two bats hang from its branches.
void hol_deadtree(pl_world *W, i32 x, i32 ybot, u32 seed);
// A gravestone of tomb_style centred on column x; its base covers rows
// ybot - 1 and ybot.
void hol_tomb(pl_world *W, i32 x, i32 ybot, i32 style);
// A hand and forearm rising out of a mound on rows ybot - 1 .. ybot.
void hol_zombie_hand(pl_world *W, i32 x, i32 ybot, i32 phase);
// A caped vampire on rows ybot - 30 .. ybot - 1.
void hol_vampire(pl_world *W, i32 x, i32 ybot, i32 phase);
// A shuffling mummy with its arms stretched toward dir.
void hol_mummy(pl_world *W, i32 x, i32 ybot, i32 dir, i32 phase);
// A child in a sheet with a pail at x + 7*dir.
void hol_trick(pl_world *W, i32 x, i32 ybot, i32 dir, i32 phase);

// The three Halloween scenes drawn in place on a slot: the witch at her
// cauldron, the dancing skeleton and the black cat with its jack-o'-lantern.
void hol_witch(pl_world *W, const hol_slot *s);
void hol_skeleton(pl_world *W, const hol_slot *s);
void hol_cat(pl_world *W, const hol_slot *s);
