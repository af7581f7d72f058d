// Cost of the palette update far along the walk, and of the basic blitters.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/pl_draw.h"

namespace {

// Gives each benchmark a world that draws into a buffer of w * h words it owns. W->px points into
// buf, so buf must not be resized or freed while the world draws. For a height of 192, ground_y is
// (i32)(0.76 * 192) = (i32)145.92 = 145.
struct BenchCanvas {
    std::unique_ptr<pl_world> W = std::make_unique<pl_world>();
    std::vector<u32> buf;
    BenchCanvas(i32 w, i32 h) {
        buf.assign((size_t)w * h, 0x203040u);
        W->w = w;
        W->h = h;
        W->ground_y = (i32)(0.76f * (f32)h);
        W->px = buf.data();
        W->seed = 42;
    }
};

// The hero is a billion pixels along: the season walk must not restart.
void BM_UpdatePaletteFarAlong(benchmark::State &st) {
    BenchCanvas C(256, 192);
    // One update outside the timed loop, so every timed call continues a walk that is already far
    // along. At 1e9 a double still resolves steps much finer than 1.0, so each += 1.0 really moves
    // the hero.
    C.W->hero_x = 1.0e9;
    update_palette(C.W.get());
    for (auto _ : st) {
        C.W->hero_x += 1.0;
        update_palette(C.W.get());
        benchmark::DoNotOptimize(C.W->pal[PW_SKY_MID]);
    }
}
BENCHMARK(BM_UpdatePaletteFarAlong);

PL_SPRITE(B_SPRITE, "..KKKKKK..", ".KWWWWWWK.", "KWWBBBBWWK", "KWBBYYBBWK", "KWBYYYYBWK", "KWBBYYBBWK",
          "KWWBBBBWWK", ".KWWWWWWK.", "..KKKKKK..", "...K..K...");

void BM_Blit(benchmark::State &st) {
    BenchCanvas C(256, 192);
    i32 x = 0;
    for (auto _ : st) {
        // x & 255 keeps the column in 0..255, the canvas width. Since 7 and 256 share no factor, x
        // & 255 passes every column before repeating, and x & 1 alternates between 0 and 1 on each
        // iteration.
        blit(C.W.get(), &B_SPRITE, x & 255, 90, x & 1);
        x += 7;
        benchmark::DoNotOptimize(C.buf.data());
    }
}
BENCHMARK(BM_Blit);

void BM_BlitOutlined(benchmark::State &st) {
    BenchCanvas C(256, 192);
    i32 x = 0;
    for (auto _ : st) {
        blit_outlined(C.W.get(), &B_SPRITE, x & 255, 90, x & 1, 70);
        x += 7;
        benchmark::DoNotOptimize(C.buf.data());
    }
}
BENCHMARK(BM_BlitOutlined);

void BM_HologramFigure(benchmark::State &st) {
    BenchCanvas C(256, 192);
    for (auto _ : st) {
        // Advances the world clock by one 1/30 s frame per iteration, so each call draws a later
        // moment of the figure.
        C.W->t += 1.0 / 30.0;
        draw_glim(C.W.get(), 120, 100, PL_LEGS_STAND, 0, 0);
        benchmark::DoNotOptimize(C.buf.data());
    }
}
BENCHMARK(BM_HologramFigure);

}  // namespace
