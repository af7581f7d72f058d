// Ground props and season flora: where they may stand and how they look.
//
// The placement tests are properties over many cells: every pixel a layer
// draws must belong to some possible plant or prop on dry, level ground,
// outside the road zone and away from the piers.
#include <cmath>
#include <functional>
#include <vector>

#include "backdrop/pl_backdrop.h"
#include "compositor/pl_comp_b.h"
#include "frame_fixture.h"

namespace {

constexpr u32 BG = 0x010203u;

bool strictly_in(f64 x, f64 x0, f64 x1) { return x0 < x && x < x1; }

class GroundLayers : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        W->cam_dy = 0;
        W->lake_on = 0;
        W->road_on = 0;
        W->wave_on = 0;
        W->pier = 0;
    }
    i32 wx0() const { return (i32)floor(W->cam_x); }

    // True when a prop or plant centred on world column X may stand there.
    bool may_stand(i32 X, i32 half_level, i32 road_reach) {
        const i32 g = ground_h(W, X);
        if (g < 0 || ground_h(W, X - half_level) != g || ground_h(W, X + half_level) != g) return false;
        if (W->road_on &&
            (strictly_in(X - road_reach, W->road_x0, W->road_x1) || strictly_in(X + road_reach, W->road_x0, W->road_x1)))
            return false;
        return !pier_near(W, (f64)X);
    }

    // Checks every drawn pixel against the possible centres around it and
    // returns the number of drawn pixels.
    int64_t check_placement(const std::function<void(pl_world *)> &layer, i32 left, i32 right, i32 half_level,
                            i32 road_reach, i32 rows_above, i32 lowest) {
        frame_test::fill(W, BG);
        layer(W);
        int64_t drawn = 0;
        for (i32 y = 0; y < W->h; y++)
            for (i32 x = 0; x < W->w; x++) {
                if (frame_test::at(W, x, y) == BG) continue;
                drawn++;
                const i32 wx = wx0() + x;
                bool ok = false;
                for (i32 X = wx - right; X <= wx + left && !ok; X++) {
                    const i32 b = W->ground_y - ground_h(W, X);
                    ok = y <= b + lowest && y >= b - rows_above && may_stand(X, half_level, road_reach);
                }
                EXPECT_TRUE(ok) << "pixel " << x << "," << y << " cam " << W->cam_x;
                if (!ok) return drawn;
            }
        return drawn;
    }

    // Lays a lake with piers and a road zone inside the visible stretch.
    void scene(f64 cam) {
        W->cam_x = cam;
        frame_test::put_lake(W, cam + 30.0, cam + 90.0, PL_LAKE_NORMAL, 20);
        frame_test::put_road(W, cam + 110.0, cam + 150.0, 3);
    }
};

TEST_F(GroundLayers, PropsOnlyOnDryLevelGroundOffRoadAndPiers) {
    int64_t total = 0;
    for (u32 seed : {7u, 11u, 12345u}) {
        W->seed = seed;
        for (i32 style : {0, 1, 2}) {
            W->pal[PW_PROPS] = (u32)style;
            for (f64 cam = 1000.0; cam < 4000.0; cam += 173.5) {
                scene(cam);
                // A prop spans sx - 1 .. sx + 3 and the rows b - 5 .. b - 1.
                total += check_placement(draw_ground_props, 1, 3, 2, 3, 5, -1);
            }
        }
    }
    EXPECT_GT(total, 200);  // the property is not vacuous
}

TEST_F(GroundLayers, FloraOnlyOnDryLevelGroundOffRoadAndPiers) {
    for (f32 &w : W->season_w) w = 1.0f;
    int64_t total = 0;
    for (u32 seed : {7u, 99u}) {
        W->seed = seed;
        for (f64 cam = 1000.0; cam < 4000.0; cam += 211.25) {
            scene(cam);
            // A plant spans sx - 9 .. sx + 8 and at most 18 rows above b; the
            // snowman's bottom ball touches the surface row b itself.
            total += check_placement(draw_season_flora, 9, 9, 2, 4, 18, 0);
        }
    }
    EXPECT_GT(total, 400);
}

TEST_F(GroundLayers, NothingOverOpenWaterOrAlongTheRoad) {
    for (f32 &w : W->season_w) w = 1.0f;
    W->cam_x = 2000.0;
    frame_test::put_lake(W, 1800.0, 2400.0, PL_LAKE_NORMAL, 0, 40.0f);
    for (i32 style : {0, 1, 2}) {
        W->pal[PW_PROPS] = (u32)style;
        frame_test::fill(W, BG);
        draw_ground_props(W);
        draw_season_flora(W);
        EXPECT_EQ(frame_test::count(W, BG), (int64_t)W->w * W->h) << "lake, style " << style;
    }
    W->lake_on = 0;
    frame_test::put_road(W, 1800.0, 2400.0, 4);
    frame_test::fill(W, BG);
    draw_ground_props(W);
    draw_season_flora(W);
    EXPECT_EQ(frame_test::count(W, BG), (int64_t)W->w * W->h) << "road";
}

TEST_F(GroundLayers, PropStyleDecidesTheLook) {
    W->cam_x = 3000.0;
    W->seed = 7;
    struct style_case {
        i32 style;
        bool flower, mushroom, stone;
    } cases[] = {{0, true, false, false}, {1, false, true, false}, {2, false, false, true}, {7, false, false, true}, {-3, false, false, true}};
    const u32 s = lerpc(0x9A9AA8u, pal_bg2(W), 0.3f);
    for (auto c : cases) {
        W->pal[PW_PROPS] = (u32)c.style;
        frame_test::fill(W, BG);
        // Several stretches so that every look appears.
        int64_t centre = 0, stalk = 0, glint = 0;
        for (f64 cam = 3000.0; cam < 3800.0; cam += 160.0) {
            W->cam_x = cam;
            frame_test::fill(W, BG);
            draw_ground_props(W);
            centre += frame_test::count(W, 0xFFE066u);
            stalk += frame_test::count(W, 0xEFE6D2u);
            glint += frame_test::count(W, mulc(s, 1.2f));
        }
        EXPECT_EQ(centre > 0, c.flower) << c.style;
        EXPECT_EQ(stalk > 0, c.mushroom) << c.style;
        EXPECT_EQ(glint > 0, c.stone) << c.style;
    }
}

TEST_F(GroundLayers, SameColumnSameLookAsTheCameraMoves) {
    for (f32 &w : W->season_w) w = 0.6f;
    for (i32 style : {0, 1, 2}) {
        W->pal[PW_PROPS] = (u32)style;
        W->cam_x = 2500.0;
        frame_test::fill(W, BG);
        draw_ground_props(W);
        draw_season_flora(W);
        std::vector<u32> a(W->px, W->px + W->w * W->h);
        W->cam_x = 2537.9;  // 37 columns on
        frame_test::fill(W, BG);
        draw_ground_props(W);
        draw_season_flora(W);
        // Away from the edges (where plants from unvisited cells may differ).
        for (i32 y = 0; y < W->h; y++)
            for (i32 x = 12; x + 37 < W->w - 12; x++)
                ASSERT_EQ(frame_test::at(W, x, y), a[(size_t)y * W->w + x + 37]) << style << " " << x << "," << y;
    }
}

TEST_F(GroundLayers, NoFloraAtOrBelowTheLowestWeight) {
    for (f32 &w : W->season_w) w = 0.02f;
    for (f64 cam = 0.0; cam < 3000.0; cam += 150.0) {
        W->cam_x = cam;
        frame_test::fill(W, BG);
        draw_season_flora(W);
        EXPECT_EQ(frame_test::count(W, BG), (int64_t)W->w * W->h) << cam;
    }
}

TEST_F(GroundLayers, RisingWeightOnlyAddsPlants) {
    const f32 steps[] = {0.1f, 0.3f, 0.5f, 0.8f, 0.97f};
    for (f64 cam = 1000.0; cam < 2600.0; cam += 160.0) {
        W->cam_x = cam;
        std::vector<u32> prev;
        for (f32 s : steps) {
            for (f32 &w : W->season_w) w = s;
            frame_test::fill(W, BG);
            draw_season_flora(W);
            std::vector<u32> cur(W->px, W->px + W->w * W->h);
            if (!prev.empty())
                for (size_t i = 0; i < cur.size(); i++)
                    if (prev[i] != BG) { ASSERT_NE(cur[i], BG) << "weight " << s << " cam " << cam; }
            prev = cur;
        }
    }
}

TEST_F(GroundLayers, EachSeasonShowsOnlyItsOwnPlants) {
    // Colours only one kind uses: sunflower disc, pumpkin body, leaf-pile
    // base, snow mound base and snowman ball shade, tulip stem shares
    // 0x3FA34D with the sunflower, so the bush is told by its blossom.
    const u32 SUNFLOWER = 0x7A4A24u, PUMPKIN = 0xE8742Au, LEAVES = 0xC9401Eu, SNOW = 0xF4FAFFu, BLOSSOM = 0xFFB6D5u;
    struct {
        i32 season;
        std::vector<u32> yes, no;
    } cases[] = {
        {0, {BLOSSOM}, {SUNFLOWER, PUMPKIN, LEAVES, SNOW}},
        {1, {SUNFLOWER}, {BLOSSOM, PUMPKIN, LEAVES, SNOW}},
        {2, {PUMPKIN, LEAVES}, {BLOSSOM, SUNFLOWER, SNOW}},
        {3, {SNOW}, {BLOSSOM, SUNFLOWER, PUMPKIN, LEAVES}},
    };
    for (auto &c : cases) {
        for (i32 k = 0; k < 4; k++) W->season_w[k] = k == c.season ? 1.0f : 0.0f;
        std::vector<int64_t> n(256, 0);
        int64_t yes = 0, no = 0;
        for (f64 cam = 0.0; cam < 6000.0; cam += 160.0) {
            W->cam_x = cam;
            frame_test::fill(W, BG);
            draw_season_flora(W);
            for (u32 col : c.yes) yes += frame_test::count(W, col) > 0;
            for (u32 col : c.no) no += frame_test::count(W, col);
        }
        EXPECT_GE(yes, (int64_t)c.yes.size()) << "season " << c.season;
        EXPECT_EQ(no, 0) << "season " << c.season;
    }
}

}  // namespace
