// The sky row passes over a slot whose carrier cannot reach the canvas
// before working out its motions. That is sound only if the slot's bounds
// hold every pixel its carrier, board and trim draw at any clock: checked
// carrier by carrier over many slots, scales, kinds, holidays and clocks;
// and whole rows drawn with the slots passed over must equal rows with
// every slot drawn, over varied canvases and cameras that put the bounds
// across every edge, early and very late, with the satellites (passed
// over the same way) in view, across the top edge and above it.
#include <cmath>

#include "panel_fixture.h"

namespace {

u32 next_rand(u32 *s) {
    *s = *s * 1664525u + 1013904223u;
    return lowbias32(*s);
}

}  // namespace

TEST(SkySlotBounds, CarriersDrawOnlyInsideTheirBounds) {
    const f64 clocks[] = {0.0, 0.37, 13.9, 3600.5, 77.3, 1.0e7 + 0.1, 1.0e12 + 0.25};
    const i32 grounds[] = {40, 100, 136, 205};
    constexpr i32 M = 64;  // canvas around the bounds: a pixel drawn beyond them lands on it
    u32 rng = 12345u;
    i32 drawn = 0;
    for (i32 carrier = PL_CARRIER_SIGN; carrier <= PL_CARRIER_SLEIGH; carrier++)
        for (i32 hol = 0; hol <= 9; hol++)
            for (i32 n = 0; n < 40; n++) {
                PanelCanvas C(8, 8);
                pl_world *W = C.W.get();
                W->holiday = hol;
                W->t = clocks[n % 7];
                W->ground_y = grounds[n % 4];
                W->seed = next_rand(&rng);
                W->wx_valid = 1, W->wx_code = 3 + n % 90, W->wx_temp = (f32)(n * 7 % 50) - 20.0f;
                W->clock24 = n & 1;
                W->panel_ink = n % 24, W->panel_date_style = n % 5;
                const i32 s = 1 + n % 3, kind = (n / 3) % 3;
                pl_sky_slot S{};
                S.k = n;
                S.kind = kind;
                S.mix = next_rand(&rng);
                S.hash = S.mix * PL_G;
                S.carrier = carrier;
                S.x = (i64)(next_rand(&rng) % 200000u) - 100000;
                S.ground = ground_h(W, (i32)S.x);
                i32 bw, bh;
                panel_board_size(W, kind, s, &bw, &bh);
                // Place the bounds M pixels inside a canvas just large enough.
                pl_box64 B;
                ASSERT_TRUE(sky_slot_bounds(W, S, s, bw, bh, S.x, &B));
                const i64 cam = S.x + B.x0 - M;
                ASSERT_TRUE(sky_slot_bounds(W, S, s, bw, bh, cam, &B));
                ASSERT_EQ(B.x0, M);
                const i32 w = (i32)(B.x1 - B.x0 + 1 + 2 * M), h = (i32)(B.y1 - B.y0 + 1 + 2 * M);
                ASSERT_LT(w, 2000);
                ASSERT_LT(h, 2000);
                bool touched = false;
                for (u32 fill : {0x000000u, 0xFFFFFFu, 0x5A3C1Eu}) {
                    const pl_world keep = *W;
                    C.make(w, h, fill);
                    *W = keep;
                    W->w = w, W->h = h, W->px = C.buf.data() + PanelCanvas::PAD;
                    W->cam_x = (f64)cam;
                    W->cam_dy = (i32)(M - B.y0);
                    draw_sky_carrier(W, S, s, bw, bh, cam);
                    ASSERT_TRUE(C.guards_intact());
                    i32 x0, y0, x1, y1;
                    if (!C.bbox_not(fill, &x0, &y0, &x1, &y1)) continue;
                    touched = true;
                    ASSERT_GE(x0, B.x0) << "carrier " << carrier << " hol " << hol << " n " << n;
                    ASSERT_LE(x1, B.x1) << "carrier " << carrier << " hol " << hol << " n " << n;
                    ASSERT_GE(y0, B.y0 + W->cam_dy) << "carrier " << carrier << " hol " << hol << " n " << n;
                    ASSERT_LE(y1, B.y1 + W->cam_dy) << "carrier " << carrier << " hol " << hol << " n " << n;
                }
                drawn += touched;
            }
    EXPECT_EQ(drawn, 6 * 10 * 40);
}

TEST(SkySlotBounds, SignSlotsKeepTheirGroundHeight) {
    // A sign stands on the ground at its column: the slot keeps the height
    // it was weighed with, for its bounds and its drawing.
    PanelCanvas C(320, 180);
    i32 signs = 0;
    for (i32 hol : {0, 3, 9}) {
        C.W->holiday = hol;
        for (u32 seed : {1u, 77u, 0xDEADBEEFu}) {
            C.W->seed = seed;
            for (i64 k = -400; k < 400; k++) {
                const pl_sky_slot S = sky_slot(C.W.get(), k);
                if (S.carrier != PL_CARRIER_SIGN) continue;
                ASSERT_EQ(S.ground, ground_h(C.W.get(), (i32)S.x)) << k;
                signs++;
            }
        }
    }
    EXPECT_GT(signs, 500);
}

TEST(SkySlotBounds, NoBoundForClocksBeyondTheSines) {
    PanelCanvas C;
    pl_sky_slot S{};
    S.carrier = PL_CARRIER_BLIMP;
    pl_box64 B;
    for (f64 t : {(f64)NAN, (f64)INFINITY, -(f64)INFINITY, 1.0e300, -1.0e305}) {
        C.W->t = t;
        EXPECT_FALSE(sky_slot_bounds(C.W.get(), S, 2, 60, 30, 0, &B)) << t;
    }
    C.W->t = 9.0e299;
    EXPECT_TRUE(sky_slot_bounds(C.W.get(), S, 2, 60, 30, 0, &B));
}

TEST(SkySlotBounds, RowsPassingSlotsOverMatchRowsDrawnWhole) {
    struct Size {
        i32 w, h;
    } sizes[] = {{64, 64}, {97, 300}, {320, 180}, {480, 270}, {33, 17}};
    const f64 clocks[] = {0.37, 3600.5, 1.0e9 + 0.125, 4.0e15 + 0.5};
    u32 rng = 99u;
    i32 frames = 0;
    for (const Size &sz : sizes)
        for (i32 hol : {0, 1, 3, 4, 5, 7, 8, 9})
            for (i32 dy = -330; dy <= 300; dy += 9) {
                PanelCanvas A(sz.w, sz.h), D(sz.w, sz.h);
                for (PanelCanvas *P : {&A, &D}) {
                    pl_world *W = P->W.get();
                    u32 r = rng;
                    for (i32 i = 0; i < sz.w * sz.h; i++) W->px[i] = next_rand(&r) & 0xFFFFFFu;
                    W->seed = 0x9E3779B1u * (u32)(hol + 3) + (u32)dy;
                    W->holiday = hol;
                    W->cam_x = -5000.0 + 37.25 * dy + 1.0e6 * (hol & 2);
                    W->cam_dy = dy;
                    W->t = clocks[(u32)(dy + 330) / 9 % 4];
                    W->wx_valid = 1, W->wx_code = 61, W->wx_temp = 21.5f;
                    W->pier = hol;
                    W->road_on = 1, W->road_x0 = W->cam_x + 40, W->road_x1 = W->cam_x + 90;
                    W->ground_y = (i32)(0.76f * (f32)sz.h) + (hol & 1) * 13;
                }
                next_rand(&rng);
                draw_panels(A.W.get());
                draw_panels_direct(D.W.get());
                ASSERT_TRUE(A.guards_intact());
                ASSERT_TRUE(A.same_rect(D, 0, 0, sz.w, sz.h)) << sz.w << "x" << sz.h << " hol " << hol << " dy " << dy;
                // The world keeps the last slot's picks either way.
                EXPECT_EQ(A.W->panel_ink, D.W->panel_ink);
                EXPECT_EQ(A.W->panel_date_style, D.W->panel_date_style);
                frames++;
            }
    EXPECT_EQ(frames, 5 * 8 * 71);
}
