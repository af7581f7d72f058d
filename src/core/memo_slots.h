// Small memories of pictures kept between frames, shared by every renderer:
// a few slots, each behind its own try-lock, the stalest replaced first.
#pragma once

#include <atomic>
#include <cstddef>

#include "pl_core.h"

// A slot type has `std::atomic<bool> busy`, `bool valid` and `u32 used`.
// Takes for the caller a slot of `slots` (given back with busy = false):
// the valid one that `match` accepts, with *hit set; or else, *hit clear,
// the emptiest or stalest slot free now, marked invalid, for the caller to
// fill, stamp `used` with *now and mark valid. Returns nullptr when another
// renderer holds every slot.
template <class Slot, size_t N, class Match>
Slot *memo_take(Slot (&slots)[N], std::atomic<u32> &tick, Match match, bool *hit, u32 *now) {
    *now = tick.fetch_add(1, std::memory_order_relaxed) + 1;
    *hit = false;
    Slot *victim = nullptr;
    for (Slot &m : slots) {
        if (m.busy.exchange(true, std::memory_order_acquire)) continue;
        if (m.valid && match(m)) {
            if (victim) victim->busy.store(false, std::memory_order_release);
            m.used = *now;
            *hit = true;
            return &m;
        }
        // Keep the emptiest or stalest slot seen so far.
        const bool better = !victim || (victim->valid && (!m.valid || *now - m.used > *now - victim->used));
        if (better) {
            if (victim) victim->busy.store(false, std::memory_order_release);
            victim = &m;
        } else {
            m.busy.store(false, std::memory_order_release);
        }
    }
    if (victim) victim->valid = false;
    return victim;
}
