// The hero's kept stamps give exactly the pixels of the calls they stand
// for: the rocket's and the digger's turned pair (body, then flame or drill)
// against the two blit_rot calls, and the kept sprites (the submarine, the
// flying car, the jet pack) against blit; every direction, the canvas edges
// and beyond, tiny canvases, far camera pans, more stamps than the memory
// keeps, and two threads drawing at once.
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "compositor/hero_sprites.h"
#include "core/pl_draw.h"

namespace {

// A zeroed world over a canvas of its own, filled with a pattern so that a
// cell left alone and a cell painted are told apart.
struct Canvas {
    std::unique_ptr<pl_world> W = std::make_unique<pl_world>();
    std::vector<u32> buf;
    Canvas(i32 w, i32 h, i32 cam_dy) {
        buf.resize((size_t)w * h);
        for (size_t i = 0; i < buf.size(); i++) buf[i] = (u32)(i * 2654435761u) & 0xFFFFFFu;
        W->w = w;
        W->h = h;
        W->cam_dy = cam_dy;
        W->px = buf.data();
    }
};

struct pose {
    const pl_sprite *a;
    i32 ax, ay;
    const pl_sprite *b;
    i32 bx, by, fw, fh;
    f32 px, py;
};

const pose POSES[] = {
    {&ROCKET_BODY, 0, 0, nullptr, 0, 30, 16, 38, 8.0f, 19.0f},
    {&ROCKET_BODY, 0, 0, &ROCKET_FL0, 0, 30, 16, 38, 8.0f, 19.0f},
    {&ROCKET_BODY, 0, 0, &ROCKET_FL1, 0, 30, 16, 38, 8.0f, 19.0f},
    {&ROCKET_BODY, 0, 0, &ROCKET_FL2, 0, 30, 16, 38, 8.0f, 19.0f},
    {&DIG_BODY, 0, 1, &DIG_DRILL_A, 26, 6, 40, 22, 13.0f, 11.0f},
    {&DIG_BODY, 0, 1, &DIG_DRILL_B, 26, 6, 40, 22, 13.0f, 11.0f},
    // A pivot off the cell centres and the drill alone.
    {&DIG_DRILL_A, 26, 6, nullptr, 0, 0, 40, 22, 12.5f, 10.25f},
};

void direct(pl_world *W, const pose &p, i32 dx, i32 dy, i32 dir) {
    blit_rot(W, p.a, p.ax, p.ay, p.fw, p.fh, p.px, p.py, dx, dy, dir);
    if (p.b) blit_rot(W, p.b, p.bx, p.by, p.fw, p.fh, p.px, p.py, dx, dy, dir);
}

// Every pose in every direction at places around and beyond a canvas; the
// second pass finds the stamps kept by the first (or evicted by later poses).
void compare_all(i32 w, i32 h, i32 cam_dy, i32 *failures) {
    const i32 xs[] = {-60, -25, -3, 0, 7, w / 2, w - 1, w + 4, w + 40};
    const i32 ys[] = {-70, -20, 0, 5, h / 2, h - 2, h + 20};
    for (i32 pass = 0; pass < 2; pass++)
        for (const pose &p : POSES)
            for (i32 dir = -1; dir <= 8; dir++)
                for (i32 x : xs)
                    for (i32 y : ys) {
                        Canvas A(w, h, cam_dy), B(w, h, cam_dy);
                        hero_rot_pair(A.W.get(), p.a, p.ax, p.ay, p.b, p.bx, p.by, p.fw, p.fh, p.px, p.py, x,
                                      y - cam_dy, dir);
                        direct(B.W.get(), p, x, y - cam_dy, dir);
                        if (A.buf != B.buf) ++*failures;
                    }
}

TEST(HeroTurnedPair, SameAsTwoTurnedBlits) {
    struct size {
        i32 w, h, cam_dy;
    };
    const size SIZES[] = {{64, 64, 0}, {97, 71, -13}, {320, 180, 40}, {5, 3, 0}, {1, 90, 2}};
    for (const size &s : SIZES) {
        i32 failures = 0;
        compare_all(s.w, s.h, s.cam_dy, &failures);
        EXPECT_EQ(failures, 0) << s.w << "x" << s.h << " cam_dy " << s.cam_dy;
    }
}

TEST(HeroTurnedPair, FarPansAndHugeCoordinates) {
    // Rows and columns far beyond the canvas, and a camera near the ends of
    // its range: nothing lands, nothing is touched.
    const i32 far[][3] = {{INT32_MAX - 10, 5, 0}, {INT32_MIN + 10, 5, 0}, {10, INT32_MAX - 10, 0},
                          {10, INT32_MIN + 10, 0}, {10, 10, INT32_MAX - 5}, {10, 10, INT32_MIN + 5},
                          {10, -1000000, 1000020}};
    for (const auto &f : far)
        for (const pose &p : POSES)
            for (i32 dir = 0; dir < 8; dir++) {
                Canvas A(80, 60, f[2]), B(80, 60, f[2]);
                hero_rot_pair(A.W.get(), p.a, p.ax, p.ay, p.b, p.bx, p.by, p.fw, p.fh, p.px, p.py, f[0], f[1], dir);
                direct(B.W.get(), p, f[0], f[1], dir);
                ASSERT_EQ(A.buf, B.buf) << f[0] << " " << f[1] << " " << f[2] << " dir " << dir;
            }
}

// Every kept sprite, and ragged ones, at places around and beyond a canvas,
// between turned pairs (which share the memory and push sprites out of it).
void compare_blits(i32 w, i32 h, i32 cam_dy, i32 *failures) {
    PL_SPRITE(T_RAGGED, "ab.", "", "..cdefg", "h", "....i");
    PL_SPRITE(T_WIDE, "a..............................................................b");
    PL_SPRITE(T_EMPTY, "...", "...");
    const pl_sprite *SPR[] = {&SUB_BODY, &CAR_BODY, &JET_PACK, &WING_UP, &T_RAGGED, &T_WIDE, &T_EMPTY};
    const i32 xs[] = {-70, -9, -1, 0, 3, w / 2, w - 2, w + 1};
    const i32 ys[] = {-40, -3, 0, 4, h / 2, h - 1, h + 5};
    for (i32 pass = 0; pass < 3; pass++)
        for (const pl_sprite *spr : SPR)
            for (i32 x : xs)
                for (i32 y : ys) {
                    Canvas A(w, h, cam_dy), B(w, h, cam_dy);
                    hero_blit_kept(A.W.get(), spr, x, y - cam_dy);
                    blit(B.W.get(), spr, x, y - cam_dy, 0);
                    if (A.buf != B.buf) ++*failures;
                    if (pass == 1) {
                        // A turned pair or two in between.
                        const pose &p = POSES[(size_t)(x & 3) % (sizeof POSES / sizeof POSES[0])];
                        hero_rot_pair(A.W.get(), p.a, p.ax, p.ay, p.b, p.bx, p.by, p.fw, p.fh, p.px, p.py, x, y, y & 7);
                    }
                }
}

TEST(HeroKeptSprite, SameAsBlit) {
    const i32 SIZES[][3] = {{64, 64, 0}, {97, 71, -13}, {320, 180, 40}, {5, 3, 0}, {1, 90, 2}};
    for (const auto &s : SIZES) {
        i32 failures = 0;
        compare_blits(s[0], s[1], s[2], &failures);
        EXPECT_EQ(failures, 0) << s[0] << "x" << s[1] << " cam_dy " << s[2];
    }
    // Far places and pans: nothing lands, nothing is touched.
    const i32 FAR[][3] = {{INT32_MAX - 10, 5, 0}, {5, INT32_MIN + 10, 0}, {5, 5, INT32_MAX - 5}, {5, 5, INT32_MIN + 5}};
    for (const auto &f : FAR) {
        Canvas A(80, 60, f[2]), B(80, 60, f[2]);
        hero_blit_kept(A.W.get(), &SUB_BODY, f[0], f[1]);
        blit(B.W.get(), &SUB_BODY, f[0], f[1], 0);
        EXPECT_EQ(A.buf, B.buf);
    }
}

TEST(HeroTurnedPair, TwoThreadsAtOnce) {
    // One thread finds the memory in use and paints directly; either way the
    // pixels are the same.
    i32 fa = 0, fb = 0;
    std::thread ta([&] {
        for (i32 k = 0; k < 2; k++) compare_all(120, 90, 7, &fa), compare_blits(120, 90, 7, &fa);
    });
    std::thread tb([&] {
        for (i32 k = 0; k < 2; k++) compare_blits(71, 64, -5, &fb), compare_all(71, 64, -5, &fb);
    });
    ta.join();
    tb.join();
    EXPECT_EQ(fa, 0);
    EXPECT_EQ(fb, 0);
}

}  // namespace
