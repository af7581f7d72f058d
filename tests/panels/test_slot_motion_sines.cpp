// The carriers' bobs and sways swing about a slot's phase of billions of
// radians: whole_sin takes the sine of the clock's part against the kept
// sine and cosine of the phase. Its whole numbers must be the written
// form's, (i32)floor(a sin x + b) or (i32)(a sin x + b), for every slot,
// clock and offset, including where the written form lands next to a whole
// number, for clocks of a long run and for arguments that are not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "core/pl_core.h"
#include "panels/panel_util.h"

namespace {

using panel_util::phase_of;
using panel_util::sin_above;
using panel_util::whole_sin;

i32 written(f64 x, f64 a, f64 b, bool trunc) {
    const f64 v = a * std::sin(x) + b;
    return trunc ? (i32)v : (i32)std::floor(v);
}

// The motions the carriers make: x = k t + P with P a multiple of the
// slot's hash, (a, b) the swing and its offset.
struct motion {
    f64 k, mul, a, b;
    bool trunc;
};
constexpr motion MOTIONS[] = {
    {0.7, 1.0, 2.5, 61.0, true},    // the blimp's height
    {0.11, 1.7, 12.0, 0.0, true},   // the blimp's sway
    {1.1, 1.0, 2.0, 0.5, false},    // a bob
    {0.13, 2.3, 9.0, 0.0, true},    // the drones' sway
    {0.12, 1.9, 8.0, 0.0, true},    // the birds' sway
    {0.6, 1.0, 2.0, 0.0, false},    // the satellites
    {2.2, 1.0, 1.5, 0.5, false},    // a bird's bob
    {1.1, 1.0, 1.5, 0.0, false},    // a lake-bed board's bulb
};

// Every motion over many slots and clocks (short and long runs, negative
// clocks from a clock set back) agrees with the written form.
TEST(SlotMotionSines, WholeNumbersMatchTheWrittenForm) {
    i64 checked = 0;
    for (u32 k = 0; k < 400; k++) {
        const u32 mix = lowbias32(k * 2654435761u + 17u);
        for (const motion &M : MOTIONS) {
            const f64 P = M.mul * (f64)mix;
            const panel_util::phase ph = phase_of(P);
            for (i32 j = 0; j < 60; j++) {
                const f64 base = j < 20 ? 0.0 : (j < 40 ? 86400.0 * 400.0 : -3600.0);
                const f64 t = base + (f64)j * 0.0337 + (f64)k * 0.91;
                const f64 x = M.k * t + P;
                ASSERT_EQ(whole_sin(ph, x, M.a, M.b, M.trunc), written(x, M.a, M.b, M.trunc))
                    << "slot " << k << " t " << t << " a " << M.a;
                checked++;
            }
        }
    }
    EXPECT_GT(checked, 100000);
}

// Where the written form lands within a hair of a whole number (the sum of
// angles cannot vouch for the side), the answer is still the written one:
// clocks are searched for values of a sin x + b next to whole numbers.
TEST(SlotMotionSines, NearWholeNumbersTakeTheWrittenForm) {
    i32 near = 0;
    for (u32 k = 0; k < 64 && near < 200; k++) {
        const f64 P = (f64)lowbias32(k + 99u);
        const panel_util::phase ph = phase_of(P);
        for (i32 j = 0; j < 200000 && near < 200; j++) {
            const f64 x = 0.7 * ((f64)j * 1e-3) + P;
            const f64 v = 2.5 * std::sin(x) + 0.5;
            if (std::fabs(v - std::nearbyint(v)) > 1e-6) continue;
            near++;
            // Offsets that put v just either side of the whole number too.
            for (f64 b : {0.5, 0.5 + 1e-12, 0.5 - 1e-12, 0.5 + 3e-10, 0.5 - 3e-10}) {
                ASSERT_EQ(whole_sin(ph, x, 2.5, b, false), written(x, 2.5, b, false)) << x;
                ASSERT_EQ(whole_sin(ph, x, 2.5, b, true), written(x, 2.5, b, true)) << x;
            }
        }
    }
    EXPECT_GT(near, 20);
    // Sines of exactly zero: the argument is the phase itself, the sine of
    // a whole-number phase, the offset a whole number.
    for (f64 P : {0.0, 3.0, 1e9, 4294967295.0}) {
        const panel_util::phase ph = phase_of(P);
        for (f64 b : {0.0, 1.0, -1.0, 7.0})
            for (bool tr : {false, true}) EXPECT_EQ(whole_sin(ph, P, 2.0, b, tr), written(P, 2.0, b, tr));
    }
}

// An argument whose difference from the phase is not exact, a phase and
// argument far apart, huge clocks and arguments that are not numbers all
// go the written way.
TEST(SlotMotionSines, ArgumentsTheSumCannotServe) {
    const f64 P = 3123456789.0;
    const panel_util::phase ph = phase_of(P);
    for (f64 t : {1e7, 1e9, 1e12, -1e9, 123456.789e3}) {
        const f64 x = 0.7 * t + P;
        EXPECT_EQ(whole_sin(ph, x, 2.0, 0.5, false), written(x, 2.0, 0.5, false)) << t;
    }
    // A phase that is not the argument's: the answer is the argument's.
    const panel_util::phase other = phase_of(17.25);
    for (i32 j = 0; j < 2000; j++) {
        const f64 x = 0.37 * j + P;
        ASSERT_EQ(whole_sin(other, x, 12.0, 0.0, true), written(x, 12.0, 0.0, true));
    }
    // Not a number (a clock that is not one): the sum is not taken and the
    // written form saturates to 0 instead of an undefined cast.
    const f64 nan = std::numeric_limits<f64>::quiet_NaN(), inf = std::numeric_limits<f64>::infinity();
    EXPECT_EQ(whole_sin(ph, nan, 2.0, 0.5, false), 0);
    EXPECT_EQ(whole_sin(ph, inf, 2.0, 0.5, true), 0);
    EXPECT_EQ(whole_sin(phase_of(inf), inf, 2.0, 0.5, false), 0);
}

// The grotto's sparkle asks whether sin x lies above a threshold: the sum
// of angles answers as the library's sine does for many slots and clocks,
// for sines searched next to the threshold (and thresholds a hair either
// side of them), for arguments it cannot serve and for ones that are not
// numbers.
TEST(SlotMotionSines, SineAboveAThresholdIsTheWrittenTest) {
    i64 checked = 0;
    for (u32 k = 0; k < 300; k++) {
        const f64 P = (f64)lowbias32(k * 747796405u + 3u);
        const panel_util::phase ph = phase_of(P);
        for (i32 j = 0; j < 80; j++) {
            const f64 base = j < 30 ? 0.0 : (j < 60 ? 86400.0 * 400.0 : -3600.0);
            const f64 x = 2.1 * (base + (f64)j * 0.0337 + (f64)k * 0.91) + P;
            for (f64 thr : {0.7, -0.3, 0.0, 1.0, -1.0}) ASSERT_EQ(sin_above(ph, x, thr), std::sin(x) > thr) << x;
            checked++;
        }
    }
    EXPECT_GT(checked, 20000);
    i32 near = 0;
    for (u32 k = 0; k < 24 && near < 60; k++) {
        const f64 P = (f64)lowbias32(k + 5u);
        const panel_util::phase ph = phase_of(P);
        for (i32 j = 0; j < 200000 && near < 60; j++) {
            const f64 x = 2.1 * ((f64)j * 1e-3) + P;
            const f64 sx = std::sin(x);
            if (std::fabs(sx - 0.7) > 2e-5) continue;
            near++;
            for (f64 thr : {0.7, sx, std::nextafter(sx, 2.0), std::nextafter(sx, -2.0), sx + 3e-10, sx - 3e-10})
                ASSERT_EQ(sin_above(ph, x, thr), sx > thr) << x << " " << thr;
        }
    }
    EXPECT_GT(near, 10);
    const f64 P = 3123456789.0;
    const panel_util::phase ph = phase_of(P);
    for (f64 t : {1e7, 1e9, 1e12, -1e9, 3.0e15}) EXPECT_EQ(sin_above(ph, 2.1 * t + P, 0.7), std::sin(2.1 * t + P) > 0.7);
    const f64 nan = std::numeric_limits<f64>::quiet_NaN(), inf = std::numeric_limits<f64>::infinity();
    EXPECT_FALSE(sin_above(ph, nan, 0.7));
    EXPECT_FALSE(sin_above(ph, inf, 0.7));
}

// The kept phases: another phase in the same slot, phases asked for on two
// threads at once, and phases asked again all give the library's sine and
// cosine of the phase.
TEST(SlotMotionSines, KeptPhasesAreThePhasesOwn) {
    auto check = [](u32 seed, i32 n, bool *ok) {
        for (i32 i = 0; i < n; i++) {
            const f64 P = (f64)lowbias32(seed + (u32)(i % 300)) * (i & 1 ? 1.7 : 1.0);
            const panel_util::phase ph = phase_of(P);
            if (ph.P != P || ph.s != std::sin(P) || ph.c != std::cos(P)) *ok = false;
        }
    };
    bool a = true, b = true, c = true;
    check(5u, 5000, &a);
    std::thread t1(check, 11u, 20000, &b), t2(check, 11u, 20000, &c);
    t1.join();
    t2.join();
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
    EXPECT_TRUE(c);
}

}  // namespace
