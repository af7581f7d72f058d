// The star field and the sun or moon glow take short cuts (remembered star
// cells and the list of the last frame's lit cells, the glow's rings blended
// a vector at a time).
// Each is checked here against the plain per-cell and per-pixel form it
// stands for, over canvases of many sizes, far cameras and clocks, and a
// background of a few colours so that reused blends meet changes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "common/sky_reference.h"
#include "core/frame_ctx.h"
#include "frame_fixture.h"

namespace {

// ---- Background and comparison ---------------------------------------------

// Mostly runs of one of four colours, now and then a word of its own (its
// top byte too: the blends keep only the three channels).
void patterned(pl_world *W, u32 salt) {
    static constexpr u32 FEW[4] = {0x203050u, 0x203051u, 0x8090A0u, 0xFFFFFFu};
    for (int64_t i = 0; i < (int64_t)W->w * W->h; ++i) {
        const u32 r = lowbias32((u32)(i / 5) ^ salt);
        W->px[i] = (r & 15u) == 0 ? lowbias32((u32)i) : FEW[r & 3u];
    }
}

// The canvas after the painter, against the plain form on the same start.
template <typename Painter, typename Plain>
void expect_same(pl_world *W, Painter painter, Plain plain, u32 salt) {
    const int64_t n = (int64_t)W->w * W->h;
    patterned(W, salt);
    std::vector<u32> want(W->px, W->px + n);
    std::swap_ranges(want.begin(), want.end(), W->px);
    plain(W);
    std::swap_ranges(want.begin(), want.end(), W->px);
    painter(W);
    for (int64_t i = 0; i < n; ++i)
        ASSERT_EQ(W->px[i], want[i]) << "pixel " << i % W->w << "," << i / W->w;
}

// A new size for the canvas with the theme's star level as it was.
void resize_keeping_level(pl_world *W, i32 w, i32 h) {
    const f32 level = pal_stars(W);
    pl_resize(W, w, h);
    frame_test::set_f32(W, PW_STARS, level);
}

}  // namespace

// Cameras far along, the sky panned up and down, clocks up to 1e12 s and
// levels from none to more than full, on canvases down to one pixel; the
// cases run one after another, so remembered cells of one camera meet the
// next (a jump of 35,200 columns lands on the same memory slots).
TEST_F(FrameTest, StarsMatchThePlainForm) {
    struct size {
        i32 w, h;
    };
    const size SIZES[] = {{160, 120}, {333, 197}, {64, 64}, {7, 5}, {1, 1}};
    const f64 CAMS[] = {0.0, 917.3, 917.3 + 35200.0, -35200.0, -1.0e9, 4.0e15, -9.1e18};
    const i32 DYS[] = {0, 37, -25, 400, -400};
    const f64 TS[] = {0.0, 3.7, 1234.5, 1.0e8, 1.0e12};
    const f32 LEVELS[] = {1.0f, 0.015f, 0.2f, 1.6f, std::numeric_limits<f32>::quiet_NaN()};
    u32 salt = 1;
    for (const size &s : SIZES) {
        pl_resize(W, s.w, s.h);
        for (u32 seed : {7u, 3u}) {
            W->seed = seed;
            for (f64 cam : CAMS)
                for (i32 dy : DYS)
                    for (f32 lv : LEVELS) {
                        W->cam_x = cam;
                        W->cam_dy = dy;
                        W->t = TS[salt % 5];
                        frame_test::set_f32(W, PW_STARS, lv);
                        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " seed " << seed << " cam " << cam
                                                        << " dy " << dy << " level " << lv << " t " << W->t);
                        expect_same(W, draw_stars, sky_reference::stars_direct, ++salt);
                    }
        }
    }
}

// The list of lit cells is kept while the field's cells, their rows'
// limits and the theme's level stay; frame after frame on one world, each
// step changes one thing: what only moves or twinkles the listed stars (the
// clock, the camera within the same cells, the view within the same rows)
// must reuse the list, and anything that changes the lit cells (a column or
// row of cells more or less, the seed, the level by one unit in the last
// place, the width and height) must not, or the picture would differ from the plain form.
TEST_F(FrameTest, StarListFollowsWhatItDependsOn) {
    pl_resize(W, 200, 150);
    W->seed = 3;
    W->cam_x = 1000.0;
    W->cam_dy = 0;
    W->t = 5.0;
    frame_test::set_f32(W, PW_STARS, 0.6f);
    struct step {
        const char *what;
        void (*apply)(pl_world *W);
    };
    const step STEPS[] = {
        {"first", [](pl_world *) {}},
        {"clock", [](pl_world *W) { W->t += 0.37; }},
        {"clock far on", [](pl_world *W) { W->t = 1.0e7; }},
        {"camera by a column", [](pl_world *W) { W->cam_x += 50.0; }},
        {"camera by a cell", [](pl_world *W) { W->cam_x += 550.0; }},
        {"camera back", [](pl_world *W) { W->cam_x -= 600.0; }},
        {"view up a row", [](pl_world *W) { W->cam_dy += 1; }},
        {"view up a cell row", [](pl_world *W) { W->cam_dy += 11; }},
        {"view down again", [](pl_world *W) { W->cam_dy = 0; }},
        {"level up one place",
         [](pl_world *W) { frame_test::set_f32(W, PW_STARS, std::nextafter(0.6f, 1.0f)); }},
        {"level up", [](pl_world *W) { frame_test::set_f32(W, PW_STARS, 0.9f); }},
        {"level down", [](pl_world *W) { frame_test::set_f32(W, PW_STARS, 0.3f); }},
        {"level above full", [](pl_world *W) { frame_test::set_f32(W, PW_STARS, 1.4f); }},
        {"level gone", [](pl_world *W) { frame_test::set_f32(W, PW_STARS, 0.01f); }},
        {"level back", [](pl_world *W) { frame_test::set_f32(W, PW_STARS, 0.6f); }},
        {"seed", [](pl_world *W) { W->seed = 4; }},
        {"seed back", [](pl_world *W) { W->seed = 3; }},
        {"narrower", [](pl_world *W) { resize_keeping_level(W, 150, 150); }},
        {"seed when narrower", [](pl_world *W) { W->seed = 4; }},  // listed afresh with fewer columns
        {"seed back when narrower", [](pl_world *W) { W->seed = 3; }},
        {"wider again", [](pl_world *W) { resize_keeping_level(W, 200, 150); }},
        {"shorter", [](pl_world *W) { resize_keeping_level(W, 200, 90); }},
        {"seed at that size", [](pl_world *W) { W->seed = 4; }},  // listed afresh with fewer rows
        {"seed back at that size", [](pl_world *W) { W->seed = 3; }},
        {"taller again", [](pl_world *W) { resize_keeping_level(W, 200, 150); }},
        {"view far up", [](pl_world *W) { W->cam_dy = 400; }},
        {"camera far along", [](pl_world *W) { W->cam_x = 4.0e15; }},
    };
    u32 salt = 900;
    for (const step &st : STEPS) {
        st.apply(W);
        SCOPED_TRACE(st.what);
        // Twice: listing the cells, then drawing from the list.
        expect_same(W, draw_stars, sky_reference::stars_direct, ++salt);
        expect_same(W, draw_stars, sky_reference::stars_direct, ++salt);
    }
}

// The glow on both sides of every canvas edge: bodies high, low, above the
// top and below the ground, the camera panned, sun and moon.
TEST_F(FrameTest, SkyBodyMatchesThePlainForm) {
    struct size {
        i32 w, h;
    };
    const size SIZES[] = {{160, 120}, {333, 197}, {64, 64}, {30, 20}, {9, 9}, {701, 420}};
    const f32 BODY_Y[] = {0.24f, 0.66f, 0.0f, -0.15f, 1.02f, 1.6f};
    const i32 DYS[] = {0, 13, -40};
    const u32 COLS[] = {0xFFF3C8u, 0x0A0B0Cu};
    u32 salt = 1;
    for (const size &s : SIZES) {
        pl_resize(W, s.w, s.h);
        for (f32 by : BODY_Y)
            for (i32 dy : DYS)
                for (i32 kind : {(i32)PL_BODY_SUN, (i32)PL_BODY_MOON}) {
                    W->body_y = by;
                    W->cam_dy = dy;
                    W->body_kind = kind;
                    W->body_col = COLS[salt & 1u];
                    SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " body_y " << by << " dy " << dy
                                                    << " kind " << kind);
                    expect_same(W, draw_sky_body, sky_reference::sky_body_direct, ++salt);
                }
    }
}

// Two worlds painting their stars at the same time: one holds the
// remembered cells, the other paints from fresh draws, turn and turn about;
// each gets exactly its own stars every time.
TEST(StarMemory, TwoWorldsAtOnceEachGetTheirOwnStars) {
    pl_set_clock(frame_test::fixed_clock, &frame_test::fixed_date());
    pl_world *A = pl_create(200, 150, 3), *B = pl_create(333, 197, 11);
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    B->cam_x = 35200.0 + 917.0;  // the same memory slots as A's cells
    B->cam_dy = 21;
    for (pl_world *X : {A, B}) {
        frame_test::set_f32(X, PW_STARS, 1.0f);
        X->t = 12.5;
    }
    auto expected = [](pl_world *X) {
        patterned(X, 77u);
        sky_reference::stars_direct(X);
        return std::vector<u32>(X->px, X->px + (int64_t)X->w * X->h);
    };
    const std::vector<u32> want_a = expected(A), want_b = expected(B);
    auto paint = [](pl_world *X, const std::vector<u32> *want, i32 *wrong) {
        for (i32 i = 0; i < 400; ++i) {
            patterned(X, 77u);
            draw_stars(X);
            if (!std::equal(want->begin(), want->end(), X->px)) ++*wrong;
        }
    };
    i32 wrong_a = 0, wrong_b = 0;
    std::thread ta(paint, A, &want_a, &wrong_a), tb(paint, B, &want_b, &wrong_b);
    ta.join();
    tb.join();
    EXPECT_EQ(wrong_a, 0);
    EXPECT_EQ(wrong_b, 0);
    pl_destroy(A);
    pl_destroy(B);
    pl_set_clock(nullptr, nullptr);
}

// The sun or moon keeps its last picture and the canvas square it was
// painted on: a frame on the very same square and body gets the picture
// back. Every step paints on the same background (so that only the body
// tells one picture from the next) twice (the second time from the kept
// picture), then after one pixel of the square changed, then on the same
// background again; every time the canvas must be the plain form's.
TEST_F(FrameTest, SkyBodyKeptPictureMatchesThePlainForm) {
    struct step {
        const char *what;
        void (*apply)(pl_world *W);
    };
    const step STEPS[] = {
        {"start", [](pl_world *W) {}},
        {"colour", [](pl_world *W) { W->body_col = 0xFFF3C9u; }},
        {"moon", [](pl_world *W) { W->body_kind = PL_BODY_MOON; }},
        {"lower", [](pl_world *W) { W->body_y = 0.5f; }},
        {"panned", [](pl_world *W) { W->cam_dy = 7; }},
        {"panned one row more", [](pl_world *W) { W->cam_dy = 8; }},
        // The same square on the canvas, the body on the other row parity.
        {"body a row up, view a row down",
         [](pl_world *W) {
             const i32 cy = (i32)((f32)W->ground_y * W->body_y);
             W->body_y = ((f32)(cy - 1) + 0.5f) / (f32)W->ground_y;
             W->cam_dy += 1;
         }},
        {"wider", [](pl_world *W) { pl_resize(W, 161, 120); }},  // the centre moves a column
        {"taller", [](pl_world *W) { pl_resize(W, 161, 135); }},  // a larger radius
        {"square cut by the top", [](pl_world *W) { W->body_y = 0.02f; }},
        {"square cut by the right", [](pl_world *W) { pl_resize(W, 64, 300); }},
        {"larger than is kept", [](pl_world *W) { pl_resize(W, 900, 700); }},
        {"back", [](pl_world *W) { pl_resize(W, 160, 120); }},
    };
    W->body_y = 0.24f;
    W->body_kind = PL_BODY_SUN;
    W->body_col = 0xFFF3C8u;
    const u32 salt = 5000;
    for (const step &st : STEPS) {
        st.apply(W);
        SCOPED_TRACE(st.what);
        expect_same(W, draw_sky_body, sky_reference::sky_body_direct, salt);
        expect_same(W, draw_sky_body, sky_reference::sky_body_direct, salt);
        // One pixel of the square, near the body's centre, changed.
        const i32 cx = (i32)(0.72f * (f32)W->w), cy = (i32)((f32)W->ground_y * W->body_y) + W->cam_dy;
        const i32 R = std::max(W->h / 22, 5), x = std::clamp(cx + 2 * R, 0, W->w - 1), y = std::clamp(cy + 1, 0, W->h - 1);
        const int64_t n = (int64_t)W->w * W->h;
        patterned(W, salt);
        W->px[(int64_t)y * W->w + x] ^= 0x010101u;
        std::vector<u32> start(W->px, W->px + n);
        sky_reference::sky_body_direct(W);
        const std::vector<u32> want(W->px, W->px + n);
        std::copy(start.begin(), start.end(), W->px);
        draw_sky_body(W);
        for (int64_t i = 0; i < n; ++i) ASSERT_EQ(W->px[i], want[i]) << "pixel " << i % W->w << "," << i / W->w;
        expect_same(W, draw_sky_body, sky_reference::sky_body_direct, salt);
    }
}

// A background that moves with the camera, but for every third row, whose
// pattern follows the canvas row (as the sky's dither does): on a panned
// canvas the body's picture is found again row by row where the rows are
// the same, the other rows glow afresh, and the canvas must be the plain
// form's, on both sides of the top edge.
TEST_F(FrameTest, SkyBodyPictureFollowsThePan) {
    W->body_y = 0.3f;
    W->body_kind = PL_BODY_MOON;
    W->body_col = 0xE8ECF4u;
    const i32 PANS[] = {0, 4, 5, 8, 12, -3, -4, -8, -16, -21, -24, -28, 0, 1};
    for (i32 pan : PANS) {
        W->cam_dy = pan;
        SCOPED_TRACE(testing::Message() << "pan " << pan);
        for (int twice = 0; twice < 2; ++twice) {
            const int64_t n = (int64_t)W->w * W->h;
            for (int64_t i = 0; i < n; ++i) {
                const i32 x = (i32)(i % W->w), y = (i32)(i / W->w) - W->cam_dy;  // the world's row
                const i32 sy = (i32)(i / W->w);
                if ((y % 3 + 3) % 3 == 0)
                    W->px[i] = ((x + sy) & 3) == 0 ? 0x506070u : 0x304050u;
                else
                    W->px[i] = ((x + y) % 5 == 0) ? 0x203040u : (y < 20 ? 0x304050u : 0x405060u);
            }
            std::vector<u32> start(W->px, W->px + n);
            sky_reference::sky_body_direct(W);
            const std::vector<u32> want(W->px, W->px + n);
            std::copy(start.begin(), start.end(), W->px);
            draw_sky_body(W);
            for (int64_t i = 0; i < n; ++i) ASSERT_EQ(W->px[i], want[i]) << "pixel " << i % W->w << "," << i / W->w;
        }
    }
}

// In whole frames the body keeps its picture only where the cover leaves
// its square alone: the skylines and the ground move under a body that
// stays on the screen, so a picture kept with some of its square covered
// would show stale pixels once the cover moves on. Bodies high and low
// (their square reaching the skylines and the ground), the view panned,
// each frame painted after the memory held the picture of another camera
// and after it held another body's, and the two the same.
TEST(SkyBodyMemory, WholeFramesDoNotDependOnTheKeptPicture) {
    pl_set_clock(frame_test::fixed_clock, &frame_test::fixed_date());
    pl_world *W = pl_create(320, 180, 11);
    ASSERT_NE(W, nullptr);
    for (i32 s = 0; s < 40; ++s) pl_step(W, 1.0 / 30.0);
    static f32 body_y;
    static u32 body_col;
    static pl_world *world;
    world = W;
    pl_render_hook = [](const char *layer) {
        if (std::strcmp(layer, "sun or moon") != 0) return;
        world->body_y = body_y;
        world->body_col = body_col;
    };
    const f32 HEIGHTS[] = {0.24f, 0.8f, 0.95f, 1.05f, 1.2f};
    const i32 PANS[] = {0, 4, -8, 20};
    const f64 MOVES[] = {7.0, 40.0, -13.0, 300.0};
    const f64 cam = W->cam_x;
    i32 frames = 0;
    for (f32 by : HEIGHTS)
        for (i32 pan : PANS)
            for (f64 move : MOVES) {
                body_y = by;
                W->cam_dy = pan;
                // Another body's picture first, then this one's.
                body_col = 0x102030u;
                W->cam_x = cam;
                pl_render(W);
                body_col = 0xFFF3C8u;
                pl_render(W);
                const uint64_t fresh = frame_test::frame_hash(W);
                // The same body seen from another camera first.
                W->cam_x = cam + move;
                pl_render(W);
                W->cam_x = cam;
                pl_render(W);
                EXPECT_EQ(frame_test::frame_hash(W), fresh) << "body_y " << by << " pan " << pan << " move " << move;
                ++frames;
            }
    pl_render_hook = nullptr;
    EXPECT_EQ(frames, 80);
    pl_destroy(W);
    pl_set_clock(nullptr, nullptr);
}

// Inside whole frames, under the frame's cover, the body painted from its
// kept rows and afresh must match the plain form on every pixel the cover
// leaves to it: bodies high and low (partly and wholly behind the skylines
// and the ground), several frames each so that kept rows are used.
TEST(SkyBodyMemory, UncoveredPixelsMatchThePlainFormInFrames) {
    pl_set_clock(frame_test::fixed_clock, &frame_test::fixed_date());
    struct frame_size {
        i32 w, h;
    };
    const frame_size SIZES[] = {{320, 180}, {480, 270}, {333, 197}};
    static f32 body_y;
    static pl_world *world;
    static std::vector<u32> want;
    static std::vector<i32> cover;
    static bool in_body;
    static i64 checked, wrong;
    checked = wrong = 0;
    for (const frame_size &z : SIZES) {
        pl_world *W = pl_create(z.w, z.h, 11);
        ASSERT_NE(W, nullptr);
        for (i32 s = 0; s < 40; ++s) pl_step(W, 1.0 / 30.0);
        world = W;
        pl_render_hook = [](const char *layer) {
            pl_world *X = world;
            const int64_t n = (int64_t)X->w * X->h;
            if (in_body) {  // the mark after the body: compare
                in_body = false;
                for (int64_t i = 0; i < n; ++i) {
                    if (i / X->w >= cover[i % X->w]) continue;
                    ++checked;
                    wrong += X->px[i] != want[i];
                }
            }
            if (std::strcmp(layer, "sun or moon") != 0) return;
            X->body_y = body_y;
            const pl_cover *cv = frame_cover(X, COVER_SKY);
            cover.assign(X->w, X->h);
            if (cv)
                for (i32 x = 0; x < X->w; ++x) cover[x] = cv->row[x];
            want.assign(X->px, X->px + n);
            std::swap_ranges(want.begin(), want.end(), X->px);
            sky_reference::sky_body_direct(X);
            std::swap_ranges(want.begin(), want.end(), X->px);
            in_body = true;
        };
        for (f32 by : {0.24f, 0.62f, 0.8f, 0.95f, 1.05f})
            for (i32 f = 0; f < 3; ++f) {
                body_y = by;
                pl_render(W);
            }
        pl_render_hook = nullptr;
        pl_destroy(W);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(checked, 1000000);
    pl_set_clock(nullptr, nullptr);
}

// Two worlds painting their sun and moon at the same time on backgrounds
// that stay the same (the same one, and the same square): one holds the
// kept picture, the other paints directly; each gets its own body every
// time.
TEST(SkyBodyMemory, TwoWorldsAtOnceEachGetTheirOwnBody) {
    pl_set_clock(frame_test::fixed_clock, &frame_test::fixed_date());
    pl_world *A = pl_create(200, 150, 3), *B = pl_create(200, 150, 11);
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    A->body_kind = PL_BODY_SUN;
    A->body_col = 0xFFF3C8u;
    A->body_y = 0.3f;
    B->body_kind = PL_BODY_MOON;
    B->body_col = 0xE0E4F0u;
    B->body_y = 0.3f;  // the same square as A's
    auto expected = [](pl_world *X, u32 salt) {
        patterned(X, salt);
        sky_reference::sky_body_direct(X);
        return std::vector<u32>(X->px, X->px + (int64_t)X->w * X->h);
    };
    const std::vector<u32> want_a = expected(A, 31u), want_b = expected(B, 31u);
    auto paint = [](pl_world *X, u32 salt, const std::vector<u32> *want, i32 *wrong) {
        for (i32 i = 0; i < 400; ++i) {
            patterned(X, salt);
            draw_sky_body(X);
            if (!std::equal(want->begin(), want->end(), X->px)) ++*wrong;
        }
    };
    i32 wrong_a = 0, wrong_b = 0;
    std::thread ta(paint, A, 31u, &want_a, &wrong_a), tb(paint, B, 31u, &want_b, &wrong_b);
    ta.join();
    tb.join();
    EXPECT_EQ(wrong_a, 0);
    EXPECT_EQ(wrong_b, 0);
    pl_destroy(A);
    pl_destroy(B);
    pl_set_clock(nullptr, nullptr);
}
