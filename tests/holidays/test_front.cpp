// The holiday foreground: which holidays draw, the midnight countdown, the
// confetti count by the hour, and the bats' wing frames.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "compositor/pl_comp.h"
#include "hol_fixture.h"

using namespace hol_test;

using HolFront = HolTest;

namespace {

std::vector<std::string> g_layers;
void record(const char *layer) { g_layers.push_back(layer); }

void set_time(pl_world *W, i32 hour, i32 min, i32 sec) {
    W->hour = hour;
    W->min = min;
    W->sec = sec;
}

}  // namespace

TEST_F(HolFront, QuietHolidaysDrawNothing) {
    for (i32 hol : {PL_HOL_XMAS, PL_HOL_THANKSGIVING, PL_HOL_VETERANS, PL_HOL_NONE}) {
        W->holiday = hol;
        for (f64 t : {0.0, 1.3, 77.7}) {
            W->t = t;
            fill(W, BG);
            hol_front(W);
            EXPECT_EQ(count(W, BG), (int64_t)W->w * W->h) << hol << " " << t;
        }
    }
    // The others draw something at some moment.
    for (i32 hol : {1, 3, 5, 7, 8, 9}) {
        W->holiday = hol;
        set_time(W, 21, 0, 0);
        bool any = false;
        for (f64 t : {0.0, 1.3, 77.7}) {
            W->t = t;
            fill(W, BG);
            hol_front(W);
            any |= count(W, BG) != (int64_t)W->w * W->h;
        }
        EXPECT_TRUE(any) << hol;
    }
}

TEST_F(HolFront, NoOverlayOnceTheCameraIsInSpace) {
    W->holiday = PL_HOL_NEW_YEAR;
    for (f32 k : {0.9f, 0.89f}) {
        W->space_k = k;
        g_layers.clear();
        pl_render_hook = record;
        pl_render(W);
        pl_render_hook = nullptr;
        bool fg = false;
        for (const std::string &l : g_layers) fg |= l == "holiday foreground";
        EXPECT_EQ(fg, k < 0.9f) << k;
    }
}

TEST_F(HolFront, CountdownInTheLastTenSeconds) {
    // 320 x 192: ground row 145, scale 192/36 = 5, "10" is 55 columns wide.
    W->holiday = PL_HOL_NEW_YEARS_EVE;
    W->t = 0.0;
    set_time(W, 23, 59, 49);  // L = 11: confetti only
    fill(W, 0);
    hol_front(W);
    EXPECT_NE(at(W, 123, 21), 0xFFD23Fu);
    EXPECT_NE(at(W, 197, 71), 0xFFD23Fu);

    set_time(W, 23, 59, 50);  // L = 10
    fill(W, 0);
    hol_front(W);
    // The plate's border: columns 123..197, rows 21..71.
    for (i32 x = 123; x <= 197; ++x) {
        EXPECT_EQ(at(W, x, 21), 0xFFD23Fu) << x;
        EXPECT_EQ(at(W, x, 71), 0xFFD23Fu) << x;
    }
    for (i32 y = 21; y <= 71; ++y) {
        EXPECT_EQ(at(W, 123, y), 0xFFD23Fu) << y;
        EXPECT_EQ(at(W, 197, y), 0xFFD23Fu) << y;
    }
    EXPECT_EQ(at(W, 122, 40), at(W, 121, 40));  // nothing beyond it but confetti
    // Inside, the digits "10" at scale 5 from (133, 29), gold at t = 0.
    pl_world *R = pl_create(320, 192, 1);
    ASSERT_NE(R, nullptr);
    R->cam_dy = 0;
    for (int64_t i = 0; i < 320 * 192; ++i) R->px[i] = 0;
    text57(R, 133, 29, "10", 5, 0xFFD23Fu);
    for (i32 y = 29; y < 29 + 35; ++y)
        for (i32 x = 133; x < 133 + 55; ++x)
            if (at(R, x, y) == 0xFFD23Fu) {
                EXPECT_EQ(at(W, x, y), 0xFFD23Fu) << x << "," << y;
            }
    pl_destroy(R);

    // L = 1 shows one digit: a narrower plate, 138..182.
    set_time(W, 23, 59, 59);
    fill(W, 0);
    W->t = 1.0 / 6.0 + 0.01;  // (int)(6t) odd: white digits
    hol_front(W);
    EXPECT_EQ(at(W, 138, 21), 0xFFD23Fu);
    EXPECT_EQ(at(W, 182, 71), 0xFFD23Fu);
    EXPECT_NE(at(W, 137, 30), 0xFFD23Fu);
    i32 white = 0;
    for (i32 y = 29; y < 64; ++y)
        for (i32 x = 148; x < 173; ++x) white += at(W, x, y) == 0xFFFFFFu;
    EXPECT_GE(white, 25 * 5);  // the "1" has at least five dots, each 5 x 5
}

TEST_F(HolFront, CountdownScaleByCanvasHeight) {
    struct Case {
        i32 h, s;
    };
    for (const Case c : {Case{64, 2}, Case{192, 5}, Case{400, 8}}) {
        make(320, c.h, 3);
        W->holiday = PL_HOL_NEW_YEARS_EVE;
        set_time(W, 23, 59, 55);
        fill(W, 0);
        hol_front(W);
        const i32 y0 = (i32)(0.2f * (f32)W->ground_y);
        const i32 wd = 6 * c.s - c.s;  // one digit
        const i32 x0 = 160 - wd / 2;
        // The plate's border rows lie at y0 - 8 and y0 + 7 s + 7.
        EXPECT_EQ(at(W, x0 - 10, y0 - 8), 0xFFD23Fu) << c.h;
        EXPECT_EQ(at(W, x0 + wd + 9, y0 + 7 * c.s + 7), 0xFFD23Fu) << c.h;
        EXPECT_EQ(at(W, x0 + wd + 10, y0 + 7 * c.s + 7) == 0xFFD23Fu &&
                      at(W, x0 + wd + 10, y0 + 7 * c.s + 6) == 0xFFD23Fu,
                  false)
            << c.h;
    }
}

TEST_F(HolFront, ConfettiThickensTowardMidnight) {
    struct Case {
        i32 hol, hour, min, sec, n;
    };
    const Case cases[] = {
        {PL_HOL_NEW_YEARS_EVE, 0, 0, 0, 14},   {PL_HOL_NEW_YEARS_EVE, 18, 0, 0, 14},
        {PL_HOL_NEW_YEARS_EVE, 21, 0, 0, 37},  {PL_HOL_NEW_YEARS_EVE, 23, 59, 59, 59},
        {PL_HOL_NEW_YEARS_EVE, 23, 59, 60, 59}, {PL_HOL_NEW_YEAR, 23, 59, 59, 60},
        {PL_HOL_NEW_YEAR, 0, 0, 0, 60},        {PL_HOL_XMAS, 23, 0, 0, 0},
    };
    for (const Case &c : cases) {
        W->holiday = c.hol;
        set_time(W, c.hour, c.min, c.sec);
        EXPECT_EQ(hol_confetti_count(W), c.n) << c.hol << " " << c.hour << ":" << c.min << ":" << c.sec;
    }
}

TEST_F(HolFront, BatWingFrames) {
    // Drawn from the frame table: "#" dark, "e" eye; column c of a
    // picture row stands at dx = c - 6, row r at dy = r + 4.
    const char *FRAMES[3][9] = {
        {".#.........#.", "..#.......#..", "...#.....#...", "....##.##....", "...#.e#e.#...", "......#......", "", "",
         ""},
        {"", "", "", ".....#.#.....", ".####e#e####.", "#.#.#.#.#.#.#", "", "", ""},
        {"", "", "", ".....#.#.....", ".....e#e.....", "....#.#.#....", "...#.....#...", "..#.......#..",
         ".#.........#."},
    };
    const i32 cx = 100, y = 50;
    for (i32 f = 0; f < 3; ++f) {
        fill(W, BG);
        hol_front_bat(W, cx, y, f);
        const i32 off = 6;
        std::vector<std::string> rows;
        for (i32 r = 0; r < 9; ++r) rows.push_back(FRAMES[f][r]);
        for (i32 dy = 0; dy <= 14; ++dy)
            for (i32 dx = -8; dx <= 8; ++dx) {
                char m = '.';
                const i32 r = dy - 4, c = dx + off;
                if (r >= 0 && r < 9 && c >= 0 && c < (i32)rows[r].size()) m = rows[r][c];
                const u32 want = m == '#' ? 0x07040Cu : m == 'e' ? 0xFF3030u : BG;
                EXPECT_EQ(at(W, cx + dx, y + dy), want) << "frame " << f << " at " << dx << "," << dy;
            }
    }
}

TEST_F(HolFront, BatAtEveryPlaceIsItsPixelsClipped) {
    // Each wing frame placed all round the canvas's edges (and with the
    // camera shifting its rows): the pixels of the frame drawn one by one,
    // each clipped on its own.
    const std::array<std::vector<std::pair<i32, i32>>, 3> shape = [this] {
        std::array<std::vector<std::pair<i32, i32>>, 3> out;
        for (i32 f = 0; f < 3; ++f) {
            make(40, 30, 7);
            fill(W, 0u);
            hol_front_bat(W, 20, 5, f);
            for (i32 y = 0; y < 30; ++y)
                for (i32 x = 0; x < 40; ++x)
                    if (at(W, x, y) != 0u) out[(size_t)f].push_back({x - 20, y - 5});
        }
        return out;
    }();
    for (i32 f = 0; f < 3; ++f) {
        ASSERT_GE(shape[(size_t)f].size(), 12u) << f;
        for (i32 size : {64, 67}) {
            make(size, size + 1, 7);
            const i32 w = W->w, h = W->h;  // as the world was made
            for (i32 cam_dy : {0, -3, 4})
                for (i32 cx = -8; cx <= w + 7; cx += 1)
                    for (i32 y = -14; y <= h + 3; y += 3) {
                        fill(W, 0x123456u);
                        W->cam_dy = cam_dy;
                        hol_front_bat(W, cx, y, f);
                        std::vector<u32> want((size_t)w * h, 0x123456u);
                        for (const auto &[dx, dy] : shape[(size_t)f]) {
                            const i32 x = cx + dx, sy = y + dy + cam_dy;
                            if (x < 0 || x >= w || sy < 0 || sy >= h) continue;
                            want[(size_t)sy * w + x] = (dy == 8 && (dx == -1 || dx == 1)) ? 0xFF3030u : 0x07040Cu;
                        }
                        ASSERT_EQ(snap(W), want) << "frame " << f << " w " << w << " at " << cx << "," << y << " dy "
                                                 << cam_dy;
                    }
        }
    }
}

TEST_F(HolFront, LateClockKeepsEveryConversionDefined) {
    set_time(W, 23, 59, 55);
    for (i32 hol = 0; hol <= 10; ++hol) {
        W->holiday = hol;
        for (f64 t : {1e9, 1e12}) {
            W->t = t;
            hol_front(W);
        }
    }
    SUCCEED();
}

namespace {

// The overlays' glows and fog written straight from their formulas, one
// pixel test per offset, for comparison with the drawn frame.
void ref_glow(pl_world *W, i32 x, i32 y, i32 r, i32 r2, u32 c, i32 a) {
    for (i32 dy = -r; dy <= r; dy++)
        for (i32 dx = -r; dx <= r; dx++)
            if (dx * dx + dy * dy <= r2 && (dx + dy) % 2 == 0) mix_px(W, x + dx, y + dy, c, a);
}

void ref_lanterns(pl_world *W) {
    const f32 t = (f32)W->t;
    const u32 m = salt_key(W->seed, 0x1A27u);
    for (i32 i = 0; i < 12; i++) {
        const u32 H = cell_hash(m, i);
        const f32 v = 4.0f + 3.0f * hash01(H, 1);
        const f32 y = (f32)W->h - std::fmod(v * t + 1.3f * (f32)W->h * hash01(H, 2), 1.3f * (f32)W->h);
        if (!(y <= (f32)(W->ground_y - 10))) continue;
        const i32 x = (i32)(hash01(H, 0) * (f32)W->w + 5.0f * std::sin(0.5f * t + (f32)i));
        const i32 Y = (i32)y;
        const f32 k = 0.75f + 0.25f * std::sin(2.0f * (f32)i + 9.0f * t);
        ref_glow(W, x, Y, 6, 39, 0xFFB040u, (i32)(30.0f * k));
        R(W, x - 2, Y - 3, 5, 6, lerpc(0xFF7A1Au, 0xFFD060u, k));
        R(W, x - 2, Y - 3, 5, 1, 0xFFE9A0u);
        pset(W, x, Y, 0xFFF6D0u);
    }
}

void ref_halloween(pl_world *W) {
    const f32 t = (f32)W->t;
    const i32 w = W->w, gy = W->ground_y;
    const u32 mw = salt_key(W->seed, 0x7155u);
    for (i32 i = 0; i < 5; i++) {
        const u32 H = cell_hash(mw, i);
        const i32 x = (i32)(hash01(H, 0) * (f32)w + 14.0f * std::sin(2.0f * (f32)i + 0.4f * t));
        const i32 Y = (i32)(5.0f * std::sin(0.9f * t + (f32)i)) + gy - (i32)(26.0f * hash01(H, 1)) - 6;
        const i32 a = (i32)(14.0f * (0.5f + 0.5f * std::sin(1.3f * (f32)i + 3.0f * t))) + 4;
        ref_glow(W, x, Y, 5, 25, 0x7CFF5Au, a);
        pset(W, x, Y, 0xD8FFC0u);
        pset(W, x + 1, Y, 0x9CFF6Au);
    }
    const u32 mg = salt_key(W->seed, 0x6057u);
    for (i32 j = 0; j < 4; j++) {
        const u32 H = cell_hash(mg, j);
        f32 p = std::fmod(hash01(H, 0) * (f32)(w + 60) + (3.0f + 2.0f * hash01(H, 1)) * t, (f32)(w + 60));
        if (j % 2 == 0) p = (f32)(w + 60) - p;
        const i32 row = (i32)((f32)gy * hash01(H, 2) * 0.38f) + (i32)(6.0f * std::sin(1.7f * (f32)j + 0.9f * t)) + 22;
        hol_ghost(W, (i32)p - 30, row, 3 * j, 120, j % 2);
    }
    const u32 mb = salt_key(W->seed, 0xBA75u);
    const i32 FL[4] = {0, 1, 2, 1};
    for (i32 i = 0; i < 11; i++) {
        const u32 H = cell_hash(mb, i);
        f32 p = std::fmod(hash01(H, 0) * (f32)(w + 40) + (18.0f + 16.0f * hash01(H, 1)) * t, (f32)(w + 40));
        if (i % 2 == 0) p = (f32)(w + 40) - p;
        const i32 Y = (i32)(7.0f * std::sin(2.3f * (f32)i + 1.9f * t)) + (i32)(0.5f * (f32)gy * hash01(H, 2));
        hol_front_bat(W, (i32)p - 20, Y, FL[((i32)(9.0f * t) + i) % 4]);
    }
    const u32 mf = salt_key(W->seed, 0x0F06u);
    for (i32 i = 0; i < 5; i++) {
        const u32 H = cell_hash(mf, i);
        const f32 p = std::fmod(hash01(H, 0) * (f32)(w + 120) + (2.0f + 2.0f * hash01(H, 1)) * t, (f32)(w + 120));
        const i32 c = (i32)p - 60;
        for (i32 dx = -46; dx <= 46; dx++)
            for (i32 dy = -5; dy <= 2; dy++) {
                const f32 e = (f32)(dx * dx) / 2116.0f + (f32)(dy * dy) / 30.0f;
                if (e < 1.0f && (dx + dy) % 2 == 0)
                    mix_px(W, c + dx, gy + 1 + dy, 0xC8B8E8u, (i32)((1.0f - e) * 12.0f));
            }
    }
}

void ref_stars(pl_world *W) {
    const f32 t = (f32)W->t;
    for (i32 i = 0; W->holiday == PL_HOL_XMAS_EVE && i < 10; i++) {
        if (!(std::sin(2.0f * t + 1.9f * (f32)i) > 0.55f)) continue;
        const u32 H = cell_hash(salt_key(W->seed, 0x57A7u), i);
        const i32 x = (i32)(hash01(H, 0) * (f32)W->w), y = (i32)(hash01(H, 1) * (f32)W->ground_y * 0.5f);
        pset(W, x, y, 0xFFFFFFu);
        for (const auto &d : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}})
            pset(W, x + d.first, y + d.second, 0xCFD8FFu);
    }
}

void ref_hearts(pl_world *W) {
    const f32 t = (f32)W->t;
    const u32 HC[4] = {0xFF3B6Bu, 0xFF7AA8u, 0xFFB0CCu, 0xE8203Fu};
    for (i32 i = 0; i < 26; i++) {
        const u32 H = cell_hash(salt_key(W->seed, 0x4EA7u), i);
        const f32 v = 9.0f + 11.0f * hash01(H, 1);
        const f32 y = (f32)W->h - std::fmod(v * t + 1.2f * (f32)W->h * hash01(H, 2), 1.2f * (f32)W->h);
        if (!(y <= (f32)(W->ground_y + 6))) continue;
        const i32 x = (i32)(6.0f * std::sin((f32)i + 0.8f * t) + hash01(H, 0) * (f32)W->w);
        hol_micro_heart(W, x, (i32)y, HC[i % 4], i % 3 == 0 ? 1 : 0);
    }
}

// Confetti, then on the Eve the countdown in the day's last ten seconds.
void ref_confetti(pl_world *W) {
    const f32 t = (f32)W->t;
    const u32 CC[6] = {0xFFD23Fu, 0xFF4D6Du, 0x7DF9FFu, 0xFFFFFFu, 0xB58CFFu, 0x6CFF8Au};
    const i32 L = 86400 - (3600 * W->hour + 60 * W->min + W->sec);
    const f32 k = std::clamp(1.0f - (f32)std::max(1, L) / 21600.0f, 0.0f, 1.0f);
    const i32 n = W->holiday == PL_HOL_NEW_YEAR ? 60 : 14 + (i32)(46.0f * k);
    for (i32 i = 0; i < n; i++) {
        const u32 H = cell_hash(salt_key(W->seed, 0xC0FEu), i);
        const f32 v = 12.0f + 14.0f * hash01(H, 1);
        const i32 y = (i32)std::fmod(v * t + hash01(H, 2) * (f32)W->h, (f32)W->h);
        const i32 x = (i32)(hash01(H, 0) * (f32)W->w + 7.0f * std::sin(1.7f * (f32)i + 1.3f * t));
        if ((i32)((f32)i + 6.0f * t) % 2 == 0)
            R(W, x, y, 1, 2, CC[(i + 2) % 6]);
        else
            R(W, x, y, 2, 1, CC[i % 6]);
    }
    if (W->holiday != PL_HOL_NEW_YEARS_EVE || L > 10) return;
    const std::string N = std::to_string(std::max(1, L));
    const i32 len = (i32)N.size(), s = std::clamp(W->h / 36, 2, 8), Wd = 6 * s * len - s;
    const i32 x0 = W->w / 2 - Wd / 2, y0 = (i32)(0.2f * (f32)W->ground_y);
    for (i32 y = y0 - 8; y <= y0 + 7 * s + 7; y++)
        for (i32 x = x0 - 10; x <= x0 + Wd + 9; x++) {
            mix_px(W, x, y, 0x0A0E2Au, 150);
            if (y == y0 - 8 || y == y0 + 7 * s + 7 || x == x0 - 10 || x == x0 + Wd + 9) pset(W, x, y, 0xFFD23Fu);
        }
    for (i32 j = 0; j < len; j++) {
        const char ch[2] = {N[j], 0};
        text57(W, x0 + 6 * s * j + 1, y0 + 1, ch, s, 0x3A2A08u);
        text57(W, x0 + 6 * s * j, y0, ch, s, (i32)(6.0f * t) % 2 == 0 ? 0xFFD23Fu : 0xFFFFFFu);
    }
}

// A canvas of varied colours, so that every blend shows.
void noise(pl_world *W) {
    for (int64_t i = 0; i < (int64_t)W->w * W->h; ++i) W->px[i] = lowbias32((u32)i * 7u + 1u) & 0xFFFFFFu;
}

}  // namespace

TEST_F(HolFront, OverlaysMatchTheirFormulas) {
    struct Case {
        i32 hol, w, h;
        void (*ref)(pl_world *);
    };
    const Case cases[] = {
        {PL_HOL_XMAS_EVE, 320, 192, ref_stars},      {PL_HOL_XMAS_EVE, 64, 64, ref_stars},
        {PL_HOL_VALENTINE, 320, 192, ref_hearts},    {PL_HOL_VALENTINE, 64, 64, ref_hearts},
        {PL_HOL_NEW_YEAR, 320, 192, ref_confetti},   {PL_HOL_NEW_YEAR, 480, 270, ref_confetti},
        {PL_HOL_NEW_YEARS_EVE, 320, 192, ref_confetti}, {PL_HOL_NEW_YEARS_EVE, 64, 64, ref_confetti},
        {PL_HOL_NEW_YEARS_EVE, 480, 400, ref_confetti},
        {PL_HOL_HALLOWEEN, 320, 192, ref_halloween}, {PL_HOL_HALLOWEEN, 64, 64, ref_halloween},
        {PL_HOL_HALLOWEEN, 480, 270, ref_halloween}, {PL_HOL_LUNAR_NEW_YEAR, 320, 192, ref_lanterns},
        {PL_HOL_LUNAR_NEW_YEAR, 64, 64, ref_lanterns}, {PL_HOL_LUNAR_NEW_YEAR, 480, 270, ref_lanterns},
        // Odd sizes: the glows' runs cut by edges at every column parity.
        {PL_HOL_HALLOWEEN, 77, 41, ref_halloween},   {PL_HOL_LUNAR_NEW_YEAR, 37, 29, ref_lanterns},
        {PL_HOL_LUNAR_NEW_YEAR, 13, 11, ref_lanterns},
    };
    for (const Case &c : cases) {
        make(c.w, c.h, 7);
        W->holiday = c.hol;
        for (i32 f = 0; f < 72; ++f) {
            W->t = 0.37 * f + (f % 7 == 0 ? 86400.0 * f : 0.0);
            // The Eve's hour walks through its last seconds and its evening.
            W->hour = f % 4 == 0 ? 18 : 23;
            W->min = f % 4 == 0 ? 30 : 59;
            W->sec = f % 60;
            noise(W);
            c.ref(W);
            const std::vector<u32> want = snap(W);
            noise(W);
            hol_front(W);
            ASSERT_EQ(snap(W), want) << c.hol << " " << c.w << "x" << c.h << " t " << W->t;
        }
    }
}

TEST_F(HolFront, HalloweenFogMixesLikeMixcAtEveryPlace) {
    // The fog mixes its checkered cells four, then two at a time in 16-bit
    // lanes; the per-pixel mixc is the rule. The patches drift 2 to 4
    // columns a second, so clocks 0.13 s apart put their centres at both
    // parities and every place modulo 8, across both canvas edges; the smallest and odd widths cut
    // the runs short of a whole lane group; cam_dy lifts the fog rows over
    // the top edge and lowers them past the bottom one. The canvas words
    // are colours as every painter stores them (top byte clear), on which
    // mixc at alpha 0 changes nothing, so the cells the fog leaves alone
    // at alpha 0 agree as well.
    struct Case {
        i32 w, h;
    };
    // The smallest canvas (64) and widths of every remainder modulo 4.
    const Case sizes[] = {{64, 64}, {65, 67}, {66, 65}, {67, 64}, {95, 70}, {97, 64}, {321, 181}};
    for (const Case &z : sizes) {
        make(z.w, z.h, 23);
        W->holiday = PL_HOL_HALLOWEEN;
        const i32 gy = W->ground_y;
        for (i32 dy : {0, 1, -3, -gy + 1, z.h - gy - 2, z.h - gy + 1, -gy - 9})
            for (i32 f = 0; f < 120; ++f) {
                W->cam_dy = dy;
                W->t = 0.13 * f + (f % 40 == 39 ? 5000.0 : 0.0);
                for (int64_t i = 0; i < (int64_t)W->w * W->h; ++i) W->px[i] = lowbias32((u32)i * 7u + 3u) & 0xFFFFFFu;
                ref_halloween(W);
                const std::vector<u32> want = snap(W);
                for (int64_t i = 0; i < (int64_t)W->w * W->h; ++i) W->px[i] = lowbias32((u32)i * 7u + 3u) & 0xFFFFFFu;
                hol_front(W);
                const std::vector<u32> got = snap(W);
                for (size_t i = 0; i < got.size(); i++)
                    ASSERT_EQ(got[i], want[i]) << z.w << "x" << z.h << " cam_dy " << dy << " t " << W->t << " x "
                                               << (i32)(i % (size_t)W->w) << " y " << (i32)(i / (size_t)W->w) << " w " << W->w << " gy " << W->ground_y;
            }
    }
}

TEST_F(HolFront, RisingItemsShowUpToTheirLastRowInclusive) {
    // A heart shows while y <= ground_y + 6 and a sky lantern while
    // y <= ground_y - 10: find an item and a clock (as the overlay reads
    // it, in single precision) that put it exactly on that row, then the
    // clock just before, when it is a fraction of a row lower.
    struct Case {
        i32 hol;
        u32 salt;
        f32 v0, dv, span_k;
        i32 last;  // the last row that shows, relative to ground_y
        i32 n;     // items
    };
    const Case cases[] = {
        {PL_HOL_VALENTINE, 0x4EA7u, 9.0f, 11.0f, 1.2f, 6, 26},
        {PL_HOL_LUNAR_NEW_YEAR, 0x1A27u, 4.0f, 3.0f, 1.3f, -10, 12},
    };
    for (const Case &c : cases) {
        W->holiday = c.hol;
        const f32 want = (f32)(W->ground_y + c.last);
        i32 found = 0;
        for (i32 i = 0; i < c.n && !found; ++i) {
            const u32 H = cell_hash(salt_key(W->seed, c.salt), i);
            const f32 v = c.v0 + c.dv * hash01(H, 1), span = c.span_k * (f32)W->h;
            auto row = [&](f32 t) { return (f32)W->h - std::fmod(v * t + span * hash01(H, 2), span); };
            auto col = [&](f32 t) {
                return c.hol == PL_HOL_VALENTINE
                           ? (i32)(6.0f * std::sin((f32)i + 0.8f * t) + hash01(H, 0) * (f32)W->w)
                           : (i32)(hash01(H, 0) * (f32)W->w + 5.0f * std::sin(0.5f * t + (f32)i));
            };
            // A heart's top-left pixel is a lobe; a lantern's centre its flame.
            const std::array<u32, 4> hearts = {0xFF3B6Bu, 0xFF7AA8u, 0xFFB0CCu, 0xE8203Fu};
            const u32 ink = c.hol == PL_HOL_VALENTINE ? hearts[i % 4] : 0xFFF6D0u;
            // Walk each cycle's crossing of the row in single steps of t;
            // rounding lets some crossings skip the exact value.
            f32 t = 0.0f;
            for (i32 cyc = 1; cyc < 40 && row(t) != want; ++cyc) {
                t = ((f32)W->h - want - span * hash01(H, 2) + (f32)cyc * span) / v;
                for (i32 n = 0; n < 20000 && row(t) > want; ++n) t = std::nextafter(t, 1e9f);
                for (i32 n = 0; n < 20000 && row(t) < want; ++n) t = std::nextafter(t, 0.0f);
            }
            if (row(t) != want || col(t) < 2 || col(t) > W->w - 3) continue;
            found = 1;
            W->t = (f64)t;
            fill(W, BG);
            hol_front(W);
            EXPECT_EQ(at(W, col(t), (i32)want), ink) << c.hol << " item " << i << " on row " << want;
            f32 tb = t;
            while (row(tb) <= want) tb = std::nextafter(tb, 0.0f);
            W->t = (f64)tb;
            fill(W, BG);
            hol_front(W);
            EXPECT_NE(at(W, col(tb), (i32)want), ink) << c.hol << " item " << i << " below row " << want;
        }
        EXPECT_TRUE(found) << c.hol;
    }
}
