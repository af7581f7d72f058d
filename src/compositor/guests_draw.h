// Shared by the guest painters: the screen anchor of a guest and the lake
// creatures' entry.
#pragma once

#include <cmath>

#include "core/pl_core.h"

// Anchors are held within +-2^24 of the canvas origin: every shape reaches
// less than 100 px from its anchor, so a guest that far off draws nothing
// either way, and the offsets added to it can never overflow.
constexpr i64 PL_GUEST_REACH = 1 << 24;

inline i32 guest_anchor(i64 v) {
    return (i32)(v < -PL_GUEST_REACH ? -PL_GUEST_REACH : (v > PL_GUEST_REACH ? PL_GUEST_REACH : v));
}

// Screen column of a guest: floor(x) - cam. A camera column given as the
// 32-bit wrap of the world's own (as the frame passes it beyond 2^31) is
// taken as the world's 64-bit column.
inline i32 guest_sx(const pl_world *W, const pl_guest *g, i32 cam) {
    // Columns beyond +-2^62 (only a position without a number gets there)
    // are held there, so the difference cannot overflow.
    constexpr i64 LIM = (i64)1 << 62;
    auto held = [](i64 v) { return v < -LIM ? -LIM : (v > LIM ? LIM : v); };
    const i64 wc = wcol(W->cam_x);
    const i64 c = (i32)wc == cam ? held(wc) : (i64)cam;
    return guest_anchor(held(wcol(g->x)) - c);
}

// Base row of a guest: floorf(y).
inline i32 guest_row(const pl_guest *g) { return guest_anchor(sat_i64(std::floor(g->y))); }

// Lake creatures, kinds 18 to 24, at screen column sx and base row row.
void draw_lake_guest(pl_world *W, const pl_guest *g, i32 sx, i32 row);
