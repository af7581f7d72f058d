// Board faces are copied from images kept between calls (keyed by the
// content's inputs, the ink, the size and the dots' stagger). Every copy
// must show the pixels of the board painted afresh, dot by dot and glyph
// by glyph: for content changing minute by minute, every date layout and
// weather, every ink, each scale, boards cut by every canvas edge and on
// tiny canvases, over varied canvases, whatever was kept before, and on
// two threads at once. The same holds for a board kept with its backing
// ring around it (the lake bed's boards), which is also cut by every edge
// one and two columns and rows beyond the board.
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "panel_fixture.h"
#include "panels/panel_util.h"

namespace {

u32 next_rand(u32 *s) {
    *s = *s * 1664525u + 1013904223u;
    return lowbias32(*s);
}

// The inputs a board reads, set on a world.
struct face_case {
    i32 kind, s, ink;
    i32 clock24, hour, min, sec;
    i32 mday, wday, mon, year, style;
    i32 fahr, code, day;
    f32 temp;
};

void set_inputs(pl_world *W, const face_case &c) {
    W->panel_ink = c.ink;
    W->clock24 = c.clock24, W->hour = c.hour, W->min = c.min, W->sec = c.sec;
    W->mday = c.mday, W->wday = c.wday, W->mon = c.mon, W->year = c.year, W->panel_date_style = c.style;
    W->fahr = c.fahr, W->wx_code = c.code, W->wx_day = c.day, W->wx_temp = c.temp, W->wx_valid = 1;
}

// Two backing rings: the lake bed's and one whose three colours differ
// from it in every channel.
constexpr u32 RING_A[3] = {0x5A6A48u, 0x86A06Au, 0x34402Au};
constexpr u32 RING_B[3] = {0x123456u, 0x654321u, 0xFEDCBAu};
const u32 *ring_of(u32 n) { return n % 3u == 0 ? nullptr : (n % 3u == 1 ? RING_A : RING_B); }

face_case case_at(u32 n, u32 *rng) {
    face_case c{};
    c.kind = (i32)(n % 3u);
    c.s = 1 + (i32)(n / 3u % 3u);
    c.ink = (i32)(next_rand(rng) % 24u);
    // The clock runs on a minute at a time (and the colon blinks).
    c.clock24 = (i32)(n / 9u & 1u);
    c.hour = (i32)(n * 7u / 60u % 24u), c.min = (i32)(n * 7u % 60u), c.sec = (i32)(n & 1u);
    c.mday = 1 + (i32)(n % 31u), c.wday = (i32)(n % 7u), c.mon = (i32)(n % 12u);
    const i32 years[] = {2026, 1999, 1970, 2100, 12345};
    c.year = years[n / 5u % 5u];
    c.style = (i32)(n / 2u % 5u);
    const i32 codes[] = {0, 2, 3, 45, 61, 73, 81, 95, 200};
    c.fahr = (i32)(n / 4u & 1u), c.code = codes[n % 9u], c.day = (i32)(n / 6u & 1u);
    const f32 temps[] = {21.6f, -3.4f, 0.49f, -40.0f, 104.5f, std::numeric_limits<f32>::quiet_NaN(), 3.0e9f};
    c.temp = temps[n / 7u % 7u];
    return c;
}

// Draws case c at (x, y) with cam_dy dy onto two copies of a canvas of
// w x h filled from seed: once kept, once painted afresh; true when they
// agree and nothing outside either canvas was touched.
// With `ring`, the board with its backing ring (panel_face_ringed against
// panel_face_ringed_direct).
bool kept_is_fresh(const face_case &c, i32 w, i32 h, i32 x, i32 y, i32 dy, u32 seed, const u32 *ring = nullptr) {
    PanelCanvas K(w, h), D(w, h);
    for (PanelCanvas *P : {&K, &D}) {
        u32 r = seed;
        for (i32 i = 0; i < w * h; i++) P->W->px[i] = next_rand(&r) & 0xFFFFFFu;
        set_inputs(P->W.get(), c);
        P->W->cam_dy = dy;
    }
    if (ring) {
        panel_face_ringed(K.W.get(), x, y, c.kind, c.s, ring);
        panel_face_ringed_direct(D.W.get(), x, y, c.kind, c.s, ring);
    } else {
        panel_face(K.W.get(), x, y, c.kind, c.s);
        panel_face_direct(D.W.get(), x, y, c.kind, c.s);
    }
    return K.guards_intact() && D.guards_intact() && K.same_rect(D, 0, 0, w, h);
}

}  // namespace

TEST(KeptBoardFaces, SameAsPaintedAfreshForEveryInput) {
    u32 rng = 7u;
    i32 shown = 0;
    for (u32 n = 0; n < 3000; n++) {
        const face_case c = case_at(n, &rng);
        PanelCanvas M;
        set_inputs(M.W.get(), c);
        i32 bw, bh;
        panel_board_size(M.W.get(), c.kind, c.s, &bw, &bh);
        // Each board twice at rows of every stagger: recorded, then kept.
        const i32 y = 5 + (i32)(n % 4u), dy = (i32)(n / 4u % 3u) - 1;
        ASSERT_TRUE(kept_is_fresh(c, 240, 70, 9, y, dy, n)) << "case " << n;
        ASSERT_TRUE(kept_is_fresh(c, 240, 70, 9, y + 1, dy, n + 1)) << "case " << n << " again";
        // With a backing ring: an image of its own, the ring's colours in
        // its key.
        ASSERT_TRUE(kept_is_fresh(c, 240, 70, 9, y, dy, n, RING_A)) << "case " << n << " ringed";
        ASSERT_TRUE(kept_is_fresh(c, 240, 70, 9, y, dy, n, RING_B)) << "case " << n << " other ring";
        ASSERT_TRUE(kept_is_fresh(c, 240, 70, 9, y + 1, dy, n + 1, RING_A)) << "case " << n << " ringed again";
        shown += bw <= 200 && bh <= 48;
    }
    EXPECT_GT(shown, 2500);  // most boards fit an image
}

TEST(KeptBoardFaces, CutByEveryEdgeAndOnTinyCanvases) {
    struct Size {
        i32 w, h;
    } sizes[] = {{1, 1}, {7, 5}, {33, 17}, {97, 61}};
    u32 rng = 11u;
    for (u32 n = 0; n < 36; n++) {
        const face_case c = case_at(n * 5u, &rng);
        PanelCanvas M;
        set_inputs(M.W.get(), c);
        i32 bw, bh;
        panel_board_size(M.W.get(), c.kind, c.s, &bw, &bh);
        for (const Size &sz : sizes)
            for (i32 x : {-bw - 3, -bw - 2, -bw - 1, -bw, -bw + 1, -bw / 2, -1, 0, 1, sz.w - bw, sz.w / 2, sz.w - 1,
                          sz.w, sz.w + 1, sz.w + 2})
                for (i32 y : {-bh - 3, -bh - 2, -bh, -bh + 1, -bh / 2 - 1, -2, 0, 3, sz.h - bh + 1, sz.h - 2, sz.h,
                              sz.h + 1, sz.h + 2})
                    for (i32 dy : {0, -7, 1000000000}) {
                        // Plain and ringed boards in turn.
                        const u32 r = (u32)(x * 7 + y * 3 + dy) % 3u;
                        const i32 top = y - dy;  // the canvas row y
                        ASSERT_TRUE(kept_is_fresh(c, sz.w, sz.h, x, top, dy, n + (u32)x * 31u + (u32)y, ring_of(r)))
                            << "case " << n << " on " << sz.w << "x" << sz.h << " at " << x << "," << y << " dy " << dy
                            << " ring " << r;
                    }
    }
}

TEST(KeptBoardFaces, MoreBoardsThanImagesInTurn) {
    // Twenty boards in view in turn, over and over: the kept ones give way
    // to others and come back.
    u32 rng = 3u;
    std::vector<face_case> cases;
    for (u32 n = 0; n < 20; n++) cases.push_back(case_at(n * 13u, &rng));
    for (i32 round = 0; round < 4; round++)
        for (size_t i = 0; i < cases.size(); i++) {
            const size_t k = round & 1 ? cases.size() - 1 - i : i;
            ASSERT_TRUE(kept_is_fresh(cases[k], 220, 60, 3 + round, 4 + (i32)i % 4, 0, (u32)(round * 100 + (i32)i),
                                      ring_of((u32)k)))
                << "round " << round << " board " << k;
        }
}

TEST(KeptBoardFaces, TwoThreadsAtOnce) {
    auto run = [](u32 seed, bool *ok) {
        u32 rng = seed;
        for (u32 n = 0; n < 600 && *ok; n++) {
            const face_case c = case_at(n * 3u + seed, &rng);
            *ok = kept_is_fresh(c, 200, 56, 2 + (i32)(n % 5u), 3 + (i32)(n % 4u), 0, n, ring_of(n / 2u));
        }
    };
    bool ok1 = true, ok2 = true;
    std::thread a(run, 1u, &ok1), b(run, 2u, &ok2);
    a.join();
    b.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}
