// Every painter writes only inside the canvas, whatever its anchor. The
// lake-bed and guest painters beside every edge, far beyond each one, at
// world columns and clocks of the long-run horizon, and with the camera
// offset to extremes: the sanitizer build checks every write, and a far
// anchor must also leave the canvas untouched. The foreground layers with
// their subject straddling every edge, onto a canvas with guard words before
// and after its pixels, which must stay untouched.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "compositor/lake_parts.h"
#include "compositor/pl_comp_b.h"
#include "lake_fixture.h"
#include "rides/pl_rides.h"
#include "underground/pl_underground.h"

namespace {

using lake_test::BG;

// Fixture for the anchor tests: a 97 by 64 canvas, the camera at column 5000 with no vertical
// offset, and every guest reset so only the guests a test sets up are drawn. untouched() reports
// whether a canvas filled with BG still holds BG everywhere.
class FarAnchors : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        pl_resize(W, 97, 64);  // odd sizes, the smallest height
        W->cam_x = 5000.0;
        W->cam_dy = 0;
        for (pl_guest &g : W->guests) g = pl_guest{};
    }
    bool untouched() const {
        // The product is widened to 64 bits before the loop; the scan stops at the first pixel
        // that differs from BG.
        for (int64_t i = 0; i < (int64_t)W->w * W->h; ++i)
            if (W->px[i] != BG) return false;
        return true;
    }
};

// Offsets from the camera column that straddle both edges of the 97-wide canvas: -40 to 0 around
// the left edge, 96, 97, 110 and 137 around the right. These anchors carry no expectation; only
// the sanitizer build checks their writes.
constexpr f64 NEAR_X[] = {-40.0, -12.0, -1.0, 0.0, 48.0, 96.0, 97.0, 110.0, 137.0};
// Every offset lies at least 300 columns outside the canvas (400 is 303 past column 96), so
// nothing may be painted.
constexpr f64 FAR_X[] = {-300.0, -1e6, -3e9, -1e15, 400.0, 1e6, 3e9, 1e15};
// Guest rows around the top (0) and bottom (64) edges, plus magnitudes up to near the largest
// float.
constexpr f32 ROWS[] = {-1e9f, -300.0f, -20.0f, 0.0f, 30.0f, 63.0f, 64.0f, 90.0f, 300.0f, 1e9f, 3e38f};
constexpr f32 AGES[] = {0.0f, 3.0f, 1e12f};

TEST_F(FarAnchors, GuestsBesideAndBeyondEveryEdge) {
    frame_test::put_lake(W, 4000.0, 6000.0, PL_LAKE_DEEP, 0, 40.0f);
    W->mode = PL_MODE_DIG;
    for (i32 kind = 1; kind <= 27; ++kind)
        for (i32 dy : {0, 30, -1000000}) {
            W->cam_dy = dy;
            for (f32 age : AGES) {
                for (f32 y : ROWS) {
                    pl_guest &g = W->guests[0];
                    g = pl_guest{};
                    g.kind = kind;
                    // Odd kinds face +1 and even kinds face -1, so both directions are covered
                    // across the 27 kinds.
                    g.dir = kind % 2 ? 1 : -1;
                    g.y = y;
                    g.t1 = y;
                    g.age = age;
                    g.t2 = 0.2f;
                    g.vx = 20.0f;
                    g.rnd = 0xA5A5A5A5u;
                    // g refers to guests[0], so draw_guests paints it along with the others, and
                    // draw_guest_deep paints it again given the camera's whole column (5000).
                    for (f64 x : NEAR_X) {
                        g.x = W->cam_x + x;
                        frame_test::fill(W, BG);
                        draw_guests(W);
                        draw_guest_deep(W, &g, (i32)std::floor(W->cam_x));
                    }
                    for (f64 x : FAR_X) {
                        g.x = W->cam_x + x;
                        frame_test::fill(W, BG);
                        draw_guests(W);
                        draw_guest_deep(W, &g, (i32)std::floor(W->cam_x));
                        // The canvas was just filled with BG, so any change here came from a far
                        // guest.
                        EXPECT_TRUE(untouched()) << kind << " x " << x << " y " << y;
                    }
                }
            }
        }
}

// Every numeric field of guests[1] is NaN or an infinity in turn. There is no expectation: drawing
// must neither fault nor write outside the canvas under the sanitizer.
TEST_F(FarAnchors, GuestsWithoutNumbers) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
    for (i32 kind = 1; kind <= 27; ++kind)
        for (f32 v : {nan, inf, -inf}) {
            pl_guest &g = W->guests[1];
            g = pl_guest{};
            g.kind = kind;
            g.dir = 1;
            g.x = (f64)v;
            g.y = v;
            g.t1 = v;
            g.age = v;
            g.t2 = v;
            g.ph = v;
            g.vx = v;
            draw_guests(W);
            draw_guest_deep(W, &g, 0);
        }
}

TEST_F(FarAnchors, LakeLayersAtTheLongRunHorizon) {
    // Cameras near 0, far along and at 2^53; the lake around the camera, far
    // behind it, far ahead; clocks up to 1e12 s; the camera offset to extremes.
    const f64 CAMS[] = {-5000.0, 0.0, 3.2e9, 9007199254740992.0, -9007199254740992.0};
    // Lake starts relative to the camera. The lake is 700 columns wide, so -150 and 0 overlap the
    // canvas, while -1e7 and 1e9 put it far from it.
    const f64 LAKE_AT[] = {-150.0, 0.0, -1e7, 1e9};
    const f64 TIMES[] = {0.0, 37.5, 3.2e7, 1e12};
    for (f64 cam : CAMS)
        for (f64 at : LAKE_AT)
            for (i32 kind : {PL_LAKE_NORMAL, PL_LAKE_SHALLOW, PL_LAKE_DEEP})
                for (f64 t : TIMES)
                    for (i32 dy : {0, -120, 200, -1000000}) {
                        frame_test::put_lake(W, cam + at, cam + at + 700.0, kind, 0, 130.0f);
                        W->cam_x = cam;
                        W->t = t;
                        W->cam_dy = dy;
                        frame_test::fill(W, BG);
                        draw_seabed(W);
                        draw_sun_shafts(W);
                        dv_schools(W);
                        draw_deep_features(W);
                        draw_swimmers(W);
                        // Only the far lakes must leave the canvas alone. At at = -1e7 the lake
                        // spans cam - 1e7 to cam - 1e7 + 700, all left of column 0.
                        if (at >= 1e7 || at <= -1e7) {
                            EXPECT_TRUE(untouched()) << cam << " " << at << " " << t;
                        }
                    }
}

TEST_F(FarAnchors, DeepPiecesBeyondEveryEdge) {
    for (f32 tf : {0.0f, 2.0f, 1e12f})
        for (i32 x : {-100000, -40, -20, 0, 48, 96, 120, 100000})
            for (i32 b : {-100000, -10, 0, 40, 70, 100, 100000}) {
                frame_test::fill(W, BG);
                dv_clam(W, 0xC1A3u, x, b, tf);
                dv_rock_pile(W, 0xC1A3u, x, b, tf);
                // Anchors at ±100000 are far off the 97 by 64 canvas and must paint nothing.
                // Nearer anchors rely on the sanitizer.
                if (x <= -100000 || x >= 100000 || b <= -100000 || b >= 100000) {
                    EXPECT_TRUE(untouched()) << x << " " << b;
                }
            }
}

// The rock by its rule, cell by cell over the canvas: three nested ellipses,
// ((col - ex)/A)^2 + ((row - ey)/B)^2 <= 1 in single precision, rows at or
// below the clip row left out, a zero or non-finite semi-axis drawing nothing.
std::vector<u32> rock_reference(const pl_world *W, i64 cx, i64 cy, i64 clip, f32 rx, f32 ry) {
    // One ellipse: centre (ex, ey), semi-axes A and B, colour c. Later layers overwrite earlier
    // ones.
    struct layer {
        i64 ex, ey;
        f32 A, B;
        u32 c;
    };
    // Body, then an inner layer one cell up and left and 1.5 smaller, then a highlight. With rx =
    // 1.0 the inner A is -0.5; squaring in the test below draws it like 0.5.
    const layer L[3] = {{cx, cy, rx, ry, 0x45485Au},
                        {cx - 1, cy - 1, rx - 1.5f, ry - 1.5f, 0x6B6F7Eu},
                        {cx - 3, cy - 2, 0.55f * rx, 0.5f * ry, 0x8A8FA2u}};
    // The result starts as a copy of the canvas, so it must be taken before dv_rock paints.
    std::vector<u32> px(W->px, W->px + (size_t)W->w * W->h);
    for (const layer &l : L) {
        if (!(std::fabs(l.A) > 0.0f && std::isfinite(l.A) && std::fabs(l.B) > 0.0f && std::isfinite(l.B))) continue;
        for (i64 s = 0; s < W->h; ++s) {
            // Canvas row to world row: with cam_dy = 5, canvas row 0 is world row -5, and that is
            // the value compared with the clip.
            const i64 row = s - W->cam_dy;
            if (row >= clip) continue;
            for (i64 x = 0; x < W->w; ++x) {
                // The differences are taken in 64 bits before the float cast. For example, x = 0
                // with ex = INT_MIN gives 2147483648, which does not fit in 32 bits.
                const f32 u = (f32)(x - l.ex) / l.A, v = (f32)(row - l.ey) / l.B;
                if (u * u + v * v <= 1.0f) px[(size_t)(s * W->w + x)] = l.c;
            }
        }
    }
    return px;
}

TEST_F(FarAnchors, RocksFollowTheirRuleAtAnyAnchorAndSize) {
    // Huge semi-axes fill what they cover; centres at the ends of the integer
    // range reach the canvas without overflowing.
    constexpr i32 MAX = std::numeric_limits<i32>::max(), MIN = std::numeric_limits<i32>::min();
    struct rock {
        i32 cx, cy, clip;
        f32 rx, ry;
        i32 dy;
    };
    const rock ROCKS[] = {
        {30, 25, 100, 13.0f, 10.0f, 0},      {-5, 60, 64, 14.0f, 7.0f, 0},      {90, 3, 8, 11.0f, 8.0f, 5},
        {48, 40, 45, 5e6f, 5e6f, 0},         {48, 40, 1000, 3e38f, 2e6f, -10},  {MIN + 2, 10, 100, 3e9f, 8.0f, 0},
        {10, MAX - 1, MAX, 4.0f, 4e9f, 0},   {MAX, MIN, MAX, 3e9f, 3e9f, 7},    {20, 20, MIN, 9.0f, 9.0f, 0},
        {MIN, MAX, MAX, 6.0f, 6.0f, -3},
        // Small and flat rocks (inner semi-axes below zero, rows of one
        // cell), odd fractional sizes, a rock cut by the clip and the
        // canvas's edges.
        {40, 30, 60, 1.0f, 0.7f, 0},         {33, 20, 50, 2.2f, 13.5f, 0},      {70, 50, 52, 25.3f, 3.1f, -4},
        {1, 12, 13, 7.77f, 9.01f, 2},        {95, 44, 200, 17.5f, 0.4f, 0},
    };
    for (const rock &r : ROCKS) {
        W->cam_dy = r.dy;
        frame_test::fill(W, BG);
        // The reference reads the BG-filled canvas, so it is computed before dv_rock paints over
        // it.
        const std::vector<u32> want = rock_reference(W, r.cx, r.cy, r.clip, r.rx, r.ry);
        dv_rock(W, r.cx, r.cy, r.clip, r.rx, r.ry);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), W->px)) << r.cx << " " << r.cy << " " << r.rx;
    }
    // A rock larger than the canvas leaves its highlight on every row above the clip.
    W->cam_dy = 0;
    frame_test::fill(W, BG);
    // The highlight's semi-axes (2.75e6 by 2.5e6) cover the whole canvas, and only rows 0 to 44
    // lie above clip row 45: 97 × 45 = 4365 highlight pixels.
    dv_rock(W, 48, 40, 45, 5e6f, 5e6f);
    EXPECT_EQ(frame_test::count(W, 0x8A8FA2u), (int64_t)W->w * 45);
}

TEST_F(FarAnchors, FinsAtTheEndsOfTheIntegerRange) {
    constexpr i32 MAX = std::numeric_limits<i32>::max(), MIN = std::numeric_limits<i32>::min();
    struct fin {
        i32 x, y, slope;
    };
    const fin FINS[] = {{20, 10, 0}, {20, 12, -3},     {5, 30, MAX},  {5, 30, MIN},     {MIN, 5, 1},
                        {3, MIN, 0}, {10, MAX - 1, 2}, {MAX, 20, -2}, {40, MIN + 1, MAX}};
    for (const fin &f : FINS) {
        frame_test::fill(W, BG);
        std::vector<u32> want(W->px, W->px + (size_t)W->w * W->h);
        // Cells off the canvas are dropped, as dv_fin is expected to drop them.
        auto put = [&](i64 x, i64 y, u32 c) {
            if (x >= 0 && x < W->w && y >= 0 && y < W->h) want[(size_t)(y * W->w + x)] = c;
        };
        // Eight columns run leftward from f.x, each stepping its row by slope/4.
        for (i64 i = 0; i < 8; ++i) {
            // Worked in 64 bits, so a slope of INT_MAX times 7 cannot overflow. With slope 3 and i
            // = 5, the row is y + 15/4 = y + 3; with -3 it is y - 3, since division truncates.
            const i64 r = (i64)f.y + (i * f.slope) / 4;
            put(f.x - i, r, 0x1D3A78u);
            // The middle row takes one colour for columns 0 to 5 and another for columns 6 and 7.
            put(f.x - i, r + 1, i < 6 ? 0x2F5FA8u : 0x4FA6F5u);
            // The third row spans only columns 1 to 6.
            if (i >= 1 && i <= 6) put(f.x - i, r + 2, 0x1D3A78u);
        }
        dv_fin(W, f.x, f.y, f.slope);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), W->px)) << f.x << " " << f.y << " " << f.slope;
    }
}

// ---- Foreground layers across every edge ------------------------------------

constexpr u32 GUARD = 0xDEADBEEFu;
// Guard words on each side of the canvas, enough to catch small out-of-range writes before and
// after it.
constexpr size_t PAD = 4096;

// Points the world's pixels into the middle of a GUARD-filled vector and zeroes the canvas.
// TearDown restores the world's own pointer before the base teardown runs.
class Clip : public FrameTest {
  protected:
    std::vector<u32> big;
    u32 *own = nullptr;
    void SetUp() override {
        FrameTest::SetUp();
        own = W->px;
        big.assign(PAD + (size_t)W->w * W->h + PAD, GUARD);
        W->px = big.data() + PAD;
        frame_test::fill(W, 0);
    }
    void TearDown() override {
        W->px = own;
        FrameTest::TearDown();
    }
    // The first overwritten guard word stops the check, naming which side was hit.
    void expect_guards(const char *what) {
        for (size_t i = 0; i < PAD; i++) {
            ASSERT_EQ(big[i], GUARD) << what << " wrote before the canvas";
            ASSERT_EQ(big[PAD + (size_t)W->w * W->h + i], GUARD) << what << " wrote after the canvas";
        }
    }
};

TEST_F(Clip, HeroInEveryModeAcrossEveryEdge) {
    // Hero columns and rows just inside, on and past each edge.
    const i32 cols[] = {-40, -8, 0, 80, W->w - 1, W->w + 8, W->w + 40};
    const i32 rows[] = {-60, -5, 10, 60, W->h - 1, W->h + 10, W->h + 60};
    for (i32 mode = 0; mode <= 11; mode++)
        for (i32 st : {0, 1, 2, 5})
            for (f32 alt : {-30.0f, -4.0f, 0.0f, 10.0f})
                for (i32 c : cols)
                    for (i32 r : rows) {
                        W->mode = mode;
                        W->mstate = st;
                        // States 0, 1, 2 and 5 give fly phases 0, 1, 2, 2; tilts of 0, 22.5, 45
                        // and 112.5; and dig directions -1, 0, 1, 1.
                        W->fly_phase = st % 3;
                        W->alt = alt;
                        W->tilt = 22.5f * (f32)st;
                        W->dig_dir = (f32)(st % 3) - 1.0f;
                        W->swim_deep = st & 1;
                        W->t = 3.7 + st;
                        W->cam_x = 1000.0;
                        // The half-column offset puts the hero's canvas column at c + 0.5.
                        W->hero_x = 1000.0 + c + 0.5;
                        W->hero_y = (f32)r + 0.5f;
                        for (i32 dy : {-25, 0, 25}) {
                            W->cam_dy = dy;
                            draw_hero(W);
                            if (mode == PL_MODE_DIG) draw_headlamp(W);
                            // Drawing must hand back the vertical offset it was given.
                            EXPECT_EQ(W->cam_dy, dy);
                        }
                    }
    expect_guards("hero");
}

TEST_F(Clip, ParticlesTunnelsAndLakeAtTheEdges) {
    W->cam_x = 2000.0;
    for (i32 k = 0; k < PL_NPARTS; k++) {
        pl_particle &p = W->parts[k];
        p.kind = k % 11;
        p.life0 = 1.0f;
        p.life = 0.05f + 0.9f * (f32)(k % 7) / 6.0f;
        // Odd particles sit at canvas columns -3 to 1 and even ones at w + 1 to w + 5. Every third
        // particle is at row -2; the rest are at h - 1.5 to h + 1.5.
        p.x = 2000.0 + (k % 2 ? -3.0 : (f64)W->w + 1.0) + (k % 5);
        p.y = (k % 3 == 0) ? -2.0f : (f32)W->h - 1.5f + (f32)(k % 4);
        p.col = 0x80C040u;
    }
    // Each column from ten before the camera to ten past the right edge takes the slot given by
    // its low bits. Rows alternate between -10 and h + 5 with radius 30, so tunnels cross the top
    // and bottom edges.
    for (i32 X = 1990; X < 2000 + W->w + 10; X++) {
        const i32 s = X & (PL_TUN_SLOTS - 1);
        W->tun_x[s] = (u32)X;
        W->tun_y[s] = (i16)(X % 2 ? -10 : W->h + 5);
        W->tun_r[s] = 30;
    }
    frame_test::put_lake(W, 1900.0, 2400.0, PL_LAKE_NORMAL, 0, 40.0f);
    W->season_w[3] = 1.0f;
    for (i32 dy : {-200, -30, 0, 30, 200}) {
        W->cam_dy = dy;
        draw_particles(W);
        draw_tunnels(W);
        draw_water_tint(W);
    }
    expect_guards("particles, tunnels, water");
}

TEST_F(Clip, GroundAndAmbientLayersWithTheGroundOffTheCanvas) {
    for (f32 &w : W->season_w) w = 1.0f;
    for (i32 style : {0, 1, 2})
        for (i32 dy : {-W->ground_y - 5, -W->ground_y + 3, W->h - W->ground_y + 2, W->h - W->ground_y + 30}) {
            W->pal[PW_PROPS] = (u32)style;
            W->cam_x = 1234.5 + 37.0 * style;
            W->cam_dy = dy;
            draw_ground_props(W);
            draw_season_flora(W);
            draw_ambient_layers(W);
            // Ambient kinds 1 through 7 are each drawn with the same argument, 5.0.
            for (i32 kind = 1; kind <= 7; kind++) draw_ambient(W, kind, 5.0f);
        }
    expect_guards("ground and ambient");
}

TEST_F(Clip, WheelsRocksAndFinsAcrossEveryEdge) {
    // Points a few cells past, on, and just inside each edge.
    const i32 pts[] = {-12, -3, 0, 40, W->w - 2, W->w + 3};
    const i32 rws[] = {-12, -3, 0, 40, W->h - 2, W->h + 3};
    for (i32 x : pts)
        for (i32 y : rws) {
            // The hero column is tied to x, so each spot draws with a different hero position.
            W->hero_x = 17.3 * x;
            vwheel(W, x, y, 11, 0xB8BCC8u);
            vwheel_bike(W, x, y);
            vwheel_4x4(W, x, y);
            draw_wheel(W, x, y, x + y);
            // The clip row is 4 below the centre, so each rock is cut while also crossing the
            // edges.
            dv_rock(W, x, y, y + 4, 14.0f, 7.0f);
            dv_fin(W, x, y, 3);
            dv_fin(W, x, y, -3);
        }
    expect_guards("wheels, rocks, fins");
}


}  // namespace
