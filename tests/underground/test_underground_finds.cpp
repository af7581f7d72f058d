// Small finds and burrows: the kind a find takes and the rules that keep
// finds and burrows clear of the surface, the caves, the pieces and (for
// burrows) the find candidates.
#include "ug_fixture.h"

TEST(UndergroundFinds, KindBySelectorAndDepth) {
    struct Case {
        f32 e;
        i64 d;
        i32 kind;
    };
    const Case cases[] = {
        {0.0f, 40, PL_FIND_BOULDER},   {0.19f, 40, PL_FIND_BOULDER}, {0.2f, 40, PL_FIND_STACK},
        {0.3f, 40, PL_FIND_SLAB},      {0.38f, 40, PL_FIND_CHAIN},   {0.44f, 40, PL_FIND_ROUND},
        {0.5f, 30, PL_FIND_BOULDER},   {0.55f, 30, PL_FIND_BOULDER}, {0.55f, 31, PL_FIND_GOLD},
        {0.57f, 30, PL_FIND_GEODE},    {0.64f, 40, PL_FIND_FOSSIL},  {0.70f, 18, PL_FIND_CRYSTAL},
        {0.70f, 19, PL_FIND_FOSSIL},   {0.78f, 40, PL_FIND_CRYSTAL}, {0.92f, 40, PL_FIND_PEBBLE},
        {0.968f, 40, PL_FIND_PEBBLE},  {0.97f, 12, PL_FIND_PEBBLE},  {0.97f, 13, PL_FIND_BONE},
        {0.999f, -5, PL_FIND_PEBBLE},
    };
    for (const Case &c : cases) EXPECT_EQ(u_find_kind(c.e, c.d), c.kind) << c.e << " " << c.d;
}

namespace {

u_lists one_cave_one_piece() {
    u_lists L;
    L.cave[0] = u_cave{1000, 40, 30, 12, 7, 1u};
    L.n_cave = 1;
    L.piece[0] = u_piece{2000, 2040, 60, 80, PL_PIECE_NEST, 1, 2u};
    L.n_piece = 1;
    return L;
}

// A present find candidate within 21 columns and 8 rows of (wx, d).
bool near_candidate(const pl_world *W, i64 wx, i64 d) {
    for (i64 fr = u_fdiv(d, 30) - 1; fr <= u_fdiv(d, 30) + 1; ++fr)
        for (i64 fc = u_fdiv(wx, 40) - 1; fc <= u_fdiv(wx, 40) + 1; ++fc) {
            u_find f;
            if (u_find_cell(W, fr, fc, &f) && std::llabs(f.wx - wx) <= 21 && std::llabs(f.d - d) < 9) return true;
        }
    return false;
}

}  // namespace

TEST(UndergroundFinds, DropRules) {
    UgWorld W(160, 120, 21);
    const u_lists L = one_cave_one_piece();
    const i32 gh = u_gh(W.get(), 3000);
    struct Case {
        i64 wx, d;
        bool dropped;
    };
    const Case cases[] = {
        // The cave's box widened by 14 columns and 8 rows.
        {1000 - 43, 40, true}, {1000 + 43, 40, true}, {1000 - 44, 40, false}, {1000 + 44, 40, false},
        {1000, 20, false},     {1000, 21, true},      {1000, 54, true},       {1000, 55, false},
        // The piece's box widened by 14 columns and 9 rows.
        {1986, 70, false}, {1987, 70, true}, {2053, 70, true}, {2054, 70, false},
        {2020, 51, false}, {2020, 52, true}, {2020, 88, true}, {2020, 89, false},
        // At least 11 rows below the terrain's top.
        {3000, 11 - gh, false}, {3000, 10 - gh, true},
    };
    for (const Case &c : cases) {
        u_find f{0u, c.wx, c.d};
        EXPECT_EQ(u_find_dropped(W.get(), &f, &L), c.dropped) << c.wx << " " << c.d;
    }
}

TEST(UndergroundBurrows, DropRules) {
    struct Case {
        i64 wx, d;
        bool dropped;
    };
    // The cave's box widened by 20 columns and 9 rows, the piece's by 20 and
    // 10, and 10 rows below the terrain's top.
    const Case cases[] = {
        {1000 - 49, 40, true}, {1000 + 50, 40, false}, {1000, 19, false}, {1000, 20, true},
        {1000, 55, true},      {1000, 56, false},      {1980, 70, false}, {1981, 70, true},
        {2059, 70, true},      {2060, 70, false},      {2020, 50, false}, {2020, 51, true},
        {2020, 89, true},      {2020, 90, false},
    };
    // A world in which no find candidate stands near the positions that the
    // cave and piece rules keep, so those rows test the rules themselves.
    for (u32 seed = 1; seed < 2000; ++seed) {
        UgWorld W(160, 120, seed);
        bool clear = true;
        for (const Case &c : cases) clear = clear && (c.dropped || !near_candidate(W.get(), c.wx, c.d));
        const i32 gh = u_gh(W.get(), 3000);
        clear = clear && !near_candidate(W.get(), 3000, 10 - gh) && !near_candidate(W.get(), 3000, 9 - gh);
        if (!clear) continue;
        const u_lists L = one_cave_one_piece();
        for (const Case &c : cases) {
            u_burrow b{0u, c.wx, c.d};
            EXPECT_EQ(u_burrow_dropped(W.get(), &b, &L), c.dropped) << seed << " " << c.wx << " " << c.d;
        }
        u_burrow top{0u, 3000, 10 - gh}, high{0u, 3000, 9 - gh};
        EXPECT_FALSE(u_burrow_dropped(W.get(), &top, &L));
        EXPECT_TRUE(u_burrow_dropped(W.get(), &high, &L));
        return;
    }
    FAIL() << "no world with a clear stretch";
}

TEST(UndergroundBurrows, FindCandidatesDropThemEvenWhenNotDrawn) {
    // A burrow whose only close candidates are never drawn themselves (too
    // near the surface) is still dropped; one with no candidate nearby is
    // kept.
    UgWorld W(160, 120, 17);
    const u_lists none{};
    i32 undrawn = 0, kept = 0, near = 0;
    for (i64 r = 0; r <= 2; ++r)
        for (i64 c = -600; c < 600; ++c) {
            u_burrow b;
            if (!u_burrow_cell(W.get(), r, c, &b)) continue;
            if (b.d < 10 - u_gh(W.get(), b.wx)) continue;
            const bool close = near_candidate(W.get(), b.wx, b.d);
            EXPECT_EQ(u_burrow_dropped(W.get(), &b, &none), close) << r << " " << c;
            kept += !close;
            near += close;
            bool any_drawn = false, any = false;
            for (i64 fr = u_fdiv(b.d, 30) - 1; fr <= u_fdiv(b.d, 30) + 1; ++fr)
                for (i64 fc = u_fdiv(b.wx, 40) - 1; fc <= u_fdiv(b.wx, 40) + 1; ++fc) {
                    u_find f;
                    if (!u_find_cell(W.get(), fr, fc, &f)) continue;
                    if (std::llabs(f.wx - b.wx) > 21 || std::llabs(f.d - b.d) >= 9) continue;
                    any = true;
                    any_drawn = any_drawn || !u_find_dropped(W.get(), &f, &none);
                }
            if (any && !any_drawn) {
                ++undrawn;
                EXPECT_TRUE(u_burrow_dropped(W.get(), &b, &none));
            }
        }
    EXPECT_GT(kept, 10);
    EXPECT_GT(near, 10);
    EXPECT_GT(undrawn, 0);
}

TEST(UndergroundFinds, GeodesNearTheSurfaceAreViolet) {
    UgWorld W(160, 120, 2);
    for (u32 h = 1; h < 200; ++h) {
        const u32 H = lowbias32(h);
        W.fill(ug_test::MARK);
        u_paint_find(W.get(), PL_FIND_GEODE, H, 80, 23, 500, 0.0f);
        EXPECT_GT(W.count(0xB58CFFu), 0) << h;
    }
}

// Everything a find paints lies within 17 columns of it and from 15 rows
// above to 9 below: inside the box finds are culled by (24 all round) and
// the box their bodies are remembered in. Every kind over many keys, at
// depths near the surface and deep down.
TEST(UndergroundFinds, EveryFindStaysInsideItsBox) {
    UgWorld W(120, 120, 1);
    W->ground_y = 0;
    for (i32 kind = PL_FIND_BOULDER; kind <= PL_FIND_PEBBLE; ++kind)
        for (u32 k = 0; k < 150; ++k)
            for (i64 d : {5, 13, 20, 25, 40, 60}) {
                W.fill(ug_test::MARK);
                const u32 H = lowbias32(k * 0x9E3779B1u + (u32)kind);
                u_paint_find(W.get(), kind, H, 60, d, 777 + k, 0.25f * (f32)k);
                for (i32 y = 0; y < 120; ++y)
                    for (i32 x = 0; x < 120; ++x) {
                        if (W.at(x, y) == ug_test::MARK) continue;
                        ASSERT_TRUE(x >= 60 - 17 && x <= 60 + 17 && y >= d - 15 && y <= d + 9)
                            << "kind " << kind << " key " << H << " at " << x - 60 << "," << y - d;
                    }
            }
}

// The finds drawn with their bodies from remembered stamps are the finds
// painted directly: a run of frames along a walk with the view raised and
// lowered, the time moving (sparkles) and the soil colour changing (the
// stamps must follow), over a mottled canvas (the crystals' glow blends
// into it).
TEST(UndergroundFinds, RememberedBodiesGiveTheDirectPixels) {
    UgWorld A(150, 90, 21), B(150, 90, 21);
    auto mottle = [](UgWorld &U) {
        for (i64 i = 0; i < (i64)U->w * U->h; ++i) U->px[i] = lowbias32((u32)i * 0x85EBCA6Bu) & 0xFFFFFFu;
    };
    i64 painted = 0;
    for (i32 frame = 0; frame < 120; ++frame) {
        for (UgWorld *U : {&A, &B}) {
            (*U)->cam_x = 37.0 * frame - 900.0;
            (*U)->cam_dy = -((frame * 7) % 60);
            (*U)->pal[PW_DIRT0] = frame < 60 ? 0x6B4A32u : 0x71502Eu;
            mottle(*U);
        }
        const i64 cx = u_cam(A.get());
        const f32 t = 0.1f * (f32)frame;
        u_lists L;
        u_build_caves(A.get(), cx, &L);
        u_build_pieces(A.get(), cx, &L);
        u_draw_finds(A.get(), cx, &L, t);
        // The same cells painted directly.
        pl_world *V = B.get();
        const i64 gs = (i64)V->ground_y + V->cam_dy;
        const i64 r0 = (-24 - gs > 8 ? -24 - gs : 8) / 30, r1 = (V->h - gs + 24) / 30;
        for (i64 r = r0; r <= r1; ++r)
            for (i64 c = u_fdiv(cx - 24, 40); c <= u_fdiv(cx + V->w + 24, 40); ++c) {
                u_find f;
                if (!u_find_cell(V, r, c, &f) || u_find_dropped(V, &f, &L)) continue;
                u_paint_find(V, u_find_kind(hash01(f.key, 3), f.d), f.key, f.wx - cx, f.d, f.wx, t);
            }
        ASSERT_EQ(0, std::memcmp(A->px, B->px, sizeof(u32) * 150 * 90)) << "frame " << frame;
        for (i64 i = 0; i < 150 * 90; ++i) painted += A->px[i] != (lowbias32((u32)i * 0x85EBCA6Bu) & 0xFFFFFFu);
    }
    EXPECT_GT(painted, 120 * 300);  // a few finds in every frame
    EXPECT_TRUE(A.guards_intact());
}

// A crystal's glow blended only where its body leaves the soil uncovered is
// the glow blended over the whole ring and then covered by the body: many
// crystal keys, each put wholly inside and across every edge of a mottled
// canvas, drawn from stamps and painted directly.
TEST(UndergroundFinds, CrystalGlowAroundItsStampedBodyGivesTheDirectPixels) {
    constexpr i32 WD = 60, HT = 44;
    UgWorld A(WD, HT, 3), B(WD, HT, 3);
    auto mottle = [](UgWorld &U, u32 salt) {
        for (i64 i = 0; i < (i64)U->w * U->h; ++i) U->px[i] = lowbias32((u32)i * 0x85EBCA6Bu + salt) & 0xFFFFFFu;
    };
    const i64 SX[] = {30, 0, -8, -12, 59, 66, 70};
    const i64 ROW[] = {22, 0, -9, 43, 52, -16};  // canvas row of the crystal's base
    for (u32 k = 0; k < 40; ++k) {
        const u32 H = lowbias32(k * 2654435761u + 17u);
        for (i64 sx : SX)
            for (i64 row : ROW) {
                A->cam_dy = B->cam_dy = (i32)(k % 3) - 1;
                const i64 d = row - A->ground_y - A->cam_dy;
                mottle(A, k);
                mottle(B, k);
                const u_find_item f{H, PL_FIND_CRYSTAL, 1000 + sx, d};
                u_draw_find_items(A.get(), 1000, &f, 1, 0.3f * (f32)k);
                u_paint_find(B.get(), PL_FIND_CRYSTAL, H, sx, d, 1000 + sx, 0.3f * (f32)k);
                ASSERT_EQ(A.pixels(), B.pixels()) << "key " << H << " at " << sx << ", " << row;
            }
    }
    EXPECT_TRUE(A.guards_intact());
}
