// The skyline layers keep their picture from frame to frame and paint only
// what changed. Checked against the layers painted whole: over walks and
// jumps in both directions, negative and huge camera positions, the
// mountain amount moving every frame (the hills), the clock moving the
// turbines and the masts' lights, the night factor stepping around each
// threshold the items test, the camera lifting, two worlds of
// different sizes taking turns, and two threads at once; and whole frames
// of the renderer, where the layers copy only down to the frame's cover.
// The copies of whole ring blocks are checked both eight and four columns
// at a time.
#include "backdrop_fixture.h"
#include "backdrop/bg_items.h"
#include "compositor/frame_fixture.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <thread>
#include <utility>

using namespace bd_test;

namespace {

constexpr f64 PAR[3] = {0.10, 0.26, 0.46};

// Something other than sky under the layers, different in every pixel.
void backdrop(pl_world *W, i32 f) {
    for (int64_t i = 0; i < (int64_t)W->w * W->h; ++i) W->px[i] = (u32)(i * 2654435761u + (u32)f * 977u) & 0xFFFFFFu;
}

void paint_layers(pl_world *W) {
    const f32 s = (f32)W->h / 180.0f;
    for (i32 l = 0; l < 3; ++l) {
        const u32 col = W->pal[PW_BG0 + l];
        draw_bg_layer(W, l, bg_layer_lo(s, l), bg_layer_hi(s, l), col, l == 0, PAR[l]);
    }
}

// One frame of a walk: the camera, clock, lift and palette of frame f.
struct walk {
    const char *name;
    u32 seed;
    i32 w, h;
    f64 x0;       // first camera column
    f64 step;     // camera columns per frame (the sign is the direction)
    i32 jump_at;  // every this many frames the camera jumps by `jump` (0: never)
    f64 jump;
    f32 night;    // night factor of the palette
    bool mount;   // the mountain amount moves every frame
    bool lift;    // cam_dy moves every few frames
    bool snow;
};

const walk WALKS[] = {
    {"day east", 11, 320, 180, 0.0, 7.0, 0, 0.0, 0.0f, false, false, false},
    {"night west", 3, 320, 180, 5000.0, -9.5, 0, 0.0, 0.9f, false, false, false},
    {"dusk hills", 5, 333, 197, -20000.0, 13.0, 0, 0.0, 0.4f, true, false, true},
    {"jumps", 7, 240, 136, 1.0e6, 3.0, 9, -2400.0, 0.7f, true, false, false},
    {"lifted", 2, 320, 180, 700.0, 5.0, 0, 0.0, 0.95f, false, true, false},
    {"far west", 9, 200, 120, -4.0e15, -21.0, 0, 0.0, 0.6f, true, false, true},
    {"far east", 4, 256, 144, 9.007199254740992e15, 17.0, 13, 3000.0, 0.8f, false, false, false},
    {"tiny", 6, 17, 9, -333.0, 2.0, 7, 41.0, 0.9f, true, true, false},
    {"tall", 8, 480, 270, 12345.0, -6.0, 0, 0.0, 0.5f, true, false, true},
};
constexpr i32 FRAMES = 120;

void set_frame(pl_world *W, const walk &c, i32 f) {
    day_palette(W);
    set_night(W, c.night);
    W->pal[PW_BG0] = 0x7080A0u + (u32)f / 40u;  // a palette that changes now and then
    f64 x = c.x0 + c.step * f;
    if (c.jump_at > 0) x += c.jump * (f / c.jump_at);
    W->cam_x = x;
    W->t = 3.0 + f / 30.0;
    W->cam_dy = c.lift ? (f / 10) * 3 - 4 : 0;
    if (c.mount) set_f32(W, PW_MOUNT, 0.5f + 0.45f * std::sin(0.37f * (f32)f));
    if (c.snow) set_f32(W, PW_SNOW_K, f % 30 < 20 ? 0.8f : 0.2f);
}

// Frame f of the walk painted whole.
std::vector<u32> direct_frame(pl_world *W, const walk &c, i32 f) {
    set_frame(W, c, f);
    backdrop(W, f);
    bg_kept_use(false);
    paint_layers(W);
    bg_kept_use(true);
    return snap(W);
}

// The first segment from the origin on (below 40) whose style is hills
// and which is followed (side 0) or preceded (side 1) by one with items;
// -1 if none.
i64 hill_beside_items(pl_world *W, i32 side) {
    for (i32 j = 0; j < 40; ++j) {
        const i32 hs = bg_style_seg(W, j), ns = bg_style_seg(W, side ? j - 1 : j + 1);
        if (hs == BG_HILLS && ns != BG_HILLS && ns != BG_MESA) return j;
    }
    return -1;
}

// Frame f prepared by setup(f) and painted twice: with every layer painted
// whole, then from the kept pictures. Returns both pictures.
template <class S>
std::pair<std::vector<u32>, std::vector<u32>> whole_and_kept(pl_world *W, i32 f, S setup) {
    setup(f);
    backdrop(W, f);
    bg_kept_use(false);
    paint_layers(W);
    bg_kept_use(true);
    std::vector<u32> whole = snap(W);
    setup(f);
    backdrop(W, f);
    paint_layers(W);
    return {std::move(whole), snap(W)};
}

// Paints a still day scene from the kept pictures until each layer's
// picture has served a while, so that a new picture afterwards waits for
// the fewest calm frames whatever earlier tests left (pictures thrown away
// soon after they were made make the next wait for up to 256 calm frames,
// an item at a segment's end sends a layer to the direct form for 256).
// Returns the layer frames copied.
i64 settle_kept() {
    pl_world *W = pl_create(320, 180, WALKS[0].seed);
    if (!W) return 0;
    W->ground_y = 135;
    const i64 copies0 = bg_kept_copies();
    for (i32 f = 0; f < 600; ++f) {
        set_frame(W, WALKS[0], 0);
        paint_layers(W);
    }
    pl_destroy(W);
    return bg_kept_copies() - copies0;
}

// Walks starting where the middle or near layer shows a farm (seeds 2 and
// 5), lifted or not, added to *places.
void add_farm_walks(std::vector<walk> *places, bool lifted) {
    for (u32 seed : {2u, 5u})
        for (i32 l : {1, 2}) {
            pl_world *W = pl_create(64, 36, seed);
            ASSERT_NE(W, nullptr);
            const i32 len = bg_seg_len(PAR[l]);
            i32 k = 0;
            while (k < 40 && bg_style_seg(W, k) != BG_FARM) ++k;
            pl_destroy(W);
            ASSERT_LT(k, 40) << "no farm for seed " << seed;
            const f64 x0 = ((f64)k * len + 0.3 * len) / PAR[l];
            places->push_back({"farm", seed, 320, 180, x0, l == 1 ? 1.5 : -0.5, 0, 0.0, 0.2f, false, lifted, false});
        }
}

// Every seed 1 .. 12, layer and side of a 200 x 120 world (ground row 90)
// with a hill segment k beside items (hill_beside_items): body(W, seed,
// layer, side, k, len, blend), len being the layer's segment length and
// blend the columns next to the hills that blend with them (about 0.14
// len). Stops at a fatal failure; returns how many were found.
template <class F>
i32 each_hill_edge(F body) {
    i32 found = 0;
    for (u32 seed = 1; seed <= 12; ++seed)
        for (i32 l = 0; l < 3; ++l)
            for (i32 side = 0; side < 2; ++side) {
                pl_world *W = pl_create(200, 120, seed);
                EXPECT_NE(W, nullptr);
                if (!W) return found;
                W->ground_y = 90;
                const i32 len = bg_seg_len(PAR[l]);
                const i64 k = hill_beside_items(W, side);
                if (k >= 0) {
                    ++found;
                    body(W, seed, l, side, k, len, (i32)std::ceil(0.14f * (f32)len));
                }
                pl_destroy(W);
                if (::testing::Test::HasFatalFailure()) return found;
            }
    return found;
}

// body() run with the kept pictures' whole ring blocks copied eight
// columns at a time (on a processor with AVX2) and again four at a time;
// the setting is put back after each. Stops at a fatal failure.
template <class F>
void both_copy_paths(F body) {
    for (const bool narrow : {false, true}) {
        SCOPED_TRACE(narrow ? "copied four columns at a time" : "copied eight columns at a time");
        const bool was = bg_kept_copy_narrow(narrow);
        body();
        bg_kept_copy_narrow(was);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace

TEST(SkylineKept, WalksMatchTheLayersPaintedWhole) {
    both_copy_paths([] {
        for (const walk &c : WALKS) {
            pl_world *W = pl_create(c.w, c.h, c.seed);
            ASSERT_NE(W, nullptr) << c.name;
            W->ground_y = c.h * 3 / 4;
            for (i32 f = 0; f < FRAMES; ++f) {
                const auto [want, got] = whole_and_kept(W, f, [&](i32 g) { set_frame(W, c, g); });
                ASSERT_EQ(got, want) << c.name << " frame " << f;
            }
            pl_destroy(W);
        }
    });
}

TEST(SkylineKept, TwoWorldsTakingTurns) {
    // Different seeds and sizes on one thread: each frame the kept picture
    // belongs to the other world.
    const walk &a = WALKS[1], &b = WALKS[2];
    pl_world *A = pl_create(a.w, a.h, a.seed), *B = pl_create(b.w, b.h, b.seed);
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    A->ground_y = a.h * 3 / 4;
    B->ground_y = b.h * 3 / 4;
    for (i32 f = 0; f < FRAMES; ++f) {
        for (i32 q = 0; q < 2; ++q) {
            pl_world *W = q ? B : A;
            const walk &c = q ? b : a;
            // The same world twice in a row now and then.
            for (i32 rep = 0; rep < 1 + (f % 5 == 0); ++rep) {
                const auto [want, got] = whole_and_kept(W, f, [&](i32 g) { set_frame(W, c, g); });
                ASSERT_EQ(got, want) << c.name << " frame " << f;
            }
        }
    }
    pl_destroy(A);
    pl_destroy(B);
}

TEST(SkylineKept, TwoThreadsAtOnce) {
    // Each thread walks its own world; whichever finds the kept pictures in
    // use paints whole. Both must see their own layers.
    const walk *cs[2] = {&WALKS[0], &WALKS[3]};
    std::vector<std::vector<u32>> want[2];
    for (i32 q = 0; q < 2; ++q) {
        pl_world *W = pl_create(cs[q]->w, cs[q]->h, cs[q]->seed);
        ASSERT_NE(W, nullptr);
        W->ground_y = cs[q]->h * 3 / 4;
        for (i32 f = 0; f < FRAMES; ++f) want[q].push_back(direct_frame(W, *cs[q], f));
        pl_destroy(W);
    }
    i32 bad[2] = {-1, -1};
    auto run = [&](i32 q) {
        pl_world *W = pl_create(cs[q]->w, cs[q]->h, cs[q]->seed);
        W->ground_y = cs[q]->h * 3 / 4;
        for (i32 f = 0; f < FRAMES && bad[q] < 0; ++f) {
            set_frame(W, *cs[q], f);
            backdrop(W, f);
            paint_layers(W);
            if (snap(W) != want[q][f]) bad[q] = f;
        }
        pl_destroy(W);
    };
    std::thread t0(run, 0), t1(run, 1);
    t0.join();
    t1.join();
    EXPECT_EQ(bad[0], -1) << "first frame that differs";
    EXPECT_EQ(bad[1], -1) << "first frame that differs";
}

TEST(SkylineKept, HillsMovingJustOffTheCanvas) {
    // Trees and houses standing just off the canvas, next to a hill segment
    // whose profile follows the mountain amount, reach onto the canvas: the
    // camera holds still (or creeps) with a layer's edge a few columns past
    // such a segment's end, on the left and on the right, and the amount
    // moves every frame.
    const i32 found = each_hill_edge([](pl_world *W, u32 seed, i32 l, i32 side, i64 k, i32 len, i32 blend) {
        // Canvas edge a few columns inside the item segment, or just past
        // the columns that blend with the hills.
        for (const i32 in : {6, blend + 1, blend + 4}) {
            const i64 o = side ? k * len - in - W->w : (k + 1) * len + in;
            walk c = {"hill edge", seed, 200, 120, ((f64)o + 0.5) / PAR[l], 0.25, 0, 0.0, 0.9f, true, false, false};
            for (i32 f = 0; f < 30; ++f) {
                const auto [want, got] = whole_and_kept(W, f, [&](i32 g) { set_frame(W, c, g); });
                ASSERT_EQ(got, want) << "seed " << seed << " layer " << l << " side " << side << " in " << in
                                         << " frame " << f;
            }
        }
    });
    EXPECT_GT(found, 20);
}

TEST(SkylineKept, MountainAmountCreepingWhileTheCameraWalksPastHills) {
    // The mountain amount moves by a little every frame (a theme's blend),
    // so that the hills' ridges beyond the window's ends change only now
    // and then, while the camera walks a column or two a frame along a
    // hill segment's end with items beside it, toward the hills or away:
    // the columns coming into view, and those beyond both ends, carry
    // ridges the held ones were never painted with.
    const i32 found = each_hill_edge([](pl_world *W, u32 seed, i32 l, i32 side, i64 k, i32 len, i32 blend) {
        for (const i32 in : {6, blend + 4})
            for (const f64 step : {1.0, -2.0}) {
                const i64 o = side ? k * len - in - W->w : (k + 1) * len + in;
                const walk c = {"creeping hills", seed, 200, 120, ((f64)o + 0.5) / PAR[l], step / PAR[l],
                                0, 0.0, 0.9f, false, false, false};
                auto frame = [&](i32 f) {
                    set_frame(W, c, f);
                    set_f32(W, PW_MOUNT, 0.3f + 0.01f * (f32)f);
                };
                for (i32 f = 0; f < 16; ++f) {
                    const auto [want, got] = whole_and_kept(W, f, frame);
                    ASSERT_EQ(got, want) << "seed " << seed << " layer " << l << " side " << side << " in " << in
                                             << " step " << step << " frame " << f;
                }
            }
    });
    EXPECT_GT(found, 20);
}

TEST(SkylineKept, PiecesPaintedAgainWhenAnItemReachesTheirTop) {
    // A new piece is painted first from a little above the highest ridge;
    // one that something reaches at that row is painted again over every
    // kept row. With that margin at zero nearly every item (trees, houses,
    // towers with their masts) takes the second painting, and with the
    // default one hardly any: both must give the layers painted whole, up
    // to the tallest canvas kept (twice the usual scale).
    const walk cases[] = {
        {"city night", 3, 320, 180, 5000.0, -9.5, 0, 0.0, 0.9f, false, false, false},
        {"tallest", 5, 640, 360, -20000.0, 23.0, 11, 1500.0, 0.8f, true, true, true},
        {"odd", 7, 333, 197, 1.0e6, 13.0, 9, -2400.0, 0.6f, true, false, false},
    };
    for (const i32 rows : {0, 30, -1})
        for (const walk &c : cases) {
            bg_kept_item_rows(rows);
            pl_world *W = pl_create(c.w, c.h, c.seed);
            ASSERT_NE(W, nullptr) << c.name;
            W->ground_y = c.h * 3 / 4;
            for (i32 f = 0; f < 60; ++f) {
                const auto [want, got] = whole_and_kept(W, f, [&](i32 g) { set_frame(W, c, g); });
                ASSERT_EQ(got, want) << c.name << " margin " << rows << " frame " << f;
            }
            pl_destroy(W);
        }
    bg_kept_item_rows(-1);
}

TEST(SkylineKept, ColoursDriftingPaintThePictureAgain) {
    // The layer colours drift by a step now and then (the hour moving on,
    // the water's tint going back and forth) while the rows stay where
    // they are: the kept picture is painted again with the new colours.
    // Every frame must match the layers painted whole, whether the key
    // held long enough for that or not, with the night factor and the snow
    // colour changing too. The night factor changes colours only, but for
    // the masts' lights above BG_NK_MAST_LIGHT: it also climbs through every
    // threshold the items test it against, and steps back and forth across
    // the masts' threshold and just below it, over a city with masts.
    enum night_drift { NO_NIGHT, NIGHT_DEEP, NIGHT_CLIMB, NIGHT_ACROSS, NIGHT_BELOW };
    struct drift {
        const char *name;
        i32 every;   // frames between two steps
        bool back;   // step back and forth instead of onwards
        night_drift night;
    };
    const drift drifts[] = {
        {"onwards", 7, false, NO_NIGHT},
        {"back and forth", 9, true, NO_NIGHT},
        {"every other frame", 2, true, NIGHT_DEEP},
        {"with the night", 5, false, NIGHT_DEEP},
        {"night climbing", 3, false, NIGHT_CLIMB},
        {"night across the masts' lights", 4, true, NIGHT_ACROSS},
        {"night just below the masts' lights", 4, true, NIGHT_BELOW},
    };
    const walk city = {"city", 3, 320, 180, 5000.0, -9.5, 0, 0.0, 0.0f, false, false, false};
    // The climb passes every threshold (30 steps of 0.022).
    for (const f32 t : BG_NK_THRESHOLDS) ASSERT_LT(t, 0.022f * 29.0f);
    for (const drift &d : drifts)
        for (const walk &c : {WALKS[0], WALKS[2], WALKS[4], city}) {
            if (c.name == city.name && d.night == NO_NIGHT) continue;
            pl_world *W = pl_create(c.w, c.h, c.seed);
            ASSERT_NE(W, nullptr) << c.name;
            W->ground_y = c.h * 3 / 4;
            auto frame = [&](i32 f) {
                set_frame(W, c, f);
                const i32 k = f / d.every;
                const u32 step = d.back ? (u32)(k & 1) : (u32)k;
                W->pal[PW_BG0] = 0xC4AED8u - step * 0x000100u;
                W->pal[PW_BG1] = 0x9B8ABFu - step * 0x000001u;
                W->pal[PW_BG2] = 0x6C639Cu - step * 0x010000u;
                W->pal[PW_SNOW] = 0xF0F4FFu - (step & 3u);
                switch (d.night) {
                    case NO_NIGHT: break;
                    case NIGHT_DEEP: set_night(W, 0.5f + 0.01f * (f32)step); break;
                    case NIGHT_CLIMB: set_night(W, 0.022f * (f32)step); break;  // 0 .. 0.64 over 90 frames
                    case NIGHT_ACROSS:
                        set_night(W, step ? BG_NK_MAST_LIGHT + 0.04f : BG_NK_MAST_LIGHT - 0.04f);
                        break;
                    case NIGHT_BELOW:
                        set_night(W, step ? BG_NK_MAST_LIGHT - 0.01f : BG_NK_MAST_LIGHT - 0.09f);
                        break;
                }
            };
            for (i32 f = 0; f < 90; ++f) {
                const auto [want, got] = whole_and_kept(W, f, frame);
                ASSERT_EQ(got, want) << d.name << " / " << c.name << " frame " << f;
            }
            pl_destroy(W);
        }
}

TEST(SkylineKept, NightFactorAcrossEachNamedThreshold) {
    // Each night-factor threshold the items test, taken from its name: the
    // night factor steps around it (a little below, exactly on it, one step
    // of the float above and below, a little above) every few frames, held
    // long enough for the picture to be painted again or not, while the
    // camera creeps and the clock turns the turbines and blinks the masts.
    // Every item style is shown, on the layers where its thresholds act
    // (the far layer's city windows, the nearer layers' masts, houses,
    // farmhouses and forests). Every frame must match the layers painted
    // whole, whichever side of a threshold the kept picture was made on;
    // and one step of the float across each threshold must change some
    // pixel of these scenes, so that the painters do switch at the named
    // value.
    struct scene {
        i32 style, layer;
        u32 seed;
    };
    const scene scenes[] = {{BG_CITY, 0, 3},   {BG_CITY, 1, 3}, {BG_CITY, 2, 4},   {BG_SUBURB, 1, 5},
                            {BG_SUBURB, 2, 2}, {BG_FARM, 2, 2}, {BG_FOREST, 1, 7}, {BG_FOREST, 2, 6}};
    ASSERT_GT(settle_kept(), 3 * 16);
    for (size_t ti = 0; ti < std::size(BG_NK_THRESHOLDS); ++ti) {
        const f32 T = BG_NK_THRESHOLDS[ti];
        if (std::find(BG_NK_THRESHOLDS, BG_NK_THRESHOLDS + ti, T) != BG_NK_THRESHOLDS + ti) continue;
        const f32 below = std::nextafter(T, 0.0f), above = std::nextafter(T, 1.0f);
        const f32 around[] = {T - 0.03f, T, above, below, T + 0.03f, T};
        i64 switched = 0;  // pixels that differ between below and above, over the scenes
        // Layer frames copied from the kept pictures over the scenes (of 3 x
        // 60 a scene; a new picture waits for a few calm frames first).
        const i64 copies0 = bg_kept_copies();
        for (const scene &sc : scenes) {
            SCOPED_TRACE(::testing::Message() << "threshold " << T << ", style " << sc.style << " on layer "
                                              << sc.layer);
            pl_world *W = pl_create(320, 180, sc.seed);
            ASSERT_NE(W, nullptr);
            const i32 len = bg_seg_len(PAR[sc.layer]);
            i32 k = 0;
            while (k < 60 && bg_style_seg(W, k) != sc.style) ++k;
            ASSERT_LT(k, 60) << "no such style for seed " << sc.seed;
            W->ground_y = 135;
            // The night factor comes from the space factor alone (the sky's
            // luma gives 0), so that it lies exactly where asked.
            const walk c = {"threshold", sc.seed, 320, 180, ((f64)k * len + 0.2 * len) / PAR[sc.layer],
                            sc.layer == 1 ? 1.5 : -0.75, 0, 0.0, 0.0f, false, false, false};
            f32 nk = 0.0f;
            auto frame = [&](i32 f) {
                set_frame(W, c, f);
                W->space_k = nk;
            };
            for (i32 f = 0; f < 60; ++f) {
                nk = around[(f / 5) % 6];
                const auto [want, got] = whole_and_kept(W, f, frame);
                ASSERT_EQ(got, want) << "night factor " << nk << ", frame " << f;
            }
            nk = below;
            const auto [whole_below, kept_below] = whole_and_kept(W, 60, frame);
            nk = above;
            const auto [whole_above, kept_above] = whole_and_kept(W, 60, frame);
            EXPECT_EQ(kept_below, whole_below);
            EXPECT_EQ(kept_above, whole_above);
            for (size_t q = 0; q < whole_below.size(); ++q) switched += whole_below[q] != whole_above[q];
            pl_destroy(W);
        }
        EXPECT_GT(switched, 0) << "nothing switches at threshold " << T;
        EXPECT_GT(bg_kept_copies() - copies0, (i64)std::size(scenes) * 3 * 60 / 3) << "threshold " << T;
    }
}

TEST(SkylineKept, ClockItemsRepaintedWhenTheyChange) {
    // A kept picture paints a city mast's light again only when the clock
    // turned it on or off, and a turbine only when one of its blades moved
    // by a pixel. Clocks stepping slowly, fast (a change nearly every
    // frame), backwards, around the point where single precision runs out
    // of odd values, and far beyond it, at night over cities and over
    // farms (the walks below start where the middle or near layer shows a
    // farm).
    struct clock {
        const char *name;
        f64 t0, dt;
    };
    const clock clocks[] = {
        {"slow", 3.0, 1.0 / 30.0},
        {"fast", 100.0, 0.37},
        {"backwards", 50.0, -0.21},
        {"precision edge", 11983725.0, 0.75},
        {"huge", 4.0e12, 1.0e6},
    };
    std::vector<walk> places = {
        {"city night", 3, 320, 180, 5000.0, -9.5, 0, 0.0, 0.9f, false, false, false},
        {"city still", 11, 256, 144, 20000.0, 0.0, 0, 0.0, 0.95f, false, false, false},
    };
    add_farm_walks(&places, false);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    for (const clock &k : clocks)
        for (const walk &c : places) {
            pl_world *W = pl_create(c.w, c.h, c.seed);
            ASSERT_NE(W, nullptr) << c.name;
            W->ground_y = c.h * 3 / 4;
            auto frame = [&](i32 f) {
                set_frame(W, c, f);
                W->t = k.t0 + k.dt * f;
            };
            for (i32 f = 0; f < 60; ++f) {
                const auto [want, got] = whole_and_kept(W, f, frame);
                ASSERT_EQ(got, want) << k.name << " / " << c.name << " frame " << f;
            }
            pl_destroy(W);
        }
}

TEST(SkylineKept, ColoursChangingEveryFewFramesOverMovingPictures) {
    // Only the colours change (the layer colours, the sky colours the city
    // reads, the snow colour, the night factor on one side of the masts'
    // lights), every frame or every few, while the camera
    // walks, lifts and the clock turns turbines and blinks masts: the held
    // columns take the new colours over the rows they hold, and the blades
    // and lights wherever the clock puts them.
    struct colours {
        const char *name;
        i32 every;
    };
    const colours changes[] = {{"every frame", 1}, {"every third frame", 3}};
    std::vector<walk> places = {
        {"city night", 3, 320, 180, 5000.0, -9.5, 0, 0.0, 0.9f, false, false, false},
        {"lifted", 2, 320, 180, 700.0, 5.0, 0, 0.0, 0.95f, false, true, false},
        {"tiny", 6, 17, 9, -333.0, 2.0, 7, 41.0, 0.9f, false, true, false},
        {"tall snow", 8, 480, 270, 12345.0, -6.0, 0, 0.0, 0.5f, false, false, true},
    };
    add_farm_walks(&places, true);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    for (const colours &d : changes)
        for (const walk &c : places) {
            pl_world *W = pl_create(c.w, c.h, c.seed);
            ASSERT_NE(W, nullptr) << c.name;
            W->ground_y = c.h * 3 / 4;
            auto frame = [&](i32 f) {
                set_frame(W, c, f);
                W->t = 20.0 + 0.31 * f;  // a blade moves by a pixel most frames
                const u32 step = (u32)(f / d.every);
                W->pal[PW_BG0] = 0xC4AED8u - (step % 40u) * 0x000101u;
                W->pal[PW_BG1] = 0x9B8ABFu - (step % 30u) * 0x010001u;
                W->pal[PW_BG2] = 0x6C639Cu + (step % 20u) * 0x010100u;
                W->pal[PW_SKY_LOW] = 0xC8E4FFu - (step % 7u) * 0x010000u;
                W->pal[PW_SNOW] = 0xF0F4FFu - (step & 7u);
                set_night(W, c.night - 0.01f * (f32)(step % 5u));
            };
            for (i32 f = 0; f < 50; ++f) {
                const auto [want, got] = whole_and_kept(W, f, frame);
                ASSERT_EQ(got, want) << d.name << " / " << c.name << " frame " << f;
            }
            pl_destroy(W);
        }
}

TEST(SkylineKept, RowsComingIntoViewAfterTheColoursChanged) {
    // New colours reach only the kept rows a frame shows (and a few more):
    // the colours change once in a while, and in between the camera sinks
    // or rises a row or two a frame, so that rows below or above those
    // shown when the colours changed come into view later, in still and
    // walking pictures, with the clock moving the turbines and masts.
    for (const walk &c : {WALKS[0], WALKS[1], WALKS[5], WALKS[8]})
        for (const i32 dir : {-1, 1}) {
            pl_world *W = pl_create(c.w, c.h, c.seed);
            ASSERT_NE(W, nullptr) << c.name;
            W->ground_y = c.h * 3 / 4;
            auto frame = [&](i32 f) {
                set_frame(W, c, f);
                W->cam_x = c.x0 + (f % 20 < 10 ? 0.0 : c.step * (f % 20 - 10));
                W->cam_dy = dir * (2 * (f % 25) - 24);
                const u32 step = (u32)(f / 17);
                W->pal[PW_BG0] = 0x8090A0u + step * 0x010203u;
                W->pal[PW_BG1] = 0x607080u - step * 0x020101u;
                W->pal[PW_BG2] = 0x405060u + step * 0x000302u;
            };
            for (i32 f = 0; f < 75; ++f) {
                const auto [want, got] = whole_and_kept(W, f, frame);
                ASSERT_EQ(got, want) << c.name << " dir " << dir << " frame " << f;
            }
            pl_destroy(W);
        }
}

namespace {

// A scene of the whole renderer followed frame after frame.
struct scene {
    const char *name;
    u32 seed;
    i32 w, h;
    const char *date;
    i32 mode, warm, frames;
    i32 lift;  // cam_dy swings by this many rows over the frames (0: as the scene has it)
};

const scene SCENES[] = {
    {"walk day", 11, 320, 180, "2026-06-10 12:00:00", 0, 30, 60, 0},
    {"walk dusk lifted", 5, 333, 197, "2026-06-10 20:40:00", 0, 30, 60, 40},
    {"walk night sinking", 3, 320, 180, "2026-06-10 23:00:00", 0, 30, 60, -60},
    {"wings", 11, 320, 180, "2026-06-10 12:00:00", 1, 60, 60, 0},
    {"submarine", 2, 333, 197, "2026-06-10 12:00:00", 8, 90, 60, 0},
    {"swim deep", 5, 480, 270, "2026-06-10 12:00:00", 11, 240, 40, 0},
    {"small", 4, 64, 64, "2026-06-10 12:00:00", 0, 10, 40, 12},
};

// Two worlds of scene c step alike, one rendered with the kept pictures and
// one with every layer painted whole, the camera standing at lift(dy, f)
// rows in frame f (dy the row the scene has): every frame must be the same.
template <class Lift>
void expect_kept_frames(const scene &c, Lift lift) {
    frame_test::standing_date(c.date);
    pl_set_clock(frame_test::standing_clock, nullptr);
    pl_world *A = pl_create(c.w, c.h, c.seed), *B = pl_create(c.w, c.h, c.seed);
    ASSERT_NE(A, nullptr) << c.name;
    ASSERT_NE(B, nullptr) << c.name;
    for (pl_world *W : {A, B}) {
        if (c.mode >= 1) start_mode(W, c.mode);
        for (i32 s = 0; s < c.warm; ++s) pl_step(W, 1.0 / 30.0);
    }
    for (i32 f = 0; f < c.frames; ++f) {
        pl_step(A, 1.0 / 30.0);
        pl_step(B, 1.0 / 30.0);
        const i32 dy = A->cam_dy;
        A->cam_dy = B->cam_dy = lift(dy, f);
        bg_kept_use(true);
        pl_render(A);
        bg_kept_use(false);
        pl_render(B);
        bg_kept_use(true);
        A->cam_dy = B->cam_dy = dy;
        ASSERT_EQ(snap(A), snap(B)) << c.name << " frame " << f;
    }
    pl_destroy(A);
    pl_destroy(B);
    pl_set_clock(nullptr, nullptr);
}

}  // namespace

TEST(SkylineKept, WholeFramesWithTheCoverMatchTheLayersPaintedWhole) {
    // Inside a frame the layers copy their kept pictures down to the rows
    // the later layers cover, writing the rows of each column's run of one
    // colour from that colour, and paint again only the rows they read
    // when the colours move (flights, dives, the hour). Two worlds step
    // alike, one rendered with the kept pictures and one with every layer
    // painted whole: every frame must be the same, and the kept pictures
    // must have served.
    both_copy_paths([] {
        const i64 copies0 = bg_kept_copies();
        for (const scene &c : SCENES)
            ASSERT_NO_FATAL_FAILURE(
                expect_kept_frames(c, [&c](i32 dy, i32 f) { return c.lift != 0 ? c.lift * (f % 20) / 19 : dy; }));
        EXPECT_GT(bg_kept_copies() - copies0, 300);
    });
}

namespace {

// Frame f of a camera standing at layer column o of layer l (every layer
// follows from cam_x), lifted by dy rows.
void at_column(pl_world *W, i32 l, i64 o, i32 dy, i32 f) {
    day_palette(W);
    set_night(W, 0.3f);
    W->cam_x = ((f64)o + 0.5) / PAR[l];
    W->cam_dy = dy;
    W->t = 3.0 + f / 30.0;
}

}  // namespace

TEST(SkylineKept, EveryOffsetInTheRingsBlocksAndAcrossItsWrap) {
    // The copy goes by the ring's blocks of sixteen columns: whole blocks
    // sixteen columns at a time, the columns before the first and after the
    // last four at a time, and the rest pixel by pixel. The near layer's
    // first column walks a column a frame through every offset in a block
    // and across the ring's wrap (1024 columns) while the camera dips and
    // rises a row a frame, over canvases narrower than a block, not a
    // multiple of four, and the widest kept.
    both_copy_paths([] {
        const i64 copies0 = bg_kept_copies();
        for (const i32 w : {18, 21, 37, 333, 1024}) {
            pl_world *W = pl_create(w, 90, 5);
            ASSERT_NE(W, nullptr);
            W->ground_y = 70;
            const i64 o0 = 5 * 1024 - 24;
            auto frame = [&](i32 f) { at_column(W, 2, o0 + f, (f % 12 < 6 ? f % 12 : 12 - f % 12) - 3, f); };
            for (i32 f = 0; f < 56; ++f) {
                const auto [want, got] = whole_and_kept(W, f, frame);
                ASSERT_EQ(got, want) << "width " << w << " frame " << f;
            }
            pl_destroy(W);
        }
        EXPECT_GT(bg_kept_copies() - copies0, 400);
    });
}

TEST(SkylineKept, CanvasesNarrowerThanFourColumnsAtEveryOffset) {
    // A canvas a few columns wide keeps its picture only while the camera
    // holds still: it stands at each offset in a ring block long enough to
    // be copied, its columns taken pixel by pixel or four at a time.
    const i64 copies0 = bg_kept_copies();
    for (const i32 w : {1, 2, 3, 4, 5, 7}) {
        pl_world *W = pl_create(w, 40, 9);
        ASSERT_NE(W, nullptr);
        W->ground_y = 30;
        i32 f = 0;
        for (i32 s = 0; s < 17; ++s)
            for (i32 k = 0; k < 20; ++k, ++f) {
                auto frame = [&](i32 g) { at_column(W, 1, 3 * 1024 - 8 + s, k % 3 - 1, g); };
                const auto [want, got] = whole_and_kept(W, f, frame);
                ASSERT_EQ(got, want) << "width " << w << " offset " << s << " frame " << k;
            }
        pl_destroy(W);
    }
    EXPECT_GT(bg_kept_copies() - copies0, 600);
}

TEST(SkylineKept, WholeFramesOnOddCanvasesWithTheCameraDipping) {
    // The copy down to the frame's cover on canvases whose columns split
    // into whole ring blocks, groups of four and single columns differently
    // as the camera walks, while it dips a row a frame and rises again.
    const scene ODD[] = {
        {"odd walk", 7, 37, 45, "2026-06-10 12:00:00", 0, 30, 60, -30},
        {"odd night", 3, 203, 117, "2026-06-10 23:00:00", 0, 30, 60, 25},
        {"wide dive", 2, 1021, 200, "2026-06-10 12:00:00", 8, 90, 30, -40},
    };
    both_copy_paths([&ODD] {
        const i64 copies0 = bg_kept_copies();
        for (const scene &c : ODD)
            ASSERT_NO_FATAL_FAILURE(expect_kept_frames(
                c, [&c](i32 dy, i32 f) { return dy + c.lift * (f % 20 < 10 ? f % 20 : 20 - f % 20) / 10; }));
        EXPECT_GT(bg_kept_copies() - copies0, 200);
    });
}

TEST(SkylineKept, ColumnsPaintedAheadTakenOnlyWhileTheyHold) {
    // Walking right, the columns coming into view are painted with more
    // beside the window, and later frames take those as they come into
    // view. Against the layers painted whole: steady walks over farms
    // (turbines reaching the right edge) and cities (masts), the colours
    // and the mountain amount changing now and then, a halt, a turn back
    // left (the ring's columns behind the window painted again) and on
    // again, on canvases whose width leaves the ring room for the columns
    // ahead and on ones that do not.
    std::vector<walk> places;
    add_farm_walks(&places, false);
    const i64 copies0 = bg_kept_copies();
    for (const i32 w : {320, 991, 992, 993}) {
        for (size_t p = 0; p < places.size(); ++p) {
            const walk &c = places[p];
            pl_world *W = pl_create(w, 180, c.seed);
            ASSERT_NE(W, nullptr);
            W->ground_y = 135;
            // Camera columns per frame: on, a halt, back, and on again.
            auto cam = [&](i32 f) {
                const f64 v = 1.5 + 0.5 * (f64)(p % 3);
                if (f < 70) return c.x0 + v * f;
                if (f < 80) return c.x0 + v * 70;
                if (f < 110) return c.x0 + v * 70 - 2.0 * (f - 80);
                return c.x0 + v * 70 - 60.0 + v * (f - 110);
            };
            auto frame = [&](i32 f) {
                day_palette(W);
                set_night(W, f < 100 ? 0.2f : 0.9f);
                W->pal[PW_BG1] = 0x6A8A70u + (u32)(f / 37);
                W->pal[PW_BG2] = 0x5A7A60u + (u32)(f / 53);
                set_f32(W, PW_MOUNT, 0.4f + 0.1f * (f32)(f / 45));
                W->cam_x = cam(f);
                W->cam_dy = 0;
                W->t = 3.0 + f / 30.0;
            };
            for (i32 f = 0; f < 160; ++f) {
                const auto [want, got] = whole_and_kept(W, f, frame);
                ASSERT_EQ(got, want) << "width " << w << " place " << p << " frame " << f;
            }
            pl_destroy(W);
        }
    }
    EXPECT_GT(bg_kept_copies() - copies0, 3000);
}

TEST(SkylineKept, NearLayersDrawnTogetherMatchEachPaintedWhole) {
    // The middle and near layers drawn by one call copy the middle layer
    // only down to where the near layer's copy hides it: over the walks
    // (lifted, far along, tiny and tall canvases) and farm walks, against
    // the two layers painted whole one after the other.
    std::vector<walk> places(std::begin(WALKS), std::end(WALKS));
    add_farm_walks(&places, true);
    const i64 copies0 = bg_kept_copies();
    for (const walk &c : places) {
        pl_world *W = pl_create(c.w, c.h, c.seed);
        ASSERT_NE(W, nullptr) << c.name;
        W->ground_y = c.h * 3 / 4;
        const f32 s = (f32)c.h / 180.0f;
        auto near = [&] {
            draw_bg_layers_near(W, bg_layer_lo(s, 1), bg_layer_hi(s, 1), W->pal[PW_BG1], PAR[1], bg_layer_lo(s, 2),
                                bg_layer_hi(s, 2), W->pal[PW_BG2], PAR[2]);
        };
        for (i32 f = 0; f < FRAMES; ++f) {
            set_frame(W, c, f);
            backdrop(W, f);
            bg_kept_use(false);
            near();
            bg_kept_use(true);
            const std::vector<u32> want = snap(W);
            set_frame(W, c, f);
            backdrop(W, f);
            near();
            ASSERT_EQ(snap(W), want) << c.name << " frame " << f;
        }
        pl_destroy(W);
    }
    EXPECT_GT(bg_kept_copies() - copies0, 1000);
}
