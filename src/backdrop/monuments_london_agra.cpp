// Monuments III: the clock tower whose hands show the local time, beside
// its long hall with turrets, and the white domed tomb with its minarets
// and kiosks on a plinth.
#include <algorithm>
#include <cmath>

#include "bg_internal.h"

namespace {

// Filled disc test over the offset ranges, as the ellipse test with equal
// semi-axes given as integer bounds on i^2 + j^2.
void lm_disc_sq(pl_world *W, i32 cx, i32 cy, i32 n, i32 lim, u32 c) {
    // Visits the (2n + 1)-square around (cx, cy) and keeps offsets with i^2 + j^2 <= lim: with n =
    // 7 and lim = 52 the rim passes (7, 1) at 50 but not (7, 2) at 53.
    for (i32 j = -n; j <= n; ++j)
        for (i32 i = -n; i <= n; ++i)
            if (i * i + j * j <= lim) pset(W, cx + i, cy + j, c);
}

// One clock hand of len pixels from the centre (x, yc) at angle th,
// clockwise from twelve o'clock.
void hand(pl_world *W, i32 x, i32 yc, f32 th, i32 len) {
    // Angle zero points up: the column grows with sin and the row falls with cos because screen
    // rows grow downward, so a quarter turn points right; each step adds 0.5 before truncating to
    // an integer offset.
    const f32 s = std::sin(th), c = std::cos(th);
    for (i32 k = 0; k < len; ++k)
        pset(W, x + (i32)((f32)k * s + 0.5f), yc - (i32)((f32)k * c + 0.5f), 0x1A1208u);
}

}  // namespace

// The hall stands on the side away from the facing: f > 0 gives columns x - 60 to x - 9, otherwise
// x + 8 to x + 59, either way beside the tower shaft at x - 7 to x + 7.
void lm_london(pl_world *W, i32 x, i32 y, i32 f) {
    const i32 h = f > 0 ? x - 60 : x + 8;
    lm_box(W, h, h + 51, y - 20, y - 1, 0xD6B884u);
    lm_box(W, h, h + 51, y - 20, y - 20, 0xEBD3A0u);
    lm_box(W, h + 44, h + 51, y - 20, y - 1, 0xA88C58u);
    for (i32 k = 0; k < 12; ++k) {
        lm_box(W, h + 2 + 4 * k, h + 3 + 4 * k, y - 16, y - 11, 0xA88C58u);
        lm_box(W, h + 2 + 4 * k, h + 3 + 4 * k, y - 10, y - 6, 0xE8D8A8u);
    }
    for (i32 k = 0; k < 6; ++k) {
        lm_box(W, h + 2 + 9 * k, h + 4 + 9 * k, y - 26, y - 21, 0xD6B884u);
        lm_box(W, h + 3 + 9 * k, h + 3 + 9 * k, y - 28, y - 27, 0x4A5A4Au);
    }
    lm_box(W, x - 7, x + 7, y - 50, y - 1, 0xD6B884u);
    lm_box(W, x - 7, x - 7, y - 50, y - 1, 0xEBD3A0u);
    lm_box(W, x + 4, x + 7, y - 50, y - 1, 0xA88C58u);
    for (i32 s = 0; s < 5; ++s) {
        lm_box(W, x - 4, x - 2, y - 8 - 9 * s, y - 4 - 9 * s, 0x6A5028u);
        lm_box(W, x + 1, x + 3, y - 8 - 9 * s, y - 4 - 9 * s, 0x6A5028u);
        pset(W, x - 3, y - 9 - 9 * s, 0x6A5028u);
        pset(W, x + 2, y - 9 - 9 * s, 0x6A5028u);
        lm_box(W, x - 7, x + 7, y - 3 - 9 * s, y - 3 - 9 * s, 0xEBD3A0u);
    }
    lm_box(W, x - 9, x + 9, y - 70, y - 50, 0xD6B884u);
    lm_box(W, x - 9, x + 9, y - 70, y - 69, 0xEBD3A0u);
    lm_box(W, x - 9, x + 9, y - 51, y - 50, 0xA88C58u);
    lm_box(W, x + 4, x + 9, y - 70, y - 50, 0xA88C58u);
    // The dark rim disc (squared radius 52) is overdrawn by the face disc (39), leaving a ring
    // about one pixel wide.
    lm_disc_sq(W, x, y - 60, 7, 52, 0x6A5028u);
    lm_disc_sq(W, x, y - 60, 6, 39, 0xFFF8E0u);
    for (i32 n = 0; n < 12; ++n) {
        const f32 a = 0.5236f * (f32)n;
        pset(W, x + (i32)(5.0f * std::cos(a)), y - 60 + (i32)(5.0f * std::sin(a)), 0x3A2A18u);
    }
    const f32 m = (f32)W->min / 60.0f;
    // Folds the hour into 0 to 11 even when it is negative: -1 gives (-1 + 12) % 12 = 11.
    const i32 hr = ((W->hour % 12) + 12) % 12;
    // 6.2832 is about 2 pi; the minute hand turns once per hour, and the hour hand also advances
    // with the minutes, so at 3:30 it stands at 3.5 / 12 of a turn.
    hand(W, x, y - 60, 6.2832f * m, 6);
    hand(W, x, y - 60, 6.2832f * (m + (f32)hr) / 12.0f, 4);
    lm_box(W, x - 7, x + 7, y - 80, y - 71, 0xD6B884u);
    lm_box(W, x - 7, x - 7, y - 80, y - 71, 0xEBD3A0u);
    lm_box(W, x + 4, x + 7, y - 80, y - 71, 0xA88C58u);
    lm_box(W, x - 5, x - 4, y - 78, y - 73, 0x6A5028u);
    lm_box(W, x - 1, x, y - 78, y - 73, 0x6A5028u);
    lm_box(W, x + 3, x + 4, y - 78, y - 73, 0x6A5028u);
    lm_box(W, x - 8, x + 8, y - 81, y - 80, 0xFFD23Fu);
    for (i32 p = 0; p < 6; ++p) {
        const i32 r = 6 - p;
        lm_box(W, x - r, x + r, y - 82 - 2 * p, y - 82 - 2 * p, 0x4A5A4Au);
        pset(W, x - r, y - 82 - 2 * p, 0x7A8A7Au);
        lm_box(W, x - r, x + r, y - 83 - 2 * p, y - 83 - 2 * p, 0x5A6A5Au);
        pset(W, x - r, y - 83 - 2 * p, 0x7A8A7Au);
    }
    lm_box(W, x, x, y - 98, y - 95, 0xFFD23Fu);
}

void lm_agra(pl_world *W, i32 x, i32 y) {
    lm_box(W, x - 30, x + 30, y - 7, y - 1, 0xE8E0D0u);
    lm_box(W, x - 30, x + 30, y - 7, y - 7, 0xF6F2EAu);
    lm_box(W, x - 20, x + 20, y - 33, y - 8, 0xF6F2EAu);
    lm_box(W, x - 20, x + 20, y - 33, y - 33, 0xFFFFFFu);
    lm_box(W, x + 14, x + 20, y - 33, y - 8, 0xD8D0C4u);
    lm_box(W, x - 5, x + 5, y - 30, y - 9, 0xB8AE9Cu);
    lm_box(W, x - 3, x + 3, y - 28, y - 10, 0x4A5A78u);
    for (i32 e = 0; e < 4; ++e) lm_box(W, x - 3 + e, x + 3 - e, y - 33 + e, y - 33 + e, 0xF6F2EAu);
    for (i32 side = -1; side <= 1; side += 2) {
        const i32 a = side < 0 ? x - 15 : x + 11;
        lm_box(W, a, a + 4, y - 28, y - 17, 0xB8AE9Cu);
        lm_box(W, a + 1, a + 3, y - 26, y - 18, 0x4A5A78u);
    }
    lm_ellipse(W, x, y - 40, 14.0f, 14.0f, -15, 15, -15, 7, 0xF6F2EAu);
    // Shading on the dome's right: d = trunc(13 sqrt(1 - (e - 12)^2 / 196)) / 2 in integers, so e
    // = 0 shades x + 3 to x + 6 at y - 52 and e = 9 shades x + 6 to x + 12 at y - 43.
    for (i32 e = 0; e < 10; ++e) {
        const f32 q = (f32)((e - 12) * (e - 12)) / 196.0f;
        const i32 d = (i32)(13.0f * std::sqrt(std::max(0.0f, 1.0f - q))) / 2;
        lm_box(W, x + d, x + 2 * d, y - 52 + e, y - 52 + e, 0xD8D0C4u);
    }
    lm_box(W, x - 3, x + 3, y - 54, y - 52, 0xF6F2EAu);
    lm_box(W, x, x, y - 61, y - 54, 0xFFD23Fu);
    // Minarets at x - 28 and x + 28 with two balconies; lm_ellipse clamps the small dome's rows to
    // offsets -4 through 2.
    for (i32 side = -1; side <= 1; side += 2) {
        const i32 m = x + 28 * side;
        lm_box(W, m - 2, m + 2, y - 45, y - 8, 0xF6F2EAu);
        lm_box(W, m - 2, m - 2, y - 45, y - 8, 0xFFFFFFu);
        lm_box(W, m + 1, m + 2, y - 45, y - 8, 0xD8D0C4u);
        lm_box(W, m - 3, m + 3, y - 30, y - 30, 0xB8AE9Cu);
        lm_box(W, m - 3, m + 3, y - 41, y - 41, 0xB8AE9Cu);
        lm_ellipse(W, m, y - 48, 3.5f, 3.0f, -5, 5, -5, 2, 0xF6F2EAu);
        lm_box(W, m, m, y - 53, y - 51, 0xFFD23Fu);
    }
    for (i32 side = -1; side <= 1; side += 2) {
        const i32 k = x + 12 * side;
        lm_ellipse(W, k, y - 36, 4.0f, 4.0f, -5, 5, -5, 2, 0xF6F2EAu);
        lm_box(W, k, k, y - 42, y - 40, 0xFFD23Fu);
    }
}
