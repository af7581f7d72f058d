// Caves put from their kept images against caves painted directly: the
// same pixels for caves of every size (those too big for an image go the
// direct way), with pools whose glints move with the clock, drips and
// crystal glows over a textured canvas, palettes that change between
// draws, caves cut by every canvas edge, panned views, negative and huge
// columns, huge clocks, and several threads drawing at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ug_fixture.h"

namespace {

// A canvas of varied words, so that a glow blended over it shows where it
// went.
void texture(UgWorld &U, u32 salt) {
    for (i64 i = 0; i < (i64)U->w * U->h; ++i) U->px[i] = lowbias32((u32)i * 7919u + salt) & 0xFFFFFFu;
}

struct cave_case {
    u_cave cv;
    i64 cx;
    i32 cam_dy;
    f32 t;
};

cave_case make_case(u32 &st, i32 cw, i32 ch, i32 ground_y, i32 n) {
    auto rnd = [&st]() { return st = lowbias32(st + 0x9E3779B9u); };
    cave_case k{};
    u_cave &cv = k.cv;
    // Half-widths from 4 (the crystal cluster stands on column 6) to 45;
    // above 36 no image fits.
    cv.half_w = 4 + (i32)(rnd() % 42);
    cv.row = (i32)(rnd() % 90) - 10;
    cv.roof_h = 10 + (i32)(rnd() % 5);  // 14 does not fit either
    cv.floor_d = 5 + (i32)(rnd() % 4);
    cv.hash = rnd();
    k.cx = (i64[]){0, -5000, (i64)1 << 52, -((i64)1 << 40) - 7}[n % 4] + (i64)(rnd() % 1000);
    cv.x = k.cx + (i64)(rnd() % (u32)(cw + 2 * cv.half_w + 8)) - cv.half_w - 4;
    k.cam_dy = -ground_y - cv.row + (i32)(rnd() % (u32)(ch + 40)) - 20;
    k.t = (f32[]){0.0f, 0.3f, 1.1f, 7.77f, 123456.7f, 1.0e9f, 3.0e38f}[rnd() % 7] + 0.25f * (f32)(rnd() % 9);
    return k;
}

}  // namespace

TEST(CaveImages, GiveTheDirectPixels) {
    u32 st = 777u;
    i32 pooled = 0, painted = 0;
    for (i32 n = 0; n < 700; ++n) {
        const i32 cw = (i32[]){240, 97, 64, 65, 71}[n % 5], ch = (i32[]){120, 67, 64, 65}[n % 4];
        UgWorld A(cw, ch, 5), B(cw, ch, 5);
        if (n % 5 == 3)
            for (UgWorld *U : {&A, &B}) {  // another soil and water
                (*U)->pal[PW_DIRT2] = 0x3C2A1Eu + (u32)n;
                (*U)->pal[PW_WATER1] = 0x90D0F0u - (u32)n;
            }
        texture(A, (u32)n);
        texture(B, (u32)n);
        const cave_case k = make_case(st, cw, ch, A->ground_y, n);
        A->cam_dy = B->cam_dy = k.cam_dy;
        // The cave twice (recorded, then put from the image), then at a
        // later clock, then a neighbour over it.
        for (i32 rep = 0; rep < 3; ++rep) {
            const f32 t = rep == 2 ? k.t + 0.75f : k.t;
            u_draw_cave(A.get(), k.cx, &k.cv, t);
            u_draw_cave_direct(B.get(), k.cx, &k.cv, t);
            ASSERT_EQ(A.pixels(), B.pixels()) << "case " << n << " draw " << rep;
        }
        u_cave near = k.cv;
        near.x += 9;
        near.hash ^= 0x10u;
        u_draw_cave(A.get(), k.cx, &near, k.t);
        u_draw_cave_direct(B.get(), k.cx, &near, k.t);
        ASSERT_EQ(A.pixels(), B.pixels()) << "case " << n << " neighbour";
        ASSERT_TRUE(A.guards_intact()) << "case " << n;
        pooled += u_cave_pool(&k.cv).on;
        UgWorld C(cw, ch, 5);
        texture(C, (u32)n);
        painted += C.pixels() != A.pixels();
    }
    EXPECT_GT(pooled, 150);
    EXPECT_GT(painted, 300);
}

// More caves in view than images kept, drawn frame after frame: those
// beyond the images are painted directly, and every one keeps its pixels.
TEST(CaveImages, MoreCavesThanImages) {
    UgWorld A(2400, 120, 5), B(2400, 120, 5);
    A->cam_dy = B->cam_dy = -70;
    for (i32 frame = 0; frame < 4; frame++) {
        texture(A, (u32)frame);
        texture(B, (u32)frame);
        for (u32 k = 0; k < 20; k++) {
            const u_cave c{60 + 115 * (i64)k, 40 + (i32)(k % 3), 22 + (i32)(k % 15), 11 + (i32)(k % 3), 6 + (i32)(k % 2),
                           lowbias32(k * 7919u + 3u)};
            u_draw_cave(A.get(), 0, &c, 1.5f + (f32)frame);
            u_draw_cave_direct(B.get(), 0, &c, 1.5f + (f32)frame);
        }
        ASSERT_EQ(A.pixels(), B.pixels()) << "frame " << frame;
    }
}

// A palette change between two draws of the same cave must not reuse the
// image of the first.
TEST(CaveImages, FollowThePalette) {
    UgWorld A(240, 120, 5), B(240, 120, 5);
    A->cam_dy = B->cam_dy = -70;
    const i32 slots[5] = {PW_DIRT0, PW_DIRT1, PW_DIRT2, PW_WATER0, PW_WATER1};
    for (u32 h = 1; h < 60; ++h) {
        // A cave with a pool, so that the water colours show.
        const u_cave c{120, 40, 30, 12, 7, lowbias32(h * 31u)};
        if (!u_cave_pool(&c).on) continue;
        for (const i32 s : slots) {
            A.fill(ug_test::MARK);
            B.fill(ug_test::MARK);
            u_draw_cave(A.get(), 0, &c, 2.0f);
            A->pal[s] ^= 0x102030u;
            B->pal[s] = A->pal[s];
            A.fill(ug_test::MARK);
            u_draw_cave(A.get(), 0, &c, 2.0f);
            u_draw_cave_direct(B.get(), 0, &c, 2.0f);
            ASSERT_EQ(A.pixels(), B.pixels()) << h << " slot " << (i32)s;
        }
    }
}

// Threads drawing caves at once, each against its own direct drawing: a
// thread finding the memory in use paints directly, and none ever sees
// another's image half made.
TEST(CaveImages, SeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<i32> bad(4, 0);
    for (i32 th = 0; th < 4; ++th)
        threads.emplace_back([&bad, th] {
            u32 st = 1000u + (u32)th;
            for (i32 n = 0; n < 300; ++n) {
                UgWorld A(97, 67, 5), B(97, 67, 5);
                A->pal[PW_DIRT0] = B->pal[PW_DIRT0] = 0x6B4A32u + (u32)(th * 0x010101);
                const cave_case k = make_case(st, 97, 67, A->ground_y, n);
                A->cam_dy = B->cam_dy = k.cam_dy;
                for (i32 rep = 0; rep < 2; ++rep) {
                    u_draw_cave(A.get(), k.cx, &k.cv, k.t);
                    u_draw_cave_direct(B.get(), k.cx, &k.cv, k.t);
                }
                bad[th] += A.pixels() != B.pixels();
            }
        });
    for (auto &t : threads) t.join();
    for (i32 th = 0; th < 4; ++th) EXPECT_EQ(bad[th], 0) << "thread " << th;
}
