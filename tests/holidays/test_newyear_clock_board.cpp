// The Eve's clock and the year board are filled row by row, each pixel
// once: the clock's rim and face are the written discs, the board's gold
// shows only around its dark face, wherever the canvas and the camera cut
// them.
#include "prop_canvas.h"

namespace {

using prop_test::Canvas;

constexpr u32 BG = 0x102030u, GOLD = 0xFFD23Fu;

struct place {
    i32 w, h, sx, g, cam_dy;
};
constexpr place PLACES[] = {
    {96, 72, 48, 60, 0}, {96, 72, 3, 60, 0},  {97, 72, 94, 50, 0}, {96, 72, 48, 20, 0},
    {96, 40, 48, 60, -8}, {96, 72, 48, 70, 9}, {7, 5, 3, 30, -27},
};

void draw(pl_world *W, i32 hol, f32 u, const place &p) {
    W->cam_dy = p.cam_dy;
    W->holiday = hol;
    W->year = 2026;
    W->hour = 23, W->min = 41, W->sec = 17;
    W->t = 3.7;
    hol_slot s{};
    s.sx = p.sx;
    s.g = p.g;
    s.u = u;
    s.slot_key = 0x1234u;
    hol_props_newyear(W, &s);
}

}  // namespace

TEST(NewYearClock, RimAndFaceAreTheWrittenDiscs) {
    for (const place &p : PLACES) {
        const i32 cy = p.g - 28;
        auto rim = [](i32 dx, i32 dy) { return std::abs(dx) <= 13 && std::abs(dy) <= 13 && dx * dx + dy * dy <= 175; };
        auto face = [](i32 dx, i32 dy) { return std::abs(dx) <= 11 && std::abs(dy) <= 11 && dx * dx + dy * dy <= 126; };
        // The written discs painted first, the clock over them: every one
        // of their pixels is painted by the clock itself.
        Canvas a(p.w, p.h, BG), b(p.w, p.h, BG);
        for (i32 y = 0; y < p.h; y++)
            for (i32 x = 0; x < p.w; x++) {
                const i32 dx = x - p.sx, dy = y - p.cam_dy - cy;
                if (rim(dx, dy)) a.W->px[(size_t)y * p.w + x] = face(dx, dy) ? 0xF4F1E0u : GOLD;
            }
        draw(a.W.get(), PL_HOL_NEW_YEARS_EVE, 0.95f, p);
        draw(b.W.get(), PL_HOL_NEW_YEARS_EVE, 0.95f, p);
        ASSERT_TRUE(b.guards_intact());
        ASSERT_EQ(a.pixels(), b.pixels()) << p.sx << "," << p.g << " cam " << p.cam_dy;
        // The rim's pixels beyond the face are gold; the face's are the
        // face colour but for the marks, the hands and the hub.
        for (i32 y = 0; y < p.h; y++)
            for (i32 x = 0; x < p.w; x++) {
                const i32 dx = x - p.sx, dy = y - p.cam_dy - cy;
                const u32 c = b.at(x, y);
                if (face(dx, dy)) {
                    EXPECT_TRUE(c == 0xF4F1E0u || c == 0x2A3166u || c == 0x141E4Du || c == 0xFF4D7Au) << x << "," << y;
                } else if (rim(dx, dy)) {
                    EXPECT_EQ(c, GOLD) << x << "," << y;
                }
            }
    }
}

TEST(NewYearBoard, GoldFrameAroundTheDarkFace) {
    for (i32 hol : {PL_HOL_NEW_YEAR, PL_HOL_NEW_YEARS_EVE})
        for (const place &p : PLACES) {
            // The written board: a gold rectangle over columns sx - 29 ..
            // sx + 28 and rows g - 38 .. g - 20, the dark face over columns
            // sx - 27 .. sx + 26 and rows g - 36 .. g - 22.
            auto in_gold = [&](i32 dx, i32 wy) { return dx >= -29 && dx <= 28 && wy >= p.g - 38 && wy <= p.g - 20; };
            auto in_face = [&](i32 dx, i32 wy) { return dx >= -27 && dx <= 26 && wy >= p.g - 36 && wy <= p.g - 22; };
            Canvas a(p.w, p.h, BG), b(p.w, p.h, BG);
            for (i32 y = 0; y < p.h; y++)
                for (i32 x = 0; x < p.w; x++) {
                    const i32 dx = x - p.sx, wy = y - p.cam_dy;
                    if (in_gold(dx, wy)) a.W->px[(size_t)y * p.w + x] = in_face(dx, wy) ? 0x141E4Du : GOLD;
                }
            draw(a.W.get(), hol, 0.85f, p);
            draw(b.W.get(), hol, 0.85f, p);
            ASSERT_TRUE(b.guards_intact());
            ASSERT_EQ(a.pixels(), b.pixels()) << hol << " " << p.sx << "," << p.g << " cam " << p.cam_dy;
            for (i32 y = 0; y < p.h; y++)
                for (i32 x = 0; x < p.w; x++) {
                    const i32 dx = x - p.sx, wy = y - p.cam_dy;
                    const u32 c = b.at(x, y);
                    if (in_face(dx, wy)) {
                        EXPECT_TRUE(c == 0x141E4Du || c == GOLD) << x << "," << y;  // face or year digits
                    } else if (in_gold(dx, wy)) {
                        EXPECT_TRUE(c == GOLD || (wy == p.g - 38 && (c == 0xFFFFFFu || c == 0xFF4D7Au))) << x << "," << y;
                    }
                }
        }
}
