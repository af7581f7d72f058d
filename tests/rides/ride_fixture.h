// A small canvas for the ride painters: a zeroed world record over a pixel
// buffer of its own, with the palette set for day or night and helpers to
// read cells relative to a vehicle's anchor.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/pl_draw.h"
#include "rides/pl_rides_int.h"

namespace ride_test {

constexpr u32 BG = 0x203040u;

struct Canvas {
    std::unique_ptr<pl_world> W = std::make_unique<pl_world>();
    std::vector<u32> buf;

    explicit Canvas(i32 w = 160, i32 h = 96, u32 fill = BG) {
        buf.assign((size_t)w * h, fill);
        W->w = w;
        W->h = h;
        W->ground_y = (i32)(0.76f * (f32)h);
        W->px = buf.data();
        W->seed = 7;
        day();
    }
    void fill(u32 c) { std::fill(buf.begin(), buf.end(), c); }
    // Night factor 0 (a white middle sky) or 1 (a black one).
    void day() { W->pal[PW_SKY_MID] = 0xFFFFFFu; }
    void night() { W->pal[PW_SKY_MID] = 0x000000u; }
    // The pixel at screen column x, screen row y (after cam_dy).
    u32 at(i32 x, i32 y) const { return buf[(size_t)y * W->w + x]; }
    // FNV-1a over the pixels.
    u32 hash() const {
        u32 hv = 2166136261u;
        for (u32 p : buf)
            for (int k = 0; k < 4; k++) hv = (hv ^ ((p >> (8 * k)) & 255u)) * 16777619u;
        return hv;
    }
};

// A vehicle kind painted alone at rear end x0 on ground row sy.
inline void paint_kind(Canvas &c, i32 kind, i32 x0, i32 sy, u32 hash, i32 bump = 0, f32 nk = 0.0f, i32 blink = 0) {
    const i32 sx = x0 + VEHP[kind].len / 2;
    VEH_PAINTERS[kind](c.W.get(), sx, sy, blink, x0, hash, bump, nk);
}

}  // namespace ride_test
