// Ground props and season flora: where they may stand and how they look.
//
// The placement tests are properties over many cells: every pixel a layer
// draws must belong to some possible plant or prop on dry, level ground,
// outside the road zone and away from the piers. The look tests compare
// each plant and prop cell by cell with its picture.
#include <cmath>
#include <functional>
#include <map>
#include <string>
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

// ---- Exact looks -------------------------------------------------------------
// For each look a plant (or prop) is found whose neighbours do not draw, the
// layer is painted on a plain canvas, and the pixels around the plant's
// centre column sx and surface row b are compared with a small picture: one
// letter per pixel, "." untouched.

struct picture {
    i32 dx0, dy0;  // offsets of the top-left letter from (sx, b)
    std::vector<std::string> rows;
};

// The placement fixture's dry, zone-free world, with a picture check.
class Looks : public GroundLayers {
  protected:
    // Compares the canvas around (sx, b) with the picture; also checks a
    // one-pixel frame around the picture stays untouched.
    void expect_picture(i32 sx, i32 b, const picture &p, const std::map<char, u32> &col, const std::string &what) {
        const i32 hgt = (i32)p.rows.size(), wid = (i32)p.rows[0].size();
        for (i32 r = -1; r <= hgt; r++)
            for (i32 c = -1; c <= wid; c++) {
                const i32 x = sx + p.dx0 + c, y = b + p.dy0 + r;
                if (x < 0 || x >= W->w || y < 0 || y >= W->h) continue;
                const char ch = (r >= 0 && r < hgt && c >= 0 && c < wid) ? p.rows[r][c] : '.';
                const u32 want = ch == '.' ? BG : col.at(ch);
                EXPECT_EQ(frame_test::at(W, x, y), want) << what << " at dx " << (p.dx0 + c) << ", dy " << (p.dy0 + r);
            }
    }
};

// ---- Season flora ----------------------------------------------------------

struct flora_cell {
    i32 c, kind;
    u32 hc;
    f32 a;
};

flora_cell flora_at(u32 seed, i32 c) {
    const u32 hc = cell_hash(salt_key(seed, 0x5EA5F10u), c);
    const f32 u = hash01(hc, 0);
    const i32 kind = u < 0.30f ? 0 : u < 0.52f ? 1 : u < 0.72f ? 2 : u < 0.92f ? 3 : -1;
    return {c, kind, hc, hash01(hc, 3)};
}

class FloraLooks : public Looks {
  protected:
    // Finds a shown plant of the kind whose variant test passes, with no
    // plant of the same kind in the two neighbouring cells, draws the flora
    // with only that kind in season and returns (sx, b) through the refs.
    flora_cell find(i32 kind, bool (*variant)(const flora_cell &), i32 &sx, i32 &b, i32 skip = 0) {
        for (i32 k = 0; k < 4; k++) W->season_w[k] = k == kind ? 1.0f : 0.0f;
        for (i32 c = 100; c < 4000; c++) {
            const flora_cell fc = flora_at(W->seed, c);
            if (fc.kind != kind || !variant(fc)) continue;
            if (flora_at(W->seed, c - 1).kind == kind || flora_at(W->seed, c + 1).kind == kind) continue;
            const i32 X = 19 * c + (i32)(hash01(fc.hc, 1) * 13.0f) + 3;
            const i32 g = ground_h(W, X);
            if (g < 0 || ground_h(W, X - 2) != g || ground_h(W, X + 2) != g) continue;
            if (skip-- > 0) continue;
            W->cam_x = (f64)(X - 80) + 0.25;
            sx = 80;
            b = W->ground_y - g;
            frame_test::fill(W, BG);
            draw_season_flora(W);
            return fc;
        }
        ADD_FAILURE() << "no cell of kind " << kind;
        return {};
    }
};

TEST_F(FloraLooks, BushAndTulip) {
    i32 sx = 0, b = 0;
    find(0, [](const flora_cell &f) { return f.a < 0.3f; }, sx, b);
    const u32 L = pal_leaf0(W);
    expect_picture(sx, b,
                   {-4, -6, {".LLLLwLL.", ".LpLLLLL.", "LLLLLLLLL", "LLLLLLLpL", "LwLLLLLLL", "LLLLLLLLL"}},
                   {{'L', L}, {'p', 0xFFB6D5u}, {'w', 0xFFFFFFu}}, "bush");
    // Tulips of several colours: the colour follows (int)(5 hash) mod 5.
    const u32 TUL[5] = {0xFF4D6Du, 0xFFD23Fu, 0xFF8FB8u, 0xFFFFFFu, 0xB58CFFu};
    for (i32 n = 0; n < 4; n++) {
        const flora_cell fc = find(0, [](const flora_cell &f) { return f.a >= 0.3f; }, sx, b, n);
        const u32 T = TUL[(i32)(hash01(fc.hc, 2) * 5.0f) % 5];
        expect_picture(sx, b, {-1, -8, {".T.", "TTT", "TTT", "TdT", ".s.", ".s.", ".ss", ".s."}},
                       {{'T', T}, {'d', mulc(T, 0.75f)}, {'s', 0x3FA34Du}}, "tulip " + std::to_string(n));
    }
}

TEST_F(FloraLooks, SunflowerStemAndHead) {
    // The stem is 8 to 11 rows tall by the fifth hash; the head is a disc
    // of petals around the stem's top row, reaching 3 rows above it.
    const std::vector<std::string> HEAD = {".YYY.", "YYYYY", "YDDDY", "YDcDY", "YDDDY", "YYYYY", ".YYY."};
    bool seen[4] = {};
    for (i32 n = 0; n < 40; n++) {
        i32 sx = 0, b = 0;
        const flora_cell fc = find(1, [](const flora_cell &) { return true; }, sx, b, n);
        const i32 e = (i32)(hash01(fc.hc, 4) * 4.0f);
        if (seen[e]) continue;
        seen[e] = true;
        // Rows from the head's top (b - e - 11) down to b - 1.
        std::vector<std::string> rows = HEAD;
        for (i32 y = -e - 4; y <= -1; y++) rows.push_back("..s..");
        const i32 L = (e + 8) / 2;
        rows[(size_t)(-L + e + 11)] = "..sss";  // leaf right of the stem on row b - L
        if (-L - 2 > -e - 5) rows[(size_t)(-L - 2 + e + 11)][1] = 's';  // leaf left, unless under the petals
        expect_picture(sx, b, {-2, -e - 11, rows}, {{'Y', 0xFFD23Fu}, {'D', 0x7A4A24u}, {'c', 0x4F2F18u}, {'s', 0x3FA34Du}},
                       "sunflower e " + std::to_string(e));
    }
    for (i32 e = 0; e < 4; e++) EXPECT_TRUE(seen[e]) << e;
}

TEST_F(FloraLooks, PumpkinAndLeafPile) {
    i32 sx = 0, b = 0;
    find(2, [](const flora_cell &f) { return f.a < 0.55f; }, sx, b);
    expect_picture(sx, b,
                   {-4, -8, {"....g....", "....g....", ".OOOOOOO.", "OhOrOOrOO", "OOOrOOrOO", "OOOrOOrOO", "OOOrOOrOO", "OrrrrrrrO"}},
                   {{'O', 0xE8742Au}, {'r', 0xC4561Au}, {'g', 0x3F7A2Au}, {'h', 0xFFA060u}}, "pumpkin");
    find(2, [](const flora_cell &f) { return f.a >= 0.55f; }, sx, b);
    // The third loose leaf lies one column beyond the base, at sx + 6.
    expect_picture(sx, b, {-5, -5, {"....yyy.....", "..mmmmmmm...", ".ymmmmmmk...", "BBBBBBBBBBB.", "BBBBBBBBBBBy"}},
                   {{'B', 0xC9401Eu}, {'m', 0xE8642Au}, {'y', 0xFFB020u}, {'k', 0xB8301Au}}, "leaf pile");
}

TEST_F(FloraLooks, SnowmanAndSnowMound) {
    i32 sx = 0, b = 0;
    find(3, [](const flora_cell &f) { return f.a < 0.22f; }, sx, b);
    // Three balls by the ellipse rule; the bottom ball touches the surface row b.
    expect_picture(sx, b,
                   {-9, -17, {"........WWW.......", ".......WkWkW......", ".......WWnnn......", ".......WWWWW......",
                              "a.....fffffff.....", ".aaaa..WWWWf.....a", "......WWWWWfWaaaa.", "......WWWWWWW.....",
                              "......WWWkWWW.....", ".......WWWWW......", ".......SWWWS......", "......SSSkSSS.....",
                              ".....SSSSSSSSS....", ".....SSSSSSSSS....", ".....SSSSSSSSS....", "......hhhhhhS.....",
                              "......hhhhhh......", ".........S........"}},
                   {{'W', 0xFFFFFFu}, {'S', 0xF4FAFFu}, {'h', 0xD6E8F4u}, {'k', 0x1D1020u}, {'n', 0xFF8A2Au}, {'f', 0xE8442Au},
                    {'a', 0x6B3E1Fu}},
                   "snowman");
    find(3, [](const flora_cell &f) { return f.a >= 0.22f; }, sx, b);
    expect_picture(sx, b, {-5, -5, {"....W......", "..WWWWWWW..", "..WWWWWWW..", "SSSSSSSSSSS", "ccccccccccc"}},
                   {{'W', 0xFFFFFFu}, {'S', 0xF4FAFFu}, {'c', 0xCFE3F2u}}, "snow mound");
}

// ---- Ground props ----------------------------------------------------------

class PropLooks : public Looks {
  protected:
    // Draws the props with the given style around a present prop of variant
    // want_v whose neighbouring cells hold none; returns its (sx, b).
    bool find(i32 style, i32 want_v, i32 &sx, i32 &b) {
        W->pal[PW_PROPS] = (u32)style;
        const u32 key = salt_key(W->seed, 0xF10Au);
        for (i32 c = 100; c < 6000; c++) {
            const u32 hc = cell_hash(key, c);
            if (!(hash01(hc, 0) <= 0.3f)) continue;
            const i32 v = (i32)(hash01(hc, 2) * 4.0f);
            if (v != want_v) continue;
            if (hash01(cell_hash(key, c - 1), 0) <= 0.3f || hash01(cell_hash(key, c + 1), 0) <= 0.3f) continue;
            const i32 X0 = 14 * c + (i32)(hash01(hc, 1) * 10.0f), X = X0 + 2;
            const i32 g = ground_h(W, X);
            if (g < 0 || ground_h(W, X0) != g || ground_h(W, X0 + 4) != g) continue;
            W->cam_x = (f64)(X - 80) + 0.5;
            sx = 80;
            b = W->ground_y - g;
            frame_test::fill(W, BG);
            draw_ground_props(W);
            return true;
        }
        return false;
    }
};

TEST_F(PropLooks, FlowerHeadColourByVariant) {
    const u32 heads[4] = {pal_acc0(W), pal_acc1(W), 0xFFFFFFu, 0xFF8FB8u};
    for (i32 v = 0; v < 4; v++) {
        i32 sx = 0, b = 0;
        ASSERT_TRUE(find(0, v, sx, b)) << v;
        expect_picture(sx, b, {-1, -5, {"HHH", "HcH", ".s.", ".s.", ".s."}},
                       {{'H', heads[v]}, {'c', 0xFFE066u}, {'s', pal_grass2(W)}}, "flower v " + std::to_string(v));
    }
}

TEST_F(PropLooks, MushroomCapAndSpot) {
    for (i32 v = 0; v < 4; v++) {
        i32 sx = 0, b = 0;
        ASSERT_TRUE(find(1, v, sx, b)) << v;
        const u32 cap = (v & 1) ? pal_acc0(W) : pal_acc1(W);
        // The spot is the cap blended toward acc0 at 60: unchanged on an acc0 cap.
        expect_picture(sx, b, {-1, -4, {"CCC", "CxC", ".t.", ".t."}},
                       {{'C', cap}, {'x', blendc(cap, pal_acc0(W), 60)}, {'t', 0xEFE6D2u}}, "mushroom v " + std::to_string(v));
    }
}

TEST_F(PropLooks, StoneWithPebbleOnOddVariants) {
    const u32 s = lerpc(0x9A9AA8u, pal_bg2(W), 0.3f);
    for (i32 v = 0; v < 4; v++) {
        i32 sx = 0, b = 0;
        ASSERT_TRUE(find(2, v, sx, b)) << v;
        expect_picture(sx, b, {-1, -2, {"gss..", (v & 1) ? "sssPP" : "sss.."}},
                       {{'s', s}, {'g', mulc(s, 1.2f)}, {'P', mulc(s, 0.85f)}}, "stone v " + std::to_string(v));
    }
}

}  // namespace
