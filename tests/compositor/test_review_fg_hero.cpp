// Details of the hero's rides checked against hand-worked values: the
// balloon's stripes, shading and outline, its basket and ropes, the jet
// pack's flame, the carpet's wave, the swimmer's mask, the submarine's
// propeller, and where the window faces go when the rocket and digger turn.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "compositor/hero_sprites.h"
#include "compositor/pl_comp_b.h"
#include "frame_fixture.h"

namespace {

constexpr u32 BG = 0x102030u;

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
