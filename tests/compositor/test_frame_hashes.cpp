// Pixel identity across many frames: a few hundred frames over every
// activity, several sizes (odd ones and tiny ones included), forced camera
// pans up into space and down below ground, and the holiday dates, each
// case folded into one hash. Speed work on the painters must leave every
// one of these pixels as it was.
//
// When a layer is added or a picture is meant to change, print the new table
// with PL_PRINT_GOLDEN=1 in the environment and paste it below, in a commit
// that says which layer or rule changed the picture.
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "frame_fixture.h"

namespace {

using frame_test::frame_hash;

constexpr i32 NO_PAN = INT_MIN;

struct hash_case {
    const char *name;
    u32 seed;
    i32 w, h;
    const char *date;  // YYYY-MM-DD HH:MM:SS, standing still
    i32 mode;          // started right after creation when >= 1
    i32 warm;          // steps of 1/30 s before the first frame
    i32 frames;        // frames hashed
    i32 every;         // steps between two hashed frames
    i32 pan;           // cam_dy forced just before each render, or NO_PAN
    uint64_t hash;
};

// The case's frames, each hash folded into the next.
uint64_t run_case(const hash_case &c) {
    frame_test::standing_date(c.date);
    pl_set_clock(frame_test::standing_clock, nullptr);
    pl_world *W = pl_create(c.w, c.h, c.seed);
    if (!W) return 0;
    if (c.mode >= 1) start_mode(W, c.mode);
    for (i32 s = 0; s < c.warm; ++s) pl_step(W, 1.0 / 30.0);
    uint64_t acc = 0x84222325CBF29CE4ull;
    for (i32 f = 0; f < c.frames; ++f) {
        if (f > 0)
            for (i32 s = 0; s < c.every; ++s) pl_step(W, 1.0 / 30.0);
        const i32 dy = W->cam_dy;
        if (c.pan != NO_PAN) W->cam_dy = c.pan;
        pl_render(W);
        W->cam_dy = dy;
        acc = (acc ^ frame_hash(W)) * 0x100000001B3ull;
    }
    pl_destroy(W);
    pl_set_clock(nullptr, nullptr);
    return acc;
}

const hash_case CASES[] = {
    // name, seed, w, h, date, mode, warm, frames, every, pan, hash
    {"walk day", 11, 320, 180, "2026-06-10 12:00:00", 0, 30, 12, 23, NO_PAN, 0x165303d6bcab9969ull},
    {"walk night", 3, 320, 180, "2026-06-10 12:00:00", 0, 30, 12, 23, NO_PAN, 0xb89bb21f0eceb1dcull},
    {"walk seed 1", 1, 480, 270, "2026-06-10 12:00:00", 0, 0, 12, 31, NO_PAN, 0xa0a28f0481dc50faull},
    {"walk odd size", 2, 333, 197, "2026-06-10 12:00:00", 0, 10, 10, 37, NO_PAN, 0x57d46026372f4da0ull},
    {"walk smallest", 4, 64, 64, "2026-06-10 12:00:00", 0, 10, 10, 41, NO_PAN, 0x2648ecf51302cbe1ull},
    {"walk tall", 6, 97, 151, "2026-06-10 12:00:00", 0, 10, 10, 29, NO_PAN, 0x072bebe9990014e2ull},
    {"walk flat and wide", 7, 1001, 67, "2026-06-10 12:00:00", 0, 10, 8, 43, NO_PAN, 0xb51bec43fdc3b474ull},
    {"walk wide", 9, 640, 240, "2026-06-10 12:00:00", 0, 10, 6, 53, NO_PAN, 0xa1864c3afaab5987ull},
    {"wings", 11, 320, 180, "2026-06-10 12:00:00", 1, 0, 12, 31, NO_PAN, 0xbd8cf32be9631bb7ull},
    {"flying car", 2, 320, 180, "2026-06-10 12:00:00", 2, 0, 10, 37, NO_PAN, 0xea0f6c17f09131eeull},
    {"rocket", 1, 320, 180, "2026-06-10 12:00:00", 3, 0, 14, 29, NO_PAN, 0x108d94b5ea2fc13aull},
    {"rocket large", 11, 480, 270, "2026-06-10 12:00:00", 3, 30, 10, 37, NO_PAN, 0x07d9f4b2febddba7ull},
    {"balloon", 4, 333, 197, "2026-06-10 12:00:00", 4, 0, 10, 37, NO_PAN, 0x8ca34738e7552a2cull},
    {"carpet", 8, 320, 180, "2026-06-10 12:00:00", 5, 0, 10, 31, NO_PAN, 0x60d571b305edbdfbull},
    {"jet pack", 10, 256, 144, "2026-06-10 12:00:00", 6, 0, 10, 31, NO_PAN, 0x085d2b414d8fb471ull},
    {"dig", 11, 320, 180, "2026-06-10 12:00:00", 7, 0, 14, 29, NO_PAN, 0x59ee1f0997395a1bull},
    {"dig large", 3, 480, 270, "2026-06-10 12:00:00", 7, 60, 10, 31, NO_PAN, 0xe42869515235edf0ull},
    {"submarine", 11, 320, 180, "2026-06-10 12:00:00", 8, 0, 14, 29, NO_PAN, 0x652ef841aab6fc77ull},
    {"submarine odd", 2, 333, 197, "2026-06-10 12:00:00", 8, 90, 10, 31, NO_PAN, 0x0eee4131c4bdc21cull},
    {"submarine large", 6, 480, 270, "2026-06-10 12:00:00", 8, 120, 8, 37, NO_PAN, 0x8bf228ebe81f7a01ull},
    {"boat ship", 5, 320, 180, "2026-06-10 12:00:00", 9, 0, 14, 29, NO_PAN, 0xc87e41309e20e25eull},
    {"boat", 11, 480, 270, "2026-06-10 12:00:00", 9, 60, 10, 31, NO_PAN, 0x178c20668ecaf2bbull},
    {"vehicle jeep", 5, 320, 180, "2026-06-10 12:00:00", 10, 0, 12, 31, NO_PAN, 0xf5cabd6a053ff6c5ull},
    {"vehicle", 2, 333, 197, "2026-06-10 12:00:00", 10, 30, 10, 37, NO_PAN, 0x0d15d071da836aebull},
    {"swim deep", 5, 320, 180, "2026-06-10 12:00:00", 11, 240, 14, 23, NO_PAN, 0x3f3dfa1e79139bacull},
    {"swim deep large", 5, 480, 270, "2026-06-10 12:00:00", 11, 300, 10, 29, NO_PAN, 0x71e488d753bb10d5ull},
    {"swim shallow", 3, 320, 180, "2026-06-10 12:00:00", 11, 60, 12, 29, NO_PAN, 0xbf41416e920af17aull},
    {"swim tall", 1, 250, 311, "2026-06-10 12:00:00", 11, 200, 10, 31, NO_PAN, 0x972aa7fbd8d65c82ull},
    {"pan up", 11, 320, 180, "2026-06-10 12:00:00", 0, 30, 4, 17, 35, 0xb28cb31e3df0135aull},
    {"pan into space", 3, 333, 197, "2026-06-10 12:00:00", 0, 30, 4, 17, 170, 0x0b17fd169c0c858dull},
    {"pan far up", 1, 320, 180, "2026-06-10 12:00:00", 0, 30, 3, 17, 400, 0xc30e236270a285d1ull},
    {"pan down", 11, 320, 180, "2026-06-10 12:00:00", 0, 30, 4, 17, -50, 0xe9c8a2ffbc7acc4bull},
    {"pan below the sky", 2, 333, 197, "2026-06-10 12:00:00", 11, 240, 4, 17, -160, 0x8bce96e521569d68ull},
    {"pan deep", 5, 320, 180, "2026-06-10 12:00:00", 7, 120, 4, 17, -400, 0xd6511274b0bcfee1ull},
    {"new year's eve", 11, 320, 180, "2026-12-31 23:59:20", 0, 0, 12, 30, NO_PAN, 0x7fba44064e3751f3ull},
    {"new year's day", 3, 480, 270, "2027-01-01 00:00:30", 0, 0, 10, 30, NO_PAN, 0xb71ccb7337a8bd26ull},
    {"christmas eve", 1, 320, 180, "2026-12-24 21:00:00", 0, 30, 6, 41, NO_PAN, 0x1452d499bb9f6a8cull},
    {"christmas", 5, 240, 192, "2026-12-25 12:00:00", 0, 30, 6, 41, NO_PAN, 0xb6ecac40d43e46fbull},
    {"lunar new year", 3, 320, 180, "2026-02-17 22:00:00", 0, 30, 8, 37, NO_PAN, 0x1f89545c253a664eull},
    {"halloween", 3, 333, 197, "2026-10-31 22:00:00", 0, 30, 8, 37, NO_PAN, 0x3f63d15da9367f0cull},
    {"valentine", 7, 320, 180, "2026-02-14 18:00:00", 0, 30, 6, 41, NO_PAN, 0xcb984ffdb3435376ull},
    {"thanksgiving", 9, 320, 180, "2026-11-26 15:00:00", 0, 30, 6, 41, NO_PAN, 0xc00aa2fb98898d2eull},
    {"veterans day", 10, 320, 180, "2026-11-11 11:00:00", 0, 30, 6, 41, NO_PAN, 0x9433445cbd430a8eull},
};

// One row of the table above, as it is written there.
void print_row(const hash_case &c, uint64_t h) {
    char pan[16];
    if (c.pan == NO_PAN)
        std::snprintf(pan, sizeof pan, "NO_PAN");
    else
        std::snprintf(pan, sizeof pan, "%d", c.pan);
    std::printf("    {\"%s\", %u, %d, %d, \"%s\", %d, %d, %d, %d, %s, 0x%016llxull},\n", c.name, c.seed, c.w, c.h,
                c.date, c.mode, c.warm, c.frames, c.every, pan, (unsigned long long)h);
}

}  // namespace

TEST(FrameHashes, ManyFramesUnchanged) {
    const bool print = std::getenv("PL_PRINT_GOLDEN") != nullptr;
    i32 frames = 0;
    for (const auto &c : CASES) {
        const uint64_t h = run_case(c);
        frames += c.frames;
        if (print) print_row(c, h);
        EXPECT_EQ(h, c.hash) << c.name;
    }
    EXPECT_GE(frames, 300);
}
