// pellowyn-sheet's "late-holidays" page: every Christmas, Thanksgiving and
// Halloween prop and scene, facing right on one row and left on the next,
// and below them the shared props (jack-o'-lanterns of every radius,
// pumpkins, ghosts opaque and at the sky overlay's alpha, the three
// gravestones and the gift box).
#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include "sheet_canvas.h"
#include "core/pl_draw.h"
#include "holidays/pl_hol.h"

namespace sheet_late {

constexpr i32 SW = 600, SH = 456, CW = 54, RH = 56;
constexpr u32 SKY = 0x2E3A58u, GROUND = 0x3A5A2Au;

// A cell: sky above row g, ground from g down, and a slot anchored at its middle.
inline hol_slot cell(pl_world *W, i32 col, i32 row_y, i32 holiday, f32 u, i32 dir, i32 k) {
    const i32 x0 = 4 + col * CW, g = row_y + 46;
    R(W, x0, row_y, CW - 2, 46, SKY);
    R(W, x0, g, CW - 2, RH - 48, GROUND);
    hol_slot s{};
    s.k = k;
    s.mix = salt_key(W->seed, ((u32)holiday * PL_G) ^ 0x401D4u);
    s.slot_key = cell_hash(s.mix, k);
    s.sx = x0 + CW / 2 - 4;
    s.x = s.sx;
    s.g = g;
    s.u = u;
    s.dir = dir;
    s.var = 0;
    return s;
}

inline int page(const char *out, int scale) {
    sheet_canvas C(SW, SH, 0x181820u);
    pl_world *W = C.W;
    std::vector<u32> &px = C.px;
    W->seed = 20261216u;
    W->t = 0.3;

    // The middle of each band picks every prop once.
    const f32 XU[6] = {0.15f, 0.39f, 0.54f, 0.66f, 0.81f, 0.95f};
    const f32 TU[6] = {0.12f, 0.35f, 0.55f, 0.70f, 0.83f, 0.95f};
    const f32 HU[11] = {0.06f, 0.16f, 0.245f, 0.33f, 0.415f, 0.505f, 0.60f, 0.69f, 0.77f, 0.85f, 0.95f};
    i32 y = 2;
    for (i32 f = 0; f < 3; f++) {
        const char *name[3] = {"CHRISTMAS", "THANKSGIVING", "HALLOWEEN"};
        for (i32 side = 0; side < 2; side++) {
            text35(W, 4, y, name[f], 1, 0xE0E0E0u);
            text35(W, 64, y, side ? "LEFT" : "RIGHT", 1, 0xA0A0A0u);
            const i32 n = f == 2 ? 11 : 6;
            for (i32 i = 0; i < n; i++) {
                const i32 dir = side ? -1 : 1;
                if (f == 0) {
                    const hol_slot s = cell(W, i, y + 6, PL_HOL_XMAS, XU[i], dir, 8 + side);
                    hol_props_xmas(W, &s);
                } else if (f == 1) {
                    const hol_slot s = cell(W, i, y + 6, PL_HOL_THANKSGIVING, TU[i], dir, 8 + side);
                    hol_props_thanksgiving(W, &s);
                } else {
                    const hol_slot s = cell(W, i, y + 6, PL_HOL_HALLOWEEN, HU[i], dir, 8 + side);
                    hol_props_halloween(W, &s);
                }
            }
            y += RH + 6;
        }
    }
    // Shared props.
    text35(W, 4, y, "SHARED", 1, 0xE0E0E0u);
    R(W, 4, y + 6, SW - 8, 46, SKY);
    R(W, 4, y + 52, SW - 8, 8, GROUND);
    const i32 g = y + 52;
    i32 x = 16;
    for (i32 r = 3; r <= 7; r++, x += 2 * r + 10) hol_jack(W, x + r, g, r, r);
    for (i32 r = 3; r <= 6; r++, x += 2 * r + 10) hol_pumpkin(W, x + r, g, r);
    for (i32 s = 0; s < 2; s++, x += 22) hol_ghost(W, x + 6, g - 20, 0, 255, s);
    for (i32 s = 0; s < 2; s++, x += 22) hol_ghost(W, x + 6, g - 20, 0, 120, s);
    for (i32 st = 0; st < 3; st++, x += 20) hol_tomb(W, x + 6, g, st);
    hol_gift(W, x, g, 9, 7, 0xD42A2Au, 0xFFD23Fu);
    hol_gift(W, x + 12, g, 13, 7, 0xE8302Au, 0xFFFFFFu);

    return sheet_write(out, px.data(), SW, SH, scale);
}

}  // namespace sheet_late
