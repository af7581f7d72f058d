// What each vehicle and boat looks like in the cases that matter: shades of
// the chosen colours, loads, lifts, lamps and animations, as cells of one
// table, plus the few looks a single cell cannot show.
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "ride_fixture.h"

using namespace ride_test;

namespace {

struct Cell {
    i32 dx, dy;  // from the anchor: (x0, sy) of a vehicle, (x0, yb) of a vessel, (sx, sy + bob) of the sailboat
    u32 col;
};

enum Family { VEH, VESSEL, SAIL };

struct Look {
    const char *what;
    Family fam;
    i32 kind;
    u32 hash;  // veh_hash of a vehicle; the hull colour of a vessel
    f64 t;
    f32 speed;
    f64 hero_x;
    f32 nk;
    i32 mstate;   // the sailboat's state
    f32 t_state;  // and its time in it
    std::vector<Cell> cells;
};

constexpr i32 AX = 40, AY = 70;
constexpr f64 FORK_LOW = 4.71238898 / 0.85;   // sinf(0.85 t) = -1
constexpr f64 FORK_HIGH = 1.57079633 / 0.85;  // sinf(0.85 t) = 1

const std::vector<Look> &looks() {
    static const std::vector<Look> L = {
        // Electric car shades, dark grey (index 3) and white (index 0).
        {"ev dark", VEH, PL_VEH_EV, 3, 0, 0, 0, 0, 0, 0,
         {{10, -8, 0x77A6C7u}, {17, -12, 0x64676Eu}, {9, -8, 0x282C34u}, {24, -11, 0xBBD3E3u}}},
        {"ev white", VEH, PL_VEH_EV, 0, 0, 0, 0, 0, 0, 0,
         {{10, -8, 0x8DBCDCu}, {17, -12, 0xF7F8FBu}, {9, -8, 0xCFD1D4u}, {24, -11, 0xC6DEEEu}}},
        // The rear wheel well covers three badge cells (the wheel's tyre one
        // of them again); the pillar pixel
        // above the dome's left end stands on its own; corners are black.
        {"ev badge, pillar, corners", VEH, PL_VEH_EV, 3, 0, 0, 0, 0, 0, 0,
         {{13, -7, 0x7FF0FFu}, {13, -6, 0x7FF0FFu}, {12, -6, 0x15101Au}, {12, -5, 0x15101Au},
          {11, -4, 0x1D1020u}, {13, -11, 0x282C34u}, {12, -11, BG}, {36, -7, 0u}, {1, -7, 0u}}},
        // The two colour tables are indexed independently.
        {"roadster orange", VEH, PL_VEH_ROADSTER, 15, 0, 0, 0, 0, 0, 0, {{12, -6, 0xFF8A2Au}, {1, -8, 0u}}},
        {"ev same hash", VEH, PL_VEH_EV, 15, 0, 0, 0, 0, 0, 0, {{25, -5, 0x30343Eu}}},
        // Pickup loads by hash, and the drums' shades.
        {"pickup parcels", VEH, PL_VEH_CAR, 0x0737D7BFu, 0, 0, 0, 0, 0, 0,
         {{14, -5, 0xFF8A2Au}, {6, -15, 0xE8DCC0u}, {4, -18, 0xC8A060u}, {7, -19, BG}}},
        {"pickup crates", VEH, PL_VEH_CAR, 0x0626D3D3u, 0, 0, 0, 0, 0, 0,
         {{14, -5, 0x2FC4B2u}, {7, -19, 0xE0B850u}, {7, -17, 0xB88A30u}, {5, -11, 0xB88A30u}}},
        {"pickup drums", VEH, PL_VEH_CAR, 0x7932AAF6u, 0, 0, 0, 0, 0, 0,
         {{14, -5, 0x7DDB5Cu}, {3, -13, 0x3774ABu}, {5, -16, 0x95CAF9u}, {9, -13, 0xA22F1Du},
          {11, -16, 0xF18F7Fu}, {7, -17, BG}}},
        // Semi: a blue cab, a white trailer and an orange stripe; then a pure
        // white trailer.
        {"semi blue", VEH, PL_VEH_SEMI, 205, 0, 0, 0, 0, 0, 0,
         {{65, -17, 0x759AE4u}, {55, -20, 0x759AE4u}, {52, -6, 0x224281u}, {64, -10, 0x284D97u},
          {5, -24, 0xF8FAFCu}, {30, -6, 0x929396u}, {11, -20, 0xD1D3D7u}, {5, -10, 0xFF8A2Au},
          {5, -13, 0xFFA532u}, {24, -22, 0xFFD23Fu}, {22, -19, 0x1D1020u}}},
        {"semi white trailer", VEH, PL_VEH_SEMI, 16, 0, 0, 0, 0, 0, 0,
         {{5, -24, 0xFFFFFFu}, {30, -6, 0x999999u}, {11, -20, 0xDBDBDBu}}},
        // Forklift: forks at their lowest and highest, the beacon by time,
        // the stripe left of the counterweight's edge.
        {"forklift low", VEH, PL_VEH_FORKLIFT, 0, FORK_LOW, 0, 0, 0, 0, 0,
         {{25, -4, 0xC8CED8u}, {23, -13, 0xDDB878u}, {23, -14, BG}, {20, -3, 0x555B6Bu}, {7, -10, 0xFFC21Fu}}},
        {"forklift high", VEH, PL_VEH_FORKLIFT, 0, FORK_HIGH, 0, 0, 0, 0, 0,
         {{25, -11, 0xC8CED8u}, {23, -20, 0xDDB878u}, {23, -15, 0xC8A060u}, {22, -4, 0x555B6Bu}}},
        {"forklift beacon off", VEH, PL_VEH_FORKLIFT, 0, 10.0, 0, 0, 0, 0, 0, {{9, -24, BG}, {10, -24, BG}}},
        {"forklift beacon on", VEH, PL_VEH_FORKLIFT, 0, 10.4, 0, 0, 0, 0, 0, {{9, -24, 0xFF8A1Fu}, {10, -24, 0xFF8A1Fu}}},
        // Bus: window 1's passenger sits low at t 10.0 and one row higher at
        // 10.5; the rear edge covers the tail light.
        {"bus passenger low", VEH, PL_VEH_BUS, 1, 10.0, 0, 0, 0, 0, 0,
         {{13, -12, 0x9AA4B8u}, {12, -13, 0x1D1020u}, {14, -13, 0x1D1020u}, {13, -15, 0xBFE8FFu},
          {0, -10, 0xB8861Au}, {0, -9, 0xB8861Au}}},
        {"bus passenger high", VEH, PL_VEH_BUS, 1, 10.5, 0, 0, 0, 0, 0,
         {{13, -15, 0x9AA4B8u}, {12, -14, 0x1D1020u}, {13, -12, 0xBFE8FFu}}},
        // Skateboard lift for (t, speed): 3 rows with the tail kick down,
        // none after the ollie, none too slow.
        {"skate ollie", VEH, PL_VEH_SKATEBOARD, 0, 10.0, 10.1f, 0, 0, 0, 0,
         {{19, -7, 0x962C1Bu}, {19, -4, BG}, {0, -8, 0xE8442Au}, {0, -10, BG}, {21, -9, 0xE8442Au}}},
        {"skate landed", VEH, PL_VEH_SKATEBOARD, 0, 10.5, 10.1f, 0, 0, 0, 0,
         {{19, -4, 0x962C1Bu}, {0, -7, 0xE8442Au}, {21, -7, 0xE8442Au}}},
        {"skate slow", VEH, PL_VEH_SKATEBOARD, 0, 10.0, 9.9f, 0, 0, 0, 0, {{19, -4, 0x962C1Bu}}},
        // Bicycle: the pedals at hero_x 0, and the orange down tube.
        {"bicycle pedals", VEH, PL_VEH_BICYCLE, 7, 0, 0, 0.0, 0, 0, 0,
         {{14, -4, 0xFFFFFFu}, {8, -4, 0xFFFFFFu}, {13, -4, 0x3A2A52u}, {7, -4, 0x3A2A52u}, {11, -6, 0xD87523u}}},
        {"bicycle pedals a turn later", VEH, PL_VEH_BICYCLE, 7, 0, 0, 19.04, 0, 0, 0,
         {{14, -4, 0xFFFFFFu}, {8, -4, 0xFFFFFFu}}},
        // Tug shades and lamps by night factor.
        {"tug green", VESSEL, PL_BOAT_TUG, 0x2FB05Au, 0, 0, 0, 0, 0, 0,
         {{10, 0, 0x1E723Au}, {10, -3, 0x6DC88Cu}, {17, -10, 0x238443u}, {25, -15, 0x207B3Fu}}},
        {"tug 0.29", VESSEL, PL_BOAT_TUG, 0x2FB05Au, 0, 0, 0, 0.29f, 0, 0,
         {{40, -16, 0xE6E6F0u}, {44, -5, BG}, {44, -6, BG}}},
        {"tug 0.30", VESSEL, PL_BOAT_TUG, 0x2FB05Au, 0, 0, 0, 0.30f, 0, 0,
         {{40, -16, 0xE6E6F0u}, {44, -5, 0xFF4040u}, {44, -6, 0x40FF70u}}},
        {"tug 0.31", VESSEL, PL_BOAT_TUG, 0x2FB05Au, 0, 0, 0, 0.31f, 0, 0,
         {{40, -16, 0xFFE070u}, {44, -5, 0xFF4040u}}},
        {"jet ski orange", VESSEL, PL_BOAT_JETSKI, 0xFF6A2Au, 0, 0, 0, 0, 0, 0,
         {{17, -3, 0xCC5421u}, {1, -2, 0xB24A1Du}, {23, -3, 0xFF976Au}}},
        {"speedboat violet", VESSEL, PL_BOAT_SPEEDBOAT, 0xA77BF0u, 0, 0, 0, 0, 0, 0,
         {{10, 0, 0x644990u}, {38, -4, 0xD3BDF8u}, {30, -4, 0xB787FFu}, {40, -2, 0xA77BF0u}}},
        {"speedboat red clamps", VESSEL, PL_BOAT_SPEEDBOAT, 0xE8442Au, 0, 0, 0, 0.3f, 0, 0,
         {{30, -4, 0xFF4A2Eu}, {40, -2, 0xFF4040u}, {40, -3, 0x40FF70u}}},
        {"duck blue", VESSEL, PL_BOAT_DUCK, 0x6FD0FFu, 0, 0, 0, 0, 0, 0,
         {{10, 1, 0x58A6CCu}, {10, 0, 0x5EB0D8u}, {22, -6, 0x5EB0D8u}, {10, -3, 0xB0E5FFu},
          {5, -1, 0xBEEAFFu}, {24, -8, 0xA9E3FFu}}},
        // Ship: the hull's ends and the masthead lamp's threshold.
        {"ship hull ends", VESSEL, PL_BOAT_SHIP, 0xC8383Au, 0, 0, 0, 0, 0, 0,
         {{0, -6, 0xC8CCD8u}, {0, -5, 0xF4F4F8u}, {0, -4, 0xF4F4F8u}, {0, -3, BG}, {91, -10, 0xC8CCD8u},
          {91, -8, 0xF4F4F8u}, {91, -7, BG}, {6, 0, 0xC8383Au}, {5, 0, BG}, {5, -1, 0xA02C2Eu}}},
        {"ship 0.35", VESSEL, PL_BOAT_SHIP, 0xC8383Au, 0, 0, 0, 0.35f, 0, 0,
         {{75, -25, BG}, {90, -9, 0xFF4040u}, {90, -10, 0x40FF70u}}},
        {"ship 0.36", VESSEL, PL_BOAT_SHIP, 0xC8383Au, 0, 0, 0, 0.36f, 0, 0, {{75, -25, 0xFFE070u}}},
        // Sailboat: the hidden rows while boarding, and the two sail frames.
        {"sail down", SAIL, 0, 0, 0, 0, 0, 0, PL_BOATING_BOARD, 0.0f,
         {{-4, -38, BG}, {-2, -23, BG}, {-2, -30, BG}, {-18, -8, 0x101018u}}},
        {"sail half up", SAIL, 0, 0, 0, 0, 0, 0, PL_BOATING_BOARD, 0.7f,
         {{-2, -23, 0x8A5A2Bu}, {-2, -24, BG}, {-4, -38, BG}}},
        {"sail up", SAIL, 0, 0, 0, 0, 0, 0, PL_BOATING_BOARD, 1.15f,
         {{-2, -24, 0x8A5A2Bu}, {-4, -38, 0x101018u}, {2, -37, 0xE8442Au}}},
        {"sail frame A", SAIL, 0, 0, 0, 0, 0, 0, PL_BOATING_SAIL, 0.0f, {{4, -38, BG}, {3, -38, 0x101018u}}},
        {"sail frame B", SAIL, 0, 0, 1.0 / 1.4, 0, 0, 0, PL_BOATING_SAIL, 0.0f,
         {{4, -38, 0x101018u}, {4, -37, 0xE8442Au}}},
    };
    return L;
}

}  // namespace

TEST(RideLooks, CellsOfEachCase) {
    for (const Look &k : looks()) {
        Canvas c(180, 110);
        pl_world *W = c.W.get();
        W->t = k.t;
        W->speed = k.speed;
        W->hero_x = k.hero_x;
        i32 ax = AX, ay = AY;
        if (k.fam == VEH) {
            paint_kind(c, k.kind, AX, AY, k.hash, 0, k.nk, 0);
        } else if (k.fam == VESSEL) {
            VESSEL_PAINTERS[k.kind](W, 0, AX, AY, k.hash, k.nk);
        } else {
            W->mstate = k.mstate;
            W->t_state = k.t_state;
            draw_h_boat(W, 60, AY, 0);
            ax = 60;
            ay = AY + (i32)floorf(sinf(2.3f * (f32)k.t) + 0.5f);
        }
        for (const Cell &e : k.cells)
            EXPECT_EQ(c.at(ax + e.dx, ay + e.dy), e.col) << k.what << " at (" << e.dx << ", " << e.dy << ")";
    }
}

TEST(RideLooks, BusEndWindowsNeverCarryAPassenger) {
    i32 seen = 0;
    for (u32 h = 0; h < 64; h++) {
        Canvas c(180, 110);
        c.W->t = 10.5;
        paint_kind(c, PL_VEH_BUS, AX, AY, h * 0x9E3779B1u);
        i32 riders = 0;
        for (i32 k = 0; k < 6; k++) {
            bool glass = true;
            for (i32 y = -15; y <= -12; y++)
                for (i32 x = 5; x <= 7; x++) glass = glass && c.at(AX + 7 * k + x, AY + y) == 0xBFE8FFu;
            if (k == 0) {
                EXPECT_TRUE(glass) << h;
            } else if (k < 5) {
                riders += !glass;
            }
        }
        seen += riders;
    }
    // Passengers do ride in the middle windows: about three in four seats.
    EXPECT_GT(seen, 64 * 4 / 2);
    EXPECT_LT(seen, 64 * 4);
}

TEST(RideLooks, ScooterArmByLean) {
    // Arm cells by row (-23 .. -15) for lean 0 and lean 1.
    const std::vector<std::vector<i32>> want[2] = {
        {{16}, {15, 16}, {15}, {14, 15}, {14}, {13, 14}, {13}, {12, 13}, {12}},
        {{17}, {16, 17}, {16}, {15, 16}, {14, 15}, {13, 14}, {13}, {12, 13}, {12}},
    };
    for (i32 lean = 0; lean < 2; lean++) {
        Canvas c(180, 110);
        c.W->speed = lean ? 12.1f : 12.0f;
        paint_kind(c, PL_VEH_BALANCER, AX, AY, 0);
        for (i32 r = -23; r <= -15; r++) {
            std::vector<i32> got;
            for (i32 x = 8; x <= 20; x++)
                if (c.at(AX + x, AY + r) == 0x3A2A52u) got.push_back(x);
            EXPECT_EQ(got, want[lean][r + 23]) << "lean " << lean << " row " << r;
        }
        // The stem, handlebar, grip and lamp move with the lean.
        EXPECT_EQ(c.at(AX + 18 + lean, AY - 21), 0xFFF2A0u);
        EXPECT_EQ(c.at(AX + 19 + lean, AY - 24), V_BODY[0]);
    }
}

TEST(RideLooks, SkateboardPushesOnlyAboveTenAndOnTheGround) {
    // At t 12 the board is on the ground and (int)(2t) & 3 is 0: the hero
    // crouches one row lower when faster than 10.
    auto draw = [](f64 t, f32 speed) {
        Canvas c(180, 110);
        c.W->t = t;
        c.W->speed = speed;
        paint_kind(c, PL_VEH_SKATEBOARD, AX, AY, 3);
        return c.buf;
    };
    EXPECT_EQ(draw(12.0, 9.9f), draw(12.0, 10.0f));
    EXPECT_NE(draw(12.0, 10.0f), draw(12.0, 10.1f));
    // At t 12.5 nobody pushes.
    EXPECT_EQ(draw(12.5, 10.0f), draw(12.5, 30.0f));
}

TEST(RideLooks, BumpLiftsBodiesButNotWheels) {
    // Every kind that takes the jolt moves its body up one row while the
    // wheels (their lowest row) stay; the bicycle and skateboard ignore it.
    for (i32 kind = 0; kind < 10; kind++) {
        Canvas a(180, 110), b(180, 110);
        a.W->hero_x = b.W->hero_x = 3.0;
        paint_kind(a, kind, AX, AY, 5, 0);
        paint_kind(b, kind, AX, AY, 5, 1);
        if (kind == PL_VEH_BICYCLE || kind == PL_VEH_SKATEBOARD) {
            EXPECT_EQ(a.buf, b.buf) << kind;
            continue;
        }
        EXPECT_NE(a.buf, b.buf) << kind;
        // The row the wheels touch is the same.
        for (i32 x = 0; x < 180; x++) EXPECT_EQ(a.at(x, AY - 1) == BG, b.at(x, AY - 1) == BG) << kind << " " << x;
    }
}

TEST(RideLooks, ShipWindowsLitWhereTheirKeyIsNotAMultipleOfFive) {
    static constexpr i32 TIERS[3][5] = {{8, 80, 9, 6, 11}, {16, 70, 15, 5, 16}, {26, 60, 20, 4, 21}};
    static constexpr i32 COUNT[3] = {23, 17, 11};
    for (u32 lake : {1u, 99u, 0xABCDEFu}) {
        for (f32 nk : {0.35f, 0.36f}) {
            Canvas c(180, 110);
            c.W->lake_seed = lake;
            const u32 bh = boat_hash(c.W.get());
            boat_ship(c.W.get(), 0, AX, AY, 0x2F7BD8u, nk);
            for (i32 d = 0; d < 3; d++) {
                const i32 L = TIERS[d][0], Rx = TIERS[d][1], Wo = TIERS[d][4];
                const u32 m = ((u32)(31 * d) + bh) * 0x9E3779B1u;
                i32 n = 0;
                for (i32 col = L + 2; col < Rx - 1; col += 3, n++) {
                    const u32 h = lowbias32(lowbias32((u32)col + 0x7F4A7C15u) ^ m);
                    const u32 lit = nk > 0.35f && h % 5u != 0 ? 0xFFD36Bu : 0x2A4C86u;
                    const u32 tl = nk <= 0.35f && (h & 7u) == 0 ? 0x6F9CE0u : lit;
                    EXPECT_EQ(c.at(AX + col, AY + 1 - Wo), tl) << d << " " << col;
                    EXPECT_EQ(c.at(AX + col + 1, AY + 1 - Wo), lit);
                    EXPECT_EQ(c.at(AX + col, AY + 2 - Wo), lit);
                    EXPECT_EQ(c.at(AX + col + 1, AY + 2 - Wo), lit);
                }
                EXPECT_EQ(n, COUNT[d]);
            }
        }
    }
}

TEST(RideLooks, JeepStandsOnTheLineThroughItsWheels) {
    // Level ground (a road zone): scratch row 40 lands on the ground row.
    {
        Canvas c(180, 110);
        pl_world *W = c.W.get();
        W->road_on = 1;
        W->road_x0 = -5000;
        W->road_x1 = 5000;
        W->road_h = 4;
        const i32 sx = 80, yL = W->ground_y - 4;
        veh_jeep(W, sx, 0, 0, 0, 0u, 0, 0.0f);
        EXPECT_EQ(c.at(sx - 22, yL - 6), 0xB8C0CCu);  // rear bumper, scratch (8, 34)
        EXPECT_EQ(c.at(sx - 22, yL - 4), 0xB8C0CCu);
        EXPECT_EQ(c.at(sx + 22, yL - 6), 0xB8C0CCu);  // front bumper, scratch (52, 34)
        EXPECT_EQ(c.at(sx + 22, yL - 4), 0x6A7084u);
        EXPECT_EQ(c.at(sx - 19, yL - 12), 0x4F9A4Au);  // tub, scratch (11, 28)
    }
    // Ground rising 6 rows toward the front: find such a place on open land.
    Canvas c(180, 110);
    pl_world *W = c.W.get();
    W->seed = 11;
    i32 X = -1;
    for (i32 x = 0; x < 200000 && X < 0; x++)
        if (ground_h(W, x + 11) - ground_h(W, x - 12) == 6) X = x;
    ASSERT_GE(X, 0);
    const i32 sx = 80;
    W->cam_x = (f64)(X - sx) + 0.25;
    const i32 yL = W->ground_y - ground_h(W, X - 12), yR = W->ground_y - ground_h(W, X + 11);
    ASSERT_EQ(yR, yL - 6);
    veh_jeep(W, sx, 0, 0, 0, 0u, 0, 0.0f);
    // The front bumper's last column lands 12 rows higher than the rear
    // bumper's first.
    EXPECT_EQ(c.at(sx - 22, yL + 3 - 6), 0xB8C0CCu);
    EXPECT_EQ(c.at(sx - 22, yL + 3 - 7), BG);
    EXPECT_EQ(c.at(sx + 22, yL - 9 - 6), 0xB8C0CCu);
    EXPECT_EQ(c.at(sx + 22, yL - 9 - 4), 0x6A7084u);
}

TEST(RideLooks, JeepPennantFlicksRightForAThirdOfItsPeriod) {
    auto pennant = [](f64 t) {
        Canvas c(180, 110);
        pl_world *W = c.W.get();
        W->road_on = 1;
        W->road_x0 = -5000;
        W->road_x1 = 5000;
        W->road_h = 0;
        W->t = t;
        veh_jeep(W, 80, 0, 0, 0, 0u, 0, 0.0f);
        // Scratch row 8 lands on ground row - 32; columns 9..12 at sx - 21..sx - 18.
        std::vector<i32> cols;
        for (i32 k = 8; k <= 13; k++)
            if (c.at(80 - 30 + k, W->ground_y - 32) == 0xFF8A2Au) cols.push_back(k);
        return cols;
    };
    EXPECT_EQ(pennant(0.0), (std::vector<i32>{9, 10, 11}));
    EXPECT_EQ(pennant(4.71238898 / 9.0), (std::vector<i32>{10, 11, 12}));  // sinf(9t) = -1
}
