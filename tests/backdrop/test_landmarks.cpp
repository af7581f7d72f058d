// Landmark placement and name boards: level ground, the road zone, the
// piers, the neighbour rule for types, both passes at the same places, and
// the board's width by its text.
#include <cmath>
#include <vector>

#include "backdrop_fixture.h"

using namespace bd_test;

namespace {

// A landmark candidate of cell k as the world's hashes lay it out.
struct cand {
    i64 k, X;
    bool present;
    i32 type, facing;
};

i32 raw_type(u32 H) { return (i32)(hash01(H, 2) * 10.0f) % 10; }

cand candidate(const pl_world *W, i64 k) {
    const u32 key = salt_key(W->seed, 0x1A4D3u);
    const u32 H = cell_hash(key, (i32)k), Hl = cell_hash(key, (i32)(k - 1));
    cand c;
    c.k = k;
    c.present = hash01(H, 0) <= 0.55f;
    c.type = raw_type(H);
    if (hash01(Hl, 0) <= 0.55f && raw_type(Hl) == c.type) c.type = (c.type + (i32)(hash01(H, 5) * 7.0f) + 1) % 10;
    c.X = 1300 * k + 200 + (i32)(hash01(H, 1) * 980.0f);
    c.facing = hash01(H, 3) < 0.5f ? 1 : -1;
    return c;
}

bool level(const pl_world *W, i64 X) {
    const i32 a = ground_h(W, (i32)(X - 40)), b = ground_h(W, (i32)(X - 68)), c = ground_h(W, (i32)(X - 12));
    return a >= 0 && a <= 4 && b >= 0 && b <= 5 && c >= 0 && c <= 5;
}

bool blank(const pl_world *W) { return count(W, BLANK) == (int64_t)W->w * W->h; }

}  // namespace

class LandmarkTest : public BackdropTest {
  protected:
    // Shows landmark X at screen column 100 and draws one pass on a blank
    // canvas; true when anything was drawn.
    bool drawn(const cand &c, i32 pass) {
        W->cam_x = (f64)(c.X - 100) + 0.25;
        fill(W, BLANK);
        draw_landmarks(W, pass);
        return !blank(W);
    }
    // The first present candidates from cell `from` on that pass a test.
    template <class F>
    std::vector<cand> find(i64 from, i32 n, F ok) {
        std::vector<cand> v;
        for (i64 k = from; k < from + 20000 && (i32)v.size() < n; ++k) {
            const cand c = candidate(W, k);
            if (c.present && ok(c)) v.push_back(c);
        }
        return v;
    }
};

// The ground test: 0..4 px at X - 40, 0..5 at X - 68 and X - 12; a height of
// 5 under the anchor drops the landmark, 5 beside it keeps it.
TEST_F(LandmarkTest, OnlyOnLevelGround) {
    i32 cases[4] = {0, 0, 0, 0};  // 5 at X-40, 5 at X-12 kept, 6 at X-68, plain kept
    for (i64 k = -200; k < 4000; ++k) {
        const cand c = candidate(W, k);
        if (!c.present) continue;
        const i32 a = ground_h(W, (i32)(c.X - 40)), b = ground_h(W, (i32)(c.X - 68)), d = ground_h(W, (i32)(c.X - 12));
        const bool want = level(W, c.X);
        ASSERT_EQ(drawn(c, LM_PASS_PLAQUE), want) << "cell " << k << " heights " << a << " " << b << " " << d;
        if (a == 5 && b <= 5 && d <= 5) ++cases[0];
        if (d == 5 && a <= 4 && b <= 5) ++cases[1];
        if (b == 6 && a <= 4 && d <= 5) ++cases[2];
        if (want) {
            ++cases[3];
            // The board stands 8 rows below the ground at X - 40, centred 4
            // columns right of the monument's anchor.
            EXPECT_EQ(at(W, 64, W->ground_y - a + 8 - 15), 0x3A2412u);
        }
    }
    for (i32 i = 0; i < 4; ++i) EXPECT_GT(cases[i], 0) << "case " << i;
}

// Over water the terrain height is negative, which fails the ground test.
TEST_F(LandmarkTest, NegativeGroundDrops) {
    i32 tried = 0;
    for (const cand &c : find(0, 40, [&](const cand &c) { return level(W, c.X); })) {
        for (i32 d = 1; d <= 28 && tried < 3; ++d) {
            W->lake_on = 1;
            W->lake_x1 = (f64)(c.X - 40 - d);
            W->lake_x0 = W->lake_x1 - 300.0;
            W->lake_max_depth = 40.0f;
            W->lake_seed = 0x1234567u;
            W->pier = 0;
            const i32 a = ground_h(W, (i32)(c.X - 40)), b = ground_h(W, (i32)(c.X - 68)),
                      e = ground_h(W, (i32)(c.X - 12));
            if (b < 0 && b >= -5 && a >= 0 && a <= 4 && e >= 0 && e <= 5) {
                EXPECT_FALSE(drawn(c, LM_PASS_PLAQUE)) << "height " << b << " at X - 68";
                EXPECT_FALSE(drawn(c, LM_PASS_MONUMENT));
                ++tried;
            }
            W->lake_on = 0;
        }
    }
    EXPECT_GT(tried, 0);
}

// The road zone drops a landmark when X or X - 80 lies strictly inside it;
// an end exactly on X or X - 80 keeps it.
TEST_F(LandmarkTest, RoadZoneStrictlyInsideDrops) {
    const std::vector<cand> cs = find(10, 6, [&](const cand &c) { return level(W, c.X); });
    ASSERT_EQ(cs.size(), 6u);
    for (const cand &c : cs) {
        const f64 X = (f64)c.X;
        const struct {
            f64 x0, x1;
            bool kept;
        } cases[] = {
            {X, X + 400.0, true},            // X on the zone's start
            {X - 1.0, X + 400.0, false},     // X strictly inside
            {X - 300.0, X - 80.0, true},     // X - 80 on the zone's end
            {X - 300.0, X - 79.0, false},    // X - 80 strictly inside
            {X - 80.0, X + 0.5, false},      // both at or inside the ends
            {X + 1.0, X + 400.0, true},      // beyond X
        };
        for (const auto &z : cases) {
            W->road_on = 1;
            W->road_x0 = z.x0;
            W->road_x1 = z.x1;
            W->road_h = 3;
            ASSERT_TRUE(level(W, c.X));
            EXPECT_EQ(drawn(c, LM_PASS_PLAQUE), z.kept) << "zone " << z.x0 - X << " .. " << z.x1 - X;
            EXPECT_EQ(drawn(c, LM_PASS_MONUMENT), z.kept);
        }
        W->road_on = 0;
    }
}

// A landmark whose anchor column X - 40 lies on (or within 7 px of) a pier
// is dropped even on level ground.
TEST_F(LandmarkTest, PierDrops) {
    i32 tried = 0;
    for (const cand &c : find(0, 60, [&](const cand &c) { return level(W, c.X); })) {
        for (i32 d = -60; d <= 60 && tried < 4; ++d) {
            // The near pier runs from lake_x0 - 12 to lake_x0 + 40 (d >= 0),
            // the far pier from lake_x1 - 40 to lake_x1 + 12 (d < 0).
            W->lake_on = 1;
            if (d >= 0) {
                W->lake_x0 = (f64)(c.X - 40 + d);
                W->lake_x1 = W->lake_x0 + 300.0;
            } else {
                W->lake_x1 = (f64)(c.X - 40 + d + 30);
                W->lake_x0 = W->lake_x1 - 300.0;
            }
            W->lake_max_depth = 0.0f;  // a flat bed: the shore stays dry enough
            W->lake_seed = 0x1234567u;
            W->pier = 40;
            if (pier_near(W, (f64)(c.X - 40)) && level(W, c.X)) {
                EXPECT_FALSE(drawn(c, LM_PASS_PLAQUE)) << "pier end at X - 40 + " << d;
                EXPECT_FALSE(drawn(c, LM_PASS_MONUMENT));
                ++tried;
            }
        }
        W->lake_on = 0;
        W->pier = 0;
    }
    EXPECT_GT(tried, 0);
}

// The type moves on when the left neighbour passed its presence test with
// the same raw type; the board and the monument both show the moved type,
// the monument facing by the cell's hash.
TEST_F(LandmarkTest, SameTypeNeighbourMovesTheTypeOnAndBothPassesAgree) {
    const u32 key = salt_key(W->seed, 0x1A4D3u);
    i32 moved = 0, plain = 0;
    pl_world *V = pl_create(W->w, W->h, 1);
    for (i64 k = 1; k < 30000 && (moved < 5 || plain < 5); ++k) {
        const cand c = candidate(W, k);
        if (!c.present || !level(W, c.X)) continue;
        const u32 Hl = cell_hash(key, (i32)(k - 1));
        const bool same = hash01(Hl, 0) <= 0.55f && raw_type(Hl) == raw_type(cell_hash(key, (i32)k));
        if (same) {
            ASSERT_NE(c.type, raw_type(cell_hash(key, (i32)k)));
            ++moved;
        } else {
            ++plain;
        }
        const i32 g = ground_h(W, (i32)(c.X - 40));
        // Board.
        ASSERT_TRUE(drawn(c, LM_PASS_PLAQUE));
        V->cam_dy = 0;
        fill(V, BLANK);
        lm_plaque(V, c.type, 64, W->ground_y - g + 8);
        ASSERT_EQ(snap(W), snap(V)) << "cell " << k;
        // Monument.
        ASSERT_TRUE(drawn(c, LM_PASS_MONUMENT));
        fill(V, BLANK);
        V->t = W->t;
        V->hour = W->hour;
        V->min = W->min;
        lm_draw(V, c.type, 60, W->ground_y - g + 3, c.facing);
        ASSERT_EQ(snap(W), snap(V)) << "cell " << k;
    }
    pl_destroy(V);
    EXPECT_GE(moved, 5);
    EXPECT_GE(plain, 5);
}

// The board's width follows its text: 4n + 5 px inside the frame.
TEST_F(BackdropTest, PlaqueBoardWidthFollowsText) {
    const struct {
        i32 type, board;
    } cases[] = {{LM_NEW_YORK, 37}, {LM_SEATTLE, 77}, {LM_PISA, 45}, {LM_WILTSHIRE, 73}};
    for (const auto &c : cases) {
        fill(W, BLANK);
        lm_plaque(W, c.type, 120, 100);
        i32 n = 0;
        for (i32 x = 0; x < W->w; ++x) n += at(W, x, 100 - 14) == 0x7A4A24u;
        EXPECT_EQ(n, c.board) << LM_NAME[c.type];
        EXPECT_GT(count(W, 0xFFF3C2u), 0);
    }
    // A type outside 0..9 names the standing stones.
    fill(W, BLANK);
    lm_plaque(W, LM_WILTSHIRE, 120, 100);
    const std::vector<u32> stones = snap(W);
    for (i32 t : {10, 255, -1}) {
        fill(W, BLANK);
        lm_plaque(W, t, 120, 100);
        EXPECT_EQ(snap(W), stones) << "type " << t;
    }
}

TEST(BackdropNames, PlaqueTexts) {
    const char *want[10] = {"PISA ITALY",     "GIZA EGYPT", "LAS VEGAS NEVADA",  "SEATTLE WASHINGTON",
                            "PARIS FRANCE",   "NEW YORK",   "LONDON ENGLAND",    "AGRA INDIA",
                            "WILTSHIRE ENGLAND", "ST LOUIS MISSOURI"};
    for (i32 i = 0; i < 10; ++i) EXPECT_STREQ(LM_NAME[i], want[i]);
}
