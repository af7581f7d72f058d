// A world looking into a lake: the camera pans down so the whole water
// column shows, and helpers to run one painter on a marker canvas and list
// the pixels it changed.
#pragma once

#include <thread>
#include <vector>

#include "frame_fixture.h"

namespace lake_test {

constexpr u32 BG = 0x405060u;

struct px_at {
    i32 x, y;  // canvas column and row (before cam_dy)
    u32 c;
};

// A canvas of scattered colours, different for each salt.
inline void mottle(pl_world *W, u32 salt) {
    for (i64 i = 0; i < (i64)W->w * W->h; ++i) W->px[i] = lowbias32((u32)i * 0x9E3779B9u ^ salt) & 0xFFFFFFu;
}

// A painter that keeps pictures between frames, run on two worlds (W's size
// and camera row) at once for `rounds` rounds over the cases: each of its
// canvases must equal the direct form's, worked out beforehand on W over the
// same mottled canvas. salt(c) mottles case c, direct(W, c) and kept(W, c)
// paint it.
template <class Case, class Salt, class Direct, class Kept>
void expect_kept_on_two_threads(pl_world *W, const std::vector<Case> &all, i32 rounds, Salt salt, Direct direct,
                                Kept kept) {
    std::vector<std::vector<u32>> want;
    for (const Case &c : all) {
        mottle(W, salt(c));
        direct(W, c);
        want.emplace_back(W->px, W->px + (size_t)W->w * W->h);
    }
    pl_world *V[2] = {pl_create(W->w, W->h, 5), pl_create(W->w, W->h, 5)};
    ASSERT_TRUE(V[0] && V[1]);
    for (pl_world *U : V) U->cam_dy = W->cam_dy;
    i64 bad[2] = {0, 0};
    auto run = [&](i32 who) {
        pl_world *U = V[who];
        for (i32 round = 0; round < rounds; ++round)
            for (size_t i = who; i < all.size(); i += 1 + (size_t)round % 2) {
                mottle(U, salt(all[i]));
                kept(U, all[i]);
                if (std::vector<u32>(U->px, U->px + (size_t)U->w * U->h) != want[i]) ++bad[who];
            }
    };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
    EXPECT_EQ(bad[0], 0);
    EXPECT_EQ(bad[1], 0);
    pl_destroy(V[0]);
    pl_destroy(V[1]);
}

// Pixels that differ from BG, rows given before cam_dy.
inline std::vector<px_at> changed(const pl_world *W) {
    std::vector<px_at> v;
    for (i32 s = 0; s < W->h; ++s)
        for (i32 x = 0; x < W->w; ++x) {
            u32 c = W->px[(int64_t)s * W->w + x];
            if (c != BG) v.push_back({x, s - W->cam_dy, c});
        }
    return v;
}

inline bool has_colour(const std::vector<px_at> &v, u32 c) {
    for (const px_at &p : v)
        if (p.c == c) return true;
    return false;
}

// The water tint by its direct formula, column by column: the depth tint
// of each lake column down to its bed row, then its surface row, glints and
// floes.
inline void tint_reference(pl_world *W) {
    const u32 T = lerpc(mulc(pal_water0(W), 0.45f), 0x07122Eu, 0.4f);
    const u32 w1 = pal_water1(W);
    const u32 surf_dim = lerpc(w1, pal_water0(W), 0.45f);
    const u32 glint_col = lerpc(w1, 0xFFFFFFu, 0.5f);
    const f32 tf = (f32)W->t;
    const i64 ripple = sat_i64(7.0f * tf), glint = sat_i64(5.0f * tf), drift = sat_i64(1.6f * tf);
    const f32 winter = W->season_w[3];
    const f32 floe_p = 0.5f * winter + 0.3f;
    const u32 floe_key = (W->lake_seed ^ 0x1CEu) * PL_G;
    const i32 gy0 = W->ground_y;
    const i32 wx0 = (i32)wcol(W->cam_x);
    for (i32 i = 0; i < W->w; i++) {
        const i32 wx = (i32)((u32)wx0 + (u32)i);
        const i32 gh = ground_h(W, wx);
        if (gh >= 0) continue;
        for (i32 y = gy0 + 1; y < gy0 - gh; y++) {
            i32 dk = (i32)(80.0f * (f32)(y - gy0) / (0.4f * (f32)W->h));
            if (dk > 80) dk = 80;
            const int64_t k = pl_px_index(W, i, y);
            if (k >= 0) W->px[k] = mixc(W->px[k], T, 38 + dk);
        }
        const int64_t rp = ((int64_t)wx + ripple) % 8;
        pset(W, i, gy0, (rp + (rp < 0 ? 8 : 0)) < 3 ? w1 : surf_dim);
        int64_t gp = (3 * (int64_t)wx + glint) % 16;
        if (gp < 0) gp += 16;
        if (gp < 2) pset(W, i, gy0 + 1, glint_col);
        if (winter > 0.35f) {
            const int64_t v = (int64_t)wx + drift;
            const int64_t cl = v >= 0 ? v / 34 : -((-v + 33) / 34);
            const u32 K = cell_hash(floe_key, (i32)cl);
            if (hash01(K, 0) < floe_p) {
                const int64_t s = 34 * cl + (i32)(12.0f * hash01(K, 1));
                const int64_t e = s + (i32)(14.0f * hash01(K, 2)) + 10;
                if (v >= s && v < e) {
                    if (v == s || v == e - 1) {
                        pset(W, i, gy0, 0xF0F8FFu);
                        pset(W, i, gy0 + 1, 0xCFE8F6u);
                    } else {
                        pset(W, i, gy0 - 1, 0xFFFFFFu);
                        pset(W, i, gy0, 0xF0F8FFu);
                        pset(W, i, gy0 + 1, 0xA8CCE4u);
                        int64_t m = (v + cl) % 4;
                        if (m < 0) m += 4;
                        if (m == 0) pset(W, i, gy0 + 2, 0x86B4D4u);
                    }
                }
            }
        }
    }
}

}  // namespace lake_test

// 160 x 120 (ground row 91) panned down 60 rows, with a lake from world
// column 1000 to 1600 under a camera at 1200.
class LakeTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        W->cam_x = 1200.0;
        W->cam_dy = -60;
        W->t = 3.0;
        frame_test::put_lake(W, 1000.0, 1600.0, PL_LAKE_DEEP, 0, 60.0f);
    }
    void blank() { frame_test::fill(W, lake_test::BG); }
    template <class F>
    std::vector<lake_test::px_at> run(F f) {
        blank();
        f(W);
        return lake_test::changed(W);
    }
    i32 bed_row(i64 X) const { return W->ground_y - ground_h(W, (i32)X); }
};
