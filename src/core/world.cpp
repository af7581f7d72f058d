// The world's lifecycle: creation with its seeded initial state, resizing,
// destruction, pixel access and the preference and weather inputs.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pl_core.h"
#include "pl_tick.h"

namespace {

constexpr i32 PL_MIN_SIDE = 64;
// Painters index the buffer with 32-bit rows and columns; sides are capped
// so that w*h and every row offset stay far inside that range.
constexpr i32 PL_MAX_SIDE = 16384;

i32 clamp_side(i32 v) {
    if (v < PL_MIN_SIDE) return PL_MIN_SIDE;
    if (v > PL_MAX_SIDE) return PL_MAX_SIDE;
    return v;
}

// The canvas, zeroed, its first pixel on a 64-byte boundary (a cache line):
// the rows of a canvas whose width is a multiple of sixteen then start on
// one too, so that the painters' runs of four, eight or sixteen pixels from
// a row's start do not straddle two lines. The block comes from calloc
// (which leaves large ones to fresh zero pages) with room to move the
// canvas up to the boundary; the block's own address is kept in the word
// just before the canvas, for free_pixels.
constexpr uintptr_t PX_ALIGN = 64;
static_assert(alignof(std::max_align_t) >= sizeof(void *));
u32 *alloc_pixels(i32 w, i32 h) {
    void *const raw = std::calloc((size_t)w * (size_t)h * sizeof(u32) + PX_ALIGN, 1);
    if (!raw) return nullptr;
    // calloc's blocks are aligned for any object, so the gap is at least
    // alignof(max_align_t) >= sizeof(void *) bytes.
    const uintptr_t at = ((uintptr_t)raw + PX_ALIGN) & ~(PX_ALIGN - 1);
    std::memcpy((void *)(at - sizeof(void *)), &raw, sizeof raw);
    return (u32 *)at;
}

void free_pixels(u32 *px) {
    if (!px) return;
    void *raw;
    std::memcpy(&raw, (const char *)px - sizeof raw, sizeof raw);
    std::free(raw);
}

i32 ground_row(i32 h) { return (i32)(0.76f * (f32)h); }
i32 hero_column(i32 w) { return (i32)(0.3f * (f32)w); }

// The row the hero stands on at column X after a resize: the terrain, the
// deck of a pier, or the water surface while a lake ride is under way (the
// rows the tick's ground following settles on).
i32 surface_row(const pl_world *W, i32 X) {
    i32 g = W->ground_y - ground_h(W, X);
    const f64 x = W->hero_x;
    if (W->lake_on && W->pier > 0 &&
        ((x >= W->lake_x0 - 12.0 && x <= W->lake_x0 + (f64)W->pier) ||
         (x >= W->lake_x1 - (f64)W->pier && x <= W->lake_x1 + 12.0)))
        g = std::min(g, W->ground_y - 3);
    if ((W->mode == PL_MODE_SUB || W->mode == PL_MODE_BOAT || W->mode == PL_MODE_SWIM) && W->mstate > 0)
        g = W->ground_y;
    return g;
}

}  // namespace

i32 pl_pick_scale(i32 pixel_w, i32 pixel_h) {
    (void)pixel_w;
    i32 s = (i32)std::floor((f64)pixel_h / 192.0 + 0.5);
    return s < 2 ? 1 : s;
}

pl_world *pl_create(i32 w, i32 h, u32 s) {
    pl_world *W = (pl_world *)std::calloc(1, sizeof(pl_world));
    if (!W) return nullptr;

    // 1. Canvas.
    w = clamp_side(w);
    h = clamp_side(h);
    W->px = alloc_pixels(w, h);
    if (!W->px) {
        std::free(W);
        return nullptr;
    }
    W->w = w;
    W->h = h;

    // 2-3. Seed and the random state (from the argument, not from the seed).
    W->seed = lowbias32(s ^ 0xC0FFEEu) | 1u;
    u32 r0 = lowbias32(s * PL_G + 0x4Du) | 1u;

    // 4. Ground row and hero column.
    W->ground_y = ground_row(h);
    W->hero_sx = hero_column(w);

    // 5-6. Theme-cycle offset and starting position.
    const u32 mix = W->seed * PL_G;
    W->pal_off = (f64)hash01(mix, 1) * 1800.0 * 9.0;
    W->hero_x = (f64)(lowbias32(W->seed + 5u) % 400000u + 40000u);

    // 7. No mode, boat or vehicle before the first.
    W->last_mode = -1;
    W->prev_mode = -1;
    W->boat_last = -1;
    W->veh_last = -1;

    // 8. First mode and first rest.
    W->rng = r0;
    W->t_next = 7.0f + 4.0f * rng01(W);
    W->t_to_rest = 5.0f + 5.0f * rng01(W);

    // 9.
    W->t_blink = 2.0f;
    W->speed = 30.0f;

    // 10. Feet on the plain terrain.
    W->ground_at_hero = (f32)(W->ground_y - ground_h(W, (i32)W->hero_x));
    W->hero_y = W->ground_at_hero;

    // 11. First guest.
    W->t_guest = 5.0f + 4.0f * rng01(W);

    // 12-13.
    W->fahr = 1;
    W->cam_x = W->hero_x - (f64)W->hero_sx;

    // 14. Empty tunnel ring.
    for (i32 k = 0; k < PL_TUN_SLOTS; ++k) W->tun_x[k] = 0x80000001u;

    // 15. Season segments.
    W->seg_off = (f64)hash01(mix, 9) * 3200.0 * 16.0;
    W->seg0 = (i32)std::floor((W->seg_off + W->hero_x) / 3200.0);
    W->seg0_style = (i32)(lowbias32(mix ^ 0x566A90EBu) & 3u);
    W->seg_c = W->seg0;
    W->seg_c_style = W->seg0_style;

    // 16. Calendar (the first step copies it again and derives the holiday).
    pl_copy_calendar(W);

    // 17. Palette, themes, sky body and season weights.
    update_palette(W);
    return W;
}

void pl_destroy(pl_world *W) {
    if (!W) return;
    free_pixels(W->px);
    std::free(W);
}

void pl_resize(pl_world *W, i32 w, i32 h) {
    if (!W) return;
    w = clamp_side(w);
    h = clamp_side(h);
    if (w == W->w && h == W->h) return;
    u32 *npx = alloc_pixels(w, h);
    if (!npx) return;
    free_pixels(W->px);
    W->px = npx;
    W->w = w;
    W->h = h;
    W->ground_y = ground_row(h);
    W->hero_sx = hero_column(w);
    const f64 fx = std::floor(W->hero_x);
    W->ground_at_hero = (f32)surface_row(W, (i32)(int64_t)fx);
    W->hero_y = W->ground_at_hero - W->alt;
    W->cam_x = fx - (f64)W->hero_sx;
    std::memset(W->guests, 0, sizeof(W->guests));
}

// A null world has no pixels and no size.
u32 *pl_pixels(pl_world *W) { return W ? W->px : nullptr; }
i32 pl_width(const pl_world *W) { return W ? W->w : 0; }
i32 pl_height(const pl_world *W) { return W ? W->h : 0; }

void pl_set_prefs(pl_world *W, i32 clock24, i32 fahrenheit) {
    if (!W) return;
    W->clock24 = clock24 != 0;
    W->fahr = fahrenheit != 0;
}

void pl_set_weather(pl_world *W, i32 valid, i32 code, i32 is_day, f32 temp_c) {
    if (!W) return;
    W->wx_valid = valid != 0;
    W->wx_code = code;
    W->wx_day = is_day != 0;
    W->wx_temp = temp_c;
}
