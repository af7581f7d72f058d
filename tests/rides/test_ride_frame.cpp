// The road-vehicle and vessel frames: the look hashes, the jolt, the ground
// shadow, the headlight beam, the capped line and the dispatch fallbacks.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "ride_fixture.h"

using namespace ride_test;

namespace {

std::set<std::pair<i32, i32>> changed(const Canvas &c, u32 bg) {
    std::set<std::pair<i32, i32>> s;
    for (i32 y = 0; y < c.W->h; y++)
        for (i32 x = 0; x < c.W->w; x++)
            if (c.at(x, y) != bg) s.insert({x, y});
    return s;
}

}  // namespace

TEST(RideFrame, LookHashesAreCellHashesWithoutTheLastMultiplication) {
    struct {
        u32 seed;
        f64 road_x0;
        u32 lake_seed;
    } cases[] = {{1, 0.0, 0}, {7, 312.9, 0xDEADBEEFu}, {0xFFFFFFFFu, -41.7, 5}, {123456, 2147483000.5, 77}};
    for (auto k : cases) {
        Canvas c(64, 64);
        c.W->seed = k.seed;
        c.W->road_x0 = k.road_x0;
        c.W->lake_seed = k.lake_seed;
        EXPECT_EQ(veh_hash(c.W.get()) * PL_G, cell_hash(salt_key(k.seed, 0x70ADu), (i32)k.road_x0)) << k.road_x0;
        EXPECT_EQ(boat_hash(c.W.get()) * PL_G, cell_hash(salt_key(k.seed, 0xB0A7u), (i32)k.lake_seed));
    }
    // Two rides whose zones start at the same truncated column look alike.
    Canvas a(64, 64), b(64, 64);
    a.W->road_x0 = 500.2;
    b.W->road_x0 = 500.9;
    EXPECT_EQ(veh_hash(a.W.get()), veh_hash(b.W.get()));
    // A zone start far beyond 32 bits still hashes, wrapping its column.
    a.W->road_x0 = 9007199254740992.0;
    b.W->road_x0 = 9007199254740992.0 + 4294967296.0;
    EXPECT_EQ(veh_hash(a.W.get()), veh_hash(b.W.get()));
}

TEST(RideFrame, BumpNeedsSpeedAboveEightAndAHighSine) {
    const f64 peak = 3.14159265 / 16.0;  // sinf(8t) = 1
    struct {
        f32 speed;
        f64 t;
        i32 bump;
    } cases[] = {{8.0f, peak, 0}, {8.1f, peak, 1}, {40.0f, peak, 1}, {8.1f, 0.0, 0},
                 {8.1f, 0.09, 0},  // sinf(0.72) = 0.659
                 {8.1f, 0.1, 1},   // sinf(0.8) = 0.717
                 {0.0f, peak, 0}};
    for (auto k : cases) {
        Canvas c(64, 64);
        c.W->speed = k.speed;
        c.W->t = k.t;
        EXPECT_EQ(veh_bump(c.W.get()), k.bump) << k.speed << " " << k.t;
    }
}

TEST(RideFrame, ShadowDarkensOnlyItsRowAndColumns) {
    Canvas c(64, 16);
    const u32 cols[3] = {0xFFFFFFu, 0x808080u, 0x000000u};
    for (i32 y = 0; y < 16; y++)
        for (i32 x = 0; x < 64; x++) c.buf[(size_t)y * 64 + x] = cols[(x + y) % 3];
    const std::vector<u32> before = c.buf;
    veh_shadow(c.W.get(), 10, 22, 9);
    for (i32 y = 0; y < 16; y++)
        for (i32 x = 0; x < 64; x++) {
            const u32 was = before[(size_t)y * 64 + x], now = c.at(x, y);
            if (y != 9 || x < 12 || x > 30) {
                EXPECT_EQ(now, was) << x << "," << y;
                continue;
            }
            const u32 want = was == 0xFFFFFFu ? 0xB9B9B9u : (was == 0x808080u ? 0x5D5D5Du : 0u);
            EXPECT_EQ(now, want) << x;
        }
    // A body too short still darkens one column; a row off the canvas nothing.
    c.buf = before;
    veh_shadow(c.W.get(), 10, 2, 3);
    i32 diff = 0;
    for (size_t i = 0; i < before.size(); i++) diff += before[i] != c.buf[i];
    EXPECT_EQ(diff, 1);
    EXPECT_EQ(c.at(12, 3), 0xB9B9B9u);
    c.buf = before;
    veh_shadow(c.W.get(), -100, 400, 16);
    c.W->cam_dy = -20;
    veh_shadow(c.W.get(), 0, 64, 5);
    EXPECT_EQ(c.buf, before);
}

TEST(RideFrame, HeadlightBeamStrengthAndCheckerboard) {
    const i32 x = 20, y = 30;
    // Nothing below a quarter.
    Canvas a(80, 60, 0x808080u);
    vheadlight(a.W.get(), x, y, 0.249f);
    EXPECT_TRUE(changed(a, 0x808080u).empty());

    // At full strength on black: the first lit cell and its untouched neighbour.
    Canvas b(80, 60, 0);
    vheadlight(b.W.get(), x, y, 1.0f);
    EXPECT_EQ(b.at(x + 2, y), 0x2D2B1Fu);
    EXPECT_EQ(b.at(x + 2, y - 1), 0u);
    EXPECT_EQ(b.at(x + 2, y + 1), 0u);
    // The last column still lightens (strength 4) on a grey ground.
    Canvas g(80, 60, 0x808080u);
    vheadlight(g.W.get(), x, y, 1.0f);
    std::set<std::pair<i32, i32>> want;
    for (i32 i = 0; i < 22; i++) {
        const i32 q = i / 4;
        for (i32 j = 0; j < 2 * q + 3; j++)
            if ((i - 1 - q + j) % 2 == 0) want.insert({x + 2 + i, y - 1 - q + i / 7 + j});
    }
    EXPECT_EQ(changed(g, 0x808080u), want);
    EXPECT_EQ(g.at(x + 23, y - 2), 0x818180u);  // column 21, row j = 1, strength 4

    // A weak beam darkens its tip: strength 11 lightens column 0 and turns
    // to darkening from column 6 on.
    Canvas w(80, 60, 0x808080u);
    vheadlight(w.W.get(), x, y, 0.25f);
    EXPECT_EQ(w.at(x + 2, y), 0x858482u);      // strength 11
    EXPECT_EQ(w.at(x + 7, y - 1), 0x808080u);  // column 5, row j = 1, strength 1: too weak to show
    EXPECT_EQ(w.at(x + 8, y - 2), 0x7F7F7Fu);  // column 6, row j = 0: strength -1
}

TEST(RideFrame, HeadlightBeamFollowsItsFormulaAtAnyStrength) {
    // The beam against its formula worked in wide integers, on a background
    // where every channel lies below, at and above the warm colour's. Beyond
    // full strength the formula moves a channel past the warm colour and the
    // clamp stops it at 0 or 255; the beam must keep doing exactly that,
    // without an overflow, however large the strength.
    const i32 x = 20, y = 30, w = 80, h = 60;
    std::vector<u32> bg((size_t)w * h);
    for (size_t i = 0; i < bg.size(); i++) bg[i] = lowbias32((u32)i * 2654435761u) & 0xFFFFFFu;
    bg[(size_t)y * w + x + 2] = 0xFFF2B0u;
    const f32 ks[] = {0.249f, 0.25f, 0.5f, 42.0f / 46.0f, 1.0f, 6.48f, 6.5f, 10.0f, 300.0f, 1e6f, 1e30f, INFINITY, NAN};
    for (f32 k : ks) {
        std::vector<u32> want = bg;
        if (k >= 0.25f) {
            const f32 p = k * 46.0f;
            const int64_t a = p >= 1e15f ? (int64_t)1e15 : (int64_t)p;
            for (i32 i = 0; i < 22; i++) {
                const i32 q = i / 4;
                const int64_t e = a - 2 * i;
                for (i32 j = 0; j < 2 * q + 3; j++) {
                    if ((i - 1 - q + j) % 2 != 0) continue;
                    u32 &px = want[(size_t)(y - 1 - q + i / 7 + j) * w + x + 2 + i];
                    const int64_t tgt[3] = {255, 242, 176};
                    u32 out = 0;
                    for (i32 ch = 0; ch < 3; ch++) {
                        const int64_t v = (px >> (16 - 8 * ch)) & 255u;
                        out |= (u32)std::clamp<int64_t>(v + (((tgt[ch] - v) * e) >> 8), 0, 255) << (16 - 8 * ch);
                    }
                    px = out;
                }
            }
        }
        Canvas c(w, h);
        c.buf = bg;
        c.W->px = c.buf.data();
        vheadlight(c.W.get(), x, y, k);
        i32 bad = 0;
        for (size_t i = 0; i < bg.size(); i++) bad += c.buf[i] != want[i];
        EXPECT_EQ(bad, 0) << "k " << k;
    }
}

TEST(RideFrame, LineKeepsItsDirectionAndStopsAfterSixtyFourCells) {
    Canvas a(40, 40, 0), b(40, 40, 0);
    veh_line(a.W.get(), 13, 26, 12, 6, 1);
    veh_line(b.W.get(), 12, 6, 13, 26, 1);
    for (i32 y = 6; y <= 26; y++) {
        EXPECT_EQ(a.at(y >= 16 ? 13 : 12, y), 1u) << y;
        EXPECT_EQ(a.at(y >= 16 ? 12 : 13, y), 0u) << y;
    }
    // The reversed line switches one row later.
    EXPECT_EQ(b.at(12, 16), 1u);
    EXPECT_EQ(b.at(13, 16), 0u);
    EXPECT_EQ(b.at(13, 17), 1u);
    EXPECT_EQ(changed(a, 0).size(), 21u);

    Canvas c(200, 8, 0);
    veh_line(c.W.get(), 0, 3, 150, 3, 1);
    EXPECT_EQ(changed(c, 0).size(), 64u);
    EXPECT_EQ(c.at(63, 3), 1u);
    EXPECT_EQ(c.at(64, 3), 0u);
    // One cell for a point; off-canvas cells are clipped, not wrapped.
    Canvas d(20, 20, 0);
    veh_line(d.W.get(), 5, 5, 5, 5, 1);
    EXPECT_EQ(changed(d, 0).size(), 1u);
    Canvas e(20, 20, 0);
    veh_line(e.W.get(), -10, 2, 30, 2, 1);
    EXPECT_EQ(changed(e, 0).size(), 20u);
}

TEST(RideFrame, KindsWithoutALampHaveNoBeamAndTheJeepsStartsAboveAQuarter) {
    for (i32 kind : {PL_VEH_FORKLIFT, PL_VEH_SKATEBOARD, PL_VEH_BUS}) {
        Canvas d(160, 96), n(160, 96);
        n.night();
        for (Canvas *c : {&d, &n}) {
            c->W->veh = kind;
            c->W->t = 3.0;
            draw_h_road(c->W.get(), 80, 70, 0);
        }
        if (kind == PL_VEH_BUS) EXPECT_NE(d.buf, n.buf);
        else EXPECT_EQ(d.buf, n.buf) << kind;
    }
    // The jeep: nothing at exactly 0.25, a beam just above it.
    auto jeep = [](f32 nk) {
        Canvas c(160, 96);
        c.W->road_on = 1;
        c.W->road_x0 = -5000;
        c.W->road_x1 = 5000;
        c.W->road_h = 3;
        veh_jeep(c.W.get(), 60, 0, 0, 0, 5u, 0, nk);
        return c.buf;
    };
    EXPECT_EQ(jeep(0.0f), jeep(0.25f));
    EXPECT_NE(jeep(0.25f), jeep(0.26f));
}

TEST(RideFrame, KindOutOfRangeDrawsAsTheBusAndVesselOutOfRangeDrawsNothing) {
    Canvas bus(160, 96);
    bus.W->veh = PL_VEH_BUS;
    bus.W->t = 2.0;
    draw_h_road(bus.W.get(), 80, 70, 0);
    for (i32 v : {-1, 11, 1000, INT32_MIN}) {
        Canvas c(160, 96);
        c.W->veh = v;
        c.W->t = 2.0;
        draw_h_road(c.W.get(), 80, 70, 0);
        EXPECT_EQ(c.buf, bus.buf) << v;
    }
    for (i32 b : {-1, 0, 6, 99}) {
        Canvas c(160, 96);
        c.W->boat = b;
        draw_h_vessel(c.W.get(), 80, 70, 0);
        EXPECT_TRUE(changed(c, BG).empty()) << b;
    }
}

TEST(RideFrame, VesselBobsAndDips) {
    Canvas c(64, 64);
    pl_world *W = c.W.get();
    // The jet ski dips at speed only while sinf(11t) > 0.3; the speedboat
    // while sinf(8t) > 0.5.
    W->t = 3.14159265 / 22.0;
    W->speed = 20.0f;
    EXPECT_EQ(vessel_bob(W, PL_BOAT_JETSKI), 0);
    W->speed = 20.5f;
    EXPECT_EQ(vessel_bob(W, PL_BOAT_JETSKI), 1);
    W->t = 0.0;
    EXPECT_EQ(vessel_bob(W, PL_BOAT_JETSKI), 0);
    W->t = 3.14159265 / 16.0;
    EXPECT_EQ(vessel_bob(W, PL_BOAT_SPEEDBOAT), 1);
    W->speed = 20.0f;
    EXPECT_EQ(vessel_bob(W, PL_BOAT_SPEEDBOAT), 0);
    // The floating kinds bob between -1 and 1 whatever the speed.
    for (i32 kind : {PL_BOAT_TUG, PL_BOAT_DUCK, PL_BOAT_SHIP}) {
        std::set<i32> seen;
        for (i32 i = 0; i < 400; i++) {
            W->t = 0.05 * i;
            seen.insert(vessel_bob(W, kind));
        }
        EXPECT_EQ(seen, (std::set<i32>{-1, 0, 1})) << kind;
    }
    // The tables: the same index of each table for tug, duck and ship.
    EXPECT_EQ(vessel_colour(PL_BOAT_TUG, 2), 0x2FB05Au);
    EXPECT_EQ(vessel_colour(PL_BOAT_DUCK, 6), 0x6FD0FFu);
    EXPECT_EQ(vessel_colour(PL_BOAT_SHIP, 7), 0xF08A2Au);
    EXPECT_EQ(vessel_colour(PL_BOAT_JETSKI, 9), 0xFF6A2Au);
    EXPECT_EQ(vessel_colour(PL_BOAT_SPEEDBOAT, 0xFFFFFFFFu), 0xE8442Au);  // 0xFFFFFFFF % 5 = 0
}
