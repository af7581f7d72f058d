// The panel painters' exact pixels over a wide spread of inputs, pinned as
// hashes: every balloon design at every scale, both balloons of a slot,
// early and late clocks, clipped at every canvas edge and shifted by
// cam_dy; every board content in every style; whole sky, satellite and
// below-surface rows over seeds, far camera columns and holidays. The
// painters' fast paths (tables, spans, hoisted clipping, memoised colour
// steps) must keep every one of these pixels; a hash here changes only in a
// commit that says why. PL_PRINT_GOLDEN=1 prints the table.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "holidays/pl_holidays.h"
#include "panel_fixture.h"

namespace {

constexpr u32 BG = 0x203040u;

u32 fnv_canvas(const PanelCanvas &C, u32 h) {
    for (i32 i = 0; i < C.W->w * C.W->h; i++) {
        const u32 p = C.W->px[i];
        for (i32 k = 0; k < 4; k++) h = (h ^ ((p >> (8 * k)) & 255u)) * 16777619u;
    }
    return h;
}

bool print_table() { return std::getenv("PL_PRINT_GOLDEN") != nullptr; }

constexpr f64 TIMES[6] = {0.0, 7.3, 1234.56, 3.2e7 + 0.7, 1e9 + 0.3, 1e12 + 0.25};
constexpr i32 HOLS[5] = {PL_HOL_NONE, PL_HOL_VALENTINE, PL_HOL_VETERANS, PL_HOL_NEW_YEAR, PL_HOL_THANKSGIVING};

// Balloon body positions on a 96 x 120 canvas: (bx, yk, cam_dy).
constexpr i32 BAL_POS[6][3] = {{48, 90, 0}, {3, 60, 0}, {93, 70, 0}, {48, 20, 0}, {40, 150, -40}, {-2, 115, 7}};

// One figure per design: each scale, balloon, clock and place.
u32 balloon_hash(i32 design) {
    PanelCanvas C(96, 120, BG);
    u32 h = 2166136261u;
    for (i32 s = 1; s <= 3; s++)
        for (i32 i = 0; i < 2; i++)
            for (i32 ti = 0; ti < 6; ti++)
                for (const auto &p : BAL_POS) {
                    C.fill(BG);
                    pl_world *W = C.W.get();
                    W->t = TIMES[ti] + 0.05 * (f64)(s + 3 * i);
                    W->holiday = HOLS[(s + i + ti) % 5];
                    W->cam_dy = p[2];
                    const u32 phi = 0x9E3779B1u * (u32)(design + 31 * s + 7 * ti + 1);
                    draw_balloon(W, design, s, i, p[0], p[1], (ti * 5 + s) % 12, phi);
                    h = fnv_canvas(C, h);
                }
    EXPECT_TRUE(C.guards_intact());
    return h;
}

// Board faces: (x, y, cam_dy) on a 160 x 90 canvas, inside and clipped.
constexpr i32 FACE_POS[5][3] = {{20, 20, 0}, {-30, 10, 0}, {120, 60, 0}, {40, -12, 0}, {10, 120, -50}};

u32 face_hash(i32 kind) {
    PanelCanvas C(160, 90, BG);
    pl_world *W = C.W.get();
    u32 h = 2166136261u;
    constexpr f32 TEMPS[6] = {-40.4f, -0.5f, 0.0f, 21.6f, 1e10f, std::numeric_limits<f32>::quiet_NaN()};
    constexpr i32 CODES[8] = {0, 2, 3, 45, 61, 73, 95, 50};
    i32 n = 0;
    for (i32 s = 1; s <= 3; s++)
        for (i32 style = -1; style <= 6; style++)
            for (i32 v = 0; v < 6; v++) {
                n++;
                W->clock24 = v & 1;
                W->fahr = (v >> 1) & 1;
                W->hour = v == 5 ? -3 : (n * 7) % 24;
                W->min = (n * 13) % 60;
                // Fields out of their ranges: the text is cut to its buffer.
                if (n % 11 == 0) W->hour = -123456, W->min = 99999;
                if (n % 13 == 0) W->hour = 2147483647, W->min = -2147483647 - 1;
                W->sec = n % 3;
                W->mday = 1 + n % 31, W->mon = v == 4 ? 14 : n % 12, W->wday = v == 3 ? -2 : n % 7;
                W->year = v == 2 ? 1999 : (v == 3 ? 123456 : 2026);
                if (n % 7 == 0) W->mday = -1234, W->year = -2147483647 - 1;
                if (n % 17 == 0) W->mday = 2147483647, W->year = 2147483647;
                W->wx_temp = TEMPS[v], W->wx_code = CODES[n % 8], W->wx_day = n & 1;
                W->panel_ink = n % 24;
                W->panel_date_style = style;
                const auto &p = FACE_POS[n % 5];
                W->cam_dy = p[2];
                C.fill(BG);
                panel_face(W, p[0], p[1], kind, s);
                i32 bw = 0, bh = 0;
                panel_board_size(W, kind, s, &bw, &bh);
                h = fnv_canvas(C, h) ^ (u32)(bw * 131 + bh);
            }
    EXPECT_TRUE(C.guards_intact());
    return h;
}

// Whole rows: the sky row (with the satellites when panned up) and the
// rows below the surface, over seeds, camera columns, pans and holidays.
u32 rows_hash(i32 w, i32 h) {
    PanelCanvas C(w, h, BG);
    u32 hv = 2166136261u;
    constexpr f64 CAMS[5] = {0.25, -1234.5, 9.0e6 + 0.5, -4.0e15 + 0.75, 9.007199254740992e15 - 4096.0};
    constexpr i32 DYS[5] = {0, 30, -60, -110, 25};
    constexpr i32 HOL[6] = {PL_HOL_NONE, PL_HOL_XMAS, PL_HOL_HALLOWEEN, PL_HOL_NEW_YEARS_EVE, PL_HOL_VALENTINE,
                            PL_HOL_LUNAR_NEW_YEAR};
    for (u32 seed = 1; seed <= 6; seed++)
        for (i32 ci = 0; ci < 5; ci++) {
            C.make(w, h, BG);
            pl_world *W = C.W.get();
            W->seed = seed * 0x2545F491u;
            W->cam_x = CAMS[ci] + 37.0 * seed;
            W->cam_dy = DYS[(ci + seed) % 5];
            W->t = TIMES[(ci + seed) % 6] + 0.4 * seed;
            W->holiday = HOL[(seed + ci) % 6];
            W->wx_valid = (seed & 1) != 0, W->wx_temp = 12.5f, W->wx_code = 3, W->wx_day = 1;
            W->mode = (seed % 3 == 0) ? PL_MODE_DIG : PL_MODE_WALK;
            if (seed % 2 == 0) {
                W->lake_on = 1, W->lake_seed = seed * 77u, W->lake_max_depth = 90;
                W->lake_x0 = W->cam_x - 400.0, W->lake_x1 = W->cam_x + 900.0;
            }
            draw_panels(W);
            draw_deep_panels(W);
            hv = fnv_canvas(C, hv);
            EXPECT_TRUE(C.guards_intact());
        }
    return hv;
}

// Pinned with the straightforward painters; see the file comment.
constexpr u32 BALLOON_PINS[23] = {
    297292537u, 4074738137u, 297292537u, 86262193u, 2877126122u, 3269073019u, 1315111189u, 2699215989u,
    1887442305u, 4133217237u, 1861148811u, 546705650u, 3914458717u, 1707924494u, 502362669u, 2037590485u,
    1931033339u, 2380159381u, 1753539053u, 2995683589u, 3401977017u, 27677765u, 297292537u,
};
constexpr u32 FACE_PINS[3] = {397710951u, 1940217916u, 2879734090u};
constexpr u32 ROW_PINS[3] = {4041353553u, 2933558737u, 18078642u};
constexpr i32 ROW_SIZES[3][2] = {{320, 180}, {480, 270}, {200, 90}};

}  // namespace

TEST(PanelPixelsPinned, EveryBalloonDesign) {
    for (i32 d = -1; d <= 21; d++) {
        const u32 got = balloon_hash(d);
        if (print_table()) std::printf("    %uu,  // design %d\n", got, d);
        else EXPECT_EQ(got, BALLOON_PINS[d + 1]) << "design " << d;
    }
}

TEST(PanelPixelsPinned, EveryBoardContent) {
    for (i32 k = 0; k < 3; k++) {
        const u32 got = face_hash(k);
        if (print_table()) std::printf("    %uu,  // kind %d\n", got, k);
        else EXPECT_EQ(got, FACE_PINS[k]) << "kind " << k;
    }
}

TEST(PanelPixelsPinned, WholeRows) {
    for (i32 r = 0; r < 3; r++) {
        const u32 got = rows_hash(ROW_SIZES[r][0], ROW_SIZES[r][1]);
        if (print_table()) std::printf("    %uu,  // %dx%d\n", got, ROW_SIZES[r][0], ROW_SIZES[r][1]);
        else EXPECT_EQ(got, ROW_PINS[r]) << ROW_SIZES[r][0] << "x" << ROW_SIZES[r][1];
    }
}
