// The deep lake's set pieces one by one, for the deep-feature layer and for
// tests that draw a piece at a chosen place and time.
#pragma once

#include "core/pl_sines.h"
#include "pl_engine.h"

// Deep feature kinds; consecutive 200-px cells cycle through wreck, clam,
// rocks, clam, wreck from a point fixed by the lake's seed.
enum pl_deep : i32 { PL_DEEP_WRECK = 0, PL_DEEP_CLAM = 1, PL_DEEP_ROCKS = 2 };

// The kind of deep cell c of the current lake.
pl_deep deep_kind(const pl_world *W, i64 c);
// How far the wreck sinks into the sand under d px of water.
i32 deep_wreck_sink(const pl_world *W, i32 d);
// The giant clam of a cell with key `key` (its hinge at column sx + 15, its
// hinge line on row b - 7) at clock tf; its cycle starts at hash01(key, 1).
void dv_clam(pl_world *W, u32 key, i32 sx, i32 b, f32 tf);
// The rock pile with its octopus, for a cell of raw hash hc (key hc * G).
void dv_rock_pile(pl_world *W, u32 hc, i32 sx, i32 b, f32 tf);

// The least product of a sun shaft cell's two sines that lights it in row j
// of a reach of D rows (92 in the deep lake, 34 in the shallow one): with a
// smaller product the cell's alpha is 0 (by the direct formula and by the
// shafts' tables alike), so the shafts leave it at once. 4 for a row that
// no product (within 1.001 in size) lights.
f32 shaft_least_lit(i32 D, i32 j);
