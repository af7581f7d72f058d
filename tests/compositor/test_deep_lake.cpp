// The swimming lakes' deep set pieces and squids: the cell cycle, the
// wreck's sink, the clam's opening cycle, the rock pile's kept picture, and
// where the squids may show.
#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "compositor/ell_upright.h"
#include "compositor/lake_parts.h"
#include "lake_fixture.h"
#include "underground/pl_underground.h"

namespace {

using lake_test::px_at;

constexpr u32 CLAM_RIM = 0xFFF3D2u, CAVE = 0x14101Cu, PEARL = 0xF4EEF8u;
constexpr u32 MANTLE[5] = {0x2FA8D8u, 0x8A5AD8u, 0x2FC4B2u, 0xFFB0DCu, 0xFF7AC8u};
constexpr u32 GIANT = 0xB02A3Au;

TEST_F(LakeTest, DeepCellsCycleWreckClamRocksClamWreck) {
    const pl_deep CYCLE[5] = {PL_DEEP_WRECK, PL_DEEP_CLAM, PL_DEEP_ROCKS, PL_DEEP_CLAM, PL_DEEP_WRECK};
    for (u32 seed : {0u, 511u, 512u, 0x12345678u, 0xFFFFFFFFu}) {
        W->lake_seed = seed;
        const u32 start = (seed >> 9) % 5u;
        for (i64 c = 0; c <= 24; ++c) {
            const u32 k = (u32)((start + c) % 5);
            EXPECT_EQ(deep_kind(W, c), CYCLE[k]) << seed << " cell " << c;
        }
    }
}

TEST_F(LakeTest, WreckSinksByLakeKindAndDepth) {
    struct row {
        i32 kind, depth, sink;
    };
    const row ROWS[] = {{PL_LAKE_DEEP, 26, 3},    {PL_LAKE_DEEP, 30, 3},    {PL_LAKE_DEEP, 31, 3},
                        {PL_LAKE_DEEP, 140, 3},   {PL_LAKE_SHALLOW, 26, 18}, {PL_LAKE_SHALLOW, 30, 18},
                        {PL_LAKE_SHALLOW, 31, 24}, {PL_LAKE_SHALLOW, 45, 24}};
    for (const row &r : ROWS) {
        W->lake_kind = r.kind;
        EXPECT_EQ(deep_wreck_sink(W, r.depth), r.sink) << r.kind << " " << r.depth;
    }
}

TEST_F(LakeTest, DeepFeaturesStandOnlyOnDeepWaterAwayFromTheEnds) {
    // Over many seeds: clam and rock pixels come only from features whose
    // column lies 100 px inside both ends over water at least 26 deep, and a
    // clam cell shows clam shells while a rock cell shows the cave.
    W->cam_dy = -70;
    i32 clams = 0, rocks = 0;
    for (u32 seed = 1; seed <= 40; ++seed) {
        frame_test::put_lake(W, 1000.0, 1700.0, seed % 2 ? PL_LAKE_DEEP : PL_LAKE_SHALLOW, 0, 80.0f);
        W->lake_seed = seed * 0x2545F491u;
        const u32 m = (W->lake_seed ^ 0xD1FEu) * PL_G;
        for (i64 c = 4; c <= 9; ++c) {
            const u32 key = cell_hash(m, (i32)c);
            const i64 X = 200 * c + (i32)(70.0f * hash01(key, 1)) + 70;
            W->cam_x = (f64)(X - 80);
            auto px = run(draw_deep_features);
            const bool placed = X >= 1100 && X <= 1600 && lake_depth(W, (i32)X) >= 26;
            const pl_deep k = deep_kind(W, c);
            if (!placed || k == PL_DEEP_WRECK) {
                EXPECT_FALSE(lake_test::has_colour(px, CLAM_RIM)) << seed << " " << c;
                EXPECT_FALSE(lake_test::has_colour(px, CAVE)) << seed << " " << c;
                continue;
            }
            EXPECT_EQ(lake_test::has_colour(px, CLAM_RIM), k == PL_DEEP_CLAM) << seed << " " << c;
            EXPECT_EQ(lake_test::has_colour(px, CAVE), k == PL_DEEP_ROCKS) << seed << " " << c;
            clams += k == PL_DEEP_CLAM;
            rocks += k == PL_DEEP_ROCKS;
        }
    }
    EXPECT_GT(clams, 5);
    EXPECT_GT(rocks, 3);
}

// The clam drawn at a chosen point p of its cycle.
std::vector<px_at> clam_at(pl_world *W, u32 key, f32 p, i32 sx, i32 b) {
    const f32 tf = (p - hash01(key, 1) + 1.0f) / 0.15f;  // lands within a hair of p
    frame_test::fill(W, lake_test::BG);
    dv_clam(W, key, sx, b, tf);
    return lake_test::changed(W);
}

TEST_F(LakeTest, ClamOpensHoldsSnapsShutAndRests) {
    const i32 sx = 80, b = 120;
    struct row {
        f32 p;
        bool mantle, pearl, lifted;
    };
    // Opening (o about 0.46), open, snapping shut (o = 0.6), shut.
    const row ROWS[] = {{0.2f, true, true, true}, {0.5f, true, true, true}, {0.82f, true, true, true},
                        {0.9f, false, false, false}};
    for (u32 key : {0x1234567u, 0x9E3779B1u, 0xDEADBEEFu}) {
        for (const row &r : ROWS) {
            auto px = clam_at(W, key, r.p, sx, b);
            bool mantle = false;
            for (u32 c : MANTLE) mantle = mantle || lake_test::has_colour(px, c);
            EXPECT_EQ(mantle, r.mantle) << r.p;
            EXPECT_EQ(lake_test::has_colour(px, PEARL), r.pearl) << r.p;
            // Shut, the lid is a half-disc 8 rows over the hinge line; open,
            // its far end lifts well above that.
            i32 top = INT32_MAX, bottom = INT32_MIN;
            for (const px_at &q : px) {
                if (q.c == 0xE6D8B4u || q.c == 0xB8A57Cu || q.c == CLAM_RIM) top = std::min(top, q.y);
                bottom = std::max(bottom, q.y);
            }
            if (r.lifted)
                EXPECT_LT(top, b - 7 - 9) << r.p;
            else
                EXPECT_EQ(top, b - 7 - 8) << r.p;
            EXPECT_LE(bottom, b) << r.p;  // nothing below the bed row
        }
    }
}

TEST_F(LakeTest, RockPileAndOctopusStayAboveTheBed) {
    for (u32 hc : {0u, 1u, 0xCAFEBABEu})
        for (f32 tf : {0.0f, 1.3f, 2.9f, 40.0f}) {
            auto px = run([&](pl_world *w) { dv_rock_pile(w, hc, 80, 120, tf); });
            ASSERT_FALSE(px.empty());
            for (const px_at &p : px) EXPECT_LE(p.y, 120) << hc << " " << tf;
            // The octopus's colour follows the parity of the cell's hash.
            EXPECT_TRUE(lake_test::has_colour(px, (hc & 1u) ? 0xE0508Au : 0xFF8A4Au));
            // Its arms show only on the three rows down to the bed.
            for (const px_at &p : px) {
                if (p.y >= 118 && (p.x < 80 - 15 || p.x > 80 + 15)) {
                    EXPECT_TRUE(p.c == 0xF4E8D0u || p.c == 0xD8C8A8u || p.c == 0xFFB0C0u || p.c == 0xE890A0u ||
                                p.c == 0x8A8FA2u || p.c == 0x4A4D5Cu || p.c == 0x45485Au || p.c == 0x6B6F7Eu)
                        << std::hex << p.c;
                }
            }
        }
}

TEST_F(LakeTest, SquidsNeedDeepWaterAndOnlyDeepLakesHaveTheGiant) {
    // Over shallow water (under 24 px) no squid shows; a shallow lake never
    // shows the giant's colour; a deep one does.
    auto scan = [&](i32 kind, f32 depth, u32 *giant_px) {
        i32 any = 0;
        *giant_px = 0;
        frame_test::put_lake(W, 0.0, 2000.0, kind, 0, depth);
        W->cam_dy = -70;
        for (f64 t = 0.0; t < 240.0; t += 6.0)
            for (f64 cam = 0.0; cam < 2000.0; cam += 150.0) {
                W->t = t;
                W->cam_x = cam;
                auto px = run(draw_swimmers);
                any += !px.empty();
                for (const px_at &p : px) *giant_px += p.c == GIANT;
            }
        return any;
    };
    u32 giant = 0;
    EXPECT_EQ(scan(PL_LAKE_DEEP, 23.0f, &giant), 0);
    EXPECT_GT(scan(PL_LAKE_SHALLOW, 60.0f, &giant), 0);
    EXPECT_EQ(giant, 0u);
    EXPECT_GT(scan(PL_LAKE_DEEP, 120.0f, &giant), 0);
    EXPECT_GT(giant, 0u);
}

TEST_F(LakeTest, ShallowLakeHasOneSquidDeepLakeThree) {
    // Each squid has its own colour: the giant (q = 0 in a deep lake), q = 1
    // and the others. Over a long lake and many times a shallow lake shows only
    // q = 0's colour and a deep lake all three.
    struct row {
        i32 kind;
        bool giant, q1, other;
    };
    const row ROWS[] = {{PL_LAKE_SHALLOW, false, false, true}, {PL_LAKE_DEEP, true, true, true}};
    for (const row &r : ROWS) {
        bool giant = false, q1 = false, other = false;
        for (u32 seed = 1; seed <= 3; ++seed) {
            frame_test::put_lake(W, 0.0, 2400.0, r.kind, 0, 140.0f);
            W->lake_seed = seed * 0x9E3779B9u;
            W->cam_dy = -100;
            for (f64 t = 0.0; t < 200.0; t += 7.0)
                for (f64 cam = 0.0; cam < 2400.0; cam += 140.0) {
                    W->t = t;
                    W->cam_x = cam;
                    for (const px_at &p : run(draw_swimmers)) {
                        giant = giant || p.c == GIANT;
                        q1 = q1 || p.c == 0xE0607Au;
                        other = other || p.c == 0xFF8A6Au;
                    }
                }
        }
        EXPECT_EQ(giant, r.giant) << r.kind;
        EXPECT_EQ(q1, r.q1) << r.kind;
        EXPECT_EQ(other, r.other) << r.kind;
    }
}

TEST_F(LakeTest, SquidsStayNearTheirZone) {
    // A squid's base lies between lake_x0 + 70 and lake_x1 - 70; its mantle
    // reaches 29 px ahead and its tentacles 46 behind.
    for (u32 seed = 1; seed <= 8; ++seed) {
        frame_test::put_lake(W, 1000.0, 1400.0, PL_LAKE_DEEP, 0, 120.0f);
        W->lake_seed = seed * 0x68E31DA4u;
        W->cam_dy = -70;
        for (f64 t = 0.0; t < 60.0; t += 2.5)
            for (f64 cam : {900.0, 1050.0, 1200.0, 1330.0}) {
                W->t = t;
                W->cam_x = cam;
                for (const px_at &p : run(draw_swimmers)) {
                    const i64 X = (i64)cam + p.x;
                    EXPECT_GE(X, 1070 - 52);
                    EXPECT_LE(X, 1330 + 52);
                }
            }
    }
    // A lake too short for a squid's stretch has none.
    frame_test::put_lake(W, 1000.0, 1140.0, PL_LAKE_DEEP, 0, 120.0f);
    W->cam_x = 1000.0;
    EXPECT_TRUE(run(draw_swimmers).empty());
}


// The rock pile as first painted, every part every frame.
void rock_pile_reference(pl_world *W, u32 hc, i32 sx, i32 b, f32 tf) {
    const u32 key = hc * PL_G;
    const f32 u2 = hash01(key, 2), u3 = hash01(key, 3);
    dv_rock(W, sx - 12, b - 8, b + 1, 13.0f, 10.0f);
    dv_rock(W, sx + 12, b - 6, b + 1, 11.0f, 8.0f);
    dv_rock(W, sx, b - 14, b + 1, 14.0f, 7.0f);
    ell_upright(W, sx, b - 5, 0x14101Cu, b + 1, 7.0f, 6.0f);
    for (i32 j = 0; j < 16; ++j) {
        const u32 kj = cell_hash(key, j + 40);
        const i32 y = b - 18 + (i32)(17.0f * hash01(kj, 1));
        if (y > b) continue;
        pset(W, sx - 22 + (i32)(44.0f * hash01(kj, 0)), y, (j & 1) ? 0x8A8FA2u : 0x4A4D5Cu);
    }
    const u32 oc = (hc & 1u) ? 0xE0508Au : 0xFF8A4Au;
    const i32 hy = b - 7 + (i32)std::floor(std::sin(6.0f * u3 + 1.6f * tf) + 0.5f);
    ell_upright(W, sx + 1, hy, oc, PL_NO_CUT, 7.0f, 6.0f);
    ell_upright(W, sx - 1, hy - 2, lerpc(oc, 0xFFFFFFu, 0.32f), PL_NO_CUT, 3.5f, 2.4f);
    R(W, sx - 4, hy, 4, 4, 0xFFFFFFu);
    R(W, sx + 2, hy, 4, 4, 0xFFFFFFu);
    if (std::fmod(6.0f * u3 + tf, 4.5f) < 0.18f) {
        const u32 lid = mulc(oc, 0.6f);
        R(W, sx - 4, hy + 2, 4, 1, lid);
        R(W, sx + 2, hy + 2, 4, 1, lid);
    } else {
        R(W, sx - 2, hy + 1, 2, 3, PL_INK);
        R(W, sx + 4, hy + 1, 2, 3, PL_INK);
    }
    const f32 reach = 0.6f + 0.6f * (0.5f + 0.5f * std::sin(6.0f * u2 + 0.7f * tf));
    const u32 sucker = lerpc(oc, 0xFFFFFFu, 0.35f);
    for (i32 a = 0; a < 6; ++a)
        for (i32 s = 0; b - 2 + s <= b; ++s) {
            const f32 fs = (f32)s;
            const i32 x = sx - 5 + 2 * a +
                          (i32)std::floor(std::sin(0.9f * (f32)a + 2.4f * tf - 0.5f * fs) * ((0.22f * fs + 0.8f) * reach) + 0.5f) +
                          ((a - 3) * s) / 5;
            pset(W, x, b - 2 + s, s % 3 == 1 ? sucker : oc);
        }
    pset(W, sx - 18, b - 1, 0xF4E8D0u);
    pset(W, sx - 17, b - 1, 0xF4E8D0u);
    pset(W, sx - 17, b - 2, 0xD8C8A8u);
    pset(W, sx + 18, b - 1, 0xFFB0C0u);
    pset(W, sx + 19, b - 1, 0xFFB0C0u);
    pset(W, sx + 18, b - 2, 0xE890A0u);
}

struct rock_case {
    u32 hc;
    i32 sx, b;
    f32 t;
};

// A dozen piles (more than the kept pictures), each coming back after
// others, at and beyond the canvas's side edges and cut by its top and
// bottom rows, through the octopus's blinks and late clocks.
std::vector<rock_case> rock_cases(const pl_world *W) {
    std::vector<rock_case> v;
    const i32 SX[] = {-27, -6, 40, W->w - 9, W->w + 27};
    const i32 B[] = {W->ground_y + 40, -W->cam_dy + 3, -W->cam_dy + W->h + 24, W->ground_y + 55};
    for (i32 round = 0; round < 3; ++round)
        for (u32 k = 1; k <= 12; ++k)
            for (i32 step = 0; step < 10; ++step) {
                const f32 t = 0.61f * (f32)(step + 10 * round) + (k > 9 ? 4.0e5f : 0.0f);
                v.push_back({cell_hash(0x70C5u, (i32)k), SX[(step + k) % 5], B[(step / 5 + k + (u32)round) % 4], t});
            }
    return v;
}

TEST_F(LakeTest, RockPilesKeptBetweenFramesGiveTheDirectFormsPixels) {
    i64 drawn = 0;
    for (const rock_case &c : rock_cases(W)) {
        lake_test::mottle(W, c.hc);
        dv_rock_pile(W, c.hc, c.sx, c.b, c.t);
        const std::vector<u32> got(W->px, W->px + (size_t)W->w * W->h);
        lake_test::mottle(W, c.hc);
        rock_pile_reference(W, c.hc, c.sx, c.b, c.t);
        const std::vector<u32> want(W->px, W->px + (size_t)W->w * W->h);
        lake_test::mottle(W, c.hc);
        for (size_t i = 0; i < want.size(); ++i) drawn += want[i] != W->px[i];
        ASSERT_EQ(got, want) << "pile " << c.hc << " at " << c.sx << "," << c.b << " t " << c.t;
    }
    EXPECT_GT(drawn, 50000);
}

TEST_F(LakeTest, RockPilesKeptOnTwoThreadsGiveTheDirectFormsPixels) {
    // Two worlds drawing piles at once, each checked against the direct
    // form worked out beforehand.
    const std::vector<rock_case> all = rock_cases(W);
    lake_test::expect_kept_on_two_threads(
        W, all, 4, [](const rock_case &c) { return c.hc; },
        [](pl_world *U, const rock_case &c) { rock_pile_reference(U, c.hc, c.sx, c.b, c.t); },
        [](pl_world *U, const rock_case &c) { dv_rock_pile(U, c.hc, c.sx, c.b, c.t); });
}

}  // namespace

TEST_F(LakeTest, SquidPixelsArePinned) {
    // The squids' pixels (mantle outline, fins, head, arms and tentacles)
    // over deep and shallow lakes, many clocks (late ones too) and cameras,
    // views cut at the top and the bottom: one hash of every canvas, pinned
    // when the mantle's outline was still worked out column by column.
    uint64_t h = 0xCBF29CE484222325ull;
    i64 painted = 0;
    for (i32 kind : {PL_LAKE_DEEP, PL_LAKE_SHALLOW})
        for (i32 dy : {-70, -20, -110})
            for (f64 t : {0.0, 3.7, 19.25, 61.0, 4.0e5})
                for (f64 cam = 0.0; cam < 2000.0; cam += 97.0) {
                    frame_test::put_lake(W, 0.0, 2000.0, kind, 0, kind == PL_LAKE_DEEP ? 120.0f : 60.0f);
                    W->cam_dy = dy;
                    W->t = t;
                    W->cam_x = cam;
                    blank();
                    draw_swimmers(W);
                    for (i64 i = 0; i < (i64)W->w * W->h; ++i) {
                        painted += W->px[i] != lake_test::BG;
                        h ^= W->px[i];
                        h *= 0x100000001B3ull;
                    }
                }
    EXPECT_GT(painted, 10000);
    EXPECT_EQ(h, 0x1b9dbc2e27eed659ull) << std::hex << h;
}

TEST_F(LakeTest, SquidPixelsOnSmallOddAndWideCanvasesArePinned) {
    // The squids' pixels on the smallest canvas, odd sizes and one wider
    // than the arms' reach, over lakes near the origin and far along, the
    // late clocks and cameras stepping across the squids so that the
    // canvas's four edges cut their mantles, arms and tentacles: one hash
    // of every canvas, pinned when every arm and tentacle segment was
    // still tested against the canvas one by one.
    struct size {
        i32 w, h;
    };
    const size SIZES[] = {{64, 64}, {97, 71}, {331, 187}};
    uint64_t h = 0xCBF29CE484222325ull;
    i64 painted = 0;
    for (const size &s : SIZES) {
        pl_resize(W, s.w, s.h);
        for (f64 x0 : {1000.0, 1073741824.0, -52000.0})
            for (i32 kind : {PL_LAKE_DEEP, PL_LAKE_SHALLOW})
                for (f64 t : {2.0, 47.5, 3.3e5})
                    for (i32 dy : {-30, -70, -120})
                        for (f64 cam = x0 - 160.0; cam < x0 + 1260.0; cam += 53.0) {
                            frame_test::put_lake(W, x0, x0 + 1200.0, kind, 0, kind == PL_LAKE_DEEP ? 120.0f : 60.0f);
                            W->lake_seed = (u32)(i64)(x0 + t) * 0x9E3779B1u + (u32)kind;
                            W->cam_dy = dy;
                            W->t = t;
                            W->cam_x = cam;
                            blank();
                            draw_swimmers(W);
                            for (i64 i = 0; i < (i64)W->w * W->h; ++i) {
                                painted += W->px[i] != lake_test::BG;
                                h ^= W->px[i];
                                h *= 0x100000001B3ull;
                            }
                        }
    }
    EXPECT_GT(painted, 20000);
    EXPECT_EQ(h, 0xf61cf4a3c0578190ull) << std::hex << h;
}
