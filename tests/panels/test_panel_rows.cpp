// The panel rows: which slots are drawn, the kind, ink and date-style
// rules every row shares, the carrier by holiday and selector, where a
// ground sign may not stand, the panel scale, and when the satellites show.
#include <cmath>
#include <set>

#include "backdrop/pl_backdrop.h"
#include "panel_fixture.h"

TEST(PanelRows, SlotRanges) {
    i64 k0, k1;
    sky_slot_range(100, 320, &k0, &k1);
    EXPECT_EQ(k0, -1);
    EXPECT_EQ(k1, 2);
    sky_slot_range(-1000, 320, &k0, &k1);  // floor division below zero
    EXPECT_EQ(k0, -5);                     // floor(-1220/250)
    EXPECT_EQ(k1, -2);                     // floor(-460/250)
    sat_slot_range(100, 320, &k0, &k1);
    EXPECT_EQ(k0, -1);  // floor(-160/380)
    EXPECT_EQ(k1, 1);   // floor(680/380)
    // Far out along the walk the range stays a handful of slots.
    const i64 far = (i64)1 << 53;
    sky_slot_range(far, 480, &k0, &k1);
    EXPECT_LE(k1 - k0, 5);
    EXPECT_GE(k1 - k0, 3);
}

TEST(PanelRows, KindSequenceAndNoWeatherWithoutValidWeather) {
    PanelCanvas C;
    for (u32 seed : {0u, 1u, 0x12345u, 0xFFFFFFFFu}) {
        C.W->seed = seed;
        for (i32 shift : {7, 9, 11, 13}) {
            C.W->wx_valid = 1;
            i32 weather = 0;
            for (i64 k = -8; k < 8; k++) {
                const i32 kind = panel_kind_pick(C.W.get(), k, shift);
                const i32 seq[4] = {0, 1, 0, 2};
                EXPECT_EQ(kind, seq[((u32)k + (seed >> shift)) & 3u]);
                weather += kind == PL_PANEL_WEATHER;
            }
            EXPECT_EQ(weather, 4);
            C.W->wx_valid = 0;
            for (i64 k = -8; k < 8; k++) EXPECT_NE(panel_kind_pick(C.W.get(), k, shift), PL_PANEL_WEATHER);
        }
    }
}

TEST(PanelRows, WeatherNeverDrawnWhileInvalid) {
    // Whole rows drawn with a rain code: its drops (0x3FB6D8, a colour no
    // carrier uses) show only while the weather is valid.
    for (i32 valid : {0, 1}) {
        PanelCanvas C(640, 192, 0x102030u);
        C.W->wx_valid = valid;
        C.W->wx_code = 61;
        C.W->mode = PL_MODE_DIG;
        C.W->lake_on = 1, C.W->lake_x0 = -400, C.W->lake_x1 = 1000, C.W->lake_max_depth = 90, C.W->lake_seed = 7;
        for (u32 i = 1; i < 9; i++) {
            C.W->seed = i * 0x9E3779B1u;  // seeds whose high bits shift the kind sequence
            for (i32 dy : {0, -60, -120}) {  // the sky row, then the rows below the surface
                C.W->cam_dy = dy;
                draw_panels(C.W.get());
                draw_deep_panels(C.W.get());
            }
        }
        if (valid)
            EXPECT_GT(C.count(0x3FB6D8u), 0u);
        else
            EXPECT_EQ(C.count(0x3FB6D8u), 0u);
    }
}

TEST(PanelRows, InkPickStaysInRangeAndSteps) {
    PanelCanvas C;
    for (u32 seed : {1u, 99u, 0xDEADBEEFu})
        for (i64 k : {(i64)-100000, (i64)-25, (i64)-1, (i64)0, (i64)1, (i64)24, (i64)1 << 40, -((i64)1 << 45)}) {
            const i32 ink = ink_pick(C.W.get(), seed, 0xAB10u, 0xB1D2u, k);
            EXPECT_GE(ink, 0);
            EXPECT_LT(ink, 24);
            EXPECT_EQ(C.W->panel_ink, ink);
        }
    // Successive slots step by the stride, give or take the jitter of 0..2.
    C.W->seed = 5;
    std::set<i32> seen;
    for (i64 k = -48; k < 48; k++) seen.insert(ink_pick(C.W.get(), 5, 0xAB10u, 0xB1D2u, k));
    EXPECT_GE(seen.size(), 20u);
}

TEST(PanelRows, DateStyleFrequencies) {
    PanelCanvas C;
    i32 n[5] = {};
    for (i64 k = -5000; k < 5000; k++) {
        const i32 st = date_style_pick(C.W.get(), 77, 0x716Eu, k);
        ASSERT_GE(st, 0);
        ASSERT_LE(st, 4);
        EXPECT_EQ(C.W->panel_date_style, st);
        n[st]++;
    }
    const i32 expect[5] = {28, 18, 22, 18, 14};
    for (i32 i = 0; i < 5; i++) EXPECT_NEAR(n[i] / 100.0, expect[i], 2.5) << i;
}

TEST(PanelRows, CarrierByHolidayAndSelector) {
    struct Case {
        i32 holiday;
        f32 u;
        i32 carrier;
    } cases[] = {
        {0, 0.0f, PL_CARRIER_SIGN},      {0, 0.29f, PL_CARRIER_SIGN},     {0, 0.30f, PL_CARRIER_BLIMP},
        {0, 0.43f, PL_CARRIER_BLIMP},    {0, 0.44f, PL_CARRIER_BALLOONS}, {0, 0.67f, PL_CARRIER_BALLOONS},
        {0, 0.68f, PL_CARRIER_DRONE},    {0, 0.849f, PL_CARRIER_DRONE},   {0, 0.85f, PL_CARRIER_BIRDS},
        {0, 0.9f, PL_CARRIER_BIRDS},     {1, 0.1f, PL_CARRIER_SIGN},      {1, 0.3f, PL_CARRIER_SLEIGH},
        {2, 0.5f, PL_CARRIER_SLEIGH},    {2, 0.9f, PL_CARRIER_SLEIGH},    {3, 0.29f, PL_CARRIER_SIGN},
        {3, 0.33f, PL_CARRIER_SIGN},     {3, 0.34f, PL_CARRIER_BALLOONS}, {8, 0.9f, PL_CARRIER_BALLOONS},
        {9, 0.7f, PL_CARRIER_BALLOONS},  {6, 0.05f, PL_CARRIER_SIGN},
    };
    for (const Case &c : cases) EXPECT_EQ(carrier_for(c.holiday, c.u), c.carrier) << c.holiday << " " << c.u;
    // Whole rows: at Christmas only signs and sleighs, on other holidays
    // only signs and balloons, on ordinary days never a sleigh.
    PanelCanvas C;
    for (i32 hol = 0; hol <= 9; hol++) {
        C.W->holiday = hol;
        for (i64 k = -300; k < 300; k++) {
            const i32 car = sky_slot(C.W.get(), k).carrier;
            if (hol == 1 || hol == 2)
                EXPECT_TRUE(car == PL_CARRIER_SIGN || car == PL_CARRIER_SLEIGH);
            else if (hol >= 3)
                EXPECT_TRUE(car == PL_CARRIER_SIGN || car == PL_CARRIER_BALLOONS);
            else
                EXPECT_NE(car, PL_CARRIER_SLEIGH);
        }
    }
}

namespace {

// Slots whose selector falls in the sign band of the holiday (and, for
// the ordinary day, below 0.30 only).
std::vector<pl_sky_slot> sign_slots(pl_world *W, f32 band) {
    std::vector<pl_sky_slot> v;
    const i32 saved_lake = W->lake_on, saved_road = W->road_on;
    W->lake_on = 0, W->road_on = 0;
    for (i64 k = -200; k < 200; k++) {
        pl_sky_slot s = sky_slot(W, k);
        if (s.u < band) v.push_back(s);
    }
    W->lake_on = saved_lake, W->road_on = saved_road;
    return v;
}

}  // namespace

TEST(PanelRows, NoSignOverWaterRoadOrPier) {
    PanelCanvas C;
    C.W->seed = 3;
    struct Hol {
        i32 holiday, fallback;
        f32 band;
    } hols[] = {{0, PL_CARRIER_BIRDS, 0.30f},
                {2, PL_CARRIER_SLEIGH, 0.30f},
                {3, PL_CARRIER_BALLOONS, 0.34f},
                {8, PL_CARRIER_BALLOONS, 0.34f}};
    for (const Hol &h : hols) {
        C.W->holiday = h.holiday;
        const auto slots = sign_slots(C.W.get(), h.band);
        ASSERT_GT(slots.size(), 5u);
        i32 tested_band_top = 0;
        for (const pl_sky_slot &s : slots) {
            tested_band_top += s.u >= 0.30f;
            // Over a lake.
            C.W->lake_on = 1, C.W->lake_x0 = (f64)s.x - 100, C.W->lake_x1 = (f64)s.x + 100;
            C.W->lake_max_depth = 40, C.W->pier = 0, C.W->lake_seed = 11;
            pl_sky_slot t = sky_slot(C.W.get(), s.k);
            EXPECT_LT(ground_h(C.W.get(), (i32)s.x), 0);
            EXPECT_EQ(t.carrier, h.fallback) << "lake, holiday " << h.holiday;
            EXPECT_EQ(t.u, 0.9f);
            // By a pier, on dry ground beside the lake's end.
            C.W->lake_x0 = (f64)s.x + 15, C.W->lake_x1 = (f64)s.x + 400, C.W->pier = 30;
            EXPECT_TRUE(pier_near(C.W.get(), (f64)s.x));
            EXPECT_EQ(sky_slot(C.W.get(), s.k).carrier, h.fallback) << "pier";
            C.W->lake_on = 0;
            // Strictly inside the road zone; on its bound the sign stands.
            C.W->road_on = 1, C.W->road_x0 = (f64)s.x - 50, C.W->road_x1 = (f64)s.x + 50, C.W->road_h = 3;
            EXPECT_EQ(sky_slot(C.W.get(), s.k).carrier, h.fallback) << "road";
            C.W->road_x0 = (f64)s.x;
            EXPECT_EQ(sky_slot(C.W.get(), s.k).carrier, PL_CARRIER_SIGN) << "road bound";
            C.W->road_on = 0;
        }
        if (h.band > 0.30f) {
            EXPECT_GT(tested_band_top, 0) << "holiday " << h.holiday;
        }
    }
}

TEST(PanelRows, PanelScaleByHeight) {
    PanelCanvas C;
    struct Case {
        i32 h, s;
    } cases[] = {{64, 1}, {95, 1}, {96, 2}, {144, 2}, {159, 2}, {160, 3}, {192, 3}, {1000, 3}};
    for (const Case &c : cases) {
        C.W->h = c.h;
        EXPECT_EQ(panel_scale(C.W.get()), c.s) << c.h;
    }
}

TEST(PanelRows, SatellitesOnlyWhenPannedUpPast20) {
    // A ground row set far below the canvas brings the satellites, which
    // float about 1.45 screen heights above it, onto the screen at small
    // offsets; their wing colour 0x1D3A78 belongs to them alone.
    for (i32 dy : {-5, 0, 20, 21, 22}) {
        PanelCanvas C(480, 180, 0x000000u);
        C.W->ground_y = 300;
        C.W->cam_dy = dy;
        C.W->seed = 4;
        draw_panels(C.W.get());
        if (dy >= 21)
            EXPECT_GT(C.count(0x1D3A78u), 0u) << dy;
        else
            EXPECT_EQ(C.count(0x1D3A78u), 0u) << dy;
        EXPECT_TRUE(C.guards_intact());
    }
}
