// Starting the walk inside a chosen colour theme (pellowyn-frame --theme K):
// the hero stands well inside a stretch of theme K, and nothing but the
// theme cycle moves: the same seed walks the same terrain with the same
// random draws, only in other colours.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/pl_core.h"
#include "core/pl_draw.h"
#include "pl_engine.h"
#include "tool_run.h"

namespace {

const u32 SEEDS[] = {1, 2, 3, 7, 11, 20, 23, 0xFFFFFFFFu};

// A calendar that stands still, so stepping never reads the real clock.
int june_noon(std::tm *out, void *) {
    *out = std::tm{};
    out->tm_year = 2026 - 1900;
    out->tm_mon = 5;
    out->tm_mday = 10;
    out->tm_hour = 12;
    out->tm_wday = 3;
    return 1;
}

struct clock_guard {
    clock_guard(pl_clock_fn fn) { pl_set_clock(fn, nullptr); }
    ~clock_guard() { pl_set_clock(nullptr, nullptr); }
};

TEST(StartTheme, TheWalkStartsInsideThemeK) {
    clock_guard cg(june_noon);
    for (u32 seed : SEEDS)
        for (i32 k = 0; k < PL_NTHEMES; k++) {
            pl_world *W = pl_create(320, 180, seed);
            ASSERT_NE(W, nullptr);
            pl_set_start_theme(W, k);
            EXPECT_EQ(W->theme, k) << seed << " " << k;
            EXPECT_EQ(W->theme_next, (k + 1) % PL_NTHEMES) << seed << " " << k;
            EXPECT_EQ(W->theme_mix, 0.0f) << seed << " " << k;
            EXPECT_GE(W->pal_off, 0.0);
            EXPECT_LT(W->pal_off, 16200.0);
            // The theme's own sky body: the moon in night and fantasy, the
            // sun elsewhere, at the theme's height.
            EXPECT_EQ(W->body_kind, pal_word_i(PALS[k], PW_BODY_KIND)) << seed << " " << k;
            EXPECT_EQ(W->body_y, pal_word_f(PALS[k], PW_BODY_Y)) << seed << " " << k;
            // Five seconds of walking later the fade toward the next theme
            // has not begun.
            for (int s = 0; s < 150; s++) pl_step(W, 1.0 / 30.0);
            EXPECT_EQ(W->theme, k) << seed << " " << k;
            EXPECT_EQ(W->theme_mix, 0.0f) << seed << " " << k;
            pl_destroy(W);
        }
}

TEST(StartTheme, OnlyTheThemeCycleMoves) {
    clock_guard cg(june_noon);
    for (u32 seed : SEEDS) {
        pl_world *A = pl_create(320, 180, seed), *B = pl_create(320, 180, seed);
        ASSERT_TRUE(A && B);
        const i32 k = (A->theme + 4) % PL_NTHEMES;  // another theme than the seed's own
        pl_set_start_theme(B, k);
        ASSERT_EQ(B->theme, k);
        EXPECT_NE(A->pal_off, B->pal_off);
        // A minute of the simulation: activities, guests, particles, zones.
        for (int s = 0; s < 1800; s++) {
            pl_step(A, 1.0 / 30.0);
            pl_step(B, 1.0 / 30.0);
        }
        EXPECT_EQ(A->seed, B->seed);
        EXPECT_EQ(A->rng, B->rng) << seed;
        EXPECT_EQ(A->t, B->t);
        EXPECT_EQ(A->hero_x, B->hero_x) << seed;
        EXPECT_EQ(A->hero_y, B->hero_y) << seed;
        EXPECT_EQ(A->alt, B->alt) << seed;
        EXPECT_EQ(A->mode, B->mode) << seed;
        EXPECT_EQ(A->mstate, B->mstate) << seed;
        EXPECT_EQ(A->cam_x, B->cam_x) << seed;
        EXPECT_EQ(A->cam_dyf, B->cam_dyf) << seed;
        EXPECT_EQ(A->seg_off, B->seg_off);
        EXPECT_EQ(A->seg0_style, B->seg0_style);
        EXPECT_EQ(A->lake_on, B->lake_on);
        EXPECT_EQ(A->lake_x0, B->lake_x0);
        EXPECT_EQ(A->lake_seed, B->lake_seed);
        EXPECT_EQ(A->road_on, B->road_on);
        EXPECT_EQ(A->wave_seed, B->wave_seed);
        for (int g = 0; g < 3; g++) {
            EXPECT_EQ(A->guests[g].kind, B->guests[g].kind) << seed << " guest " << g;
            EXPECT_EQ(A->guests[g].x, B->guests[g].x) << seed << " guest " << g;
            EXPECT_EQ(A->guests[g].rnd, B->guests[g].rnd) << seed << " guest " << g;
        }
        for (int p = 0; p < 192; p++) {
            EXPECT_EQ(A->parts[p].x, B->parts[p].x) << seed << " particle " << p;
            EXPECT_EQ(A->parts[p].life, B->parts[p].life) << seed << " particle " << p;
            EXPECT_EQ(A->parts[p].kind, B->parts[p].kind) << seed << " particle " << p;
        }
        for (i32 x = -200; x < 600; x += 7)
            EXPECT_EQ(ground_h(A, (i32)A->hero_x + x), ground_h(B, (i32)B->hero_x + x)) << seed;
        pl_destroy(A);
        pl_destroy(B);
    }
}

TEST(StartTheme, AThemeOutOfRangeChangesNothing) {
    pl_world *W = pl_create(96, 64, 5);
    ASSERT_NE(W, nullptr);
    const f64 off = W->pal_off;
    const i32 theme = W->theme;
    for (i32 k : {-1, (i32)PL_NTHEMES, 1000}) {
        pl_set_start_theme(W, k);
        EXPECT_EQ(W->pal_off, off) << k;
        EXPECT_EQ(W->theme, theme) << k;
    }
    pl_destroy(W);
}

// ---- The tool paints what the engine paints with the same start ----------

// The tool's calendar: the given date, running on with the simulated time.
time_t g_base;
double g_elapsed;
int running_clock(std::tm *out, void *) {
    time_t now = g_base + (time_t)std::floor(g_elapsed);
    return gmtime_r(&now, out) != nullptr;
}

std::vector<u32> engine_frame(u32 seed, int theme, int steps) {
    std::tm d{};
    d.tm_year = 2026 - 1900;
    d.tm_mon = 5;
    d.tm_mday = 10;
    d.tm_hour = 23;
    g_base = timegm(&d);
    g_elapsed = 0.0;
    clock_guard cg(running_clock);
    pl_world *W = pl_create(160, 96, seed);
    if (!W) return {};
    if (theme >= 0) pl_set_start_theme(W, theme);
    for (int s = 0; s < steps; s++) {
        pl_step(W, 1.0 / 30.0);
        g_elapsed += 1.0 / 30.0;
    }
    pl_render(W);
    std::vector<u32> px(W->px, W->px + (size_t)W->w * W->h);
    pl_destroy(W);
    return px;
}

std::vector<u32> tool_frame(u32 seed, int theme, int steps) {
    const std::string d = make_temp_dir("theme");
    if (d.empty()) return {};
    std::string cmd = std::string(PL_TOOL_FRAME) + " --seed " + std::to_string(seed) +
                      " --size 160x96 --scale 1 --date '2026-06-10 23:00:00' --seconds " +
                      std::to_string(steps / 30.0) + " --out " + d + "/f";
    if (theme >= 0) cmd += " --theme " + std::to_string(theme);
    std::vector<u32> px;
    int w = 0, h = 0;
    if (run_in("", cmd).status != 0 || !read_png(d + "/f-0000.png", &px, &w, &h) || w != 160 || h != 96) px.clear();
    remove_dir(d);
    return px;
}

TEST(StartTheme, ToolFrameIsTheEngineFrameWithThatStart) {
    // Seed 20 walks in the day at 23:00, seed 3 in the night at noon: the
    // scenery's night is the theme's, which --theme sets.
    const struct {
        u32 seed;
        int theme;
    } cases[] = {{20, -1}, {20, PL_THEME_NIGHT}, {20, PL_THEME_DUSK}, {3, -1}, {3, PL_THEME_DAY}, {11, PL_THEME_DUSK}};
    for (const auto &c : cases) {
        const std::vector<u32> tool = tool_frame(c.seed, c.theme, 60), engine = engine_frame(c.seed, c.theme, 60);
        ASSERT_FALSE(tool.empty()) << c.seed << " " << c.theme;
        EXPECT_TRUE(tool == engine) << "seed " << c.seed << " theme " << c.theme;
        if (c.theme >= 0) {
            EXPECT_FALSE(tool == engine_frame(c.seed, -1, 60)) << "seed " << c.seed << " theme " << c.theme;
        }
    }
}

}  // namespace
