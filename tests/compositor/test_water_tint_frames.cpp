// The water tint inside whole frames: over everything the frame paints
// between the lake water and the tint (the lake bed, sun shafts, fish,
// swimmers, the hero, guests, particles), on the eight-cell path of a
// processor with AVX2 and on the four-cell path, against the tint's
// column-wise formula. Odd, tiny and multi-chunk canvases, pans down into
// the lake and up over it, a huge clock and a winter with floes.
#include <algorithm>
#include <string>
#include <vector>

#include "compositor/lake_rows.h"
#include "compositor/pl_comp_b.h"
#include "lake_fixture.h"

namespace {

// The canvas just before the tint and just after it, grabbed by the
// render hook (the layer after the tint is always marked).
std::vector<u32> g_before, g_after;
const pl_world *g_world = nullptr;
bool g_in_tint = false;

void grab(const char *layer) {
    const std::vector<u32> now(g_world->px, g_world->px + (size_t)g_world->w * g_world->h);
    if (g_in_tint) g_after = now;
    g_in_tint = std::string(layer) == "water tint";
    if (g_in_tint) g_before = now;
}

struct tint_case {
    const char *name;
    u32 seed;
    i32 w, h;
    i32 mode;   // started right after creation
    i32 warm;   // steps before the first frame
    i32 pan;    // cam_dy while painting, or NO_PAN
    f64 clock;  // added to the world's clock while painting
    f32 winter; // season weight while painting, or -1 to keep the world's
};
constexpr i32 NO_PAN = 1 << 30;

const tint_case CASES[] = {
    {"submarine", 2, 333, 197, 8, 90, NO_PAN, 0.0, -1.0f},
    {"submarine huge clock", 11, 320, 180, 8, 60, NO_PAN, 1e12, -1.0f},
    {"swim deep", 5, 320, 180, 11, 240, NO_PAN, 0.0, -1.0f},
    {"swim deep wide", 5, 1100, 150, 11, 240, NO_PAN, 0.0, 1.0f},
    {"swim shallow", 3, 320, 180, 11, 60, NO_PAN, 0.0, -1.0f},
    {"swim tiny", 5, 37, 23, 11, 240, NO_PAN, 0.0, -1.0f},
    {"swim narrow", 1, 9, 311, 11, 200, NO_PAN, 0.0, 1.0f},
    {"boat ship winter", 5, 480, 270, 9, 0, NO_PAN, 0.0, 1.0f},
    {"boat panned up", 11, 333, 197, 9, 60, 40, 0.0, 1.0f},
    {"boat panned down", 11, 321, 181, 9, 60, -75, 3.5e7, -1.0f},
};

// Runs f(W, case, frame) for a few frames of each case, with the case's
// pan, clock and season in place.
template <class F>
void for_each_frame(F f) {
    for (const tint_case &c : CASES) {
        frame_test::standing_date("2026-06-10 12:00:00");
        pl_set_clock(frame_test::standing_clock, nullptr);
        pl_world *W = pl_create(c.w, c.h, c.seed);
        ASSERT_NE(W, nullptr) << c.name;
        start_mode(W, c.mode);
        for (i32 s = 0; s < c.warm; ++s) pl_step(W, 1.0 / 30.0);
        for (i32 fr = 0; fr < 4; ++fr) {
            for (i32 s = 0; s < 23; ++s) pl_step(W, 1.0 / 30.0);
            const i32 dy = W->cam_dy;
            const f64 t = W->t;
            const f32 winter = W->season_w[3];
            if (c.pan != NO_PAN) W->cam_dy = c.pan;
            W->t += c.clock;
            if (c.winter >= 0.0f) W->season_w[3] = c.winter;
            f(W, c, fr);
            W->cam_dy = dy;
            W->t = t;
            W->season_w[3] = winter;
        }
        pl_destroy(W);
        pl_set_clock(nullptr, nullptr);
    }
}

TEST(WaterTintFrames, BothPathsGiveTheDirectFormulasPixels) {
    int64_t tinted = 0, lake_frames = 0;
    for_each_frame([&](pl_world *W, const tint_case &c, i32 fr) {
        std::vector<u32> after[2];
        for (int narrow = 0; narrow < 2; ++narrow) {
            const bool was = water_tint_narrow(narrow == 1);
            g_world = W;
            g_in_tint = false;
            g_before.clear();
            g_after.clear();
            pl_render_hook = grab;
            pl_render(W);
            pl_render_hook = nullptr;
            water_tint_narrow(was);
            after[narrow] = g_after;
        }
        if (!W->lake_on) return;
        ASSERT_FALSE(g_before.empty()) << c.name;
        ++lake_frames;
        // The direct formula over the canvas the frame had before the tint.
        std::copy(g_before.begin(), g_before.end(), W->px);
        lake_test::tint_reference(W);
        const std::vector<u32> want(W->px, W->px + (size_t)W->w * W->h);
        for (size_t i = 0; i < want.size(); ++i) tinted += want[i] != g_before[i];
        EXPECT_EQ(after[0], want) << c.name << " frame " << fr << " (this processor's path)";
        EXPECT_EQ(after[1], want) << c.name << " frame " << fr << " (four cells at a time)";
        // Outside a frame too (no cover, no terrain memory), on both paths.
        for (int narrow = 0; narrow < 2; ++narrow) {
            const bool was = water_tint_narrow(narrow == 1);
            std::copy(g_before.begin(), g_before.end(), W->px);
            draw_water_tint(W);
            water_tint_narrow(was);
            EXPECT_EQ(std::vector<u32>(W->px, W->px + (size_t)W->w * W->h), want)
                << c.name << " frame " << fr << " alone, narrow " << narrow;
        }
    });
    EXPECT_GT(lake_frames, 30);
    EXPECT_GT(tinted, 200000);
}

}  // namespace
