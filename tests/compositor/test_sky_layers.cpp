// The sky layers: bands and their Bayer seam, stars, planets, sun and moon,
// and the year tower's ball, burst and fireworks schedule.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "frame_fixture.h"

using frame_test::at;
using frame_test::count;
using frame_test::fill;
using frame_test::set_f32;

namespace {

constexpr u32 MARKER = 0xFE01FDu;

// A sky whose three stops are far apart, so neighbouring bands differ.
void contrast_sky(pl_world *W) {
    W->pal[PW_SKY_TOP] = 0x000000u;
    W->pal[PW_SKY_MID] = 0x808080u;
    W->pal[PW_SKY_LOW] = 0xFFFFFFu;
}

i32 band_height(const pl_world *W) {
    i32 Z = (W->ground_y + 13) / 14;
    return Z < 5 ? 4 : Z;
}

}  // namespace

// In the last four rows of a band each pixel takes the next band's colour
// exactly when (k + 0.5)/4 > BAYER/16, so the four rows take 2, 6, 10 and 14
// of the 16 cells of a Bayer tile.
TEST_F(FrameTest, SkyBandSeamFollowsBayer) {
    contrast_sky(W);
    for (i32 dy : {0, 3, -5, 17}) {
        SCOPED_TRACE(dy);
        W->cam_dy = dy;
        fill(W, MARKER);
        draw_sky_bands(W);
        i32 Z = band_height(W);
        i32 rows = std::min(W->h, W->ground_y + dy);
        for (i32 y = 0; y < rows; ++y) {
            i32 gy = y - dy;
            i32 b = gy >= 0 ? gy / Z : -((-gy + Z - 1) / Z);
            i32 r = gy - b * Z;
            u32 C = sky_at_alt(W, (f32)(W->ground_y - (b * Z + Z / 2)));
            u32 N = sky_at_alt(W, (f32)(W->ground_y - ((b + 1) * Z + Z / 2)));
            ASSERT_NE(C, N);
            for (i32 x = 0; x < W->w; ++x) {
                u32 p = at(W, x, y);
                if (r < Z - 4) {
                    ASSERT_EQ(p, C) << x << "," << y;
                } else {
                    i32 k = r - (Z - 4);
                    bool next = 4 * k + 2 > BAYER[y & 3][x & 3];  // (k+0.5)/4 > B/16
                    ASSERT_EQ(p, next ? N : C) << x << "," << y;
                }
            }
        }
        // Below the horizon nothing is painted.
        for (i32 y = std::max(rows, 0); y < W->h; ++y) ASSERT_EQ(at(W, 0, y), MARKER);
    }
}

// The band and the row within it are stepped down the canvas; every row
// must still match the band the divided-out row gives, for cameras panned
// far up and down (bands over negative world rows) and odd canvas sizes.
TEST(SkyBands, EveryRowMatchesItsDividedBand) {
    pl_set_clock(frame_test::fixed_clock, &frame_test::fixed_date());
    struct size_case {
        i32 w, h;
    };
    const size_case sizes[] = {{1, 1}, {7, 5}, {33, 17}, {64, 64}, {320, 180}, {481, 271}};
    for (const size_case &sz : sizes) {
        pl_world *W = pl_create(sz.w, sz.h, 11);
        ASSERT_NE(W, nullptr);
        contrast_sky(W);
        const i32 Z = band_height(W);
        std::vector<i32> dys;
        for (i32 dy = -2 * sz.h - 3; dy <= 3 * sz.h + 5; dy += 1 + sz.h / 40) dys.push_back(dy);
        for (i32 dy : {100000, -100000, 1 << 24, 123457}) dys.push_back(dy);
        for (i32 dy : dys) {
            SCOPED_TRACE(testing::Message() << sz.w << "x" << sz.h << " dy " << dy);
            W->cam_dy = dy;
            fill(W, MARKER);
            draw_sky_bands(W);
            const i32 rows = std::min(W->h, W->ground_y + dy);
            for (i32 y = 0; y < W->h; ++y) {
                if (y >= rows) {
                    ASSERT_EQ(at(W, 0, y), MARKER) << y;
                    continue;
                }
                const i32 gy = y - dy;
                const i32 b = gy >= 0 ? gy / Z : -((-gy + Z - 1) / Z);
                const i32 r = gy - b * Z;
                const u32 C = sky_at_alt(W, (f32)(W->ground_y - (b * Z + Z / 2)));
                const u32 N = sky_at_alt(W, (f32)(W->ground_y - ((b + 1) * Z + Z / 2)));
                for (i32 x = 0; x < W->w; ++x) {
                    u32 want = C;
                    if (r >= Z - 4) {
                        const f32 f = ((f32)(r - (Z - 4)) + 0.5f) * 0.25f;
                        if (f > (f32)BAYER[y & 3][x & 3] / 16.0f) want = N;
                    }
                    ASSERT_EQ(at(W, x, y), want) << x << "," << y;
                }
            }
        }
        pl_destroy(W);
    }
    pl_set_clock(nullptr, nullptr);
}

// Over a full Bayer tile the four seam rows take 2, 6, 10 and 14 cells.
TEST(SkyBands, SeamRowCountsOverATile) {
    const i32 want[4] = {2, 6, 10, 14};
    for (i32 k = 0; k < 4; ++k) {
        f32 f = ((f32)k + 0.5f) * 0.25f;
        i32 n = 0;
        for (i32 y = 0; y < 4; ++y)
            for (i32 x = 0; x < 4; ++x) n += f > (f32)BAYER[y][x] / 16.0f;
        EXPECT_EQ(n, want[k]);
    }
}

// A 64-high canvas has a ground row of 48 and bands of four rows, every
// row a seam row: no row is a plain fill of two different bands.
TEST(SkyBands, SmallCanvasAllRowsDither) {
    pl_set_clock(frame_test::fixed_clock, &frame_test::fixed_date());
    pl_world *W = pl_create(64, 64, 3);
    ASSERT_NE(W, nullptr);
    contrast_sky(W);
    W->cam_dy = 0;
    draw_sky_bands(W);
    for (i32 y = 0; y < W->ground_y; ++y) {
        i32 b = y / 4, k = y % 4;
        u32 N = sky_at_alt(W, (f32)(W->ground_y - ((b + 1) * 4 + 2)));
        i32 n = 0;
        for (i32 x = 0; x < 64; ++x) n += at(W, x, y) == N;
        i32 per4 = 0;
        for (i32 x = 0; x < 4; ++x) per4 += 4 * k + 2 > BAYER[y & 3][x];
        EXPECT_EQ(n, 16 * per4) << y;
    }
    pl_destroy(W);
    pl_set_clock(nullptr, nullptr);
}

TEST_F(FrameTest, SkyBandsEqualNeighboursGivePlainRows) {
    W->pal[PW_SKY_TOP] = W->pal[PW_SKY_MID] = W->pal[PW_SKY_LOW] = 0x336699u;
    fill(W, MARKER);
    draw_sky_bands(W);
    EXPECT_EQ(count(W, 0x336699u), (int64_t)W->w * W->ground_y);
}

TEST_F(FrameTest, SkyBandsCameraBelowGroundPaintsNothing) {
    for (i32 dy : {-W->ground_y, -W->ground_y - 30}) {
        W->cam_dy = dy;
        fill(W, MARKER);
        draw_sky_bands(W);
        EXPECT_EQ(count(W, MARKER), (int64_t)W->w * W->h);
    }
}

// With no starry theme and the camera level, no star shows; panned far up
// the stars fade in above the world's top whatever the theme.
TEST_F(FrameTest, StarsFadeInAboveTheWorld) {
    set_f32(W, PW_STARS, 0.0f);
    W->t = 3.0;
    fill(W, 0);
    draw_stars(W);
    EXPECT_EQ(count(W, 0), (int64_t)W->w * W->h);
    W->cam_dy = W->h;  // the rows above the world's top fill the canvas
    fill(W, 0);
    draw_stars(W);
    EXPECT_GT((int64_t)W->w * W->h - count(W, 0), 20);
    // Stars stay at or above 0.7 of the ground row.
    W->cam_dy = 0;
    set_f32(W, PW_STARS, 1.0f);
    fill(W, 0);
    draw_stars(W);
    for (i32 y = (7 * W->ground_y) / 10 + 2; y < W->h; ++y)
        for (i32 x = 0; x < W->w; ++x) ASSERT_EQ(at(W, x, y), 0u) << x << "," << y;
    EXPECT_GT((int64_t)W->w * W->h - count(W, 0), 20);
}

// Planets sit above the world's top: at a level camera none reaches the
// canvas; panned up they show, and their pixels move with the camera.
TEST_F(FrameTest, PlanetsAboveTheWorld) {
    int64_t seen = 0;
    for (i32 step = 0; step < 40; ++step) {
        W->cam_x = 100000.0 + 1000.0 * step;
        W->cam_dy = 0;
        fill(W, 0);
        draw_planets(W);
        ASSERT_EQ(count(W, 0), (int64_t)W->w * W->h);
        W->cam_dy = 200;
        fill(W, 0);
        draw_planets(W);
        seen += (int64_t)W->w * W->h - count(W, 0);
    }
    EXPECT_GT(seen, 500);
}

// The sun: a disc of radius R = h/22 (at least 5) with a brighter core.
// The moon: the same disc with three craters of radius at least 1.
TEST_F(FrameTest, SunAndMoonDiscs) {
    pl_resize(W, 160, 64);  // R = 64/22 = 2, raised to 5
    W->body_y = 0.5f;
    W->body_col = 0xE0C080u;
    i32 cx = (i32)(0.72f * 160.0f), cy = (i32)((f32)W->ground_y * 0.5f);
    W->body_kind = PL_BODY_SUN;
    fill(W, 0);
    draw_sky_body(W);
    u32 core = lerpc(0xE0C080u, 0xFFFFFFu, 0.35f);
    EXPECT_EQ(at(W, cx, cy), core);
    EXPECT_EQ(at(W, cx + 3, cy), core);         // 9 <= 9 + 1
    EXPECT_EQ(at(W, cx + 4, cy), 0xE0C080u);    // outside the core
    EXPECT_EQ(at(W, cx + 5, cy), 0xE0C080u);    // 25 <= 25 + 2
    EXPECT_EQ(at(W, cx + 5, cy + 1), 0xE0C080u);  // 26 <= 27
    EXPECT_NE(at(W, cx + 5, cy + 2), 0xE0C080u);  // 29 > 27: glow ring
    EXPECT_EQ(at(W, cx + 13, cy), 0u);          // beyond 2R + 2 = 12
    W->body_kind = PL_BODY_MOON;
    fill(W, 0);
    draw_sky_body(W);
    u32 crater = mulc(0xE0C080u, 0.86f);
    EXPECT_EQ(at(W, cx - 1, cy - 1), crater);  // R/3 = 1, radius max(1, 5/4)
    EXPECT_EQ(at(W, cx + 1, cy + 1), crater);  // (R/3, R/4) = (1, 1)
    EXPECT_EQ(at(W, cx - 1, cy + 2), crater);  // (R/4, R/2) = (1, 2)
    EXPECT_EQ(at(W, cx + 3, cy - 3), 0xE0C080u);
}

// The glow moves pixels toward the body colour and never past it.
TEST_F(FrameTest, SkyBodyGlowOnlyTints) {
    W->body_y = 0.4f;
    W->body_col = 0xFFFFFFu;
    W->body_kind = PL_BODY_SUN;
    fill(W, 0x102030u);
    draw_sky_body(W);
    for (i32 i = 0; i < W->w * W->h; ++i) {
        u32 p = W->px[i];
        ASSERT_GE(p & 0xFF, 0x30u);
        ASSERT_GE((p >> 8) & 0xFF, 0x20u);
    }
}

// ---- Year tower ------------------------------------------------------------

namespace {
void at_time_of_day(pl_world *W, i32 hh, i32 mm, i32 ss) {
    W->hour = hh;
    W->min = mm;
    W->sec = ss;
}
}  // namespace

TEST_F(FrameTest, FireworkShellsByHoliday) {
    struct row {
        i32 holiday, hh, mm, ss, shells;
    };
    const row rows[] = {
        {PL_HOL_NONE, 12, 0, 0, 0},           {PL_HOL_XMAS, 23, 0, 0, 0},
        {PL_HOL_LUNAR_NEW_YEAR, 1, 0, 0, 4},  {PL_HOL_NEW_YEAR, 0, 0, 5, 6},
        {PL_HOL_NEW_YEARS_EVE, 0, 0, 0, 1},   {PL_HOL_NEW_YEARS_EVE, 18, 0, 0, 1},
        {PL_HOL_NEW_YEARS_EVE, 18, 0, 1, 1},  {PL_HOL_NEW_YEARS_EVE, 21, 0, 0, 3},
        {PL_HOL_NEW_YEARS_EVE, 23, 0, 0, 5},  {PL_HOL_NEW_YEARS_EVE, 23, 59, 59, 5},
        {PL_HOL_NEW_YEARS_EVE, 23, 59, 60, 5},
    };
    for (const auto &r : rows) {
        W->holiday = r.holiday;
        at_time_of_day(W, r.hh, r.mm, r.ss);
        EXPECT_EQ(fireworks_shells(W), r.shells) << r.holiday << " " << r.hh << ":" << r.mm << ":" << r.ss;
    }
}

TEST_F(FrameTest, YearTowerBallOnNewYearsEve) {
    W->holiday = PL_HOL_NEW_YEARS_EVE;
    struct row {
        i32 left;
        f32 fall, burst;
    };
    const row rows[] = {
        {3600, 0.0f, -1.0f}, {60, 0.0f, -1.0f},        {59, 1.0f - 59.0f / 60.0f, -1.0f},
        {30, 0.5f, -1.0f},   {4, 1.0f - 4.0f / 60.0f, -1.0f}, {3, 1.0f - 3.0f / 60.0f, 0.0f},
        {2, 1.0f - 2.0f / 60.0f, 1.0f / 3.0f}, {1, 1.0f - 1.0f / 60.0f, 2.0f / 3.0f},
        {0, 1.0f - 1.0f / 60.0f, 2.0f / 3.0f},
    };
    for (const auto &r : rows) {
        i32 s = 86400 - r.left;
        at_time_of_day(W, s / 3600, (s / 60) % 60, s % 60);
        f32 f, B;
        year_tower_ball(W, &f, &B);
        EXPECT_FLOAT_EQ(f, r.fall) << r.left;
        EXPECT_FLOAT_EQ(B, r.burst) << r.left;
    }
}

TEST_F(FrameTest, YearTowerBallOnNewYearsDay) {
    W->holiday = PL_HOL_NEW_YEAR;
    struct row {
        f64 t;
        f32 fall, burst;
    };
    const row rows[] = {
        {0.0, 0.0f, -1.0f},   {29.5, 0.0f, -1.0f}, {34.0, 0.5f, -1.0f},  {70.0, 0.0f, -1.0f},
        {74.0, 0.5f, -1.0f},  {38.0, 1.0f, 0.0f},  {39.0, 1.0f, 0.5f},   {119.5, 1.0f, 0.75f},
    };
    for (const auto &r : rows) {
        W->t = r.t;
        f32 f, B;
        year_tower_ball(W, &f, &B);
        EXPECT_NEAR(f, r.fall, 1e-5f) << r.t;
        EXPECT_NEAR(B, r.burst, 1e-5f) << r.t;
    }
}

namespace {
// The display face of the tower (the year digits), where the ball's glow
// does not reach while the ball waits at the top.
std::vector<u32> display(const pl_world *W) {
    i32 tx = (i32)(0.9f * (f32)W->w), top = W->ground_y - (i32)(0.46f * (f32)W->ground_y);
    std::vector<u32> v;
    for (i32 y = top + 6; y < top + 12; ++y)
        for (i32 x = tx - 12; x < tx + 13; ++x) v.push_back(at(W, x, y + W->cam_dy));
    return v;
}
}  // namespace

// On New Year's Eve the tower shows the coming year.
TEST_F(FrameTest, YearTowerShowsTheComingYearOnTheEve) {
    W->t = 10.0;  // ball at the top on both days, same digit colour
    W->holiday = PL_HOL_NEW_YEARS_EVE;
    W->year = 2026;
    at_time_of_day(W, 20, 0, 0);
    fill(W, 0);
    draw_year_tower(W);
    auto eve = display(W);
    W->holiday = PL_HOL_NEW_YEAR;
    W->year = 2027;
    fill(W, 0);
    draw_year_tower(W);
    EXPECT_EQ(display(W), eve);
    W->year = 2026;
    fill(W, 0);
    draw_year_tower(W);
    EXPECT_NE(display(W), eve);
}

// The tower's rows are world rows: it sinks with the camera but does not
// move sideways, and the lit windows follow only the canvas size.
TEST_F(FrameTest, YearTowerMovesWithTheCameraRows) {
    W->holiday = PL_HOL_NEW_YEAR;
    W->t = 5.0;
    W->cam_dy = 0;
    fill(W, 0);
    draw_year_tower(W);
    std::vector<u32> a(W->px, W->px + W->w * W->h);
    W->cam_dy = 7;
    W->seed ^= 0x5555u;
    W->cam_x += 333.0;
    fill(W, 0);
    draw_year_tower(W);
    for (i32 y = 0; y + 7 < W->h; ++y)
        for (i32 x = 0; x < W->w; ++x) ASSERT_EQ(at(W, x, y + 7), a[(size_t)y * W->w + x]) << x << "," << y;
}

// ---- Motion of the sky layers ------------------------------------------------

namespace {
// Compares two canvases with the second shifted left by `shift` columns.
void expect_shifted(const std::vector<u32> &a, const pl_world *W, i32 shift) {
    for (i32 y = 0; y < W->h; ++y)
        for (i32 x = 0; x + shift < W->w; ++x)
            ASSERT_EQ(at(W, x, y), a[(size_t)y * W->w + x + shift]) << x << "," << y;
}
}  // namespace

// Stars scroll at 0.02 and planets at 0.12 of the camera.
TEST_F(FrameTest, StarsAndPlanetsScrollWithParallax) {
    set_f32(W, PW_STARS, 1.0f);
    W->t = 42.0;
    W->cam_x = 110000.0;
    fill(W, 0);
    draw_stars(W);
    std::vector<u32> a(W->px, W->px + W->w * W->h);
    W->cam_x = 110000.0 + 550.0;  // 11 star columns
    fill(W, 0);
    draw_stars(W);
    expect_shifted(a, W, 11);

    W->cam_dy = 150;
    for (f64 base : {100000.0, 104000.0, 108000.0, 112000.0}) {
        W->cam_x = base;
        fill(W, 0);
        draw_planets(W);
        std::vector<u32> p(W->px, W->px + W->w * W->h);
        W->cam_x = base + 100.0;  // 12 planet columns
        fill(W, 0);
        draw_planets(W);
        expect_shifted(p, W, 12);
    }
}

// The shooting star of a 9-second slot flies for 0.7 s from its own start
// and brightens the pixels it crosses; outside that window it is absent.
TEST_F(FrameTest, ShootingStarWindow) {
    const f64 slot = 20.0;
    u32 H = cell_hash(salt_key(W->seed, 0x5007u), (i32)slot);
    f64 start = 9.0 * slot + 2.0 + 4.0 * (f64)hash01(H, 0);
    for (f64 a : {0.05, 0.35, 0.69}) {
        W->t = start + a;
        fill(W, 0x101010u);
        draw_meteors(W);
        EXPECT_GT((int64_t)W->w * W->h - count(W, 0x101010u), 3) << a;
        for (i32 i = 0; i < W->w * W->h; ++i) ASSERT_GE(W->px[i] & 0xFF, 0x10u);
    }
    for (f64 a : {-0.01, 0.71, 3.0}) {
        W->t = start + a;
        fill(W, 0x101010u);
        draw_meteors(W);
        EXPECT_EQ(count(W, 0x101010u), (int64_t)W->w * W->h) << a;
    }
    // The trail keeps its place on the screen when the camera pans (rows
    // are truncated toward zero, so this holds while they stay positive).
    W->t = start + 0.3;
    W->cam_dy = 0;
    fill(W, 0x101010u);
    draw_meteors(W);
    std::vector<u32> level(W->px, W->px + W->w * W->h);
    W->cam_dy = -25;
    fill(W, 0x101010u);
    draw_meteors(W);
    EXPECT_TRUE(std::equal(level.begin(), level.end(), W->px));
}

// The burst ring starts at radius 6 with white dots three seconds before
// midnight and is absent a second earlier.
TEST_F(FrameTest, YearTowerBurstRing) {
    W->holiday = PL_HOL_NEW_YEARS_EVE;
    W->t = 0.0;
    i32 tx = (i32)(0.9f * (f32)W->w), top = W->ground_y - (i32)(0.46f * (f32)W->ground_y);
    auto ball_row = [&](i32 left) {
        f32 f = 1.0f - (f32)left / 60.0f;
        return (i32)((f32)(top - 19) + 15.0f * f);
    };
    at_time_of_day(W, 23, 59, 57);  // L = 3
    fill(W, 0);
    draw_year_tower(W);
    i32 by = ball_row(3);
    EXPECT_EQ(at(W, tx + 6, by), 0xFFFFFFu);  // angle 0, outside the ball
    at_time_of_day(W, 23, 59, 56);  // L = 4
    fill(W, 0);
    draw_year_tower(W);
    by = ball_row(4);
    EXPECT_NE(at(W, tx + 6, by), 0xFFFFFFu);
}

// On New Year's Day the burst ring widens over the last two seconds of each
// 40-s cycle and is gone from m = 39.8 (B = 0.9) on.
TEST_F(FrameTest, YearTowerBurstEndsAtNineTenths) {
    W->holiday = PL_HOL_NEW_YEAR;
    const i32 tx = (i32)(0.9f * (f32)W->w), top = W->ground_y - (i32)(0.46f * (f32)W->ground_y);
    const i32 by = top - 4;  // the ball has landed
    struct row {
        f64 t;
        bool ring;
    };
    const row rows[] = {{38.0, true}, {39.0, true}, {39.79, true}, {39.8, false}, {39.9, false}, {78.5, true}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.t);
        W->t = r.t;
        f32 f, B;
        year_tower_ball(W, &f, &B);
        EXPECT_EQ(f, 1.0f);
        EXPECT_EQ(B < 0.9f, r.ring);
        fill(W, 0);
        draw_year_tower(W);
        // The dot at angle 9 * 0.349 (about pi) lies some D = 6 + 26 B
        // columns left of the mast, on the canvas at every B.
        f32 m = std::fmod((f32)r.t, 40.0f);
        f32 D = 6.0f + 26.0f * ((m - 38.0f) / 2.0f);
        f32 ang = 0.349f * 9.0f;
        u32 c = at(W, tx + (i32)(std::cos(ang) * D), by + (i32)(std::sin(ang) * D * 0.8f) + W->cam_dy);
        if (r.ring) {
            EXPECT_EQ(c, lerpc(0xFFFFFFu, 0xFFD23Fu, B));
        } else {
            EXPECT_EQ(c, 0u);
        }
    }
}

namespace {
// The year tower's glow and ball written cell by cell over their squares:
// the ring's checkered cells at squared distance 26..80 mixed toward the
// glow colour, then the ball's cells within squared distance 28 in its
// grid, tile and sparkle colours shaded by distance. The rest of the tower
// as drawn.
void ref_year_tower(pl_world *W) {
    const f32 tf = (f32)W->t;
    const i32 tx = (i32)(0.9f * (f32)W->w), th = (i32)(0.46f * (f32)W->ground_y), top = W->ground_y - th;
    R(W, tx - 10, top, 21, th, 0x1B2252u);
    R(W, tx - 10, top, 21, 1, 0x4A5A9Au);
    R(W, tx - 10, top, 1, th, 0x33407Eu);
    R(W, tx + 10, top, 1, th, 0x10163Au);
    const i32 WIN_DX[4] = {-7, -3, 1, 5};
    for (i32 wy = top + 14; wy < W->ground_y - 4; wy += 5)
        for (i32 j = 0; j < 4; ++j) {
            const i32 wx = tx + WIN_DX[j];
            const u32 k = lowbias32(((u32)(13 * wx + wy) * PL_G) ^ 0x40E242F8u);
            if ((k & 7u) > 4u) continue;
            R(W, wx, wy, 2, 3, (k & 0x30u) == 0 ? 0xFFE9A0u : 0xBFD0FFu);
        }
    R(W, tx - 13, top + 2, 27, 11, 0x0A0F1Eu);
    R(W, tx - 12, top + 3, 25, 9, 0x2A3166u);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%lld", (long long)W->year + (W->holiday == PL_HOL_NEW_YEARS_EVE ? 1 : 0));
    text57(W, tx - 11, top + 4, buf, 1, (sat_i64(2.0f * tf) & 1) == 0 ? 0xFFF3C2u : 0xFFD23Fu);
    R(W, tx, top - 24, 1, 24, 0xC8D0E0u);
    R(W, tx - 1, top - 24, 3, 1, 0xFFFFFFu);
    pset(W, tx, top - 25, 0xFF4D6Du);
    f32 f, B;
    year_tower_ball(W, &f, &B);
    const i32 y0 = top - 19, y1 = top - 4;
    const i32 by = (i32)((f32)y0 + (f32)(y1 - y0) * f);
    const i32 ga = (i32)(34.0f + 30.0f * (0.5f + 0.5f * std::sin(5.0f * tf)));
    for (i32 dy = -9; dy <= 9; ++dy)
        for (i32 dx = -9; dx <= 9; ++dx) {
            const i32 d2 = dx * dx + dy * dy;
            if (d2 >= 26 && d2 <= 80 && (dx + dy) % 2 == 0) mix_px(W, tx + dx, by + dy, 0xFFE9A0u, ga);
        }
    const u32 K = lowbias32((u32)(i32)(6.0f * tf) + 0x7F4A7C15u);
    const u32 BASE[5] = {0x8890B8u, 0xE8ECF8u, 0xFFFFFFu, 0xFFB0E8u, 0xA8F0FFu};
    for (i32 dy = -5; dy <= 5; ++dy)
        for (i32 dx = -5; dx <= 5; ++dx) {
            const i32 d2 = dx * dx + dy * dy;
            if (d2 > 28) continue;
            i32 ci = ((dx + 8) % 3 == 0 || (dy + 8) % 3 == 0) ? 0 : 1;
            const u32 sp = lowbias32(((u32)((dy + 8) + 7 * (dx + 8)) * PL_G) ^ K) & 15u;
            if (sp <= 2u) ci = 2;
            else if (sp == 3u) ci = 3;
            else if (sp == 4u) ci = 4;
            pset(W, tx + dx, by + dy, mulc(BASE[ci], 1.08f - 0.0075f * (f32)d2));
        }
    if (B >= 0.0f && B < 0.9f) {
        const f32 D = 6.0f + 26.0f * B;
        const u32 c = lerpc(0xFFFFFFu, 0xFFD23Fu, B);
        for (i32 i = 0; i < 18; ++i) {
            const f32 ang = 0.349f * (f32)i;
            pset(W, tx + (i32)(std::cos(ang) * D), by + (i32)(std::sin(ang) * D * 0.8f), c);
        }
    }
}
}  // namespace

// The tabled glow ring and ball against their cells written one by one:
// the ball at the top, falling and after the drop, the burst, the tower at
// the canvas's right edge (the smallest canvas clips the ring) and the
// camera lifting the ball over the top edge or lowering it.
TEST_F(FrameTest, YearTowerGlowAndBallMatchTheirCells) {
    struct Size {
        i32 w, h;
    };
    for (const Size z : {Size{160, 120}, Size{64, 64}, Size{67, 71}, Size{321, 181}}) {
        pl_world *V = pl_create(z.w, z.h, 9);
        ASSERT_NE(V, nullptr);
        V->year = 2026;
        for (i32 hol : {PL_HOL_NEW_YEAR, PL_HOL_NEW_YEARS_EVE})
            for (i32 dy : {0, 5, -V->ground_y / 2, -V->ground_y, V->h / 2})
                for (i32 k = 0; k < 80; ++k) {
                    V->holiday = hol;
                    V->cam_dy = dy;
                    V->t = 0.53 * k + (k % 13 == 12 ? 4.0e5 : 0.0);
                    at_time_of_day(V, 23, k < 10 ? 58 : 59, (7 * k) % 60);
                    for (int64_t i = 0; i < (int64_t)V->w * V->h; ++i) V->px[i] = lowbias32((u32)i * 5u + 1u) & 0xFFFFFFu;
                    ref_year_tower(V);
                    const std::vector<u32> want(V->px, V->px + (size_t)V->w * V->h);
                    for (int64_t i = 0; i < (int64_t)V->w * V->h; ++i) V->px[i] = lowbias32((u32)i * 5u + 1u) & 0xFFFFFFu;
                    draw_year_tower(V);
                    for (size_t i = 0; i < want.size(); ++i)
                        ASSERT_EQ(V->px[i], want[i]) << z.w << "x" << z.h << " hol " << hol << " cam_dy " << dy
                                                     << " t " << V->t << " k " << k << " at " << i;
                }
        pl_destroy(V);
    }
}
