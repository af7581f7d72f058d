// The underground boards' caves and framings put from their kept images
// against the same boards painted afresh: timber frames with flickering
// lanterns and crystal grottoes with their ring glow and sparkle, at every
// panel scale, cut by every canvas edge, over a canvas of varied words (so
// a ring blend missed, doubled or taken over the wrong word shows), at
// ordinary and huge clocks, through palette changes, with more boards in
// view than images kept, and on several threads at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "panel_fixture.h"

namespace {

void texture(PanelCanvas &C, u32 salt) {
    pl_world *W = C.W.get();
    for (i32 i = 0; i < W->w * W->h; i++) W->px[i] = lowbias32((u32)i * 0x9E3779B1u + salt) & 0xFFFFFFu;
}

struct board_case {
    i32 w, h;
    u32 seed;
    f64 cam_x;
    i32 cam_dy;
    f64 t;
    u32 dirt1;
};

// The camera on slot k's board, moved by (dx, dy).
board_case aim(i32 w, i32 h, u32 seed, i64 k, i32 dx, i32 dy, f64 t, u32 dirt1) {
    const u32 hc = cell_mix(salt_key(seed, 0x3D16u), (u32)k) * PL_G;
    const i64 X = 230 * k + 115 + (i32)((hash01(hc, 2) - 0.5f) * 40.0f);
    const i32 ground_y = (i32)(0.76f * (f32)h);
    const i32 cy = ground_y + (i32)((f32)h * (0.52f + (hash01(hc, 3) - 0.5f) * 0.05f));
    return {w, h, seed, (f64)(X - w / 2 + dx) + 0.25, h / 2 - cy + dy, t, dirt1};
}

std::vector<u32> draw(const board_case &c, bool direct, u32 salt, bool *guards = nullptr) {
    PanelCanvas C(c.w, c.h);
    texture(C, salt);
    pl_world *W = C.W.get();
    W->mode = PL_MODE_DIG;
    W->seed = c.seed;
    W->cam_x = c.cam_x;
    W->cam_dy = c.cam_dy;
    W->t = c.t;
    W->pal[PW_DIRT1] = c.dirt1;
    if (direct)
        draw_deep_panels_direct(W);
    else
        draw_deep_panels(W);
    if (guards) *guards = C.guards_intact();
    return std::vector<u32>(W->px, W->px + (size_t)W->w * W->h);
}

std::vector<board_case> cases() {
    std::vector<board_case> out;
    u32 st = 99u;
    auto rnd = [&st]() { return st = lowbias32(st + 0x9E3779B9u); };
    const f64 clocks[] = {0.0, 0.05, 0.11, 3.3, 17.02, 1.0e9 + 0.5, 3.0e15};
    for (i32 n = 0; n < 260; n++) {
        const i32 h = (i32[]){64, 90, 120, 180, 270}[n % 5];
        const i32 w = (i32[]){320, 97, 479, 64}[n % 4];
        const i64 k = (i64)(rnd() % 40) - 20;
        const i32 dx = (i32)(rnd() % 401) - 200, dy = (i32)(rnd() % 121) - 60;
        const u32 dirt1 = (n % 3 == 0) ? 0x5A3C28u : (rnd() & 0xFFFFFFu);
        out.push_back(aim(w, h, 1u + rnd() % 7, k, dx, dy, clocks[rnd() % 7] + 0.01 * (rnd() % 50), dirt1));
    }
    return out;
}

}  // namespace

TEST(DeepPanelImages, GiveTheDirectPixels) {
    i32 cut = 0;
    for (const board_case &c : cases()) {
        // Twice: the first draw records the images, the second puts them.
        for (i32 rep = 0; rep < 2; rep++) {
            bool guards = false;
            const std::vector<u32> got = draw(c, false, (u32)rep, &guards);
            ASSERT_EQ(got, draw(c, true, (u32)rep)) << c.w << "x" << c.h << " seed " << c.seed << " cam " << c.cam_x
                                                   << "," << c.cam_dy << " t " << c.t << " draw " << rep;
            ASSERT_TRUE(guards);
        }
        cut += std::abs(c.cam_dy) > 20;
    }
    EXPECT_GT(cut, 50);
}

TEST(DeepPanelImages, LanternsAndSparklesFollowTheClock) {
    // One view drawn at clocks a thirtieth of a second apart: the images
    // are kept, the glows and the sparkle move (the lanterns of the timber
    // boards every few frames).
    i32 changes = 0;
    for (u32 seed : {1u, 2u, 3u, 5u})
        for (i64 k : {0, 1, 2, 3}) {
            board_case c = aim(320, 180, seed, k, 0, 0, 0.0, 0x5A3C28u);
            std::vector<u32> last;
            for (i32 f = 0; f < 40; f++) {
                c.t = 5.0 + f / 30.0;
                const std::vector<u32> got = draw(c, false, 7u);
                ASSERT_EQ(got, draw(c, true, 7u)) << seed << " " << k << " frame " << f;
                changes += !last.empty() && got != last;
                last = got;
            }
        }
    EXPECT_GT(changes, 60);
}

TEST(DeepPanelImages, MoreBoardsThanImages) {
    // A canvas wide enough for nine boards: those beyond the kept images are
    // painted directly, and every board keeps its pixels.
    for (f64 cam : {-3000.25, 0.5, 7777.0}) {
        const board_case c{2100, 180, 3u, cam, -120, 2.5, 0x5A3C28u};
        for (i32 rep = 0; rep < 3; rep++) ASSERT_EQ(draw(c, false, 1u), draw(c, true, 1u)) << cam << " " << rep;
    }
}

TEST(DeepPanelImages, SeveralThreadsAtOnce) {
    const std::vector<board_case> all = cases();
    std::vector<std::vector<u32>> want;
    for (const board_case &c : all) want.push_back(draw(c, true, 3u));
    std::vector<i32> bad(4, 0);
    std::vector<std::thread> threads;
    for (i32 lane = 0; lane < 4; lane++)
        threads.emplace_back([&, lane] {
            for (size_t i = 0; i < all.size(); i++) {
                const size_t j = (i * 7 + (size_t)lane * 61) % all.size();
                bad[lane] += draw(all[j], false, 3u) != want[j];
            }
        });
    for (std::thread &t : threads) t.join();
    for (i32 lane = 0; lane < 4; lane++) EXPECT_EQ(bad[lane], 0) << "thread " << lane;
}

// A timber board's lanterns slid across the left and the right canvas edge
// one column at a time, at both of their alphas: the glow over the board's
// own words, put from the image cell by cell along its rows, is clipped to
// the canvas exactly as the direct blend is. A grotto slid the same way
// cuts the stretches of its rows kept as one colour or two in turn (the
// ring's glow over the cave) at every column, both parities.
TEST(DeepPanelImages, LanternGlowAcrossEachEdgeColumnByColumn) {
    const u32 seed = 3u;
    i64 k = 0;
    while (!(cell_mix(salt_key(seed, 0x3D16u), (u32)k) & 1u)) ++k;  // a timber board
    i32 seen = 0;
    for (i32 w : {64, 97})
        for (i32 dx = -90; dx <= 90; ++dx) {
            if (std::abs(dx) < 10) continue;
            for (f64 t : {5.0, 5.0 + 1.0 / 9.0}) {
                const board_case c = aim(w, 90, seed, k, dx, (dx & 3) - 1, t, 0x5A3C28u);
                for (i32 rep = 0; rep < 2; rep++) {
                    bool guards = false;
                    const std::vector<u32> got = draw(c, false, 11u, &guards);
                    ASSERT_EQ(got, draw(c, true, 11u)) << w << " dx " << dx << " t " << t << " draw " << rep;
                    ASSERT_TRUE(guards);
                }
                ++seen;
            }
        }
    EXPECT_EQ(seen, 2 * 2 * 162);
    i64 g = 0;
    while (cell_mix(salt_key(seed, 0x3D16u), (u32)g) & 1u) ++g;  // a grotto
    for (i32 w : {64, 97})
        for (i32 dx = -110; dx <= 110; ++dx) {
            const board_case c = aim(w, 90, seed, g, dx, (dx & 3) - 1, 5.0 + 0.01 * (dx & 7), 0x5A3C28u);
            for (i32 rep = 0; rep < 2; rep++) {
                bool guards = false;
                const std::vector<u32> got = draw(c, false, 13u, &guards);
                ASSERT_EQ(got, draw(c, true, 13u)) << "grotto " << w << " dx " << dx << " draw " << rep;
                ASSERT_TRUE(guards);
            }
        }
}

namespace {

// A lake world's bed boards (the lake-bed row) drawn kept or afresh over a
// varied canvas.
struct lake_case {
    i32 w, h;
    u32 lake_seed, seed;
    f64 cam_x;
    i32 cam_dy;
    f64 t;
    i32 min, sec, mday, wday;
    f32 depth;
};

std::vector<u32> draw_lake(const lake_case &c, bool direct, u32 salt, bool *guards = nullptr) {
    PanelCanvas C(c.w, c.h);
    texture(C, salt);
    pl_world *W = C.W.get();
    W->lake_on = 1, W->lake_seed = c.lake_seed, W->seed = c.seed;
    W->lake_x0 = -4000.0, W->lake_x1 = 4000.0, W->lake_max_depth = c.depth;
    W->cam_x = c.cam_x, W->cam_dy = c.cam_dy, W->t = c.t;
    W->min = c.min, W->sec = c.sec, W->mday = c.mday, W->wday = c.wday, W->clock24 = (i32)(c.seed & 1u);
    W->wx_valid = 1, W->wx_code = 61, W->wx_temp = 12.5f, W->wx_day = 1;
    if (direct)
        draw_deep_panels_direct(W);
    else
        draw_deep_panels(W);
    if (guards) *guards = C.guards_intact();
    return std::vector<u32>(W->px, W->px + (size_t)W->w * W->h);
}

std::vector<lake_case> lake_cases() {
    std::vector<lake_case> out;
    u32 st = 41u;
    auto rnd = [&st]() { return st = lowbias32(st + 0x9E3779B9u); };
    const f64 clocks[] = {0.0, 0.05, 3.3, 17.02, 86400.0 * 900.0, 1.0e9 + 0.5, 3.0e15};
    for (i32 n = 0; n < 300; n++) {
        const i32 h = (i32[]){64, 90, 121, 180, 270, 3}[n % 6];
        const i32 w = (i32[]){320, 97, 479, 64, 1}[n % 5];
        // A slot's board near the camera: moved so that it is cut by every
        // edge of the canvas or lies just beyond it.
        const i64 k = (i64)(rnd() % 30) - 15;
        const f64 X = 230.0 * (f64)k + 115.0;
        const i32 dx = (i32)(rnd() % 521) - 260;
        const f32 depth = 70.0f + (f32)(rnd() % 90);
        const i32 row = (i32)(0.76f * (f32)h) + (i32)depth - 30 + (i32)(rnd() % 101) - 50;
        out.push_back({w, h, 1u + rnd() % 9, rnd() % 64, X - w / 2 + dx + 0.25, h / 2 - row,
                       clocks[rnd() % 7] + 0.01 * (rnd() % 50), (i32)(rnd() % 60), (i32)(rnd() % 60),
                       1 + (i32)(rnd() % 28), (i32)(rnd() % 7), depth});
    }
    return out;
}

}  // namespace

// The lake bed's boards come with their backing from the face's kept image
// and the bulb's bob from the sine about the slot's phase: the pixels of
// the boards painted afresh, for boards cut by every edge of small, odd
// and wide canvases, clocks from zero to a long run's, faces of every
// minute, colon and day, and every slot's ink and date layout.
TEST(DeepPanelImages, LakeBedBoardsGiveTheDirectPixels) {
    i32 shown = 0;
    for (const lake_case &c : lake_cases())
        for (i32 rep = 0; rep < 2; rep++) {
            bool guards = false;
            const std::vector<u32> got = draw_lake(c, false, (u32)rep, &guards);
            const std::vector<u32> want = draw_lake(c, true, (u32)rep);
            ASSERT_EQ(got, want) << c.w << "x" << c.h << " lake " << c.lake_seed << " cam " << c.cam_x << ","
                                 << c.cam_dy << " t " << c.t << " draw " << rep;
            ASSERT_TRUE(guards);
            PanelCanvas B(c.w, c.h);
            texture(B, (u32)rep);
            shown += rep == 0 && std::vector<u32>(B.W->px, B.W->px + (size_t)c.w * c.h) != got;
        }
    EXPECT_GT(shown, 100);
}

// A clock board's face changes every minute and its colon every second:
// a lake bed watched for two minutes of frames keeps the direct pixels.
TEST(DeepPanelImages, LakeBedBoardsFollowTheClockFrameByFrame) {
    lake_case c{320, 180, 3u, 0u, 0.0, 0, 12.0, 0, 0, 5, 2, 120.0f};
    i32 changes = 0;
    for (i64 k : {-2, 0, 1, 4}) {
        c.cam_x = 230.0 * (f64)k - 45.25;
        c.cam_dy = 90 - ((i32)(0.76f * 180.0f) + 80);
        std::vector<u32> last;
        for (i32 f = 0; f < 240; f += 7) {
            c.t = 12.0 + f / 30.0, c.sec = f % 60, c.min = (f / 60) % 60;
            const std::vector<u32> got = draw_lake(c, false, 5u);
            ASSERT_EQ(got, draw_lake(c, true, 5u)) << k << " frame " << f;
            changes += !last.empty() && got != last;
            last = got;
        }
    }
    EXPECT_GT(changes, 40);
}

TEST(DeepPanelImages, LakeBedBoardsOnTwoThreadsAtOnce) {
    const std::vector<lake_case> all = lake_cases();
    std::vector<std::vector<u32>> want;
    for (const lake_case &c : all) want.push_back(draw_lake(c, true, 2u));
    i32 bad[2] = {0, 0};
    std::thread a([&] {
        for (size_t i = 0; i < all.size(); i++) bad[0] += draw_lake(all[i], false, 2u) != want[i];
    });
    std::thread b([&] {
        for (size_t i = all.size(); i-- > 0;) bad[1] += draw_lake(all[i], false, 2u) != want[i];
    });
    a.join();
    b.join();
    EXPECT_EQ(bad[0], 0);
    EXPECT_EQ(bad[1], 0);
}
