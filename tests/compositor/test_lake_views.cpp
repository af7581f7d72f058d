// The lake's painters seen through a narrow or panned view: every pixel a
// view shows is the pixel a wider view shows at the same world place. The
// painters skip whole items, columns and sines that cannot reach the
// canvas; a skip that dropped a pixel on it, or painted one it should not,
// shows up here as a difference at the view's edges.
#include <cmath>
#include <vector>

#include "lake_fixture.h"

namespace {

// A background that depends only on the world place, so that two views
// start alike where they overlap and every blend shows.
void mottle(pl_world *W) {
    const i64 cam = wcol(W->cam_x);
    for (i32 y = 0; y < W->h; ++y)
        for (i32 x = 0; x < W->w; ++x) {
            const u32 k = (u32)(cam + x) * 0x9E3779B9u ^ (u32)(y - W->cam_dy) * 0x85EBCA6Bu;
            W->px[(i64)y * W->w + x] = lowbias32(k) & 0xFFFFFFu;
        }
}

struct view {
    i32 w;
    f64 cam;
    i32 dy;
};

// The painter's pixels through view v, laid out by view columns and rows
// (v.w becomes the canvas width: the world has a least one).
template <class F>
std::vector<u32> paint(pl_world *W, F f, view &v) {
    pl_resize(W, v.w, W->h);
    v.w = W->w;
    W->cam_x = v.cam;
    W->cam_dy = v.dy;
    mottle(W);
    f(W);
    return std::vector<u32>(W->px, W->px + (size_t)W->w * W->h);
}

// Whether the narrow view n shows what the wide view m shows at the world
// places they share; counts the shared pixels the painter changed.
void expect_same_where_shared(const pl_world *W, const std::vector<u32> &a, const view &n, const std::vector<u32> &b,
                              const view &m, const char *what, i64 *changed) {
    const i64 dx = (i64)n.cam - (i64)m.cam;
    i64 bad = 0;
    for (i32 y = 0; y < W->h; ++y) {
        const i64 ym = (i64)y - n.dy + m.dy;  // the same world row in view m
        if (ym < 0 || ym >= W->h) continue;
        for (i32 x = 0; x < n.w; ++x) {
            const i64 xm = x + dx;
            if (xm < 0 || xm >= m.w) continue;
            const u32 p = a[(size_t)y * n.w + x], q = b[(size_t)ym * m.w + xm];
            if (p != q && bad++ < 3)
                ADD_FAILURE() << what << ": view " << n.w << " at " << n.cam << " dy " << n.dy << " pixel " << x << ","
                              << y << " has " << std::hex << p << " where the wide view has " << q << std::dec
                              << " (t " << W->t << ")";
            const u32 k = (u32)(n.cam + x) * 0x9E3779B9u ^ (u32)(y - n.dy) * 0x85EBCA6Bu;
            if (p != (lowbias32(k) & 0xFFFFFFu)) ++*changed;
        }
    }
    EXPECT_EQ(bad, 0) << what;
}

inline i32 round_down(f32 v) { return (i32)std::floor(v); }

// A squid by its direct form: every column, segment and sine worked out
// whether or not it lands on the canvas.
void squid_reference(pl_world *W, i32 q, i64 cam, f32 tf, f64 z0, f64 z1) {
    const bool deep = W->lake_kind == PL_LAKE_DEEP;
    const bool giant = deep && q == 0;
    const u32 key = cell_hash((W->lake_seed ^ 0x5E1D0u) * PL_G, q);
    const f32 E = giant ? 46.0f : (deep ? 22.0f : 15.0f);
    const f32 V = giant ? 15.0f : 30.0f;
    const f32 P = giant ? 3.6f : 2.5f;
    const u32 c = giant ? 0xB02A3Au : (q == 1 ? 0xE0607Au : 0xFF8A6Au);
    const f32 df = giant ? 0.66f : 0.3f + 0.2f * hash01(key, 9);
    const f32 tt = tf + 40.0f * hash01(key, 4);
    const f64 S = z1 - z0;

    // Strokes: the speed rises from 0 to V and back in every period.
    const f32 stroke = 0.5f * tt + std::sin(6.28318f * tt / P) * P / (-12.566f);
    const f64 pos = std::fmod((f64)stroke * (f64)V + (f64)hash01(key, 7) * S, S);
    const i32 dr = (key & 1u) ? 1 : -1;
    const f64 X = dr > 0 ? z0 + pos : z1 - pos;
    const i64 col = wcol(X);
    if (col - cam < -200 || col - cam > (i64)W->w + 200) return;  // wholly off the canvas
    const i32 dep = lake_depth(W, (i32)col);
    if (dep < 24) return;

    const i32 y0 = (i32)((f32)dep * df + (f32)W->ground_y + 6.0f * std::sin(6.0f * hash01(key, 5) + 0.31f * tt));
    const i32 o = (i32)(0.12f * E);
    const i32 bx = (i32)(col - cam) + (dr > 0 ? -o : o);
    const u32 light = lerpc(c, 0xFFFFFFu, 0.38f), dark = mulc(c, 0.72f);
    const f32 st = std::sin(tt * 3.14159f / P);
    const f32 M = E * (0.15f - 0.025f * st * st);

    // Mantle ahead of the base, tapering to its tip.
    const f32 mlen = 0.62f * E;
    const i32 L = (i32)mlen;
    for (i32 kk = 0; kk < L; ++kk) {
        const f32 a = (f32)kk / mlen;
        const f32 cube = 1.0f - a * a * a;
        const i32 hh = (i32)((0.45f * std::sin(3.0f * a + 0.2f) + 0.55f) * powf(cube > 0.0f ? cube : 0.0f, 0.55f) * M + 0.5f);
        const i32 x = bx + kk * dr;
        const f32 shimmer = 0.55f * (0.5f * std::sin((f32)x + 3.0f * tf) + 0.5f);
        for (i32 i = -hh; i <= hh; ++i) {
            u32 col_c = i < -(hh >> 1) ? dark : (i > (hh >> 1) ? light : c);
            if ((7 * x + 5 * i) % 13 == 0 && (i < 0 ? -i : i) < hh) col_c = lerpc(col_c, 0xFFD0E0u, shimmer);
            pset(W, x, y0 + i, col_c);
        }
    }

    // Fins at the mantle's tip.
    const f32 flen = 0.34f * 0.62f * E;
    const i32 F = (i32)flen;
    for (i32 i = 0; i < F; ++i) {
        const i32 x = bx + (L - 1 - i) * dr;
        const i32 fh = (i32)(0.6f * M) + (i32)((1.0f - (f32)i / flen) * (f32)(i + 1) * 0.55f + 0.6f);
        const i32 half = (fh > 0 ? fh : 0) >> 1;
        pset(W, x, y0 - (i32)M - half, dark);
        pset(W, x, y0 + (i32)M + half, dark);
    }

    // Head and eye.
    ell_fill(W, bx, y0, light, PL_NO_CUT, 0.95f * M, 0.9f * M, 0.0f);
    const i32 ey = y0 - (i32)(0.6f * M);
    R(W, bx - 1, ey, 3, 3, 0xFFFFFFu);
    pset(W, bx + dr, ey + 1, 0x101018u);

    // Eight arms trailing behind the head.
    const f32 M2 = 1.5f * M / 7.0f;
    const f32 ph6 = 6.0f * hash01(key, 6);
    const i32 x0 = bx - 2 * dr;
    for (i32 j = 0; j < 8; ++j) {
        const i32 la = (i32)(((f32)(j % 3) * 0.05f + 0.36f) * E);
        for (i32 kk = 1; kk <= la; ++kk) {
            const f32 fk = (f32)kk;
            const i32 y = y0 + round_down(std::sin(0.8f * (f32)j + 3.4f * tf - 0.5f * fk + ph6) * (0.09f * fk + 0.4f) + 0.5f) +
                          (i32)((1.0f - 0.5f * fk / (f32)la) * ((f32)j - 3.5f) * M2);
            pset(W, x0 - (kk - 1) * dr, y, kk > la - 3 ? dark : c);
        }
    }

    // Two long tentacles ending in clubs.
    const i32 lt = (i32)(0.95f * E);
    for (i32 kk = 1; kk <= lt; ++kk) {
        const f32 fk = (f32)kk;
        const i32 x = x0 - (kk - 1) * dr;
        const f32 amp = 0.1f * fk + 0.5f;
        const i32 yu = y0 - 1 + round_down(std::sin(-0.34f * fk + 2.2f * tf - 1.2f + ph6) * amp + 0.5f);
        const i32 yl = y0 + 1 + round_down(std::sin(-0.34f * fk + 2.2f * tf + 1.2f + ph6) * amp + 0.5f);
        pset(W, x, yu, c);
        if (kk > lt - 4) pset(W, x, yu + 1, dark);
        pset(W, x, yl, c);
        if (kk > lt - 4) pset(W, x, yl + 1, dark);
    }
}


void swimmers_reference(pl_world *W) {
    if (!W->lake_on || (W->lake_kind != PL_LAKE_SHALLOW && W->lake_kind != PL_LAKE_DEEP)) return;
    const f64 z0 = W->lake_x0 + 70.0, z1 = W->lake_x1 - 70.0;
    if (!(z1 - z0 > 0.0)) return;
    const i32 n = W->lake_kind == PL_LAKE_DEEP ? 3 : 1;
    for (i32 q = 0; q < n; ++q) squid_reference(W, q, wcol(W->cam_x), (f32)W->t, z0, z1);
}

TEST_F(LakeTest, SquidsClippedToTheCanvasGiveTheirDirectFormsPixels) {
    // Cameras sweeping each squid across both edges, views panned up and
    // down across it, odd and least widths, late clocks and far columns.
    i64 drawn = 0;
    for (auto [w, h] : {std::pair{160, 120}, std::pair{64, 64}, std::pair{333, 97}})
        for (i32 kind : {PL_LAKE_DEEP, PL_LAKE_SHALLOW})
            for (f64 base : {1000.0, -2.0e6, 7.5e8})
                for (f64 t : {3.0, 29.5, 4.1e4, 3.2e7}) {
                    pl_resize(W, w, h);
                    frame_test::put_lake(W, base, base + 900.0, kind, 0, 110.0f);
                    W->t = t;
                    for (i32 dy : {-60, -100, -130, -20})
                        for (f64 cam = base - 100.0; cam < base + 900.0; cam += 23.0) {
                            W->cam_x = cam;
                            W->cam_dy = dy;
                            mottle(W);
                            draw_swimmers(W);
                            const std::vector<u32> got(W->px, W->px + (size_t)W->w * W->h);
                            mottle(W);
                            swimmers_reference(W);
                            const std::vector<u32> want(W->px, W->px + (size_t)W->w * W->h);
                            mottle(W);
                            const std::vector<u32> bg(W->px, W->px + (size_t)W->w * W->h);
                            ASSERT_EQ(got, want) << "cam " << cam << " dy " << dy << " t " << t << " kind " << kind
                                                 << " size " << w << "x" << h;
                            drawn += got != bg;
                        }
                }
    EXPECT_GT(drawn, 100);
    pl_resize(W, 160, 120);
}

TEST_F(LakeTest, NarrowAndPannedViewsShowWhatAWideViewShows) {
    struct layer {
        const char *name;
        void (*f)(pl_world *);
    };
    const layer LAYERS[] = {{"bed", draw_seabed},
                            {"shafts", draw_sun_shafts},
                            {"schools", dv_schools},
                            {"deep", draw_deep_features}};
    // A long lake under one wide view and narrow views (the least width,
    // an odd one) cutting it at five places, each panned up and down so
    // that the top and bottom rows cut items too; over many seeds the items
    // fall at every offset from those edges. The pans are multiples of 234:
    // the shafts light the cells of one parity of the canvas column and the
    // clam's mantle is patterned by its column modulo 9 (the squids' shimmer
    // follows the canvas column itself: they are compared with their direct
    // form above).
    constexpr f64 X0 = 100000.0, X1 = 103000.0, WIDE = 100500.0;
    for (i32 kind : {PL_LAKE_DEEP, PL_LAKE_SHALLOW})
        for (f64 t : {611.25, 3.2e7})
            for (const layer &L : LAYERS) {
                i64 changed = 0;
                for (u32 seed = 1; seed <= 24; ++seed) {
                    frame_test::put_lake(W, X0, X1, kind, 0, 110.0f);
                    W->lake_seed = seed * 0x9E3779B9u;
                    W->t = t;
                    view m{1400, WIDE, -60};
                    const std::vector<u32> b = paint(W, L.f, m);
                    for (i32 k = 0; k < 5; ++k)
                        for (i32 w : {64, 201})
                            for (i32 dy : {-60, -20, -140}) {
                                view n{w, WIDE + 234.0 * (f64)k, dy};
                                const std::vector<u32> a = paint(W, L.f, n);
                                expect_same_where_shared(W, a, n, b, m, L.name, &changed);
                            }
                }
                EXPECT_GT(changed, 0) << L.name << " kind " << kind << " t " << t;
            }
    pl_resize(W, 160, 120);
}

}  // namespace

namespace {

TEST_F(LakeTest, LakeGuestsThroughNarrowAndPannedViewsShowWhatAWideViewShows) {
    // Each lake guest at a few ages and rows, cut by the edges of views
    // panned across it one odd step at a time and up and down.
    constexpr f64 X0 = 100000.0, X1 = 103000.0, WIDE = 100800.0;
    frame_test::put_lake(W, X0, X1, PL_LAKE_DEEP, 0, 110.0f);
    W->t = 5.0;
    const i32 KINDS[] = {PL_GUEST_FISH,    PL_GUEST_JELLYFISH, PL_GUEST_TURTLE, PL_GUEST_CRAB,
                         PL_GUEST_OCTOPUS, PL_GUEST_WHALE,     PL_GUEST_DOLPHIN};
    for (i32 kind : KINDS)
        for (i32 dir : {1, -1})
            for (f32 age : {0.4f, 2.75f, 1.9e4f}) {
                pl_guest g{};
                g.kind = kind;
                g.dir = dir;
                g.x = WIDE + 500.0;
                g.y = (f32)W->ground_y + (kind == PL_GUEST_DOLPHIN ? -10.0f : 30.0f);
                g.vx = 20.0f * (f32)dir;
                g.age = age;
                g.ph = 0.7f;
                g.rnd = 0x2468ACE1u * (u32)(kind + 3 * dir + 7);
                auto draw = [&](pl_world *V) {
                    V->guests[0] = g;
                    draw_guests(V);
                };
                i64 changed = 0;
                view m{1400, WIDE, -60};
                const std::vector<u32> b = paint(W, draw, m);
                for (i32 dy : {-60, -95, -20, -130})
                    for (i32 w : {64, 67, 101})
                        for (f64 cam = WIDE + 500.0 - 60.0 - (f64)w; cam < WIDE + 560.0; cam += 5.0) {
                            view n{w, cam, dy};
                            const std::vector<u32> a = paint(W, draw, n);
                            expect_same_where_shared(W, a, n, b, m, "guest", &changed);
                        }
                EXPECT_GT(changed, 0) << kind << " " << dir << " " << age;
            }
    pl_resize(W, 160, 120);
}

}  // namespace
