// Backdrop internals shared by the painters of this folder, their tests and
// the contact-sheet tool: the skyline's styles and ridge profile, the
// background house, the monument drawer with its shapes, and the plaques.
#pragma once

#include <cmath>

#include "core/pl_draw.h"
#include "pl_backdrop.h"

// ---- Skylines ----------------------------------------------------------------

enum bg_layer_id : i32 { BG_LAYER_FAR = 0, BG_LAYER_MID = 1, BG_LAYER_NEAR = 2 };

enum bg_style : i32 {
    BG_HILLS = 0,
    BG_MEADOW = 1,
    BG_FOREST = 2,
    BG_CITY = 3,
    BG_SUBURB = 4,
    BG_FARM = 5,
    BG_MESA = 6,
};

enum bg_roof : i32 {
    BG_ROOF_FLAT = 0,
    BG_ROOF_MAST = 1,
    BG_ROOF_SETBACK = 2,
    BG_ROOF_BOXES = 3,
    BG_ROOF_SLANT = 4,
};

enum bg_farm_kind : i32 { BG_FARM_BARN = 0, BG_FARM_TURBINE = 1, BG_FARM_HOUSE = 2 };

// Style order walked by the segment index.
namespace bg_style_seg_t {
constexpr i32 PERM[7] = {0, 3, 2, 4, 1, 6, 5};
}
// Ridge height factor by style.
constexpr f32 BG_HF[7] = {1.0f, 1.0f, 0.52f, 0.30f, 0.36f, 0.50f, 0.82f};
// Field-strip colours.
namespace draw_bg_layer_t {
constexpr u32 PCH[4] = {0xD8C060u, 0x6FB050u, 0x9A7A4Au, 0xA8D060u};
}
// Background house walls and roofs.
namespace bg_house_t {
constexpr u32 WALL[6] = {0xF2E6C8u, 0xBFD9ECu, 0xF4D78Au, 0xFFFFFFu, 0xF0B39Au, 0xC8E0B8u};
constexpr u32 ROOF[6] = {0xA0472Eu, 0x6B4A3Au, 0x4A5A78u, 0xB8452Eu, 0x3F6A66u, 0x7A3A4Au};
}  // namespace bg_house_t

namespace bg_forest {
constexpr i32 CELL[3] = {5, 7, 9};
constexpr f32 HMIN[3] = {9.0f, 13.0f, 17.0f};
constexpr f32 HMAX[3] = {16.0f, 24.0f, 32.0f};
}  // namespace bg_forest
namespace bg_suburb {
constexpr i32 CELL[3] = {20, 32, 44};
constexpr i32 BWL[3] = {8, 14, 20};
constexpr i32 BWH[3] = {11, 20, 28};
}  // namespace bg_suburb
namespace bg_city {
constexpr i32 CELL[3] = {8, 11, 14};
constexpr f32 HMIN[3] = {14.0f, 20.0f, 16.0f};
constexpr f32 HMAX[3] = {40.0f, 60.0f, 38.0f};
constexpr u32 LC[3] = {0xFFE9A0u, 0xFFD36Au, 0xFFF6D6u};
}  // namespace bg_city
namespace bg_farm {
constexpr i32 CELL[3] = {56, 72, 64};
}

// The three skyline layers: ridge heights lo..hi px on a canvas 180 rows
// high (scaled by s = h / 180), and the parallax of each.
constexpr f32 BG_LO[3] = {26.0f, 16.0f, 8.0f};
constexpr f32 BG_HI[3] = {72.0f, 46.0f, 26.0f};
constexpr f64 BG_PARALLAX[3] = {0.10, 0.26, 0.46};
inline i32 bg_layer_lo(f32 s, i32 layer) { return (i32)(BG_LO[layer] * s); }
inline i32 bg_layer_hi(f32 s, i32 layer) { return (i32)(BG_HI[layer] * s); }

// Snow caps lie on the far layer's hills while the palette's snow amount
// is above this (the ridge fill tests it, the kept pictures key on it).
constexpr f32 BG_SNOW_CAPS = 0.5f;

// Segment length of a layer with the given parallax: max(60, (int)(p * 1500)).
i32 bg_seg_len(f64 parallax);

// Style 0..6 of skyline segment seg (the same on every layer).
i32 bg_style_seg(const pl_world *W, i32 seg);

// Ridge height of one style at layer x, an even number of px.
i32 bg_style_height(const pl_world *W, i64 x, i32 layer, i32 lo, i32 hi, i32 style);

// Ridge height at layer x, blending the segment's style into its neighbour
// near the segment's ends; an even number of px.
i32 bg_height(const pl_world *W, i64 x, i32 layer, i32 lo, i32 hi, i32 len);

// bg_height of the n columns x0 .. x0 + n - 1 into out, walking them left
// to right so that neighbours share their lattice cells and segment.
void bg_height_run(const pl_world *W, i64 x0, i32 n, i32 layer, i32 lo, i32 hi, i32 len, i32 *out);

// Whether draw_bg_layer keeps each layer's picture between frames (on by
// default); off, every layer is painted whole each time. For comparing the
// two in tests.
void bg_kept_use(bool on);

// The kept pictures' whole ring blocks are copied eight columns an
// instruction on a processor with AVX2, four otherwise.
// bg_kept_copy_narrow(true) makes them take the four-column path
// everywhere, so that a test can compare the two; it returns the setting it
// replaces.
bool bg_kept_copy_narrow(bool on);

// How many times a layer was copied from its kept picture so far (for
// tests that must know the kept pictures served).
i64 bg_kept_copies();

// The rows above a layer's highest ridge (on a canvas 180 rows high) from
// which a new piece of a kept picture is painted first; a piece reaching
// them is painted again whole. Negative: the default, above the tallest
// item. For tests that make every tall item take the second painting.
void bg_kept_item_rows(i32 rows);

// Roof height of a background house of the given width: 2W / 5, or three
// rows when that is below four.
inline i32 bg_roof(i32 width) {
    const i32 r = (2 * width) / 5;
    return r < 4 ? 3 : r;
}

// One background house: left wall at screen column x, standing on row base.
void bg_house(pl_world *W, i32 x, i32 base, i32 width, i32 wall, i32 roof, f32 nk, u32 variant, i32 layer,
              u32 colour);

// Pieces of the skyline items, drawn at screen column sx on ridge row top:
// a conifer of height T px in leaf colour L; a barn with its silo; a wind
// turbine whose blades turn with the time t from a phase set by its plot.
// s is the skyline scale h / 180, nk the night factor, col the layer colour.
void bg_conifer(pl_world *W, i32 sx, i32 top, f32 T, u32 L);
// A tree crown of radius R centred on (cx, cy): the cells with
// dx^2 + dy^2 <= R^2 + R/2; lit where dx + dy < -(R/2), else shade (when
// given) where dx > R/3, else base.
void bg_crown(pl_world *W, i32 cx, i32 cy, i32 R, u32 base, u32 lit, const u32 *shade);
void bg_barn(pl_world *W, i32 sx, i32 top, i32 layer, f32 s, f32 nk, u32 col);
void bg_turbine(pl_world *W, i32 sx, i32 top, i32 layer, f32 s, f32 nk, u32 col, f64 t, i64 plot);

// ---- Landmarks -----------------------------------------------------------------

enum lm_type : i32 {
    LM_PISA = 0,
    LM_GIZA = 1,
    LM_LAS_VEGAS = 2,
    LM_SEATTLE = 3,
    LM_PARIS = 4,
    LM_NEW_YORK = 5,
    LM_LONDON = 6,
    LM_AGRA = 7,
    LM_WILTSHIRE = 8,
    LM_ST_LOUIS = 9,
};

enum lm_pass : i32 { LM_PASS_MONUMENT = 0, LM_PASS_PLAQUE = 1 };

extern const char *const LM_NAME[10];

// One monument with its anchor column x on base row y; types outside 0..9
// draw the standing stones. facing is +1 (right) or -1 (left).
void lm_draw(pl_world *W, i32 type, i32 x, i32 y, i32 facing);

// The wooden name board of a monument type, centred on column cx, its posts
// standing on row base. Types outside 0..9 name the standing stones.
void lm_plaque(pl_world *W, i32 type, i32 cx, i32 base);

// Stepped pyramid: rows base_y up to base_y - height + 1, lit face left of a
// quarter of the half-width right of cx, shade beyond.
void lm_tri(pl_world *W, i32 cx, i32 base_y, i32 width, i32 height, u32 lit, u32 shade);

// The five standing stones with lintels and fallen stones.
void lm_stone(pl_world *W, i32 x, i32 y);

namespace lm_stone_t {
constexpr i32 X[5] = {-34, -17, 0, 17, 34};
}

// The monument families, each in its own file.
void lm_pisa(pl_world *W, i32 x, i32 y, i32 facing);
void lm_giza(pl_world *W, i32 x, i32 y, i32 facing);
void lm_las_vegas(pl_world *W, i32 x, i32 y);
void lm_seattle(pl_world *W, i32 x, i32 y);
void lm_paris(pl_world *W, i32 x, i32 y);
void lm_new_york(pl_world *W, i32 x, i32 y, i32 facing);
void lm_london(pl_world *W, i32 x, i32 y, i32 facing);
void lm_agra(pl_world *W, i32 x, i32 y);
void lm_st_louis(pl_world *W, i32 x, i32 y, i32 facing);

// Shared monument strokes: an inclusive rectangle of anchor offsets
// (columns x0..x1 right of x, rows y0..y1 below y), and the pixel test of a
// filled ellipse over the offset ranges i0..i1, j0..j1 from (cx, cy).
inline void lm_box(pl_world *W, i32 x0, i32 x1, i32 y0, i32 y1, u32 c) {
    R(W, x0, y0, x1 - x0 + 1, y1 - y0 + 1, c);
}
void lm_ellipse(pl_world *W, i32 cx, i32 cy, f32 A, f32 B, i32 i0, i32 i1, i32 j0, i32 j1, u32 c);

// Whether floor(v) + add is odd, for the blinking lights: v is a multiple
// of the clock in single precision, which may be far beyond the integer
// range on a long run (every such value is even).
inline bool lm_odd(f32 v, i64 add) { return (((uint64_t)sat_i64(std::floor((f64)v)) + (uint64_t)add) & 1u) != 0; }
