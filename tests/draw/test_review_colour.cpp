// Colour arithmetic at extreme factors: the channels saturate as the clamp
// promises, however large the factor, and a factor that is not a number
// leaves the colour alone instead of reaching an integer cast.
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

TEST(ReviewColour, LerpcSaturatesAtAnyFactor) {
    const LerpCase cases[] = {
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

TEST(ReviewColour, LerpcOfNotANumberKeepsTheStart) {
    for (u32 a : {0x000000u, 0x7F3A10u, 0xFFFFFFu}) EXPECT_EQ(lerpc(a, 0x40C0E0u, NOT_A_NUMBER), a);
}

TEST(ReviewColour, LerpcMatchesWideArithmeticAroundTheRangeEnds) {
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

TEST(ReviewColour, MulcSaturatesAtAnyFactor) {
    const MulCase cases[] = {
        {0x010203, 1.0e9f, 0xFFFFFF}, {0x000100, 1.0e30f, 0x00FF00}, {0x000100, INF, 0x00FF00},
        {0x804020, -1.0e9f, 0x000000}, {0x804020, -INF, 0x000000},   {0xFF8040, 0.5f, 0x7F4020},
        {0x804020, 256.0f, 0xFFFFFF},  {0x010000, 255.9f, 0xFF0000},
    };
    for (const MulCase &c : cases) EXPECT_EQ(mulc(c.c, c.k), c.want) << std::hex << c.c << " " << c.k;
    for (f32 k : {-3.0f, -1.0f, -0.5f, 0.0f, 0.3f, 0.7f, 1.0f, 2.0f, 255.5f, 256.0f, 256.5f, 300.0f, 1.0e7f})
        for (i32 ch = 0; ch < 256; ch++) {
            const u32 c = (u32)ch << 16 | (u32)(255 - ch) << 8 | (u32)(ch / 3);
            ASSERT_EQ(mulc(c, k), mulc_ref(c, k)) << ch << " " << k;
        }
}

TEST(ReviewColour, MulcOfNotANumberKeepsTheColour) {
    for (u32 c : {0x000000u, 0x7F3A10u, 0xFFFFFFu}) EXPECT_EQ(mulc(c, NOT_A_NUMBER), c);
}

TEST(ReviewColour, SkyAtAltBeyondTheHorizonAndInfinity) {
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
