// Exact looks of the season flora and the ground props, cell by cell.
//
// For each look a plant (or prop) is found whose neighbours do not draw,
// the layer is painted on a plain canvas, and the pixels around the
// plant's centre column sx and surface row b are compared with a small
// picture: one letter per pixel, "." untouched.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "backdrop/pl_backdrop.h"
#include "compositor/pl_comp_b.h"
#include "frame_fixture.h"

namespace {

constexpr u32 BG = 0x010203u;

struct picture {
    i32 dx0, dy0;  // offsets of the top-left letter from (sx, b)
    std::vector<std::string> rows;
};

class Looks : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        W->cam_dy = 0;
        W->lake_on = 0;
        W->road_on = 0;
        W->wave_on = 0;
        W->pier = 0;
    }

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
