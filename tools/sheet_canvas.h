// A scratch world for the sheet pages: a canvas of w x h filled with one
// colour, its ground row at 76 % of the height, everything else zero; and
// the writing of a page.
#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include "pl_engine.h"
#include "png_out.h"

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

// Writes a page of w x h pixels as out, each pixel a scale x scale block.
// Returns the tool's status: 0; 2 when the scale makes the picture too
// large, a refusal of the scale like that of any argument; 1 when the file
// cannot be written; each failure with one line on stderr.
inline int sheet_write(const char *out, const u32 *px, i32 w, i32 h, int scale) {
    int why = 0;
    if (pl_write_png(out, px, w, h, scale, &why)) return 0;
    if (why == PL_PNG_TOO_LARGE) {
        std::fprintf(stderr, "pellowyn-sheet: scale %d makes the picture %lldx%lld, over 65535 pixels a side (see --help)\n",
                     scale, (long long)w * scale, (long long)h * scale);
        return 2;
    }
    std::fprintf(stderr, "pellowyn-sheet: cannot write %s: %s\n", out, pl_png_why(why));
    return 1;
}
