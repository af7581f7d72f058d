// The small painters the hero drawing uses: the flying car's wheel, the road
// wheels, the swim fin and the lake-bed rock.
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/pl_draw.h"
#include "rides/pl_rides.h"
#include "underground/pl_underground.h"

namespace {

constexpr u32 BG = 0x203040u;

// A zeroed world over a canvas of its own.
struct Canvas {
    std::unique_ptr<pl_world> W = std::make_unique<pl_world>();
    std::vector<u32> buf;
    Canvas(i32 w, i32 h) {
        buf.assign((size_t)w * h, BG);
        W->w = w;
        W->h = h;
        W->ground_y = (i32)(0.76f * (f32)h);
        W->px = buf.data();
    }
    void clear() { std::fill(buf.begin(), buf.end(), BG); }
    u32 at(i32 x, i32 y) const { return buf[(size_t)y * W->w + x]; }
    std::map<std::pair<i32, i32>, u32> drawn() const {
        std::map<std::pair<i32, i32>, u32> m;
        for (i32 y = 0; y < W->h; y++)
            for (i32 x = 0; x < W->w; x++)
                if (at(x, y) != BG) m[{x, y}] = at(x, y);
        return m;
    }
};

TEST(DrawWheel, SpokeStepsWithPhase) {
    Canvas c(40, 30);
    const std::pair<i32, i32> SPOKE[4] = {{2, 1}, {4, 2}, {3, 4}, {1, 3}};
    for (i32 phase = -4; phase < 12; phase++) {
        c.clear();
        draw_wheel(c.W.get(), 10, 12, phase);
        auto m = c.drawn();
        // 4 + 4 * 6 + 4 cells, one of them white.
        ASSERT_EQ(m.size(), 32u) << phase;
        const auto sp = SPOKE[phase & 3];
        i32 white = 0, hub = 0, tyre = 0;
        for (auto &[p, col] : m) {
            const i32 dx = p.first - 10, dy = p.second - 12;
            if (col == 0xFFFFFFu) {
                white++;
                EXPECT_EQ(std::make_pair(dx, dy), sp) << phase;
            } else if (col == 0xA9A9B8u) {
                hub++;
                EXPECT_TRUE(dx >= 2 && dx <= 3 && dy >= 2 && dy <= 3);
            } else {
                EXPECT_EQ(col, 0x1D1020u);
                tyre++;
            }
        }
        EXPECT_EQ(white, 1);
        // The spoke lies on the hub for no phase: the hub keeps all four cells.
        EXPECT_EQ(hub, 4);
        EXPECT_EQ(tyre, 27);
        // The corners stay open.
        for (auto corner : {std::make_pair(0, 0), {5, 0}, {0, 5}, {5, 5}}) EXPECT_EQ(m.count({10 + corner.first, 12 + corner.second}), 0u);
    }
}

TEST(DrawWheel, HalfOffTheCanvasDrawsOnlyItsVisibleColumns) {
    Canvas c(40, 30);
    draw_wheel(c.W.get(), -3, 5, 0);
    auto m = c.drawn();
    for (auto &[p, col] : m) EXPECT_LE(p.first, 2);
    EXPECT_EQ(m.size(), 16u);  // columns x+3..x+5 of the 32 cells
    // Nothing wrapped to the right edge.
    for (i32 y = 0; y < 30; y++) EXPECT_EQ(c.at(39, y), BG);
    c.clear();
    c.W->cam_dy = 10;
    draw_wheel(c.W.get(), 5, 20, 0);  // rows 30..35 on screen: all clipped
    EXPECT_TRUE(c.drawn().empty());
}

TEST(RoadWheels, GenericWheelShapesBySize) {
    Canvas c(40, 40);
    c.W->hero_x = 0.0;
    struct {
        i32 d;
        size_t centre;
    } cases[] = {{7, 5}, {8, 4}, {6, 4}, {11, 9}};
    for (auto k : cases) {
        c.clear();
        vwheel(c.W.get(), 5, 30, k.d, 0xC8CCD8u);
        auto m = c.drawn();
        size_t centre = 0;
        for (auto &[p, col] : m) {
            EXPECT_TRUE(p.first >= 5 && p.first < 5 + k.d && p.second >= 30 - k.d && p.second < 30) << k.d;
            centre += col == 0x6A7084u;
        }
        EXPECT_EQ(centre, k.centre) << "d " << k.d;
    }
    // d 7 leaves three cells untouched in each corner.
    c.clear();
    vwheel(c.W.get(), 5, 30, 7, 0xC8CCD8u);
    for (auto p : {std::make_pair(0, 0), {1, 0}, {0, 1}, {6, 0}, {5, 0}, {6, 1}, {0, 6}, {0, 5}, {1, 6}, {6, 6}, {5, 6}, {6, 5}})
        EXPECT_EQ(c.at(5 + p.first, 23 + p.second), BG) << p.first << "," << p.second;
    EXPECT_NE(c.at(5 + 1, 23 + 1), BG);
}

TEST(RoadWheels, MarksComeBackAfterOneTurn) {
    Canvas c(40, 40);
    c.W->hero_x = 3.0;
    vwheel(c.W.get(), 5, 30, 8, 0xC8CCD8u);
    auto a = c.drawn();
    c.clear();
    c.W->hero_x = 3.0 + 2.0 * 3.14159265358979 * 4.0;
    vwheel(c.W.get(), 5, 30, 8, 0xC8CCD8u);
    EXPECT_EQ(c.drawn(), a);
}

TEST(RoadWheels, MarksTurnClockwiseWithTravel) {
    // d 8 (e = 4): the two white marks sit 0.55 e from the centre at the
    // angles hero_x / e and opposite it; rows grow downward.
    struct {
        f64 hero_x;
        std::pair<i32, i32> m0, m1;  // (column, row) offsets from (x, y - d)
    } cases[] = {{0.0, {6, 4}, {1, 4}}, {5.6, {4, 6}, {3, 1}}};
    Canvas c(40, 40);
    for (auto k : cases) {
        c.clear();
        c.W->hero_x = k.hero_x;
        vwheel(c.W.get(), 5, 30, 8, 0xC8CCD8u);
        std::set<std::pair<i32, i32>> marks;
        for (auto &[p, col] : c.drawn())
            if (col == 0xFFFFFFu) marks.insert({p.first - 5, p.second - 22});
        EXPECT_EQ(marks, (std::set<std::pair<i32, i32>>{k.m0, k.m1})) << k.hero_x;
    }
}

TEST(RoadWheels, BicycleSpokeIsLevelAtTheStart) {
    Canvas c(40, 40);
    c.W->hero_x = 0.0;
    vwheel_bike(c.W.get(), 10, 30);
    for (i32 dx : {1, 2, 5, 6}) EXPECT_EQ(c.at(10 + dx, 26), 0xD8D8E6u) << dx;
    EXPECT_EQ(c.at(13, 25), 0x8A90A0u);
}

TEST(RoadWheels, OffRoadWheelAtTheStart) {
    // hero_x = 0: tread blocks alternate by 30-degree sectors (D dark, L
    // light), then the inner band, the rim, the hub and four lug nuts.
    const char *PIC[11] = {
        "...DDLLL...", "..LDDiLLD..", ".LLirrriDD.", "DDirrnrriLL", "DDrrhhhrrLL", "DirnhhhnriD",
        "LLrrhhhrrDD", "LLirrnrriDD", ".DDirrriLL.", "..DLLiDDL..", "...LLLDD...",
    };
    const std::map<char, u32> COL = {{'D', 0x15101Au}, {'L', 0x4A4F5Cu}, {'i', 0x23232Eu},
                                     {'r', 0xC8CCD8u}, {'h', 0x6A7084u}, {'n', 0x3A3F4Cu}};
    Canvas c(40, 40);
    c.W->hero_x = 0.0;
    vwheel_4x4(c.W.get(), 10, 30);
    for (i32 j = -1; j <= 11; j++)
        for (i32 k = -1; k <= 11; k++) {
            const char ch = (j >= 0 && j < 11 && k >= 0 && k < 11) ? PIC[j][k] : '.';
            EXPECT_EQ(c.at(10 + k, 19 + j), ch == '.' ? BG : COL.at(ch)) << k << "," << j;
        }
}

TEST(RoadWheels, OffRoadTreadAdvancesOneBlockPerTwelfthTurn) {
    // A twelfth of a turn (5.5 * 2 pi / 12 px) swaps the two tread colours.
    Canvas c(40, 40);
    c.W->hero_x = 100.0;
    vwheel_4x4(c.W.get(), 10, 30);
    auto a = c.drawn();
    c.clear();
    c.W->hero_x = 100.0 + 5.5 * 2.0 * 3.14159265358979 / 12.0;
    vwheel_4x4(c.W.get(), 10, 30);
    auto b = c.drawn();
    i32 tread = 0, swapped = 0;
    for (auto &[p, col] : a) {
        if (col != 0x15101Au && col != 0x4A4F5Cu) continue;
        tread++;
        swapped += b.at(p) == (col == 0x15101Au ? 0x4A4F5Cu : 0x15101Au);
    }
    EXPECT_GT(tread, 30);
    EXPECT_GE(swapped, tread - 2);  // cells on a sector boundary may round either way
    // Half-off the left edge: only the visible columns, nothing wraps.
    c.clear();
    vwheel_4x4(c.W.get(), -6, 30);
    for (auto &[p, col] : c.drawn()) EXPECT_LE(p.first, 4);
    for (i32 y = 0; y < 40; y++) EXPECT_EQ(c.at(39, y), BG);
}

TEST(DvFin, FlatFinShape) {
    Canvas c(40, 30);
    dv_fin(c.W.get(), 20, 10, 0);
    auto m = c.drawn();
    EXPECT_EQ(m.size(), 8u * 2 + 6u);
    for (i32 i = 0; i < 8; i++) {
        EXPECT_EQ(c.at(20 - i, 10), 0x1D3A78u) << i;
        EXPECT_EQ(c.at(20 - i, 11), i < 6 ? 0x2F5FA8u : 0x4FA6F5u) << i;
        EXPECT_EQ(c.at(20 - i, 12), (i >= 1 && i <= 6) ? 0x1D3A78u : BG) << i;
    }
    EXPECT_EQ(c.at(21, 10), BG);  // nothing right of the heel
}

TEST(DvFin, SlopesTruncateTowardZero) {
    Canvas c(40, 30);
    struct {
        i32 slope, i, row;  // top row of column i relative to y
    } cases[] = {{-3, 1, 0}, {-3, 2, -1}, {-3, 7, -5}, {3, 1, 0}, {3, 7, 5}, {1, 3, 0}, {1, 4, 1}, {-1, 4, -1}};
    for (auto k : cases) {
        c.clear();
        dv_fin(c.W.get(), 20, 12, k.slope);
        EXPECT_EQ(c.at(20 - k.i, 12 + k.row), 0x1D3A78u) << k.slope << " " << k.i;
        EXPECT_EQ(c.at(20 - k.i, 12 + k.row - 1), BG) << k.slope << " " << k.i;
    }
}

TEST(DvRock, ThreeLayersLitFromTheUpperLeft) {
    Canvas c(60, 50);
    dv_rock(c.W.get(), 30, 25, 100, 13.0f, 10.0f);
    auto m = c.drawn();
    std::map<u32, i32> n;
    for (auto &[p, col] : m) n[col]++;
    EXPECT_EQ(n.size(), 3u);
    EXPECT_GT(n[0x45485Au], 0);
    EXPECT_GT(n[0x6B6F7Eu], 0);
    EXPECT_GT(n[0x8A8FA2u], 0);
    EXPECT_EQ(c.at(27, 23), 0x8A8FA2u);  // highlight centre (x - 3, y - 2)
    EXPECT_EQ(c.at(30 + 13, 25), 0x45485Au);  // the outer rim at the right end
    EXPECT_EQ(c.at(30 + 14, 25), BG);
    EXPECT_EQ(c.at(30, 25 - 10), 0x45485Au);
    EXPECT_EQ(c.at(30, 25 + 10), 0x45485Au);
    // Rows covered: exactly -10..10 around the centre.
    i32 lo = 99, hi = -99;
    for (auto &[p, col] : m) {
        lo = std::min(lo, p.second - 25);
        hi = std::max(hi, p.second - 25);
    }
    EXPECT_EQ(lo, -10);
    EXPECT_EQ(hi, 10);
}

TEST(DvRock, CutRowsAreLeftOut) {
    Canvas c(60, 50);
    dv_rock(c.W.get(), 30, 25, 25, 13.0f, 10.0f);  // centre on the clip row
    auto m = c.drawn();
    ASSERT_FALSE(m.empty());
    for (auto &[p, col] : m) EXPECT_LT(p.second, 25);
    EXPECT_EQ(c.at(38, 24), 0x6B6F7Eu);
    // The compositor's clip of sb + 1 keeps the bed row sb.
    c.clear();
    dv_rock(c.W.get(), 30, 30, 31, 11.0f, 8.0f);
    bool row30 = false;
    for (auto &[p, col] : c.drawn()) {
        EXPECT_LE(p.second, 30);
        row30 |= p.second == 30;
    }
    EXPECT_TRUE(row30);
}

TEST(DvRock, TinyRocksStaySound) {
    Canvas c(30, 30);
    // The core's semi-axes are -0.5: the same pixels as 0.5, its centre only.
    dv_rock(c.W.get(), 10, 10, 100, 1.0f, 1.0f);
    for (auto &[p, col] : c.drawn()) EXPECT_TRUE(std::abs(p.first - 10) <= 3 && std::abs(p.second - 10) <= 2);
    EXPECT_EQ(c.at(9, 9), 0x6B6F7Eu);
    c.clear();
    // Zero semi-axes: no body and no highlight (the core keeps its 1.5).
    dv_rock(c.W.get(), 10, 10, 100, 0.0f, 0.0f);
    for (auto &[p, col] : c.drawn()) EXPECT_EQ(col, 0x6B6F7Eu);
    c.clear();
    dv_rock(c.W.get(), 10, 10, 100, NAN, 1e30f);
    EXPECT_TRUE(c.drawn().empty());
}

}  // namespace
