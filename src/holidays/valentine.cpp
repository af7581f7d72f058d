// Valentine's Day: rose bushes, hearts on posts, heart balloons and gift
// boxes with a rose, and the filled heart they share.
#include <algorithm>
#include <cmath>

#include "holidays/pl_hol.h"

namespace {

enum hp_val : i32 { HP_VAL_ROSES = 0, HP_VAL_HEART_POST = 1, HP_VAL_BALLOONS = 2, HP_VAL_GIFT = 3 };

constexpr u32 LEAF = 0x2F8A3Au, LEAF_HI = 0x4CB05Au;

i32 val_pick(f32 u) {
    if (u < 0.30f) return HP_VAL_ROSES;
    if (u < 0.54f) return HP_VAL_HEART_POST;
    if (u < 0.76f) return HP_VAL_BALLOONS;
    return HP_VAL_GIFT;
}

namespace hol_rose_bush_t {
constexpr u32 RC[3] = {0xE8203Fu, 0xFF4D7Au, 0xFFB0CCu};
}

void hol_rose_bush(pl_world *W, const hol_slot *s) {
    const i32 sx = s->sx, g = s->g;
    R(W, sx - 7, g - 6, 15, 6, LEAF);
    R(W, sx - 5, g - 9, 11, 3, LEAF);
    R(W, sx - 7, g - 6, 15, 1, LEAF_HI);
    for (i32 n = 0; n < 7; n++) {
        const u32 rk = cell_hash(s->slot_key, n + 30);
        const i32 rx = sx - 6 + (i32)(12.0f * hash01(rk, 0));
        const i32 ry = g - 9 + (i32)(7.0f * hash01(rk, 1));
        const u32 c = hol_rose_bush_t::RC[n % 3];
        R(W, rx, ry, 3, 3, c);
        pset(W, rx + 1, ry + 1, mulc(c, 0.7f));
        pset(W, rx, ry, lerpc(c, 0xFFFFFFu, 0.35f));
    }
}

}  // namespace

void hol_heart(pl_world *W, i32 cx, i32 cy, u32 colour, f32 s) {
    // A size that is not positive has no heart; one above 64 is held
    // there, so the box stays bounded.
    if (!(s > 0.0f)) return;
    if (s > 64.0f) s = 64.0f;
    const i32 R_ = (i32)std::ceil(1.3f * s);
    const u32 light = lerpc(colour, 0xFFFFFFu, 0.3f);
    const u32 shade = mulc(colour, 0.82f);
    const i32 half = (R_ + 1) / 2;
    // Only the offsets whose pixel lies on the canvas; X^2 depends on the
    // column alone and is worked out once per column, Y^2 and Y^3 once per
    // row, the same float expressions the curve takes cell by cell.
    constexpr i32 NMAX = 2 * 84 + 3;  // R_ is at most ceil(1.3 * 64) = 84
    const i64 ry = (i64)cy + W->cam_dy;
    const i32 i0 = (i32)std::max<i64>(-R_ - 1, -(i64)cx), i1 = (i32)std::min<i64>(R_ + 1, (i64)W->w - 1 - cx);
    const i32 k0 = (i32)std::max<i64>(-R_ - 1, -ry), k1 = (i32)std::min<i64>(R_ + 1, (i64)W->h - 1 - ry);
    if (i0 > i1 || k0 > k1) return;
    f32 X2[NMAX];
    for (i32 i = i0; i <= i1; i++) {
        const f32 X = (f32)i / s;
        X2[i - i0] = X * X;
    }
    for (i32 k = k0; k <= k1; k++) {
        const f32 Y = -((f32)k + 0.15f * s) / s;
        const f32 Y2 = Y * Y, Y3 = Y * Y * Y;
        for (i32 i = i0; i <= i1; i++) {
            const f32 x2 = X2[i - i0];
            const f32 q = x2 + Y2 - 1.0f;
            if (q * q * q - x2 * Y3 > 0.0f) continue;
            u32 c = colour;
            if (k < 0 && i < -half)
                c = light;
            else if (i > half)
                c = shade;
            pset(W, cx + i, cy + k, c);
        }
    }
}

void hol_props_valentine(pl_world *W, const hol_slot *s) {
    const i32 sx = s->sx, g = s->g;
    const f32 t = (f32)W->t;
    switch (val_pick(s->u)) {
        case HP_VAL_ROSES: hol_rose_bush(W, s); break;
        case HP_VAL_HEART_POST:
            R(W, sx - 1, g - 12, 3, 12, 0x6B3E1Fu);
            R(W, sx - 1, g - 12, 1, 12, 0x8A5A2Bu);
            hol_heart(W, sx, g - 24, hash01(s->slot_key, 5) < 0.5f ? 0xFF4D7Au : 0xE8203Fu, 9.0f);
            if (std::sin(2.5f * t + (f32)(s->slot_key & 15u)) > 0.8f) pset(W, sx - 4, g - 28, 0xFFFFFFu);
            break;
        case HP_VAL_BALLOONS:
            R(W, sx, g - 8, 1, 8, 0x8A5A2Bu);
            for (i32 b = 0; b < 2; b++) {
                const i32 bx = -7 + (i32)std::floor(1.5f * std::sin(0.9f * t + 2.0f * (f32)b)) + 14 * b;
                const i32 by = g - 26 + (i32)std::floor(1.2f * std::sin(1.2f * t + (f32)b)) - 5 * b;
                hol_line(W, sx, g - 8, sx + bx, by + 6, 0x7A5A6Au);
                hol_heart(W, sx + bx, by, b == 0 ? 0xE8203Fu : 0xFF4D7Au, 6.0f);
            }
            break;
        default:  // HP_VAL_GIFT
            hol_gift(W, sx - 7, g, 13, 7, 0xC42A4Au, 0xFFD23Fu);
            R(W, sx + 5, g - 12, 1, 6, LEAF);
            R(W, sx + 4, g - 15, 3, 3, 0xE8203Fu);
            pset(W, sx + 5, g - 14, 0xA01028u);
            break;
    }
}
