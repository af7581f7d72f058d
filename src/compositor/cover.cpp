// The frame cover (see cover.h). The terrain paints every column from its
// grass row to the canvas bottom, so its top row is the cover of every layer
// painted before it; layers that fill opaque runs joined to that one lower
// the cover of the layers behind them.
#include "cover.h"

#include <algorithm>
#include <atomic>

#include "core/pl_core.h"

namespace {

constexpr i32 COVER_MAX_W = 16384;

struct cover_store {
    std::atomic<const pl_world *> owner{nullptr};
    bool valid = false;
    pl_cover cv[COVER_STAGES];
    i32 row[COVER_STAGES][COVER_MAX_W];
    // The skylines' ridges of the frame, and the rows their fills start on.
    pl_ridge ridge[3];
    i32 ht[3][COVER_MAX_W];
};

cover_store COV;

void stage_bounds(pl_cover *c) {
    i32 lo = INT32_MAX, hi = INT32_MIN;
    for (i32 x = 0; x < c->n; ++x) {
        lo = std::min(lo, c->row[x]);
        hi = std::max(hi, c->row[x]);
    }
    c->lo = lo;
    c->hi = hi;
}

// The fill of a skyline layer with ridge heights ht paints canvas rows
// gy - ht[x] + cam_dy down to min(gy + cam_dy, h) - 1 of every column x,
// opaquely. Down to the cover of its own stage that run is its own; it
// joins that cover only where it reaches it, and then covers every stage
// painted before it. The three skylines, nearest first, in one pass over
// the columns (cover_lower's rule, once per layer).
void lower_by_ridges(const pl_world *W, const i32 *const ht[3]) {
    const i64 gy = W->ground_y, dy = W->cam_dy, h = W->h;
    const i64 ylim = std::min(gy + dy, h);
    const i32 *ground = COV.row[COVER_GROUND];
    i32 *near = COV.row[COVER_NEAR], *far = COV.row[COVER_FAR], *sky = COV.row[COVER_SKY];
    const i32 *h2 = ht[2], *h1 = ht[1], *h0 = ht[0];
    for (i32 x = 0; x < W->w; ++x) {
        i32 c = ground[x];
        const i32 t2 = (i32)std::clamp<i64>(gy - h2[x] + dy, 0, h);
        if (ylim >= c && t2 < c) c = t2;
        near[x] = c;
        const i32 t1 = (i32)std::clamp<i64>(gy - h1[x] + dy, 0, h);
        if (ylim >= c && t1 < c) c = t1;
        far[x] = c;
        const i32 t0 = (i32)std::clamp<i64>(gy - h0[x] + dy, 0, h);
        if (ylim >= c && t0 < c) c = t0;
        sky[x] = c;
    }
    for (i32 s = 0; s < COVER_GROUND; ++s) stage_bounds(&COV.cv[s]);
}

}  // namespace

const pl_ridge *frame_ridge(const pl_world *W, i32 layer) {
    if (layer < 0 || layer > 2) return nullptr;
    if (COV.owner.load(std::memory_order_relaxed) != W || !COV.valid) return nullptr;
    return &COV.ridge[layer];
}

const pl_cover *frame_cover(const pl_world *W, i32 stage) {
    if (stage < 0 || stage >= COVER_STAGES) return nullptr;
    if (COV.owner.load(std::memory_order_relaxed) != W || !COV.valid) return nullptr;
    return &COV.cv[stage];
}

void cover_frame_begin(pl_world *W) {
    const pl_world *none = nullptr;
    if (!W || W->w < 1 || W->w > COVER_MAX_W || W->h < 1) return;
    if (!COV.owner.compare_exchange_strong(none, W, std::memory_order_acquire)) return;
    // Canvas row of each column's grass: the same sum the terrain works with.
    const i32 wx0 = (i32)wcol(W->cam_x);
    i32 *r0 = COV.row[COVER_GROUND];
    for (i32 x = 0; x < W->w; ++x) {
        const i64 top = (i64)W->ground_y - ground_h(W, (i32)((u32)wx0 + (u32)x)) + W->cam_dy;
        r0[x] = (i32)std::clamp<i64>(top, 0, W->h);
    }
    for (i32 s = 0; s < COVER_STAGES; ++s) {
        if (s != COVER_GROUND) std::copy(r0, r0 + W->w, COV.row[s]);
        COV.cv[s].n = W->w;
        COV.cv[s].row = COV.row[s];
        stage_bounds(&COV.cv[s]);
    }
    COV.valid = true;
    // The skylines' fills cover the stages painted before them.
    i32 *const ht[3] = {COV.ht[0], COV.ht[1], COV.ht[2]};
    bg_frame_ridges(W, ht, COV.ridge);
    lower_by_ridges(W, ht);
}

void cover_frame_end(pl_world *W) {
    const pl_world *mine = W;
    if (COV.owner.load(std::memory_order_relaxed) != W) return;
    COV.valid = false;
    COV.owner.compare_exchange_strong(mine, nullptr, std::memory_order_release);
}

void cover_lower(const pl_world *W, i32 before_stage, const i32 *top, i32 n) {
    if (COV.owner.load(std::memory_order_relaxed) != W || !COV.valid || !top) return;
    if (before_stage <= 0 || before_stage >= COVER_STAGES) return;
    n = std::min(n, COV.cv[0].n);
    const i32 *own = COV.row[before_stage];
    for (i32 x = 0; x < n; ++x) {
        // Only a run that reaches the cover below it joins it.
        const i32 t = std::max(top[x], 0);
        if (t >= own[x]) continue;
        for (i32 s = 0; s < before_stage; ++s)
            if (t < COV.row[s][x]) COV.row[s][x] = t;
    }
    for (i32 s = 0; s < before_stage; ++s) stage_bounds(&COV.cv[s]);
}
