// The span blend gives, word for word, what mixc gives one pixel at a time:
// every alpha, channels at both ends of their range, stray bits in the top
// byte, and spans of every length around the four-word step.
#include <gtest/gtest.h>

#include <vector>

#include "core/pl_core.h"
#include "core/pl_draw.h"

namespace {

u32 word(u32 i, u32 salt) { return lowbias32(i * 0x9E3779B1u + salt); }

TEST(SpanBlend, EqualsMixcForEveryAlpha) {
    const u32 edges[] = {0x000000u, 0xFFFFFFu, 0x00FF00u, 0xFF00FFu, 0x808080u, 0x01FE7Fu};
    for (i32 a = 0; a <= 255; ++a) {
        std::vector<u32> dst(67), want(67);
        for (u32 i = 0; i < dst.size(); ++i) {
            // Some words keep the top byte the painters never set.
            dst[i] = i < 6 ? edges[i] : (word(i, (u32)a) & (i % 5 == 0 ? 0xFFFFFFFFu : 0xFFFFFFu));
        }
        for (u32 c : {edges[0], edges[1], edges[3], word(a, 7u) & 0xFFFFFFu}) {
            std::vector<u32> got = dst;
            for (u32 i = 0; i < dst.size(); ++i) want[i] = mixc(dst[i], c, a);
            mix_span(got.data(), (i32)got.size(), c, a);
            ASSERT_EQ(got, want) << "alpha " << a << " colour " << std::hex << c;
        }
    }
}

TEST(SpanBlend, TouchesOnlyItsSpan) {
    for (i32 n = 0; n <= 9; ++n) {
        std::vector<u32> buf(n + 2, 0x123456u);
        mix_span(buf.data() + 1, n, 0xFFFFFFu, 128);
        EXPECT_EQ(buf.front(), 0x123456u);
        EXPECT_EQ(buf.back(), 0x123456u);
        for (i32 i = 1; i <= n; ++i) EXPECT_EQ(buf[i], mixc(0x123456u, 0xFFFFFFu, 128)) << n;
    }
}

}  // namespace

namespace {

// The masked form blends exactly the words whose limit lies below the row.
TEST(SpanBlend, MaskedByLimitEqualsMixcWhereBelow) {
    for (i32 n : {0, 1, 3, 4, 5, 8, 13, 31}) {
        std::vector<u32> dst(n), want(n);
        std::vector<i32> lim(n);
        for (i32 i = 0; i < n; ++i) {
            dst[i] = word((u32)i, 99u) & 0xFFFFFFu;
            lim[i] = (i32)(word((u32)i, 5u) % 7u) - 3;  // some below row 0, some at it, some above
        }
        for (i32 y : {-4, 0, 2}) {
            std::vector<u32> got = dst;
            for (i32 i = 0; i < n; ++i) want[i] = y < lim[i] ? mixc(dst[i], 0x07122Eu, 77) : dst[i];
            mix_above(got.data(), lim.data(), y, n, 0x07122Eu, 77);
            ASSERT_EQ(got, want) << n << " words at row " << y;
        }
    }
}

}  // namespace
