// The calendar clock source: the real local time unless a test or a tool
// has installed its own function.
#include <ctime>

#include "pl_core.h"

namespace {
pl_clock_fn g_clock_fn = nullptr;
void *g_clock_ctx = nullptr;
}  // namespace

void pl_set_clock(pl_clock_fn fn, void *ctx) {
    g_clock_fn = fn;
    g_clock_ctx = fn ? ctx : nullptr;
}

int pl_local_time(std::tm *out) {
    if (!out) return 0;
    if (g_clock_fn) return g_clock_fn(out, g_clock_ctx) ? 1 : 0;
    std::time_t now = std::time(nullptr);
    if (now == (std::time_t)-1) return 0;
    std::tm tmp{};
    if (!localtime_r(&now, &tmp)) return 0;
    *out = tmp;
    return 1;
}
