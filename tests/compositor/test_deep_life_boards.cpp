// The deep life (wrecks, clams, rock piles and squids) is painted before the
// lake-bed boards, which paint their rectangles over it: in a frame it
// leaves the boards' pixels alone. Checked against the same layer painted
// on its own (no boards, every pixel) over the very canvas it found in the
// frame: every pixel outside the rectangles must be the same, and inside
// them the layer must have left pixels alone that it would have painted.
#include <climits>
#include <string>
#include <cstring>
#include <thread>
#include <vector>

#include "core/frame_ctx.h"
#include "compositor/pl_comp.h"
#include "frame_fixture.h"

namespace {

// What one frame's deep layer found and left, recorded by the render hook
// on the thread painting it.
struct layer_record {
    bool in_layer = false, seen = false;
    std::vector<u32> before, after;
    std::vector<pl_rect> boards;
    pl_world *W = nullptr;
};
thread_local layer_record *t_rec = nullptr;

void record(const char *layer) {
    layer_record *r = t_rec;
    if (!r) return;
    if (r->in_layer) {
        r->after.assign(r->W->px, r->W->px + (size_t)r->W->w * r->W->h);
        r->in_layer = false;
    }
    if (std::strcmp(layer, "deep features and swimmers") == 0) {
        r->before.assign(r->W->px, r->W->px + (size_t)r->W->w * r->W->h);
        const pl_boards *bd = frame_boards(r->W);
        r->boards.clear();
        if (bd) r->boards.assign(bd->r, bd->r + bd->n);
        r->in_layer = r->seen = true;
    }
}

struct deep_view {
    const char *name;
    f64 cam;  // camera column; the lake spans cam - 900 .. cam + w + 900
    f64 t;    // the clock
    i32 kind;
    u32 seed;  // the lake's
};

const deep_view VIEWS[] = {
    {"deep", 1200.0, 77.7, PL_LAKE_DEEP, 0x1234567u},
    {"deep other cycle", 400.0, 3.25, PL_LAKE_DEEP, 0x00ABCDEFu},
    {"deep third cycle", -2600.0, 951.5, PL_LAKE_DEEP, 0x7F00FE01u},
    {"shallow", -3170.0, 12.25, PL_LAKE_SHALLOW, 0x1234567u},
    {"shallow other cycle", 8800.0, 140.0, PL_LAKE_SHALLOW, 0x5A5A5A5Au},
    {"across the 2^31 wrap", 2147483300.0, 4.0e6, PL_LAKE_DEEP, 0x1234567u},
    {"far along", -9.0e11, 3.3e7, PL_LAKE_SHALLOW, 0x0BADF00Du},
    {"far along deep", 7.5e12, 1.0e5, PL_LAKE_DEEP, 0x31415926u},
    {"huge clock", 700.0, 2.0e9, PL_LAKE_DEEP, 0x1234567u},
};

struct tally {
    i64 frames = 0, boards = 0;
    i64 skipped = 0;  // pixels under a board the layer alone paints and the frame left
    i32 cut[4] = {};  // boards cut by the left, top, right and bottom edge
};

// One view: the frame painted with the hook, then the layer alone over the
// canvas the frame's layer found. Returns false on the first difference
// outside the boards.
bool check_view(pl_world *W, layer_record &rec, tally &tl, std::string &why) {
    rec.W = W;
    rec.seen = rec.in_layer = false;
    t_rec = &rec;
    pl_render(W);
    t_rec = nullptr;
    if (!rec.seen) return true;  // not a swimming lake's frame
    const i32 cw = W->w, ch = W->h;
    std::memcpy(W->px, rec.before.data(), sizeof(u32) * rec.before.size());
    draw_deep_features(W);
    draw_swimmers(W);
    ++tl.frames;
    tl.boards += (i64)rec.boards.size();
    for (const pl_rect &r : rec.boards) {
        tl.cut[0] += r.x0 == 0;
        tl.cut[1] += r.y0 == 0;
        tl.cut[2] += r.x1 == cw;
        tl.cut[3] += r.y1 == ch;
    }
    for (i32 y = 0; y < ch; ++y)
        for (i32 x = 0; x < cw; ++x) {
            const size_t i = (size_t)y * cw + x;
            bool under = false;
            for (const pl_rect &r : rec.boards)
                if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) under = true;
            if (under) {
                if (W->px[i] != rec.before[i] && rec.after[i] == rec.before[i]) ++tl.skipped;
                continue;
            }
            if (W->px[i] != rec.after[i]) {
                why = "pixel " + std::to_string(x) + "," + std::to_string(y);
                return false;
            }
        }
    return true;
}

// Runs f over each view at each size, the camera stepped along and up and
// down so that boards and pieces reach past every edge.
template <class F>
void for_each_view(const std::vector<std::pair<i32, i32>> &sizes, F f) {
    for (auto [cw, ch] : sizes) {
        pl_world *W = pl_create(cw, ch, 5);
        ASSERT_NE(W, nullptr);
        for (const deep_view &v : VIEWS)
            for (i32 dx : {0, 47, 118, 171, 260})
                for (i32 dy : {-ch, -ch / 2 - 20, -ch / 4, 0, ch / 5}) {
                    frame_test::put_lake(W, v.cam - 900.0, v.cam + cw + 900.0, v.kind, 0, 110.0f);
                    W->lake_seed = v.seed;
                    W->cam_x = v.cam + dx;
                    W->t = v.t + 0.37 * dx;
                    // The boards stand about 80 rows under the surface.
                    W->cam_dy = dy - W->ground_y / 3;
                    if (!f(W, v)) {
                        pl_destroy(W);
                        return;
                    }
                }
        pl_destroy(W);
    }
}

const std::vector<std::pair<i32, i32>> SIZES = {{320, 180}, {480, 270}, {161, 97}, {64, 64}, {1100, 150}, {7, 5}};

}  // namespace

TEST(DeepLifeUnderBoards, LeavesOnlyTheBoardsPixelsAlone) {
    pl_render_hook = record;
    layer_record rec;
    tally tl;
    for_each_view(SIZES, [&](pl_world *W, const deep_view &v) {
        std::string why;
        const bool ok = check_view(W, rec, tl, why);
        EXPECT_TRUE(ok) << v.name << " " << W->w << "x" << W->h << " cam " << W->cam_x << " dy " << W->cam_dy << " "
                        << why;
        return ok;
    });
    EXPECT_GT(tl.frames, 1000);
    EXPECT_GT(tl.boards, 1000);
    for (i32 e = 0; e < 4; ++e) EXPECT_GT(tl.cut[e], 5) << "edge " << e;
    // The boards do hide some of the layer.
    EXPECT_GT(tl.skipped, 20000);
    pl_render_hook = nullptr;
}

// Two worlds painted at once on two threads (the kept pictures are shared,
// the boards belong to one frame at a time): each frame is its layer alone
// outside its boards.
TEST(DeepLifeUnderBoards, TwoThreadsAtOnce) {
    pl_render_hook = record;
    i64 bad[2] = {0, 0}, frames[2] = {0, 0};
    auto run = [&](i32 who) {
        layer_record rec;
        tally tl;
        const std::vector<std::pair<i32, i32>> sizes = {who ? std::pair<i32, i32>{480, 270} : std::pair<i32, i32>{320, 180}};
        for (i32 round = 0; round < 2; ++round)
            for_each_view(sizes, [&](pl_world *W, const deep_view &) {
                std::string why;
                if (!check_view(W, rec, tl, why)) ++bad[who];
                return true;
            });
        frames[who] = tl.frames;
    };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
    EXPECT_EQ(bad[0], 0);
    EXPECT_EQ(bad[1], 0);
    EXPECT_GT(frames[0], 200);
    EXPECT_GT(frames[1], 200);
    pl_render_hook = nullptr;
}
