// The sunken ship: buried below the bed row, its breach, its flag.
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "ug_fixture.h"

namespace {

constexpr u32 FRAME = 0x3A2616u, PLANK_DARK = 0x654428u, HOLE = 0x1A1410u, FLAG = 0x15151Cu;

i32 breach_k(u32 v) { return (i32)(12.0f * hash01(v * PL_G, 1)); }

}  // namespace

TEST(Wreck, NothingBelowTheBedRow) {
    for (i32 sink : {3, 18, 24})
        for (u32 v : {1u, 77u, 0xDEADBEEFu})
            for (f32 t : {0.0f, 1.3f, 100.7f}) {
                UgWorld W(200, 140, 1);
                W->cam_dy = 5;
                const i32 sb = 100;
                dv_wreck(W.get(), 90, sb, sink, v, t);
                for (i32 y = sb + 1; y + W->cam_dy < W->h; ++y)
                    for (i32 x = 0; x < W->w; ++x)
                        ASSERT_EQ(W.at_row(x, y), ug_test::MARK) << sink << " " << v << " " << x << " " << y;
                // The bed row itself is drawn (the anchor's crown lies on sb - 3,
                // the gold heap reaches it).
                i64 on_bed = 0;
                for (i32 x = 0; x < W->w; ++x) on_bed += W.at_row(x, sb) != ug_test::MARK;
                EXPECT_GT(on_bed, 0) << sink;
            }
}

TEST(Wreck, DeeperSunkShowsLessHull) {
    i64 shown[3];
    const i32 sinks[3] = {3, 18, 24};
    for (i32 k = 0; k < 3; ++k) {
        UgWorld W(200, 140, 1);
        dv_wreck(W.get(), 90, 120, sinks[k], 5u, 0.0f);
        shown[k] = W.changed();
    }
    EXPECT_GT(shown[0], shown[1]);
    EXPECT_GT(shown[1], shown[2]);
}

TEST(Wreck, BreachColumnsFollowTheKey) {
    // The breach spans o = k - 16 .. k - 3: frame at both edges, ribs at
    // k - 12, k - 8, k - 4 and dark hole between; portholes outside it are
    // two rows of hole at most.
    std::vector<i32> ks;
    for (u32 v = 1; v < 400 && ks.size() < 12; ++v) {
        const i32 k = breach_k(v);
        bool seen = false;
        for (i32 q : ks) seen = seen || q == k;
        if (seen) continue;
        ks.push_back(k);
        UgWorld W(200, 140, 1);
        const i32 x = 90, sb = 120;
        dv_wreck(W.get(), x, sb, 3, v, 0.0f);
        auto holes = [&](i32 o) {
            i32 n = 0;
            for (i32 y = 0; y <= sb; ++y) n += W.at(x + o, y) == HOLE;
            return n;
        };
        auto has = [&](i32 o, u32 c) {
            for (i32 y = 0; y <= sb; ++y)
                if (W.at(x + o, y) == c) return true;
            return false;
        };
        for (i32 o = -46; o <= 46; ++o) {
            const bool inside = o > k - 16 && o < k - 3;
            const bool rib = o == k - 12 || o == k - 8 || o == k - 4;
            if (inside && !rib) {
                EXPECT_GE(holes(o), 3) << k << " " << o;
            } else {
                EXPECT_LE(holes(o), 2) << k << " " << o;
            }
            if (rib) {
                EXPECT_TRUE(has(o, PLANK_DARK)) << k << " " << o;
            }
        }
        EXPECT_TRUE(has(k - 16, FRAME));
        EXPECT_TRUE(has(k - 3, FRAME));
    }
    EXPECT_EQ(ks.size(), 12u);
}

TEST(Wreck, FlagRowsByFlutterParity) {
    // Flutter floor(0.8 sin(2.2 t) + 0.5) is 0 at t = 0, 1 at the sine's
    // crest and -1 at its trough; columns 3-5 and 9 hang a row lower, and the
    // pattern inverts for an odd flutter.
    const f32 pi = 3.14159265f;
    struct Case {
        f32 t;
        i32 parity;
    };
    const Case cases[] = {{0.0f, 0}, {pi / 4.4f, 1}, {3.0f * pi / 4.4f, 1}};
    const i32 x = 90, sb = 130, sink = 3, hb = sb + sink;
    for (const Case &c : cases) {
        UgWorld W(200, 140, 1);
        dv_wreck(W.get(), x, sb, sink, 9u, c.t);
        for (i32 j = 0; j <= 9; ++j) {
            const bool low = (j >= 3 && j <= 5) || j == 9;
            const i32 d = (low ? 1 : 0) ^ c.parity;
            const i32 col = x - 4 + j;
            EXPECT_EQ(W.at(col, hb - 66) == FLAG, d == 0) << c.t << " " << j;
            EXPECT_EQ(W.at(col, hb - 60) == FLAG, d == 1) << c.t << " " << j;
            EXPECT_EQ(W.at(col, hb - 63) == FLAG || W.at(col, hb - 63) == 0xF4F4F4u, true);
        }
    }
}

TEST(Wreck, SeaweedStandsOnTheSternDeck) {
    // The lowest weed segment sits on the row just above the hull's top row
    // at its column, for every burial depth.
    for (i32 sink : {3, 18, 24}) {
        UgWorld W(200, 140, 1);
        const i32 x = 90, sb = 120;
        dv_wreck(W.get(), x, sb, sink, 4u, 0.0f);
        for (i32 s = 0; s < 3; ++s) {
            const i32 o = -44 + 4 * s;
            // The hull's top (rail) row at column o.
            i32 rail = -1;
            for (i32 y = 0; y <= sb; ++y) {
                const u32 c = W.at(x + o, y);
                if (c != ug_test::MARK && c != 0x2FA85Au && c != 0x1F8A48u) {
                    rail = y;
                    break;
                }
            }
            if (rail < 0) continue;  // buried below the bed
            bool weed_above = false;
            for (i32 dx = -2; dx <= 3; ++dx) {
                const u32 c = W.at(x + o + dx, rail - 1);
                weed_above = weed_above || c == 0x2FA85Au || c == 0x1F8A48u;
            }
            EXPECT_TRUE(weed_above) << sink << " " << s;
        }
    }
}

TEST(Wreck, ASmallViewShowsTheSameCutOfTheWholeShip) {
    // The whole ship on a large canvas, then small views of it at many
    // offsets, raised and lowered: each shows exactly its window of the
    // whole picture, including views that cut the hull, the masts or the
    // bed row, and views that miss the ship.
    for (i32 sink : {3, 24})
        for (u32 v : {5u, 0xC0FFEEu})
            for (f32 t : {0.7f, 3.2e7f}) {
                UgWorld Big(300, 200, 1);
                const i32 X = 150, SB = 150;
                dv_wreck(Big.get(), X, SB, sink, v, t);
                for (i32 x0 : {-100, 40, 95, 130, 180, 205, 240, 400})
                    for (i32 dy : {-160, -130, -95, -60, 0, 30, 200}) {
                        UgWorld S(64, 40, 1);
                        S->cam_dy = dy;
                        dv_wreck(S.get(), X - x0, SB, sink, v, t);
                        for (i32 s = 0; s < S->h; ++s)
                            for (i32 c = 0; c < S->w; ++c) {
                                const i64 bx = c + x0, by = s - dy;
                                const u32 want = (bx >= 0 && bx < Big->w && by >= 0 && by < Big->h)
                                                     ? Big.at(bx, by)
                                                     : ug_test::MARK;
                                ASSERT_EQ(S.at(c, s), want) << sink << " " << v << " " << t << " view " << x0 << ","
                                                            << dy << " at " << c << "," << s;
                            }
                    }
            }
}

TEST(Wreck, KeptStampsDrawLikeTheDirectForm) {
    // The fixed parts are kept between calls as stamps: more wrecks than are
    // kept, with keys repeating at other bed rows and sinks (a stamp fits
    // only its own), every sink the lake uses and the bounds of the kept
    // range, sinks beyond it (drawn directly), views cutting the ship at
    // every side, late clocks, over a mottled canvas so that the sail's
    // blend shows; drawn in one order and again in others and from several
    // threads at once (where a caller finding every stamp in use draws
    // directly): every call gives the direct form's pixels.
    struct piece {
        u32 v;
        i32 sb, sink;
    };
    const i32 SINKS[] = {3, 18, 24, 0, 25, -2};
    std::vector<piece> pieces;
    for (u32 i = 0; i < 14; ++i) pieces.push_back({0x9E3779B9u * (i % 5 + 1), 90 + (i32)(i % 4) * 7, SINKS[i % 6]});
    struct view {
        i32 x, dy;
        f32 t;
    };
    const view VIEWS[] = {{60, 0, 2.5f}, {60, -40, 0.3f}, {60, 25, 3.2e7f}, {-40, -10, 11.0f},
                          {150, 30, 7.7f}, {3, 70, 1.0f},   {100, -95, 5.0f}};
    auto mottle = [](pl_world *W) {
        for (i64 i = 0; i < (i64)W->w * W->h; ++i) W->px[i] = lowbias32((u32)i * 0x9E3779B9u) & 0xFFFFFFu;
    };
    auto draw = [&](const piece &p, const view &q, bool direct) {
        UgWorld W(140, 110, 1);
        W->cam_dy = q.dy;
        mottle(W.get());
        if (direct)
            u_wreck_direct(W.get(), q.x, p.sb, p.sink, p.v, q.t);
        else
            dv_wreck(W.get(), q.x, p.sb, p.sink, p.v, q.t);
        return std::vector<u32>(W->px, W->px + (size_t)W->w * W->h);
    };
    std::vector<std::vector<u32>> want;
    for (const piece &p : pieces)
        for (const view &q : VIEWS) want.push_back(draw(p, q, true));
    constexpr size_t NV = sizeof VIEWS / sizeof VIEWS[0];
    auto check = [&](u32 order_key) {
        for (size_t n = 0; n < pieces.size(); ++n) {
            const size_t i = (n * 5 + order_key) % pieces.size();
            for (size_t d = 0; d < NV; ++d)
                if (draw(pieces[i], VIEWS[d], false) != want[i * NV + d]) return false;
        }
        return true;
    };
    EXPECT_TRUE(check(0));
    EXPECT_TRUE(check(3));
    std::vector<std::thread> threads;
    std::atomic<i32> bad{0};
    for (u32 k = 0; k < 6; ++k)
        threads.emplace_back([&, k] {
            for (i32 rep = 0; rep < 3; ++rep)
                if (!check(k + 3 * rep)) ++bad;
        });
    for (auto &t : threads) t.join();
    EXPECT_EQ(bad.load(), 0);
}
