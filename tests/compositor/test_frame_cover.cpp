// The frame cover claims that later layers paint every covered pixel
// opaquely. Checked the hard way: at the start of each stage, every pixel
// the stage's cover names is overwritten with a colour no layer uses; the
// finished frame must be the one painted without it.
#include <bit>
#include <climits>
#include <cstring>
#include <thread>
#include <vector>

#include "backdrop/bg_internal.h"
#include "core/frame_ctx.h"
#include "frame_fixture.h"
#include "panels/pl_panels.h"

namespace {

using frame_test::frame_hash;

constexpr u32 POISON = 0x00D10F0Du;
constexpr i32 NO_PAN = INT_MIN;

pl_world *g_world = nullptr;
i64 g_poisoned = 0;   // pixels overwritten over the whole run
bool g_missing = false;  // a stage had no cover during a frame
i64 g_lowered[COVER_STAGES];  // entries of a stage above the terrain's

i64 g_board_px = 0;  // board pixels overwritten over the whole run

// The lake-bed boards' rectangles are painted over by the lake-bed panels:
// right before the lake water, each of them is overwritten.
void poison_boards(pl_world *W) {
    const pl_boards *bd = frame_boards(W);
    if (!bd) {
        g_missing = true;
        return;
    }
    for (i32 i = 0; i < bd->n; ++i) {
        const pl_rect &r = bd->r[i];
        for (i32 y = r.y0; y < r.y1; ++y)
            for (i32 x = r.x0; x < r.x1; ++x) W->px[(i64)y * W->w + x] = POISON;
        g_board_px += (i64)(r.x1 - r.x0) * (r.y1 - r.y0);
    }
}

i32 stage_of(const char *layer) {
    if (std::strcmp(layer, "sky bands") == 0) return COVER_SKY;
    if (std::strcmp(layer, "skyline 0") == 0) return COVER_FAR;
    if (std::strcmp(layer, "skylines 1 2") == 0) return COVER_NEAR;
    if (std::strcmp(layer, "monuments") == 0) return COVER_GROUND;
    return -1;
}

void poison(const char *layer) {
    pl_world *W = g_world;
    if (std::strcmp(layer, "lake water") == 0) poison_boards(W);
    const i32 st = stage_of(layer);
    if (st < 0) return;
    const pl_cover *cv = frame_cover(W, st);
    if (!cv) {
        g_missing = true;
        return;
    }
    const pl_cover *ground = frame_cover(W, COVER_GROUND);
    for (i32 x = 0; x < W->w; ++x) {
        if (ground && cv->row[x] < ground->row[x]) ++g_lowered[st];
        for (i32 y = cv->row[x]; y < W->h; ++y) {
            W->px[(i64)y * W->w + x] = POISON;
            ++g_poisoned;
        }
    }
}

struct cover_case {
    const char *name;
    u32 seed;
    i32 w, h;
    const char *date;
    i32 mode, warm, frames, every, pan;
};

const cover_case CASES[] = {
    {"walk day", 11, 320, 180, "2026-06-10 12:00:00", 0, 30, 6, 41, NO_PAN},
    {"walk night", 3, 333, 197, "2026-06-10 12:00:00", 0, 30, 6, 41, NO_PAN},
    {"walk smallest", 4, 64, 64, "2026-06-10 12:00:00", 0, 10, 4, 41, NO_PAN},
    {"wings", 11, 320, 180, "2026-06-10 12:00:00", 1, 0, 6, 43, NO_PAN},
    {"rocket", 1, 320, 180, "2026-06-10 12:00:00", 3, 0, 6, 53, NO_PAN},
    {"dig", 11, 320, 180, "2026-06-10 12:00:00", 7, 0, 6, 59, NO_PAN},
    {"submarine", 2, 333, 197, "2026-06-10 12:00:00", 8, 90, 6, 47, NO_PAN},
    {"boat ship", 5, 480, 270, "2026-06-10 12:00:00", 9, 0, 6, 47, NO_PAN},
    {"vehicle", 2, 333, 197, "2026-06-10 12:00:00", 10, 30, 6, 37, NO_PAN},
    {"swim deep", 5, 320, 180, "2026-06-10 12:00:00", 11, 240, 6, 29, NO_PAN},
    {"pan up", 11, 320, 180, "2026-06-10 12:00:00", 0, 30, 2, 17, 35},
    {"pan down", 11, 320, 180, "2026-06-10 12:00:00", 0, 30, 2, 17, -50},
    {"pan deep", 5, 320, 180, "2026-06-10 12:00:00", 7, 120, 2, 17, -400},
    {"new year's eve", 11, 320, 180, "2026-12-31 23:59:20", 0, 0, 4, 30, NO_PAN},
    {"christmas", 5, 240, 192, "2026-12-25 12:00:00", 0, 30, 3, 41, NO_PAN},
    {"lunar new year", 3, 320, 180, "2026-02-17 22:00:00", 0, 30, 3, 37, NO_PAN},
    {"halloween", 3, 333, 197, "2026-10-31 22:00:00", 0, 30, 3, 37, NO_PAN},
};

// Each case's frames, with the case's pan in place while `frame` runs.
template <class Frame>
void for_each_frame(Frame frame) {
    for (const auto &c : CASES) {
        frame_test::standing_date(c.date);
        pl_set_clock(frame_test::standing_clock, nullptr);
        pl_world *W = pl_create(c.w, c.h, c.seed);
        ASSERT_NE(W, nullptr) << c.name;
        if (c.mode >= 1) start_mode(W, c.mode);
        for (i32 s = 0; s < c.warm; ++s) pl_step(W, 1.0 / 30.0);
        for (i32 f = 0; f < c.frames; ++f) {
            if (f > 0)
                for (i32 s = 0; s < c.every; ++s) pl_step(W, 1.0 / 30.0);
            const i32 dy = W->cam_dy;
            if (c.pan != NO_PAN) W->cam_dy = c.pan;
            frame(W, c, f);
            W->cam_dy = dy;
        }
        pl_destroy(W);
        pl_set_clock(nullptr, nullptr);
    }
}

}  // namespace

TEST(FrameCover, CoveredPixelsNeverShow) {
    g_poisoned = 0;
    g_board_px = 0;
    for (i64 &l : g_lowered) l = 0;
    for_each_frame([&](pl_world *W, const cover_case &c, i32 f) {
        pl_render(W);
        const uint64_t plain = frame_hash(W);
        g_world = W;
        g_missing = false;
        pl_render_hook = poison;
        pl_render(W);
        pl_render_hook = nullptr;
        EXPECT_FALSE(g_missing) << c.name << " frame " << f;
        EXPECT_EQ(frame_hash(W), plain) << c.name << " frame " << f;
    });
    // The check means something only if the cover names pixels.
    EXPECT_GT(g_poisoned, 100000);
    // The skylines' fills lower the cover of every stage behind them.
    EXPECT_GT(g_lowered[COVER_SKY], 10000);
    EXPECT_GT(g_lowered[COVER_FAR], 10000);
    EXPECT_GT(g_lowered[COVER_NEAR], 10000);
    EXPECT_EQ(g_lowered[COVER_GROUND], 0);
    // The submarine and the deep swim pass lake-bed boards.
    EXPECT_GT(g_board_px, 5000);
}

namespace {

// The sky stage's cover rows of a frame, grabbed while it is painted.
std::vector<i32> g_sky_rows;
void grab_sky(const char *layer) {
    if (std::strcmp(layer, "sky bands") != 0) return;
    const pl_cover *cv = frame_cover(g_world, COVER_SKY);
    if (cv) g_sky_rows.assign(cv->row, cv->row + cv->n);
}

struct lake_view {
    f64 cam, x0, x1;  // the lake's ends are absolute columns here
};

}  // namespace

// The lake water paints every wet cell from the surface row down to the
// bed, so the cover lets the stages before it skip those rows: the same
// poisoning over lakes ending inside the canvas and past the 2^31 wrap of
// the columns, deep and shallow, the surface above, on, inside and below
// the canvas, at odd, the smallest and multi-chunk widths.
TEST(FrameCover, CoveredLakeRowsNeverShowAndTheSurfaceIsCovered) {
    const lake_view VIEWS[] = {
        {1200.0, 1000.0, 1600.0},                      // wet across the canvas
        {-350.0, -420.0, -95.0},                       // the lake ends inside it
        {2147483400.0, -2147483700.0, -2147483000.0},  // wet only past the wrap
        {2147483600.0, 2147483500.0, 2147485000.0},    // wet up to it
    };
    i64 covered_wet = 0;  // wet columns whose surface row the sky stage skips
    for (auto [cw, ch] : {std::pair{320, 180}, std::pair{64, 64}, std::pair{161, 97}, std::pair{700, 120}}) {
        pl_world *W = pl_create(cw, ch, 5);
        ASSERT_NE(W, nullptr);
        const i32 w = W->w, h = W->h;
        for (const lake_view &v : VIEWS)
            for (i32 kind : {PL_LAKE_DEEP, PL_LAKE_SHALLOW})
                // The surface row on the canvas: far above, on row 0, inside,
                // on the last row, below.
                for (i32 sr : {-300, -1, 0, h / 3, h - 1, h, h + 40}) {
                    frame_test::put_lake(W, v.x0, v.x1, kind, 0, 110.0f);
                    W->cam_x = v.cam;
                    W->t = 77.7;
                    W->cam_dy = sr - W->ground_y;
                    g_world = W;
                    g_sky_rows.clear();
                    pl_render_hook = grab_sky;
                    pl_render(W);
                    pl_render_hook = nullptr;
                    const uint64_t plain = frame_hash(W);
                    g_missing = false;
                    pl_render_hook = poison;
                    pl_render(W);
                    pl_render_hook = nullptr;
                    EXPECT_FALSE(g_missing);
                    ASSERT_EQ(frame_hash(W), plain)
                        << w << "x" << h << " cam " << v.cam << " surface row " << sr << " kind " << kind;
                    // Every wet column's rows from the surface down are
                    // covered for the sky.
                    ASSERT_EQ((i32)g_sky_rows.size(), w);
                    const i32 wx0 = (i32)wcol(W->cam_x);
                    const i32 top = sr < 0 ? 0 : (sr > h ? h : sr);
                    for (i32 x = 0; x < w; ++x)
                        if (ground_h(W, (i32)((u32)wx0 + (u32)x)) < 0) {
                            EXPECT_LE(g_sky_rows[x], top) << w << "x" << h << " column " << x << " surface " << sr;
                            covered_wet += top < h;
                        }
                }
        pl_destroy(W);
    }
    // The check means something only if lakes were in view.
    EXPECT_GT(covered_wet, 10000);
}

TEST(FrameCover, KnownOnlyWhileTheFrameIsPainted) {
    pl_world *W = pl_create(320, 180, 11);
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(frame_cover(W, COVER_SKY), nullptr);
    pl_render(W);
    for (i32 s = 0; s < COVER_STAGES; ++s) EXPECT_EQ(frame_cover(W, s), nullptr);
    EXPECT_EQ(frame_cover(W, -1), nullptr);
    EXPECT_EQ(frame_cover(W, COVER_STAGES), nullptr);
    pl_destroy(W);
}

TEST(FrameCover, StagesNestAndStayOnTheCanvas) {
    // A stage painted earlier is covered by at least what covers a later one.
    pl_world *W = pl_create(333, 197, 3);
    ASSERT_NE(W, nullptr);
    for (i32 s = 0; s < 90; ++s) pl_step(W, 1.0 / 30.0);
    static pl_world *world;
    static bool ok;
    static i32 checked;
    world = W;
    ok = true;
    checked = 0;
    pl_render_hook = [](const char *layer) {
        if (std::strcmp(layer, "sky bands") != 0) return;
        const pl_cover *c[COVER_STAGES];
        for (i32 s = 0; s < COVER_STAGES; ++s) {
            c[s] = frame_cover(world, s);
            if (!c[s] || c[s]->n != world->w) {
                ok = false;
                return;
            }
        }
        for (i32 s = 0; s < COVER_STAGES; ++s)
            for (i32 x = 0; x < world->w; ++x) {
                const i32 r = c[s]->row[x];
                if (r < 0 || r > world->h || r < c[s]->lo || r > c[s]->hi) ok = false;
                if (s > 0 && r < c[s - 1]->row[x]) ok = false;
                ++checked;
            }
    };
    pl_render(W);
    pl_render_hook = nullptr;
    EXPECT_TRUE(ok);
    EXPECT_EQ(checked, COVER_STAGES * 333);
    pl_destroy(W);
}

namespace {

// One skyline pass as pl_render paints it (with the frame's ridges and
// cover) against the same pass painted on its own from the same canvas.
struct sky_pass {
    const char *mark;     // the pass's layer mark
    i32 stage;            // the cover stage it is painted at
    void (*paint)(pl_world *);
};

const sky_pass PASSES[] = {
    {"skyline 0", COVER_FAR, draw_skyline_far},
    {"skylines 1 2", COVER_NEAR, draw_skylines_near},
};

pl_world *g_sw = nullptr;
const sky_pass *g_pass = nullptr;
bool g_in_pass = false, g_seen = false;
std::vector<u32> g_before, g_after;
std::vector<i32> g_cov;

void grab_pass(const char *layer) {
    pl_world *W = g_sw;
    const size_t n = (size_t)W->w * (size_t)W->h;
    if (g_in_pass) {  // the mark after the pass
        g_after.assign(W->px, W->px + n);
        g_in_pass = false;
        g_seen = true;
    }
    if (std::strcmp(layer, g_pass->mark) == 0) {
        g_before.assign(W->px, W->px + n);
        const pl_cover *cv = frame_cover(W, g_pass->stage);
        g_cov.assign(W->w, W->h);
        if (cv) g_cov.assign(cv->row, cv->row + W->w);
        g_in_pass = true;
    }
}

}  // namespace

TEST(FrameCover, SkylinesInTheFrameMatchSkylinesAloneAboveTheCover) {
    // The skylines take their ridges from the frame and leave out what the
    // cover names; above the cover the picture must be the one they paint
    // with neither.
    i64 compared = 0, skipped = 0;
    for_each_frame([&](pl_world *W, const cover_case &c, i32 f) {
        for (const sky_pass &p : PASSES) {
            g_sw = W;
            g_pass = &p;
            g_in_pass = g_seen = false;
            pl_render_hook = grab_pass;
            pl_render(W);
            pl_render_hook = nullptr;
            ASSERT_TRUE(g_seen) << c.name << " " << p.mark;
            std::copy(g_before.begin(), g_before.end(), W->px);
            p.paint(W);
            i64 bad = 0;
            for (i32 x = 0; x < W->w; ++x)
                for (i32 y = 0; y < W->h; ++y) {
                    if (y >= g_cov[x]) {
                        ++skipped;
                        continue;
                    }
                    const size_t i = (size_t)y * W->w + x;
                    if (W->px[i] != g_after[i]) ++bad;
                    ++compared;
                }
            EXPECT_EQ(bad, 0) << c.name << " frame " << f << " " << p.mark;
        }
    });
    EXPECT_GT(compared, 100000);
    EXPECT_GT(skipped, 100000);
}

TEST(FrameCover, RidgesKeptFromFrameToFrameMatchRidgesMadeAfresh) {
    // The skylines' ridges move over from the frame before when nothing
    // they depend on changed. Each frame below is painted twice: right
    // after the change named, and after a frame of another size (which
    // makes every ridge afresh); the two must agree.
    pl_world *W = pl_create(320, 180, 3);
    pl_world *V = pl_create(320, 180, 8);
    pl_world *Z = pl_create(96, 64, 3);
    ASSERT_NE(W, nullptr);
    ASSERT_NE(V, nullptr);
    ASSERT_NE(Z, nullptr);
    for (i32 s = 0; s < 30; ++s) pl_step(W, 1.0 / 30.0);
    V->cam_x = W->cam_x;
    V->cam_dy = W->cam_dy;
    auto fresh = [&](pl_world *A) {
        pl_render(Z);
        pl_render(A);
        return frame_test::frame_hash(A);
    };
    struct change {
        const char *name;
        void (*apply)(pl_world *);
    };
    const change CHANGES[] = {
        {"nothing", [](pl_world *) {}},
        {"camera 7 px right", [](pl_world *A) { A->cam_x += 7.0; }},
        {"camera 13 px left", [](pl_world *A) { A->cam_x -= 13.0; }},
        {"camera 2000 px right", [](pl_world *A) { A->cam_x += 2000.0; }},
        {"camera 40 px left", [](pl_world *A) { A->cam_x -= 40.0; }},
        {"mountains", [](pl_world *A) { A->pal[PW_MOUNT] = std::bit_cast<u32>(0.8f); }},
        {"no mountains", [](pl_world *A) { A->pal[PW_MOUNT] = std::bit_cast<u32>(0.0f); }},
    };
    for (const change &c : CHANGES) {
        pl_render(W);
        c.apply(W);
        pl_render(W);
        const uint64_t kept = frame_test::frame_hash(W);
        EXPECT_EQ(kept, fresh(W)) << c.name;
    }
    // Another world of the same size, camera and mountains but another seed.
    V->pal[PW_MOUNT] = W->pal[PW_MOUNT];
    pl_render(W);
    pl_render(V);
    const uint64_t after_other = frame_test::frame_hash(V);
    EXPECT_EQ(after_other, fresh(V)) << "another seed";
    pl_destroy(Z);
    pl_destroy(V);
    pl_destroy(W);
}

TEST(FrameCover, CityWindowsKeptBetweenFramesMatchWindowsDrawnAlone) {
    // Inside a frame the city windows' draws are kept from frame to frame,
    // in slots shared by every building and seed; painted on its own a
    // skyline draws them afresh. Hop two night worlds of other seeds over
    // many segments, back and forth, so that slots are filled, reused and
    // taken over by other buildings, and compare above the cover.
    frame_test::standing_date("2026-06-10 12:00:00");
    pl_set_clock(frame_test::standing_clock, nullptr);
    pl_world *A = pl_create(333, 197, 3);
    pl_world *B = pl_create(320, 180, 7);
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    for (i32 s = 0; s < 30; ++s) {
        pl_step(A, 1.0 / 30.0);
        pl_step(B, 1.0 / 30.0);
    }
    const f64 HOPS[] = {0.0, 3.0, 5.0, -700.0, 1300.0, 2900.0, 2903.0, 4400.0, 9000.0, -5200.0, 4400.0, 12345.0, 0.0};
    i64 compared = 0;
    i32 f = 0;
    for (f64 hop : HOPS) {
        for (pl_world *W : {A, B}) {
            W->cam_x = hop * (W == A ? 1.0 : 1.7) + 40.0 * f;
            for (const sky_pass &p : PASSES) {
                g_sw = W;
                g_pass = &p;
                g_in_pass = g_seen = false;
                pl_render_hook = grab_pass;
                pl_render(W);
                pl_render_hook = nullptr;
                ASSERT_TRUE(g_seen) << p.mark;
                std::copy(g_before.begin(), g_before.end(), W->px);
                p.paint(W);
                i64 bad = 0;
                for (i32 x = 0; x < W->w; ++x)
                    for (i32 y = 0; y < g_cov[x]; ++y) {
                        const size_t i = (size_t)y * W->w + x;
                        if (W->px[i] != g_after[i]) ++bad;
                        ++compared;
                    }
                EXPECT_EQ(bad, 0) << "hop " << hop << " seed " << W->seed << " " << p.mark;
            }
        }
        ++f;
    }
    EXPECT_GT(compared, 100000);
    pl_destroy(B);
    pl_destroy(A);
    pl_set_clock(nullptr, nullptr);
}

// The skylines keep their pictures from frame to frame: whole frames,
// stepped one after another (so the keeping is used), against the same
// frames with the skylines painted whole.
TEST(FrameCover, KeptSkylinesPaintTheSameFrames) {
    const i32 picks[] = {0, 1, 3, 4, 7, 9, 10, 11, 12, 14, 16};
    i32 frames = 0;
    for (const i32 p : picks) {
        const cover_case &c = CASES[p];
        frame_test::standing_date(c.date);
        pl_set_clock(frame_test::standing_clock, nullptr);
        pl_world *W = pl_create(c.w, c.h, c.seed);
        ASSERT_NE(W, nullptr) << c.name;
        if (c.mode >= 1) start_mode(W, c.mode);
        for (i32 s = 0; s < c.warm; ++s) pl_step(W, 1.0 / 30.0);
        for (i32 f = 0; f < 45; ++f) {
            pl_step(W, 1.0 / 30.0);
            const i32 dy = W->cam_dy;
            // A pan moves the camera a little every frame.
            if (c.pan != NO_PAN) W->cam_dy = c.pan + f;
            pl_render(W);
            const uint64_t kept = frame_hash(W);
            bg_kept_use(false);
            pl_render(W);
            bg_kept_use(true);
            W->cam_dy = dy;
            ASSERT_EQ(kept, frame_hash(W)) << c.name << " frame " << f;
            ++frames;
        }
        pl_destroy(W);
        pl_set_clock(nullptr, nullptr);
    }
    EXPECT_EQ(frames, 11 * 45);
}

namespace {

// A lake under the camera with boards in view, the camera placed so that
// the boards are cut by every edge of the canvas.
struct board_view {
    const char *name;
    f64 cam;      // camera column; the lake spans cam - 900 .. cam + w + 900
    f64 t;        // the clock
    i32 kind;
};

const board_view BOARD_VIEWS[] = {
    {"near", 1200.0, 77.7, PL_LAKE_DEEP},
    {"near shallow", -3170.0, 12.25, PL_LAKE_SHALLOW},
    {"near plain", 5400.0, 300.5, PL_LAKE_NORMAL},
    {"across the 2^31 wrap", 2147483300.0, 4.0e6, PL_LAKE_DEEP},
    {"far along", -9.0e11, 3.3e7, PL_LAKE_SHALLOW},
    {"huge clock", 700.0, 2.0e9, PL_LAKE_DEEP},
};

// The canvas rows of the boards' rectangles of W's frame, outside one.
std::vector<pl_rect> boards_of(pl_world *W) {
    pl_rect r[COVER_BOARDS_MAX];
    const i32 n = lake_board_rects(W, r, COVER_BOARDS_MAX);
    return std::vector<pl_rect>(r, r + n);
}

// Runs f over each view at each size, with the camera stepped along and
// up and down so that boards reach past every edge; f gets the world with
// its lake, camera and clock in place.
template <class F>
void for_each_board_view(F f) {
    const std::pair<i32, i32> SIZES[] = {{320, 180}, {480, 270}, {161, 97}, {64, 64}, {1100, 150}};
    for (auto [cw, ch] : SIZES) {
        pl_world *W = pl_create(cw, ch, 5);
        ASSERT_NE(W, nullptr);
        for (const board_view &v : BOARD_VIEWS)
            for (i32 dx : {0, 61, 118, 171})
                for (i32 dy : {-ch, -ch / 2 - 20, -ch / 4, 0, ch / 5}) {
                    frame_test::put_lake(W, v.cam - 900.0, v.cam + cw + 900.0, v.kind, 0, 110.0f);
                    W->cam_x = v.cam + dx;
                    W->t = v.t;
                    // The boards stand about 80 rows under the surface.
                    W->cam_dy = dy - W->ground_y / 3;
                    f(W, v, cw, ch);
                }
        pl_destroy(W);
    }
}

}  // namespace

// Every layer from the lake water up to the lake-bed panels leaves the
// boards' rectangles alone: overwritten right before the lake water, they
// must never show, over deep, shallow and plain lakes, boards cut by each
// edge of the canvas, odd, tiny and wide canvases, far along and late.
TEST(FrameCover, BoardsPaintedOverNeverShow) {
    g_board_px = 0;
    i32 cut[4] = {};  // boards cut by the left, top, right and bottom edge
    i64 boards = 0;
    for_each_board_view([&](pl_world *W, const board_view &v, i32 cw, i32 ch) {
        const std::vector<pl_rect> rs = boards_of(W);
        // Clipped boards: the rectangle unclipped would reach past the edge.
        for (const pl_rect &r : rs) {
            ASSERT_TRUE(r.x0 >= 0 && r.x0 < r.x1 && r.x1 <= cw && r.y0 >= 0 && r.y0 < r.y1 && r.y1 <= ch);
            cut[0] += r.x0 == 0;
            cut[1] += r.y0 == 0;
            cut[2] += r.x1 == cw;
            cut[3] += r.y1 == ch;
        }
        boards += (i64)rs.size();
        pl_render(W);
        const uint64_t plain = frame_hash(W);
        g_world = W;
        g_missing = false;
        pl_render_hook = poison;
        pl_render(W);
        pl_render_hook = nullptr;
        EXPECT_FALSE(g_missing) << v.name;
        ASSERT_EQ(frame_hash(W), plain) << v.name << " " << cw << "x" << ch << " cam " << W->cam_x << " dy "
                                        << W->cam_dy;
    });
    EXPECT_GT(boards, 300);
    for (i32 e = 0; e < 4; ++e) EXPECT_GT(cut[e], 5) << "edge " << e;
    EXPECT_GT(g_board_px, 500000);
}

// The rectangles are what the lake-bed panels paint opaquely: painted over
// two canvases of different colours, every pixel of every rectangle comes
// out the same and neither colour, from the kept images and painted afresh.
// Working them out leaves the world record as it was (the panels' slot
// picks write into it).
TEST(FrameCover, BoardRectanglesArePaintedWholeAndLeaveTheWorldAlone) {
    i64 checked = 0;
    for_each_board_view([&](pl_world *W, const board_view &v, i32 cw, i32 ch) {
        W->panel_ink = 17;
        W->panel_date_style = 4;
        std::vector<unsigned char> before((const unsigned char *)W, (const unsigned char *)W + sizeof *W);
        const std::vector<pl_rect> rs = boards_of(W);
        ASSERT_EQ(std::memcmp(before.data(), W, sizeof *W), 0) << v.name;
        if (rs.empty()) return;
        const size_t n = (size_t)cw * ch;
        for (auto paint : {draw_deep_panels, draw_deep_panels_direct}) {
            std::vector<u32> under[2];
            for (i32 k = 0; k < 2; ++k) {
                frame_test::fill(W, k ? 0x00123456u : POISON);
                paint(W);
                under[k].assign(W->px, W->px + n);
            }
            for (const pl_rect &r : rs)
                for (i32 y = r.y0; y < r.y1; ++y)
                    for (i32 x = r.x0; x < r.x1; ++x) {
                        const size_t i = (size_t)y * cw + x;
                        ASSERT_TRUE(under[0][i] == under[1][i] && under[0][i] != POISON && under[1][i] != 0x00123456u)
                            << v.name << " " << cw << "x" << ch << " pixel " << x << "," << y;
                        ++checked;
                    }
        }
    });
    EXPECT_GT(checked, 1000000);
}

// Outside pl_render there are no boards to leave alone, and the frame's are
// the panels' own.
TEST(FrameCover, BoardsKnownOnlyWhileTheFrameIsPainted) {
    pl_world *W = pl_create(320, 180, 5);
    ASSERT_NE(W, nullptr);
    frame_test::put_lake(W, 300.0, 3300.0, PL_LAKE_DEEP, 0, 110.0f);
    W->cam_x = 1200.0;
    W->cam_dy = -W->ground_y / 3;
    EXPECT_EQ(frame_boards(W), nullptr);
    static pl_world *world;
    static std::vector<pl_rect> seen;
    static bool got;
    world = W;
    seen.clear();
    got = false;
    pl_render_hook = [](const char *layer) {
        if (std::strcmp(layer, "lake water") != 0) return;
        const pl_boards *bd = frame_boards(world);
        got = bd != nullptr;
        if (bd) seen.assign(bd->r, bd->r + bd->n);
    };
    pl_render(W);
    pl_render_hook = nullptr;
    EXPECT_TRUE(got);
    EXPECT_EQ(frame_boards(W), nullptr);
    const std::vector<pl_rect> want = boards_of(W);
    ASSERT_FALSE(want.empty());
    ASSERT_EQ(seen.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_TRUE(std::memcmp(&seen[i], &want[i], sizeof(pl_rect)) == 0) << i;
    pl_destroy(W);
}

// Two worlds with boards in view painted on two threads at once: one of
// them holds the frame's cover and leaves its boards' cells to the panels,
// the other paints them; both frames must be the ones painted alone.
TEST(FrameCover, BoardsOnTwoThreadsPaintTheSameFrames) {
    pl_world *A = pl_create(320, 180, 5), *B = pl_create(333, 197, 9);
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    frame_test::put_lake(A, 300.0, 3300.0, PL_LAKE_DEEP, 0, 110.0f);
    frame_test::put_lake(B, -4000.0, -1000.0, PL_LAKE_SHALLOW, 0, 110.0f);
    A->cam_dy = -A->ground_y / 3;
    B->cam_dy = -B->ground_y / 3;
    auto place = [](pl_world *W, f64 cam0, i32 f) {
        W->cam_x = cam0 + 37.0 * f;
        W->t = 20.0 + 0.5 * f;
    };
    constexpr i32 FRAMES = 24;
    uint64_t want[2][FRAMES];
    i64 boards = 0;
    for (i32 f = 0; f < FRAMES; ++f) {
        place(A, 1200.0, f);
        place(B, -3100.0, f);
        boards += (i64)boards_of(A).size() + (i64)boards_of(B).size();
        pl_render(A);
        want[0][f] = frame_hash(A);
        pl_render(B);
        want[1][f] = frame_hash(B);
    }
    EXPECT_GT(boards, 30);
    uint64_t got[2][FRAMES];
    auto run = [&](pl_world *W, f64 cam0, uint64_t *out) {
        for (i32 f = 0; f < FRAMES; ++f) {
            place(W, cam0, f);
            for (i32 r = 0; r < 3; ++r) pl_render(W);
            out[f] = frame_hash(W);
        }
    };
    std::thread ta(run, A, 1200.0, got[0]), tb(run, B, -3100.0, got[1]);
    ta.join();
    tb.join();
    for (i32 f = 0; f < FRAMES; ++f) {
        EXPECT_EQ(got[0][f], want[0][f]) << "frame " << f;
        EXPECT_EQ(got[1][f], want[1][f]) << "frame " << f;
    }
    pl_destroy(B);
    pl_destroy(A);
}
