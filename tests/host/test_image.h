// A test image for the display-path tests: w x h colour words with a
// pattern of its salt, wrapped as a CGImage over the same memory, so that a
// test changes pixels in place and draws the image again.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pl_platform.h"

struct image {
    int w, h;
    std::vector<uint32_t> px;
    CGColorSpaceRef cs;
    CGDataProviderRef p;
    CGImageRef img;
    image(int w_, int h_, uint32_t salt) : w(w_), h(h_), px((size_t)w_ * h_) {
        for (size_t i = 0; i < px.size(); i++) px[i] = (uint32_t)((i + salt) * 2654435761u) & 0xFFFFFFu;
        cs = CGColorSpaceCreateDeviceRGB();
        p = CGDataProviderCreateWithData(nullptr, px.data(), px.size() * 4, nullptr);
        img = CGImageCreate((size_t)w, (size_t)h, 8, 32, (size_t)w * 4, cs, PL_CG_BITMAP_XRGB_LITTLE, p, nullptr, false,
                            0);
    }
    ~image() {
        CGImageRelease(img);
        CGDataProviderRelease(p);
        CGColorSpaceRelease(cs);
    }
    // Changes n pixels, scattered or (clustered) in one patch; some only in
    // their unused top byte.
    void change(unsigned *seed, int n, bool clustered) {
        int cx = (int)(*seed % (unsigned)w), cy = (int)(*seed / 7 % (unsigned)h);
        for (int i = 0; i < n; i++) {
            *seed = *seed * 1103515245u + 12345u;
            int x, y;
            if (clustered) {
                x = std::min(w - 1, cx + (int)(*seed >> 8 & 7));
                y = std::min(h - 1, cy + (int)(*seed >> 12 & 7));
            } else {
                x = (int)((*seed >> 4) % (unsigned)w);
                y = (int)((*seed >> 16) % (unsigned)h);
            }
            uint32_t &q = px[(size_t)y * w + x];
            q = (i % 5 == 4) ? q ^ 0x5A000000u : (*seed & 0xFFFFFFu);
        }
    }
};
