// Colour arithmetic, the night factor and the clipped raster primitives.
// The colour helpers saturate as the clamp promises however large the
// factor, and a factor that is not a number leaves the colour alone instead
// of reaching an integer cast.
#include <cmath>
#include <cstdint>
#include <limits>

#include "draw_fixture.h"

namespace {

constexpr f32 INF = std::numeric_limits<f32>::infinity();
const f32 NOT_A_NUMBER = std::numeric_limits<f32>::quiet_NaN();

// lerpc worked out in wide arithmetic, defined for every finite t.
u32 lerpc_ref(u32 a, u32 b, f32 t) {
    u32 out = 0;
    for (i32 sh = 16; sh >= 0; sh -= 8) {
        i32 ca = (i32)((a >> sh) & 255u), cb = (i32)((b >> sh) & 255u);
        f64 v = (f64)((f32)(cb - ca) * t + 0.5f);
        int64_t r = (int64_t)ca + (int64_t)std::trunc(v);
        out |= (u32)(r < 0 ? 0 : (r > 255 ? 255 : r)) << sh;
    }
    return out;
}

u32 mulc_ref(u32 c, f32 k) {
    u32 out = 0;
    for (i32 sh = 16; sh >= 0; sh -= 8) {
        f64 v = std::trunc((f64)((f32)(i32)((c >> sh) & 255u) * k));
        out |= (u32)(v < 0.0 ? 0.0 : (v > 255.0 ? 255.0 : v)) << sh;
    }
    return out;
}

struct LerpCase { u32 a, b; f32 t; u32 want; };

TEST(Colour, LerpcRoundsTruncatesAndClamps) {
    const LerpCase cases[] = {
        {0x000000, 0xFFFFFF, 0.5f, 0x808080},  // 127.5 + 0.5 truncates to 128
        {0x000000, 0xFFFFFF, 1.5f, 0xFFFFFF},  // extrapolation clamps
        {0xC8C8C8, 0x646464, 0.25f, 0xB0B0B0}, // 200 + (int)(-24.5) = 176
        {0xFFFFFF, 0x000000, 1.0f, 0x010101},  // a falling channel stops one above
        {0x000000, 0xFFFFFF, 1.0f, 0xFFFFFF},  // a rising one reaches its target
        {0x808080, 0xFFFFFF, -0.5f, 0x414141}, // 128 + (int)(-63.0) = 65
        {0x808080, 0x000000, -1.5f, 0xFFFFFF}, // clamps high when extrapolating
        {0x123456, 0x123456, 0.7f, 0x123456},
        {0x102030, 0xABCDEF, 0.0f, 0x102030},
        {0xFF0000, 0x00FF00, 0.5f, 0x808000},  // 255 + (int)(-127.0) and 0 + (int)(128.0)
        // Saturation at any factor, however large.
        {0x000000, 0xFFFFFF, 1.0e10f, 0xFFFFFF},  {0xFFFFFF, 0x000000, 1.0e10f, 0x000000},
        {0x000000, 0xFFFFFF, -1.0e10f, 0x000000}, {0xFFFFFF, 0x000000, -1.0e10f, 0xFFFFFF},
        {0x102030, 0x112233, 3.0e9f, 0xFFFFFF},   {0x102030, 0x0F1F2F, 3.0e9f, 0x000000},
        {0x102030, 0x102030, INF, 0x102030},      {0x102030, 0x102030, -INF, 0x102030},
        {0x00FF80, 0xFF0080, INF, 0xFF0080},      {0x00FF80, 0xFF0080, -INF, 0x00FF80},
        {0x00FF80, 0xFF0081, 257.0f, 0xFF00FF},   {0x00FF80, 0xFF007F, -256.0f, 0x00FFFF},
    };
    for (const LerpCase &c : cases)
        EXPECT_EQ(lerpc(c.a, c.b, c.t), c.want) << std::hex << c.a << " " << c.b << " " << c.t;
}

TEST(Colour, LerpcOfNotANumberKeepsTheStart) {
    for (u32 a : {0x000000u, 0x7F3A10u, 0xFFFFFFu}) EXPECT_EQ(lerpc(a, 0x40C0E0u, NOT_A_NUMBER), a);
}

TEST(Colour, LerpcMatchesWideArithmeticAroundTheRangeEnds) {
    // Every channel difference against factors around the edges of the
    // range where channels can still move, and far beyond.
    const f32 ts[] = {-1.0e6f, -1000.0f, -300.0f, -257.0f, -256.5f, -256.0f, -255.75f, -255.0f, -2.0f, -0.5f,
                      0.0f,    0.25f,    1.0f,    1.5f,    255.0f,  256.0f,  256.5f,   257.0f,  258.0f, 1.0e6f};
    for (f32 t : ts)
        for (i32 ca = 0; ca < 256; ca += 5)
            for (i32 cb = 0; cb < 256; cb += 3) {
                const u32 a = (u32)ca << 8 | (u32)(255 - ca), b = (u32)cb << 8 | (u32)(cb / 2);
                ASSERT_EQ(lerpc(a, b, t), lerpc_ref(a, b, t)) << ca << " " << cb << " " << t;
            }
}

struct MulCase { u32 c; f32 k; u32 want; };

TEST(Colour, MulcTruncatesInSinglePrecisionAndSaturates) {
    const MulCase cases[] = {
        {0xFF8040, 0.5f, 0x7F4020},
        {0x5A5A5A, 0.7f, 0x3F3F3F},  // 90 * 0.7f is 63 in single precision (62 in double)
        {0x808080, 2.0f, 0xFFFFFF},
        {0x123456, 0.0f, 0x000000},
        {0x123456, -1.0f, 0x000000},
        {0x0A0B0C, 1.0f, 0x0A0B0C},
        {0xFFFFFF, 0.82f, 0xD1D1D1},  // 255 * 0.82 = 209.1
        // Saturation at any factor, however large.
        {0x010203, 1.0e9f, 0xFFFFFF}, {0x000100, 1.0e30f, 0x00FF00}, {0x000100, INF, 0x00FF00},
        {0x804020, -1.0e9f, 0x000000}, {0x804020, -INF, 0x000000},
        {0x804020, 256.0f, 0xFFFFFF},  {0x010000, 255.9f, 0xFF0000},
    };
    for (const MulCase &c : cases) EXPECT_EQ(mulc(c.c, c.k), c.want) << std::hex << c.c << " " << c.k;
    // Every channel value against wide arithmetic, around the range ends.
    for (f32 k : {-3.0f, -1.0f, -0.5f, 0.0f, 0.3f, 0.7f, 1.0f, 2.0f, 255.5f, 256.0f, 256.5f, 300.0f, 1.0e7f})
        for (i32 ch = 0; ch < 256; ch++) {
            const u32 c = (u32)ch << 16 | (u32)(255 - ch) << 8 | (u32)(ch / 3);
            ASSERT_EQ(mulc(c, k), mulc_ref(c, k)) << ch << " " << k;
        }
}

TEST(Colour, MulcOfNotANumberKeepsTheColour) {
    for (u32 c : {0x000000u, 0x7F3A10u, 0xFFFFFFu}) EXPECT_EQ(mulc(c, NOT_A_NUMBER), c);
}

struct BlendCase { u32 dst, c; i32 a; u32 want, want_mix; };

TEST(Colour, BlendcAndItsArithmeticForm) {
    const BlendCase cases[] = {
        {0x000000, 0xFFFFFF, 128, 0x7F7F7F, 0x7F7F7F},
        {0xFFFFFF, 0x000000, 128, 0x7F7F7F, 0x7F7F7F},  // arithmetic shift rounds down
        {0x123456, 0xABCDEF, 0, 0x123456, 0x123456},
        {0x000000, 0xFFFFFF, 255, 0xFFFFFF, 0xFEFEFE},  // 255 stores, the raw form leaves 1/256
        {0x000000, 0xFFFFFF, 300, 0xFFFFFF, 0xFFFFFF},
        {0x404040, 0x808080, 64, 0x505050, 0x505050},
    };
    for (const BlendCase &c : cases) {
        EXPECT_EQ(blendc(c.dst, c.c, c.a), c.want) << c.a;
        EXPECT_EQ(mixc(c.dst, c.c, c.a), c.want_mix) << c.a;
    }
}

TEST(Colour, Luma) {
    EXPECT_NEAR(luma(0xFFFFFF), 255.0f, 1e-3f);
    EXPECT_NEAR(luma(0xFF0000), 76.5f, 1e-4f);
    EXPECT_NEAR(luma(0x00FF00), 150.45f, 1e-3f);
    EXPECT_NEAR(luma(0x0000FF), 28.05f, 1e-4f);
    EXPECT_EQ(luma(0x000000), 0.0f);
}

struct NightCase { u32 mid; f32 space; f32 want; };

TEST(Colour, NightFactor) {
    const NightCase cases[] = {
        {0xFFFFFF, 0.0f, 0.0f}, {0x969696, 0.0f, 0.0f},  // luma 150
        {0x3C3C3C, 0.0f, 1.0f},                          // luma 60
        {0x000000, 0.0f, 1.0f}, {0x696969, 0.0f, 0.5f},  // luma 105
        {0xFFFFFF, 0.7f, 0.7f}, {0x000000, 0.3f, 1.0f},  // never below space_k
    };
    DrawCanvas C;
    for (const NightCase &c : cases) {
        C.W->pal[PW_SKY_MID] = c.mid;
        C.W->space_k = c.space;
        EXPECT_NEAR(night_k(C.W.get()), c.want, 1e-5f) << std::hex << c.mid;
    }
}

TEST(Colour, BayerIsTheStandardMatrix) {
    const i32 want[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    for (int i = 0; i < 16; i++) EXPECT_EQ(BAYER[i / 4][i % 4], want[i]);
}

// ---- clipping -------------------------------------------------------------

struct PixCase { i32 x, y, cam_dy; bool written; };

TEST(Raster, SinglePixelsClipAtEveryEdge) {
    // A 60 x 44 canvas, the size of the jeep's scratch canvas.
    DrawCanvas C(60, 44);
    const PixCase cases[] = {
        {0, 0, 0, true},     {59, 43, 0, true},  {-1, 5, 0, false},  {60, 5, 0, false},
        {5, -1, 0, false},   {5, 44, 0, false},  {5, 33, 10, true},  {5, 34, 10, false},
        {5, -10, 10, true},  {5, -11, 10, false}, {5, 10, -10, true}, {5, 9, -10, false},
        {5, 53, -10, true},  {5, 54, -10, false}, {INT32_MIN, 0, 0, false},
        {0, INT32_MAX, 5, false}, {0, INT32_MIN, -5, false},
    };
    for (const PixCase &c : cases) {
        C.fill(0);
        C.W->cam_dy = c.cam_dy;
        pset(C.W.get(), c.x, c.y, 0xABCDEF);
        blend_px(C.W.get(), c.x, c.y, 0xABCDEF, 255);
        mix_px(C.W.get(), c.x, c.y, 0xFFFFFF, 0);
        auto lit = C.not_equal(0);
        if (c.written) {
            ASSERT_EQ(lit.size(), 1u) << c.x << "," << c.y << " dy " << c.cam_dy;
            EXPECT_EQ(*lit.begin(), std::make_pair(c.x, c.y + c.cam_dy));
            EXPECT_EQ(pget(C.W.get(), c.x, c.y), 0xABCDEFu);
        } else {
            EXPECT_TRUE(lit.empty()) << c.x << "," << c.y << " dy " << c.cam_dy;
            EXPECT_EQ(pget(C.W.get(), c.x, c.y), 0u);
        }
    }
}

struct RectCase { i32 x, y, w, h, cam_dy; i32 x0, y0, x1, y1; };  // expected screen box, x1/y1 exclusive

TEST(Raster, RectanglesClampToTheCanvas) {
    DrawCanvas C(60, 44);
    const RectCase cases[] = {
        {2, 3, 4, 5, 0, 2, 3, 6, 8},
        {-3, -2, 6, 5, 0, 0, 0, 3, 3},
        {57, 41, 10, 10, 0, 57, 41, 60, 44},
        {2, 3, 4, 5, 10, 2, 13, 6, 18},
        {2, 3, 4, 5, -5, 2, 0, 6, 3},
        {2, 40, 4, 10, 3, 2, 43, 6, 44},
        {-100, 0, 300, 1, 0, 0, 0, 60, 1},
        {2, 3, -4, 5, 0, 0, 0, 0, 0},   // negative width: nothing
        {2, 3, 4, -5, 0, 0, 0, 0, 0},   // negative height: nothing
        {60, 3, 4, 5, 0, 0, 0, 0, 0},   // right of the canvas
        {2, 44, 4, 5, 0, 0, 0, 0, 0},   // below
        {2, 3, 4, 5, -8, 0, 0, 0, 0},   // pushed above by the offset
        {INT32_MAX - 2, 0, 10, 10, 0, 0, 0, 0, 0},
        {0, INT32_MAX - 2, 10, 10, 5, 0, 0, 0, 0},
    };
    for (const RectCase &c : cases) {
        C.fill(0);
        C.W->cam_dy = c.cam_dy;
        R(C.W.get(), c.x, c.y, c.w, c.h, 0x112233);
        std::set<std::pair<i32, i32>> want;
        for (i32 y = c.y0; y < c.y1; y++)
            for (i32 x = c.x0; x < c.x1; x++) want.insert({x, y});
        EXPECT_EQ(C.not_equal(0), want) << c.x << "," << c.y << " " << c.w << "x" << c.h << " dy " << c.cam_dy;
    }
}

// ---- shapes ---------------------------------------------------------------

TEST(Raster, ShadedBallSmallRadii) {
    DrawCanvas C(20, 20);
    shaded_ball(C.W.get(), 10, 10, 0, 0xFFFFFF, 0x808080, 0x101010, 0xFF0000, 2);
    auto lit = C.not_equal(0);
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(C.at(10, 10), 0x808080u);

    C.fill(0);
    shaded_ball(C.W.get(), 10, 10, -1, 0xFFFFFF, 0x808080, 0x101010, 0xFF0000, 2);
    EXPECT_TRUE(C.not_equal(0).empty());

    // r = 2: the 5 x 5 block less its four corners (i*i + j*j <= 5).
    shaded_ball(C.W.get(), 10, 10, 2, 0xFFFFFF, 0x808080, 0x101010, 0xFF0000, 0);
    std::set<std::pair<i32, i32>> want;
    for (i32 i = -2; i <= 2; i++)
        for (i32 j = -2; j <= 2; j++)
            if (i * i + j * j <= 5) want.insert({10 + j, 10 + i});
    EXPECT_EQ(want.size(), 21u);
    EXPECT_EQ(C.not_equal(0), want);
}

struct BallCell { i32 i, j; u32 want; };

TEST(Raster, ShadedBallLightingAndDither) {
    DrawCanvas C(40, 40);
    C.W->cam_dy = 3;
    const u32 L = 0xFFFFFF, B = 0x808080, D = 0x101010;
    shaded_ball(C.W.get(), 20, 17, 2, L, B, D, 0xFF0000, 0);
    const BallCell cells[] = {
        {-2, -1, lerpc(B, L, 0.55f)},  // t = -0.79: lit side
        {0, 0, B},                     // t = 0
        {1, 0, mulc(B, 0.82f)},        // t = 0.24, odd cell
        {0, 2, mulc(B, 0.7f)},         // t = 0.62, even cell
        {2, 1, D},                     // t = 0.79, odd cell
        {1, 1, mulc(B, 0.7f)},         // t = 0.55, even cell
        {-1, 1, B},                    // t = -0.17
    };
    for (const BallCell &c : cells) EXPECT_EQ(C.at(20 + c.j, 20 + c.i), c.want) << c.i << "," << c.j;
}

TEST(Raster, ShadedBallStripes) {
    DrawCanvas C(40, 40);
    const u32 S = 0xC04020, B = 0x4060A0;
    shaded_ball(C.W.get(), 20, 20, 4, 0xFFFFFF, B, 0x000000, S, 2);
    // (4r + i) / 2 odd takes the stripe: rows i = 2, 3 and -2, -1 near the
    // unshaded middle column j = -1 (t = -0.155 + 0.12 i).
    EXPECT_EQ(C.at(19, 20), B);      // i = 0: 8 even
    EXPECT_EQ(C.at(19, 19), S);      // i = -1: 7/2 = 3 odd
    EXPECT_EQ(C.at(19, 22), S);      // i = 2: 9 odd
    EXPECT_EQ(C.at(19, 21), B);      // i = 1: 17/2 = 8 even
}

TEST(Raster, ShadedBallClipsAtTheEdges) {
    DrawCanvas C(60, 44);
    shaded_ball(C.W.get(), 1, 1, 6, 0xFFFFFF, 0x808080, 0x101010, 0, 0);
    shaded_ball(C.W.get(), 58, 42, 6, 0xFFFFFF, 0x808080, 0x101010, 0, 0);
    shaded_ball(C.W.get(), -1000, 20, 6, 0xFFFFFF, 0x808080, 0x101010, 0, 0);
    EXPECT_EQ(C.at(0, 0), 0x808080u);    // i = j = -1: t = -0.18, base
    EXPECT_EQ(C.at(59, 43), 0x808080u);  // i = j = 1: t = 0.18, even cell keeps base
    EXPECT_EQ(C.at(0, 43), 0u);
}

TEST(Raster, EllipseDiscWhateverTheAngle) {
    DrawCanvas A(40, 40), B(40, 40);
    ell_fill(A.W.get(), 20, 20, 0xFFFFFF, PL_NO_CUT, 3.5f, 3.5f, 0.0f);
    ell_fill(B.W.get(), 20, 20, 0xFFFFFF, PL_NO_CUT, 3.5f, 3.5f, 1.1f);
    EXPECT_EQ(A.not_equal(0), B.not_equal(0));
    std::set<std::pair<i32, i32>> want;
    for (i32 j = -4; j <= 4; j++)
        for (i32 k = -4; k <= 4; k++)
            if (k * k + j * j <= 12) want.insert({20 + k, 20 + j});  // 12.25 radius squared
    EXPECT_EQ(A.not_equal(0), want);
}

TEST(Raster, EllipseAxesAndRotation) {
    DrawCanvas C(40, 40);
    ell_fill(C.W.get(), 20, 20, 0xFFFFFF, PL_NO_CUT, 5.0f, 1.0f, 0.0f);
    EXPECT_NE(C.at(25, 20), 0u);
    EXPECT_NE(C.at(15, 20), 0u);
    EXPECT_EQ(C.at(26, 20), 0u);
    EXPECT_EQ(C.at(20, 22), 0u);

    C.fill(0);
    ell_fill(C.W.get(), 20, 20, 0xFFFFFF, PL_NO_CUT, 6.0f, 1.2f, (f32)(M_PI / 4));
    // A positive angle turns the long axis clockwise on the screen: down-right.
    EXPECT_NE(C.at(23, 23), 0u);
    EXPECT_NE(C.at(17, 17), 0u);
    EXPECT_EQ(C.at(23, 17), 0u);
    EXPECT_EQ(C.at(17, 23), 0u);
}

TEST(Raster, EllipseCut) {
    DrawCanvas C(40, 40);
    ell_fill(C.W.get(), 20, 20, 0xFFFFFF, 20 - 5, 3.5f, 3.5f, 0.0f);  // y_end <= cy - n - 1
    EXPECT_TRUE(C.not_equal(0).empty());
    ell_fill(C.W.get(), 20, 20, 0xFFFFFF, 20, 3.5f, 3.5f, 0.0f);
    for (auto p : C.not_equal(0)) EXPECT_LT(p.second, 20);
    EXPECT_NE(C.at(20, 19), 0u);
    EXPECT_EQ(C.at(20, 20), 0u);
    // The cut is a world row: with an offset the cut row moves with the shape.
    C.fill(0);
    C.W->cam_dy = 4;
    ell_fill(C.W.get(), 20, 20, 0xFFFFFF, 21, 3.5f, 3.5f, 0.0f);
    EXPECT_NE(C.at(20, 24), 0u);
    EXPECT_EQ(C.at(20, 25), 0u);
}

TEST(Raster, EllipseDegenerateRadiiDoNotFault) {
    DrawCanvas C(40, 40);
    ell_fill(C.W.get(), 20, 20, 0xFFFFFF, PL_NO_CUT, 0.0f, 0.0f, 0.0f);
    ell_fill(C.W.get(), 20, 20, 0xFFFFFF, PL_NO_CUT, -3.0f, -3.0f, 0.0f);
    ell_fill(C.W.get(), 20, 20, 0xFFFFFF, PL_NO_CUT, NAN, 2.0f, 0.0f);
    ell_fill(C.W.get(), 20, 20, 0x00FF00, PL_NO_CUT, 1e30f, 1e30f, 0.0f);  // covers the canvas
    EXPECT_EQ(C.count_not(0x00FF00), 0u);
}

// A shape whose centre lies far off the canvas: what shows is the part of
// the whole shape that falls on the canvas, however far away the centre.
struct FarCase { i32 cx, cy; f32 rx, ry; bool covers; };

TEST(Raster, EllipseFarFromTheCanvasStillReachesIt) {
    const FarCase cases[] = {
        {20, -3000000, 4.0e6f, 4.0e6f, true},   // a huge disc whose centre is far above
        {-2500000, 20, 3.0e6f, 3.0e6f, true},   // far to the left
        {20, 3000000, 2.0e6f, 2.0e6f, false},   // too small to reach up to the canvas
        {2000000000, 20, 1.0e30f, 1.0e30f, true},
    };
    for (const FarCase &c : cases) {
        DrawCanvas C(40, 40);
        ell_fill(C.W.get(), c.cx, c.cy, 0x00FF00, PL_NO_CUT, c.rx, c.ry, 0.0f);
        EXPECT_EQ(C.count_not(0x00FF00), c.covers ? 0u : 40u * 40u) << c.cx << " " << c.cy;
    }
    // The cut still applies: rows at or below y_end stay empty.
    DrawCanvas C(40, 40);
    ell_fill(C.W.get(), 20, -3000000, 0x00FF00, 25, 4.0e6f, 4.0e6f, 0.0f);
    EXPECT_EQ(C.count_not(0x00FF00), 15u * 40u);
    EXPECT_EQ(C.at(5, 24), 0x00FF00u);
    EXPECT_EQ(C.at(5, 25), 0u);
}

// ---- sky ------------------------------------------------------------------

TEST(Raster, SkyAtAltStops) {
    DrawCanvas C(80, 100);  // ground_y 76
    pl_world *W = C.W.get();
    const u32 top = 0x62B8F5, mid = 0x8FD0FA, low = 0xC4ECFF;
    W->pal[PW_SKY_TOP] = top;
    W->pal[PW_SKY_MID] = mid;
    W->pal[PW_SKY_LOW] = low;
    ASSERT_EQ(W->ground_y, 76);
    EXPECT_EQ(sky_at_alt(W, 76.0f), top);
    EXPECT_EQ(sky_at_alt(W, 38.0f), mid);
    EXPECT_EQ(sky_at_alt(W, 0.0f), lerpc(mid, low, 1.0f));
    EXPECT_EQ(sky_at_alt(W, 19.0f), lerpc(mid, low, 0.5f));
    EXPECT_EQ(sky_at_alt(W, 57.0f), lerpc(top, mid, 0.5f));
    EXPECT_EQ(sky_at_alt(W, 76.0f + 80.0f), lerpc(top, PL_SPACE_COL, 1.0f));
    EXPECT_EQ(sky_at_alt(W, 5000.0f), lerpc(top, PL_SPACE_COL, 1.0f));
    EXPECT_EQ(sky_at_alt(W, 76.0f + 40.0f), lerpc(top, PL_SPACE_COL, 0.5f));
    // Below the horizon the gradient runs on past the horizon colour.
    EXPECT_EQ(sky_at_alt(W, -38.0f), lerpc(mid, low, 2.0f));
}

TEST(Raster, SkyAtAltBeyondTheHorizonAndInfinity) {
    DrawCanvas C(64, 64);
    C.W->pal[PW_SKY_TOP] = 0x62B8F5;
    C.W->pal[PW_SKY_MID] = 0x8FD0FA;
    C.W->pal[PW_SKY_LOW] = 0xC4ECFF;
    // Far below the horizon the extrapolation saturates every moving channel.
    EXPECT_EQ(sky_at_alt(C.W.get(), -1.0e12f), 0xFFFFFFu);
    EXPECT_EQ(sky_at_alt(C.W.get(), -INF), 0xFFFFFFu);
    EXPECT_EQ(sky_at_alt(C.W.get(), INF), lerpc(0x62B8F5, PL_SPACE_COL, 1.0f));
}

}  // namespace
