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

// Sprites wider or taller than the blitter's grid, and one with a letter
// outside the palette, take the same picture as the plain visit.
PL_SPRITE(T_WIDE, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ", "..Z",
          "~~~~.~~~~");
constexpr const char *T_TALL_R[70] = {
    "AB", "BA", "A.", ".B", "AB", "BA", "A.", ".B", "AB", "BA", "A.", ".B", "AB", "BA", "A.", ".B", "AB", "BA",
    "A.", ".B", "AB", "BA", "A.", ".B", "AB", "BA", "A.", ".B", "AB", "BA", "A.", ".B", "AB", "BA", "A.", ".B",
    "AB", "BA", "A.", ".B", "AB", "BA", "A.", ".B", "AB", "BA", "A.", ".B", "AB", "BA", "A.", ".B", "AB", "BA",
    "A.", ".B", "AB", "BA", "A.", ".B", "AB", "BA", "A.", ".B", "AB", "BA", "A.", ".B", "AB", "BA",
};
constexpr pl_sprite T_TALL = {70, T_TALL_R};

// Random frames, pivots (whole, half and any fraction, and far beyond the
// sprite), destinations across and past every canvas edge, vertical offsets,
// odd and tiny canvases: every direction must give the plain visit's pixels.
TEST(RotatedBlit, SameAsVisitingEveryOffsetOverManyPlacements) {
    u32 st = 0x9E3779B9u;
    auto rnd = [&st](i32 lo, i32 hi) {
        st ^= st << 13, st ^= st >> 17, st ^= st << 5;
        return lo + (i32)(st % (u32)(hi - lo + 1));
    };
    const pl_sprite *sprites[] = {&T_RAGGED, &T_WIDE, &T_TALL};
    const i32 sizes[][2] = {{80, 64}, {1, 1}, {3, 2}, {37, 23}, {97, 5}};
    for (i32 n = 0; n < 3000; n++) {
        const pl_sprite *spr = sprites[n % 3];
        const i32 *wh = sizes[(n / 3) % 5];
        const i32 fw = rnd(1, 90), fh = rnd(1, 80);
        const i32 ox = n % 83 == 0 ? rnd(-3000000, 3000000) : rnd(-4, 30), oy = rnd(-4, 30);
        f32 px = (f32)rnd(-200, 2000) / 16.0f, py = (f32)rnd(-200, 2000) / 16.0f;
        if (n % 97 == 0) px += 999990.0f;  // near and beyond the quick form's reach
        if (n % 89 == 0) py -= 1000003.0f;
        const i32 dx = rnd(-60, wh[0] + 60), dy = rnd(-60, wh[1] + 60);
        const i32 dir = rnd(0, 15);
        DrawCanvas A(wh[0], wh[1], 0x010203u), B(wh[0], wh[1], 0x010203u);
        A.W->cam_dy = B.W->cam_dy = rnd(-20, 20);
        blit_rot(A.W.get(), spr, ox, oy, fw, fh, px, py, dx, dy, dir);
        blit_rot_plain(B.W.get(), spr, ox, oy, fw, fh, px, py, dx, dy, dir);
        ASSERT_EQ(A.buf, B.buf) << "case " << n << " dir " << dir << " pivot " << px << "," << py << " at " << dx
                                << "," << dy << " frame " << fw << "x" << fh;
    }
}

}  // namespace
