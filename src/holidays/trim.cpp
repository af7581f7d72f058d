// Panel trim: the holiday's small decoration around a panel board on a
// sign or under balloons, always outside the board; and the micro heart
// that the trim and the Valentine's Day overlay share.
#include <cmath>

#include "holidays/pl_hol.h"

namespace {

constexpr u32 HOLLY = 0x1E8A3Au;

// The first multiple of step that is at least max(lo, 0).
inline i64 first_step(i64 lo, i64 step) {
    if (lo <= 0) return 0;
    return (lo + step - 1) / step * step;
}

}  // namespace

void hol_micro_heart(pl_world *W, i32 x, i32 y, u32 colour, i32 big) {
    if (big) {
        R(W, x, y, 2, 2, colour);
        R(W, x + 3, y, 2, 2, colour);
        R(W, x, y + 1, 5, 2, colour);
        R(W, x + 1, y + 3, 3, 1, colour);
        pset(W, x + 2, y + 4, colour);
        pset(W, x + 1, y, lerpc(colour, 0xFFFFFFu, 0.5f));
    } else {
        pset(W, x, y, colour);
        pset(W, x + 2, y, colour);
        R(W, x, y + 1, 3, 1, colour);
        pset(W, x + 1, y + 2, colour);
    }
}

void hol_decorate_sign(pl_world *W, i32 x, i32 y, i32 w, i32 h) {
    const f32 t = (f32)W->t;
    // The strings along the top edge walk only the stretch that can reach
    // the canvas: from a few columns left of it to its right edge.
    const i64 X = x, lo = -X - 8, hi = (i64)W->w + 8 - X;
    switch (W->holiday) {
        case PL_HOL_XMAS_EVE:
        case PL_HOL_XMAS: {
            const i64 n = sat_i64(2.0f * t);
            for (i64 off = first_step(lo, 5); off - 4 < w && off < hi; off += 5) {
                pset(W, (i32)(X + off - 2), y - 3, FW_COL[(n + (off - 2) / 5) % 5]);
                pset(W, (i32)(X + off), y - 4, HOLLY);
            }
            R(W, x - 3, y - 3, 3, 2, HOLLY);
            R(W, x + w, y - 3, 3, 2, HOLLY);
            pset(W, x - 2, y - 4, 0xE8302Au);
            pset(W, x + w + 1, y - 4, 0xE8302Au);
            break;
        }
        case PL_HOL_VALENTINE:
            hol_micro_heart(W, x - 5, y - 5, 0xFF3B6Bu, 1);
            hol_micro_heart(W, x + w + 1, y - 5, 0xFF7AA8u, 1);
            break;
        case PL_HOL_THANKSGIVING:
            hol_pumpkin(W, x - 6, y + h + 3, 3);
            hol_pumpkin(W, x + w + 6, y + h + 3, 3);
            break;
        case PL_HOL_LUNAR_NEW_YEAR:
            hol_lantern(W, x - 7, y - 4, 0.0f);
            hol_lantern(W, x + w + 8, y - 4, 0.0f);
            break;
        case PL_HOL_VETERANS:
            for (i64 off = first_step(lo, 4); off < w && off < hi; off += 4) {
                const i64 k = (off / 4) % 3;
                const u32 c = k == 0 ? 0xD6283Au : (k == 1 ? 0xFFFFFFu : 0x23408Eu);
                R(W, (i32)(X + off), y - 4, 3, 2, c);
                pset(W, (i32)(X + off + 1), y - 2, c);
            }
            break;
        case PL_HOL_NEW_YEAR:
        case PL_HOL_NEW_YEARS_EVE:
            for (i64 off = first_step(lo, 6); off < w && off < hi; off += 6) {
                if (!(std::sin((f32)off + 4.0f * t) > 0.2f)) continue;
                pset(W, (i32)(X + off), y - 3, 0xFFD23Fu);
                pset(W, (i32)(X + off + 3), y - 5, 0xFFFFFFu);
            }
            break;
        case PL_HOL_HALLOWEEN: {
            hol_jack(W, x - 6, y + h + 3, 3, x & 7);
            hol_jack(W, x + w + 6, y + h + 3, 3, 3);
            const i32 cx = x + w / 2;
            const i32 m = (i32)std::floor(2.0f * std::sin(1.4f * t + (f32)x) + 2.0f);
            const i32 b = y + h + m;
            R(W, cx, y + h + 1, 1, m + 5, 0xB8B0C8u);
            R(W, cx - 1, b + 6, 3, 2, 0x16101Eu);
            pset(W, cx - 2, b + 7, 0x16101Eu);
            pset(W, cx + 2, b + 7, 0x16101Eu);
            pset(W, cx - 2, b + 5, 0x16101Eu);
            pset(W, cx + 2, b + 5, 0x16101Eu);
            pset(W, cx, b + 6, 0xE02020u);
            break;
        }
        default: break;
    }
}
