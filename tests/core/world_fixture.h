// Shared helpers of the engine-core tests: a fixed calendar clock, an owning
// world handle and a preview of the simulation's next random draws.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "core/pl_core.h"
#include "core/pl_tick.h"

struct pl_test_date {
    int year = 2030, mon = 5, mday = 15, wday = 6;  // Saturday 15 June 2030
    int hour = 12, min = 34, sec = 56;
    int fail = 0;   // 1: the clock reports no local time
    int calls = 0;  // how often the engine asked
};

inline int pl_test_clock(std::tm *out, void *ctx) {
    auto *d = static_cast<pl_test_date *>(ctx);
    ++d->calls;
    if (d->fail) return 0;
    *out = std::tm{};
    out->tm_year = d->year - 1900;
    out->tm_mon = d->mon;
    out->tm_mday = d->mday;
    out->tm_wday = d->wday;
    out->tm_hour = d->hour;
    out->tm_min = d->min;
    out->tm_sec = d->sec;
    return 1;
}

// Installs a fixed date for the lifetime of the object.
struct ScopedClock {
    pl_test_date date;
    ScopedClock() { pl_set_clock(pl_test_clock, &date); }
    explicit ScopedClock(const pl_test_date &d) : date(d) { pl_set_clock(pl_test_clock, &date); }
    ~ScopedClock() { pl_set_clock(nullptr, nullptr); }
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;
};

struct WorldDeleter {
    void operator()(pl_world *W) const { pl_destroy(W); }
};
using WorldPtr = std::unique_ptr<pl_world, WorldDeleter>;

inline WorldPtr make_world(i32 w = 320, i32 h = 192, u32 seed = 12345) { return WorldPtr(pl_create(w, h, seed)); }

// The next n unit floats the simulation would draw from state s.
inline std::vector<f32> peek_draws(u32 s, int n) {
    std::vector<f32> out;
    for (int i = 0; i < n; ++i) {
        s = xorshift32(s);
        out.push_back((f32)(s >> 8) * (1.0f / 16777216.0f));
    }
    return out;
}

// The random state after n draws from s.
inline u32 state_after(u32 s, int n) {
    for (int i = 0; i < n; ++i) s = xorshift32(s);
    return s;
}

// A world with its guest slots and particle pool emptied and the guest
// countdown parked, for tests that place things by hand.
struct CoreFixture : ::testing::Test {
    ScopedClock clock;
    WorldPtr world;
    pl_world *W = nullptr;
    void SetUp() override {
        world = make_world();
        ASSERT_NE(world, nullptr);
        W = world.get();
        std::memset(W->guests, 0, sizeof(W->guests));
        std::memset(W->parts, 0, sizeof(W->parts));
    }
    i32 live_particles() const {
        i32 n = 0;
        for (const pl_particle &p : W->parts) n += p.life > 0.0f;
        return n;
    }
    void fill_pool() {
        for (pl_particle &p : W->parts) {
            p.life = 5.0f;
            p.life0 = 5.0f;
            p.kind = PK_DUST;
        }
    }
};
