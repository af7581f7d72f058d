// The panel rows below the surface: the underground row only while
// digging, the lake-bed row only on a lake, its slots only in the deep
// middle of the lake, the lanterns' opposite flicker and the crystals'
// heights.
#include <cmath>
#include <vector>

#include "panel_fixture.h"
#include "panels/panel_util.h"

namespace {

constexpr u32 BG = 0x000000u;

i64 slot_x(u32 K, u32 salt, i64 k) {
    const u32 hc = cell_mix(salt_key(K, salt), (u32)k) * PL_G;
    return 230 * k + 115 + (i32)((hash01(hc, 2) - 0.5f) * 40.0f);
}

void aim_camera(pl_world *W, i64 X, i32 row) {
    W->cam_x = (f64)(X - W->w / 2) + 0.25;
    W->cam_dy = W->h / 2 - row;
}

}  // namespace

TEST(DeepPanels, RowsOnlyWhileDiggingOrOnALake) {
    PanelCanvas C(320, 180, BG);
    C.W->cam_dy = -110;  // the underground row's caves are in view
    C.W->mode = PL_MODE_WALK;
    draw_deep_panels(C.W.get());
    EXPECT_EQ(C.count_not(BG), 0u);
    C.W->mode = PL_MODE_DIG;
    draw_deep_panels(C.W.get());
    EXPECT_GT(C.count_not(BG), 0u);
    EXPECT_EQ(C.count(0x5A6A48u), 0u);  // no lake-bed frame

    // A lake without digging: only the lake bed's stands.
    PanelCanvas L(320, 180, BG);
    L.W->lake_on = 1, L.W->lake_x0 = -500, L.W->lake_x1 = 900, L.W->lake_max_depth = 90, L.W->lake_seed = 3;
    L.W->cam_dy = -90;
    draw_deep_panels(L.W.get());
    EXPECT_GT(L.count(0x5A6A48u), 0u);
    EXPECT_EQ(L.count(0x4F2F18u) + L.count(0x2A3A66u), 0u);  // no timber or grotto backing
}

TEST(DeepPanels, LakeBedSlotsKeepClearOfTheEndsAndTheShallows) {
    PanelCanvas C(320, 180, BG);
    pl_world *W = C.W.get();
    W->lake_on = 1;
    W->lake_seed = 0xC0FFEEu;
    W->seed = 5;
    const i64 k = 3;
    const i64 X = slot_x(W->lake_seed, 0x5EA5160u, k);
    auto drawn = [&]() {
        C.fill(BG);
        aim_camera(W, X, W->ground_y + lake_depth(W, (i32)X) - 20);
        draw_deep_panels(W);
        return C.count(0x5A6A48u) > 0;
    };
    // Within 60 px of either end: no panel; at 60 px: a panel.
    W->lake_max_depth = 150;
    struct Case {
        f64 x0, x1;
        bool panel;
    } ends[] = {{(f64)X - 60, (f64)X + 400, true},
                {(f64)X - 59, (f64)X + 400, false},
                {(f64)X - 400, (f64)X + 60, true},
                {(f64)X - 400, (f64)X + 59, false}};
    for (const Case &c : ends) {
        W->lake_x0 = c.x0, W->lake_x1 = c.x1;
        ASSERT_GE(lake_depth(W, (i32)X), 60);
        EXPECT_EQ(drawn(), c.panel) << c.x0 - X << " " << c.x1 - X;
    }
    // Depth 60 stands, 59 does not.
    W->lake_x0 = (f64)X - 400, W->lake_x1 = (f64)X + 400;
    for (i32 want : {60, 59}) {
        bool found = false;
        for (f32 m = 40.0f; m < 120.0f && !found; m += 0.01f) {
            W->lake_max_depth = m;
            found = lake_depth(W, (i32)X) == want;
        }
        ASSERT_TRUE(found) << want;
        EXPECT_EQ(drawn(), want >= 60) << want;
    }
    // The ink and date style follow the lake's own seed.
    W->lake_max_depth = 100;
    W->lake_x0 = (f64)X - 100, W->lake_x1 = (f64)X + 100;  // only slot k stands
    drawn();
    PanelCanvas R;
    EXPECT_EQ(W->panel_ink, ink_pick(R.W.get(), W->lake_seed, 0xAB40u, 0xB182u, k));
    EXPECT_EQ(W->panel_date_style, date_style_pick(R.W.get(), W->lake_seed, 0x713Eu, k));
}

TEST(DeepPanels, LanternsFlickerInOppositePhase) {
    // A timber frame's lanterns: the glow 4 px outside each lantern, over
    // the cave's fill, alternates between alpha 32 and 26 every ninth of a
    // second, the two lanterns always in opposite phase.
    PanelCanvas C(320, 180, BG);
    pl_world *W = C.W.get();
    W->mode = PL_MODE_DIG;
    W->seed = 21;
    W->pal[PW_DIRT1] = 0x7A5030u;
    const u32 fill = lerpc(mulc(0x7A5030u, 0.55f), 0x0C0706u, 0.55f);
    i64 k = 0;
    while (!(cell_mix(salt_key(W->seed, 0x3D16u), (u32)k) & 1u)) k++;
    const u32 hc = cell_mix(salt_key(W->seed, 0x3D16u), (u32)k) * PL_G;
    const i64 X = slot_x(W->seed, 0x3D16u, k);
    const i32 cy = W->ground_y + (i32)((f32)W->h * (0.52f + (hash01(hc, 3) - 0.5f) * 0.05f));
    aim_camera(W, X, cy);
    const i32 kind = panel_kind_pick(W, k, 13);
    i32 bw, bh;
    ink_pick(W, W->seed, 0xAB30u, 0xB1F2u, k);
    date_style_pick(W, W->seed, 0x714Eu, k);
    panel_board_size(W, kind, panel_scale(W), &bw, &bh);
    const i32 bx = W->w / 2 - bw / 2, row = cy + W->cam_dy;
    i32 seen32 = 0;
    for (i32 n = 0; n < 12; n++) {
        W->t = n / 9.0 + 0.05;
        C.fill(BG);
        draw_deep_panels(W);
        const u32 left = C.at(bx - 14, row), right = C.at(bx + bw + 13, row);
        const u32 g32 = mixc(fill, 0xFFC860u, 32), g26 = mixc(fill, 0xFFC860u, 26);
        ASSERT_TRUE(left == g32 || left == g26) << n;
        EXPECT_EQ(right, left == g32 ? g26 : g32) << n;
        seen32 += left == g32;
    }
    EXPECT_EQ(seen32, 6);
}

TEST(DeepPanels, CrystalHeights) {
    PanelCanvas C(320, 180, BG);
    pl_world *W = C.W.get();
    W->mode = PL_MODE_DIG;
    W->seed = 9;
    W->pal[PW_DIRT1] = 0x7A5030u;
    const u32 gc[3] = {0x7DF9FFu, 0xFF7AD9u, 0xB58CFFu};
    i32 grottos = 0;
    for (i64 k = 0; k < 40 && grottos < 6; k++) {
        const u32 hs = cell_mix(salt_key(W->seed, 0x3D16u), (u32)k), hc = hs * PL_G;
        if (hs & 1u) continue;
        grottos++;
        const i64 X = slot_x(W->seed, 0x3D16u, k);
        const i32 cy = W->ground_y + (i32)((f32)W->h * (0.52f + (hash01(hc, 3) - 0.5f) * 0.05f));
        C.fill(BG);
        aim_camera(W, X, cy);
        draw_deep_panels(W);
        const i32 cx = (i32)(X - (i64)std::floor(W->cam_x));
        const i32 kind = panel_kind_pick(W, k, 13);
        ink_pick(W, W->seed, 0xAB30u, 0xB1F2u, k);
        date_style_pick(W, W->seed, 0x714Eu, k);
        i32 bw, bh;
        panel_board_size(W, kind, panel_scale(W), &bw, &bh);
        const u32 g = gc[(hs >> 3) % 3u];
        const i32 yb = cy + bh / 2 + 11 + W->cam_dy;
        for (i32 a : {cx - bw / 2 - 13, cx + bw / 2 + 11})
            for (i32 i = 0; i < 3; i++) {
                const i32 hh = 3 * i + 6 + (i32)((hs >> (i + 5)) & 3u);
                EXPECT_GE(hh, 6 + 3 * i);
                EXPECT_LE(hh, 9 + 3 * i);
                const i32 col = a - 2 + 3 * i;  // the crystal's middle column
                for (i32 y = yb - hh; y < yb; y++) {
                    if (col == cx - bw / 2 - 9 && y == cy + bh / 2 + W->cam_dy) continue;  // the sparkle
                    EXPECT_EQ(C.at(col, y), g) << k << " i" << i << " y" << y;
                }
                EXPECT_EQ(C.at(col, yb - hh - 1), lerpc(g, 0xFFFFFFu, 0.6f)) << k << " i" << i;
                EXPECT_EQ(C.at(col - 1, yb - 1), lerpc(g, 0xFFFFFFu, 0.45f));
            }
    }
    EXPECT_GE(grottos, 3);
}

TEST(DeepPanels, CaveAndRingSpansMatchTheirPixelTests) {
    // The row spans of the cave's ellipse and the grotto's glow ring give
    // exactly the pixels of the per-pixel tests they stand for.
    for (i32 rx : {18, 19, 40, 77})
        for (i32 ry : {14, 15, 29, 36}) {
            PanelCanvas A(200, 120, BG), B(200, 120, BG);
            A.W->cam_dy = B.W->cam_dy = 3;
            panel_util::ellipse(A.W.get(), 100, 55, rx, ry, 0xFFFFFFu);
            for (i32 dy = -ry; dy <= ry; dy++)
                for (i32 dx = -rx; dx <= rx; dx++) {
                    const f32 qy = (f32)dy / (f32)ry, qx = (f32)dx / (f32)rx;
                    if (qy * qy + qx * qx <= 1.0f) pset(B.W.get(), 100 + dx, 55 + dy, 0xFFFFFFu);
                }
            EXPECT_TRUE(A.same_rect(B, 0, 0, 200, 120)) << rx << " " << ry;
            A.fill(BG), B.fill(BG);
            panel_util::ring_blend(A.W.get(), 100, 55, rx + 5, ry + 6, ry, 0.45f, 0x7DF9FFu, 22);
            for (i32 dy = -ry; dy <= ry; dy++)
                for (i32 dx = -(rx + 5); dx <= rx + 5; dx++) {
                    if ((dx + dy) & 1) continue;
                    const f32 qy = (f32)dy / (f32)(ry + 6), qx = (f32)dx / (f32)(rx + 5);
                    const f32 e = qy * qy + qx * qx;
                    if (0.45f < e && e < 1.0f) blend_px(B.W.get(), 100 + dx, 55 + dy, 0x7DF9FFu, 22);
                }
            EXPECT_TRUE(A.same_rect(B, 0, 0, 200, 120)) << rx << " " << ry;
        }
}

TEST(DeepPanels, CavesAndBoardsDrawnAgainGiveTheSamePixels) {
    // Caves of many board sizes (three scales, both clock forms, one- to
    // three-digit temperatures), drawn one after another and then again in
    // the reverse order: the remembered cave rows of one size never leak
    // into another's, and a board's backing border and face leave no pixel
    // of the cave showing through.
    struct Case {
        i32 w, h, clock24;
        f32 temp;
        i64 k;
    };
    std::vector<Case> cases;
    for (i32 h : {90, 180, 270})
        for (i32 c24 : {0, 1})
            for (f32 t : {-5.0f, 21.0f, 104.0f})
                for (i64 k : {-3, 0, 4}) cases.push_back({h == 270 ? 479 : 320, h, c24, t, k});
    auto draw = [](const Case &c) {
        PanelCanvas C(c.w, c.h, 0x123456u);
        pl_world *W = C.W.get();
        W->mode = PL_MODE_DIG;
        W->clock24 = c.clock24, W->hour = 15, W->wx_temp = c.temp, W->wx_code = 3;
        const u32 hc = cell_mix(salt_key(W->seed, 0x3D16u), (u32)c.k) * PL_G;
        const i32 cy = W->ground_y + (i32)((f32)W->h * (0.52f + (hash01(hc, 3) - 0.5f) * 0.05f));
        aim_camera(W, slot_x(W->seed, 0x3D16u, c.k), cy);
        draw_deep_panels(W);
        EXPECT_TRUE(C.guards_intact());
        return std::vector<u32>(W->px, W->px + (size_t)W->w * W->h);
    };
    std::vector<std::vector<u32>> first;
    for (const Case &c : cases) first.push_back(draw(c));
    for (size_t i = cases.size(); i-- > 0;) {
        const Case &c = cases[i];
        EXPECT_EQ(draw(c), first[i]) << c.h << " " << c.clock24 << " " << c.temp << " " << c.k;
    }
}

TEST(DeepPanels, BackingAndFaceCoverTheirWholeRectangle) {
    // The backing stores only its border, the face the rest: together
    // they leave no pixel of the backing's rectangle unpainted, on any
    // scale and for boards cut by the canvas edges.
    for (i32 h : {90, 180, 270})
        for (i32 shift : {0, -150, 150, 75})
            for (i64 k : {-2, 1, 6}) {
                PanelCanvas C(h == 270 ? 479 : 320, h, 0x123456u);
                pl_world *W = C.W.get();
                W->mode = PL_MODE_DIG;
                const u32 hc = cell_mix(salt_key(W->seed, 0x3D16u), (u32)k) * PL_G;
                const i32 cy = W->ground_y + (i32)((f32)W->h * (0.52f + (hash01(hc, 3) - 0.5f) * 0.05f));
                const i64 X = slot_x(W->seed, 0x3D16u, k);
                aim_camera(W, X + shift, cy);
                draw_deep_panels(W);
                const i32 kind = panel_kind_pick(W, k, 13);
                ink_pick(W, W->seed, 0xAB30u, 0xB1F2u, k);
                date_style_pick(W, W->seed, 0x714Eu, k);  // the date board's size follows its style
                i32 BW, BH;
                panel_board_size(W, kind, panel_scale(W), &BW, &BH);
                const i32 cx = (i32)(X - wcol(W->cam_x)), bx = cx - BW / 2, by = cy - BH / 2;
                i32 seen = 0;
                for (i32 y = by - 2; y <= by + BH + 1; y++) {
                    for (i32 x = bx - 2; x <= bx + BW + 1; x++) {
                        const i64 sy = (i64)y + W->cam_dy;
                        if (x < 0 || x >= W->w || sy < 0 || sy >= W->h) continue;
                        seen++;
                        ASSERT_NE(C.at(x, (i32)sy), 0x123456u) << h << " " << shift << " " << k << " " << x << "," << y;
                    }
                }
                if (shift == 0) {
                    EXPECT_GT(seen, 0);
                }
                EXPECT_TRUE(C.guards_intact());
            }
}

TEST(DeepPanels, BoardsCutByTheCanvasEdgesShowTheirUncutPixels) {
    // The caves' rows are clipped to the canvas as they are stored: a
    // board cut by the left or right edge shows exactly the pixels the
    // same board shows on a canvas 64 columns wider on each side.
    for (i32 h : {90, 180, 270})
        for (i64 k : {-2, 1, 6})
            for (i32 shift = -260; shift <= 260; shift += 37) {
                const i32 w = h == 270 ? 479 : 320;
                PanelCanvas N(w, h, 0x123456u), B(w + 128, h, 0x123456u);
                for (PanelCanvas *C : {&N, &B}) {
                    pl_world *W = C->W.get();
                    W->mode = PL_MODE_DIG;
                    const u32 hc = cell_mix(salt_key(W->seed, 0x3D16u), (u32)k) * PL_G;
                    const i32 cy = W->ground_y + (i32)((f32)W->h * (0.52f + (hash01(hc, 3) - 0.5f) * 0.05f));
                    aim_camera(W, slot_x(W->seed, 0x3D16u, k) + shift, cy);
                }
                N.W->cam_x = B.W->cam_x + 64.0;
                draw_deep_panels(N.W.get());
                draw_deep_panels(B.W.get());
                for (i32 y = 0; y < h; y++)
                    for (i32 x = 0; x < w; x++)
                        ASSERT_EQ(N.at(x, y), B.at(x + 64, y)) << h << " " << k << " " << shift << " " << x << "," << y;
                EXPECT_TRUE(N.guards_intact());
            }
}

TEST(DeepPanels, CavesAndRingsOnTwoThreadsAreTheSingleThreadOnes) {
    // The remembered cave and ring rows are held by one renderer at a
    // time: two threads drawing boards of different sizes (three scales,
    // on a canvas that is not a plain colour so a missed or doubled ring
    // blend shows) get exactly the single-threaded pixels.
    struct Case {
        i32 h;
        u32 seed;
        i64 k;
    };
    std::vector<Case> cases;
    for (i32 h : {90, 180, 270})
        for (u32 seed : {1u, 2u, 5u})
            for (i64 k : {-1, 0, 3}) cases.push_back({h, seed, k});
    auto draw = [](const Case &c) {
        PanelCanvas C(c.h == 270 ? 479 : 320, c.h);
        pl_world *W = C.W.get();
        for (i32 i = 0; i < W->w * W->h; i++) W->px[i] = lowbias32((u32)i * 0x9E3779B1u);
        W->mode = PL_MODE_DIG, W->seed = c.seed, W->t = 3.3;
        const u32 hc = cell_mix(salt_key(W->seed, 0x3D16u), (u32)c.k) * PL_G;
        const i32 cy = W->ground_y + (i32)((f32)W->h * (0.52f + (hash01(hc, 3) - 0.5f) * 0.05f));
        aim_camera(W, slot_x(W->seed, 0x3D16u, c.k), cy);
        draw_deep_panels(W);
        return std::vector<u32>(W->px, W->px + (size_t)W->w * W->h);
    };
    std::vector<std::vector<u32>> want;
    for (const Case &c : cases) want.push_back(draw(c));
    for (i32 round = 0; round < 3; round++) {
        std::vector<std::vector<u32>> got[2];
        std::thread th[2];
        for (i32 lane = 0; lane < 2; lane++)
            th[lane] = std::thread([&, lane] {
                for (size_t i = 0; i < cases.size(); i++)
                    got[lane].push_back(draw(cases[lane ? cases.size() - 1 - i : i]));
            });
        for (std::thread &t : th) t.join();
        for (size_t i = 0; i < cases.size(); i++) {
            ASSERT_EQ(got[0][i], want[i]) << i;
            ASSERT_EQ(got[1][i], want[cases.size() - 1 - i]) << i;
        }
    }
}

TEST(DeepPanels, SeaweedSwaysByItsFormulaOnEveryBoard) {
    // Every lake-bed board's three strands stand where the sway formula
    // puts them at that moment, on each of two boards in view at once and
    // for clocks small, large and negative; and each strand pixel is the
    // only one of its row beside the root (no pixel is left where the
    // formula does not put it).
    PanelCanvas C(640, 180, BG);
    pl_world *W = C.W.get();
    W->lake_on = 1, W->lake_seed = 0xC0FFEEu, W->seed = 5, W->lake_max_depth = 120;
    const i64 X1 = slot_x(W->lake_seed, 0x5EA5160u, 3), X2 = slot_x(W->lake_seed, 0x5EA5160u, 4);
    W->lake_x0 = (f64)X1 - 300, W->lake_x1 = (f64)X2 + 300;
    // Clocks a twentieth of a second apart over a few sways take every
    // strand pixel through each of its three offsets and their turns.
    std::vector<f64> clocks = {0.0, 0.7, 13.37, 2.5e4, 1.0e7, -3.1};
    for (i32 n = 0; n < 120; n++) clocks.push_back(0.05 * n - 1.0);
    for (f64 t : clocks) {
        W->t = t;
        C.fill(BG);
        W->cam_x = (f64)((X1 + X2) / 2 - W->w / 2);
        W->cam_dy = W->h / 2 - (W->ground_y + lake_depth(W, (i32)X1) - 30);
        draw_deep_panels(W);
        i32 boards = 0;
        for (i64 k : {3, 4}) {
            const i64 X = slot_x(W->lake_seed, 0x5EA5160u, k);
            const i32 d = lake_depth(W, (i32)X);
            if (d < 60) continue;
            ink_pick(W, W->lake_seed, 0xAB40u, 0xB182u, k);
            date_style_pick(W, W->lake_seed, 0x713Eu, k);
            i32 BW, BH;
            panel_board_size(W, panel_kind_pick(W, k, 7), panel_scale(W), &BW, &BH);
            const i32 cx = (i32)(X - wcol(W->cam_x)), bx = cx - BW / 2, by = W->ground_y + d - 10 - BH;
            boards++;
            for (i32 i = 0; i < 3; i++)
                for (i32 j = 0; j < 9; j++) {
                    const i32 dx =
                        (i32)std::floor(1.2f * std::sin(0.4f * (f32)j + 1.3f * (f32)t + (f32)i) + 0.5f);
                    const i32 x = bx + (i * (BW - 2)) / 2 + dx, y = by - 3 - j + W->cam_dy;
                    ASSERT_TRUE(x >= 0 && x < W->w && y >= 0 && y < W->h);
                    EXPECT_EQ(C.at(x, y), 0x2FA85Au) << t << " " << k << " " << i << "," << j;
                    if (j == 0) continue;  // the lowest row may hold a silt speck
                    for (i32 o = -1; o <= 1; o++) {
                        if (o != dx) {
                            EXPECT_NE(C.at(x - dx + o, y), 0x2FA85Au) << t << " " << k << " " << i << "," << j;
                        }
                    }
                }
        }
        EXPECT_EQ(boards, 2) << t;
    }
}
