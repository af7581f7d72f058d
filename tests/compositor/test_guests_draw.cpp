// The guest loop and the land, sky and burrow guests: which pass draws
// which kind, the walkers' hop, the birds' colour rule, the UFO's beam and
// the mole's rows, and the burrow chamber's kept stamp.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "compositor/guest_sprites.h"
#include "lake_fixture.h"

namespace {

using lake_test::BG;
using lake_test::px_at;

class GuestDraw : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        W->cam_x = 1000.0;
        W->cam_dy = 0;
        for (pl_guest &g : W->guests) g = pl_guest{};
    }
    // A guest of the given kind at canvas column sx and row y.
    pl_guest &put(i32 slot, i32 kind, f64 sx, f32 y) {
        pl_guest &g = W->guests[slot];
        g = pl_guest{};
        g.kind = kind;
        g.dir = 1;
        g.x = 1000.0 + sx;
        g.y = y;
        g.t1 = y;
        g.rnd = 0x2468ACE1u;
        return g;
    }
    std::vector<px_at> draw_loop() {
        frame_test::fill(W, BG);
        draw_guests(W);
        return lake_test::changed(W);
    }
    std::vector<px_at> draw_deep(const pl_guest &g) {
        frame_test::fill(W, BG);
        draw_guest_deep(W, &g, 1000);
        return lake_test::changed(W);
    }
};

bool same(const std::vector<px_at> &a, const std::vector<px_at> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].c != b[i].c) return false;
    return true;
}

TEST_F(GuestDraw, EachPassDrawsItsOwnKinds) {
    frame_test::put_lake(W, 800.0, 1400.0, PL_LAKE_DEEP, 0, 80.0f);
    for (i32 kind = 0; kind <= 28; ++kind) {
        // Walkers stand on the terrain, so the lake is there only for lake guests.
        W->lake_on = kind >= PL_GUEST_FISH && kind <= PL_GUEST_DOLPHIN;
        pl_guest &g = put(1, kind, 80.0, kind >= PL_GUEST_FISH && kind <= PL_GUEST_WHALE ? 120.0f : 50.0f);
        g.vx = 10.0f;
        if (kind == PL_GUEST_DOLPHIN) g.y = (f32)W->ground_y - 10.0f;
        W->cam_dy = kind >= PL_GUEST_FISH && kind <= PL_GUEST_WHALE ? -60 : 0;
        const auto loop = draw_loop();
        const auto deep = draw_deep(g);
        const bool burrow = kind >= PL_GUEST_HEDGEHOG && kind <= PL_GUEST_BEETLE;
        const bool lake = kind >= PL_GUEST_FISH && kind <= PL_GUEST_DOLPHIN;
        const bool known = kind >= 1 && kind <= 27;
        // The loop skips free slots and burrowers; the deep entry draws only
        // burrowers and lake guests; lake guests look the same either way.
        EXPECT_EQ(!loop.empty(), known && !burrow) << kind;
        EXPECT_EQ(!deep.empty(), burrow || lake) << kind;
        if (lake) {
            EXPECT_TRUE(same(loop, deep)) << kind;
        }
    }
}

TEST_F(GuestDraw, LaterSlotsCoverEarlierOnes) {
    put(0, PL_GUEST_GHOST, 80.0, 40.0f);
    const auto ghost = draw_loop();
    put(2, PL_GUEST_UFO, 80.0, 40.0f).age = 1.0f;
    const auto both = draw_loop();
    W->guests[0] = pl_guest{};
    const auto ufo = draw_loop();
    // Every UFO pixel is on top.
    for (const px_at &p : ufo) {
        auto it = std::find_if(both.begin(), both.end(), [&](const px_at &q) { return q.x == p.x && q.y == p.y; });
        ASSERT_NE(it, both.end());
        if (p.c != mixc(BG, PL_INK, 80)) {
            EXPECT_EQ(it->c, p.c) << p.x << "," << p.y;
        }
    }
    EXPECT_FALSE(ghost.empty());
}

TEST_F(GuestDraw, WalkerHopsFivePixelsAtMidHop) {
    for (i32 kind : {PL_GUEST_FOX, PL_GUEST_SLIME, PL_GUEST_ROBOT, PL_GUEST_KIN, PL_GUEST_CORGI, PL_GUEST_DALMATIAN,
                     PL_GUEST_HUSKY}) {
        pl_guest &g = put(0, kind, 60.0, 0.0f);
        g.vx = 0.0f;
        g.t2 = 0.0f;
        const auto ground = draw_loop();
        g.t2 = 0.225f;
        const auto hop = draw_loop();
        ASSERT_EQ(ground.size(), hop.size()) << kind;
        for (size_t i = 0; i < ground.size(); ++i) {
            EXPECT_EQ(hop[i].y, ground[i].y - 5) << kind;
            EXPECT_EQ(hop[i].x, ground[i].x) << kind;
        }
        // Standing on the terrain: the lowest opaque pixel is on the row
        // above the foot row (the outline goes one further).
        i32 low = INT32_MIN;
        for (const px_at &p : ground)
            if (p.c != mixc(BG, PL_INK, 70) && p.c != mixc(BG, PL_INK, 0)) low = std::max(low, p.y);
        EXPECT_EQ(low, W->ground_y - ground_h(W, 1060) - 1) << kind;
    }
}

TEST_F(GuestDraw, StandingWalkerShowsFrameA) {
    // A standing walker never changes frame; a moving one alternates.
    pl_guest &g = put(0, PL_GUEST_FOX, 60.0, 0.0f);
    g.vx = 5.0f;
    g.age = 0.0f;
    const auto a = draw_loop();
    g.age = 1.0f / 7.0f + 0.01f;  // (int)(7 age) odd
    EXPECT_TRUE(same(a, draw_loop()));
    g.vx = 5.5f;
    EXPECT_FALSE(same(a, draw_loop()));
}

TEST_F(GuestDraw, BirdColourFollowsTheSkyUnderIt) {
    // 3R + 6G + B of the sampled pixel: 1099 gives light birds, 1100 dark.
    struct row {
        u32 sky, bird;
    };
    const row ROWS[] = {{(100u << 16) | (100u << 8) | 199u, 0xE6E2F4u}, {(100u << 16) | (100u << 8) | 200u, 0x2A2040u}};
    for (const row &r : ROWS) {
        pl_guest &g = put(0, PL_GUEST_BIRDS, 80.0, 30.0f);
        g.age = 0.0f;
        frame_test::fill(W, r.sky);
        draw_guests(W);
        // Bird 0's grid starts at (80, 30): "X...X" on its top row.
        EXPECT_EQ(frame_test::at(W, 80, 30), r.bird);
        EXPECT_EQ(frame_test::at(W, 84, 30), r.bird);
        EXPECT_EQ(frame_test::at(W, 82, 32), r.bird);
    }
    // Bird 0 with its sample column just off the right edge is dark even
    // over a dark sky; the birds behind it are light.
    const u32 dark_sky = 0x101020u;
    pl_guest &g = put(0, PL_GUEST_BIRDS, (f64)W->w - 2, 30.0f);
    g.age = 0.0f;
    frame_test::fill(W, dark_sky);
    draw_guests(W);
    EXPECT_EQ(frame_test::at(W, W->w - 2, 30), 0x2A2040u);
    // Bird 1 (frame B, "..X.." on top) trails 7 columns behind, 4 rows down, bob +1.
    EXPECT_EQ(frame_test::at(W, W->w - 2 - 7 + 2, 30 + 4 + 1), 0xE6E2F4u);
}

TEST_F(GuestDraw, BirdSampleIsReadThroughTheCameraOffset) {
    // A light band from screen row 40 down: with cam_dy = 10 the sample of a
    // bird at row 28 (screen row 39) is dark sky, at row 29 (screen row 40) light sky.
    for (i32 r : {28, 29}) {
        pl_guest &g = put(0, PL_GUEST_BIRDS, 80.0, (f32)r);
        g.age = 0.0f;
        W->cam_dy = 10;
        frame_test::fill(W, 0x101020u);
        for (i32 s = 40; s < W->h; ++s)
            for (i32 x = 0; x < W->w; ++x) W->px[(int64_t)s * W->w + x] = 0xF0F0F0u;
        draw_guests(W);
        EXPECT_EQ(frame_test::at(W, 80, r + 10), r == 28 ? 0xE6E2F4u : 0x2A2040u) << r;
    }
}

TEST_F(GuestDraw, UfoBeamShowsOnlyInItsWindow) {
    const u32 beam = mixc(BG, 0xFFF59Au, 54);
    auto beam_rows = [&](f32 age, i32 dy, f32 row, i32 *widest) {
        pl_guest &g = put(0, PL_GUEST_UFO, 80.0, row);
        g.age = age;
        W->cam_dy = dy;
        i32 n = 0;
        *widest = 0;
        for (const px_at &p : draw_loop()) {
            if (p.c != beam || p.y < (i32)row + 8) continue;
            EXPECT_LE(p.y, W->ground_y - 3);
            ++n;
            *widest = std::max(*widest, 2 * std::abs(p.x - 80) + 1);
        }
        return n;
    };
    struct row {
        f32 age;
        i32 dy;
        f32 r;
        bool on;
    };
    const row ROWS[] = {{2.5f, 0, 20.0f, false}, {2.51f, 0, 20.0f, true}, {4.59f, 0, 20.0f, true},
                        {4.6f, 0, 20.0f, false}, {10.0f, 0, 20.0f, true}, {9.5f, 0, 20.0f, false},
                        {3.0f, 9, 20.0f, true},  {3.0f, 10, 20.0f, false}, {3.0f, 0, 80.0f, true},
                        {3.0f, 0, 81.0f, false}};
    for (const row &r : ROWS) {
        i32 widest = 0;
        EXPECT_EQ(beam_rows(r.age, r.dy, r.r, &widest) > 0, r.on) << r.age << " " << r.dy << " " << r.r;
        if (r.on && r.r < 50.0f) {
            EXPECT_LE(widest, 31);
            EXPECT_GE(widest, 29);
        }
    }
}

TEST_F(GuestDraw, MoleShowsItsRowsByItsCycle) {
    W->mode = PL_MODE_DIG;
    const u32 body = sp_col('6', 0);
    struct row {
        f32 age, t2;
        i32 rows;
    };
    const row ROWS[] = {{0.5f, 0.0f, 4}, {0.99f, 0.0f, 8}, {2.0f, 0.0f, 9},  {3.6f, 0.0f, 8},
                        {4.0f, 0.0f, 4}, {4.6f, 0.0f, 0},  {4.6f, 0.5f, 9}, {5.5f, 0.0f, 4}};
    for (const row &r : ROWS) {
        pl_guest &g = put(0, PL_GUEST_MOLE, 80.0, 60.0f);
        g.age = r.age;
        g.ph = 0.0f;
        g.t2 = r.t2;
        i32 top = INT32_MAX, bottom = INT32_MIN;
        bool mound = false;
        for (const px_at &p : draw_deep(g)) {
            if (p.c == body) {
                top = std::min(top, p.y);
                bottom = std::max(bottom, p.y);
            }
            mound = mound || (p.y == 65 && p.c == lerpc(pal_dirt2(W), 0x0C0706u, 0.2f));
        }
        EXPECT_TRUE(mound) << r.age;
        if (r.rows == 0) {
            EXPECT_EQ(top, INT32_MAX) << r.age;
            continue;
        }
        EXPECT_EQ(bottom, 60 + 3) << r.age;  // resting on the mound
        EXPECT_EQ(top, 60 + 4 - r.rows) << r.age;
    }
}

TEST_F(GuestDraw, WormHoleShowsWhateverTheWorm) {
    pl_guest &g = put(0, PL_GUEST_WORM, 80.0, 60.0f);
    const u32 hole = mulc(pal_dirt1(W), 0.6f);
    for (f32 age : {0.0f, 1.0f, 7.5f}) {
        g.age = age;
        auto px = draw_deep(g);
        i32 n = 0;
        for (const px_at &p : px) n += p.c == hole && (p.y == 66 || p.y == 67);
        EXPECT_EQ(n, 9 * 2) << age;
        EXPECT_TRUE(lake_test::has_colour(px, PL_INK)) << age;  // its eyes
    }
}

TEST_F(GuestDraw, WispGlowStaysWhileTheBodyBobs) {
    pl_guest &g = put(0, PL_GUEST_WISP_WATER, 80.0, 40.0f);
    const u32 glow = mixc(BG, 0x4FA6F5u, 34);
    auto glow_px = [&](f32 age) {
        g.age = age;
        std::vector<px_at> v;
        for (const px_at &p : draw_loop())
            if (p.c == glow) v.push_back(p);
        return v;
    };
    // sin(3 age) rounds to +1 and -1: the body moves two rows, the ring not.
    for (f32 age : {0.5236f, 1.5708f}) {
        const auto ring = glow_px(age);
        ASSERT_GT(ring.size(), 40u);
        for (const px_at &p : ring) {
            const i32 j = p.y - 46, k = p.x - 80;
            EXPECT_GE(j * j + k * k, 17) << age;
            EXPECT_LE(j * j + k * k, 63) << age;
            EXPECT_EQ((j + k) & 1, 0) << age;
        }
    }
}

TEST_F(GuestDraw, GhostIsTranslucentAndFacesItsWay) {
    pl_guest &g = put(0, PL_GUEST_GHOST, 80.0, 30.0f);
    const u32 white = mixc(BG, 0xFFFFFFu, 205), grey = mixc(BG, sp_col('G', 0), 205);
    // The grey shade runs down its right side heading right, its left heading left.
    g.dir = -1;
    const auto left = draw_loop();
    EXPECT_EQ(frame_test::at(W, 75, 33), grey);
    EXPECT_EQ(frame_test::at(W, 85, 33), BG);
    g.dir = 1;
    const auto right = draw_loop();
    EXPECT_EQ(frame_test::at(W, 85, 33), grey);
    EXPECT_EQ(frame_test::at(W, 80, 30), white);
    EXPECT_EQ(right.size(), left.size());
}

// The wisp and the UFO as first painted, every glow cell blended on its own.
void wisp_fire_direct(pl_world *W, const pl_guest *g, i32 sx, i32 gy) {
    for (i32 j = -8; j <= 8; ++j)
        for (i32 k = -8; k <= 8; ++k) {
            const i32 r2 = j * j + k * k;
            if (r2 >= 17 && r2 <= 63 && ((j + k) & 1) == 0) blend_px(W, sx + k, gy + 6 + j, 0xFFA030u, 34);
        }
    blit_outlined(W, &WISP_F, sx - 4, gy + sat_i32(std::floor(std::sin(3.0f * g->age) + 0.5f)), 0, 60);
}

void ufo_direct(pl_world *W, const pl_guest *g, i32 sx, i32 r) {
    const f32 cyc = std::fmod(g->age, 7.0f);
    const i32 top = r + 8, span = W->ground_y - 2 - top;
    if (cyc > 2.5f && cyc < 4.6f && W->cam_dy < 10 && span > 0) {
        for (i32 i = top; i <= W->ground_y - 3; ++i) {
            const i32 half = (i32)(12.0f * (f32)(i - top) / (f32)span);
            i32 x0 = sx - 4 - half, x1 = sx + 4 + half;
            if (x0 < 0) x0 = 0;
            if (x1 > W->w - 1) x1 = W->w - 1;
            if (((x0 - sx + i) & 1) != 0) ++x0;
            for (i32 x = x0; x <= x1; x += 2) blend_px(W, x, i, 0xFFF59Au, 54);
        }
    }
    blit_outlined(W, &UFO, sx - 11, r, 0, 80);
    pset(W, sx - 8 + 8 * (i32)(sat_i64(5.0f * g->age) % 3), r + 4, 0xFFE45Eu);
}

// The wisp's ring and the UFO's beam are blended a row at a time: on a
// speckled canvas, across its edges and panned, the pixels are the
// cell-by-cell ones.
TEST_F(GuestDraw, GlowRowsEqualTheirCellByCellBlends) {
    std::vector<u32> start((size_t)W->w * W->h), got;
    u32 st = 99u;
    for (i32 n = 0; n < 300; ++n) {
        W->cam_dy = n % 4 - 2;
        const i32 sx = (n * 29) % (W->w + 40) - 20;
        const bool ufo = (n & 1) != 0;
        pl_guest &g = put(0, ufo ? PL_GUEST_UFO : PL_GUEST_WISP_FIRE, (f64)sx, (f32)((n * 13) % (W->h + 20) - 10));
        g.age = ufo ? 2.6f + 0.0191f * (f32)n : 0.37f * (f32)n;
        g.t1 = ufo ? (f32)((n * 7) % 60 - 10) : g.y;
        for (u32 &p : start) p = (st = st * 1664525u + 1013904223u) >> 8;
        std::copy(start.begin(), start.end(), W->px);
        draw_guests(W);
        got.assign(W->px, W->px + start.size());
        std::copy(start.begin(), start.end(), W->px);
        if (ufo) ufo_direct(W, &g, sx, (i32)std::floor(g.t1));
        else wisp_fire_direct(W, &g, sx, (i32)std::floor(g.y));
        ASSERT_TRUE(std::equal(got.begin(), got.end(), W->px)) << "case " << n;
    }
}

// The burrow chamber by its direct rules: the outer and inner ellipses, the
// floor's two rects, then the glow blended at alpha 14 over every cell
// c + on even with (c/18)^2 + (on/12)^2 < 0.8; and a mole with no rows
// showing (its hole's two rects).
void mole_in_chamber_direct(pl_world *W, i32 sx, i32 row) {
    constexpr u32 DARK = 0x0C0706u;
    const u32 d1 = pal_dirt1(W), d2 = pal_dirt2(W);
    ell_fill(W, sx, row, lerpc(d1, DARK, 0.3f), PL_NO_CUT, 19.0f, 13.0f, 0.0f);
    ell_fill(W, sx, row, lerpc(mulc(d1, 0.55f), DARK, 0.55f), PL_NO_CUT, 18.0f, 12.0f, 0.0f);
    R(W, sx - 14, row + 7, 28, 2, lerpc(d2, DARK, 0.45f));
    R(W, sx - 14, row + 7, 28, 1, lerpc(d2, DARK, 0.25f));
    for (i32 on = -12; on <= 12; ++on)
        for (i32 c = -18; c <= 18; ++c) {
            const f32 a = (f32)c / 18.0f, b = (f32)on / 12.0f;
            if (((on + c) & 1) == 0 && a * a + b * b < 0.8f) blend_px(W, sx + c, row + on, 0xFFC860u, 14);
        }
    R(W, sx - 8, row + 5, 17, 2, lerpc(d2, DARK, 0.2f));
    R(W, sx - 6, row + 4, 13, 1, lerpc(d2, DARK, 0.1f));
}

// The chamber is kept as a stamp of the colours it leaves: over speckled
// content, cut by every canvas edge, panned, with the soil colours changing
// between calls (the stamp is remade for them) and from several threads at
// once (a caller finding the stamp in use paints directly), its pixels are
// the direct ones.
TEST_F(GuestDraw, BurrowChamberStampGivesTheDirectPixels) {
    auto run = [](pl_world *V, i32 n0, i32 count) {
        std::vector<u32> start((size_t)V->w * V->h), got;
        const u32 base1 = pal_dirt1(V), base2 = pal_dirt2(V);
        u32 st = 7u + (u32)n0;
        for (i32 n = n0; n < n0 + count; ++n) {
            V->pal[PW_DIRT1] = n % 3 == 0 ? base1 : lowbias32((u32)n) & 0xFFFFFFu;
            V->pal[PW_DIRT2] = n % 5 == 0 ? base2 : lowbias32((u32)n * 3u) & 0xFFFFFFu;
            V->cam_dy = n % 7 - 3;
            const i32 sx = (n * 31) % (V->w + 60) - 30, row = (n * 17) % (V->h + 40) - 20;
            pl_guest g{};
            g.kind = PL_GUEST_MOLE;
            g.dir = 1;
            g.x = V->cam_x + (f64)sx;
            g.y = (f32)row;
            g.age = 4.7f;  // no rows of the mole show
            for (u32 &p : start) p = (st = st * 1664525u + 1013904223u) >> 8;
            std::copy(start.begin(), start.end(), V->px);
            draw_guest_deep(V, &g, (i32)wcol(V->cam_x));
            got.assign(V->px, V->px + start.size());
            std::copy(start.begin(), start.end(), V->px);
            mole_in_chamber_direct(V, sx, row);
            if (!std::equal(got.begin(), got.end(), V->px)) return n;
        }
        return -1;
    };
    EXPECT_EQ(run(W, 0, 200), -1);
    std::atomic<i32> bad{0};
    std::vector<std::thread> threads;
    for (i32 k = 0; k < 4; ++k)
        threads.emplace_back([&, k] {
            pl_world *V = pl_create(97 + 20 * k, 61 + 9 * k, 7);
            V->cam_x = 1000.0;
            if (run(V, 1000 * k, 150) >= 0) ++bad;
            pl_destroy(V);
        });
    for (auto &t : threads) t.join();
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
