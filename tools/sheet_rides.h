// pellowyn-sheet's "rides" page: the eleven road vehicles and the six boats
// with the hero aboard, each alone in a cell, by day on the upper three rows
// and at night (lamps, lit windows and headlight beams) on the lower three.
#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include "sheet_canvas.h"
#include "core/pl_draw.h"
#include "rides/pl_rides_int.h"

namespace sheet_rides {

constexpr i32 SW = 6 * 112, SH = 6 * 66, CW = 112, CH = 66;

inline int page(const char *out, int scale) {
    static const char *const NAME[17] = {"BICYCLE", "MOTORBIKE", "ROADSTER", "ELECTRIC CAR", "PICKUP", "FORKLIFT",
                                         "SEMI",    "BUS",       "SKATEBOARD", "SCOOTER",   "JEEP",   "SAILBOAT",
                                         "TUG",     "JET SKI",   "SPEEDBOAT",  "DUCK",      "SHIP"};
    sheet_canvas C(SW, SH, 0x181820u);
    pl_world *W = C.W;
    std::vector<u32> &px = C.px;
    W->seed = 20261216u;
    W->lake_seed = 0x5EEDu;
    W->t = 4.75;
    W->speed = 6.0f;  // below every jolt and dip, the skateboard on the ground
    W->hero_x = 1234.5;
    // A level road zone around the page, so the jeep stands on its cell's ground row.
    W->road_on = 1;
    W->road_x0 = -100000.0;
    W->road_x1 = 100000.0;
    W->road_h = 0;
    for (i32 night = 0; night < 2; night++)
        for (i32 r = 0; r < 17; r++) {
            const i32 cell = night * 18 + r, x0 = (cell % 6) * CW, y0 = (cell / 6) * CH;
            const i32 sy = y0 + 58, sx = x0 + CW / 2;
            const bool boat = r >= 11;
            R(W, x0, y0, CW - 2, CH - 2, night ? 0x141C38u : 0x8CC8F0u);
            R(W, x0, sy, CW - 2, CH - 2 - 58, boat ? (night ? 0x1C3A66u : 0x3F86C8u) : (night ? 0x3A3A44u : 0x6A6A74u));
            text35(W, x0 + 2, y0 + 2, NAME[r], 1, night ? 0xE0E0E0u : 0x202030u);
            W->pal[PW_SKY_MID] = night ? 0x000000u : 0xFFFFFFu;
            W->ground_y = sy;
            if (!boat) {
                W->mode = PL_MODE_VEHICLE;
                W->veh = r;
                W->mstate = 1;
                draw_h_road(W, sx, sy, 0);
            } else {
                W->mode = PL_MODE_BOAT;
                W->boat = r - 11;
                W->mstate = PL_BOATING_SAIL;
                if (r == 11) draw_h_boat(W, sx, sy, 0);
                else draw_h_vessel(W, sx, sy, 0);
            }
        }
    return sheet_write(out, px.data(), SW, SH, scale);
}

}  // namespace sheet_rides
