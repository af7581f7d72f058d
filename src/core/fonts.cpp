// The two bitmap fonts: 3x5 letters and digits, 5x7 digits with F, C and -.
#include <cstring>

#include "pl_draw.h"

const uint8_t F35_L[26][5] = {
    {2, 5, 7, 5, 5},  // A
    {6, 5, 6, 5, 6},  // B
    {3, 4, 4, 4, 3},  // C
    {6, 5, 5, 5, 6},  // D
    {7, 4, 6, 4, 7},  // E
    {7, 4, 6, 4, 4},  // F
    {3, 4, 5, 5, 3},  // G
    {5, 5, 7, 5, 5},  // H
    {7, 2, 2, 2, 7},  // I
    {1, 1, 1, 5, 2},  // J
    {5, 5, 6, 5, 5},  // K
    {4, 4, 4, 4, 7},  // L
    {5, 7, 7, 5, 5},  // M
    {6, 5, 5, 5, 5},  // N
    {2, 5, 5, 5, 2},  // O
    {6, 5, 6, 4, 4},  // P
    {2, 5, 5, 6, 3},  // Q
    {6, 5, 6, 5, 5},  // R
    {3, 4, 2, 1, 6},  // S
    {7, 2, 2, 2, 2},  // T
    {5, 5, 5, 5, 7},  // U
    {5, 5, 5, 5, 2},  // V
    {5, 5, 7, 7, 5},  // W
    {5, 5, 2, 5, 5},  // X
    {5, 5, 2, 2, 2},  // Y
    {7, 1, 2, 4, 7},  // Z
};
const uint8_t F35_D[10][5] = {
    {7, 5, 5, 5, 7},  // 0
    {2, 6, 2, 2, 7},  // 1
    {7, 1, 7, 4, 7},  // 2
    {7, 1, 7, 1, 7},  // 3
    {5, 5, 7, 1, 1},  // 4
    {7, 4, 7, 1, 7},  // 5
    {7, 4, 7, 5, 7},  // 6
    {7, 1, 1, 1, 1},  // 7
    {7, 5, 7, 5, 7},  // 8
    {7, 5, 7, 1, 7},  // 9
};
const uint8_t F57[13][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},  // F
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E},  // C
    {0x00, 0x00, 0x00, 0x0E, 0x00, 0x00, 0x00},  // -
};

namespace {

// Whether a glyph of gw x gh dots at (x, y), each dot scale x scale, can
// reach the canvas; one that cannot is skipped whole, since every dot of
// it would be clipped away.
bool glyph_meets_canvas(const pl_world *W, i32 x, i32 y, i32 gw, i32 gh, i32 scale) {
    if (scale <= 0) return false;
    const int64_t x0 = x, y0 = (int64_t)y + W->cam_dy;
    return x0 + (int64_t)gw * scale > 0 && x0 < W->w && y0 + (int64_t)gh * scale > 0 && y0 < W->h;
}

}  // namespace

i32 text35_w(const char *s, i32 scale) {
    i32 n = (i32)std::strlen(s);
    return n > 0 ? (4 * n - 1) * scale : 0;
}

i32 text57_w(const char *s, i32 scale) {
    i32 n = (i32)std::strlen(s);
    return n > 0 ? (6 * n - 1) * scale : 0;
}

i32 text35(pl_world *W, i32 x, i32 y, const char *s, i32 scale, u32 col) {
    for (const char *p = s; *p; p++, x += 4 * scale) {
        const uint8_t *g = nullptr;
        if (*p >= 'A' && *p <= 'Z') g = F35_L[*p - 'A'];
        else if (*p >= '0' && *p <= '9') g = F35_D[*p - '0'];
        if (!g || !glyph_meets_canvas(W, x, y, 3, 5, scale)) continue;
        for (i32 r = 0; r < 5; r++)
            for (i32 c = 0; c < 3; c++)
                if (g[r] & (4 >> c)) R(W, x + c * scale, y + r * scale, scale, scale, col);
    }
    return text35_w(s, scale);
}

i32 text57(pl_world *W, i32 x, i32 y, const char *s, i32 scale, u32 col, i32 draw) {
    if (draw && W) {
        for (const char *p = s; *p; p++, x += 6 * scale) {
            i32 gi = -1;
            if (*p >= '0' && *p <= '9') gi = *p - '0';
            else if (*p == 'F') gi = 10;
            else if (*p == 'C') gi = 11;
            else if (*p == '-') gi = 12;
            if (gi < 0 || !glyph_meets_canvas(W, x, y, 5, 7, scale)) continue;
            const uint8_t *g = F57[gi];
            for (i32 r = 0; r < 7; r++)
                for (i32 c = 0; c < 5; c++)
                    if ((g[r] << c) & 0x10) R(W, x + c * scale, y + r * scale, scale, scale, col);
        }
    }
    return text57_w(s, scale);
}
