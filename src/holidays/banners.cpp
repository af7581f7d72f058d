// Greeting banners: two lines of large text between two posts, in the
// holiday's colours, with a fringe that flutters and on five holidays a
// string of chasing lights along the top.
#include <cmath>
#include <cstring>

#include "holidays/pl_hol.h"

namespace {

// By holiday id - 1.
constexpr const char *BANNER_LINE1[9] = {"MERRY", "MERRY", "HAPPY", "HAPPY", "GONG XI",
                                         "THANK YOU", "HAPPY", "HAPPY", "HAPPY"};
constexpr const char *BANNER_LINE2[9] = {"CHRISTMAS EVE", "CHRISTMAS", "VALENTINES DAY", "THANKSGIVING", "FA CAI",
                                         "VETERANS", "NEW YEAR", "HALLOWEEN", "NEW YEARS EVE"};
constexpr u32 BANNER_INK[9] = {0xFFF3C2u, 0xFFF3C2u, 0xFFFFFFu, 0xFFF3C2u, 0xFFE9A0u,
                               0xFFFFFFu, 0xFFE9A0u, 0xFF9A30u, 0xFFE9A0u};
constexpr u32 BANNER_TRIM[9] = {0x1E8A3Au, 0x1E8A3Au, 0xFFB0CCu, 0xF0B02Au, 0xFFC21Fu,
                                0xD6283Au, 0xFFD23Fu, 0xE8742Au, 0xFFD23Fu};
constexpr u32 BANNER_PANEL[9] = {0xC4202Cu, 0xC4202Cu, 0xE8406Eu, 0xB8601Cu, 0xD01824u,
                                 0x23408Eu, 0x141E4Du, 0x2B1346u, 0x141E4Du};

// The Halloween light string.
constexpr u32 OL[3] = {0xFF8A1Au, 0xA060F0u, 0x6CFF3Au};

constexpr u32 POST = 0x6B3E1Fu, POST_EDGE = 0x8A5A2Bu;

// Width of a line at scale 2.
inline i32 line_w(const char *s) {
    const i32 n = (i32)std::strlen(s);
    return n ? 8 * n - 2 : 0;
}

// The banner's cloth: the trim, the panel with its lit top row and the two
// lines, over columns x0 .. x0 + BW - 1 and rows g - 43 .. g - 13, which
// the trim covers whole. It depends on the holiday alone.
void banner_cloth(pl_world *W, i32 sx, i32 g, i32 h) {
    const u32 trim = BANNER_TRIM[h], panel = BANNER_PANEL[h];
    const i32 w1 = line_w(BANNER_LINE1[h]), w2 = line_w(BANNER_LINE2[h]);
    const i32 BW = (w1 > w2 ? w1 : w2) + 12;
    const i32 x0 = sx - (BW >> 1);
    R(W, x0, g - 43, BW, 31, trim);
    R(W, x0 + 2, g - 41, BW - 4, 27, panel);
    R(W, x0 + 2, g - 41, BW - 4, 1, lerpc(panel, 0xFFFFFFu, 0.25f));
    text35(W, sx - (w1 >> 1), g - 38, BANNER_LINE1[h], 2, BANNER_INK[h]);
    text35(W, sx - (w2 >> 1), g - 25, BANNER_LINE2[h], 2, BANNER_INK[h]);
}

// Each holiday's cloth drawn once into an image of its own.
constexpr i32 CLOTH_W = 128, CLOTH_H = 31;
struct banner_image {
    i32 bw;
    u32 px[CLOTH_W * CLOTH_H];
};
const banner_image *banner_images() {
    static const banner_image *const T = [] {
        static banner_image B[9];
        static pl_world S;  // a canvas record over each image in turn
        for (i32 h = 0; h < 9; h++) {
            const i32 w1 = line_w(BANNER_LINE1[h]), w2 = line_w(BANNER_LINE2[h]);
            const i32 BW = (w1 > w2 ? w1 : w2) + 12;
            B[h].bw = BW;
            S.px = B[h].px, S.w = BW, S.h = CLOTH_H, S.cam_dy = 0;
            banner_cloth(&S, BW >> 1, 43, h);
        }
        return B;
    }();
    return T;
}

}  // namespace

void hol_banner_draw(pl_world *W, i32 sx, i32 g, i32 holiday) {
    if (holiday < 1 || holiday > 9) return;
    const i32 h = holiday - 1;
    const u32 trim = BANNER_TRIM[h];
    const i32 w1 = line_w(BANNER_LINE1[h]), w2 = line_w(BANNER_LINE2[h]);
    const i32 Wd = w1 > w2 ? w1 : w2;
    const i32 BW = Wd + 12;
    const i32 x0 = sx - (BW >> 1);
    const f32 t = (f32)W->t;
    // Everything lies in columns x0 - 1 .. x0 + BW and rows g - 45 .. g - 1.
    if ((int64_t)x0 + BW < 0 || (int64_t)x0 - 1 >= W->w || (int64_t)g + W->cam_dy <= 0 ||
        (int64_t)g - 45 + W->cam_dy >= W->h)
        return;

    R(W, x0 - 1, g - 45, 3, 45, POST);
    R(W, x0 - 1, g - 45, 1, 45, POST_EDGE);
    R(W, x0 + BW - 2, g - 45, 3, 45, POST);
    R(W, x0 + BW - 2, g - 45, 1, 45, POST_EDGE);
    // The cloth, copied row by row from its image.
    const banner_image &I = banner_images()[h];
    const int64_t cw = W->w, c0 = x0 < 0 ? 0 : x0, c1 = (int64_t)x0 + BW > cw ? cw : (int64_t)x0 + BW;
    if (I.bw == BW && c0 < c1)
        for (i32 r = 0; r < CLOTH_H; r++) {
            const int64_t sy = (int64_t)g - 43 + r + W->cam_dy;
            if (sy < 0 || sy >= W->h) continue;
            std::memcpy(W->px + sy * cw + c0, I.px + (size_t)r * BW + (c0 - x0), (size_t)(c1 - c0) * sizeof(u32));
        }

    for (i32 n = 0; n < Wd + 8; n += 3)
        pset(W, x0 + 2 + n, g - 12 + (i32)std::floor(0.6f * std::sin(3.0f * t + (f32)n + 2.0f) + 0.6f), trim);

    if (holiday == PL_HOL_VALENTINE || holiday == PL_HOL_THANKSGIVING || holiday == PL_HOL_VETERANS) return;
    const bool halloween = holiday == PL_HOL_HALLOWEEN;
    const i64 step = sat_i64(halloween ? 1.5f * t : 2.0f * t);
    for (i32 i = 0; 4 * i < BW; i++) {
        const u32 c = halloween ? OL[(step + i) % 3] : FW_COL[(step + i) % 5];
        pset(W, x0 + 4 * i, g - 44, c);
    }
}
