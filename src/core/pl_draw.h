// Drawing kit shared by every painter: colour arithmetic, the clipped raster
// primitives, letter sprites and their blitters, the two bitmap fonts, the
// hero's figure with its hologram shader, and the theme palette.
//
// Coordinates are canvas columns and rows before the vertical offset: every
// primitive adds W->cam_dy to each row it touches and clips against W->w and
// W->h. Nothing here allocates, keeps state between calls or assumes a canvas
// of any minimum size (the jeep draws into a 60 x 44 scratch canvas).
#pragma once

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pl_core.h"

// ---- Colour arithmetic ----------------------------------------------------

constexpr u32 PL_INK = 0x1D1020u;  // the dark outline colour of sprites and figures

inline i32 pl_clamp255(i32 v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Per channel a + (int)((b - a)*t + 0.5) in single precision, truncated
// toward zero, clamped to 0..255. t is not clamped (it may extrapolate).
inline u32 lerpc(u32 a, u32 b, f32 t) {
    // Beyond -256 and 257 every channel that moves is already pinned at 0
    // or 255 and a still channel stays put, so holding t there changes no
    // result while keeping the product inside the integer cast's range. A
    // factor that is not a number leaves a.
    if (!(t >= -256.0f)) t = t < 0.0f ? -256.0f : 0.0f;
    else if (t > 257.0f) t = 257.0f;
    // The three channels written out: the same arithmetic as a loop over
    // them, without a variable shift per channel.
    auto ch = [t](u32 a8, u32 b8) {
        i32 ca = (i32)a8, cb = (i32)b8;
        return (u32)pl_clamp255(ca + (i32)((f32)(cb - ca) * t + 0.5f));
    };
    return (ch((a >> 16) & 255u, (b >> 16) & 255u) << 16) | (ch((a >> 8) & 255u, (b >> 8) & 255u) << 8) |
           ch(a & 255u, b & 255u);
}

// Per channel (int)(channel*k) in single precision, truncated, clamped.
inline u32 mulc(u32 c, f32 k) {
    // Below -1 and above 256 every lit channel is pinned at 0 or 255 and a
    // dark one stays 0, so holding k there changes no result while keeping
    // the product inside the integer cast's range. A factor that is not a
    // number leaves c.
    if (!(k >= -1.0f)) k = k < 0.0f ? -1.0f : 1.0f;
    else if (k > 256.0f) k = 256.0f;
    auto ch = [k](u32 c8) { return (u32)pl_clamp255((i32)((f32)(i32)c8 * k)); };
    return (ch((c >> 16) & 255u) << 16) | (ch((c >> 8) & 255u) << 8) | ch(c & 255u);
}

// The blend arithmetic without the store shortcut: per channel
// dst + (((c - dst)*a) >> 8), arithmetic shift, clamped. Outlines and the
// hologram use this form for every alpha.
inline u32 mixc(u32 dst, u32 c, i32 a) {
    auto ch = [a](u32 d8, u32 s8) {
        i32 d = (i32)d8, s = (i32)s8;
        return (u32)pl_clamp255(d + (((s - d) * a) >> 8));
    };
    return (ch((dst >> 16) & 255u, (c >> 16) & 255u) << 16) | (ch((dst >> 8) & 255u, (c >> 8) & 255u) << 8) |
           ch(dst & 255u, c & 255u);
}

// Mixes c into dst with alpha a (0..255); a >= 255 gives c exactly.
inline u32 blendc(u32 dst, u32 c, i32 a) { return a >= 255 ? c : mixc(dst, c, a); }

// 0.3 R + 0.59 G + 0.11 B in single precision.
inline f32 luma(u32 c) {
    return 0.3f * (f32)((c >> 16) & 255u) + 0.59f * (f32)((c >> 8) & 255u) + 0.11f * (f32)(c & 255u);
}

// Night factor 0..1 from the palette's middle sky colour, never below space_k.
f32 night_k(const pl_world *W);

// Standard 4x4 ordered-dither matrix, indexed [screen row & 3][column & 3];
// a blend fraction f takes the second colour when f > BAYER[y&3][x&3] / 16.
constexpr i32 BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// ---- Word fills ------------------------------------------------------------

// Stores c into the n words at p (nothing when n <= 0): sixteen bytes at a
// time where the machine allows, with an overlapping last store instead of a
// per-word tail. The caller has clipped the span.
inline void pl_fill_words(u32 *p, int64_t n, u32 c) {
#if defined(__SSE2__)
    if (n >= 4) {
        const __m128i v = _mm_set1_epi32((int)c);
        int64_t i = 0;
        for (; i + 8 <= n; i += 8) {
            _mm_storeu_si128((__m128i *)(p + i), v);
            _mm_storeu_si128((__m128i *)(p + i + 4), v);
        }
        if (i + 4 <= n) {
            _mm_storeu_si128((__m128i *)(p + i), v);
            i += 4;
        }
        if (i < n) _mm_storeu_si128((__m128i *)(p + n - 4), v);
        return;
    }
#endif
    for (int64_t i = 0; i < n; i++) p[i] = c;
}

// ---- Images kept between frames ----------------------------------------------

// While it lives, W's canvas is the w x h image px with no vertical offset,
// so painters draw into an image kept between frames with their usual
// calls; the canvas comes back when it goes out of scope.
struct pl_canvas_swap {
    pl_world *W;
    u32 *px;
    i32 w, h, cam_dy;
    pl_canvas_swap(pl_world *W_, u32 *image, i32 w_, i32 h_)
        : W(W_), px(W_->px), w(W_->w), h(W_->h), cam_dy(W_->cam_dy) {
        W->px = image;
        W->w = w_;
        W->h = h_;
        W->cam_dy = 0;
    }
    ~pl_canvas_swap() {
        W->px = px;
        W->w = w;
        W->h = h;
        W->cam_dy = cam_dy;
    }
    pl_canvas_swap(const pl_canvas_swap &) = delete;
    pl_canvas_swap &operator=(const pl_canvas_swap &) = delete;
};

// Each row of a w x rows image: its first cell and one past its last that
// do not hold key (a0 == a1 somewhere when the row is all key). A kept image
// marks the cells nothing painted with a key no colour uses.
inline void pl_key_rows(const u32 *px, i32 w, i32 rows, u32 key, i32 *a0, i32 *a1) {
    for (i32 r = 0; r < rows; r++) {
        const u32 *row = px + (int64_t)r * w;
        i32 a = 0, b = w;
        while (a < w && row[a] == key) a++;
        while (b > a && row[b - 1] == key) b--;
        a0[r] = a;
        a1[r] = b;
    }
}

// n cells of src over d, a cell holding key leaving what d holds.
inline void pl_copy_keyed(const u32 *src, u32 *d, int64_t n, u32 key) {
    int64_t i = 0;
#if defined(__SSE2__)
    const __m128i k = _mm_set1_epi32((int)key);
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128((const __m128i *)(src + i));
        const __m128i o = _mm_loadu_si128((const __m128i *)(d + i));
        const __m128i keep = _mm_cmpeq_epi32(v, k);
        _mm_storeu_si128((__m128i *)(d + i), _mm_or_si128(_mm_and_si128(keep, o), _mm_andnot_si128(keep, v)));
    }
#endif
    for (; i < n; i++)
        if (src[i] != key) d[i] = src[i];
}

// ---- Clipped pixel access --------------------------------------------------

// Index of pixel (x, y + cam_dy), or -1 when it lies off the canvas.
inline int64_t pl_px_index(const pl_world *W, i32 x, i32 y) {
    int64_t sy = (int64_t)y + W->cam_dy;
    if ((uint64_t)(int64_t)x >= (uint64_t)(int64_t)W->w || (uint64_t)sy >= (uint64_t)(int64_t)W->h) return -1;
    return sy * W->w + x;
}

// Stores c at (x, y + cam_dy) when that lies on the canvas.
inline void pset(pl_world *W, i32 x, i32 y, u32 c) {
    int64_t i = pl_px_index(W, x, y);
    if (i >= 0) W->px[i] = c;
}

// Reads the pixel at (x, y + cam_dy); 0 off the canvas.
inline u32 pget(const pl_world *W, i32 x, i32 y) {
    int64_t i = pl_px_index(W, x, y);
    return i >= 0 ? W->px[i] : 0u;
}

// Pixel form of blendc: blends c into the clipped pixel with alpha a;
// a >= 255 stores c without reading.
inline void blend_px(pl_world *W, i32 x, i32 y, u32 c, i32 a) {
    int64_t i = pl_px_index(W, x, y);
    if (i >= 0) W->px[i] = a >= 255 ? c : mixc(W->px[i], c, a);
}

// Pixel form of mixc: the blend arithmetic for every alpha, no store shortcut.
inline void mix_px(pl_world *W, i32 x, i32 y, u32 c, i32 a) {
    int64_t i = pl_px_index(W, x, y);
    if (i >= 0) W->px[i] = mixc(W->px[i], c, a);
}

// ---- Raster primitives -----------------------------------------------------

// Stores c into rows runs of n words, each stride words after the last,
// from p on; the caller has clipped the block.
void pl_fill_block(u32 *p, int64_t n, int64_t rows, int64_t stride, u32 c);

// Fills columns x..x+w-1, rows y+cam_dy..y+cam_dy+h-1, clamped to the canvas.
// Inline so that the many small rectangles cost only their clipping and
// their stores; wide ones go to the block fill.
inline void R(pl_world *W, i32 x, i32 y, i32 w, i32 h, u32 col) {
    const int64_t cw = W->w;
    int64_t x0 = x, x1 = (int64_t)x + w;
    int64_t y0 = (int64_t)y + W->cam_dy, y1 = y0 + h;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > cw) x1 = cw;
    if (y1 > W->h) y1 = W->h;
    if (x1 <= x0 || y1 <= y0) return;
    u32 *row = W->px + y0 * cw + x0;
    const int64_t n = x1 - x0;
    if (n > 3) {
        pl_fill_block(row, n, y1 - y0, cw, col);
        return;
    }
    for (int64_t yy = y0; yy < y1; yy++, row += cw)
        for (int64_t i = 0; i < n; i++) row[i] = col;
}

// mixc(p[i], c, a) into each of the n words at p, four at a time where the
// machine allows; exactly the per-pixel result.
void mix_span(u32 *p, i32 n, u32 c, i32 a);
// mix_span over the words i < n of p whose limit lim[i] lies below row y
// (y < lim[i]); the others are left as they are.
void mix_above(u32 *p, const i32 *lim, i32 y, i32 n, u32 c, i32 a);
// blendc(p[i], c, a[i]) into each of the n words at p whose a[i] >= 0 (the
// others are left as they are), four at a time where the machine allows.
void blend_alphas(u32 *p, const i32 *a, i32 n, u32 c);
// blend_alphas along row y + cam_dy from column x0 on, clipped to the canvas:
// what blend_px(W, x0 + k, y, c, a[k]) gives for every k < n with a[k] >= 0.
void blend_run(pl_world *W, i32 x0, i32 y, const i32 *a, i32 n, u32 c);

// ell_fill's y_end when the ellipse is not cut.
constexpr i32 PL_NO_CUT = INT32_MAX;

// Filled ellipse centred on (cx, cy), semi-axes rx (along angle) and ry,
// rotated clockwise on screen by angle (radians); rows at or below y_end are
// left out.
void ell_fill(pl_world *W, i32 cx, i32 cy, u32 col, i32 y_end, f32 rx, f32 ry, f32 angle);

// Disc of radius r lit from the upper left with a dithered shadow side and
// optional horizontal stripes of period rows (none when period <= 0).
// r == 0 draws the centre pixel in base; r < 0 draws nothing.
void shaded_ball(pl_world *W, i32 cx, i32 cy, i32 r, u32 light, u32 base, u32 dark, u32 stripe, i32 period);

// Sky colour at a height alt (pixels) above the ground row; fades into
// near-black space above the top of the unpanned screen.
u32 sky_at_alt(const pl_world *W, f32 alt);

constexpr u32 PL_SPACE_COL = 0x04061Au;

// ---- Sprites ---------------------------------------------------------------

// A letter sprite: one character per pixel, "." and " " transparent.
struct pl_sprite {
    i32 rows;
    const char *const *r;
};

// Declares a sprite NAME with its rows NAME_r in the current file:
//   PL_SPRITE(IC_SUN, "..Y..", ".YYY.", "..Y..")
#define PL_SPRITE(NAME, ...)                                                 \
    static constexpr const char *const NAME##_r[] = {__VA_ARGS__};           \
    static constexpr pl_sprite NAME = {(i32)(sizeof(NAME##_r) / sizeof(NAME##_r[0])), NAME##_r}

// Width of the widest row.
i32 sprite_w(const pl_sprite *spr);

extern const u32 SP_PAL[74];      // "0".."y", indexed by ch - '0'
extern const u32 SP_PAL_ALT[13];  // "C".."O", indexed by ch - 'C'; the solid hero's six letters

// Colour of a sprite letter; alt != 0 takes the solid hero's colours for
// C, D, H, L, M, O. Letters outside "0".."y" give 0 (black, still drawn).
u32 sp_col(char ch, i32 alt);

// Cosine and sine of k*45 degrees.
constexpr f32 RCOS[8] = {1.0f, 0.70710677f, 0.0f, -0.70710677f, -1.0f, -0.70710677f, 0.0f, 0.70710677f};
constexpr f32 RSIN[8] = {0.0f, 0.70710677f, 1.0f, 0.70710677f, 0.0f, -0.70710677f, -1.0f, -0.70710677f};

// Stores the sprite's opaque pixels at (x + j, y + i); mirrored about the
// widest row (x + W - 1 - j) when mirror != 0.
void blit(pl_world *W, const pl_sprite *spr, i32 x, i32 y, i32 mirror);
// Blends a one-pixel outline toward PL_INK with alpha a, then blits.
void blit_outlined(pl_world *W, const pl_sprite *spr, i32 x, i32 y, i32 mirror, i32 a);
// Blits only the columns first <= j < min(row length, 11), at their places.
void blit_cols(pl_world *W, const pl_sprite *spr, i32 x, i32 y, i32 mirror, i32 first);
// Draws the sprite as the part at (ox, oy) of an fw x fh frame rotated by
// dir*45 degrees (clockwise on screen) about the frame point (px, py),
// which lands on canvas pixel (dx, dy).
void blit_rot(pl_world *W, const pl_sprite *spr, i32 ox, i32 oy, i32 fw, i32 fh, f32 px, f32 py, i32 dx, i32 dy,
              i32 dir);

// ---- Bitmap fonts ----------------------------------------------------------

extern const uint8_t F35_L[26][5];  // "A".."Z", bit 2 = left column
extern const uint8_t F35_D[10][5];  // "0".."9"
extern const uint8_t F57[13][7];    // "0".."9", "F", "C", "-"; bit 4 = left column

// Widths by the measuring rule (the gap after the last glyph not counted).
i32 text35_w(const char *s, i32 scale);  // (4n - 1)*scale, 0 for ""
i32 text57_w(const char *s, i32 scale);  // (6n - 1)*scale, 0 for ""

// 3x5 text, each dot a scale x scale block; other bytes only advance 4*scale.
// Returns the width by the measuring rule.
i32 text35(pl_world *W, i32 x, i32 y, const char *s, i32 scale, u32 col);
// 5x7 text; other bytes only advance 6*scale. With draw == 0 nothing is
// drawn (W may be null) and only the width is returned.
i32 text57(pl_world *W, i32 x, i32 y, const char *s, i32 scale, u32 col, i32 draw = 1);

// ---- Hero figure and hologram ----------------------------------------------

enum pl_legs : i32 {
    PL_LEGS_STAND = 0,
    PL_LEGS_STEP_A = 1,
    PL_LEGS_STEP_B = 2,
    PL_LEGS_SPREAD = 3,
    PL_LEGS_HIDDEN = 4,
};

// Fills rows[0..11] with the figure's 12 rows (12 letters each, constant
// strings) for a leg pose (unknown values stand) and blink state.
void glim_rows(const char *rows[12], i32 legs, i32 blink);

// The hero's 12 x 12 figure with its top-left cell at (x, y): the hologram
// with halo when solid == 0, else the solid blue form with a dark outline.
void draw_glim(pl_world *W, i32 x, i32 y, i32 legs, i32 blink, i32 solid);

// Hologram shader over n_rows rows of width letter cells, top-left at (x, y);
// halo != 0 adds the dark outline and the rainbow glow. Reads W->t only.
void holo_draw_rows(pl_world *W, const char *const *rows, i32 n_rows, i32 width, i32 x, i32 y, i32 halo);

// HSV (hue taken modulo 1) to 0x00RRGGBB, each channel (int)(v*255 + 0.5).
u32 holo_hsv(f32 h, f32 s, f32 v);
// The shader's global intensity at time t (flicker times the two pulses).
f32 holo_intensity(f32 t);

// Faces seen through windows, drawn with holo_draw_rows and no halo.
namespace holo_face {
inline constexpr const char *F[5] = {".OOOOOO.", "OOKOOKOO", "OOKOOKOO", "OOOMMOOO", ".OOOOOO."};
}
namespace holo_window {
inline constexpr const char *F[4] = {"OOOOOOO", "OOKOOKO", "OOOOOOO", "DDDMMDD"};
inline constexpr const char *FB[4] = {"OOOOOOO", "OKKOKKO", "OOOOOOO", "DDDDDDD"};
}

// ---- Theme palette ---------------------------------------------------------

enum { PL_NTHEMES = 9 };

// Word indices of the 34-word palette (W->pal and each PALS row).
enum pl_pal_word : i32 {
    PW_SKY_TOP = 0, PW_SKY_MID = 1, PW_SKY_LOW = 2, PW_BODY_COL = 3, PW_BODY_KIND = 4, PW_BODY_Y = 5,
    PW_STARS = 6, PW_CLOUD = 7, PW_CLOUD_LOW = 8, PW_BG0 = 9, PW_BG1 = 10, PW_BG2 = 11, PW_SNOW = 12,
    PW_MOUNT = 13, PW_SNOW_K = 14, PW_GRASS0 = 15, PW_GRASS1 = 16, PW_GRASS2 = 17, PW_GRASS3 = 18,
    PW_GRASS_HI = 19, PW_DIRT0 = 20, PW_DIRT1 = 21, PW_DIRT2 = 22, PW_LEAF0 = 23, PW_LEAF1 = 24,
    PW_TRUNK = 25, PW_ACC0 = 26, PW_ACC1 = 27, PW_WATER0 = 28, PW_WATER1 = 29, PW_DECO_A = 30,
    PW_DECO_B = 31, PW_PROPS = 32, PW_AMBIENT = 33,
};

// The nine theme palettes (row = pl_theme); f32 words are stored as bits.
extern const u32 PALS[PL_NTHEMES][PL_PAL_WORDS];
extern const i32 PAL_ORDER[PL_NTHEMES];
extern const f32 SEA_SUS[PL_NTHEMES];

// Reading a word of a palette row by its kind.
inline u32 pal_word_c(const u32 *row, i32 k) { return row[k]; }
inline f32 pal_word_f(const u32 *row, i32 k) { return std::bit_cast<f32>(row[k]); }
inline i32 pal_word_i(const u32 *row, i32 k) { return (i32)row[k]; }

// The active palette's words by name.
inline u32 pal_sky_top(const pl_world *W) { return W->pal[PW_SKY_TOP]; }
inline u32 pal_sky_mid(const pl_world *W) { return W->pal[PW_SKY_MID]; }
inline u32 pal_sky_low(const pl_world *W) { return W->pal[PW_SKY_LOW]; }
inline u32 pal_body_col(const pl_world *W) { return W->pal[PW_BODY_COL]; }
inline i32 pal_body_kind(const pl_world *W) { return (i32)W->pal[PW_BODY_KIND]; }
inline f32 pal_body_y(const pl_world *W) { return std::bit_cast<f32>(W->pal[PW_BODY_Y]); }
inline f32 pal_stars(const pl_world *W) { return std::bit_cast<f32>(W->pal[PW_STARS]); }
inline u32 pal_cloud(const pl_world *W) { return W->pal[PW_CLOUD]; }
inline u32 pal_cloud_low(const pl_world *W) { return W->pal[PW_CLOUD_LOW]; }
inline u32 pal_bg0(const pl_world *W) { return W->pal[PW_BG0]; }
inline u32 pal_bg1(const pl_world *W) { return W->pal[PW_BG1]; }
inline u32 pal_bg2(const pl_world *W) { return W->pal[PW_BG2]; }
inline u32 pal_snow(const pl_world *W) { return W->pal[PW_SNOW]; }
inline f32 pal_mount(const pl_world *W) { return std::bit_cast<f32>(W->pal[PW_MOUNT]); }
inline f32 pal_snow_k(const pl_world *W) { return std::bit_cast<f32>(W->pal[PW_SNOW_K]); }
inline u32 pal_grass0(const pl_world *W) { return W->pal[PW_GRASS0]; }
inline u32 pal_grass1(const pl_world *W) { return W->pal[PW_GRASS1]; }
inline u32 pal_grass2(const pl_world *W) { return W->pal[PW_GRASS2]; }
inline u32 pal_grass3(const pl_world *W) { return W->pal[PW_GRASS3]; }
inline u32 pal_grass_hi(const pl_world *W) { return W->pal[PW_GRASS_HI]; }
inline u32 pal_dirt0(const pl_world *W) { return W->pal[PW_DIRT0]; }
inline u32 pal_dirt1(const pl_world *W) { return W->pal[PW_DIRT1]; }
inline u32 pal_dirt2(const pl_world *W) { return W->pal[PW_DIRT2]; }
inline u32 pal_leaf0(const pl_world *W) { return W->pal[PW_LEAF0]; }
inline u32 pal_leaf1(const pl_world *W) { return W->pal[PW_LEAF1]; }
inline u32 pal_trunk(const pl_world *W) { return W->pal[PW_TRUNK]; }
inline u32 pal_acc0(const pl_world *W) { return W->pal[PW_ACC0]; }
inline u32 pal_acc1(const pl_world *W) { return W->pal[PW_ACC1]; }
inline u32 pal_water0(const pl_world *W) { return W->pal[PW_WATER0]; }
inline u32 pal_water1(const pl_world *W) { return W->pal[PW_WATER1]; }
inline i32 pal_deco_a(const pl_world *W) { return (i32)W->pal[PW_DECO_A]; }
inline i32 pal_deco_b(const pl_world *W) { return (i32)W->pal[PW_DECO_B]; }
inline i32 pal_props(const pl_world *W) { return (i32)W->pal[PW_PROPS]; }
inline i32 pal_ambient(const pl_world *W) { return (i32)W->pal[PW_AMBIENT]; }

// Season style of segment j (walks the cached segment chain in W->seg_c,
// W->seg_c_style; restarts from seg0 only for a segment below the cache).
i32 season_style(pl_world *W, i32 j);

// update_palette(W) is declared in pl_core.h.
