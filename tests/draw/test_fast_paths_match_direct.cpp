// The quick forms of the fills, the colour mixers, the hologram's halo, the
// sun's ring and the star field must give exactly the pixels of the plain
// per-pixel forms they replace: each is compared here with the direct
// formula over many inputs, canvas edges, vertical offsets and far columns.
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "compositor/pl_comp.h"
#include "core/glim.h"
#include "common/sky_reference.h"
#include "draw_fixture.h"

namespace {

// A small deterministic generator for the cases.
struct Rng {
    // Each seed is used as is, so a case number passed as seed always replays the same sequence;
    // next() steps the state by a fixed constant and passes it through lowbias32.
    u32 s;
    u32 next() { return s = lowbias32(s + 0x9E3779B9u); }
    // Inclusive on both ends, using next() modulo hi - lo + 1. For example, in(-3, 45) takes
    // next() % 49 and adds -3, giving -3 through 45. Callers always pass hi >= lo.
    i32 in(i32 lo, i32 hi) { return lo + (i32)(next() % (u32)(hi - lo + 1)); }
};

// Every pixel gets a seed-determined colour with the top byte cleared. Two canvases scribbled with
// the same seed start identical, and blends are checked against varied backgrounds rather than a
// flat one.
void scribble(DrawCanvas &cv, u32 seed) {
    Rng r{seed};
    for (u32 &p : cv.buf) p = r.next() & 0xFFFFFFu;
}

// ---- Fills ------------------------------------------------------------------

TEST(FastPaths, FillWordsStoresExactlyItsSpan) {
    // The span starts at word 8 plus an offset of 0 to 3, so the words on both sides act as guards
    // and the start's alignment varies. Lengths run from -3, so zero and negative counts must
    // store nothing.
    std::vector<u32> buf(64);
    for (int64_t n = -3; n <= 40; n++)
        for (int64_t off = 0; off < 4; off++) {
            // The buffer is refilled before every case, so a store left over from an earlier case
            // cannot pass for a correct one.
            std::fill(buf.begin(), buf.end(), 0xABCDEFu);
            pl_fill_words(buf.data() + 8 + off, n, 0x123456u);
            for (int64_t i = 0; i < (int64_t)buf.size(); i++) {
                // For n <= 0 the upper bound lies at or before the start, so every word must keep
                // the guard colour.
                const bool in = i >= 8 + off && i < 8 + off + n;
                ASSERT_EQ(buf[i], in ? 0x123456u : 0xABCDEFu) << "n=" << n << " off=" << off << " i=" << i;
            }
        }
}

// The rectangle as the clipped pixel stores it stands for.
void rect_direct(pl_world *W, i32 x, i32 y, i32 w, i32 h, u32 col) {
    // The counters are 64-bit so x + i cannot wrap for rectangles whose far edge passes INT32_MAX.
    // A zero or negative w or h gives no iterations.
    for (int64_t j = 0; j < h; j++)
        for (int64_t i = 0; i < w; i++) {
            const int64_t xx = (int64_t)x + i, yy = (int64_t)y + j;
            // Coordinates that no i32 can hold are dropped here; pset is left to clip the rest to
            // the canvas.
            if (xx < INT32_MIN || xx > INT32_MAX || yy < INT32_MIN || yy > INT32_MAX) continue;
            pset(W, (i32)xx, (i32)yy, col);
        }
}

TEST(FastPaths, RectangleEqualsClippedPixelStores) {
    struct Case { i32 x, y, w, h; };
    // Cases on the 37x21 canvas: single pixels at corners, rectangles straddling each edge, the
    // whole canvas and one larger, zero and negative sizes, and rectangles starting just past the
    // right or bottom edge.
    const Case fixed[] = {
        {0, 0, 1, 1},     {-1, -1, 2, 2},   {36, 20, 1, 1},   {35, 19, 3, 3},   {-5, 3, 3, 2},
        {0, 0, 37, 21},   {-2, -2, 41, 25}, {5, 5, 0, 4},     {5, 5, 4, 0},     {5, 5, -3, 4},
        {5, 5, 4, -3},    {1, 2, 4, 1},     {1, 2, 5, 7},     {1, 2, 8, 3},     {1, 2, 9, 3},
        {30, 4, 12, 2},   {36, 0, 1, 21},   {0, 20, 37, 1},   {37, 0, 2, 2},    {0, 21, 2, 2},
    };
    DrawCanvas a(37, 21), b(37, 21);
    // Offsets of ±25 exceed the height of 21, so these push every fixed rectangle wholly off the
    // canvas.
    for (i32 dy : {0, 3, -4, 25, -25}) {
        for (const Case &c : fixed) {
            a.fill(7), b.fill(7);
            a.W->cam_dy = b.W->cam_dy = dy;
            R(a.W.get(), c.x, c.y, c.w, c.h, 0xFF00FFu);
            rect_direct(b.W.get(), c.x, c.y, c.w, c.h, 0xFF00FFu);
            ASSERT_EQ(a.buf, b.buf) << c.x << "," << c.y << " " << c.w << "x" << c.h << " dy=" << dy;
        }
    }
    // Random rectangles around the canvas, and ones whose far edge lies
    // beyond the 32-bit range.
    Rng r{99};
    for (i32 k = 0; k < 3000; k++) {
        const i32 x = r.in(-20, 50), y = r.in(-20, 40), w = r.in(-3, 45), h = r.in(-3, 30);
        a.W->cam_dy = b.W->cam_dy = r.in(-12, 12);
        // Both canvases are scribbled with the case number, so they match before drawing and the
        // background changes from case to case.
        scribble(a, (u32)k), scribble(b, (u32)k);
        R(a.W.get(), x, y, w, h, 0x00FF00u);
        rect_direct(b.W.get(), x, y, w, h, 0x00FF00u);
        ASSERT_EQ(a.buf, b.buf) << x << "," << y << " " << w << "x" << h;
    }
    // Only canvas a is drawn from here on; the result is checked by counting pixels instead of
    // against b.
    a.fill(1), b.fill(1);
    a.W->cam_dy = 0;
    // This rectangle starts at INT32_MAX - 2 and reaches far past the 32-bit range to the right,
    // so it must leave the canvas untouched.
    R(a.W.get(), INT32_MAX - 2, 3, INT32_MAX, 2, 5u);
    // INT32_MIN + INT32_MAX is -1, so this one ends at column -2, left of the canvas. The next
    // call does the same vertically.
    R(a.W.get(), INT32_MIN, 3, INT32_MAX, 2, 5u);
    R(a.W.get(), 3, INT32_MIN, 2, INT32_MAX, 5u);
    EXPECT_EQ(a.count_not(1), 0u);
    // Starting at -1000000, a width and height of INT32_MAX still reach past both far edges, so
    // every pixel must take colour 5.
    R(a.W.get(), -1000000, -1000000, INT32_MAX, INT32_MAX, 5u);
    EXPECT_EQ(a.count_not(5), 0u);
}

// ---- Colour mixers ------------------------------------------------------------

u32 lerpc_loop(u32 a, u32 b, f32 t) {
    // NaN fails the first test and is not below zero, so it becomes 0 and yields a. Values below
    // -256, including -inf, become -256, and values above 257 become 257.
    if (!(t >= -256.0f)) t = t < 0.0f ? -256.0f : 0.0f;
    else if (t > 257.0f) t = 257.0f;
    u32 out = 0;
    for (i32 sh = 16; sh >= 0; sh -= 8) {
        i32 ca = (i32)((a >> sh) & 255u), cb = (i32)((b >> sh) & 255u);
        // The channel offset is truncated toward zero after adding 0.5, then the sum is clamped.
        // With ca = 10, cb = 20 and t = 0.5: 5 + 0.5 = 5.5 truncates to 5, giving 15. With t =
        // -0.5: -5 + 0.5 = -4.5 truncates to -4, giving 6.
        out |= (u32)pl_clamp255(ca + (i32)((f32)(cb - ca) * t + 0.5f)) << sh;
    }
    return out;
}
u32 mulc_loop(u32 c, f32 k) {
    // NaN is not below zero, so it becomes 1 and leaves the colour as it is. Factors below -1
    // become -1, and any negative factor zeroes every channel after the clamp.
    if (!(k >= -1.0f)) k = k < 0.0f ? -1.0f : 1.0f;
    else if (k > 256.0f) k = 256.0f;
    u32 out = 0;
    // Only shifts 16, 8 and 0 are read, so the top byte is dropped. A channel of 200 with k = 0.5
    // gives 100.
    for (i32 sh = 16; sh >= 0; sh -= 8) out |= (u32)pl_clamp255((i32)((f32)(i32)((c >> sh) & 255u) * k)) << sh;
    return out;
}
// Alpha is not clamped; only the result is. With d = 100, s = 200 and a = 128: 100 * 128 >> 8 =
// 50, giving 150. With a = 512 the sum is 300, clamped to 255. A negative product shifts
// arithmetically, rounding toward minus infinity.
u32 mixc_loop(u32 dst, u32 c, i32 a) {
    u32 out = 0;
    for (i32 sh = 16; sh >= 0; sh -= 8) {
        i32 d = (i32)((dst >> sh) & 255u), s = (i32)((c >> sh) & 255u);
        out |= (u32)pl_clamp255(d + (((s - d) * a) >> 8)) << sh;
    }
    return out;
}

TEST(FastPaths, ColourMixersEqualTheChannelLoop) {
    Rng r{7};
    // Special factors include zero, one, both signs, values past each clamp bound, infinities and
    // NaN.
    const f32 ts[] = {0.0f, 1.0f, 0.5f, -0.5f, 0.35f, 2.0f, -3.0f, 300.0f, -300.0f, 1e30f, -1e30f, NAN, INFINITY};
    for (i32 k = 0; k < 200000; k++) {
        // Whole words, top byte included: the mixers drop it.
        const u32 a = r.next(), b = r.next();
        // Every eighth case takes a special value, cycling through the 13 entries by k / 8 % 13.
        // The rest use random multiples of 1/997 between about -2.006 and 2.006; the unsigned
        // difference wraps into the negative range once cast to i32.
        const f32 t = (k & 7) == 0 ? ts[(u32)k / 8 % 13] : (f32)(i32)(r.next() % 4001u - 2000) / 997.0f;
        // Every fourth case uses an alpha far outside 0..255, so mixc must apply the same
        // unclamped arithmetic as the loop.
        const i32 al = (k & 3) == 0 ? r.in(-600, 600) : r.in(0, 255);
        ASSERT_EQ(lerpc(a, b, t), lerpc_loop(a, b, t)) << std::hex << a << " " << b << " " << t;
        // mulc receives the lerp's factor, so the special values also reach its clamp.
        ASSERT_EQ(mulc(a, t), mulc_loop(a, t)) << std::hex << a << " " << t;
        ASSERT_EQ(mixc(a, b, al), mixc_loop(a, b, al)) << std::hex << a << " " << b << " " << std::dec << al;
    }
}

// Per-word alphas: negative leaves the word (top byte and all), 255 and more
// store the colour, the rest mix; spans of every length and alignment.
TEST(FastPaths, BlendAlphasEqualsTheWordBlend) {
    Rng r{19};
    u32 a[64], b[64];
    i32 al[64];
    for (i32 k = 0; k < 20000; k++) {
        // Each span has 0 to 40 words and starts 0 to 7 words into the buffer. All 64 words are
        // compared afterwards, so a store past either end shows.
        const i32 n = r.in(0, 40), at = r.in(0, 7);
        for (i32 i = 0; i < 64; i++) a[i] = b[i] = r.next();
        const i32 kind = r.in(0, 3);
        for (i32 &x : al)
            x = kind == 0 ? r.in(-1, 300) : (kind == 1 ? r.in(-2, 254) : (kind == 2 ? -1 : r.in(0, 60)));
        const u32 c = r.next();
        blend_alphas(a + at, al, n, c);
        for (i32 i = 0; i < n; i++)
            if (al[i] >= 0) b[at + i] = blendc(b[at + i], c, al[i]);
        for (i32 i = 0; i < 64; i++) ASSERT_EQ(a[i], b[i]) << "case " << k << " word " << i;
    }
}

// A run of alphas along a row, clipped: the pixel blends it stands for,
// across the left and right edges, above and below the canvas, panned.
TEST(FastPaths, BlendRunEqualsPixelBlends) {
    Rng r{23};
    DrawCanvas a(37, 11), b(37, 11);
    i32 al[80];
    for (i32 k = 0; k < 20000; k++) {
        scribble(a, (u32)k), scribble(b, (u32)k);
        a.W->cam_dy = b.W->cam_dy = r.in(-4, 4);
        // Every 50th case starts the run as far as a billion columns away; x0 + i still fits in
        // i32 because runs are at most 80 long.
        const i32 n = r.in(0, 80), x0 = k % 50 == 0 ? r.in(-1000000000, 1000000000) : r.in(-90, 50);
        // Rows run from above to below the 11-row canvas. The reference clips only columns, so
        // rows off the canvas are left to blend_px.
        const i32 y = r.in(-8, 18);
        for (i32 &v : al) v = r.in(-3, 270);
        const u32 c = r.next();
        blend_run(a.W.get(), x0, y, al, n, c);
        for (i32 i = 0; i < n; i++)
            if (al[i] >= 0 && (int64_t)x0 + i >= 0 && (int64_t)x0 + i < 37) blend_px(b.W.get(), x0 + i, y, c, al[i]);
        ASSERT_EQ(a.buf, b.buf) << "case " << k;
    }
}

// The conversion as first written: floor from the library and a switch on
// the sector.
u32 hsv_direct(f32 h, f32 s, f32 v) {
    f32 fr = h - std::floor(h);
    // Infinite or NaN hues make the difference NaN, and the guard maps it to 0. A tiny negative
    // hue such as -1e-30 gives -1e-30 + 1, which rounds to exactly 1.0f and is also mapped to 0.
    if (!(fr >= 0.0f && fr < 1.0f)) fr = 0.0f;
    // When 6 * fr rounds up to 6.0 for a fraction just below one, the modulo folds the sector back
    // to 0.
    i32 sector = (i32)(6.0f * fr) % 6;
    f32 f = 6.0f * fr - (f32)sector;
    f32 p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    f32 r, g, b;
    switch (sector) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
    }
    // Each channel is scaled, rounded by adding 0.5 and truncating, then clamped: v = 0.5 gives
    // 127.5 + 0.5, which is 128.
    auto ch = [](f32 c) { return (u32)pl_clamp255((i32)(c * 255.0f + 0.5f)); };
    return (ch(r) << 16) | (ch(g) << 8) | ch(b);
}

// Hues across and between whole numbers (a hair below one rounds up),
// negative, beyond the truncation's reach, infinite and not a number.
TEST(FastPaths, HsvEqualsTheSwitchedForm) {
    Rng r{99};
    const f32 odd[] = {0.0f, -0.0f, 1.0f, -1.0f, std::nextafter(1.0f, 0.0f), std::nextafter(-1.0f, 0.0f),
                       8388607.5f, 8388608.0f, -8388608.0f, -8388607.5f, 1e20f, -1e20f, INFINITY, -INFINITY, NAN,
                       1.0e-30f, -1.0e-30f, 5.0f / 6.0f, 1.0f / 6.0f};
    for (i32 k = 0; k < 300000; k++) {
        f32 h;
        // Every eleventh case takes an odd hue. Every third case takes a multiple of 1/6 between
        // about ±16667, landing on sector boundaries. The rest use random bit patterns below a
        // fixed bound with alternating sign, so magnitudes from denormals upward are covered.
        if (k % 11 == 0) h = odd[(u32)k / 11 % (sizeof odd / sizeof odd[0])];
        else if (k % 3 == 0) h = (f32)(i32)(r.next() % 200001u - 100000) / 6.0f;
        else h = std::bit_cast<f32>(r.next() % 0x4B800000u) * ((k & 4) ? -1.0f : 1.0f);
        // Saturation and value stay within 0..1 in hundredths here; the run test below goes past
        // them.
        const f32 s = (f32)r.in(0, 100) / 100.0f, v = (f32)r.in(0, 100) / 100.0f;
        ASSERT_EQ(holo_hsv(h, s, v), hsv_direct(h, s, v)) << h << " " << s << " " << v;
    }
}

// The run form converts four cells at a time: every lane must give the
// one-cell colour, with odd hues (beyond the truncation, NaN, a hair below a
// whole number) in any lane, saturations and values outside 0..1 and run
// lengths that leave a tail.
TEST(FastPaths, HsvRunEqualsOneCellForm) {
    Rng r{7};
    const f32 odd[] = {0.0f, -0.0f, 1.0f, -1.0f, std::nextafter(1.0f, 0.0f), std::nextafter(-1.0f, 0.0f),
                       8388607.5f, 8388608.0f, -8388608.0f, -8388607.5f, 1e20f, -1e20f, INFINITY, -INFINITY, NAN,
                       1.0e-30f, -1.0e-30f, 5.0f / 6.0f, 1.0f / 6.0f, 2.0f / 6.0f, 0.5f, 4.0f / 6.0f};
    // 67 is 16 groups of four plus three, and lengths drawn from 0 to 67 mostly leave a tail of
    // one to three cells after the four-wide part.
    constexpr i32 N = 67;
    f32 h[N], s[N], v[N];
    u32 out[N];
    for (i32 round = 0; round < 20000; round++) {
        const i32 n = (i32)r.in(0, N);
        for (i32 i = 0; i < n; i++) {
            const u32 k = r.next() % 8u;
            if (k == 0) h[i] = odd[r.next() % (sizeof odd / sizeof odd[0])];
            else if (k < 4) h[i] = (f32)(i32)(r.next() % 200001u - 100000) / 6.0f;
            else h[i] = std::bit_cast<f32>(r.next() % 0x4B800000u) * ((k & 1) ? -1.0f : 1.0f);
            // Saturation from -0.2 to 1.2 and value from -0.2 to 1.4 push channels past both clamp
            // bounds in single lanes.
            s[i] = (f32)r.in(-20, 120) / 100.0f;
            v[i] = (f32)r.in(-20, 140) / 100.0f;
        }
        holo_hsv_n(h, s, v, out, n);
        // Only the first n outputs are compared; entries past the run keep whatever an earlier
        // round wrote.
        for (i32 i = 0; i < n; i++) ASSERT_EQ(out[i], holo_hsv(h[i], s[i], v[i])) << h[i] << " " << s[i] << " " << v[i];
    }
}

// ---- Hologram halo ------------------------------------------------------------

// The halo as first written: each neighbour asked by walking its row.
char cell_direct(const char *const *rows, i32 n_rows, i32 width, i32 r, i32 c) {
    // A cell counts only inside the declared grid, so letters past width in a longer row are dark.
    if (r < 0 || r >= n_rows || c < 0 || c >= width) return 0;
    const char *row = rows[r];
    // The walk stops at a terminator before column c, so a short row reads as dark past its end.
    // For example, row "OK" at column 3 meets the terminator at k = 2.
    for (i32 k = 0; k < c; k++)
        if (row[k] == 0) return 0;
    return row[c] == '.' ? 0 : row[c];
}

void halo_direct(pl_world *W, const char *const *rows, i32 n_rows, i32 width, i32 x, i32 y) {
    // The dark alpha D and the glow alpha G both follow the intensity at time t. With an intensity
    // of 0.25, D is (int)(0.6 * 120) = 72 and G is (int)(0.65 * 52) = 33.
    const f32 t = (f32)W->t;
    const f32 I = holo_intensity(t);
    const f32 hue0 = 0.085f * t + 0.045f;
    const i32 D = (i32)((I + 0.35f) * 120.0f);
    const i32 G = (i32)((I + 0.4f) * 52.0f);
    auto on = [&](i32 r, i32 c) { return cell_direct(rows, n_rows, width, r, c) != 0; };
    // The halo reaches up to two cells from a lit cell, so a border two cells wide around the grid
    // is visited.
    for (i32 r = -2; r <= n_rows + 1; r++) {
        u32 glow = 0;
        bool glow_set = false;
        for (i32 c = -2; c <= width + 1; c++) {
            // Lit cells are left as the row drawing made them; the halo touches only dark cells.
            if (on(r, c)) continue;
            bool near_ = on(r, c - 1) || on(r, c + 1) || on(r - 1, c) || on(r + 1, c);
            // A dark cell with a lit side neighbour is darkened with alpha D, except in the last
            // two rows of the figure and below. There it falls through, and because near_ already
            // makes far_ true, it takes the glow instead.
            if (near_ && r < n_rows - 2) {
                mix_px(W, x + c, y + r, 0x2A1A5Au, D);
                continue;
            }
            // Otherwise the glow goes to dark cells within two cells in a straight line or one
            // cell diagonally.
            bool far_ = near_ || on(r, c - 2) || on(r, c + 2) || on(r - 2, c) || on(r + 2, c) ||
                        on(r - 1, c - 1) || on(r - 1, c + 1) || on(r + 1, c - 1) || on(r + 1, c + 1);
            if (!far_) continue;
            // The glow colour is converted once per row, on the first cell that needs it, with the
            // hue moving 0.02 per row. Rows without glow skip the conversion.
            if (!glow_set) {
                glow = holo_hsv(hue0 + 0.02f * (f32)r, 0.55f, 1.0f);
                glow_set = true;
            }
            mix_px(W, x + c, y + r, glow, G);
        }
    }
}

TEST(FastPaths, HologramHaloEqualsTheRowWalk) {
    // Ten of the 23 letters are '.', so figures mix dark and lit cells densely.
    const char LETTERS[] = "..........OOOOKKMDCHLYP";
    Rng r{2024};
    DrawCanvas a(40, 30), b(40, 30);
    for (i32 k = 0; k < 600; k++) {
        // Ragged figures: rows shorter or longer than the width, empty rows,
        // and sizes up to and past the table's limit.
        const i32 n_rows = k % 50 == 0 ? r.in(57, 70) : r.in(0, 14);
        const i32 width = k % 37 == 0 ? r.in(57, 70) : (k % 5 == 0 ? r.in(40, 56) : r.in(0, 14));
        std::vector<std::string> text((size_t)n_rows);
        std::vector<const char *> rows((size_t)n_rows);
        for (i32 i = 0; i < n_rows; i++) {
            // Rows may run up to three letters past the grid width or be empty, testing both the
            // width limit and the terminator walk.
            const i32 len = r.in(0, width + 3);
            for (i32 j = 0; j < len; j++) text[(size_t)i] += LETTERS[r.next() % (sizeof LETTERS - 1)];
            // Each pointer refers to a string that is not modified afterwards, so it stays valid
            // for the case.
            rows[(size_t)i] = text[(size_t)i].c_str();
        }
        const i32 x = r.in(-18, 44), y = r.in(-18, 34);
        a.W->t = b.W->t = (f64)r.in(0, 100000) / 37.0;
        a.W->cam_dy = b.W->cam_dy = r.in(-6, 6);
        scribble(a, (u32)k), scribble(b, (u32)k);
        // Canvas a uses the built-in halo. Canvas b draws the rows without a halo, then lays the
        // reference halo over them; the two results must be identical.
        holo_draw_rows(a.W.get(), rows.data(), n_rows, width, x, y, 1);
        holo_draw_rows(b.W.get(), rows.data(), n_rows, width, x, y, 0);
        halo_direct(b.W.get(), rows.data(), n_rows, width, x, y);
        ASSERT_EQ(a.buf, b.buf) << "case " << k << ": " << n_rows << "x" << width << " at " << x << "," << y;
    }
}

// The hologram's run blend: mixc cell by cell, each cell with its own colour
// and alpha, a negative alpha leaving the word; alphas past 255 and runs of
// every length and place.
TEST(FastPaths, HologramCellMixEqualsTheCellMixc) {
    Rng r{77};
    u32 a[64], b[64], c[64];
    i32 al[64];
    for (i32 k = 0; k < 20000; k++) {
        const i32 n = r.in(0, 40), at = r.in(0, 7);
        for (i32 i = 0; i < 64; i++) a[i] = b[i] = r.next();
        for (u32 &x : c) x = k % 3 == 0 ? r.next() : r.next() & 0xFFFFFFu;
        const i32 kind = r.in(0, 3);
        for (i32 &x : al)
            x = kind == 0 ? r.in(-1, 300) : (kind == 1 ? r.in(-2, 255) : (kind == 2 ? -1 : r.in(250, 255)));
        // In every third case the cell colours carry a top byte, which must be dropped as mixc
        // drops it. Kind 3 keeps alphas between 250 and 255, next to the full-store bound.
        holo_mix_cells(a + at, c, al, n);
        for (i32 i = 0; i < n; i++)
            if (al[i] >= 0) b[at + i] = mixc(b[at + i], c[i], al[i]);
        for (i32 i = 0; i < 64; i++) ASSERT_EQ(a[i], b[i]) << "case " << k << " word " << i;
    }
}

// A hologram row blended as a whole where it lies wholly on the canvas, and
// cell by cell where the canvas cuts it: the canvas's edge only takes pixels
// away. The same figures at the same rows on a wide canvas and on one whose
// right edge cuts them, at times inside and outside the glitch window.
TEST(FastPaths, HologramRowsSameWhetherCutOrWhole) {
    const char LETTERS[] = "....OOOOKKMDCHLYP";
    Rng r{4711};
    for (i32 k = 0; k < 1500; k++) {
        const i32 n_rows = r.in(1, 14), width = k % 9 == 0 ? r.in(30, 70) : r.in(1, 14);
        std::vector<std::string> text((size_t)n_rows);
        std::vector<const char *> rows((size_t)n_rows);
        for (i32 i = 0; i < n_rows; i++) {
            const i32 len = r.in(0, width + 3);
            for (i32 j = 0; j < len; j++) text[(size_t)i] += LETTERS[r.next() % (sizeof LETTERS - 1)];
            rows[(size_t)i] = text[(size_t)i].c_str();
        }
        const i32 wide = 100, cut = r.in(1, 40), h = 40;
        // Canvas a is always 100 wide, so figures placed near x lie wholly on it, while b's width
        // of 1 to 40 cuts them.
        DrawCanvas a(wide, h), b(cut, h);
        // Placing x up to two columns past b's width puts the figure across b's right edge, or
        // just beyond it.
        const i32 x = r.in(-4, cut + 2), y = r.in(-8, h + 2);
        // Every fifth case inside a glitch window (t mod 7.3 below 0.17).
        const f64 t = k % 5 == 0 ? 7.3 * r.in(0, 400) + 0.0001 * r.in(0, 1600) : (f64)r.in(0, 100000) / 37.0;
        a.W->t = b.W->t = t;
        a.W->cam_dy = b.W->cam_dy = r.in(-6, 6);
        scribble(a, (u32)k);
        // Canvas b starts with a copy of a's first cut columns, so both hold the same pixels where
        // they overlap.
        for (i32 yy = 0; yy < h; yy++)
            for (i32 xx = 0; xx < cut; xx++) b.buf[(size_t)yy * cut + xx] = a.buf[(size_t)yy * wide + xx];
        const i32 halo = k & 1;
        holo_draw_rows(a.W.get(), rows.data(), n_rows, width, x, y, halo);
        holo_draw_rows(b.W.get(), rows.data(), n_rows, width, x, y, halo);
        // Only the overlap is compared; a's pixels past column cut have no counterpart in b.
        for (i32 yy = 0; yy < h; yy++)
            for (i32 xx = 0; xx < cut; xx++)
                ASSERT_EQ(b.buf[(size_t)yy * cut + xx], a.buf[(size_t)yy * wide + xx])
                    << "case " << k << " at " << xx << "," << yy;
    }
}

// ---- The sun's ring and the star field ------------------------------------------

TEST(FastPaths, SkyBodyEqualsTheWholeSquare) {
    // Sizes include a single pixel, small odd ones and one taller than wide.
    const i32 sizes[][2] = {{320, 180}, {480, 270}, {60, 44}, {17, 9}, {1, 1}, {333, 401}};
    Rng r{5};
    for (const auto &s : sizes)
        for (i32 k = 0; k < 60; k++) {
            DrawCanvas a(s[0], s[1]), b(s[0], s[1]);
            // Body heights run from -0.3 to 1.3, fractions outside 0..1 on both sides.
            const f32 body_y = (f32)r.in(-300, 1300) / 1000.0f;
            const i32 dy = r.in(-s[1] / 2, s[1] / 2);
            for (DrawCanvas *cv : {&a, &b}) {
                cv->W->body_y = body_y;
                cv->W->body_kind = (k & 1) ? PL_BODY_MOON : PL_BODY_SUN;
                // The colour's low byte changes with each case, so a wrong channel in the ring
                // shows.
                cv->W->body_col = 0xF0E0A0u + (u32)k;
                cv->W->cam_dy = dy;
            }
            scribble(a, (u32)k), scribble(b, (u32)k);
            draw_sky_body(a.W.get());
            sky_reference::sky_body_direct(b.W.get());
            ASSERT_EQ(a.buf, b.buf) << s[0] << "x" << s[1] << " case " << k;
        }
}

TEST(FastPaths, StarFieldEqualsEveryCellHashed) {
    // Levels run from zero to above one.
    const f32 levels[] = {0.0f, 0.019f, 0.02f, 0.3f, 0.85f, 1.0f, 1.7f, 3.5f};
    // Huge positive and negative camera offsets send the field to far columns.
    const f64 cams[] = {0.0, 1234.5, -987654.25, 4.5e15, -4.5e15, 9.007199254740992e15};
    const i32 sizes[][2] = {{320, 180}, {480, 270}, {61, 40}};
    Rng r{11};
    i32 lit = 0;
    for (const auto &s : sizes)
        for (f32 lv : levels)
            for (f64 cam : cams) {
                DrawCanvas a(s[0], s[1]), b(s[0], s[1]);
                const i32 dy = r.in(-10, s[1]);
                const u32 seed = r.next();
                const f64 t = (f64)r.in(0, 1000000) / 13.0;
                for (DrawCanvas *cv : {&a, &b}) {
                    // The palette word holds the star level as the bit pattern of an f32.
                    cv->W->pal[PW_STARS] = std::bit_cast<u32>(lv);
                    cv->W->cam_x = cam;
                    cv->W->cam_dy = dy;
                    cv->W->seed = seed;
                    cv->W->t = t;
                }
                draw_stars(a.W.get());
                sky_reference::stars_direct(b.W.get());
                ASSERT_EQ(a.buf, b.buf) << s[0] << "x" << s[1] << " level " << lv << " cam " << cam << " dy " << dy;
                // Counts the cases where stars were actually drawn.
                lit += a.count_not(0) > 0;
            }
    // This guards against a pass where both sides draw nothing.
    EXPECT_GT(lit, 50);  // the cases do draw stars
}

// ---- Sprite outline and text --------------------------------------------------

char sprite_cell_direct(const pl_sprite *spr, i32 i, i32 j) {
    // Rows outside the sprite and negative columns read as transparent. Columns at or past a row's
    // terminator read as '.' through the walk, so no row width is assumed.
    if (i < 0 || i >= spr->rows || j < 0) return '.';
    const char *row = spr->r[i];
    for (i32 k = 0; k < j; k++)
        if (row[k] == 0) return '.';
    return row[j] == 0 ? '.' : row[j];
}

void outlined_direct(pl_world *W, const pl_sprite *spr, i32 x, i32 y, i32 mirror, i32 a) {
    if (spr->rows <= 0) return;
    auto op = [&](i32 i, i32 j) {
        const char ch = sprite_cell_direct(spr, i, j);
        // Dots, spaces and the terminator are all transparent; any other byte is opaque.
        return ch != '.' && ch != ' ' && ch != 0;
    };
    const i32 wd = sprite_w(spr);
    // A one-cell border around the sprite is visited, because the outline can sit there.
    for (i32 i = -1; i <= spr->rows; i++)
        for (i32 j = -1; j <= wd; j++) {
            if (op(i, j)) continue;
            // Only transparent cells with an opaque side neighbour take the outline; diagonal
            // contact does not count.
            if (!op(i, j - 1) && !op(i, j + 1) && !op(i - 1, j) && !op(i + 1, j)) continue;
            // Mirroring maps column j to x + wd - 1 - j, so the outline flips with the sprite.
            mix_px(W, mirror ? x + wd - 1 - j : x + j, y + i, PL_INK, a);
        }
    // The sprite is drawn after its outline, as blit_outlined must match.
    blit(W, spr, x, y, mirror);
}

TEST(FastPaths, SpriteOutlineEqualsTheRowWalk) {
    // Dots and spaces make up half the letters, so sprites have many transparent gaps.
    const char LETTERS[] = "..  ..ABCKOYy07";
    Rng r{77};
    DrawCanvas a(48, 40), b(48, 40);
    for (i32 k = 0; k < 500; k++) {
        // Every 40th case uses 65 to 80 rows, and every 29th case allows rows up to 80 wide.
        const i32 rows = k % 40 == 0 ? r.in(65, 80) : r.in(0, 12);
        const i32 maxw = k % 29 == 0 ? 80 : 14;
        std::vector<std::string> text((size_t)rows);
        std::vector<const char *> ptr((size_t)rows);
        for (i32 i = 0; i < rows; i++) {
            const i32 len = r.in(0, maxw);
            for (i32 j = 0; j < len; j++) text[(size_t)i] += LETTERS[r.next() % (sizeof LETTERS - 1)];
            ptr[(size_t)i] = text[(size_t)i].c_str();
        }
        // The sprite's row count and row pointers point into text and ptr, which live until the
        // end of the case.
        const pl_sprite spr{rows, ptr.data()};
        const i32 x = r.in(-20, 52), y = r.in(-20, 44), mirror = (i32)(r.next() & 1), al = r.in(0, 255);
        a.W->cam_dy = b.W->cam_dy = r.in(-5, 5);
        scribble(a, (u32)k), scribble(b, (u32)k);
        blit_outlined(a.W.get(), &spr, x, y, mirror, al);
        outlined_direct(b.W.get(), &spr, x, y, mirror, al);
        ASSERT_EQ(a.buf, b.buf) << "case " << k << ": " << rows << " rows at " << x << "," << y;
    }
}

// Every dot of the glyphs drawn, the canvas left to clip them.
void text_direct(pl_world *W, i32 x, i32 y, const char *s, i32 scale, u32 col, bool small) {
    // The pen moves 4 or 6 times the scale for every character, including skipped ones, so a space
    // or an unknown character leaves a gap. A scale of 0 draws empty squares, and -1 draws nothing
    // while moving the pen left.
    for (const char *p = s; *p; p++, x += (small ? 4 : 6) * scale) {
        if (small) {
            const uint8_t *g = nullptr;
            // The small font has only uppercase letters and digits.
            if (*p >= 'A' && *p <= 'Z') g = F35_L[*p - 'A'];
            else if (*p >= '0' && *p <= '9') g = F35_D[*p - '0'];
            if (!g) continue;
            for (i32 r = 0; r < 5; r++)
                for (i32 c = 0; c < 3; c++)
                    if (g[r] & (4 >> c)) R(W, x + c * scale, y + r * scale, scale, scale, col);
        } else {
            // The large font maps digits to 0 to 9, 'F' to 10, 'C' to 11 and '-' to 12; anything
            // else is skipped.
            i32 gi = -1;
            if (*p >= '0' && *p <= '9') gi = *p - '0';
            else if (*p == 'F') gi = 10;
            else if (*p == 'C') gi = 11;
            else if (*p == '-') gi = 12;
            if (gi < 0) continue;
            for (i32 r = 0; r < 7; r++)
                for (i32 c = 0; c < 5; c++)
                    if ((F57[gi][r] << c) & 0x10) R(W, x + c * scale, y + r * scale, scale, scale, col);
        }
    }
}

TEST(FastPaths, TextSkipsOnlyGlyphsThatMissTheCanvas) {
    const char *const texts[] = {"A0Z9", "12-C", "HELLO 42F", "-7C", "WX YZ 0189"};
    Rng r{3};
    DrawCanvas a(41, 23), b(41, 23);
    for (i32 k = 0; k < 4000; k++) {
        const char *s = texts[k % 5];
        // Positions reach far enough left that whole strings, and not just single glyphs, lie off
        // the canvas.
        const i32 scale = r.in(-1, 4), x = r.in(-70, 45), y = r.in(-35, 30);
        const bool small = (k & 1) != 0;
        a.W->cam_dy = b.W->cam_dy = r.in(-8, 8);
        a.fill(9), b.fill(9);
        if (small) text35(a.W.get(), x, y, s, scale, 0xFFFFFFu);
        else text57(a.W.get(), x, y, s, scale, 0xFFFFFFu);
        text_direct(b.W.get(), x, y, s, scale, 0xFFFFFFu, small);
        ASSERT_EQ(a.buf, b.buf) << s << " scale " << scale << " at " << x << "," << y;
    }
}

void blit_direct(pl_world *W, const pl_sprite *spr, i32 x, i32 y, i32 mirror, i32 first, i32 last) {
    if (spr->rows <= 0) return;
    // The width is only needed for mirroring.
    const i32 wd = mirror ? sprite_w(spr) : 0;
    for (i32 i = 0; i < spr->rows; i++) {
        const char *row = spr->r[i];
        // The scan stops at column last or at the row's terminator, whichever comes first. Columns
        // before first are skipped but still count for the mirrored position.
        for (i32 j = 0; j < last && row[j]; j++) {
            if (j < first || row[j] == '.' || row[j] == ' ') continue;
            pset(W, mirror ? x + wd - 1 - j : x + j, y + i, sp_col(row[j], 0));
        }
    }
}

TEST(FastPaths, BlitEqualsClippedPixelStoresForEveryByte) {
    Rng r{41};
    DrawCanvas a(30, 26), b(30, 26);
    for (i32 k = 0; k < 1500; k++) {
        const i32 rows = r.in(0, 12);
        std::vector<std::string> text((size_t)rows);
        std::vector<const char *> ptr((size_t)rows);
        for (i32 i = 0; i < rows; i++) {
            const i32 len = r.in(0, 16);
            for (i32 j = 0; j < len; j++) {
                // Any byte but the terminator, often a transparent one.
                const u32 v = r.next();
                // A quarter of the bytes are '.'; the rest are any byte from 1 to 255, including
                // spaces and bytes with the high bit set.
                text[(size_t)i] += (v & 3u) == 0 ? '.' : (char)(1 + (v >> 8) % 255u);
            }
            ptr[(size_t)i] = text[(size_t)i].c_str();
        }
        const pl_sprite spr{rows, ptr.data()};
        // Every 53rd case puts x about a billion columns away; rows of at most 16 keep every
        // mirrored column within i32.
        const i32 x = k % 53 == 0 ? r.in(-1000000000, 1000000000) : r.in(-18, 34), y = r.in(-14, 30);
        const i32 mirror = (i32)(r.next() & 1), first = r.in(-2, 12);
        a.W->cam_dy = b.W->cam_dy = r.in(-6, 6);
        a.fill(3), b.fill(3);
        if (k & 1) {
            blit(a.W.get(), &spr, x, y, mirror);
            blit_direct(b.W.get(), &spr, x, y, mirror, 0, INT32_MAX);
        } else {
            blit_cols(a.W.get(), &spr, x, y, mirror, first);
            // blit_cols is compared with columns from first (or 0 when first is negative) up to
            // column 10.
            blit_direct(b.W.get(), &spr, x, y, mirror, first < 0 ? 0 : first, 11);
        }
        ASSERT_EQ(a.buf, b.buf) << "case " << k;
    }
}

// ---- Filled ellipse --------------------------------------------------------------

// The ellipse as first written: every offset of the clipped square around
// the centre put to the single-precision test.
void ell_fill_direct(pl_world *W, i32 cx, i32 cy, u32 col, i32 y_end, f32 rx, f32 ry, f32 angle) {
    const f32 sn = std::sin(angle), cs = std::cos(angle);
    // NaN radii make m NaN; NaN and any m below -1 draw nothing.
    const f32 m = std::ceil(std::max(rx, ry));
    if (!(m >= -1.0f)) return;
    const int64_t sy0 = (int64_t)cy + W->cam_dy;
    // No pixel on the canvas lies farther than reach from the centre in either axis. Capping n at
    // reach keeps the loops short and avoids converting a huge radius such as 4e6 or 8e6 to an
    // integer.
    const int64_t reach = std::max(std::abs((int64_t)cx) + W->w, std::abs(sy0) + W->h);
    const int64_t n = m > (f32)reach ? reach : (int64_t)m;
    // sy0 is the centre's screen row. j is limited to screen rows 0 through h - 1 and to one step
    // past the rounded radius, so rim pixels that rounding admits are still tested. The columns
    // below are limited the same way, with no camera shift.
    const int64_t j0 = std::max<int64_t>(-n - 1, -sy0), j1 = std::min<int64_t>(n + 1, (int64_t)W->h - 1 - sy0);
    const int64_t k0 = std::max<int64_t>(-n - 1, -(int64_t)cx), k1 = std::min<int64_t>(n + 1, (int64_t)W->w - 1 - cx);
    for (int64_t j = j0; j <= j1; j++) {
        // World rows from y_end downward are cut; PL_NO_CUT is passed when no cut is wanted.
        if ((int64_t)cy + j >= y_end) break;
        for (int64_t k = k0; k <= k1; k++) {
            const f32 u = ((f32)k * cs + (f32)j * sn) / rx;
            const f32 v = ((f32)j * cs - (f32)k * sn) / ry;
            // Offsets are rotated by the angle and scaled by each radius, then tested against the
            // unit circle in single precision. With rx = ry = 2 and no rotation, offset (2, 0)
            // gives exactly 1 and is drawn, while (2, 1) gives 1.25 and is not.
            if (u * u + v * v <= 1.0f) pset(W, (i32)(cx + k), (i32)(cy + j), col);
        }
    }
}

// Radii on and beside whole and half numbers (where many pixels sit on the
// rim and rounding decides), slivers, tiny and huge ones, negative ones and
// ones without a number; angles whole, random and huge; centres across and
// far past every edge; cuts; odd and tiny canvases.
TEST(FastPaths, EllipseEqualsEveryOffsetTested) {
    Rng r{77};
    const i32 sizes[][2] = {{64, 48}, {1, 1}, {3, 7}, {97, 31}, {320, 180}};
    // The radius cases are: whole numbers, halves, one step below a whole, square roots, small
    // fractions, negative values, huge values, and NaN or 4e6.
    auto radius = [&r]() -> f32 {
        switch (r.in(0, 9)) {
        case 0: return (f32)r.in(0, 30);
        case 1: return (f32)r.in(0, 60) * 0.5f;
        case 2: return std::nextafter((f32)r.in(1, 30), 0.0f);
        case 3: return std::sqrt((f32)r.in(1, 900));
        case 4: return (f32)r.in(1, 1000) / 1000.0f;
        case 5: return (f32)r.in(-40, 0) * 0.75f;
        case 6: return (f32)r.in(1, 2000) * 1000.0f;
        case 7: return r.in(0, 3) == 0 ? NAN : 4.0e6f;
        default: return (f32)r.in(1, 4000) / 100.0f;
        }
    };
    for (i32 n = 0; n < 6000; n++) {
        const i32 *wh = sizes[n % 5];
        DrawCanvas a(wh[0], wh[1]), b(wh[0], wh[1]);
        a.fill(5), b.fill(5);
        a.W->cam_dy = b.W->cam_dy = r.in(-10, 10);
        const f32 rx = radius(), ry = radius();
        f32 angle = 0.0f;
        switch (r.in(0, 4)) {
        case 0: angle = 0.0f; break;
        case 1: angle = (f32)r.in(-8, 8) * 0.78539816f; break;
        case 2: angle = (f32)r.in(-1000000, 1000000) / 65536.0f; break;
        case 3: angle = (f32)r.in(-1000, 1000) * 1.0e5f; break;
        default: angle = (f32)r.in(-300, 300) / 100.0f; break;
        }
        // One centre in ten lies up to three million pixels away in each axis, far past every
        // edge.
        const i32 cx = r.in(0, 9) == 0 ? r.in(-3000000, 3000000) : r.in(-40, wh[0] + 40);
        const i32 cy = r.in(0, 9) == 0 ? r.in(-3000000, 3000000) : r.in(-40, wh[1] + 40);
        // A quarter of the cases cut the ellipse within 20 rows of its centre.
        const i32 y_end = r.in(0, 3) == 0 ? cy + r.in(-20, 20) : PL_NO_CUT;
        ell_fill(a.W.get(), cx, cy, 0xABCDEFu, y_end, rx, ry, angle);
        ell_fill_direct(b.W.get(), cx, cy, 0xABCDEFu, y_end, rx, ry, angle);
        ASSERT_EQ(a.buf, b.buf) << "case " << n << " centre " << cx << "," << cy << " radii " << rx << "," << ry
                                << " angle " << angle;
    }
}

}  // namespace
