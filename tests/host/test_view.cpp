// A PellowynView driven through the stand-in platform: scale and logical
// size, resizing, the weather and settings poll, and object lifetimes.
#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>

#include "host_test_util.h"

namespace {

class host_view : public ::testing::Test {
protected:
    void SetUp() override {
        plat_pref_clear();
        ASSERT_GE(fresh_load().off, 0);
        reset_recorder();
    }
    void TearDown() override { plat_pref_clear(); }
};

struct scale_case {
    const char *name;
    int dev_w, dev_h;  // device pixels
    double dev_scale;
    bool preview;
    int s, lw, lh;            // integer scale and logical size asked of the engine
    int world_w, world_h;     // the world's size (at least 64 x 64)
    double rx, ry, rw, rh;    // drawn rectangle in points
};

void PrintTo(const scale_case &c, std::ostream *os) { *os << c.name; }

class view_scale : public host_view, public ::testing::WithParamInterface<scale_case> {};

TEST_P(view_scale, draw_rectangle_and_pixels) {
    const scale_case &c = GetParam();
    device d(c.dev_w, c.dev_h, c.dev_scale);
    id v = make_view(c.dev_w / c.dev_scale, c.dev_h / c.dev_scale, c.preview);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(plat_view_interval(v), 1.0 / 30.0);
    CGContextSetRGBFillColor(d.ctx, 1, 0, 0, 1);
    const long fills = plat_get_stats()->fills;
    draw(v, d);
    EXPECT_EQ(plat_get_stats()->fills, fills + 1);
    const pl_recorder &r = *saver().rec;
    EXPECT_EQ(r.creates, 1);
    EXPECT_EQ(r.last_create_w, c.lw);
    EXPECT_EQ(r.last_create_h, c.lh);
    EXPECT_EQ(r.renders, 1);

    const plat_stats &st = *plat_get_stats();
    EXPECT_EQ(st.last_image_w, c.world_w);
    EXPECT_EQ(st.last_image_h, c.world_h);
    EXPECT_DOUBLE_EQ(st.last_draw_rect.origin.x, c.rx);
    EXPECT_DOUBLE_EQ(st.last_draw_rect.origin.y, c.ry);
    EXPECT_DOUBLE_EQ(st.last_draw_rect.size.width, c.rw);
    EXPECT_DOUBLE_EQ(st.last_draw_rect.size.height, c.rh);
    EXPECT_EQ(st.last_draw_interpolation, PL_CG_INTERPOLATION_NONE);

    // Every device pixel shows the logical pixel of its s x s block,
    // anchored at the top left.
    const uint32_t *img = static_cast<const uint32_t *>(st.last_image_data);
    ASSERT_NE(img, nullptr);
    int bad = 0;
    for (int y = 0; y < d.h; y++)
        for (int x = 0; x < d.w; x++)
            if (d.px[(size_t)y * d.w + x] != (img[(size_t)(y / c.s) * c.world_w + x / c.s] & 0xFFFFFFu)) bad++;
    EXPECT_EQ(bad, 0);
    EXPECT_TRUE(blocky(d.px.data(), d.w, d.h, d.w, c.s));

    // The view leaves the context's state as it found it: the fill colour
    // and the default interpolation.
    CGContextFillRect(d.ctx, CGRect{{0, 0}, {1, 1}});
    EXPECT_EQ(d.px[(size_t)(d.h - 1) * d.w], 0xFF0000u);
    uint32_t one = 0x00FF00u;
    CGDataProviderRef p = CGDataProviderCreateWithData(nullptr, &one, 4, nullptr);
    CGColorSpaceRef cs = CGColorSpaceCreateDeviceRGB();
    CGImageRef probe = CGImageCreate(1, 1, 8, 32, 4, cs, PL_CG_BITMAP_XRGB_LITTLE, p, nullptr, false, 0);
    CGContextDrawImage(d.ctx, CGRect{{0, 0}, {1, 1}}, probe);
    EXPECT_EQ(plat_get_stats()->last_draw_interpolation, PL_CG_INTERPOLATION_DEFAULT);
    CGImageRelease(probe);
    CGColorSpaceRelease(cs);
    CGDataProviderRelease(p);

    plat_release_view(v);
}

// 1080 device pixels high at device scale 2 (540 points) gives s = 6 and a
// logical height of 180; 1000 x 700 gives s = 4 and 250 x 175; one more
// column makes 251 columns drawn 1004 wide; a small preview is drawn 1:1;
// a view below 64 logical pixels gets the engine's 64 and spills downward.
INSTANTIATE_TEST_SUITE_P(
    host, view_scale,
    ::testing::Values(scale_case{"retina_1440x1080", 1440, 1080, 2.0, false, 6, 240, 180, 240, 180, 0, 0, 720, 540},
                      scale_case{"plain_1000x700", 1000, 700, 1.0, false, 4, 250, 175, 250, 175, 0, 0, 1000, 700},
                      scale_case{"plain_1001x700", 1001, 700, 1.0, false, 4, 251, 175, 251, 175, 0, 0, 1004, 700},
                      scale_case{"preview_200x150", 200, 150, 1.0, true, 1, 200, 150, 200, 150, 0, 0, 200, 150},
                      scale_case{"tiny_100x50", 100, 50, 1.0, true, 1, 100, 50, 100, 64, 0, -14, 100, 64},
                      scale_case{"retina_preview_400x300", 400, 300, 2.0, true, 2, 200, 150, 200, 150, 0, 0, 200, 150}),
    [](const ::testing::TestParamInfo<scale_case> &i) { return std::string(i.param.name); });

TEST_F(host_view, world_resized_only_when_the_size_changes) {
    device d(1000, 700, 1.0);
    id v = make_view(1000, 700, false);
    const pl_recorder &r = *saver().rec;
    draw(v, d);
    draw(v, d);
    plat_view_animate(v);
    draw(v, d);
    EXPECT_EQ(r.creates, 1);
    EXPECT_EQ(r.resizes, 0);

    plat_view_set_frame_size(v, CGSize{800, 600});
    EXPECT_EQ(r.resizes, 0);  // resized at the next draw, not before
    EXPECT_DOUBLE_EQ(plat_view_frame(v).size.width, 800);
    draw(v, d);
    EXPECT_EQ(r.resizes, 1);
    EXPECT_EQ(r.last_resize_w, 267);  // s = 3
    EXPECT_EQ(r.last_resize_h, 200);
    EXPECT_EQ(plat_get_stats()->last_image_w, 267);
    draw(v, d);
    EXPECT_EQ(r.resizes, 1);

    // Below the engine's minimum the world stays 64 high: no resize at
    // every draw of an unchanged view.
    plat_view_set_frame_size(v, CGSize{300, 40});
    draw(v, d);
    EXPECT_EQ(r.resizes, 2);
    EXPECT_EQ(plat_get_stats()->last_image_h, 64);
    draw(v, d);
    draw(v, d);
    EXPECT_EQ(r.resizes, 2);
    plat_view_set_frame_size(v, CGSize{50, 40});
    draw(v, d);
    draw(v, d);
    EXPECT_EQ(r.resizes, 3);
    EXPECT_EQ(plat_get_stats()->last_image_w, 64);
    EXPECT_EQ(r.creates, 1);
    plat_release_view(v);
}

TEST_F(host_view, nothing_drawn_without_context_or_size) {
    const pl_recorder &r = *saver().rec;
    const long images = plat_get_stats()->images_drawn;
    id v = make_view(320, 200, false);
    plat_set_current_context(nullptr);
    plat_view_draw(v, plat_view_frame(v));
    EXPECT_EQ(r.creates, 0);
    {
        device d(320, 200, 1.0);
        plat_view_set_frame_size(v, CGSize{0.5, 200});
        draw(v, d);
        EXPECT_EQ(r.creates, 0);
        // Sizes that give no whole pixel count draw nothing.
        for (double bad : {(double)NAN, (double)INFINITY, -(double)INFINITY, 1e300}) {
            plat_view_set_frame_size(v, CGSize{bad, 200});
            draw(v, d);
            plat_view_set_frame_size(v, CGSize{320, bad});
            draw(v, d);
        }
        EXPECT_EQ(r.creates, 0);
        EXPECT_EQ(plat_get_stats()->images_drawn, images);
        // A failed creation is tried again at the next draw.
        plat_view_set_frame_size(v, CGSize{320, 200});
        saver().rec->fail_creates = 1;
        draw(v, d);
        EXPECT_EQ(r.creates, 1);
        EXPECT_EQ(r.renders, 0);
        draw(v, d);
        EXPECT_EQ(r.creates, 2);
        EXPECT_EQ(r.renders, 1);
    }
    plat_release_view(v);
}

TEST_F(host_view, tick_steps_and_marks_the_view) {
    const pl_recorder &r = *saver().rec;
    device d(320, 200, 1.0);
    id v = make_view(320, 200, false);
    // Without a world the tick only marks the view.
    plat_view_animate(v);
    EXPECT_TRUE(plat_view_needs_display(v));
    EXPECT_EQ(r.steps, 0);
    EXPECT_EQ(r.wx_gets, 0);
    draw(v, d);
    plat_view_clear_needs_display(v);
    plat_view_animate(v);
    EXPECT_TRUE(plat_view_needs_display(v));
    EXPECT_EQ(r.steps, 1);
    EXPECT_GE(r.last_dt, 0.0);
    EXPECT_LT(r.last_dt, 1.0);
    EXPECT_EQ(r.wx_gets, 1);
    EXPECT_EQ(r.prefs_calls, 1);
    // The poll runs at most twice a second.
    plat_view_animate(v);
    plat_view_animate(v);
    EXPECT_EQ(r.steps, 3);
    EXPECT_EQ(r.wx_gets, 1);
    EXPECT_EQ(r.prefs_calls, 1);
    EXPECT_EQ(r.weather_calls, 1);
    plat_release_view(v);
}

double mono_s() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

void sleep_s(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

TEST_F(host_view, tick_times_seed_and_poll_interval) {
    pl_recorder &r = *saver().rec;
    device d(320, 200, 1.0);
    id v = make_view(320, 200, false);
    // Time spent before the world exists is not stepped.
    sleep_s(0.5);
    const uint32_t before_ms = (uint32_t)(uint64_t)(mono_s() * 1000.0) - 1;  // one for rounding
    draw(v, d);
    const uint32_t after_ms = (uint32_t)(uint64_t)(mono_s() * 1000.0);
    plat_view_animate(v);
    EXPECT_EQ(r.steps, 1);
    EXPECT_LT(r.last_dt, 0.3);
    // The seed is the view's address shifted right by 4, XOR the
    // monotonic clock in milliseconds.
    const uint32_t ms = r.last_create_seed ^ (uint32_t)(reinterpret_cast<uintptr_t>(v) >> 4);
    EXPECT_LE(ms - before_ms, after_ms + 1 - before_ms) << ms << " not in " << before_ms << ".." << after_ms + 1;

    // The step gets the whole time since the previous tick; the engine clamps it.
    sleep_s(0.15);
    plat_view_animate(v);
    EXPECT_GE(r.last_dt, 0.15);
    // Half a second after the first poll the next tick polls again.
    sleep_s(0.4);
    plat_view_animate(v);
    EXPECT_EQ(r.wx_gets, 2);
    EXPECT_EQ(r.prefs_calls, 2);
    EXPECT_EQ(r.weather_calls, 2);
    plat_release_view(v);
}

// The temperature unit and clock handed to the world at a poll.
struct unit_case {
    const char *name;
    const char *units;   // own "Units" preference or nullptr
    const char *locale;  // system locale or nullptr
    int wx_valid;
    const char *wx_cc;
    int fahr, clock24;
};

void PrintTo(const unit_case &c, std::ostream *os) { *os << c.name; }

class view_units : public host_view, public ::testing::WithParamInterface<unit_case> {};

TEST_P(view_units, unit_and_clock_at_the_poll) {
    const unit_case &c = GetParam();
    if (c.units) plat_pref_set_string(PL_SAVER_DOMAIN, "Units", c.units);
    if (c.locale) plat_pref_set_string(nullptr, "AppleLocale", c.locale);
    ASSERT_GE(fresh_load().off, 0);
    reset_recorder();
    pl_recorder &r = *saver().rec;
    r.wx_answer.valid = c.wx_valid;
    r.wx_answer.temp = 21.5f;
    r.wx_answer.code = 61;
    r.wx_answer.is_day = 0;
    std::strncpy(r.wx_answer.cc, c.wx_cc, 2);
    device d(640, 400, 1.0);
    id v = make_view(640, 400, false);
    draw(v, d);
    plat_view_animate(v);
    EXPECT_EQ(r.prefs_calls, 1);
    EXPECT_EQ(r.last_fahr, c.fahr);
    EXPECT_EQ(r.last_clock24, c.clock24);
    EXPECT_EQ(r.weather_calls, 1);
    EXPECT_EQ(r.last_wx_valid, c.wx_valid);
    if (c.wx_valid) {
        EXPECT_EQ(r.last_wx_code, 61);
        EXPECT_EQ(r.last_wx_day, 0);
        EXPECT_EQ(r.last_wx_temp, 21.5f);
    } else {
        EXPECT_EQ(r.last_wx_code, 0);
        EXPECT_EQ(r.last_wx_day, 1);
        EXPECT_EQ(r.last_wx_temp, 0.0f);
    }
    plat_release_view(v);
}

INSTANTIATE_TEST_SUITE_P(
    host, view_units,
    ::testing::Values(unit_case{"auto_no_weather_fahrenheit", nullptr, nullptr, 0, "", 1, 0},
                      unit_case{"auto_located_in_DE_celsius", nullptr, nullptr, 1, "DE", 0, 0},
                      unit_case{"auto_located_in_US_fahrenheit", nullptr, nullptr, 1, "US", 1, 0},
                      unit_case{"auto_located_nowhere_fahrenheit", nullptr, nullptr, 1, "", 1, 0},
                      unit_case{"auto_stale_weather_ignores_country", nullptr, nullptr, 0, "DE", 1, 0},
                      unit_case{"explicit_celsius_in_US", "C", nullptr, 1, "US", 0, 0},
                      unit_case{"explicit_fahrenheit_in_DE", "F", nullptr, 1, "DE", 1, 0},
                      unit_case{"locale_de_DE_24h_celsius", nullptr, "de_DE", 1, "US", 0, 1}),
    [](const ::testing::TestParamInfo<unit_case> &i) { return std::string(i.param.name); });

TEST_F(host_view, weather_off_never_starts_or_polls) {
    plat_pref_set_bool(PL_SAVER_DOMAIN, "Weather", false);
    ASSERT_EQ(fresh_load().weather_on, 0);
    reset_recorder();
    pl_recorder &r = *saver().rec;
    r.wx_answer.valid = 1;
    device d(320, 200, 1.0);
    id v = make_view(320, 200, false);
    draw(v, d);
    plat_view_animate(v);
    EXPECT_EQ(r.wx_starts, 0);
    EXPECT_EQ(r.wx_gets, 0);
    EXPECT_EQ(r.last_wx_valid, 0);
    plat_release_view(v);
    EXPECT_EQ(r.wx_stops, 0);
}

TEST_F(host_view, preview_never_starts_the_weather_service) {
    pl_recorder &r = *saver().rec;
    r.wx_answer.valid = 1;
    std::memcpy(r.wx_answer.cc, "DE", 3);
    device d(200, 150, 1.0);
    id v = make_view(200, 150, true);
    for (int i = 0; i < 3; i++) {
        draw(v, d);
        plat_view_animate(v);
    }
    EXPECT_EQ(r.wx_starts, 0);
    EXPECT_EQ(r.wx_gets, 0);
    EXPECT_EQ(r.last_wx_valid, 0);
    EXPECT_EQ(r.last_fahr, 1);  // automatic, no location known
    plat_release_view(v);
    EXPECT_EQ(r.wx_stops, 0);

    // A full view takes one reference and gives it back.
    id full = make_view(200, 150, false);
    EXPECT_EQ(r.wx_starts, 1);
    plat_release_view(full);
    EXPECT_EQ(r.wx_stops, 1);
}

TEST_F(host_view, nothing_left_alive_after_draw_and_dealloc) {
    const plat_stats &st = *plat_get_stats();
    const pl_recorder &r = *saver().rec;
    const long objects = st.live_objects;
    {
        device d(800, 600, 1.0);
        id a = make_view(800, 600, false);
        id b = make_view(400, 300, true);
        EXPECT_EQ(st.live_objects, objects + 2);
        for (int i = 0; i < 3; i++) {
            plat_view_animate(a);
            plat_view_animate(b);
            draw(a, d);
            draw(b, d);
            EXPECT_EQ(st.live_providers, 0);
            EXPECT_EQ(st.live_images, 0);
            EXPECT_EQ(st.live_cf, 0);
        }
        EXPECT_EQ(st.live_colorspaces, 2);  // one per view, kept for its draws
        EXPECT_EQ(r.live_worlds, 2);
        plat_release_view(a);
        plat_release_view(b);
    }
    EXPECT_EQ(st.live_colorspaces, 0);
    EXPECT_EQ(st.live_providers, 0);
    EXPECT_EQ(st.live_images, 0);
    EXPECT_EQ(st.live_cf, 0);
    EXPECT_EQ(r.live_worlds, 0);
    EXPECT_EQ(r.destroys, 2);
    EXPECT_EQ(st.live_objects, objects);
    EXPECT_EQ(r.wx_starts, r.wx_stops);
}

// The monotonic milliseconds the plug-in mixes into a new world's seed.
uint32_t monotonic_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint32_t)((uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u);
}

// Whether a world's seed is the view's own: its address shifted right by 4,
// XOR the monotonic milliseconds of some moment in [ms0, ms1]. Two views may
// draw a few milliseconds apart and so land on the same seed; what must hold
// is that each seed comes from its own view, not that the two differ.
bool seed_of_view(uint32_t seed, id view, uint32_t ms0, uint32_t ms1) {
    const uint32_t ms = seed ^ (uint32_t)((uintptr_t)view >> 4);
    return ms - ms0 <= ms1 - ms0;  // in [ms0, ms1], across a wrap of the 32-bit count too
}

TEST_F(host_view, each_view_has_its_own_world_and_seed) {
    const pl_recorder &r = *saver().rec;
    device d(320, 200, 1.0);
    id a = make_view(320, 200, false);
    id b = make_view(320, 200, false);
    const uint32_t t0 = monotonic_ms();
    draw(a, d);
    const uint32_t t1 = monotonic_ms();
    const uint32_t seed_a = r.last_create_seed;
    const void *px_a = plat_get_stats()->last_image_data;
    draw(b, d);
    const uint32_t t2 = monotonic_ms();
    const uint32_t seed_b = r.last_create_seed;
    EXPECT_EQ(r.creates, 2);
    EXPECT_EQ(r.live_worlds, 2);
    EXPECT_NE(plat_get_stats()->last_image_data, px_a);
    EXPECT_TRUE(seed_of_view(seed_a, a, t0, t1)) << std::hex << seed_a;
    EXPECT_TRUE(seed_of_view(seed_b, b, t1, t2)) << std::hex << seed_b;
    plat_release_view(a);
    plat_release_view(b);
}

}  // namespace
