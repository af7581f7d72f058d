// The underground's entry, its cave and piece lists and the cave shapes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ug_fixture.h"

namespace {

// A wave zone with tall crests over the whole stretch the camera sees, so
// the terrain rises far above the ground row.
void tall_hills(pl_world *W) {
    W->wave_on = 1;
    W->wave_x0 = W->cam_x - 400.0;
    W->wave_x1 = W->cam_x + W->w + 400.0;
    W->wave_amp = 80.0f;
    W->wave_len = 90.0f;
    W->wave_ph = 0.0f;
    W->wave_seed = 0xBEEFu;
}

}  // namespace

TEST(UndergroundTop, PaintsDownToFourteenRowsBelowTheCanvasAndNoFurther) {
    UgWorld W(160, 120, 3);
    W->cam_x = 6000.0;
    tall_hills(W.get());
    // gs = ground_y + cam_dy.
    W->cam_dy = W->h + 14 - W->ground_y;
    draw_underground(W.get());
    EXPECT_GT(W.changed(), 0) << "the roots of the high crests reach into the canvas";
    W.fill(ug_test::MARK);
    W->cam_dy = W->h + 15 - W->ground_y;
    draw_underground(W.get());
    EXPECT_EQ(W.changed(), 0);
}

TEST(UndergroundTop, RootsOnlyWhileTheGroundRowIsLessThanSixtyRowsAbove) {
    UgWorld W(160, 120, 3);
    W->cam_x = 6000.0;
    const i64 cx = u_cam(W.get());
    W->cam_dy = -59 - W->ground_y;
    EXPECT_GT(u_draw_roots(W.get(), cx), 0);
    W->cam_dy = -60 - W->ground_y;
    EXPECT_EQ(u_draw_roots(W.get(), cx), 0);
    W->cam_dy = -600 - W->ground_y;
    EXPECT_EQ(u_draw_roots(W.get(), cx), 0);
}

// Camera columns over which the lists are checked, negative ones included.
constexpr f64 CAMS[] = {-1000000.5, -123457.0, -211.0, -1.0, 0.0, 777.25, 98765.0, 4.0e9, 9.0e15};

TEST(UndergroundLists, CavesStayInsideTheirCellsWithTheirRanges) {
    for (u32 seed = 1; seed <= 40; ++seed)
        for (f64 cam : CAMS) {
            UgWorld W(320, 180, seed);
            W->cam_x = cam;
            const i64 cx = u_cam(W.get());
            u_lists L;
            u_build_caves(W.get(), cx, &L);
            ASSERT_LE(L.n_cave, U_MAX_CAVES);
            bool deep = false;
            for (i32 k = 0; k < L.n_cave; ++k) {
                const u_cave &c = L.cave[k];
                const i64 cell = u_fdiv(c.x, 210);
                EXPECT_GE(c.x - c.half_w, 210 * cell + 8) << seed << " " << cam;
                EXPECT_LE(c.x + c.half_w, 210 * cell + 202) << seed << " " << cam;
                EXPECT_GE(cell, u_fdiv(cx - 60, 210));
                EXPECT_LE(cell, u_fdiv(cx + W->w + 60, 210));
                EXPECT_TRUE(c.half_w >= 22 && c.half_w <= 36);
                EXPECT_TRUE(c.roof_h >= 11 && c.roof_h <= 13);
                EXPECT_TRUE(c.floor_d >= 6 && c.floor_d <= 7);
                const bool is_deep = c.row >= 88;
                EXPECT_TRUE(is_deep ? c.row <= 111 : (c.row >= 27 && c.row <= 30)) << c.row;
                EXPECT_FALSE(deep && !is_deep) << "shallow caves come first";
                deep = deep || is_deep;
                for (i32 dx = -c.half_w; dx <= c.half_w; dx += 5)
                    EXPECT_GE(c.row - c.roof_h, 8 - u_gh(W.get(), c.x + dx));
            }
        }
}

TEST(UndergroundLists, PiecesClearOfCavesAndSurface) {
    i32 pieces = 0;
    for (u32 seed = 1; seed <= 40; ++seed)
        for (f64 cam : CAMS) {
            UgWorld W(320, 180, seed);
            W->cam_x = cam;
            const i64 cx = u_cam(W.get());
            u_lists L;
            u_build_caves(W.get(), cx, &L);
            u_build_pieces(W.get(), cx, &L);
            ASSERT_LE(L.n_piece, U_MAX_PIECES);
            pieces += L.n_piece;
            for (i32 k = 0; k < L.n_piece; ++k) {
                const u_piece &p = L.piece[k];
                ASSERT_TRUE(p.kind >= 0 && p.kind <= 9);
                const i32 HW = u_piece_box::HW[p.kind], HT = u_piece_box::HT[p.kind];
                const i64 x = (p.x0 + p.x1) / 2;
                EXPECT_EQ(p.x1 - p.x0, 2 * HW + 4);
                EXPECT_EQ(p.y1 - p.y0, HT + 2);
                const i64 cell = u_fdiv(x, 120);
                EXPECT_GE(x - HW, 120 * cell + 6);
                EXPECT_LE(x + HW, 120 * cell + 114);
                EXPECT_TRUE(p.dir == 1 || p.dir == -1);
                for (i64 c : {x, p.x0, p.x1}) EXPECT_GE(p.y0, 9 - u_gh(W.get(), c));
                const i32 hh = (HT + 2) / 2, cy = p.y1 - hh;
                for (i32 j = 0; j < L.n_cave; ++j) {
                    const u_cave &c = L.cave[j];
                    const bool overlap = std::llabs(c.x - x) < c.half_w + HW + 5 &&
                                         c.row - c.roof_h - hh - 3 < cy && cy < c.row + c.floor_d + hh + 3;
                    EXPECT_FALSE(overlap) << seed << " " << cam;
                }
            }
        }
    EXPECT_GT(pieces, 200);
}

TEST(UndergroundLists, AtMostTwentyFourOfEachShallowFirst) {
    UgWorld W(8000, 64, 11);
    W->cam_x = -3000.0;
    const i64 cx = u_cam(W.get());
    u_lists L;
    u_build_caves(W.get(), cx, &L);
    u_build_pieces(W.get(), cx, &L);
    EXPECT_EQ(L.n_cave, 24);
    EXPECT_EQ(L.n_piece, 24);
    // The first pass is taken in full, left to right, before the second.
    i32 k = 0;
    while (k < L.n_cave && L.cave[k].row < 88) {
        if (k > 0 && L.cave[k - 1].row < 88) {
            EXPECT_LT(L.cave[k - 1].x, L.cave[k].x);
        }
        ++k;
    }
    for (; k < L.n_cave; ++k) EXPECT_GE(L.cave[k].row, 88);
}

TEST(UndergroundLists, SameWhateverTheTime) {
    for (u32 seed = 1; seed <= 10; ++seed) {
        UgWorld W(320, 180, seed);
        W->cam_x = -5432.0 * seed;
        u_lists A, B;
        W->t = 0.0;
        u_build_caves(W.get(), u_cam(W.get()), &A);
        u_build_pieces(W.get(), u_cam(W.get()), &A);
        W->t = 1000.0;
        u_build_caves(W.get(), u_cam(W.get()), &B);
        u_build_pieces(W.get(), u_cam(W.get()), &B);
        ASSERT_EQ(A.n_cave, B.n_cave);
        ASSERT_EQ(A.n_piece, B.n_piece);
        for (i32 k = 0; k < A.n_cave; ++k) {
            EXPECT_EQ(A.cave[k].x, B.cave[k].x);
            EXPECT_EQ(A.cave[k].row, B.cave[k].row);
            EXPECT_EQ(A.cave[k].hash, B.cave[k].hash);
        }
        for (i32 k = 0; k < A.n_piece; ++k) {
            EXPECT_EQ(A.piece[k].x0, B.piece[k].x0);
            EXPECT_EQ(A.piece[k].y1, B.piece[k].y1);
            EXPECT_EQ(A.piece[k].kind, B.piece[k].kind);
        }
    }
}

TEST(UndergroundLists, CaveUnderAShallowLakeBedIsDropped) {
    // Over a lake the terrain's top sinks below the ground row; a shallow cave
    // whose roof would come within 8 rows of the bed is left out.
    i32 kept_dry = 0, kept_wet = 0;
    for (u32 seed = 1; seed <= 30; ++seed) {
        UgWorld W(320, 180, seed);
        W->cam_x = 10000.0;
        u_lists L;
        u_build_caves(W.get(), u_cam(W.get()), &L);
        for (i32 k = 0; k < L.n_cave; ++k) kept_dry += L.cave[k].row < 88;
        W->lake_on = 1;
        W->lake_x0 = 9000.0;
        W->lake_x1 = 11000.0;
        W->lake_max_depth = 40.0f;
        W->lake_seed = 0x1234567u;
        u_build_caves(W.get(), u_cam(W.get()), &L);
        for (i32 k = 0; k < L.n_cave; ++k) kept_wet += L.cave[k].row < 88;
    }
    EXPECT_GT(kept_dry, 10);
    EXPECT_EQ(kept_wet, 0);
}

TEST(UndergroundCaves, ProfileEndsMeetOnTheMiddleRow) {
    for (u32 seed = 1; seed <= 30; ++seed) {
        UgWorld W(320, 180, seed);
        W->cam_x = -777.0 * seed;
        u_lists L;
        u_build_caves(W.get(), u_cam(W.get()), &L);
        for (i32 k = 0; k < L.n_cave; ++k) {
            const u_cave &c = L.cave[k];
            i32 top[199], bot[199];
            ASSERT_TRUE(u_cave_profile(&c, top, bot));
            const i32 e = 2 * c.half_w;
            EXPECT_EQ(top[0], c.row);
            EXPECT_EQ(bot[0], c.row);
            EXPECT_EQ(top[e], c.row);
            EXPECT_EQ(bot[e], c.row);
            for (i32 i = 0; i <= e; ++i) EXPECT_LE(top[i], bot[i]);
            // The dome reaches its roof height (give or take the roughness).
            EXPECT_LE(top[c.half_w], c.row - c.roof_h + 1);
            EXPECT_EQ(bot[c.half_w], c.row + c.floor_d);
        }
    }
    u_cave wide{0, 50, 100, 12, 6, 1u};
    i32 top[199], bot[199];
    EXPECT_FALSE(u_cave_profile(&wide, top, bot));
}

TEST(UndergroundCaves, RoofRoughnessIsSharedByPairsOfColumns) {
    // The roof varies by -1..+1 per pair of world columns (2m, 2m + 1), on
    // either side of column zero.
    i32 pairs = 0, differ = 0;
    for (i64 x : {-12345, -70, -31, 0, 41, 98765})
        for (u32 h = 1; h <= 40; ++h) {
            const u_cave c{x, 50, 22 + (i32)(h % 15), 12, 7, lowbias32(h)};
            i32 top[199], bot[199];
            ASSERT_TRUE(u_cave_profile(&c, top, bot));
            i32 j[199];
            bool rough[199];
            for (i32 i = 0; i <= 2 * c.half_w; ++i) {
                const f32 q = (f32)(i - c.half_w) / (f32)c.half_w;
                const f32 s2 = 1.0f - q * q;
                const f32 s = std::sqrt(s2 > 0.0f ? s2 : 0.0f);
                j[i] = top[i] - (c.row - (i32)std::floor(std::pow(s, 0.8f) * 12.0f + 0.5f));
                rough[i] = s > 0.3f;
                EXPECT_TRUE(j[i] >= -1 && j[i] <= 1);
                if (!rough[i]) {
                    EXPECT_EQ(j[i], 0);
                }
            }
            for (i32 i = 0; i < 2 * c.half_w; ++i) {
                const i64 wx = c.x - c.half_w + i;
                if (!rough[i] || !rough[i + 1]) continue;
                if (u_fmod(wx, 2) == 0) {
                    ++pairs;
                    EXPECT_EQ(j[i], j[i + 1]) << x << " " << wx;
                } else {
                    differ += j[i] != j[i + 1];
                }
            }
        }
    EXPECT_GT(pairs, 1000);
    EXPECT_GT(differ, 300) << "neighbouring pairs vary";
}

TEST(UndergroundCaves, NoStalagmiteInAPool) {
    i32 pools = 0, mites = 0;
    for (u32 h = 1; h <= 3000; ++h) {
        u_cave c{(i64)h * 37 - 50000, 30, 22 + (i32)(h % 15), 11 + (i32)(h % 3), 6 + (i32)(h % 2), lowbias32(h)};
        i32 top[199], bot[199];
        ASSERT_TRUE(u_cave_profile(&c, top, bot));
        const u_pool p = u_cave_pool(&c);
        u_mite m[U_MAX_MITES];
        const i32 n = u_cave_mites(&c, top, bot, m);
        mites += n;
        if (!p.on) continue;
        ++pools;
        for (i32 k = 0; k < n; ++k) EXPECT_TRUE(m[k].dx < p.pL - 1 || m[k].dx > p.pR + 1) << h;
    }
    EXPECT_GT(pools, 500);
    EXPECT_GT(mites, 3000);
}

TEST(UndergroundCaves, PoolLiesOnTheFloorOfAVisibleCave) {
    // A pooled cave painted on a marker canvas shows the lower pool colour on
    // its floor row at every pool column.
    UgWorld W(320, 180, 5);
    W->cam_x = 0.0;
    W->cam_dy = -60;
    for (u32 h = 1; h < 400; ++h) {
        u_cave c{160, 40, 30, 12, 7, lowbias32(h * 977u)};
        const u_pool p = u_cave_pool(&c);
        // A crystal cluster may stand in the pool; take a cave without one.
        if (!p.on || hash01(c.hash * PL_G, 10) < 0.55f) continue;
        W.fill(ug_test::MARK);
        u_draw_cave(W.get(), 0, &c, 0.3f);
        i32 top[199], bot[199];
        u_cave_profile(&c, top, bot);
        const u32 lo = lerpc(pal_water0(W.get()), 0x0A1424u, 0.15f);
        // A stalagmite beside the pool may overhang its outermost columns.
        for (i32 dx = p.pL + 1; dx < p.pR; ++dx)
            EXPECT_EQ(W.at_row(160 + dx, W->ground_y + bot[dx + 30]), lo) << h << " " << dx;
        return;
    }
    FAIL() << "no pooled cave found";
}

// The underground is a function of world columns: moving the camera by one
// column moves the picture by one column, across zero and at far columns.
TEST(UndergroundPicture, FollowsTheCameraColumnByColumn) {
    std::vector<f64> cams = {-1.0, -211.0, -100000.0, 0.0, 4293.0, 8589934592.0};
    // Cameras whose step of one column moves the first or the last cell of
    // a grid (caves 210 with a margin of 60, pieces 120/60, finds 40/24,
    // burrows 70/20, roots 34/6) across a negative cell boundary.
    for (i64 g : {210, 120, 40, 70, 34})
        for (i64 m : {60, 24, 20, 6}) {
            cams.push_back((f64)(-g * 1000 + m - 1));
            cams.push_back((f64)(-g * 1000 - 200 - m - 1));
        }
    for (f64 cam : cams) {
        UgWorld A(200, 120, 9), B(200, 120, 9);
        for (UgWorld *U : {&A, &B}) {
            (*U)->cam_dy = -40;
            (*U)->t = 12.5;
        }
        A->cam_x = cam;
        B->cam_x = cam + 1.0;
        draw_underground(A.get());
        draw_underground(B.get());
        i64 diff = 0;
        for (i32 y = 0; y < 120; ++y)
            for (i32 x = 0; x + 1 < 200; ++x) diff += A.at(x + 1, y) != B.at(x, y);
        EXPECT_EQ(diff, 0) << cam;
        EXPECT_GT(A.changed(), 300) << cam;
    }
}

// Whatever stands in view is found whatever the window: a narrow canvas
// holds every cave and piece of a wide one that reaches it, and paints the
// same finds, burrows and roots (taken without caves and pieces, whose lists
// may differ at the window's edges) as the wide one at the same columns.
TEST(UndergroundPicture, SameThroughAWiderWindow) {
    for (u32 seed : {2u, 13u})
        for (f64 cam = -100003.0; cam < 100000.0; cam += 9973.0) {
            UgWorld N(160, 120, seed), Wd(560, 120, seed);
            N->cam_x = cam;
            Wd->cam_x = cam - 200.0;
            N->cam_dy = Wd->cam_dy = -40;
            N->t = Wd->t = 3.25;
            const i64 cx = u_cam(N.get()), cw = u_cam(Wd.get());
            u_lists ln, lw;
            u_build_caves(N.get(), cx, &ln);
            u_build_pieces(N.get(), cx, &ln);
            u_build_caves(Wd.get(), cw, &lw);
            u_build_pieces(Wd.get(), cw, &lw);
            ASSERT_LT(lw.n_cave, U_MAX_CAVES);
            ASSERT_LT(lw.n_piece, U_MAX_PIECES);
            for (i32 k = 0; k < lw.n_cave; ++k) {
                const u_cave &c = lw.cave[k];
                if (c.x + c.half_w < cx - 2 || c.x - c.half_w > cx + 160 + 2) continue;
                bool found = false;
                for (i32 j = 0; j < ln.n_cave; ++j) found = found || (ln.cave[j].x == c.x && ln.cave[j].row == c.row);
                EXPECT_TRUE(found) << seed << " " << cam << " cave at " << c.x;
            }
            for (i32 k = 0; k < lw.n_piece; ++k) {
                const u_piece &p = lw.piece[k];
                if (p.x1 + 40 < cx || p.x0 - 40 > cx + 160) continue;
                bool found = false;
                for (i32 j = 0; j < ln.n_piece; ++j) found = found || (ln.piece[j].x0 == p.x0 && ln.piece[j].y1 == p.y1);
                EXPECT_TRUE(found) << seed << " " << cam << " piece at " << p.x0;
            }
            const u_lists none{};
            for (UgWorld *U : {&N, &Wd}) {
                const i64 c = u_cam(U->get());
                u_draw_finds(U->get(), c, &none, 3.25f);
                u_draw_burrows(U->get(), c, &none, 3.25f);
                u_draw_roots(U->get(), c);
            }
            i64 diff = 0;
            for (i32 y = 0; y < 120; ++y)
                for (i32 x = 0; x < 160; ++x) diff += N.at(x, y) != Wd.at(x + 200, y);
            EXPECT_EQ(diff, 0) << seed << " " << cam;
        }
}

TEST(UndergroundPicture, OnlyTheClockMovesIt) {
    UgWorld A(320, 180, 4), B(320, 180, 4);
    A->cam_x = B->cam_x = 33333.0;
    A->cam_dy = B->cam_dy = -60;
    A->t = 0.0;
    B->t = 0.0;
    draw_underground(A.get());
    draw_underground(B.get());
    EXPECT_EQ(A.pixels(), B.pixels());
    B.fill(ug_test::MARK);
    B->t = 1.7;
    draw_underground(B.get());
    EXPECT_NE(A.pixels(), B.pixels()) << "worms, moles, glints and drips move";
}

// A cave drawn from its remembered profile is the cave drawn from a profile
// worked out afresh: each cave is drawn once after enough others to push
// it out of the memory, then again at once, and then right after caves
// that differ from it in one field each (position, depth, size, roof,
// floor, hash), which must not lend it their profiles.
TEST(UndergroundCaves, RememberedProfilesGiveTheFreshPixels) {
    UgWorld W(240, 120, 5);
    W->cam_dy = -70;
    auto draw = [&](const u_cave &c) {
        W.fill(ug_test::MARK);
        u_draw_cave(W.get(), 0, &c, 0.7f);
        return std::vector<u32>(W->px, W->px + (size_t)W->w * W->h);
    };
    for (u32 h = 1; h < 40; ++h) {
        const u_cave c{120 + (i64)(h % 7), 40 + (i32)(h % 5), 22 + (i32)(h % 15), 11 + (i32)(h % 3), 6 + (i32)(h % 2),
                       lowbias32(h * 977u)};
        for (u32 k = 0; k < 12; ++k) draw(u_cave{300 + (i64)k, 40, 30, 12, 7, k + 0x51u});  // push c out
        const std::vector<u32> fresh = draw(c);
        EXPECT_GT(std::count_if(fresh.begin(), fresh.end(), [](u32 v) { return v != ug_test::MARK; }), 500) << h;
        EXPECT_EQ(draw(c), fresh) << h;
        u_cave near[6] = {c, c, c, c, c, c};
        near[0].x += 1;
        near[1].row += 1;
        near[2].half_w += 1;
        near[3].roof_h += 1;
        near[4].floor_d = 13 - c.floor_d;
        near[5].hash ^= 1u;
        for (const u_cave &n : near) {
            draw(n);
            ASSERT_EQ(draw(c), fresh) << h;
        }
    }
}

TEST(UndergroundCaves, WallsFourAtATimeGiveTheDirectPixels) {
    // Caves of every width class (half-widths 1 to 99, with real profiles
    // and with rough made-up ones whose roofs step both ways and whose
    // floors may lie above their roofs), cut by every canvas edge, on small
    // and odd canvases, panned up and down, at negative and huge columns
    // (the phase of the flecks and soil words runs on the world column).
    u32 st = 12345u;
    auto rnd = [&st]() { return st = lowbias32(st + 0x9E3779B9u); };
    i32 painted = 0;
    for (i32 n = 0; n < 600; ++n) {
        const i32 cw = (i32[]){240, 97, 64, 65, 71}[n % 5], ch = (i32[]){120, 67, 64, 65}[n % 4];
        UgWorld A(cw, ch, 5), B(cw, ch, 5);
        u_cave cv{};
        cv.half_w = 1 + (i32)(rnd() % 99);
        cv.row = (i32)(rnd() % 90) - 10;
        cv.roof_h = 11 + (i32)(rnd() % 3);
        cv.floor_d = 6 + (i32)(rnd() % 2);
        cv.hash = rnd();
        const i64 cx = (i64[]){0, -5000, (i64)1 << 52, -((i64)1 << 40) - 7}[n % 4] + (i64)(rnd() % 1000);
        cv.x = cx + (i64)(rnd() % (u32)(cw + 2 * cv.half_w + 8)) - cv.half_w - 4;
        i32 top[199], bot[199];
        ASSERT_TRUE(u_cave_profile(&cv, top, bot));
        if (n % 3 == 1)
            for (i32 i = 0; i <= 2 * cv.half_w; ++i) {
                top[i] = cv.row - (i32)(rnd() % 16);
                bot[i] = cv.row + (i32)(rnd() % 12) - 3;
            }
        const i32 cam_dy = -A->ground_y - cv.row + (i32)(rnd() % (u32)(ch + 40)) - 20;
        A->cam_dy = B->cam_dy = cam_dy;
        u_cave_colours C;
        C.rim = rnd() & 0xFFFFFFu, C.floor_line = rnd() & 0xFFFFFFu, C.floor_top = rnd() & 0xFFFFFFu;
        for (i32 k = 0; k < 3; ++k) C.tex[k] = rnd() & 0xFFFFFFu, C.fleck[k] = rnd() & 0xFFFFFFu;
        u_cave_walls(A.get(), cx, &cv, top, bot, &C);
        u_cave_walls_direct(B.get(), cx, &cv, top, bot, &C);
        ASSERT_EQ(A.pixels(), B.pixels()) << "case " << n;
        ASSERT_TRUE(A.guards_intact()) << "case " << n;
        painted += A.changed() > 0;
    }
    EXPECT_GT(painted, 200);
}
