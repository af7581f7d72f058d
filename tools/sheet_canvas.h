// A scratch world for the sheet pages: a canvas of w x h filled with one
// colour, its ground row at 76 % of the height, everything else zero.
#pragma once

#include <memory>
#include <vector>

#include "pl_engine.h"

struct sheet_canvas {
    std::vector<u32> px;
    std::unique_ptr<pl_world> world;
    pl_world *W;
    sheet_canvas(i32 w, i32 h, u32 bg) : px((size_t)w * (size_t)h, bg), world(std::make_unique<pl_world>()) {
        W = world.get();
        W->w = w;
        W->h = h;
        W->ground_y = (i32)(0.76f * (f32)h);
        W->px = px.data();
    }
};
