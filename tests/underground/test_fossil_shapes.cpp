// Fossil primitives and the buried pieces built from them: where they lie
// for each facing and how their parts stack.
#include <string>
#include <thread>
#include <utility>

#include "ug_fixture.h"

namespace {

constexpr fossil_pal PAL = {{0xD00001u, 0xD00002u, 0xD00003u, 0xD00004u}};

// The columns holding any changed pixel, as [first, last]; {1, 0} when none.
std::pair<i32, i32> used_columns(const UgWorld &W) {
    i32 lo = 1 << 30, hi = -1;
    for (i32 y = 0; y < W->h; ++y)
        for (i32 x = 0; x < W->w; ++x)
            if (W.at(x, y) != ug_test::MARK) {
                lo = x < lo ? x : lo;
                hi = x > hi ? x : hi;
            }
    return hi < 0 ? std::pair<i32, i32>{1, 0} : std::pair<i32, i32>{lo, hi};
}

}  // namespace

TEST(FossilBone, ThinBoneHasNoEdges) {
    UgWorld W(80, 60, 1);
    u_bone(W.get(), 10, 10, 60, 40, 1, &PAL, 0);
    EXPECT_GT(W.count(PAL.c[FOSSIL_BONE]), 40);
    EXPECT_GT(W.count(PAL.c[FOSSIL_OUTLINE]), 40);
    EXPECT_EQ(W.count(PAL.c[FOSSIL_HIGHLIGHT]), 0);
    EXPECT_EQ(W.count(PAL.c[FOSSIL_SHADE]), 0);
}

TEST(FossilBone, EqualEndsGiveOneSquareOfEach) {
    struct Case {
        i32 th, knobs;
        i64 outline, bone, hi, shade;
    };
    // th 3: a 5x5 outline ring, a 3x3 core with its top-left pixel in the
    // highlight and the bottom-left one in the shade. With knobs a 4x4 bone
    // square covers the core and the shade pixel.
    const Case cases[] = {{3, 0, 16, 7, 1, 1}, {3, 1, 9, 15, 1, 0}, {1, 0, 8, 1, 0, 0}, {2, 0, 12, 2, 1, 1}};
    for (const Case &c : cases) {
        UgWorld W(40, 40, 1);
        u_bone(W.get(), 20, 20, 20, 20, c.th, &PAL, c.knobs);
        EXPECT_EQ(W.count(PAL.c[FOSSIL_OUTLINE]), c.outline) << c.th << " " << c.knobs;
        EXPECT_EQ(W.count(PAL.c[FOSSIL_BONE]), c.bone) << c.th << " " << c.knobs;
        EXPECT_EQ(W.count(PAL.c[FOSSIL_HIGHLIGHT]), c.hi) << c.th << " " << c.knobs;
        EXPECT_EQ(W.count(PAL.c[FOSSIL_SHADE]), c.shade) << c.th << " " << c.knobs;
        EXPECT_EQ(W.changed(), (c.th + 2) * (c.th + 2));
        EXPECT_EQ(W.at(19, 19), c.knobs ? PAL.c[FOSSIL_HIGHLIGHT] : PAL.c[FOSSIL_OUTLINE]);
    }
}

TEST(FossilFish, FacingLeftIsTheExactMirror) {
    UgWorld A(60, 40, 1), B(60, 40, 1);
    u_fish(A.get(), 30, 20, 1);
    u_fish(B.get(), 30, 20, -1);
    for (i32 y = 0; y < 40; ++y)
        for (i32 i = -29; i <= 29; ++i) EXPECT_EQ(A.at(30 + i, y), B.at(30 - i, y)) << i << " " << y;
    // The shorter ribs are the two on the tail side (columns -7 and -5).
    const u32 bone = 0xE9DFBFu;
    EXPECT_EQ(A.at(30 - 7, 20 - 3), ug_test::MARK);
    EXPECT_EQ(A.at(30 - 5, 20 - 3), ug_test::MARK);
    EXPECT_EQ(A.at(30 - 3, 20 - 3), bone);
    EXPECT_EQ(A.at(30 + 3, 20 - 3), bone);
}

TEST(FossilSlab, DarkRowByHeightParity) {
    // Row y + h/2 - 1 in mulc(c, 0.8): the bottom row for an even height,
    // the row above it for an odd one.
    const u32 c = 0x908070u, dark = mulc(c, 0.8f);
    for (i32 h : {14, 15}) {
        UgWorld W(60, 40, 1);
        u_slab(W.get(), 30, 20, 20, h, c);
        const i32 y0 = 20 - h / 2, bottom = y0 + h - 1;
        EXPECT_EQ(W.at(30, 20 + h / 2 - 1), dark) << h;
        EXPECT_EQ(W.at(30, bottom) == dark, h % 2 == 0) << h;
        EXPECT_EQ(W.at(30, y0), mulc(c, 1.25f));
        // The two dark pixels on the top row's ends.
        EXPECT_EQ(W.at(30 - 10, y0), mulc(c, 0.5f));
        EXPECT_EQ(W.at(30 + 10 - 1, y0), mulc(c, 0.5f));
        // The outline ring leaves its four corners out.
        EXPECT_EQ(W.at(30 - 10 - 1, y0 - 1), ug_test::MARK);
        EXPECT_EQ(W.at(30 - 10 - 1, y0), mulc(c, 0.5f));
    }
}

TEST(FossilSprite, MirrorShiftsShortRowsToTheRight) {
    static const char *rows[] = {"bh", "bbbb"};
    UgWorld W(20, 10, 1);
    u_sprite(W.get(), rows, 2, 4, 5, 3, 1, &PAL);
    // Row 0 "bh" mirrored within width 4: h at column 5 + 2, b at 5 + 3.
    EXPECT_EQ(W.at(7, 3), PAL.c[FOSSIL_HIGHLIGHT]);
    EXPECT_EQ(W.at(8, 3), PAL.c[FOSSIL_BONE]);
    EXPECT_EQ(W.at(5, 3), PAL.c[FOSSIL_OUTLINE]) << "the halo of the row below";
    EXPECT_EQ(W.at(6, 3), PAL.c[FOSSIL_OUTLINE]);
    EXPECT_EQ(W.at(9, 3), PAL.c[FOSSIL_OUTLINE]);
    for (i32 x = 5; x <= 8; ++x) EXPECT_EQ(W.at(x, 4), PAL.c[FOSSIL_BONE]);
}

// The one-pass sprite stores exactly what plotting halo and cells one by
// one stores: short rows, gaps, spaces, unknown letters, both facings,
// every clipping edge, a sprite wider than the canvas, one cell, and the
// widest sprite the one-pass form takes (62 columns) next to one wider.
TEST(FossilSprite, OnePassMatchesCellByCell) {
    static const char *blob[] = {"..hhx.", ".b k.t", "hbs?bb", "s", "", "x.x.x.x"};
    static const char *one[] = {"b"};
    static std::string wide_s[3] = {std::string(62, 'b'), "h" + std::string(60, '.') + "s",
                                    std::string(63, 'k')};
    static const char *wide62[] = {wide_s[0].c_str(), wide_s[1].c_str()};
    static const char *wide63[] = {wide_s[2].c_str(), wide_s[1].c_str()};
    struct Sprite {
        const char *const *rows;
        i32 count, width;
    } sprites[] = {{blob, 6, 7}, {blob, 6, 4}, {one, 1, 1}, {wide62, 2, 62}, {wide63, 2, 63}};
    UgWorld A(41, 23, 1), B(41, 23, 1);
    for (const Sprite &s : sprites)
        for (i32 dy : {0, -5})
            for (i64 y = -10; y <= 26; y += 2)
                for (i64 x = -70; x <= 45; x += (x > -12 && x < 43) ? 1 : 7)
                    for (i32 mirror : {0, 1}) {
                        A->cam_dy = B->cam_dy = dy;
                        A.fill(ug_test::MARK);
                        B.fill(ug_test::MARK);
                        u_sprite(A.get(), s.rows, s.count, s.width, x, y, mirror, &PAL);
                        u_sprite_direct(B.get(), s.rows, s.count, s.width, x, y, mirror, &PAL);
                        ASSERT_EQ(0, std::memcmp(A->px, B->px, sizeof(u32) * 41 * 23))
                            << "width " << s.width << " at " << x << ", " << y << " mirror " << mirror;
                    }
    EXPECT_TRUE(A.guards_intact());
}

// A bone stored row span by row span is the bone plotted square by square:
// every direction and steepness, a single point, lines long enough to meet
// the 400-point cap, thicknesses 0 to 9, with and without knobs, crossing
// every edge of the canvas and with a raised view.
TEST(FossilBone, RowSpansMatchSquareBySquare) {
    UgWorld A(47, 31, 1), B(47, 31, 1);
    const i64 ends[][2] = {{0, 0}, {9, 0}, {0, 9}, {-9, 0}, {0, -9}, {7, 3}, {-7, 3}, {3, -7}, {-3, -7},
                           {20, 19}, {-25, 11}, {600, 5}, {-3, 700}, {450, -450}, {1, 1}, {-1, 2}};
    i64 n = 0;
    for (const auto &e : ends)
        for (i32 th : {0, 1, 2, 3, 7, 9})
            for (i32 knobs : {0, 1})
                for (i32 dy : {0, -6})
                    for (i64 y = -14; y <= 40; y += 6)
                        for (i64 x = -20; x <= 55; x += 5) {
                            A->cam_dy = B->cam_dy = dy;
                            A.fill(ug_test::MARK);
                            B.fill(ug_test::MARK);
                            u_bone(A.get(), x, y, x + e[0], y + e[1], th, &PAL, knobs);
                            u_bone_direct(B.get(), x, y, x + e[0], y + e[1], th, &PAL, knobs);
                            ASSERT_EQ(0, std::memcmp(A->px, B->px, sizeof(u32) * 47 * 31))
                                << x << "," << y << " to +" << e[0] << ",+" << e[1] << " th " << th << " knobs "
                                << knobs << " cam_dy " << dy;
                            ++n;
                        }
    EXPECT_GT(n, 5000);
    EXPECT_TRUE(A.guards_intact());
}

TEST(BuriedPieces, SkullsFlipWithinTheirOwnColumns) {
    struct Case {
        i32 kind, first, last;  // sprite columns relative to the anchor
    };
    const Case cases[] = {{PL_PIECE_BIG_SKULL, -13, 12}, {PL_PIECE_SABRE, -10, 10}};
    for (const Case &c : cases) {
        UgWorld A(120, 80, 1), B(120, 80, 1);
        const i32 sx = 60, base = 60;
        u_paint_piece(A.get(), c.kind, 1, 5u, sx, base);
        u_paint_piece(B.get(), c.kind, -1, 5u, sx, base);
        // The halo adds one column on each side.
        for (UgWorld *U : {&A, &B}) {
            const auto cols = used_columns(*U);
            EXPECT_EQ(cols.first, sx + c.first - 1) << c.kind;
            EXPECT_EQ(cols.second, sx + c.last + 1) << c.kind;
        }
        const i32 mid2 = 2 * sx + c.first + c.last;  // columns a and mid2 - a mirror
        for (i32 y = 0; y < 80; ++y)
            for (i32 x = sx + c.first - 1; x <= sx + c.last + 1; ++x)
                EXPECT_EQ(A.at(x, y), B.at(mid2 - x, y)) << c.kind << " " << x << " " << y;
    }
}

TEST(BuriedPieces, NestLooksTheSameBothWays) {
    UgWorld A(120, 80, 1), B(120, 80, 1);
    u_paint_piece(A.get(), PL_PIECE_NEST, 1, 0xABCDu, 60, 60);
    u_paint_piece(B.get(), PL_PIECE_NEST, -1, 0xABCDu, 60, 60);
    EXPECT_EQ(A.pixels(), B.pixels());
    EXPECT_GT(A.changed(), 200);
}

TEST(BuriedPieces, OtherKindsMirrorAboutTheAnchor) {
    // Their filled squares grow toward increasing columns for either facing,
    // so the mirror is exact only up to a column or two: compare the
    // changed columns' span instead.
    for (i32 kind : {PL_PIECE_SKELETON, PL_PIECE_SERPENT, PL_PIECE_HORNED, PL_PIECE_CROSSBONES, PL_PIECE_FISH}) {
        UgWorld A(200, 100, 1), B(200, 100, 1);
        u_paint_piece(A.get(), kind, 1, 3u, 100, 80);
        u_paint_piece(B.get(), kind, -1, 3u, 100, 80);
        const auto a = used_columns(A), b = used_columns(B);
        EXPECT_NEAR(a.first - 100, 100 - b.second, 3) << kind;
        EXPECT_NEAR(a.second - 100, 100 - b.first, 3) << kind;
        EXPECT_NEAR((double)A.changed(), (double)B.changed(), 0.1 * (double)A.changed()) << kind;
    }
}

TEST(BuriedPieces, SkeletonRibsAreLongestInTheMiddle) {
    UgWorld W(200, 100, 1);
    const i32 sx = 100, B = 80;
    u_paint_piece(W.get(), PL_PIECE_SKELETON, 1, 1u, sx, B);
    // Rib k at column 2k: its shade tip at row B - 12 + L, L = 8 in the
    // middle (k = 3) and 6 at k = 5; the outer ribs hide under the legs.
    EXPECT_EQ(W.at(sx + 6, B - 12 + 8), 0xA59672u);
    EXPECT_EQ(W.at(sx + 6, B - 12 + 7), 0xD9CBA4u);
    EXPECT_EQ(W.at(sx + 10, B - 12 + 6), 0xA59672u);
    EXPECT_EQ(W.at(sx + 10, B - 12 + 7), ug_test::MARK);
    EXPECT_EQ(W.at(sx + 6, B - 11), 0xF4EACBu);
}

TEST(FossilShapes, EllipseRowsGiveTheDirectFormulasPixels) {
    // Every cell (i, j) with (i/a)^2 + (j/b)^2 <= 1 in single precision and
    // nothing else: whole, fractional, tiny, flat, tall and huge semi-axes,
    // centres inside, on and beyond each edge, raised and lowered views.
    const f32 AX[][2] = {{14.0f, 9.0f}, {0.4f, 0.4f}, {1.0f, 1.0f}, {6.5f, 4.0f}, {3.7f, 11.2f}, {30.0f, 1.5f},
                         {1.2f, 25.0f}, {200.3f, 150.7f}, {0.99f, 7.0f}, {9.0f, 0.6f}};
    for (const auto &ab : AX)
        for (i64 x : {-250, -15, -1, 0, 21, 47, 48, 60, 300})
            for (i64 y : {-250, -12, -1, 0, 17, 35, 36, 50, 300})
                for (i32 dy : {0, -9, 14}) {
                    UgWorld A(48, 36, 1), B(48, 36, 1);
                    A->cam_dy = dy;
                    B->cam_dy = dy;
                    u_ell(A.get(), x, y, ab[0], ab[1], 0x445566u);
                    const i32 na = (i32)ab[0], nb = (i32)ab[1];
                    for (i32 j = -nb; j <= nb; ++j)
                        for (i32 i = -na; i <= na; ++i) {
                            const f32 u = (f32)i / ab[0], v = (f32)j / ab[1];
                            if (u * u + v * v <= 1.0f) u_px(B.get(), x + i, y + j, 0x445566u);
                        }
                    for (i32 s = 0; s < A->h; ++s)
                        for (i32 c = 0; c < A->w; ++c)
                            ASSERT_EQ(A.at(c, s), B.at(c, s))
                                << ab[0] << "x" << ab[1] << " at " << x << "," << y << " dy " << dy << ": " << c << "," << s;
                }
}

// Ellipses drawn from remembered rows are the ellipses searched row by row:
// the worms' and moles' shapes among many others that share and push them
// out of the memory's sets, semi-axes just below and above the remembered
// height limit (63 rows), drawn again and again, on several threads at once.
TEST(FossilShapes, RememberedEllipseRowsGiveTheSearchedPixels) {
    std::vector<std::pair<f32, f32>> shapes = {{2.6f, 8.5f},  {2.6f, 12.5f}, {9.0f, 3.0f},  {13.0f, 3.0f}, {14.0f, 3.0f},
                                               {10.5f, 7.0f}, {6.5f, 4.2f},  {4.5f, 2.2f},  {3.6f, 3.2f},  {5.0f, 63.9f},
                                               {5.0f, 64.0f}, {4095.9f, 0.5f}, {0.01f, 0.01f}};
    for (u32 k = 0; k < 120; ++k)
        shapes.push_back({0.5f + 0.37f * (f32)(k % 29), 0.25f + 0.53f * (f32)(k % 31)});
    i32 bad[3] = {0, 0, 0};
    std::vector<std::thread> threads;
    for (i32 th = 0; th < 3; ++th)
        threads.emplace_back([&, th] {
            UgWorld A(61, 47, 1), B(61, 47, 1);
            for (i32 pass = 0; pass < 3; ++pass)
                for (size_t n = 0; n < shapes.size(); ++n) {
                    const i64 x = (i64)((n * 7 + (size_t)th * 13) % 80) - 10, y = (i64)((n * 11 + (size_t)pass) % 70) - 12;
                    A->cam_dy = B->cam_dy = (i32)(n % 5) - 2;
                    A.fill(ug_test::MARK);
                    B.fill(ug_test::MARK);
                    u_ell(A.get(), x, y, shapes[n].first, shapes[n].second, 0x334455u);
                    u_ell_direct(B.get(), x, y, shapes[n].first, shapes[n].second, 0x334455u);
                    bad[th] += A.pixels() != B.pixels();
                }
            bad[th] += !A.guards_intact();
        });
    for (auto &t : threads) t.join();
    for (i32 th = 0; th < 3; ++th) EXPECT_EQ(bad[th], 0) << "thread " << th;
}

// Every figure, both facings, keeps within 48 columns of its anchor and
// from 40 rows above it to 8 below: the box the pieces are culled by and
// remembered in.
TEST(BuriedPieces, EveryFigureStaysInsideItsBox) {
    for (i32 kind = 0; kind <= 9; ++kind)
        for (i32 dir : {1, -1})
            for (u32 hash : {0u, 5u, 0xFFFFFFFFu}) {
                UgWorld W(240, 160, 1);
                const i32 sx = 120, B = 100;
                u_paint_piece(W.get(), kind, dir, hash, sx, B);
                i64 changed = 0;
                for (i32 y = 0; y < 160; ++y)
                    for (i32 x = 0; x < 240; ++x)
                        if (W.at(x, y) != ug_test::MARK) {
                            ++changed;
                            EXPECT_TRUE(x >= sx - 48 && x <= sx + 48 && y >= B - 40 && y <= B + 8)
                                << "kind " << kind << " dir " << dir << " at " << x - sx << "," << y - B;
                        }
                EXPECT_GT(changed, 50) << kind;
            }
}

// The pieces drawn from their remembered stamps are the pieces painted
// directly: every kind and facing, anchors on and across each canvas edge,
// a raised view, the soil colours changing between frames (the stamps must
// follow) and two rounds (stamps made, then stamps reused).
TEST(BuriedPieces, RememberedFiguresGiveTheDirectPixels) {
    UgWorld A(90, 60, 1), B(90, 60, 1);
    u_lists L;
    for (i32 round = 0; round < 2; ++round)
        for (u32 soil : {0x6B4A32u, 0x5A3C28u})
            for (i32 dy : {0, -9})
                for (i64 x = -60; x <= 150; x += 13)
                    for (i64 d = -15; d <= 110; d += 17) {
                        A->cam_dy = B->cam_dy = dy;
                        A->pal[PW_DIRT0] = B->pal[PW_DIRT0] = soil;
                        A->pal[PW_DIRT1] = B->pal[PW_DIRT1] = soil ^ 0x102030u;
                        A->ground_y = B->ground_y = 20;
                        L.n_piece = 0;
                        for (i32 kind = 0; kind <= 9; ++kind) {
                            u_piece &p = L.piece[L.n_piece++];
                            p.x0 = x + 29 * kind - 140 - 30;
                            p.x1 = x + 29 * kind - 140 + 30;
                            p.y1 = (i32)d - 3 * kind;
                            p.y0 = p.y1 - 20;
                            p.kind = kind;
                            p.dir = (kind + round) % 2 ? 1 : -1;
                            p.hash = (u32)(kind * 77 + x * 3);
                        }
                        A.fill(ug_test::MARK);
                        B.fill(ug_test::MARK);
                        u_draw_pieces(A.get(), 0, &L);
                        for (i32 k = 0; k < L.n_piece; ++k) {
                            const u_piece &p = L.piece[k];
                            u_paint_piece(B.get(), p.kind, p.dir, p.hash, (p.x0 + p.x1) / 2, 20 + p.y1);
                        }
                        ASSERT_EQ(0, std::memcmp(A->px, B->px, sizeof(u32) * 90 * 60))
                            << "x " << x << " d " << d << " cam_dy " << dy << " round " << round;
                    }
    EXPECT_TRUE(A.guards_intact());
}

// More figures in view than the stamps kept: those beyond are painted
// directly, and the picture is still the directly painted one, frame after
// frame.
TEST(BuriedPieces, MoreFiguresThanStampsGiveTheDirectPixels) {
    UgWorld A(120, 70, 1), B(120, 70, 1);
    u_lists L;
    for (i32 frame = 0; frame < 4; ++frame) {
        L.n_piece = 0;
        for (i32 i = 0; i < U_MAX_PIECES; ++i) {
            u_piece &p = L.piece[L.n_piece++];
            p.x0 = 5 * i - 30 + frame;
            p.x1 = p.x0 + 60;
            p.y1 = 20 + (i % 5) * 6;
            p.y0 = p.y1 - 20;
            p.kind = i % 10;
            p.dir = i % 3 ? 1 : -1;
            p.hash = (u32)(i * 131 + frame % 2);
        }
        for (UgWorld *U : {&A, &B}) {
            (*U)->ground_y = 10;
            U->fill(ug_test::MARK);
        }
        u_draw_pieces(A.get(), 0, &L);
        for (i32 k = 0; k < L.n_piece; ++k) {
            const u_piece &p = L.piece[k];
            u_paint_piece(B.get(), p.kind, p.dir, p.hash, (p.x0 + p.x1) / 2, 10 + p.y1);
        }
        ASSERT_EQ(0, std::memcmp(A->px, B->px, sizeof(u32) * 120 * 70)) << "frame " << frame;
    }
    EXPECT_TRUE(A.guards_intact());
}
