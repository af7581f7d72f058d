// The random state and the position hashes: check values, stream constants
// and the range of the unit floats and of value noise.
#include <gtest/gtest.h>

#include <cmath>

#include "world_fixture.h"

namespace {

struct HashCase {
    u32 in, out;
};

TEST(Hash, Lowbias32CheckValues) {
    // 0 and 1 are the published check values; the others pin the two
    // multipliers and the three shifts.
    const HashCase cases[] = {
        {0u, 0x00000000u}, {1u, 0x688990C0u}, {0xC0FFEEu ^ 12345u, 0xD6695C4Au}, {0xFFFFFFFFu, 0x6768824Au},
    };
    for (const HashCase &c : cases) EXPECT_EQ(lowbias32(c.in), c.out) << std::hex << c.in;
}

TEST(Hash, XorshiftFromStateOne) {
    pl_world W{};
    W.rng = 1;
    const u32 states[] = {0x00042021u, 0x04080601u, 0x9DCCA8C5u};
    for (u32 s : states) {
        f32 u = rng01(&W);
        EXPECT_EQ(W.rng, s);
        EXPECT_EQ(u, (f32)(s >> 8) / 16777216.0f);
        EXPECT_GE(u, 0.0f);
        EXPECT_LT(u, 1.0f);
    }
}

TEST(Hash, RandomStateNeverBecomesZero) {
    pl_world W{};
    W.rng = 0x80000000u;
    for (int i = 0; i < 100000; ++i) {
        rng01(&W);
        ASSERT_NE(W.rng, 0u);
    }
}

TEST(Hash, SaltKeyAndCellHash) {
    EXPECT_EQ(salt_key(0x12345678u, 0x6E0Du), (0x12345678u ^ 0x6E0Du) * 0x9E3779B1u);
    // A negative index is taken modulo 2^32.
    EXPECT_EQ(cell_hash(0xABCDu, -1), lowbias32(lowbias32(0xFFFFFFFFu + 0x7F4A7C15u) ^ 0xABCDu) * 0x9E3779B1u);
    EXPECT_EQ(cell_hash(7u, 3), lowbias32(lowbias32(3u + 0x7F4A7C15u) ^ 7u) * 0x9E3779B1u);
}

struct StreamCase {
    u32 n, constant;
};

TEST(Hash, Hash01StreamConstants) {
    const StreamCase streams[] = {{0, 0x01234567u}, {1, 0x870F0FD2u}, {2, 0x0CFADA3Du}, {9, 0xB66D632Au}};
    const u32 keys[] = {0u, 1u, 0xDEADBEEFu, 0x9E3779B1u, 0xFFFFFFFFu};
    for (const StreamCase &s : streams) {
        for (u32 k : keys) {
            f32 want = (f32)(lowbias32(k + s.constant) & 0xFFFFFFu) / 16777216.0f;
            EXPECT_EQ(hash01(k, s.n), want) << "stream " << s.n << " key " << k;
        }
    }
}

TEST(Hash, Hash01StaysBelowOne) {
    for (u32 k = 0; k < 200000; ++k) {
        f32 v = hash01(k * 2654435761u, k & 15u);
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
    }
}

TEST(Hash, ValueNoiseInRangeAcrossNegativeColumns) {
    const u32 m = salt_key(0xC0FFEEu, 0x6E0Du);
    const f32 periods[] = {9.0f, 43.0f, 71.0f, 210.0f};
    for (f32 P : periods) {
        for (int i = -5000; i <= 5000; ++i) {
            f32 x = (f32)i * 0.37f;
            f32 v = value_noise(m, P, x);
            ASSERT_GE(v, 0.0f) << x;
            ASSERT_LT(v, 1.0f) << x;
        }
    }
}

TEST(Hash, ValueNoiseHitsLatticeValuesOnBothSidesOfZero) {
    // At a lattice point the noise is the cell's own value; floor (not
    // truncation) picks the cell of a negative column.
    const u32 m = 0x51u * 0x9E3779B1u;
    for (int c = -6; c <= 6; ++c) {
        EXPECT_EQ(value_noise(m, 43.0f, 43.0f * (f32)c), hash01(cell_hash(m, c), 0)) << c;
    }
    // Continuous across column 0: the two sides meet.
    f32 left = value_noise(m, 43.0f, -0.001f), right = value_noise(m, 43.0f, 0.001f);
    EXPECT_NEAR(left, right, 1e-3f);
    f32 a = hash01(cell_hash(m, -1), 0), b = hash01(cell_hash(m, 0), 0);
    // Halfway into cell -1 the smoothstep weight is one half.
    EXPECT_NEAR(value_noise(m, 43.0f, -21.5f), a + (b - a) * 0.5f, 1e-6f);
}

TEST(Hash, SameKeysGiveSameValues) {
    const u32 m = salt_key(0xD6695C4Bu, 0x77u);
    for (int i = -100; i < 100; ++i) EXPECT_EQ(hash01(cell_hash(m, i), 3), hash01(cell_hash(m, i), 3));
}

}  // namespace
