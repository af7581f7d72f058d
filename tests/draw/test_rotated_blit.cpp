// The rotated blitter visits only the destination offsets whose source can
// fall inside the sprite; the picture must be the one the plain visit of
// every offset around the pivot gives, for every direction, fractional
// pivots, frames offset into the sprite, ragged rows and canvas edges.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "draw_fixture.h"

namespace {

PL_SPRITE(T_RAGGED, "ABCDEFGHIJKL", "A..B", "", "MNOPQRSTUVWXYZ0123", ".1.2.3.4.5", "K", "KKKKKKKKKKKKKKKKKKKKKKKK",
          "..ab..cd..", "Z");

// Every offset within the frame's half diagonal (plus two), each mapped back
// into the sprite; the characters found by walking the row.
void blit_rot_plain(pl_world *W, const pl_sprite *spr, i32 ox, i32 oy, i32 fw, i32 fh, f32 px, f32 py, i32 dx,
                    i32 dy, i32 dir) {
    const f32 c = RCOS[dir & 7], s = RSIN[dir & 7];
    const int64_t rad = (int64_t)std::ceil(std::sqrt((f64)fw * fw + (f64)fh * fh)) / 2;
    for (int64_t i = -rad - 2; i <= rad + 2; i++)
        for (int64_t v = -rad - 2; v <= rad + 2; v++) {
            f32 fv = (f32)v + 0.5f, fi = (f32)i + 0.5f;
            f32 sxf = std::floor(fv * c + px + fi * s);
            f32 syf = std::floor(py - fv * s + fi * c);
            int64_t row = (int64_t)syf - oy, col = (int64_t)sxf - ox;
            if (row < 0 || row >= spr->rows || col < 0) continue;
            if (col >= (int64_t)std::strlen(spr->r[row])) continue;
            char ch = spr->r[row][col];
            if (ch == '.' || ch == ' ') continue;
            pset(W, (i32)(dx + v), (i32)(dy + i), sp_col(ch, 0));
        }
}

struct rot_case {
    i32 ox, oy, fw, fh;
    f32 px, py;
    i32 dx, dy, cam_dy;
};

TEST(RotatedBlit, SameAsVisitingEveryOffset) {
    const rot_case cases[] = {
        {0, 0, 24, 9, 12.0f, 4.5f, 40, 30, 0},      {0, 0, 24, 9, 3.25f, 7.75f, 40, 30, 0},
        {2, 3, 10, 4, 5.0f, 2.0f, 2, 3, 0},         {0, 0, 24, 9, 12.0f, 4.5f, -5, 61, 0},
        {0, 0, 24, 9, 12.0f, 4.5f, 77, -2, 5},      {4, 1, 6, 6, 7.5f, 3.5f, 30, 20, -12},
        {0, 0, 40, 22, 13.0f, 11.0f, 40, 30, 0},    {0, 0, 3, 3, -20.0f, 40.0f, 40, 30, 0},
    };
    for (const rot_case &k : cases)
        for (i32 dir = 0; dir < 8; dir++) {
            DrawCanvas A(80, 64, 0x010203u), B(80, 64, 0x010203u);
            A.W->cam_dy = B.W->cam_dy = k.cam_dy;
            blit_rot(A.W.get(), &T_RAGGED, k.ox, k.oy, k.fw, k.fh, k.px, k.py, k.dx, k.dy, dir);
            blit_rot_plain(B.W.get(), &T_RAGGED, k.ox, k.oy, k.fw, k.fh, k.px, k.py, k.dx, k.dy, dir);
            ASSERT_EQ(A.buf, B.buf) << "dir " << dir << " pivot " << k.px << "," << k.py << " at " << k.dx << ","
                                    << k.dy;
        }
}

}  // namespace
