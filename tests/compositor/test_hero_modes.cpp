// The hero drawing: which figure, pose and ride each mode and state shows.
// Most cases compare draw_hero against the same picture built from the
// drawing kit's own primitives on a second canvas; the rides' details are
// compared with hand-worked values.
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "compositor/hero_sprites.h"
#include "compositor/pl_comp_b.h"
#include "frame_fixture.h"
#include "rides/pl_rides.h"

namespace {

constexpr u32 BG = 0x102030u;

// Draws with fn on a plain canvas and returns the pixels.
std::vector<u32> snap(pl_world *W, const std::function<void(pl_world *)> &fn) {
    frame_test::fill(W, BG);
    fn(W);
    return std::vector<u32>(W->px, W->px + (size_t)W->w * W->h);
}

std::set<std::pair<i32, i32>> changed(const pl_world *W, const std::vector<u32> &px) {
    std::set<std::pair<i32, i32>> s;
    for (i32 y = 0; y < W->h; y++)
        for (i32 x = 0; x < W->w; x++)
            if (px[(size_t)y * W->w + x] != BG) s.insert({x, y});
    return s;
}

class HeroDraw : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        W->hero_x = 1000.25;
        W->cam_x = 940.0;  // the hero stands on screen column 60
        W->hero_y = 80.6f;  // feet above row 80
        W->t = 0.0;         // every bob is 0 at T = 0
        W->blink = 0.0f;
        W->alt = 0.0f;
        W->speed = 0.0f;
        W->walk_ph = 0.0f;
    }
    i32 sx() const { return 60; }
    i32 sy() const { return 80; }
};

struct pose_case {
    const char *name;
    i32 mode, mstate;
    f32 speed, walk_ph, blink;
    i32 legs, b;  // expected figure at (sx - 6, sy - 12)
};

TEST_F(HeroDraw, FigureOnFootFollowsModeStateAndSpeed) {
    const pose_case cases[] = {
        {"standing at speed 4", PL_MODE_WALK, 0, 4.0f, 0.0f, 0.0f, PL_LEGS_STAND, 0},
        {"walking just above 4, first frame", PL_MODE_WALK, 0, 4.01f, 0.0f, 0.0f, PL_LEGS_STEP_A, 0},
        {"walking, second frame at phase 0.2", PL_MODE_WALK, 0, 30.0f, 0.2f, 0.0f, PL_LEGS_STEP_B, 0},
        {"walking, first frame again at 0.4", PL_MODE_WALK, 0, 30.0f, 0.4f, 0.0f, PL_LEGS_STEP_A, 0},
        {"blinking while standing", PL_MODE_WALK, 0, 0.0f, 0.0f, 0.1f, PL_LEGS_STAND, 1},
        {"submarine on foot walks even at rest", PL_MODE_SUB, 0, 0.0f, 0.3f, 0.0f, PL_LEGS_STEP_B, 0},
        {"boat on foot", PL_MODE_BOAT, 0, 0.0f, 0.0f, 0.0f, PL_LEGS_STEP_A, 0},
        {"vehicle on foot", PL_MODE_VEHICLE, 0, 0.0f, 0.25f, 0.0f, PL_LEGS_STEP_B, 0},
        {"swim on foot", PL_MODE_SWIM, 0, 50.0f, 0.0f, 0.0f, PL_LEGS_STEP_A, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        W->mode = c.mode;
        W->mstate = c.mstate;
        W->speed = c.speed;
        W->walk_ph = c.walk_ph;
        W->blink = c.blink;
        auto got = snap(W, draw_hero);
        auto want = snap(W, [&](pl_world *V) { draw_glim(V, sx() - 6, sy() - 12, c.legs, c.b, 0); });
        EXPECT_TRUE(got == want);
    }
}

TEST_F(HeroDraw, UnknownModesDrawNothing) {
    for (i32 m : {12, 13, 100, -1}) {
        W->mode = m;
        auto got = snap(W, draw_hero);
        EXPECT_TRUE(changed(W, got).empty()) << "mode " << m;
    }
}

TEST_F(HeroDraw, WingsUnfoldWithTheOpening) {
    W->mode = PL_MODE_WINGS;
    W->fly_phase = PL_FLIGHT_PREP;
    // T = 0: frame 0 (WING_UP at offset -8), on the ground, top = sy - 12.
    const i32 top = sy() - 12;
    auto figure = [&](pl_world *V) { draw_glim(V, sx() - 6, top, PL_LEGS_STAND, 0, 0); };
    W->t_phase = 0.0f;  // o = 0: no wing pixel
    EXPECT_TRUE(snap(W, draw_hero) == snap(W, figure));
    W->t_phase = 0.075f;  // o = 0.05: one column per wing, next to the body
    auto got = snap(W, draw_hero);
    auto want = snap(W, [&](pl_world *V) {
        blit_cols(V, &WING_UP, sx() - 15, top - 2, 0, 10);
        blit_cols(V, &WING_UP, sx() + 4, top - 2, 1, 10);
        figure(V);
    });
    EXPECT_TRUE(got == want);
    // The single wing columns are the joint columns: sx - 5 and sx + 4.
    auto wings_only = changed(W, snap(W, [&](pl_world *V) {
        blit_cols(V, &WING_UP, sx() - 15, top - 2, 0, 10);
        blit_cols(V, &WING_UP, sx() + 4, top - 2, 1, 10);
    }));
    std::set<i32> cols;
    for (auto &p : wings_only) cols.insert(p.first);
    EXPECT_EQ(cols, (std::set<i32>{sx() - 5, sx() + 4}));
    // After touch-down the wings fold back: fully folded at t_roll 0.9.
    W->fly_phase = PL_FLIGHT_LAND;
    W->touched = 1;
    W->t_roll = 0.9f;
    EXPECT_TRUE(snap(W, draw_hero) == snap(W, figure));
}

TEST_F(HeroDraw, FlyingCarWheelsOnlyOnTheGround) {
    W->mode = PL_MODE_FLYING_CAR;
    W->walk_ph = 0.25f;  // wheel phase 3
    for (f32 alt : {0.0f, 2.0f}) {
        W->alt = alt;
        W->hero_y = 80.6f;
        auto got = snap(W, draw_hero);
        auto want = snap(W, [&](pl_world *V) {
            draw_glim(V, sx() - 6, sy() - 16, PL_LEGS_HIDDEN, 0, 0);
            blit(V, &CAR_BODY, sx() - 14, sy() - 11, 0);
            draw_wheel(V, sx() - 10, sy() - 6, 3);
            draw_wheel(V, sx() + 5, sy() - 6, 3);
        });
        EXPECT_TRUE(got == want) << "alt " << alt;
    }
    W->alt = 2.5f;
    auto got = snap(W, draw_hero);
    // Airborne: no tyre pixel anywhere, thrusters instead.
    i32 tyres = 0, thrusters = 0;
    for (u32 p : got) {
        tyres += p == 0x1D1020u;
        thrusters += p == 0x8FA3C0u;
    }
    EXPECT_EQ(tyres, 0);
    EXPECT_EQ(thrusters, 2 * 7 * 2);
}

// Bounding box of the pixels that differ from the background.
struct box {
    i32 x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
};
box bbox(const std::set<std::pair<i32, i32>> &s) {
    box b;
    for (auto &p : s) {
        b.x0 = std::min(b.x0, p.first);
        b.x1 = std::max(b.x1, p.first);
        b.y0 = std::min(b.y0, p.second);
        b.y1 = std::max(b.y1, p.second);
    }
    return b;
}

TEST_F(HeroDraw, RocketTurnsByRoundedTilt) {
    W->mode = PL_MODE_ROCKET;
    W->mstate = PL_ROCKET_CRUISE;
    struct {
        f32 tilt;
        i32 dir;
    } cases[] = {{0.0f, 0}, {22.4f, 0}, {22.6f, 1}, {67.5f, 2}, {90.0f, 2}};
    for (auto c : cases) {
        W->tilt = c.tilt;
        auto got = snap(W, draw_hero);
        auto body = snap(W, [&](pl_world *V) { blit_rot(V, &ROCKET_BODY, 0, 0, 16, 38, 8.0f, 19.0f, sx(), sy() - 10, c.dir); });
        // Every pixel of the body at that direction is drawn (the face and the
        // flame may cover some of them, so compare the outline: the body's box
        // lies inside the drawn picture's box).
        box bb = bbox(changed(W, body)), gb = bbox(changed(W, got));
        EXPECT_GE(bb.x0, gb.x0) << c.tilt;
        EXPECT_LE(bb.x1, gb.x1) << c.tilt;
        EXPECT_GE(bb.y0, gb.y0) << c.tilt;
        EXPECT_LE(bb.y1, gb.y1) << c.tilt;
        const i32 bw = bb.x1 - bb.x0 + 1, bh = bb.y1 - bb.y0 + 1;
        if (c.dir == 0) { EXPECT_GT(bh, bw) << c.tilt; }
        if (c.dir == 2) { EXPECT_GT(bw, bh) << c.tilt; }
    }
}

TEST_F(HeroDraw, RocketFlameByState) {
    W->mode = PL_MODE_ROCKET;
    auto flame_px = [&]() {
        auto px = snap(W, draw_hero);
        i32 n = 0;
        for (u32 p : px) n += p == 0xFFA030u;  // "o" of every flame frame
        return n;
    };
    W->mstate = PL_ROCKET_COUNTDOWN;
    W->t_state = 1.0f;
    EXPECT_EQ(flame_px(), 0);
    W->t_state = 1.4f;  // after 1.3 s: the small flame, 5 + 2 "o" cells
    W->t = 0.0;         // sin(0) = 0: no shake
    EXPECT_EQ(flame_px(), 7);
    W->mstate = PL_ROCKET_ASCENT;
    EXPECT_GT(flame_px(), 7);
    W->mstate = PL_ROCKET_LANDED;
    EXPECT_EQ(flame_px(), 0);
}

// The face drawn in a window changes only pixels of that window.
TEST_F(HeroDraw, FacesLandInTheirWindows) {
    W->t = 1.0;  // outside the hologram's glitch window (no fringes)
    {
        SCOPED_TRACE("rocket");
        W->mode = PL_MODE_ROCKET;
        W->mstate = PL_ROCKET_CRUISE;
        W->tilt = 0.0f;
        auto got = snap(W, draw_hero);
        auto body = snap(W, [&](pl_world *V) {
            blit_rot(V, &ROCKET_BODY, 0, 0, 16, 38, 8.0f, 19.0f, sx(), sy() - 10, 0);
            // (int)(18 T) % 3 = 0 at T = 1: the middle flame.
            blit_rot(V, &ROCKET_FL1, 0, 30, 16, 38, 8.0f, 19.0f, sx(), sy() - 10, 0);
        });
        // Frame columns 4..11, rows 12..16 land on sx - 4 .. sx + 3, sy - 17 .. sy - 13.
        i32 face = 0;
        for (i32 y = 0; y < W->h; y++)
            for (i32 x = 0; x < W->w; x++) {
                const size_t i = (size_t)y * W->w + x;
                if (got[i] == body[i] || body[i] == BG) continue;
                const bool in = x >= sx() - 4 && x <= sx() + 3 && y >= sy() - 17 && y <= sy() - 13;
                EXPECT_TRUE(in) << x << "," << y;
                face += in;
                // The face is blended over the glass.
                EXPECT_TRUE(body[i] == sp_col('b', 0) || body[i] == sp_col('s', 0)) << x << "," << y;
            }
        EXPECT_GE(face, 30);
    }
    {
        SCOPED_TRACE("digger");
        W->mode = PL_MODE_DIG;
        W->dig_dir = 0.0f;
        W->alt = 0.0f;
        auto got = snap(W, draw_hero);
        i32 face = 0;
        auto body = snap(W, [&](pl_world *V) {
            blit_rot(V, &DIG_BODY, 0, 1, 40, 22, 13.0f, 11.0f, sx(), sy() - 7, 0);
            blit_rot(V, &DIG_DRILL_B, 26, 6, 40, 22, 13.0f, 11.0f, sx(), sy() - 7, 0);
        });
        // Frame columns 6..13, rows 4..8 land on sx - 7 .. sx, sy - 14 .. sy - 10.
        for (i32 y = 0; y < W->h; y++)
            for (i32 x = 0; x < W->w; x++) {
                const size_t i = (size_t)y * W->w + x;
                if (got[i] == body[i]) continue;
                const bool in = x >= sx() - 7 && x <= sx() && y >= sy() - 14 && y <= sy() - 10;
                EXPECT_TRUE(in) << x << "," << y;
                face += in;
                EXPECT_TRUE(body[i] == sp_col('b', 0) || body[i] == sp_col('B', 0)) << x << "," << y;
            }
        EXPECT_GE(face, 30);
    }
    {
        SCOPED_TRACE("submarine");
        W->mode = PL_MODE_SUB;
        W->mstate = PL_SUB_CRUISE;
        W->alt = -10.0f;  // no rise, no spotlight
        W->t = 3.0;       // sin(1.1 T) near 0: no bob
        auto got = snap(W, draw_hero);
        const i32 top = sy() - 14;
        auto body = snap(W, [&](pl_world *V) {
            blit(V, &SUB_BODY, sx() - 20, top, 0);
            R(V, sx() - 21, top + 11, 1, 6, 0x8FA3C0u);
        });
        i32 face = 0;
        for (i32 y = 0; y < W->h; y++)
            for (i32 x = 0; x < W->w; x++) {
                const size_t i = (size_t)y * W->w + x;
                if (got[i] == body[i]) continue;
                // Sprite columns 16..22, rows 6..9.
                const bool in = x >= sx() - 4 && x <= sx() + 2 && y >= top + 6 && y <= top + 9;
                EXPECT_TRUE(in) << x << "," << y;
                face += in;
                EXPECT_NE(body[i], BG);
            }
        EXPECT_EQ(face, 28);  // the window face has no empty cell
    }
}

TEST_F(HeroDraw, DiggerShakesOnlyBelowAltMinus2) {
    W->mode = PL_MODE_DIG;
    W->t = 1.0 / 30.0 + 0.001;  // (int)(30 T) odd: shaken one column right
    W->alt = -2.0f;
    W->hero_y = 80.6f;
    auto still = snap(W, draw_hero);
    W->alt = -2.5f;
    auto shaken = snap(W, draw_hero);
    EXPECT_FALSE(still == shaken);
    // The shaken picture is the still one moved one column right, apart from
    // the hologram face, whose shimmer depends on the column.
    i32 same = 0, body = 0;
    for (i32 y = 0; y < W->h; y++)
        for (i32 x = 1; x < W->w; x++) {
            const u32 a = still[(size_t)y * W->w + x - 1];
            if (a == BG) continue;
            body++;
            same += shaken[(size_t)y * W->w + x] == a;
        }
    EXPECT_GT(same, body * 8 / 10);
}

TEST_F(HeroDraw, SubmarineRiseAndSpotlight) {
    W->mode = PL_MODE_SUB;
    W->mstate = PL_SUB_CRUISE;
    auto top_row = [&](f32 alt) {
        W->alt = alt;
        return bbox(changed(W, snap(W, draw_hero))).y0;
    };
    // At the surface the hull rides 3 rows higher than at -8 or deeper (T = 0: no bob).
    EXPECT_EQ(top_row(0.0f), top_row(-8.0f) - 3);
    EXPECT_EQ(top_row(-8.0f), top_row(-20.0f));
    auto lit = [&](f32 alt) {
        W->alt = alt;
        auto px = snap(W, draw_hero);
        i32 n = 0;
        for (i32 y = 0; y < W->h; y++)
            for (i32 x = sx() + 21; x < W->w; x++) n += px[(size_t)y * W->w + x] != BG;
        return n;
    };
    EXPECT_EQ(lit(-12.0f), 0);
    EXPECT_GT(lit(-12.5f), 100);
}

TEST_F(HeroDraw, DeepSwimmerGlowGrowsWithDepth) {
    W->mode = PL_MODE_SWIM;
    W->mstate = PL_SWIM_EXPLORE;
    W->swim_deep = 1;
    W->t = 1.0;
    auto glow_px = [&](f32 alt) {
        W->alt = alt;
        auto px = snap(W, draw_hero);
        // Glow cells far from the figure: the ring 13..15 px to the right of sx.
        i32 n = 0;
        for (i32 y = 0; y < W->h; y++)
            for (i32 x = sx() + 13; x <= sx() + 15; x++) n += px[(size_t)y * W->w + x] != BG;
        return n;
    };
    EXPECT_EQ(glow_px(0.0f), 0);
    EXPECT_GT(glow_px(-20.0f), 0);
}

TEST_F(HeroDraw, SwimFinsKickInOppositePhase) {
    W->mode = PL_MODE_SWIM;
    W->mstate = PL_SWIM_EXPLORE;
    W->swim_deep = 0;
    W->alt = 0.0f;
    // T with 8.5 T = pi/2: v = 3, fins at slopes 3 and -3.
    W->t = (f64)(1.5707964f / 8.5f);
    const f32 T = (f32)W->t;
    const i32 top = sy() - 6 + (i32)floorf(sinf(2.0f * T) + 0.5f);
    frame_test::fill(W, BG);
    draw_hero(W);
    // The left fin's tip (i = 7) sits 5 rows below its heel, the right fin's 5 above.
    EXPECT_EQ(frame_test::at(W, sx() - 3 - 7, top + 12 + 5), 0x1D3A78u);
    EXPECT_EQ(frame_test::at(W, sx() + 3 - 7, top + 12 - 5), 0x1D3A78u);
}

TEST_F(HeroDraw, BalloonEnvelopeRowWidths) {
    W->mode = PL_MODE_BALLOON;
    W->fly_phase = PL_FLIGHT_AIR;
    W->alt = 0.0f;  // no sway, no burner
    auto px = snap(W, draw_hero);
    const i32 R_[34] = {2,  5,  6,  8,  9,  9,  10, 11, 11, 12, 12, 13, 13, 14, 14, 14, 14,
                        14, 15, 15, 15, 15, 15, 15, 14, 13, 13, 12, 11, 10, 9,  8,  8,  7};
    for (i32 i = 0; i < 34; i++) {
        const i32 y = sy() - 51 + i;
        i32 n = 0, lo = 1 << 20, hi = -(1 << 20);
        for (i32 x = 0; x < W->w; x++)
            if (px[(size_t)y * W->w + x] != BG) {
                n++;
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        EXPECT_EQ(n, 2 * R_[i] + 1) << "row " << i;
        EXPECT_EQ(lo, sx() - R_[i]) << "row " << i;
        EXPECT_EQ(hi, sx() + R_[i]) << "row " << i;
    }
}

TEST_F(HeroDraw, CarpetLiesFlatOnTheGround) {
    W->mode = PL_MODE_CARPET;
    W->alt = 2.0f;  // not airborne: no wave
    auto px = snap(W, draw_hero);
    auto at = [&](i32 x, i32 y) { return px[(size_t)y * W->w + x]; };
    for (i32 c = 0; c < 30; c++) {
        const i32 x = sx() - 15 + c;
        const u32 body = c % 6 < 3 ? 0xA77BF0u : 0x7449C4u;
        EXPECT_EQ(at(x, sy() - 4), 0xFFD23Fu) << c;
        EXPECT_EQ(at(x, sy() - 3), c % 6 == 2 ? 0xE0508Au : body) << c;
        EXPECT_EQ(at(x, sy() - 2), body) << c;
        EXPECT_EQ(at(x, sy() - 1), 0xFFD23Fu) << c;
        EXPECT_EQ(at(x, sy()), BG) << c;
    }
    for (i32 y = sy() - 3; y <= sy() - 1; y++) {
        EXPECT_EQ(at(sx() - 16, y), 0xFFD23Fu);
        EXPECT_EQ(at(sx() + 15, y), 0xFFD23Fu);
    }
    EXPECT_EQ(at(sx() - 16, sy() - 4), BG);
}

TEST_F(HeroDraw, FlamesOnlyWhileAirborneOrPreparing) {
    struct {
        i32 mode, phase;
        f32 alt;
        bool flame;
    } cases[] = {
        {PL_MODE_JETPACK, PL_FLIGHT_PREP, 0.0f, true},   {PL_MODE_JETPACK, PL_FLIGHT_AIR, 2.5f, true},
        {PL_MODE_JETPACK, PL_FLIGHT_AIR, 2.0f, false},   {PL_MODE_JETPACK, PL_FLIGHT_LAND, 0.0f, false},
    };
    for (auto c : cases) {
        W->mode = c.mode;
        W->fly_phase = c.phase;
        W->alt = c.alt;
        auto px = snap(W, draw_hero);
        i32 n = 0;
        for (u32 p : px) n += p == 0xFFE45Eu;
        EXPECT_EQ(n > 0, c.flame) << c.mode << " phase " << c.phase << " alt " << c.alt;
    }
    // The balloon's burner sits behind the hero's head; its top row shows
    // (through the figure's glow) above the crown.
    W->mode = PL_MODE_BALLOON;
    auto burner_row = [&](i32 phase, f32 alt) {
        W->fly_phase = phase;
        W->alt = alt;
        auto px = snap(W, draw_hero);
        return px[(size_t)(sy() - 16) * W->w + sx()];
    };
    const u32 off = burner_row(PL_FLIGHT_LAND, 1.0f);
    EXPECT_NE(burner_row(PL_FLIGHT_PREP, 0.0f), off);
    EXPECT_EQ(burner_row(PL_FLIGHT_AIR, 2.0f), off);
}

TEST_F(HeroDraw, RidesGoThroughTheirPaintersWithoutTouchingTheCanvasFields) {
    // With the ride painters' canvas contract, the canvas is unchanged
    // after the call whatever they draw.
    for (i32 m : {PL_MODE_BOAT, PL_MODE_VEHICLE}) {
        W->mode = m;
        W->mstate = 2;
        u32 *px = W->px;
        const i32 w = W->w, h = W->h, dy = W->cam_dy;
        draw_hero(W);
        EXPECT_EQ(W->px, px);
        EXPECT_EQ(W->w, w);
        EXPECT_EQ(W->h, h);
        EXPECT_EQ(W->cam_dy, dy);
    }
}

// ---- Ride details ----------------------------------------------------------
// Details of the rides checked against hand-worked values: the balloon's
// stripes, shading and outline, its basket and ropes, the jet pack's flame,
// the carpet's wave, the swimmer's mask, the submarine's propeller, and
// where the window faces go when the rocket and digger turn.

class HeroDetail : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        W->hero_x = 1000.25;
        W->cam_x = 940.0;   // screen column 60
        W->hero_y = 90.6f;  // row 90 below the feet
        W->t = 0.0;
        W->blink = 0.0f;
        W->alt = 0.0f;
        W->speed = 0.0f;
        W->walk_ph = 0.0f;
        W->mstate = 0;
        W->fly_phase = PL_FLIGHT_AIR;
        W->cam_dy = 0;
    }
    static constexpr i32 SX = 60, SY = 90;
    u32 at(i32 x, i32 y) const { return frame_test::at(W, x, y); }
    void draw() {
        frame_test::fill(W, BG);
        draw_hero(W);
    }
    // Compares the cells of a picture whose top-left letter is at (x0, y0);
    // "." cells must be untouched, "?" cells are not checked.
    void expect_picture(i32 x0, i32 y0, const std::vector<std::string> &rows, const std::map<char, u32> &col,
                        const std::string &what) {
        for (size_t r = 0; r < rows.size(); r++)
            for (size_t c = 0; c < rows[r].size(); c++) {
                const char ch = rows[r][c];
                if (ch == '?') continue;
                EXPECT_EQ(at(x0 + (i32)c, y0 + (i32)r), ch == '.' ? BG : col.at(ch)) << what << " cell " << c << "," << r;
            }
    }
};

TEST_F(HeroDetail, BalloonStripesShadingAndOutline) {
    W->mode = PL_MODE_BALLOON;
    W->seed = 8;  // stripes (0xE8442A, 0xFFF3C2)
    draw();
    // Row 20 of the envelope has half-width 15: lit left of -9, shaded right
    // of 7, outline cells at both ends; B where ((dx + 100) / 4) % 3 = 1.
    const i32 y = SY - 51 + 20;
    struct {
        i32 dx;
        u32 col;
    } cases[] = {
        {-16, BG},                 // outside
        {-15, 0xA54C3Eu},          // A, lit, then outline
        {-10, 0xFFF6CFu},          // B, lit
        {-9, 0xFFF3C2u},           // B, -9 is not left of -(6*15)/10
        {0, 0xFFF3C2u},            // B
        {7, 0xE8442Au},            // A, 7 is not right of 15/2
        {8, 0xBE3722u},            // A, shaded
        {15, 0x928B6Fu},           // B, shaded, then outline
        {16, BG},
    };
    for (auto c : cases) EXPECT_EQ(at(SX + c.dx, y), c.col) << "dx " << c.dx;
    // The whole top row (half-width 2) is outline.
    const u32 top[5] = {0xA54C3Eu, 0xA22F1Du, 0xB2AA87u, 0xB2AA87u, 0x928B6Fu};
    for (i32 dx = -2; dx <= 2; dx++) EXPECT_EQ(at(SX + dx, SY - 51), top[dx + 2]) << "top dx " << dx;
    EXPECT_EQ(at(SX - 3, SY - 51), BG);
    EXPECT_EQ(at(SX, SY - 52), BG);
}

TEST_F(HeroDetail, BalloonBasketRopesAndRim) {
    W->mode = PL_MODE_BALLOON;
    draw();
    // Rim over the top two rows, then wicker with lighter lines on every
    // other row; nothing below the basket.
    expect_picture(SX - 8, SY - 8,
                   {"RRRRRRRRRRRRRRRR", "RRRRRRRRRRRRRRRR", ".bbbbbbbbbbbbbb.", ".llllllllllllll.", ".bbbbbbbbbbbbbb.",
                    ".llllllllllllll.", ".bbbbbbbbbbbbbb.", ".llllllllllllll.", "................"},
                   {{'R', 0xB27A43u}, {'b', 0x8A5A2Bu}, {'l', 0xC48A45u}}, "basket");
    // The ropes start 6 columns either side of the centre.
    for (i32 y : {SY - 17, SY - 16}) {
        EXPECT_EQ(at(SX - 6, y), 0x4A3A2Au) << y;
        EXPECT_EQ(at(SX + 6, y), 0x4A3A2Au) << y;
        EXPECT_EQ(at(SX - 7, y), BG) << y;
        EXPECT_EQ(at(SX + 7, y), BG) << y;
    }
    // On the ground without preparing, no burner flame anywhere.
    i32 flame = 0;
    for (i32 i = 0; i < W->w * W->h; i++) flame += W->px[i] == 0xFFA030u || W->px[i] == 0xFFE45Eu;
    EXPECT_EQ(flame, 0);
}

TEST_F(HeroDetail, JetPackFlameGrowsWithItsFrame) {
    W->mode = PL_MODE_JETPACK;
    W->alt = 10.0f;
    const std::map<char, u32> COL = {{'Y', 0xFFE45Eu}, {'O', 0xFFA030u}, {'t', 0xFF5A2Au}};
    // T chosen so the bob (rate 7) is 0 and the frame (int)(24 T) % 3 is f.
    struct {
        f64 t;
        std::vector<std::string> rows;  // columns sx-9..sx-7 from row top+10
    } cases[] = {
        {0.0, {"YOY", "YOY", "YOY", ".O.", ".t.", "..."}},
        {1.2 / 24.0, {"YOY", "YOY", "YOY", "YOY", ".O.", ".t.", "..."}},
        {3.0 + 2.2 / 24.0, {"YOY", "YOY", "YOY", "YOY", "YOY", ".O.", ".t.", "..."}},
    };
    for (auto &c : cases) {
        W->t = c.t;
        const f32 T = (f32)c.t;
        ASSERT_EQ((i32)floorf(sinf(7.0f * T) + 0.5f), 0) << c.t;
        draw();
        expect_picture(SX - 9, SY - 12 + 10, c.rows, COL, "flame at t " + std::to_string(c.t));
    }
}

TEST_F(HeroDetail, CarpetWavesWhileAirborne) {
    W->mode = PL_MODE_CARPET;
    W->alt = 10.0f;
    W->t = 0.0;  // wave = floor(sin(0.42 c) * (1.5 |c - 15| / 15 + 0.5) + 0.5)
    draw();
    struct {
        i32 c, wave;
    } cases[] = {{0, 0}, {4, 2}, {11, -1}, {15, 0}, {29, -1}};
    for (auto k : cases) {
        const i32 x = SX - 15 + k.c, yc = SY - 4 + k.wave;
        EXPECT_EQ(at(x, yc), 0xFFD23Fu) << k.c;
        EXPECT_EQ(at(x, yc + 3), 0xFFD23Fu) << k.c;
        EXPECT_EQ(at(x, yc + 4), BG) << k.c;
    }
    // The tassels follow their end columns.
    for (i32 y = SY - 5 + 1; y <= SY - 5 + 3; y++) EXPECT_EQ(at(SX + 15, y), 0xFFD23Fu) << y;
    for (i32 y = SY - 4 + 1; y <= SY - 4 + 3; y++) EXPECT_EQ(at(SX - 16, y), 0xFFD23Fu) << y;
}

TEST_F(HeroDetail, SwimmerMaskAndMouthpiece) {
    W->mode = PL_MODE_SWIM;
    W->mstate = PL_SWIM_EXPLORE;
    W->swim_deep = 0;
    W->alt = 0.0f;
    W->t = 0.0;  // no bob: top = sy - 6
    draw();
    const i32 top = SY - 6;
    // Columns sx-5..sx+4 from row top+3: the frame, the glints and the
    // mouthpiece; "?" is tinted glass, which also tints the bridge (B).
    expect_picture(SX - 5, top + 3,
                   {"NNNNNNNNNN", "NWG??????N", "N????????N", "N???BB???N", "NNNMMMMNNN"},
                   {{'N', 0x1D3A78u}, {'W', 0xFFFFFFu}, {'G', 0xDFF8FFu}, {'M', 0x2A2F3Eu}, {'B', mixc(0x1D3A78u, 0xBFEFFFu, 64)}},
                   "mask");
    for (i32 y = top + 3; y <= top + 7; y++) {
        EXPECT_EQ(at(SX - 5, y), 0x1D3A78u) << y;
        EXPECT_EQ(at(SX + 4, y), 0x1D3A78u) << y;
    }
    // The strap leaves the mask on row top+5.
    EXPECT_EQ(at(SX - 6, top + 5), 0x1D3A78u);
}

TEST_F(HeroDetail, SubmarinePropellerAlternates) {
    W->mode = PL_MODE_SUB;
    W->mstate = PL_SUB_CRUISE;
    W->alt = -10.0f;  // no rise, bob rate 1.1, no spotlight
    for (f64 t : {3.0, 3.0 + 1.5 / 18.0}) {
        W->t = t;
        const f32 T = (f32)t;
        const i32 f = ((i32)(18.0f * T)) & 1;
        const i32 top = SY + (i32)floorf(sinf(1.1f * T) + 0.5f) - 14;
        draw();
        i32 n = 0;
        for (i32 y = 0; y < W->h; y++) n += at(SX - 21, y) == 0x8FA3C0u;
        EXPECT_EQ(n, f ? 4 : 6) << t;
        EXPECT_EQ(at(SX - 21, top + 11 + f), 0x8FA3C0u) << t;
        EXPECT_EQ(at(SX - 21, top + 16 - f), 0x8FA3C0u) << t;
    }
}

// The face follows its machine round the pivot: only pixels of the 8 x 5
// face box differ from the bare machine.
TEST_F(HeroDetail, TurnedFacesFollowThePivot) {
    W->t = 1.0;  // no hologram glitch, no shake, drill frame B
    struct {
        const char *name;
        i32 mode, dir;
        f32 tilt, dig_dir;
        i32 fx, fy;  // the face's top-left relative to (sx, sy)
    } cases[] = {
        {"rocket upright", PL_MODE_ROCKET, 0, 0.0f, 0.0f, -4, -17},
        {"rocket lying", PL_MODE_ROCKET, 2, 90.0f, 0.0f, 2, -12},
        {"digger level", PL_MODE_DIG, 0, 0.0f, 0.0f, -7, -14},
        {"digger going down", PL_MODE_DIG, 1, 0.0f, -1.0f, -3, -15},
        {"digger rising", PL_MODE_DIG, 7, 0.0f, 1.0f, -10, -10},
    };
    for (auto &c : cases) {
        W->mode = c.mode;
        W->mstate = PL_ROCKET_LANDED;  // no rocket flame
        W->tilt = c.tilt;
        W->dig_dir = c.dig_dir;
        W->alt = 0.0f;
        draw();
        const std::vector<u32> got(W->px, W->px + W->w * W->h);
        frame_test::fill(W, BG);
        if (c.mode == PL_MODE_ROCKET) {
            blit_rot(W, &ROCKET_BODY, 0, 0, 16, 38, 8.0f, 19.0f, SX, SY - 10, c.dir);
        } else {
            blit_rot(W, &DIG_BODY, 0, 1, 40, 22, 13.0f, 11.0f, SX, SY - 7, c.dir);
            blit_rot(W, &DIG_DRILL_B, 26, 6, 40, 22, 13.0f, 11.0f, SX, SY - 7, c.dir);
        }
        i32 face = 0;
        for (i32 y = 0; y < W->h; y++)
            for (i32 x = 0; x < W->w; x++) {
                if (got[(size_t)y * W->w + x] == at(x, y)) continue;
                face++;
                EXPECT_TRUE(x >= SX + c.fx && x <= SX + c.fx + 7 && y >= SY + c.fy && y <= SY + c.fy + 4)
                    << c.name << " " << x - SX << "," << y - SY;
            }
        EXPECT_GE(face, 25) << c.name;
    }
}

}  // namespace
