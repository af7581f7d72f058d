// The frame's context (see frame_ctx.h): its store and the painters'
// reading side. The compositor fills the store (compositor/cover.cpp).
#include "frame_ctx.h"

// The one store for the process; each reader below returns nullptr unless the store is valid and
// owned by the asking world.
pl_frame_ctx FRAME_CTX;

const pl_ridge *frame_ridge(const pl_world *W, i32 layer) {
    // Only skyline layers 0, 1 and 2 exist, matching ridge[3].
    if (layer < 0 || layer > 2) return nullptr;
    if (FRAME_CTX.owner.load(std::memory_order_relaxed) != W || !FRAME_CTX.valid) return nullptr;
    return &FRAME_CTX.ridge[layer];
}

const i32 *frame_ground_h(const pl_world *W, i32 wx0) {
    // The heights answer only for the start column they were filled for; any other wx0 gets
    // nullptr.
    if (FRAME_CTX.owner.load(std::memory_order_relaxed) != W || !FRAME_CTX.valid || FRAME_CTX.gh_wx0 != wx0)
        return nullptr;
    return FRAME_CTX.gh;
}

const pl_boards *frame_boards(const pl_world *W) {
    if (FRAME_CTX.owner.load(std::memory_order_relaxed) != W || !FRAME_CTX.valid) return nullptr;
    return &FRAME_CTX.boards;
}

const pl_cover *frame_cover(const pl_world *W, i32 stage) {
    // An out-of-range stage gets nullptr, which cover_clip treats as nothing covered.
    if (stage < 0 || stage >= COVER_STAGES) return nullptr;
    if (FRAME_CTX.owner.load(std::memory_order_relaxed) != W || !FRAME_CTX.valid) return nullptr;
    return &FRAME_CTX.cv[stage];
}
