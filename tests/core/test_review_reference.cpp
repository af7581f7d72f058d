// Values worked out independently of the engine: the terrain under a lake
// with piers and a road laid over its bed, and the colour of dust.
#include <gtest/gtest.h>

#include <cstring>

#include "core/pl_draw.h"
#include "world_fixture.h"

namespace {

using ReviewReferenceTest = CoreFixture;

TEST_F(ReviewReferenceTest, LakeWithPiersAndARoadOverItsBed) {
    // World of seed argument 12345; lake 5000.5..5900.25 with 40 px piers,
    // greatest depth 63.7, lake seed 0xABCDEF; a road 5300..5500 at 7 px.
    // Over the bed the road's ramps mix negative heights, which round down
    // (floor of x + 0.5), not toward zero.
    ASSERT_EQ(W->seed, 0xD6695C4Bu);
    W->lake_on = 1;
    W->lake_x0 = 5000.5;
    W->lake_x1 = 5900.25;
    W->lake_max_depth = 63.7f;
    W->lake_seed = 0xABCDEFu;
    W->pier = 40;
    W->road_on = 1;
    W->road_x0 = 5300.0;
    W->road_x1 = 5500.0;
    W->road_h = 7;
    const struct {
        i32 X, h, depth;
    } cases[] = {
        {4960, 2, 0},   {4966, 2, 0},   {4975, 1, 0},   {4990, 0, 0},   {5000, 0, 0},   {5001, 0, 0},
        {5010, -2, 2},  {5020, -7, 7},  {5039, -23, 23}, {5041, -25, 25}, {5100, -53, 53}, {5301, -47, 47},
        {5305, -45, 47}, {5310, -41, 47}, {5320, -26, 46}, {5330, -11, 49}, {5340, 3, 50},   {5347, 7, 52},
        {5349, 7, 53},  {5400, 7, 63},  {5452, 7, 52},  {5460, 3, 50},  {5470, -10, 48}, {5480, -28, 49},
        {5490, -44, 50}, {5495, -48, 50}, {5499, -50, 50}, {5500, -50, 50}, {5600, -58, 58}, {5880, -8, 8},
        {5900, 0, 0},   {5901, 0, 0},   {5910, 2, 0},   {5925, 6, 0},   {5934, 9, 0},   {5935, 10, 0},
        {5940, 10, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ground_h(W, c.X), c.h) << c.X;
        EXPECT_EQ(lake_depth(W, c.X), c.depth) << c.X;
    }
}

TEST_F(ReviewReferenceTest, DustIsTheSoilColourBlendedTowardWhiteInSinglePrecision) {
    // Every channel value: dust takes lerpc(soil, white, 0.35f). Channels 85
    // and 165 land on .5 exactly only in single precision (145 and 197; the
    // double-precision product gives 144 and 196).
    for (u32 v = 0; v < 256; ++v) {
        const u32 soil = (v << 16) | ((255u - v) << 8) | ((v * 7u) & 255u);
        W->pal[PW_DIRT2] = soil;
        std::memset(W->parts, 0, sizeof(W->parts));
        dust(W, 1, 0.0, 0.0f);
        ASSERT_EQ(W->parts[0].col, lerpc(soil, 0xFFFFFFu, 0.35f)) << v;
    }
    W->pal[PW_DIRT2] = 0x55A555u;
    std::memset(W->parts, 0, sizeof(W->parts));
    dust(W, 1, 0.0, 0.0f);
    EXPECT_EQ(W->parts[0].col, 0x91C591u);
}

}  // namespace
