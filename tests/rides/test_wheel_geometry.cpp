// The wheels and the jeep's wheel wells look their rings up in per-cell
// tables instead of taking a square root (and the tread an arctangent) per
// cell every frame. These tests hold the tables to the direct per-cell
// formulas: the same pixels for every size, position and distance travelled.
#include <array>
#include <cmath>
#include <vector>

#include "ride_fixture.h"

using namespace ride_test;

namespace {

void put(pl_world *W, i32 x, i32 y, u32 c) {
    const i32 yy = y + W->cam_dy;
    if (x >= 0 && x < W->w && yy >= 0 && yy < W->h) W->px[(size_t)yy * W->w + x] = c;
}

// The generic wheel, one square root per cell.
void vwheel_direct(pl_world *W, i32 x, i32 y, i32 d, u32 hub) {
    if (d <= 0) return;
    const f32 c = (f32)(d - 1) * 0.5f, e = (f32)d * 0.5f;
    for (i32 i = 0; i < d; i++)
        for (i32 l = 0; l < d; l++) {
            const f32 dx = (f32)l - c, dy = (f32)i - c;
            const f32 g = sqrtf(dx * dx + dy * dy);
            if (g > e - 0.1f) continue;
            put(W, x + l, y - d + i, g > e - 1.3f ? 0x1D1020u : (g > 0.36f * e ? hub : 0x6A7084u));
        }
    const f32 A = (f32)(W->hero_x / (f64)e);
    for (i32 k = 0; k < 2; k++) {
        const f32 a = k == 0 ? A : A + 3.14159f;
        put(W, x + (i32)floorf(cosf(a) * e * 0.55f + c + 0.5f), y - d + (i32)floorf(sinf(a) * e * 0.55f + c + 0.5f),
            0xFFFFFFu);
    }
}

// The spoked wheel's ring, one square root per cell; its spokes and hub.
void vwheel_bike_direct(pl_world *W, i32 x, i32 y) {
    for (i32 j = 0; j < 8; j++)
        for (i32 l = 0; l < 8; l++) {
            const f32 dx = (f32)l - 3.5f, dy = (f32)j - 3.5f;
            const f32 g = sqrtf(dx * dx + dy * dy);
            if (g >= 2.85f && g <= 3.9f) put(W, x + l, y - 8 + j, 0x1D1020u);
        }
    const f32 turn = (f32)(W->hero_x * 0.25);
    for (i32 s = 0; s < 3; s++) {
        const f32 a = (f32)s * 1.0472f + turn;
        for (f32 r : {-2.6f, -1.3f, 1.3f, 2.6f})
            put(W, x + (i32)floorf(cosf(a) * r + 3.5f + 0.5f), y - 8 + (i32)floorf(sinf(a) * r + 3.5f + 0.5f),
                0xD8D8E6u);
    }
    put(W, x + 3, y - 5, 0x8A90A0u);
}

// The treaded wheel, a square root per cell and an arctangent per tread cell.
void vwheel_4x4_direct(pl_world *W, i32 x, i32 y) {
    const f32 c = (f32)(W->hero_x / 5.5);
    for (i32 j = 0; j < 11; j++)
        for (i32 k = 0; k < 11; k++) {
            const f32 dx = (f32)(k - 5), dy = (f32)(j - 5);
            const f32 g = sqrtf(dx * dx + dy * dy);
            if (g > 5.4f) continue;
            u32 col;
            if (g > 4.0f) {
                const i64 n = sat_i64(floorf((atan2f(dy, dx) - c) * 12.0f / 6.28318f + 120.0f));
                col = (n & 1) ? 0x4A4F5Cu : 0x15101Au;
            } else if (g > 3.41f) {
                col = 0x23232Eu;
            } else if (g > 1.54f) {
                col = 0xC8CCD8u;
            } else {
                col = 0x6A7084u;
            }
            put(W, x + k, y - 11 + j, col);
        }
    for (f32 off : {0.0f, 1.5708f, 3.1416f, 4.7124f}) {
        const f32 a = c + off;
        put(W, x + (i32)floorf(cosf(a) * 5.5f * 0.45f + 5.0f + 0.5f),
            y - 11 + (i32)floorf(sinf(a) * 5.5f * 0.45f + 5.0f + 0.5f), 0x3A3F4Cu);
    }
}

// The jeep's wheel well, one square root per cell.
void jeep_well_direct(pl_world *W, i32 c) {
    for (i32 i = 0; i <= 13; i++)
        for (i32 x = c - 8; x <= c + 8; x++) {
            const f32 dx = (f32)(x - c), dy = (f32)i - 5.5f;
            const f32 d = sqrtf(dx * dx + dy * dy);
            if (d <= 6.9f) pset(W, x, 39 - i, JP_KEY);
            else if (d <= 7.9f && i >= 5 && pget(W, x, 39 - i) != JP_KEY) pset(W, x, 39 - i, 0x15101Au);
        }
}

// Distances travelled: the start, fractions, many turns, and the far future.
constexpr f64 TRAVEL[] = {0.0, 0.3, 1.7, 2.88, 19.04, 123.456, -7.25, 1.0e6 + 0.5, 6.0e9, 9007199254740000.5};

// Draws with both painters on twin canvases and counts the cells that differ.
template <class A, class B>
i32 differ(i32 w, i32 h, i32 cam_dy, f64 hero_x, A direct, B tabled) {
    Canvas a(w, h), b(w, h);
    for (Canvas *c : {&a, &b}) {
        c->W->hero_x = hero_x;
        c->W->cam_dy = cam_dy;
    }
    direct(a.W.get());
    tabled(b.W.get());
    i32 n = 0;
    for (size_t i = 0; i < a.buf.size(); i++) n += a.buf[i] != b.buf[i];
    return n;
}

}  // namespace

TEST(WheelGeometry, GenericWheelOfEverySizeMatchesItsFormula) {
    for (i32 d = -1; d <= 24; d++)
        for (f64 hx : TRAVEL)
            for (const auto &[x, y, dy] : {std::array{10, 40, 0}, std::array{-5, 30, 0}, std::array{44, 8, 3}}) {
                const u32 hub = 0xB8BCC8u + (u32)d;
                EXPECT_EQ(differ(
                              48, 48, dy, hx, [&](pl_world *W) { vwheel_direct(W, x, y, d, hub); },
                              [&](pl_world *W) { vwheel(W, x, y, d, hub); }),
                          0)
                    << "d " << d << " hero_x " << hx << " at " << x << "," << y;
            }
}

TEST(WheelGeometry, BicycleAndTreadedWheelsMatchTheirFormulas) {
    for (f64 hx : TRAVEL)
        for (const auto &[x, y, dy] : {std::array{10, 40, 0}, std::array{-4, 30, 0}, std::array{40, 5, 4}}) {
            EXPECT_EQ(differ(
                          48, 48, dy, hx, [&](pl_world *W) { vwheel_bike_direct(W, x, y); },
                          [&](pl_world *W) { vwheel_bike(W, x, y); }),
                      0)
                << "bicycle, hero_x " << hx;
            EXPECT_EQ(differ(
                          48, 48, dy, hx, [&](pl_world *W) { vwheel_4x4_direct(W, x, y); },
                          [&](pl_world *W) { vwheel_4x4(W, x, y); }),
                      0)
                << "treaded, hero_x " << hx;
        }
    // Every eighth of a tread block over one whole turn.
    for (i32 s = 0; s < 96 * 8; s++) {
        const f64 hx = 2.0 * 3.14159265358979 * 5.5 * s / (96.0 * 8.0);
        EXPECT_EQ(differ(
                      20, 20, 0, hx, [&](pl_world *W) { vwheel_4x4_direct(W, 4, 15); },
                      [&](pl_world *W) { vwheel_4x4(W, 4, 15); }),
                  0)
            << hx;
    }
}

TEST(WheelGeometry, JeepWellsMatchTheirFormula) {
    // On the scratch canvas over backgrounds of key and painted cells (the
    // rim goes only where the body was painted), and clipped near its edges.
    for (i32 pattern = 0; pattern < 4; pattern++)
        for (i32 c : {18, 41, 3, 56}) {
            Canvas a(JP_W, JP_H), b(JP_W, JP_H);
            for (Canvas *cv : {&a, &b})
                for (i32 y = 0; y < JP_H; y++)
                    for (i32 x = 0; x < JP_W; x++) {
                        const bool key = pattern == 0 || (pattern == 2 && ((x + y) & 1)) || (pattern == 3 && y < 30);
                        cv->buf[(size_t)y * JP_W + x] = key ? JP_KEY : 0x123456u + (u32)x;
                    }
            jeep_well_direct(a.W.get(), c);
            veh_jeep_well(b.W.get(), c);
            EXPECT_EQ(a.buf, b.buf) << "pattern " << pattern << " centre " << c;
        }
}
