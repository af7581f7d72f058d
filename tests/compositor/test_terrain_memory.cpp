// While a frame is painted, ground_h and lake_depth answer from a memory
// kept by world column. Their answers must be those of the plain
// computation: in the frame and the next, after the zones or the seed
// change between frames, for columns that share a memory slot, and for a
// second world asked in the middle of another world's frame; ground_h_run
// (a run of columns at once) likewise.
#include "frame_fixture.h"

namespace {

struct probe {
    pl_world *world = nullptr;
    pl_world *other = nullptr;
    std::vector<i32> cols;
    std::vector<i32> gh, ld, other_gh;
    i32 run_x0 = 0;
    std::vector<i32> run, other_run;  // ground_h_run from run_x0 on
};
probe g_probe;

// Asks the columns twice during the frame (the second time from memory).
void ask_columns(const char *layer) {
    if (std::string(layer) != "terrain") return;
    probe &p = g_probe;
    for (int pass = 0; pass < 2; ++pass) {
        p.gh.clear();
        p.ld.clear();
        p.other_gh.clear();
        for (i32 X : p.cols) {
            p.gh.push_back(ground_h(p.world, X));
            p.ld.push_back(lake_depth(p.world, X));
            if (p.other) p.other_gh.push_back(ground_h(p.other, X));
        }
        ground_h_run(p.world, p.run_x0, (i32)p.run.size(), p.run.data());
        if (p.other) ground_h_run(p.other, p.run_x0, (i32)p.other_run.size(), p.other_run.data());
    }
}

class TerrainMemory : public FrameTest {
  protected:
    // Renders a frame asking the probe columns, then checks them against the
    // plain computation (outside a frame nothing is remembered).
    void check_frame(const char *what, pl_world *other = nullptr) {
        g_probe.world = W;
        g_probe.other = other;
        pl_render_hook = ask_columns;
        pl_render(W);
        pl_render_hook = nullptr;
        ASSERT_EQ(g_probe.gh.size(), g_probe.cols.size()) << what;
        for (size_t i = 0; i < g_probe.cols.size(); ++i) {
            const i32 X = g_probe.cols[i];
            ASSERT_EQ(g_probe.gh[i], ground_h(W, X)) << what << " column " << X;
            ASSERT_EQ(g_probe.ld[i], lake_depth(W, X)) << what << " column " << X;
            if (other) {
                ASSERT_EQ(g_probe.other_gh[i], ground_h(other, X)) << what << " other world, column " << X;
            }
        }
        for (size_t i = 0; i < g_probe.run.size(); ++i) {
            const i32 X = g_probe.run_x0 + (i32)i;
            ASSERT_EQ(g_probe.run[i], ground_h(W, X)) << what << " run, column " << X;
            if (other) {
                ASSERT_EQ(g_probe.other_run[i], ground_h(other, X)) << what << " other world's run, column " << X;
            }
        }
    }

    void SetUp() override {
        FrameTest::SetUp();
        const i32 wx0 = (i32)std::floor(W->cam_x);
        g_probe = probe{};
        // The canvas, its neighbours, and columns 4096 apart (the same slot).
        for (i32 X = wx0 - 50; X < wx0 + W->w + 50; ++X) g_probe.cols.push_back(X);
        for (i32 k = 1; k <= 3; ++k) g_probe.cols.push_back(wx0 + 7 + 4096 * k);
        g_probe.cols.push_back(wx0 + 7 - 4096);
        // A run over the canvas and past it on both sides, longer than the
        // memory (so that it meets its own slots again).
        g_probe.run_x0 = wx0 - 3000;
        g_probe.run.assign(W->w + 6000, -1);
        g_probe.other_run.assign(W->w + 6000, -1);
    }
};

TEST_F(TerrainMemory, AnswersAreThePlainOnesAcrossZoneChanges) {
    const f64 x = std::floor(W->cam_x);
    check_frame("hills");
    check_frame("hills again");
    frame_test::put_lake(W, x + 30.0, x + 140.0, PL_LAKE_DEEP, 0, 60.0f);
    check_frame("lake");
    W->pier = 10;
    check_frame("lake with piers");
    W->lake_x1 += 1.0;
    check_frame("lake one column longer");
    W->lake_seed ^= 1u;
    check_frame("another lake bed");
    W->lake_max_depth = 90.0f;
    check_frame("a deeper lake");
    frame_test::put_road(W, x + 100.0, x + 260.0, 9);
    check_frame("lake and road");
    W->road_h = 3;
    check_frame("a lower road");
    frame_test::put_waves(W, x - 40.0, x + 60.0);
    check_frame("lake, road and waves");
    W->wave_ph += 0.25f;
    check_frame("waves moved on");
    W->lake_on = 0;
    W->road_on = 0;
    check_frame("waves only");
    W->seed ^= 0x55u;
    check_frame("another world's hills");
}

TEST_F(TerrainMemory, AnotherWorldAskedDuringAFrameGetsItsOwnTerrain) {
    pl_world *B = pl_create(160, 120, 99);
    ASSERT_NE(B, nullptr);
    B->cam_x = W->cam_x;
    frame_test::put_lake(B, std::floor(W->cam_x) + 10.0, std::floor(W->cam_x) + 120.0, PL_LAKE_NORMAL, 0);
    check_frame("two worlds", B);
    check_frame("two worlds again", B);
    // B painted between two frames of W leaves W's answers right.
    pl_render(B);
    check_frame("after the other world's frame", B);
    pl_destroy(B);
}

// A run that crosses the last 32-bit column wraps to the first, as the
// terrain's columns do, in a frame and outside one.
TEST_F(TerrainMemory, RunsWrapPastTheLastColumn) {
    constexpr i32 N = 64;
    const i32 x0 = INT32_MAX - 20;
    i32 want[N], got[N];
    for (i32 i = 0; i < N; ++i) want[i] = ground_h(W, (i32)((u32)x0 + (u32)i));
    ground_h_run(W, x0, N, got);
    for (i32 i = 0; i < N; ++i) ASSERT_EQ(got[i], want[i]) << i;
    terrain_frame_begin(W);
    ground_h_run(W, x0, N, got);  // fills the memory
    for (i32 i = 0; i < N; ++i) ASSERT_EQ(got[i], want[i]) << "filling, " << i;
    ground_h_run(W, x0, N, got);  // answers from it
    terrain_frame_end(W);
    for (i32 i = 0; i < N; ++i) ASSERT_EQ(got[i], want[i]) << "remembered, " << i;
}

}  // namespace
