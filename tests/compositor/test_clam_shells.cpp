// The giant clam's shells, kept between frames (the whole picture while it
// is wide open or shut, its colours and algae spots while it opens or snaps
// shut), against its direct form: cell by cell every frame.
#include <cmath>
#include <thread>
#include <vector>

#include "compositor/lake_parts.h"
#include "lake_fixture.h"

namespace {

inline i32 round_down(f32 v) { return (i32)std::floor(v); }

inline u32 algae(u32 c, i32 q, u32 key) {
    return (lowbias32(lowbias32((u32)q + 0x7F4A7C15u) ^ key) & 15u) == 0 ? lerpc(c, 0x4F8A5Au, 0.6f) : c;
}

void clam_reference(pl_world *W, u32 key, i32 sx, i32 b, f32 tf) {
    const f32 u1 = hash01(key, 1), u2 = hash01(key, 2), u3 = hash01(key, 3);

    // Opening: opens over 42% of the cycle, stays open, snaps shut, rests shut.
    const f32 p = std::fmod(u1 + 0.15f * tf, 1.0f);
    f32 o;
    if (p < 0.42f) {
        f32 s = p / 0.42f;
        s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
        o = s * s * (3.0f - 2.0f * s);
    } else if (p < 0.8f) {
        o = 1.0f;
    } else if (p < 0.85f) {
        o = 1.0f - (p - 0.8f) / 0.05f;
    } else {
        o = 0.0f;
    }
    const f32 A = 0.62f * o;
    const f32 cA = std::cos(A), sA = std::sin(A);

    // Mantle in the gap, widening away from the hinge.
    if (o > 0.04f) {
        const f32 tA = std::tan(A);
        const i64 drift = sat_i32(4.0f * tf);
        for (i32 x = sx - 14; x <= sx + 14; ++x) {
            const i32 g = (i32)(0.5f + 0.5f * tA * (f32)(sx + 15 - x));
            pset(W, x, b - 8 - g, (x & 1) == 0 ? 0xFFB0DCu : 0xFF7AC8u);
            for (i32 y = b - 7 - g; y <= b - 8; ++y) {
                const i64 r = (5 * (i64)x + 3 * (i64)y + drift) % 9;
                pset(W, x, y, r < 3 ? 0x2FA8D8u : (r < 6 ? 0x8A5AD8u : 0x2FC4B2u));
            }
        }
    }

    // Lower shell below the hinge line.
    for (i32 i = -15; i <= 15; ++i) {
        const f32 q = 1.0f - (f32)(i * i) / 225.0f;
        const i32 e = (i32)(7.0f * std::sqrt(q > 0.0f ? q : 0.0f) + 0.5f);
        for (i32 j = 0; j <= e; ++j) {
            const i32 y = b - 7 + j;
            if (y > b) continue;
            u32 c;
            if (j == 0)
                c = 0xFFF3D2u;
            else if (j == e)
                c = 0xB8A57Cu;
            else
                c = (i & 3) == 2 ? 0xB8A57Cu : 0xE6D8B4u;
            pset(W, sx + i, y, algae(c, 13 * i + j, key));
        }
    }

    // Lid: a half-disc over the hinge line, turned about the hinge by A.
    for (i32 k = 0; k < 60; ++k) {
        const i32 r = (i32)(16.0f * std::sin(0.5f * (f32)k * 3.14159f / 30.0f));
        const f32 u = 0.5f * (f32)k;
        for (i32 n = 0; n <= r; ++n) {
            const f32 v = 0.5f * (f32)n;
            const i32 y = b - 7 + round_down(-u * sA - v * cA + 0.5f);
            if (y > b) continue;
            const i32 x = sx + 15 + round_down(-u * cA + v * sA + 0.5f);
            u32 c;
            if (n == r)
                c = 0xFFF3D2u;
            else if (n == 0 || ((i32)u & 3) == 2)
                c = 0xB8A57Cu;
            else
                c = 0xE6D8B4u;
            pset(W, x, y, algae(c, 17 * k + n, key));
        }
    }

    // Pearl while the clam is open wide enough.
    if (o > 0.3f) {
        ell_fill(W, sx - 1, b - 10, 0xF4EEF8u, PL_NO_CUT, 3.0f, 3.0f, 0.0f);
        pset(W, sx - 2, b - 11, 0xFFFFFFu);
        pset(W, sx, b - 9, 0xC9B8E0u);
        if (std::sin(6.0f * u2 + 2.2f * tf) > 0.6f) {
            pset(W, sx + 1, b - 14, 0xFFFFFFu);
            pset(W, sx + 1, b - 15, 0xFFFFFFu);
            pset(W, sx, b - 14, 0xFFFFFFu);
            pset(W, sx + 2, b - 14, 0xFFFFFFu);
        }
    }

    // Three bubble streams, each bubble rising 34 rows and fading.
    for (i32 q = 0; q <= 12; q += 6) {
        const f32 fq = (f32)q;
        const f32 f = std::fmod(0.33f * fq + 0.5f * tf + u3, 1.0f);
        const i32 x = sx - 6 + q + round_down(1.5f * std::sin(2.0f * fq + 2.0f * tf) + 0.5f);
        const i32 y = b - 15 - (i32)(34.0f * f);
        blend_px(W, x, y, 0xCFF3FFu, (i32)((1.0f - f) * 200.0f));
        blend_px(W, x + 1, y, 0xCFF3FFu, (i32)((1.0f - f) * 120.0f));
    }
}

struct clam_case {
    u32 key;
    i32 sx, b;
    f32 t;
};

// Cases over a dozen clams through two whole cycles (open, held, snapping,
// shut), at the canvas edges and cut by its top and bottom rows.
std::vector<clam_case> cases(const pl_world *W) {
    std::vector<clam_case> v;
    const i32 SX[] = {-30, -8, 40, W->w - 12, W->w + 10};
    const i32 B[] = {W->ground_y + 40, -W->cam_dy + 5, -W->cam_dy + W->h + 20, W->ground_y + 55};
    for (u32 k = 1; k <= 12; ++k)
        for (i32 step = 0; step < 36; ++step) {
            const f32 t = 0.37f * (f32)step + (k > 9 ? 4.0e5f : 0.0f);
            v.push_back({cell_hash(0xC1A3u, (i32)k) * PL_G, SX[(step + k) % 5], B[(step / 5 + k) % 4], t});
        }
    return v;
}

TEST_F(LakeTest, ClamShellsKeptBetweenFramesGiveTheDirectFormsPixels) {
    // Over other content, each case drawn twice (the second from the kept
    // shells when it is wide open or shut), with more clams than slots
    // between a clam's frames.
    i64 drawn = 0;
    for (const clam_case &c : cases(W))
        for (i32 again = 0; again < 2; ++again) {
            lake_test::mottle(W, c.key);
            dv_clam(W, c.key, c.sx, c.b, c.t);
            const std::vector<u32> got(W->px, W->px + (size_t)W->w * W->h);
            lake_test::mottle(W, c.key);
            clam_reference(W, c.key, c.sx, c.b, c.t);
            const std::vector<u32> want(W->px, W->px + (size_t)W->w * W->h);
            lake_test::mottle(W, c.key);
            drawn += want != std::vector<u32>(W->px, W->px + (size_t)W->w * W->h);
            ASSERT_EQ(got, want) << "key " << c.key << " at " << c.sx << "," << c.b << " t " << c.t << " draw " << again;
        }
    EXPECT_GT(drawn, 300);
}

TEST_F(LakeTest, ClamShellsKeptOnTwoThreadsGiveTheDirectFormsPixels) {
    // Two worlds drawing clams at once, each checked against the direct
    // form worked out beforehand.
    const std::vector<clam_case> all = cases(W);
    lake_test::expect_kept_on_two_threads(
        W, all, 6, [](const clam_case &c) { return c.key; },
        [](pl_world *U, const clam_case &c) { clam_reference(U, c.key, c.sx, c.b, c.t); },
        [](pl_world *U, const clam_case &c) { dv_clam(U, c.key, c.sx, c.b, c.t); });
}

}  // namespace
