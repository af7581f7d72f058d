// Veterans Day: a tall waving flag, three small flags, poppies and pennant
// bunting, and the striped flag on a pole they share.
#include <cmath>

#include "holidays/pl_hol.h"

namespace {

// Each value is a prop kind that hol_props_veterans draws for a slot; the numbers match the
// branches of vet_pick.
enum hp_vet : i32 { HP_VET_FLAG = 0, HP_VET_FLAGS = 1, HP_VET_POPPIES = 2, HP_VET_BUNTING = 3 };

constexpr u32 FLAG_RED = 0xD6283Au, NAVY = 0x23408Eu, WHITE = 0xFFFFFFu;

i32 vet_pick(f32 u) {
    if (u < 0.34f) return HP_VET_FLAG;
    if (u < 0.58f) return HP_VET_FLAGS;
    if (u < 0.82f) return HP_VET_POPPIES;
    return HP_VET_BUNTING;
}

// Five stems four columns apart centred on sx, each with its own hash so the heights differ; a red
// head with one lit corner and two dark pixels sits above each stem.
void poppies(pl_world *W, const hol_slot *s) {
    const i32 g = s->g;
    for (i32 K = -2; K <= 2; K++) {
        const i32 c = s->sx + 4 * K;
        const u32 pk = cell_hash(s->slot_key, K + 9);
        // Stem height is 5 plus a hashed share of 5, so taller stems lift their heads higher.
        const i32 hs = 5 + (i32)(5.0f * hash01(pk, 3));
        R(W, c, g - hs, 1, hs, 0x3A8A3Au);
        pset(W, c + 1, g - hs / 2, 0x3A8A3Au);
        R(W, c - 2, g - hs - 3, 5, 4, 0xE02020u);
        R(W, c - 1, g - hs - 4, 3, 1, 0xE02020u);
        pset(W, c - 2, g - hs - 3, 0xFF5A4Au);
        pset(W, c, g - hs - 2, 0x1A1010u);
        pset(W, c - 1, g - hs - 1, 0x1A1010u);
    }
}

// The bunting rope's sag at m = 0..19: (int)(4 sin(m / 19 * 3.1416)) in
// single precision, fixed for every frame.
constexpr i32 BUNTING_SAG[20] = {0, 0, 1, 1, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 1, 1, 0, 0};

// Two posts 40 columns apart, a rope point every second column, and a pennant hanging from every
// even point.
void bunting(pl_world *W, i32 sx, i32 g) {
    R(W, sx - 20, g - 20, 2, 20, 0x6B3E1Fu);
    R(W, sx + 20, g - 20, 2, 20, 0x6B3E1Fu);
    constexpr u32 PC[3] = {FLAG_RED, WHITE, NAVY};
    for (i32 m = 0; m < 20; m++) {
        const i32 c = sx - 19 + 2 * m;
        const i32 d = BUNTING_SAG[m];
        pset(W, c, g - 19 + d, 0x4A3A2Au);
        if (m & 1) continue;
        // Only even m reach here, so the pennant colours cycle red (m=0), navy (m=2), white (m=4),
        // then red again.
        const u32 col = PC[m % 3];
        R(W, c - 1, g - 18 + d, 3, 2, col);
        pset(W, c, g - 16 + d, col);
    }
}

}  // namespace

void hol_flag(pl_world *W, i32 x, i32 ybot, i32 phase, i32 pole_h, i32 len) {
    const i32 top = ybot - pole_h;
    R(W, x, top, 2, pole_h, 0xE8E8F0u);
    R(W, x, top, 1, pole_h, WHITE);
    pset(W, x, top - 2, 0xFFD23Fu);
    R(W, x - 1, top - 1, 3, 1, 0xFFD23Fu);
    pset(W, x, top, 0xFFD23Fu);

    // Only the cloth columns that can reach the canvas.
    const i32 canton = (2 * len) / 5, half = len / 2;
    const f32 t = (f32)W->t;
    // Cloth column i lands at x + 2 + i; i0 and i1 keep only columns 0..len-1 whose pixel lies on
    // the canvas width.
    i32 i0 = -(x + 2), i1 = W->w - 1 - (x + 2);
    if (i0 < 0) i0 = 0;
    if (i1 > len - 1) i1 = len - 1;
    for (i32 i = i0; i <= i1; i++) {
        // The wave is scaled by i / len, so column 0 next to the pole never moves and the free end
        // swings the most.
        const f32 wave = 1.3f * std::sin(0.45f * (f32)i - 4.5f * t + (f32)phase) * ((f32)i / (f32)len);
        const i32 vi = (i32)std::floor(wave + 0.5f);
        for (i32 j = 1; j <= 13; j++) {
            u32 c;
            // The canton covers columns below 2/5 of len and rows 1..7; stars go on odd rows from
            // 3 down, at even columns other than 0. For len 21 the canton is 8 columns wide.
            if (i < canton && j <= 7)
                c = ((j & 1) && j >= 3 && (i & 1) == 0 && i != 0) ? WHITE : NAVY;
            else
                c = (j & 1) ? FLAG_RED : WHITE;
            // Columns past the middle are tinted slightly toward dark blue.
            if (i > half) c = lerpc(c, 0x203060u, 0.1f);
            pset(W, x + 2 + i, top + vi + j, c);
        }
    }
}

void hol_props_veterans(pl_world *W, const hol_slot *s) {
    const i32 sx = s->sx, g = s->g;
    switch (vet_pick(s->u)) {
        // s->var offsets the wave phase; the three small flags take var-1, var and var+1 so they
        // do not move in step.
        case HP_VET_FLAG: hol_flag(W, sx, g, s->var, 40, 21); break;
        case HP_VET_FLAGS:
            hol_flag(W, sx - 9, g, s->var - 1, 12, 8);
            hol_flag(W, sx, g, s->var, 12, 8);
            hol_flag(W, sx + 9, g, s->var + 1, 12, 8);
            break;
        case HP_VET_POPPIES: poppies(W, s); break;
        default: bunting(W, sx, g); break;
    }
}
