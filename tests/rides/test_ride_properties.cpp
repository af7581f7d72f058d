// Properties every ride keeps, over all eleven vehicles and six boats with
// and without the jolt, blinking and night: the same pixels twice, nothing
// drawn outside the ride's own box, exact clipping at the canvas edges, the
// jeep's borrowed canvas given back, and one pinned picture per kind.
#include <cmath>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "ride_fixture.h"

using namespace ride_test;

namespace {

struct Ride {
    i32 mode;  // PL_MODE_VEHICLE or PL_MODE_BOAT
    i32 kind;
};

std::vector<Ride> all_rides() {
    std::vector<Ride> v;
    for (i32 k = 0; k <= PL_VEH_JEEP; k++) v.push_back({PL_MODE_VEHICLE, k});
    for (i32 k = 0; k <= PL_BOAT_SHIP; k++) v.push_back({PL_MODE_BOAT, k});
    return v;
}

struct Inputs {
    i32 bump;   // 1: a speed and time at which vehicles jolt and fast boats dip
    i32 blink;
    i32 night;
};

// Puts the ride's state into the world: a flat road zone (the jeep stands on
// it), a lake seed, speed and time.
void setup(pl_world *W, const Ride &r, const Inputs &in) {
    W->mode = r.mode;
    W->veh = r.mode == PL_MODE_VEHICLE ? r.kind : 0;
    W->boat = r.mode == PL_MODE_BOAT ? r.kind : 0;
    W->mstate = r.mode == PL_MODE_BOAT ? (i32)PL_BOATING_SAIL : (i32)PL_DRIVE_CRUISE;
    W->t = in.bump ? 3.14159265 / 16.0 + 2.0 * 3.14159265 : 6.0;  // sinf(8t) = 1, sinf(11t) > 0.3
    W->speed = in.bump ? 30.0f : 6.0f;
    W->hero_x = 1234.5;
    W->road_on = 1;
    W->road_x0 = -100000.0;
    W->road_x1 = 100000.0;
    W->road_h = 3;
    W->lake_seed = 0x5EEDu;
    W->pal[PW_SKY_MID] = in.night ? 0x000000u : 0xFFFFFFu;
}

void draw(pl_world *W, const Ride &r, i32 sx, i32 sy, i32 blink) {
    if (r.mode == PL_MODE_VEHICLE) draw_h_road(W, sx, sy, blink);
    else if (r.kind == PL_BOAT_SAILBOAT) draw_h_boat(W, sx, sy, blink);
    else draw_h_vessel(W, sx, sy, blink);
}

struct Box {
    i32 c0, c1, r0, r1;
    bool in(i32 x, i32 y) const { return x >= c0 && x <= c1 && y >= r0 && y <= r1; }
};

// Body, wheels and rider (halo included) of each vehicle, columns from the
// rear end x0 and rows from the ground row, from their parts tables.
constexpr Box VEH_BOX[10] = {
    {-1, 21, -23, 0}, {-1, 25, -23, 0}, {0, 33, -19, 0}, {0, 36, -13, 0}, {0, 39, -20, 0},
    {0, 29, -25, 0},  {0, 77, -29, 0},  {0, 51, -22, 0}, {0, 21, -27, 0}, {1, 20, -25, 0},
};
// Each vessel from its stern column and the water row, its bob included.
constexpr Box BOAT_BOX[6] = {
    {-18, 17, -39, 2},  // sailboat, from sx
    {0, 45, -23, 3}, {0, 23, -16, 3}, {-3, 41, -18, 3}, {0, 29, -14, 3}, {0, 91, -31, 3},
};

// The boxes a ride may draw into at (sx, sy): its own and its beam's.
std::vector<Box> ride_boxes(const pl_world *W, const Ride &r, i32 sx, i32 sy) {
    std::vector<Box> v;
    if (r.mode == PL_MODE_VEHICLE && r.kind == PL_VEH_JEEP) {
        const i32 yL = W->ground_y - W->road_h;  // level ground
        v.push_back({sx - 30, sx + 29, yL - 40, yL + 3});
        v.push_back({sx + 23, sx + 44, yL - 16, yL - 3});
    } else if (r.mode == PL_MODE_VEHICLE) {
        const pl_vehp &V = VEHP[r.kind];
        const i32 x0 = sx - V.len / 2;
        const Box &b = VEH_BOX[r.kind];
        v.push_back({x0 + b.c0, x0 + b.c1, sy + b.r0, sy + b.r1});
        v.push_back({x0 + 2, x0 + V.len - 2, sy, sy});  // the shadow row
        if (V.light_dx >= 0) {
            const i32 x = x0 + V.light_dx, y = sy - V.light_dy - 1;
            v.push_back({x + 2, x + 23, y - 4, y + 9});
        }
    } else {
        const i32 x0 = r.kind == PL_BOAT_SAILBOAT ? sx : sx - BOATP[r.kind].len / 2;
        const Box &b = BOAT_BOX[r.kind];
        v.push_back({x0 + b.c0, x0 + b.c1, sy + b.r0, sy + b.r1});
    }
    return v;
}

std::vector<Inputs> all_inputs() {
    std::vector<Inputs> v;
    for (i32 b = 0; b < 2; b++)
        for (i32 k = 0; k < 2; k++)
            for (i32 n = 0; n < 2; n++) v.push_back({b, k, n});
    return v;
}

std::string name(const Ride &r, const Inputs &in) {
    char s[96];
    std::snprintf(s, sizeof s, "%s %d bump %d blink %d night %d", r.mode == PL_MODE_VEHICLE ? "vehicle" : "boat",
                  r.kind, in.bump, in.blink, in.night);
    return s;
}

}  // namespace

TEST(RideProperties, SameInputsSamePixels) {
    for (const Ride &r : all_rides())
        for (const Inputs &in : all_inputs()) {
            Canvas a(240, 140), b(240, 140);
            for (Canvas *c : {&a, &b}) {
                setup(c->W.get(), r, in);
                draw(c->W.get(), r, 120, 100, in.blink);
            }
            EXPECT_EQ(a.buf, b.buf) << name(r, in);
            // And something was drawn.
            EXPECT_NE(a.hash(), Canvas(240, 140).hash()) << name(r, in);
        }
}

TEST(RideProperties, NothingChangesOutsideTheRidesBoxes) {
    const u32 MARK = 0x00ABCDEFu;
    for (const Ride &r : all_rides())
        for (const Inputs &in : all_inputs()) {
            Canvas c(260, 150, MARK);
            pl_world *W = c.W.get();
            setup(W, r, in);
            const i32 sx = 130, sy = 110;
            draw(W, r, sx, sy, in.blink);
            const std::vector<Box> boxes = ride_boxes(W, r, sx, sy);
            i32 outside = 0, inside = 0;
            for (i32 y = 0; y < c.W->h; y++)
                for (i32 x = 0; x < c.W->w; x++) {
                    if (c.at(x, y) == MARK) continue;
                    bool ok = false;
                    for (const Box &b : boxes) ok = ok || b.in(x, y);
                    outside += !ok;
                    inside += ok;
                }
            EXPECT_EQ(outside, 0) << name(r, in);
            EXPECT_GT(inside, 100) << name(r, in);
        }
}

TEST(RideProperties, ClippedAtEveryEdgeExactlyAsOnALargerCanvas) {
    // A 64 x 64 canvas inside guard words, against a canvas M larger on every
    // side seeing the same world shifted by M: the small one must be the
    // large one's middle, pixel for pixel.
    constexpr i32 N = 64, M = 128, G = 512;
    const u32 GUARD = 0x0BADF00Du;
    for (const Ride &r : all_rides())
        for (const Inputs &in : {Inputs{0, 0, 1}, Inputs{1, 1, 0}})
            for (i32 sx : {-70, -4, 3, 33, 60, 67, 130})
                for (const auto &[sy, dy] : {std::pair{50, 0}, std::pair{20, 30}, std::pair{100, -44}}) {
                    std::vector<u32> small((size_t)N * N + 2 * G, GUARD);
                    for (size_t i = G; i < (size_t)N * N + G; i++) small[i] = BG;
                    Canvas s(N, N), big(N + 2 * M, N + 2 * M);
                    s.W->px = small.data() + G;
                    for (Canvas *c : {&s, &big}) {
                        setup(c->W.get(), r, in);
                        c->W->ground_y = 48;
                    }
                    s.W->cam_dy = dy;
                    big.W->cam_dy = dy + M;
                    big.W->cam_x = -(f64)M;
                    draw(s.W.get(), r, sx, sy, in.blink);
                    draw(big.W.get(), r, sx + M, sy, in.blink);
                    i32 bad = 0, guard = 0;
                    for (i32 i = 0; i < G; i++) guard += (small[i] != GUARD) + (small[(size_t)N * N + G + i] != GUARD);
                    for (i32 y = 0; y < N; y++)
                        for (i32 x = 0; x < N; x++) bad += small[G + (size_t)y * N + x] != big.at(x + M, y + M);
                    EXPECT_EQ(guard, 0) << name(r, in) << " sx " << sx << " dy " << dy;
                    EXPECT_EQ(bad, 0) << name(r, in) << " sx " << sx << " dy " << dy;
                    // The canvas fields are the caller's again.
                    EXPECT_EQ(s.W->px, small.data() + G);
                    EXPECT_EQ(s.W->w, N);
                    EXPECT_EQ(s.W->h, N);
                    EXPECT_EQ(s.W->cam_dy, dy);
                }
}

TEST(RideProperties, JeepGivesTheCanvasBackAndNeverDrawsItsKey) {
    for (const Inputs &in : all_inputs())
        for (i32 dy : {0, -25, 17}) {
            Canvas c(200, 120, 0x000000u);
            pl_world *W = c.W.get();
            setup(W, {PL_MODE_VEHICLE, PL_VEH_JEEP}, in);
            W->cam_dy = dy;
            u32 *const px = W->px;
            draw_h_road(W, 100, 0, in.blink);
            EXPECT_EQ(W->px, px);
            EXPECT_EQ(W->w, 200);
            EXPECT_EQ(W->h, 120);
            EXPECT_EQ(W->cam_dy, dy);
            i32 keys = 0, drawn = 0;
            for (u32 p : c.buf) keys += p == JP_KEY, drawn += p != 0;
            EXPECT_EQ(keys, 0);
            EXPECT_GT(drawn, 500);
        }
    // The speed only turns the wheels: no jolt and no shadow row.
    Canvas a(200, 120), b(200, 120);
    for (Canvas *c : {&a, &b}) setup(c->W.get(), {PL_MODE_VEHICLE, PL_VEH_JEEP}, {1, 0, 0});
    b.W->speed = 0.0f;
    draw_h_road(a.W.get(), 100, 50, 0);
    draw_h_road(b.W.get(), 100, 50, 0);
    EXPECT_EQ(a.buf, b.buf);
}

TEST(RideProperties, OnePinnedPicturePerKind) {
    // Each kind drawn alone through its frame entry with fixed inputs. A
    // changed picture must come with a note of why in its commit.
    const u32 PINNED[17] = {
        0x56ED6200u, 0x06A8873Du, 0x4312897Du, 0x0AD52352u, 0x714D61D4u, 0x22105FE4u,  // vehicles 0..5
        0xC7CCCAB6u, 0xC712541Du, 0xD2117AE9u, 0x678FF954u, 0x855C80ACu,               // vehicles 6..10
        0x549889A9u, 0x7D0D1C3Au, 0xEA4A63B2u, 0x2DE8A645u, 0xAADF9F1Bu, 0x0927625Cu,  // boats 0..5
    };
    i32 i = 0;
    for (const Ride &r : all_rides()) {
        Canvas c(240, 140);
        pl_world *W = c.W.get();
        setup(W, r, {0, 0, 0});
        W->t = 4.75;
        W->speed = 24.0f;
        W->seed = 0xC0FFEEu;
        W->road_x0 = 1777.3;
        W->pal[PW_SKY_MID] = 0x6A7090u;  // dusk: lamps on, beam half strength
        draw(W, r, 120, 100, 0);
        EXPECT_EQ(c.hash(), PINNED[i]) << name(r, {0, 0, 0}) << std::hex << " hash 0x" << c.hash();
        i++;
    }
}

TEST(RideProperties, JeepLayersPaintOnlyInsideTheirCopyBoxes) {
    // The copy walks only these boxes: a part painted outside one would be lost.
    for (i32 layer = 0; layer < 2; layer++)
        for (i32 f = 0; f < 2; f++) {
            Canvas c(JP_W, JP_H, JP_KEY);
            c.W->ground_y = 0;
            veh_jeep_parts(c.W.get(), jp_look{layer, layer ? 0xFFD23Fu : 0u, layer ? 0u : 0xFFF59Au, layer ? 0 : f});
            const jp_box &b = JP_LAYER_BOX[layer];
            i32 outside = 0, painted = 0, r_min = JP_H, r_max = -1, c_min = JP_W, c_max = -1;
            for (i32 y = 0; y < JP_H; y++)
                for (i32 x = 0; x < JP_W; x++) {
                    if (c.at(x, y) == JP_KEY) continue;
                    painted++;
                    outside += !(x >= b.c0 && x <= b.c1 && y >= b.r0 && y <= b.r1);
                    r_min = std::min(r_min, y), r_max = std::max(r_max, y);
                    c_min = std::min(c_min, x), c_max = std::max(c_max, x);
                }
            EXPECT_EQ(outside, 0) << layer << " " << f;
            EXPECT_GT(painted, 100);
            // The boxes are tight for the front layer and for the back one
            // over both pennant positions.
            if (layer == 1) {
                EXPECT_EQ((std::array<i32, 4>{c_min, c_max, r_min, r_max}), (std::array<i32, 4>{6, 52, 14, 36}));
            } else {
                EXPECT_EQ((std::array<i32, 3>{c_max, r_min, r_max}), (std::array<i32, 3>{35, 6, 27}));
                if (f == 1) {
                    EXPECT_EQ(c_min, 8);
                }
            }
        }
}

TEST(RideProperties, LateClocksAndFarColumnsDrawTheSameTwice) {
    // A saver that never reboots: the clock near 1e12 s, the hero and the
    // zones near column 2^53. Every conversion stays defined (the sanitizer
    // build traps any that overflows) and the picture is still a ride.
    for (const Ride &r : all_rides())
        for (f64 t : {1.0e12, 3.0e9 + 0.37}) {
            Canvas a(240, 140), b(240, 140);
            for (Canvas *c : {&a, &b}) {
                pl_world *W = c->W.get();
                setup(W, r, {1, 0, 1});
                W->t = t;
                W->hero_x = 9007199254740000.5;
                W->cam_x = W->hero_x - 120.0;
                W->road_x0 = W->hero_x - 500.0;
                W->road_x1 = W->hero_x + 500.0;
                draw(W, r, 120, 100, 0);
            }
            EXPECT_EQ(a.buf, b.buf) << name(r, {1, 0, 1});
            i32 drawn = 0;
            for (u32 p : a.buf) drawn += p != BG;
            EXPECT_GT(drawn, 100) << name(r, {1, 0, 1});
        }
}

namespace {

// The jeep painted the direct way: each layer into a fresh scratch, every
// painted scratch cell stored at its sheared place one by one.
void jeep_direct(pl_world *W, i32 sx, i32 blink, u32 hash, f32 nk) {
    const i64 cx = wcol(W->cam_x);
    const i32 yL = W->ground_y - ground_h(W, (i32)(cx + sx - 12));
    const i32 yR = W->ground_y - ground_h(W, (i32)(cx + sx + 11));
    const f32 slope = (f32)(yR - yL) / 23.0f;
    i32 off[JP_W];
    for (i32 k = 0; k < JP_W; k++) off[k] = (i32)floorf((f32)(k - 18) * slope + (f32)yL + 0.5f);
    if (nk > 0.25f) vheadlight(W, sx + 21, off[51] - 12, nk);
    vwheel_4x4(W, sx - 17, yL);
    vwheel_4x4(W, sx + 6, yR);
    for (i32 layer = 0; layer < 2; layer++) {
        Canvas s(JP_W, JP_H, JP_KEY);
        veh_jeep_parts(s.W.get(), veh_jeep_look(W, layer, hash, nk));
        if (layer == 1) veh_rider(W, PL_RIDER_SEATED, sx - 11, off[25] - 21, blink);
        for (i32 k = 0; k < JP_W; k++)
            for (i32 r = 0; r < JP_H; r++)
                if (s.at(k, r) != JP_KEY) pset(W, sx - 30 + k, off[k] - 40 + r, s.at(k, r));
    }
}

// Looks change from call to call (body colour, lamps, pennant) in an order
// that fills, hits and overwrites the kept layers, over uneven ground,
// across the canvas edges and panned; the number of calls that differ from
// the direct painting.
i32 jeep_kept_mismatches(u32 seed) {
    const i32 XS[] = {-40, -3, 20, 100, 190, 230};
    u32 step = seed;
    i32 bad = 0;
    for (i32 round = 0; round < 3; round++)
        for (u32 hash = 0; hash < 7; hash++)
            for (f32 nk : {0.0f, 0.5f})
                for (i32 x : XS) {
                    step = step * 1664525u + 1013904223u;
                    Canvas a(200, 120), b(200, 120);
                    for (Canvas *c : {&a, &b}) {
                        pl_world *W = c->W.get();
                        W->seed = 0xBADA55u + (u32)round;
                        W->t = 0.05 * (f64)(step % 97u);
                        W->hero_x = W->cam_x = 5000.0 + 37.0 * (f64)(step % 211u);
                        W->cam_dy = (i32)(step % 40u) - 20;
                        W->pal[PW_SKY_MID] = nk > 0.0f ? 0x000000u : 0xFFFFFFu;
                        for (size_t i = 0; i < c->buf.size(); i++) c->buf[i] = (u32)(i * 2654435761u) & 0xFFFFFFu;
                    }
                    veh_jeep(a.W.get(), x, 0, (i32)(step & 1u), 0, hash, 0, nk);
                    jeep_direct(b.W.get(), x, (i32)(step & 1u), hash, nk);
                    bad += a.buf != b.buf;
                }
    return bad;
}

}  // namespace

TEST(RideProperties, JeepKeptLayersEqualFreshlyPaintedOnes) { EXPECT_EQ(jeep_kept_mismatches(1u), 0); }

TEST(RideProperties, JeepLayerShowsItsLookAndNothingElseOfTheWorld) {
    // A layer is kept under its look: were the parts painter to read the
    // clock, the blink, the palette or anything else of the record it paints
    // on, a kept layer would go stale. Every look painted on a bare record
    // equals the same look painted on records whose every other field holds
    // junk.
    i32 looks = 0;
    for (i32 layer = 0; layer < 2; layer++)
        for (u32 hash = 0; hash < 6; hash++)
            for (f32 nk : {0.0f, 1.0f})
                for (f64 t : {0.0, 0.4}) {  // pennant out (f 1) and flicked right (f 0)
                    Canvas clock(8, 8);
                    clock.W->t = t;
                    const jp_look look = veh_jeep_look(clock.W.get(), layer, hash, nk);
                    std::vector<u32> want;
                    // Record 0 bare; the others filled with junk bytes, with a
                    // clock, blink, speed and sky of their own.
                    for (i32 k = 0; k < 8; k++) {
                        std::vector<u32> img((size_t)JP_W * JP_H, JP_KEY);
                        auto rec = std::make_unique<pl_world>();
                        std::memset(static_cast<void *>(rec.get()), k ? 0x35 + 29 * k : 0, sizeof(pl_world));
                        if (k) {
                            rec->t = 0.29 * k + 0.1;
                            rec->blink = (f32)(k & 1);
                            rec->speed = 5.0f * (f32)k;
                            rec->pal[PW_SKY_MID] = 0x1F2F3Fu * (u32)k;
                        }
                        rec->px = img.data(), rec->w = JP_W, rec->h = JP_H, rec->cam_dy = 0;
                        veh_jeep_parts(rec.get(), look);
                        if (!k) want = img;
                        else EXPECT_EQ(img, want) << "layer " << layer << " hash " << hash << " record " << k;
                    }
                    looks++;
                }
    EXPECT_EQ(looks, 48);
}

TEST(RideProperties, JeepLookFollowsBodyLampsAndPennant) {
    // The look rules, once: the front layer shows only the body colour
    // (hash % 6), the back only the lamps (lit above night factor 0.3) and
    // the pennant (flicked right while sinf(9t) < -0.5).
    const u32 JC[6] = {0x4F9A4Au, 0xFF8A2Au, 0xE8442Au, 0xFFD23Fu, 0x2FC4B2u, 0xA77BF0u};
    struct Case {
        u32 hash;
        f32 nk;
        f64 t;
        jp_look back, front;
    };
    // sinf(9t): 0 at t 0, -1 at t = 3 pi / 18, just above -0.5 at t = 7 pi / 54 - 0.001.
    const Case CASES[] = {
        {0u, 0.0f, 0.0, {0, 0u, 0xE8E8F0u, 1}, {1, JC[0], 0u, 0}},
        {7u, 0.3f, 0.0, {0, 0u, 0xE8E8F0u, 1}, {1, JC[1], 0u, 0}},
        {11u, 0.31f, 3.0 * 3.14159265 / 18.0, {0, 0u, 0xFFF59Au, 0}, {1, JC[5], 0u, 0}},
        {0xFFFFFFFFu, 1.0f, 7.0 * 3.14159265 / 54.0 - 0.001, {0, 0u, 0xFFF59Au, 1}, {1, JC[0xFFFFFFFFu % 6u], 0u, 0}},
    };
    for (const Case &c : CASES) {
        Canvas w(8, 8);
        w.W->t = c.t;
        EXPECT_EQ(veh_jeep_look(w.W.get(), 0, c.hash, c.nk), c.back) << c.hash;
        EXPECT_EQ(veh_jeep_look(w.W.get(), 1, c.hash, c.nk), c.front) << c.hash;
    }
}

TEST(RideProperties, JeepKeptLayersOnTwoThreads) {
    // One thread may find the memory in use and paint a scratch of its own.
    i32 a = -1, b = -1;
    std::thread ta([&] { a = jeep_kept_mismatches(5u) + jeep_kept_mismatches(9u); });
    std::thread tb([&] { b = jeep_kept_mismatches(7u) + jeep_kept_mismatches(11u); });
    ta.join();
    tb.join();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

namespace {

// The ship drawn through its kept pictures against the ship painted afresh
// with its rider over it, for every hull colour, night state and pennant
// flutter, in an order that fills, hits and overwrites the pictures, across
// the canvas edges and panned; the number of calls that differ.
i32 ship_kept_mismatches(u32 seed) {
    const i32 XS[] = {-95, -40, 0, 30, 110, 150, 199};
    const i32 YS[] = {-5, 20, 60, 119, 140};
    const f32 NK[] = {0.0f, 0.3f, 0.32f, 0.36f, 1.0f};
    u32 step = seed;
    i32 bad = 0;
    for (i32 k = 0; k < 400; k++) {
        step = step * 1664525u + 1013904223u;
        const i32 x0 = XS[(step >> 4) % 7u], yb = YS[(step >> 9) % 5u];
        const f32 nk = NK[(step >> 13) % 5u];
        const u32 C = 0x102030u * ((step >> 17) % 4u + 1u);
        Canvas a(200, 120), b(200, 120);
        for (Canvas *c : {&a, &b}) {
            pl_world *W = c->W.get();
            W->t = 0.09 * (f64)((step >> 20) % 50u);
            W->seed = 0xC0FFEEu + (step >> 26);
            W->lake_seed = 0x5EEDu + (step >> 28);
            W->cam_dy = (i32)((step >> 22) % 30u) - 15;
            for (size_t i = 0; i < c->buf.size(); i++) c->buf[i] = (u32)(i * 2654435761u) & 0xFFFFFFu;
        }
        const i32 blink = (i32)(step & 1u);
        boat_ship(a.W.get(), blink, x0, yb, C, nk);
        pl_world *B = b.W.get();
        boat_ship_parts(B, x0, yb, C, nk, (i32)(sat_i64(6.0f * (f32)B->t) & 1), boat_hash(B));
        veh_rider(B, PL_RIDER_WINDOW, x0 + 73, yb - 17, blink);
        bad += a.buf != b.buf;
    }
    return bad;
}

}  // namespace

TEST(RideProperties, ShipKeptPicturesEqualFreshlyPaintedOnes) { EXPECT_EQ(ship_kept_mismatches(3u), 0); }

TEST(RideProperties, ShipKeptPicturesOnTwoThreads) {
    i32 a = -1, b = -1;
    std::thread ta([&] { a = ship_kept_mismatches(21u); });
    std::thread tb([&] { b = ship_kept_mismatches(22u); });
    ta.join();
    tb.join();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

TEST(RideProperties, ShipPartsStayInsideItsPictureAndClearOfTheRider) {
    // The picture holds columns -2..93 and rows -34..5 about the stern and
    // the waterline; the rider's face, with a glitch's fringes, takes
    // columns 71..81 and rows -17..-14, where only the bridge and its window
    // are painted (both before the face, so the face is drawn last).
    for (f32 nk : {0.0f, 0.3f, 1.0f})
        for (i32 f = 0; f < 2; f++) {
            Canvas c(300, 200, 0x000000u);
            boat_ship_parts(c.W.get(), 100, 100, 0x3050A0u, nk, f, 0x1234u);
            i32 outside = 0;
            for (i32 y = 0; y < 200; y++)
                for (i32 x = 0; x < 300; x++) {
                    if (c.at(x, y) == 0) continue;
                    outside += !(x - 100 >= -2 && x - 100 <= 93 && y - 100 >= -34 && y - 100 <= 5);
                }
            EXPECT_EQ(outside, 0);
            for (i32 y = -17; y <= -14; y++)
                for (i32 x = 71; x <= 81; x++) {
                    const u32 want = (x >= 72 && x <= 80) ? 0x1A2448u : (y == -18 ? 0xC8CCD8u : 0xF4F4F8u);
                    EXPECT_EQ(c.at(100 + x, 100 + y), want) << x << "," << y;
                }
        }
}
