// The frame display path of the stand-in graphics layer: an opaque fill made
// inside a saved state waits and is never painted where the next image
// covers it; whole-number scales draw blocks; and in retained mode an image
// drawn again repaints, and reports as damaged, only what changed. Every
// case is checked pixel for pixel against the plain order of operations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "pl_platform.h"
#include "test_image.h"

namespace {

// The next word of a xorshift sequence kept in *r (never zero).
uint32_t xorshift32(uint32_t *r) {
    *r ^= *r << 13;
    *r ^= *r >> 17;
    *r ^= *r << 5;
    return *r;
}

struct canvas {
    int w, h;
    std::vector<uint32_t> px;
    CGContextRef c;
    canvas(int w_, int h_, double scale, uint32_t fill = 0x123456u)
        : w(w_), h(h_), px((size_t)w_ * h_, fill), c(plat_context_create(px.data(), w_, h_, w_, scale)) {}
    ~canvas() { plat_context_destroy(c); }
};

// The view's sequence: black fill of the whole view, then the image.
void frame(CGContextRef c, CGRect view, CGRect at, CGImageRef img, bool saved) {
    if (saved) CGContextSaveGState(c);
    CGContextSetRGBFillColor(c, 0, 0, 0, 1);
    CGContextFillRect(c, view);
    CGContextDrawImage(c, at, img);
    if (saved) CGContextRestoreGState(c);
}

TEST(display_path, covered_fill_paints_nothing_and_the_rest_is_as_before) {
    // A 20 x 12 point view at device scale 2; a 7 x 5 image drawn at scale 2
    // points per pixel from the top left covers part of it, at 3 it spills
    // past the edges, and at 20 x 12 points (whole view) covers all of it.
    struct cover {
        CGRect at;
        long painted;  // device words the fill must paint: the uncovered part
    } cases[] = {
        {{{0, 2}, {14, 10}}, 40L * 24 - 28L * 20},
        {{{0, -3}, {21, 15}}, 0},
        {{{0, 0}, {20, 12}}, 0},
        {{{3, 1}, {7, 5}}, 40L * 24 - 14L * 10},
    };
    image im(7, 5, 3);
    for (const cover &k : cases) {
        canvas a(40, 24, 2.0), b(40, 24, 2.0);
        const long before = plat_get_stats()->fill_words;
        frame(a.c, CGRect{{0, 0}, {20, 12}}, k.at, im.img, true);
        EXPECT_EQ(plat_get_stats()->fill_words - before, k.painted);
        frame(b.c, CGRect{{0, 0}, {20, 12}}, k.at, im.img, false);  // painted at once, in order
        EXPECT_EQ(a.px, b.px);
    }
}

TEST(display_path, fill_with_no_image_over_it_is_painted_by_the_restore) {
    canvas a(16, 8, 1.0);
    CGContextSaveGState(a.c);
    CGContextSetRGBFillColor(a.c, 1, 0, 0, 1);
    CGContextFillRect(a.c, CGRect{{2, 2}, {4, 4}});
    CGContextRestoreGState(a.c);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 16; x++)
            EXPECT_EQ(a.px[(size_t)y * 16 + x], (x >= 2 && x < 6 && y >= 2 && y < 6) ? 0xFF0000u : 0x123456u);

    // An image that misses the fill, or has no defined place, leaves it whole.
    image im(2, 2, 1);
    canvas b(16, 8, 1.0), ref(16, 8, 1.0);
    for (CGRect at : {CGRect{{10, 0}, {4, 4}}, CGRect{{0, 0}, {(double)NAN, 2}}}) {
        CGContextSaveGState(b.c);
        CGContextSetRGBFillColor(b.c, 0, 1, 0, 1);
        CGContextFillRect(b.c, CGRect{{0, 0}, {8, 8}});
        CGContextDrawImage(b.c, at, im.img);
        CGContextRestoreGState(b.c);
        CGContextSetRGBFillColor(ref.c, 0, 1, 0, 1);
        CGContextFillRect(ref.c, CGRect{{0, 0}, {8, 8}});
        CGContextDrawImage(ref.c, at, im.img);
        EXPECT_EQ(b.px, ref.px);
    }

    // A fill left waiting without a restore is painted on an explicit flush.
    canvas d(8, 8, 1.0);
    CGContextSaveGState(d.c);
    CGContextSetRGBFillColor(d.c, 0, 0, 1, 1);
    CGContextFillRect(d.c, CGRect{{0, 0}, {8, 8}});
    plat_context_flush(d.c);
    for (uint32_t p : d.px) EXPECT_EQ(p, 0x0000FFu);
    CGContextRestoreGState(d.c);
}

TEST(display_path, translucent_and_later_fills_keep_their_order) {
    // A translucent fill blends over what is there at once; a second opaque
    // fill paints over the first in order; the image goes over both.
    canvas a(12, 10, 1.0), b(12, 10, 1.0);
    image im(3, 2, 5);
    for (canvas *k : {&a, &b}) {
        const bool saved = k == &a;
        if (saved) CGContextSaveGState(k->c);
        CGContextSetRGBFillColor(k->c, 1, 1, 1, 1);
        CGContextFillRect(k->c, CGRect{{0, 0}, {12, 10}});
        CGContextSetRGBFillColor(k->c, 1, 0, 0, 0.5);
        CGContextFillRect(k->c, CGRect{{1, 1}, {6, 6}});
        if (saved) {
            EXPECT_EQ(k->px[(size_t)(10 - 2) * 12 + 2], 0xFF7F7Fu);  // blended over white, visible at once
        }
        CGContextSetRGBFillColor(k->c, 0, 0, 1, 1);
        CGContextFillRect(k->c, CGRect{{4, 4}, {6, 6}});
        CGContextDrawImage(k->c, CGRect{{5, 5}, {6, 4}}, im.img);
        if (saved) CGContextRestoreGState(k->c);
    }
    EXPECT_EQ(a.px, b.px);
}

// What the server shows when it is sent only the damaged rectangles.
void apply_damage(const canvas &k, std::vector<uint32_t> *shown, bool whole) {
    plat_rect r[512];
    int n = plat_context_take_damage(k.c, r, 512);
    if (whole) {
        n = 1;
        r[0] = plat_rect{0, 0, k.w, k.h};
    }
    for (int i = 0; i < n; i++) {
        ASSERT_GE(r[i].x, 0);
        ASSERT_GE(r[i].y, 0);
        ASSERT_LE(r[i].x + r[i].w, k.w);
        ASSERT_LE(r[i].y + r[i].h, k.h);
        for (int y = r[i].y; y < r[i].y + r[i].h; y++)
            for (int x = r[i].x; x < r[i].x + r[i].w; x++)
                (*shown)[(size_t)y * k.w + x] = k.px[(size_t)y * k.w + x];
    }
}

TEST(display_path, retained_redraw_repaints_and_reports_only_changes) {
    // 50 x 31 device pixels; a 9 x 6 image at 5 device pixels per pixel from
    // the top left (45 x 30, a margin on the right and below), then frames
    // that change a pixel, a row's ends, nothing, and everything.
    const int W = 50, H = 31;
    const CGRect view{{0, 0}, {W, H}}, at{{0, 1}, {45, 30}};
    canvas a(W, H, 1.0, 0), ref(W, H, 1.0, 0);
    plat_context_set_retained(a.c, true);
    image im(9, 6, 11);
    std::vector<uint32_t> shown((size_t)W * H, 0);
    struct change {
        int x, y;
        uint32_t v;
    };
    const std::vector<std::vector<change>> frames = {
        {}, {{4, 2, 0xABCDEFu}}, {{0, 0, 1u}, {8, 0, 2u}}, {}, {{0, 5, 3u}, {8, 5, 4u}, {4, 3, 5u}},
    };
    for (size_t f = 0; f < frames.size(); f++) {
        for (const change &k : frames[f]) im.px[(size_t)k.y * 9 + k.x] = k.v;
        frame(a.c, view, at, im.img, true);
        frame(ref.c, view, at, im.img, true);
        ASSERT_EQ(a.px, ref.px) << "frame " << f;
        apply_damage(a, &shown, f == 0);
        ASSERT_EQ(shown, a.px) << "frame " << f;
    }
    // A frame that changes nothing in the image sends only the margin.
    frame(a.c, view, at, im.img, true);
    plat_rect r[64];
    const int n = plat_context_take_damage(a.c, r, 64);
    long area = 0;
    for (int i = 0; i < n; i++) area += (long)r[i].w * r[i].h;
    EXPECT_EQ(area, (long)W * H - 45L * 30);

    // Whatever else paints over the image makes the next draw whole again.
    CGContextSetRGBFillColor(a.c, 1, 1, 1, 1);
    CGContextFillRect(a.c, CGRect{{10, 10}, {3, 3}});
    frame(a.c, view, at, im.img, true);
    frame(ref.c, view, at, im.img, true);
    EXPECT_EQ(a.px, ref.px);
}

TEST(display_path, more_damage_than_the_caller_takes_is_the_whole_buffer) {
    canvas a(40, 40, 1.0);
    for (int i = 0; i < 20; i++) {
        CGContextSetRGBFillColor(a.c, 0, 0, 0, 1);
        CGContextFillRect(a.c, CGRect{{(double)(2 * i), 0}, {1, 1}});
    }
    plat_rect r[8];
    ASSERT_EQ(plat_context_take_damage(a.c, r, 8), 1);
    EXPECT_EQ(r[0].w, 40);
    EXPECT_EQ(r[0].h, 40);
    EXPECT_EQ(plat_context_take_damage(a.c, r, 8), 0);  // taken: a new record starts
}

}  // namespace

TEST(display_path, retained_redraw_matches_a_fresh_draw_over_random_changes) {
    // Widths around the four-word steps of the change scan and the copies,
    // scales 1 to 7, offsets that put the image's ends off the view: after
    // each frame of scattered and clustered changes, the retained buffer and
    // what its damage shows equal a fresh draw.
    struct shape {
        int iw, ih, s, left, top, W, H;
    };
    const shape SHAPES[] = {
        {1, 3, 6, 0, 0, 8, 20},    {3, 2, 1, 1, 0, 5, 3},     {4, 4, 2, 0, 1, 9, 10},
        {5, 3, 7, -3, 0, 30, 21},  {8, 5, 3, 2, 2, 30, 18},   {13, 7, 6, 0, 0, 78, 42},
        {17, 4, 4, -5, -2, 60, 14}, {33, 9, 5, 3, 0, 170, 45}, {40, 6, 6, 0, 0, 230, 36},
    };
    uint32_t rnd = 12345u;
    auto next = [&rnd]() { return xorshift32(&rnd); };
    for (const shape &sh : SHAPES) {
        canvas a(sh.W, sh.H, 1.0, 0), ref(sh.W, sh.H, 1.0, 0);
        plat_context_set_retained(a.c, true);
        image im(sh.iw, sh.ih, (uint32_t)sh.iw);
        const CGRect view{{0, 0}, {(double)sh.W, (double)sh.H}};
        const CGRect at{{(double)sh.left, (double)sh.top}, {(double)(sh.iw * sh.s), (double)(sh.ih * sh.s)}};
        std::vector<uint32_t> shown((size_t)sh.W * sh.H, 0);
        for (int f = 0; f < 40; f++) {
            const uint32_t kind = next() % 4;
            const int n = (int)(next() % (uint32_t)(sh.iw * sh.ih)) + 1;
            for (int k = 0; k < n && kind != 0; k++) {
                const int u = (int)(next() % (uint32_t)sh.iw), v = (int)(next() % (uint32_t)sh.ih);
                const int len = kind == 3 ? (int)(next() % 9u) + 1 : 1;  // runs as well as single pixels
                for (int j = u; j < u + len && j < sh.iw; j++) im.px[(size_t)v * sh.iw + j] = next() & 0xFFFFFFu;
            }
            frame(a.c, view, at, im.img, true);
            frame(ref.c, view, at, im.img, true);
            ASSERT_EQ(a.px, ref.px) << "image " << sh.iw << "x" << sh.ih << " scale " << sh.s << " frame " << f;
            apply_damage(a, &shown, f == 0);
            ASSERT_EQ(shown, a.px) << "image " << sh.iw << "x" << sh.ih << " scale " << sh.s << " frame " << f;
        }
    }
}

TEST(display_path, a_small_change_reports_its_tile_not_its_rows) {
    // 400 x 16 image at 3 device pixels per pixel: one changed pixel near the
    // right end reports one tile (192 device columns, a block of 8 image
    // rows), not the whole width of its row.
    const int W = 1200, H = 48;
    canvas a(W, H, 1.0, 0);
    plat_context_set_retained(a.c, true);
    image im(400, 16, 5);
    const CGRect view{{0, 0}, {W, H}};
    frame(a.c, view, view, im.img, true);
    plat_rect r[512];
    plat_context_take_damage(a.c, r, 512);
    im.px[(size_t)3 * 400 + 390] ^= 0x010101u;
    frame(a.c, view, view, im.img, true);
    const int n = plat_context_take_damage(a.c, r, 512);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(r[0].x, 1152);
    EXPECT_EQ(r[0].w, 48);
    EXPECT_EQ(r[0].y, 9);
    EXPECT_EQ(r[0].h, 3);
    // Two changes in one block of rows and far apart: two tiles, one band
    // of rows from the first changed row to the last.
    im.px[(size_t)1 * 400 + 10] ^= 0x010101u;
    im.px[(size_t)6 * 400 + 300] ^= 0x010101u;
    frame(a.c, view, view, im.img, true);
    const int m = plat_context_take_damage(a.c, r, 512);
    ASSERT_EQ(m, 2);
    EXPECT_EQ(r[0].x, 0);
    EXPECT_EQ(r[0].w, 192);
    EXPECT_EQ(r[1].x, 768);
    EXPECT_EQ(r[1].w, 192);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(r[i].y, 3);
        EXPECT_EQ(r[i].h, 18);
    }
}

TEST(display_path, retained_blocks_stay_inside_a_padded_buffer_and_follow_a_new_layout) {
    // Each changed pixel's block is written straight into its device rows:
    // a buffer whose rows are longer than the canvas must keep its padding,
    // blocks cut by the canvas's edges (image off the left, top, right or
    // bottom) must be cut exactly, blocks narrower than four words and wider
    // than eight take their own stores, and a draw at a new place or scale
    // makes a new record. After every frame the buffer equals a fresh draw
    // and the damage shows all of it.
    struct shape {
        int iw, ih;
        int s;
        int left, top;  // the image's device position (the top measured down)
        int W, H, pad;  // canvas and extra words per buffer row
    };
    const shape SHAPES[] = {
        {7, 5, 1, 0, 0, 9, 6, 3},      {6, 4, 2, -3, -1, 11, 7, 1},   {9, 7, 3, -4, 2, 23, 19, 5},
        {5, 5, 5, 2, -7, 21, 20, 2},   {11, 6, 6, -9, -5, 57, 28, 7}, {4, 3, 9, -5, 1, 31, 27, 4},
        {6, 4, 12, 5, -13, 70, 40, 1}, {3, 3, 17, -20, -3, 29, 47, 6}, {13, 9, 4, 3, 3, 50, 38, 0},
    };
    constexpr uint32_t SENTINEL = 0xA5A5A5u;
    uint32_t rnd = 777u;
    auto next = [&rnd]() { return xorshift32(&rnd); };
    for (const shape &sh : SHAPES) {
        const int stride = sh.W + sh.pad;
        std::vector<uint32_t> buf((size_t)stride * sh.H, SENTINEL);
        CGContextRef a = plat_context_create(buf.data(), sh.W, sh.H, stride, 1.0);
        ASSERT_NE(a, nullptr);
        plat_context_set_retained(a, true);
        canvas ref(sh.W, sh.H, 1.0, 0);
        image im(sh.iw, sh.ih, (uint32_t)sh.s);
        const CGRect view{{0, 0}, {(double)sh.W, (double)sh.H}};
        std::vector<uint32_t> shown((size_t)sh.W * sh.H, 0);
        for (int f = 0; f < 30; f++) {
            // Frames 10 and 20 move the image one device pixel and, at 20,
            // draw it one step larger: a new record over the old pixels.
            const int s = sh.s + (f >= 20 ? 1 : 0), left = sh.left + (f >= 10 ? 1 : 0);
            const CGRect at{{(double)left, (double)(sh.H - sh.top - sh.ih * s)},
                            {(double)(sh.iw * s), (double)(sh.ih * s)}};
            const int n = f == 0 ? 0 : (int)(next() % (uint32_t)(sh.iw * sh.ih)) + 1;
            for (int k = 0; k < n; k++) {
                const int u = (int)(next() % (uint32_t)sh.iw), v = (int)(next() % (uint32_t)sh.ih);
                // The top byte is not part of the colour: a change there alone
                // must still show the same pixel.
                im.px[(size_t)v * sh.iw + u] = next() % 3 == 0 ? im.px[(size_t)v * sh.iw + u] ^ 0xFF000000u
                                                                 : next() & 0xFFFFFFFFu;
            }
            frame(a, view, at, im.img, true);
            frame(ref.c, view, at, im.img, true);
            int bad = 0, padding = 0;
            for (int y = 0; y < sh.H; y++) {
                for (int x = 0; x < sh.W; x++) bad += buf[(size_t)y * stride + x] != ref.px[(size_t)y * sh.W + x];
                for (int x = sh.W; x < stride; x++) padding += buf[(size_t)y * stride + x] != SENTINEL;
            }
            ASSERT_EQ(bad, 0) << "image " << sh.iw << "x" << sh.ih << " scale " << s << " frame " << f;
            ASSERT_EQ(padding, 0) << "image " << sh.iw << "x" << sh.ih << " scale " << s << " frame " << f;
            plat_rect r[512];
            const int nr = plat_context_take_damage(a, r, 512);
            for (int i = 0; i < nr; i++) {
                ASSERT_GE(r[i].x, 0);
                ASSERT_GE(r[i].y, 0);
                ASSERT_LE(r[i].x + r[i].w, sh.W);
                ASSERT_LE(r[i].y + r[i].h, sh.H);
                for (int y = r[i].y; y < r[i].y + r[i].h; y++)
                    for (int x = r[i].x; x < r[i].x + r[i].w; x++)
                        shown[(size_t)y * sh.W + x] = buf[(size_t)y * stride + x];
            }
            ASSERT_EQ(shown, ref.px) << "image " << sh.iw << "x" << sh.ih << " scale " << s << " frame " << f;
        }
        plat_context_destroy(a);
    }
}
