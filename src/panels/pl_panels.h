// Information panels: the clock, date and weather boards carried across
// the sky, and the board faces the compositor's panels below the surface
// borrow. Rows are canvas rows before cam_dy.
#pragma once

#include "core/frame_ctx.h"
#include "pl_engine.h"

// The sky row of panels, then the satellite row when the camera pans up.
void draw_panels(pl_world *W);
// draw_panels with every slot's carrier worked out and drawn, also those
// that cannot reach the canvas (the same pixels).
void draw_panels_direct(pl_world *W);

// The board of a panel of `kind` at dot size s with its top-left corner at
// (x, y), with its content drawn in the ink of panel_ink.
void panel_face(pl_world *W, i32 x, i32 y, i32 kind, i32 s);

// The content of a panel of `kind` at dot size s with its top-left corner at
// (x, y); draws only when `draw` is non-zero. Returns the content width and
// stores its height in *out_h when out_h is not null.
i32 info_content(pl_world *W, i32 kind, i32 s, i32 x, i32 y, i32 draw, i32 *out_h);

// panel_face painted afresh, dot by dot and glyph by glyph, rather than
// from the kept content (the same pixels).
void panel_face_direct(pl_world *W, i32 x, i32 y, i32 kind, i32 s);

// ---- Kinds, styles and carriers --------------------------------------------

enum pl_panel_kind : i32 { PL_PANEL_CLOCK = 0, PL_PANEL_DATE = 1, PL_PANEL_WEATHER = 2 };

enum pl_date_style : i32 {
    PL_DATE_WDAY_MONTH = 0,
    PL_DATE_MONTH_YEAR = 1,
    PL_DATE_WDAYFULL_MONTHFULL = 2,
    PL_DATE_MONTHFULL_YEAR = 3,
    PL_DATE_WDAYFULL_MONTH_YEAR = 4,
};

enum pl_carrier : i32 {
    PL_CARRIER_SIGN = 1,
    PL_CARRIER_BLIMP = 2,
    PL_CARRIER_BALLOONS = 3,
    PL_CARRIER_DRONE = 4,
    PL_CARRIER_BIRDS = 5,
    PL_CARRIER_SLEIGH = 6,
    PL_CARRIER_SATELLITE = 7,
};

// The two drone carriers, chosen by bit 3 of the slot's mix.
enum pl_drone : i32 { PL_DRONE_QUAD = 0, PL_DRONE_TWIN = 1 };

// The 24 ink triples (main, accent, sub) of panel contents.
extern const u32 INKS[24][3];

// ---- Rules every panel row shares --------------------------------------------
// The sky row, the satellite row and the two rows below the surface pick a
// panel's kind, ink and date style by the same three rules, each row with
// its own salts and seed shift.

// Dot size of the 5x7 digits for the canvas height: 1 below 96, 2 below
// 160, else 3.
i32 panel_scale(const pl_world *W);

// The slot mixer: lowbias32(lowbias32(i + 0x7F4A7C15) ^ key); cell_hash is
// this times 0x9E3779B1.
u32 cell_mix(u32 key, u32 i);

// Kind of slot k: clock, date, clock, weather by (k + (seed >> shift)) & 3;
// the weather slot shows a clock while no valid weather is known.
i32 panel_kind_pick(const pl_world *W, i64 k, i32 shift);

// Ink of slot k keyed by K with the row salt sa and the slot salt sb,
// stored in W->panel_ink and returned (0..23).
i32 ink_pick(pl_world *W, u32 K, u32 sa, u32 sb, i64 k);

// Date style of slot k keyed by K with the given salt, stored in
// W->panel_date_style and returned (0..4).
i32 date_style_pick(pl_world *W, u32 K, u32 salt, i64 k);

// Board size of a panel of `kind` at scale s: content plus 2s + 1 a side.
void panel_board_size(pl_world *W, i32 kind, i32 s, i32 *bw, i32 *bh);

// draw_deep_panels with every board's cave and framing painted afresh
// rather than put from its kept image (the same pixels).
void draw_deep_panels_direct(pl_world *W);

// The panel rows below the surface: the underground row while digging, the
// lake-bed row while a lake is on.
void draw_deep_panels(pl_world *W);

// The boards' rectangles of W's frame (at most cap, in the order the
// lake-bed panels paint them) into r, from the very layout the panels use;
// W is left as it was. The frame's context takes them as its boards.
i32 lake_board_rects(pl_world *W, pl_rect *r, i32 cap);

// ---- The sky row, slot by slot ------------------------------------------------

// Everything the sky row decides for slot k before drawing it.
struct pl_sky_slot {
    i64 k;         // slot index
    i32 kind;      // pl_panel_kind
    u32 mix;       // slot_mix
    u32 hash;      // slot_hash = mix * 0x9E3779B1
    f32 u;         // carrier selector after the ground test
    i64 x;         // world column of the slot's carrier
    i32 carrier;   // pl_carrier
    i32 ground;    // ground_h at column x where a sign was weighed (always for a sign), else 0
};

// Kind, selector, column and carrier of sky slot k (no drawing, no writes).
pl_sky_slot sky_slot(const pl_world *W, i64 k);

// Carrier of a selector u on the given holiday.
i32 carrier_for(i32 holiday, f32 u);

// The rectangle, columns x0..x1 and rows y0..y1 (inclusive, rows before
// cam_dy), that holds every pixel sky slot S's carrier, board and trim can
// draw at any clock, for the board size bw x bh at scale s and the camera
// column cam; each bob and sway is bounded by its amplitude. False when no
// bound is known (a clock that is not finite or too large): the slot is
// then drawn whatever it reaches.
struct pl_box64 {
    i64 x0, y0, x1, y1;
};
bool sky_slot_bounds(const pl_world *W, const pl_sky_slot &S, i32 s, i32 bw, i32 bh, i64 cam, pl_box64 *B);

// Sky slot S's carrier with its board (bw x bh at scale s) for the camera
// column cam, at the world's clock; the slot's ink and date style are the
// world's.
void draw_sky_carrier(pl_world *W, const pl_sky_slot &S, i32 s, i32 bw, i32 bh, i64 cam);

// First and last sky slot (inclusive) drawn for the camera column cam.
void sky_slot_range(i64 cam, i32 w, i64 *k0, i64 *k1);

// First and last satellite slot (inclusive) for the camera column cam.
void sat_slot_range(i64 cam, i32 w, i64 *j0, i64 *j1);

// ---- Carriers ---------------------------------------------------------------
// Each draws its carrier and the board; cx is the slot's screen column with
// any sway added, bw x bh the board size, phi the slot mixer.

void carrier_sign(pl_world *W, i32 cx, i32 gy, i32 kind, i32 s, i32 bw, i32 bh);
void carrier_balloons(pl_world *W, i32 cx, u32 phi, i32 kind, i32 s, i32 bw, i32 bh);
void carrier_blimp(pl_world *W, i32 cx, i32 cy, u32 phi, i32 kind, i32 s, i32 bw, i32 bh);
void carrier_drone(pl_world *W, i32 cx, i32 y0, u32 phi, i32 kind, i32 s, i32 bw, i32 bh);
void carrier_birds(pl_world *W, i32 cx, i32 y0, u32 phi, u32 slot_hash, i32 kind, i32 s, i32 bw, i32 bh);
void carrier_sleigh(pl_world *W, i32 cx, i32 b, i32 kind, i32 s, i32 bw, i32 bh);

// Blimp envelope half-sizes for a board: rx = (int)(0.5 bw 1.3),
// ry = (int)(0.5 bh 1.55), in single precision.
void blimp_radii(i32 bw, i32 bh, i32 *rx, i32 *ry);

// One drone rotor centred on column x, its blade disc on row y - 1.
void drone_rotor(pl_world *W, i32 x, i32 y, i32 r, i32 frame);
// The red light at (xl, y) and the green one at (xr, y), blinking every
// half second, glowing when lit and nk > 0.3.
void drone_lights(pl_world *W, i32 xl, i32 xr, i32 y, f32 nk, f64 t);

// Bird count of a flock for a board bw wide, and the height of bird i
// above the outer ones.
i32 birds_count(i32 bw);
i32 bird_lift(i32 i, i32 n);

// ---- Balloons -------------------------------------------------------------------

enum pl_bal_kind : i32 {
    PL_BAL_TEAR = 0, PL_BAL_ROUND = 1, PL_BAL_NECK = 2, PL_BAL_HEART = 3, PL_BAL_STAR = 4,
    PL_BAL_SMILEY = 5, PL_BAL_BEAR = 6, PL_BAL_TEAR_ZIGZAG = 7, PL_BAL_NECK_BANDS = 8, PL_BAL_CLUSTER = 9,
    PL_BAL_CROWN = 10, PL_BAL_FOX = 11, PL_BAL_MIRROR = 12, PL_BAL_MOON = 13, PL_BAL_FLOWER = 14,
    PL_BAL_ROCKET = 15, PL_BAL_LANTERN = 16, PL_BAL_PUMPKIN = 17, PL_BAL_FLAG = 18, PL_BAL_GHOST = 19,
    PL_BAL_JACK = 20,
};

// 1 when (u, v) of the normalised balloon square (-1..1 across and down)
// lies inside the silhouette of `type` at time t.
i32 bal_in(i32 type, f32 u, f32 v, f32 t);

// The two designs of a balloon slot on the given holiday.
void bal_pair(u32 phi, i32 holiday, i32 *a, i32 *b);

// Colour indices (0..11) of the two balloons; never equal.
void bal_colour_index(u32 phi, i32 *c1, i32 *c2);

// Main and accent colour of balloon i (0 first, 1 second) of `design`
// with colour index c (taken mod 12), on the given holiday at time t.
void bal_colours(i32 design, i32 c, i32 i, i32 holiday, f64 t, u32 *main, u32 *accent);

// Half-width b and grid height c of a balloon body at panel scale s;
// balloon i's heart beats on its own phase at time t.
void bal_size(i32 design, i32 s, i32 i, f64 t, i32 *b, i32 *c);

// 1 when the cell (n, j) of a balloon of half-width b is on the sliding
// glint at time t.
i32 bal_glint(i32 b, i32 n, i32 j, f64 t);

// One balloon of `design` (its body grid and knot, or the cluster's three
// small balloons) with its knot on row yk under column bx; i is 0 for the
// first balloon of the slot, 1 for the second; phi the slot mixer.
void draw_balloon(pl_world *W, i32 design, i32 s, i32 i, i32 bx, i32 yk, i32 c_index, u32 phi);
