// Raster primitives: the clamped rectangle, the cut rotated ellipse, the lit
// dithered disc, the sky gradient and the night factor.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "pl_draw.h"

f32 night_k(const pl_world *W) {
    f32 k = (150.0f - luma(pal_sky_mid(W))) / 90.0f;
    k = std::clamp(k, 0.0f, 1.0f);
    return std::max(k, W->space_k);
}

void R(pl_world *W, i32 x, i32 y, i32 w, i32 h, u32 col) {
    int64_t x0 = x, x1 = (int64_t)x + w;
    int64_t y0 = (int64_t)y + W->cam_dy, y1 = y0 + h;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > W->w) x1 = W->w;
    if (y1 > W->h) y1 = W->h;
    if (x1 <= x0 || y1 <= y0) return;
    for (int64_t yy = y0; yy < y1; yy++) {
        u32 *row = W->px + yy * W->w;
        std::fill(row + x0, row + x1, col);
    }
}

void ell_fill(pl_world *W, i32 cx, i32 cy, u32 col, i32 y_end, f32 rx, f32 ry, f32 angle) {
    f32 sn = std::sin(angle), cs = std::cos(angle);
    f32 m = std::ceil(std::max(rx, ry));
    if (!(m >= -1.0f)) return;  // n < -1 (or not a number): nothing to draw
    // Offsets beyond the canvas pixel farthest from the centre are clipped
    // anyway, so a radius reaching past it draws the same as one reaching
    // just that far: a huge radius costs no more than the canvas itself,
    // and a centre far off the canvas still paints the part that falls on it.
    int64_t sy0 = (int64_t)cy + W->cam_dy;
    const int64_t reach = std::max(std::abs((int64_t)cx) + W->w, std::abs(sy0) + W->h);
    const int64_t n = m > (f32)reach ? reach : (int64_t)m;
    int64_t j0 = -n - 1, j1 = n + 1;
    int64_t k0 = j0, k1 = j1;
    // Clip the offsets to the rows and columns that can be written.
    j0 = std::max<int64_t>(j0, -sy0);
    j1 = std::min<int64_t>(j1, (int64_t)W->h - 1 - sy0);
    k0 = std::max<int64_t>(k0, -(int64_t)cx);
    k1 = std::min<int64_t>(k1, (int64_t)W->w - 1 - cx);
    for (int64_t j = j0; j <= j1; j++) {
        if ((int64_t)cy + j >= y_end) break;
        for (int64_t k = k0; k <= k1; k++) {
            f32 u = ((f32)k * cs + (f32)j * sn) / rx;
            f32 v = ((f32)j * cs - (f32)k * sn) / ry;
            if (u * u + v * v <= 1.0f) pset(W, (i32)(cx + k), (i32)(cy + j), col);
        }
    }
}

void shaded_ball(pl_world *W, i32 cx, i32 cy, i32 r, u32 light, u32 base, u32 dark, u32 stripe, i32 period) {
    if (r < 0) return;
    if (r == 0) {
        pset(W, cx, cy, base);
        return;
    }
    const int64_t lim = (int64_t)r * r + r / 2;
    const f32 fr = (f32)r;
    // Rows and columns off the canvas are skipped; the cells written are the
    // same as visiting the whole disc.
    int64_t sy0 = (int64_t)cy + W->cam_dy;
    int64_t i0 = std::max<int64_t>(-(int64_t)r, -sy0), i1 = std::min<int64_t>(r, (int64_t)W->h - 1 - sy0);
    int64_t j0 = std::max<int64_t>(-(int64_t)r, -(int64_t)cx), j1 = std::min<int64_t>(r, (int64_t)W->w - 1 - cx);
    for (int64_t i = i0; i <= i1; i++) {
        for (int64_t j = j0; j <= j1; j++) {
            if (i * i + j * j > lim) continue;
            u32 c = base;
            if (period > 0 && ((4 * (int64_t)r + i) / period) % 2 == 1) c = stripe;
            f32 t = 0.62f * (f32)j / fr + 0.48f * (f32)i / fr;
            bool odd = ((i + j) & 1) != 0;
            if (t < -0.38f) {
                c = lerpc(c, light, 0.55f);
            } else if (t > 0.3f) {
                c = odd ? dark : mulc(c, 0.7f);
            } else if (t > 0.12f) {
                if (odd) c = mulc(c, 0.82f);
            }
            pset(W, (i32)(cx + j), (i32)(cy + i), c);
        }
    }
}

u32 sky_at_alt(const pl_world *W, f32 alt) {
    const f32 gy = (f32)W->ground_y;
    if (alt <= gy) {
        f32 u = gy > 0.0f ? std::max(0.0f, 1.0f - alt / gy) : 1.0f;
        if (u < 0.5f) return lerpc(pal_sky_top(W), pal_sky_mid(W), 2.0f * u);
        return lerpc(pal_sky_mid(W), pal_sky_low(W), 2.0f * (u - 0.5f));
    }
    f32 span = 0.8f * (f32)W->h;
    f32 x = span > 0.0f ? std::clamp((alt - gy) / span, 0.0f, 1.0f) : 1.0f;
    f32 s = x * x * (3.0f - 2.0f * x);
    return lerpc(pal_sky_top(W), PL_SPACE_COL, s);
}
