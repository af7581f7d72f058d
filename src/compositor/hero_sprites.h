// Sprites of the hero's rides that are drawn here: wings, the flying car,
// the rocket with its flames, the jet pack, the digger with its drill and the
// submarine. Letters are SP_PAL colours; "." is transparent.
//
// The rocket body and its flames share a 16 x 38 frame (flames from row 30);
// its porthole glass spans frame columns 4..11, rows 12..16. The digger body
// sits at row 1 of a 40 x 22 frame with its drill at (26, 6); its cab glass
// spans frame columns 6..13, rows 4..8. The submarine's tower window spans
// sprite columns 16..22, rows 6..9.
#pragma once

#include <cstdint>

#include "core/pl_draw.h"

PL_SPRITE(WING_UP,
          "WW.........",
          "WWW........",
          "GWWW.......",
          ".GWWW......",
          ".GWWWW.....",
          "..GWWWW....",
          "..GGWWWW...",
          "...GGWWWWY.",
          "....GGGWWYY",
          "......GGGYY");
PL_SPRITE(WING_MID,
          "...........",
          "...........",
          "...........",
          "WW.........",
          "WWWWW......",
          "GWWWWWWW...",
          ".GGWWWWWWY.",
          "..GGGWWWWYY",
          "....GGGGGYY",
          "...........");
PL_SPRITE(WING_DN,
          "...........",
          "...........",
          "...........",
          "...........",
          ".......WWYY",
          "....WWWWWYY",
          "..GWWWWWWY.",
          ".GWWWWWWG..",
          "GWWWWGGG...",
          "WWGG.......");
PL_SPRITE(CAR_BODY,
          "...................Ws",
          "..TT................Ws",
          "..TTT................Ws",
          "..TTTTTTTTTTTTTTTTTTTTTTWW",
          ".TTTTTTTTTTTTTTTTTTTTTTTTTTT",
          "TTTTTTTTTTTTTTTTTTTTTTTTTTTTy",
          "UUUUUUUUUUUUUUUUUUUUUUUUUUUUU",
          ".WWWWWWWWWWWWWWWWWWWWWWWWWWW");
PL_SPRITE(JET_PACK,
          "SSSSS",
          "SWWSZ",
          "SWWSZ",
          "SRRSZ",
          "SWWSZ",
          "SSSSS",
          ".ZZZ.");
PL_SPRITE(ROCKET_BODY,
          ".......RR.......",
          "......RLRD......",
          "......LRRD......",
          ".....RLRRRD.....",
          ".....LRRRRD.....",
          "....RLRRRRRD....",
          "....LRRRRRRD....",
          "...RLRRRRRRRD...",
          "..rrrrrrrrrrrr..",
          "..GWWWWWWWWWWG..",
          "..GWWWWWWWWWWG..",
          "..GNNNNNNNNNNG..",
          "..GNsbbbbbbbNG..",
          "..GNbbbbbbbbNG..",
          "..GNbbbbbbbbNG..",
          "..GNbbbbbbbbNG..",
          "..GNbbbbbbbsNG..",
          "..GNNNNNNNNNNG..",
          "..GWWWWWWWWWWG..",
          "..GWWWWWWWWWWG..",
          "..RRRRRRRRRRRR..",
          "..rrrrrrrrrrrr..",
          "..GWWWWWWWWWWG..",
          ".RGWWWWWWWWWWGR.",
          "RRGWWWWWWWWWWGRR",
          "RRGWWWWWWWWWWGRR",
          "RrGGGGGGGGGGGGrR",
          "Rr...ZZZZZZ...rR",
          "r...ZZZZZZZZ...r",
          "....ZZZZZZZZ....");
PL_SPRITE(ROCKET_FL0,
          "......ooooo.....",
          ".......oyyo.....",
          "........yy......");
PL_SPRITE(ROCKET_FL1,
          ".....oooooooo...",
          "......oyyyyo....",
          ".......oyyo.....",
          "........yy......",
          "........o.......");
PL_SPRITE(ROCKET_FL2,
          ".....oofooooo...",
          "......ofyyyyo...",
          ".......oyyyo....",
          ".......oyyo.....",
          "........yo......",
          "........o.......",
          "........f.......");
PL_SPRITE(DIG_BODY,
          "...kkkkkkkkkkkkkk..........",
          "...kSSSSSSSSSSSSk..........",
          "...kSSSSSSSSSSSSk..........",
          "...kSSbbbbbbbbSSk..........",
          "...kSSbBbbbbbbSSk..........",
          "...kSSbbbbbbbbSSk.....kkkkk",
          "...kSSbbbbbbbbSSk.....kSSSS",
          "...kSSbbbbbbBbSSk.....kSSSS",
          "..kkSSSSSSSSSSSSkkkkkkkSSSS",
          ".kEEEEEEEEEEEEEEEEEEyykSSSS",
          ".kEEEEEEEEEEEEEEEEEEyykSSSS",
          ".kFFFFFFFFFFFFFFFFFFFFkSSSS",
          ".kFFFFFFFFFFFFFFFFFFFFkSSSS",
          ".kkkkkkkkkkkkkkkkkkkkkkSSSS",
          "..ZZZZZZZZZZZZZZZZZZZZ.kkkk",
          ".ZAAZZAAZZAAZZAAZZAAZZZ....",
          ".ZAAZZAAZZAAZZAAZZAAZZZ....",
          "..ZZZZZZZZZZZZZZZZZZZZ.....",
          "...kkkkkkkkkkkkkkkkkk......");
PL_SPRITE(DIG_DRILL_A,
          "Skk",
          "SSWkk",
          "SSqqWkkk",
          "SSqqqSWSkk",
          "SqqqSSSqWqk",
          "SqqqSSSqqqWk",
          "qqqSSSqqqSk",
          "qqqSSSqqkk",
          "qqSSSkkk",
          "qqSkk",
          "qkk");
PL_SPRITE(DIG_DRILL_B,
          "Skk",
          "SWqkk",
          "qqqWSkkk",
          "qqqSSWqWkk",
          "qqSSSqqqSWk",
          "qqSSSqqqSSSk",
          "qSSSqqqSSSk",
          "qSSSqqqSkk",
          "SSSqqkkk",
          "SSSkk",
          "Skk");
PL_SPRITE(SUB_BODY,
          "....................SSS.................",
          "......................S.................",
          "......................S.................",
          ".............kkkkkkkkkSkk...............",
          ".............kYYYYYYYYYYYk..............",
          ".............kYNNNNNNNNNYk..............",
          ".............kYNbbbbbbbNYk..............",
          ".............kYNbbbbbbbNYk..............",
          ".............kYNbbbbbbbNYk..............",
          ".............kYNbbbbbbbNYk..............",
          "........kkkkkkoonnnnnnnnookkkkkkkk......",
          ".....kkkYYYYYYYYYYYYYYYYYYYYYYYYYYkkk...",
          "...kkYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYkk..",
          "..kYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYtk.",
          ".kYYWlYYYYWlYYYYWlYYYYWlYYYYYYYYYYYYYYtk",
          "kYYYllYYYYllYYYYllYYYYllYYYYYYYYYYYYYYYk",
          "kTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTk",
          ".kYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYk.",
          "..kkYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYkk..",
          "....kkkkYYYYYYYYYYYYYYYYYYYYYYYYkkkk....",
          "........kkkkkkkkkkkkkkkkkkkkkkkk........",
          "..............kkkkkkkk..................");

// Balloon envelope stripe colours (A, B), chosen by seed & 3.
constexpr u32 BALLOON_STRIPES[4][2] = {
    {0xE8442Au, 0xFFF3C2u}, {0x4FA6F5u, 0xFFFFFFu}, {0xA77BF0u, 0xFFD23Fu}, {0x2FC4B2u, 0xFFF3C2u}};

// blit_rot of sprite a (part at (ax, ay) of the fw x fh frame), then of
// sprite b (at (bx, by); none when null), both turned by dir about (px, py)
// landing on (dx, dy): the same pixels, from a stamp of the pair kept from
// frame to frame.
void hero_rot_pair(pl_world *W, const pl_sprite *a, i32 ax, i32 ay, const pl_sprite *b, i32 bx, i32 by, i32 fw,
                   i32 fh, f32 px, f32 py, i32 dx, i32 dy, i32 dir);

// blendc(p[2k], c, a[k]) for k < n, every alpha below 255: the lit cells
// of one parity along a dithered row (the glows and cones), four at a
// time; the words between are stored as they were. Reads a[0 .. n + 3)
// and touches words p[0 .. room) only, room >= 2n - 1.
void hero_blend_lit(u32 *p, const uint8_t *a, i32 n, i32 room, u32 c);

// The dithered cone of light ahead of a diver or a submarine: rows cy + j
// for j in -10..10, columns x0 + l for l in 0..len, every cell with j + l
// even and 4|j| <= l + 6 blended with c at alpha (i32)(peak * (1 - l/len)).
// The alphas depend only on len (1..63) and peak (0..254), fixed for each
// caller: worked out once into a hero_cone.
struct hero_cone {
    i32 len;
    uint8_t fade[2][36];  // fade[l & 1][l >> 1], padded for four-cell reads
};
hero_cone hero_cone_make(i32 len, f32 peak);
void hero_light_cone(pl_world *W, i32 x0, i32 cy, const hero_cone &T, u32 c);

// The swimmer's glow about (x0 + 15, cy): rows -15..15, each cell (j, i)
// with (i + j) even and q = i*i + j*j <= 225 blended with 0xBFEFFF at alpha
// (i32)(gs * (1 - q/225)) where that is at least one (gs from 0 to 254).
void hero_swim_glow(pl_world *W, i32 x0, i32 cy, f32 gs);

// blit(W, spr, x, y, 0): the same pixels, from a stamp of the sprite kept
// from frame to frame (its painted runs copied four cells at a time).
void hero_blit_kept(pl_world *W, const pl_sprite *spr, i32 x, i32 y);

// The deep swimmer's tank, drawn before its fins and figure, and the mask
// with its glass and snorkel (deep or shallow), drawn over the figure; sx
// is the hero's column and top the figure's first row.
void hero_diver_tank(pl_world *W, i32 sx, i32 top);
void hero_diver_mask(pl_world *W, i32 sx, i32 top, bool deep);
