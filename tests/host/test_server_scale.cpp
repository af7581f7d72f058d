// Server scaling: a retained image drawn again at a whole-number scale is
// left to the display server, which samples it nearest-neighbour through a
// 16.16 fixed-point transform. The step rule must keep every sample inside
// its block; the context must report every changed pixel and paint its
// buffer before anything else is drawn over the span; and under a real X
// server the window must equal the context's own upscale pixel for pixel.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host_test_util.h"
#include "pl_platform.h"
#include "test_image.h"
#include "x_output.h"

namespace {

// The image column the server samples for device offset x: the offset's
// centre times the step, rounded to 1/65536, less 1/65536, rounded down.
long long sampled(long long step, long long x) {
    const long long v = (step * (65536 * x + 32768) + 32768) >> 16;
    return (v - 1) >> 16;
}

// Compares the rows with the mirror four columns at a time (narrow) or as
// the processor allows, for the life of the scope.
struct scan_way {
    explicit scan_way(bool narrow) { plat_set_scan_narrow(narrow); }
    ~scan_way() { plat_set_scan_narrow(false); }
};

// The first device offset at which the step misses its block.
long long first_miss(int s, long long step) {
    for (long long x = 0; x < 32768; x++)
        if (sampled(step, x) != x / s) return x;
    return 32768;
}

TEST(server_scale, step_is_exact_over_the_span_or_refused) {
    for (int s = 1; s <= 8; s++) {
        const long long m = 65536 / s;
        long long miss[4];
        for (int k = 0; k < 4; k++) miss[k] = first_miss(s, m - 1 + k);
        for (int n = 1; n <= 16384; n++) {
            const int32_t step = plat_scale_step(s, n);
            bool any = false;
            for (long long f : miss) any = any || f >= n;
            ASSERT_EQ(step != 0, any) << "s " << s << " n " << n;
            if (step) {
                const long long k = step - (m - 1);
                const long long f = k >= 0 && k < 4 ? miss[k] : first_miss(s, step);
                ASSERT_GE(f, n) << "s " << s << " n " << n << " step " << step;
            }
        }
        // Every window the host makes (up to 16384 device pixels a side) is
        // scaled exactly at these scales.
        EXPECT_NE(plat_scale_step(s, 16384), 0) << s;
    }
    // Spans the transform cannot address are refused.
    EXPECT_EQ(plat_scale_step(7, 20000), 0);
    EXPECT_EQ(plat_scale_step(3, 40000), 0);
    EXPECT_EQ(plat_scale_step(0, 100), 0);
}

// The view's sequence: a black fill of the whole view inside a saved state,
// then the image.
void frame(CGContextRef c, CGRect view, CGRect at, CGImageRef img) {
    CGContextSaveGState(c);
    CGContextSetRGBFillColor(c, 0, 0, 0, 1);
    CGContextFillRect(c, view);
    CGContextDrawImage(c, at, img);
    CGContextRestoreGState(c);
}

// A buffer shown through the context's damage and a simulated server that
// holds the image it was sent and samples it with the reported steps.
struct shown_canvas {
    int w, h;
    std::vector<uint32_t> px, shown, server;
    int sw = 0, sh = 0;
    int taken = 0;  // frames left to the server
    CGContextRef c;
    shown_canvas(int w_, int h_)
        : w(w_), h(h_), px((size_t)w_ * h_, 0x123456u), shown((size_t)w_ * h_, 0x654321u),
          c(plat_context_create(px.data(), w_, h_, w_, 1.0)) {
        plat_context_set_retained(c, true);
        plat_context_set_server_scale(c, true);
    }
    ~shown_canvas() { plat_context_destroy(c); }
    void show(bool whole) {
        plat_server_image s;
        const plat_rect *sr = nullptr;
        const int ns = plat_context_take_server(c, &s, &sr);
        if (ns >= 0) {
            taken++;
            if (s.w != sw || s.h != sh) {
                server.assign((size_t)s.w * s.h, 0xDEADBEu);
                sw = s.w;
                sh = s.h;
            }
            for (int i = 0; i < ns; i++) {
                ASSERT_GE(sr[i].x, 0);
                ASSERT_GE(sr[i].y, 0);
                ASSERT_LE(sr[i].x + sr[i].w, s.w);
                ASSERT_LE(sr[i].y + sr[i].h, s.h);
                for (int y = sr[i].y; y < sr[i].y + sr[i].h; y++)
                    for (int x = sr[i].x; x < sr[i].x + sr[i].w; x++)
                        server[(size_t)y * s.w + x] = s.px[(size_t)y * s.w + x] & 0xFFFFFFu;
            }
            // The whole span is sampled from the server's copy: a change not
            // reported leaves a stale pixel there.
            for (int y = s.span.y; y < s.span.y + s.span.h; y++)
                for (int x = s.span.x; x < s.span.x + s.span.w; x++) {
                    const long long u = sampled(s.step_x, x - s.left), v = sampled(s.step_y, y - s.top);
                    ASSERT_TRUE(u >= 0 && u < s.w && v >= 0 && v < s.h);
                    shown[(size_t)y * w + x] = server[(size_t)v * s.w + u];
                }
        }
        if (whole) plat_context_paint_all(c);
        plat_rect r[512];
        int n = plat_context_take_damage(c, r, 512);
        if (whole) {
            n = 1;
            r[0] = plat_rect{0, 0, w, h};
        }
        for (int i = 0; i < n; i++)
            for (int y = r[i].y; y < r[i].y + r[i].h; y++)
                for (int x = r[i].x; x < r[i].x + r[i].w; x++) shown[(size_t)y * w + x] = px[(size_t)y * w + x];
    }
};

TEST(server_scale, shown_frames_equal_a_fresh_draw_through_other_drawing) {
    // Layouts: blocks of 1 to 8, margins and spills, odd sizes.
    struct layout {
        int W, H, iw, ih, s;
    } cases[] = {{64, 36, 32, 18, 2}, {50, 31, 9, 6, 5}, {97, 61, 14, 9, 7}, {40, 40, 41, 41, 1},
                 {130, 70, 17, 9, 8}, {643, 487, 215, 163, 3}, {200, 120, 34, 20, 6}, {400, 300, 400, 300, 1}};
    // Without a mirror, and with one of the image's width (the context then
    // hands out the mirror as the image) or wider (it brings its record back).
    for (int pad : {-1, 0, 3})
    for (const layout &k : cases) {
        SCOPED_TRACE(std::to_string(k.W) + "x" + std::to_string(k.H) + " s " + std::to_string(k.s) + " mirror pad " +
                     std::to_string(pad));
        image im(k.iw, k.ih, 11);
        shown_canvas a(k.W, k.H);
        std::vector<uint32_t> mirror(pad < 0 ? 0 : (size_t)(k.iw + pad) * k.ih);
        if (pad >= 0) plat_context_set_server_mirror(a.c, mirror.data(), k.iw, k.ih, k.iw + pad);
        const CGRect view{{0, 0}, {(double)k.W, (double)k.H}};
        const double dw = (double)k.iw * k.s, dh = (double)k.ih * k.s;
        const CGRect at{{0, k.H - dh}, {dw, dh}};
        unsigned seed = 5;
        for (int f = 0; f < 26; f++) {
            const bool whole = f == 0 || f == 9;  // a fresh window; an expose
            if (f == 6) {
                // Something else drawn over part of the image.
                CGContextSetRGBFillColor(a.c, 1, 0, 0, 1);
                CGContextFillRect(a.c, CGRect{{1, 1}, {3, 2}});
            }
            if (f == 12) {
                // A draw that is not a whole-number scale, then the image again.
                CGContextDrawImage(a.c, CGRect{{0.5, 0}, {k.W * 0.7, k.H * 0.6}}, im.img);
            }
            if (f == 15) plat_context_set_server_scale(a.c, false);
            if (f == 18) plat_context_set_server_scale(a.c, true);
            if (f % 4 != 3) im.change(&seed, 1 + (int)(seed % 40), f % 2 == 0);
            if (f == 21)  // more changed runs than the context lists: the whole image goes
                for (size_t i = 0; i < im.px.size(); i += 4) im.px[i] ^= 0x010101u;
            if (f == 22) {
                // The image at another place (no fill around it), then at its
                // own again, before one show: each a new place for the record.
                const CGRect moved{{at.origin.x + k.s, at.origin.y - k.s}, at.size};
                CGContextDrawImage(a.c, moved, im.img);
                im.change(&seed, 7, false);
            }
            frame(a.c, view, at, im.img);
            if (f == 20) frame(a.c, view, at, im.img);  // two draws before one show

            a.show(whole);
            std::vector<uint32_t> ref((size_t)k.W * k.H, 0);
            CGContextRef rc = plat_context_create(ref.data(), k.W, k.H, k.W, 1.0);
            frame(rc, view, at, im.img);
            plat_context_destroy(rc);
            ASSERT_EQ(a.shown, ref) << "frame " << f;
        }
        EXPECT_GE(a.taken, 15);  // most frames were left to the server
    }
}

// The runs a draw left to the server must report: in each row, the changed
// columns (any bit of the word against the record, the colour bits against
// a mirror), runs at most two unchanged columns apart taken as one.
std::vector<plat_rect> direct_runs(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int w, int h,
                                   uint32_t bits) {
    std::vector<plat_rect> out;
    for (int y = 0; y < h; y++) {
        int ra = -1, rb = -1;
        for (int x = 0; x < w; x++) {
            if (((a[(size_t)y * w + x] ^ b[(size_t)y * w + x]) & bits) == 0) continue;
            if (ra >= 0 && x - rb - 1 <= 2) {
                rb = x;
                continue;
            }
            if (ra >= 0) out.push_back(plat_rect{ra, y, rb + 1 - ra, 1});
            ra = rb = x;
        }
        if (ra >= 0) out.push_back(plat_rect{ra, y, rb + 1 - ra, 1});
    }
    return out;
}

TEST(server_scale, reported_runs_equal_the_runs_of_changed_columns) {
    // Widths around the four- and sixteen-column groups and the 64-column
    // mask words.
    const int widths[] = {1,  2,  3,  4,   5,   7,   15,  16,  17,  19,  31,  47,  48,
                          49, 62, 63, 64,  65,  66,  67,  79,  80,  83,  127, 128, 129,
                          130, 143, 320, 333};
    // Not mirrored; mirrored as the processor allows; mirrored four-wide.
    for (int way = 0; way < 3; way++)
    for (int iw : widths) {
        const bool mirrored = way > 0;
        const scan_way scan(way == 2);
        SCOPED_TRACE("width " + std::to_string(iw) + (mirrored ? " mirrored" : "") + (way == 2 ? " narrow" : ""));
        constexpr int IH = 24, S = 2;
        image im(iw, IH, (uint32_t)iw);
        std::vector<uint32_t> dev((size_t)iw * S * IH * S), mirror((size_t)iw * IH);
        CGContextRef c = plat_context_create(dev.data(), iw * S, IH * S, iw * S, 1.0);
        plat_context_set_retained(c, true);
        plat_context_set_server_scale(c, true);
        if (mirrored) plat_context_set_server_mirror(c, mirror.data(), iw, IH, iw);
        const CGRect view{{0, 0}, {(double)iw * S, (double)IH * S}};
        plat_server_image s;
        const plat_rect *r = nullptr;
        frame(c, view, view, im.img);  // the record
        frame(c, view, view, im.img);  // the server gets the whole image
        ASSERT_EQ(plat_context_take_server(c, &s, &r), 1);
        EXPECT_EQ(r[0].x, 0);
        EXPECT_EQ(r[0].y, 0);
        EXPECT_EQ(r[0].w, iw);
        EXPECT_EQ(r[0].h, IH);
        frame(c, view, view, im.img);  // unchanged (the mirror holds it now)
        ASSERT_EQ(plat_context_take_server(c, &s, &r), 0);
        ASSERT_EQ(s.mirrored, mirrored);
        unsigned seed = 99u + (unsigned)iw;
        for (int round = 0; round < 6; round++) {
            const std::vector<uint32_t> before = im.px;
            // Row by row: random changes of several densities, gaps of one
            // to four columns (across mask words too), the ends alone, all.
            for (int y = 0; y < IH; y++) {
                uint32_t *row = im.px.data() + (size_t)y * iw;
                auto flip = [&](int x, bool top_only) {
                    if (x >= 0 && x < iw) row[x] ^= top_only ? 0x01000000u : 0x000101u;
                };
                const int kind = (y + round) % 12;
                if (kind < 4) {
                    const unsigned per_mille[] = {20, 200, 500, 900};
                    for (int x = 0; x < iw; x++) {
                        seed = seed * 1103515245u + 12345u;
                        if ((seed >> 8) % 1000 < per_mille[kind]) flip(x, (seed >> 20) % 7 == 0);
                    }
                } else if (kind < 8) {
                    const int gap = kind - 3;  // 1..4 unchanged columns between changes
                    for (int x = (y * 5 + round) % 7; x < iw; x += gap + 1) flip(x, false);
                } else if (kind == 8) {
                    flip(0, false);
                    flip(iw - 1, true);
                } else if (kind == 9) {
                    flip(61, false), flip(64, false), flip(127, false), flip(130, false), flip(131, false);
                } else if (kind == 10) {
                    for (int x = 0; x < iw; x++) flip(x, false);
                }  // 11: unchanged
            }
            frame(c, view, view, im.img);
            const int n = plat_context_take_server(c, &s, &r);
            const std::vector<plat_rect> want = direct_runs(before, im.px, iw, IH, mirrored ? 0xFFFFFFu : ~0u);
            ASSERT_EQ(n, (int)want.size()) << "round " << round;
            for (int i = 0; i < n; i++) {
                ASSERT_EQ(r[i].x, want[(size_t)i].x) << "round " << round << " run " << i;
                ASSERT_EQ(r[i].y, want[(size_t)i].y) << "round " << round << " run " << i;
                ASSERT_EQ(r[i].w, want[(size_t)i].w) << "round " << round << " run " << i;
                ASSERT_EQ(r[i].h, 1);
            }
        }
        plat_context_destroy(c);
    }
}

TEST(server_scale, mirror_holds_the_colour_bits_of_the_image_the_server_is_sent) {
    for (bool narrow : {false, true}) {
        SCOPED_TRACE(narrow ? "four-wide compare" : "widest compare");
        const scan_way scan(narrow);
        // A mirror with a wider stride than the image; its padding must stay.
        constexpr int IW = 70, IH = 33, S = 3, STRIDE = IW + 5;
        constexpr uint32_t PAD = 0xA5A5A5A5u;
        std::vector<uint32_t> mirror((size_t)STRIDE * IH, PAD);
        image im(IW, IH, 3), other(IW * S, IH * S, 4);  // the other drawn one device pixel a pixel
        shown_canvas a(IW * S, IH * S);
        plat_context_set_server_mirror(a.c, mirror.data(), IW, IH, STRIDE);
        const CGRect view{{0, 0}, {(double)IW * S, (double)IH * S}};
        unsigned seed = 21;
        int mirrored = 0;
        // Drawn twice, the image is not sent from the mirror, which keeps
        // what it held.
        auto left_alone = [&](CGImageRef img) {
            const std::vector<uint32_t> kept = mirror;
            frame(a.c, view, view, img);
            frame(a.c, view, view, img);
            plat_server_image s;
            const plat_rect *r = nullptr;
            ASSERT_GE(plat_context_take_server(a.c, &s, &r), 0);
            EXPECT_FALSE(s.mirrored);
            EXPECT_EQ(mirror, kept);
        };
        for (int f = 0; f < 30; f++) {
            SCOPED_TRACE("frame " + std::to_string(f));
            if (f == 7) {  // drawn over: the record is painted, then taken anew
                CGContextSetRGBFillColor(a.c, 0, 1, 0, 1);
                CGContextFillRect(a.c, CGRect{{2, 2}, {9, 5}});
            }
            if (f == 12) plat_context_set_server_scale(a.c, false);
            if (f == 14) plat_context_set_server_scale(a.c, true);
            im.change(&seed, 1 + (int)(seed % 200), f % 2 == 0);
            if (f == 20 || f == 21) {
                // An image of another size: the mirror no longer fits it and is
                // left alone.
                left_alone(other.img);
                continue;
            }
            frame(a.c, view, view, im.img);
            plat_server_image s;
            const plat_rect *r = nullptr;
            if (plat_context_take_server(a.c, &s, &r) < 0 || !s.mirrored) continue;
            mirrored++;
            for (int y = 0; y < IH; y++) {
                for (int x = 0; x < IW; x++)
                    ASSERT_EQ(mirror[(size_t)y * STRIDE + x], im.px[(size_t)y * IW + x] & 0xFFFFFFu) << x << "," << y;
                for (int x = IW; x < STRIDE; x++) ASSERT_EQ(mirror[(size_t)y * STRIDE + x], PAD);
            }
        }
        EXPECT_GE(mirrored, 18);
        // Taken away: nothing is written there any more.
        plat_context_set_server_mirror(a.c, nullptr, 0, 0, 0);
        im.change(&seed, 300, false);
        left_alone(im.img);
    }
}

// The host's gathering of the runs for the server: their pixels into the
// pixmap's image (unless the context already wrote them there), their
// device rectangles cut to the span as the clip, and the bounds of both.
// Compared with a direct form over images placed across the span's edges
// and a clip list reused from a longer frame.
TEST(server_scale, gathered_runs_equal_the_direct_clip_and_bounds) {
    struct layout {
        int iw, ih, sx, sy, left, top, span_x, span_y, span_w, span_h;
    };
    const layout cases[] = {
        {320, 180, 6, 6, 0, 0, 0, 0, 1920, 1080},      // an exact fit
        {214, 120, 3, 3, 0, 0, 0, 0, 641, 359},        // spilling past the right and bottom
        {40, 30, 5, 4, -7, -9, 0, 0, 190, 111},        // the top left off the canvas
        {33, 17, 2, 7, 11, 5, 11, 5, 66, 100},         // placed inside, cut short at the bottom
        {50, 20, 3, 2, 7, 4, 0, 0, 170, 50},           // wholly inside, a margin on every side
    };
    for (const layout &L : cases)
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE("image " + std::to_string(L.iw) + "x" + std::to_string(L.ih) + (mirrored ? " mirrored" : ""));
        std::vector<uint32_t> px((size_t)L.iw * L.ih);
        unsigned seed = 7u + (unsigned)L.iw;
        for (uint32_t &p : px) {
            seed = seed * 1103515245u + 12345u;
            p = seed;
        }
        plat_server_image si{};
        si.px = px.data();
        si.w = L.iw;
        si.h = L.ih;
        si.sx = L.sx;
        si.sy = L.sy;
        si.left = L.left;
        si.top = L.top;
        si.span = plat_rect{L.span_x, L.span_y, L.span_w, L.span_h};
        si.mirrored = mirrored;
        const size_t stride = (size_t)L.iw + 3;
        std::vector<XRectangle> clip(5000, XRectangle{1, 2, 3, 4});  // a longer list from an earlier frame
        for (int round = 0; round < 4; round++) {
            // Runs of a row each (as the context reports them), some at the
            // image's edges, some wholly off the span; round 3 has none.
            std::vector<plat_rect> runs;
            if (round < 3)
                for (int y = 0; y < L.ih; y++)
                    for (int x = 0; x < L.iw;) {
                        seed = seed * 1103515245u + 12345u;
                        const int gap = (int)(seed >> 8) % (round == 0 ? 9 : 40), w = 1 + (int)(seed >> 20) % 6;
                        x += gap;
                        if (x >= L.iw) break;
                        const int ww = std::min(w, L.iw - x);
                        runs.push_back(plat_rect{x, y, ww, 1});
                        x += ww + 3;
                    }
            const uint32_t PAD = 0x5A5A5A5Au;
            std::vector<uint32_t> dst(stride * L.ih, PAD);
            pl_x::server_box b{};
            pl_x::server_runs(si, runs.data(), (int)runs.size(), dst.data(), stride, &clip, &b);
            // The direct form.
            std::vector<uint32_t> want_dst(stride * L.ih, PAD);
            std::vector<XRectangle> want_clip;
            int bx0 = L.iw, bx1 = 0, by0 = L.ih, by1 = 0;
            int dx0 = L.span_x + L.span_w, dx1 = L.span_x, dy0 = L.span_y + L.span_h, dy1 = L.span_y;
            for (const plat_rect &k : runs) {
                for (int y = k.y; y < k.y + k.h; y++)
                    for (int x = k.x; x < k.x + k.w; x++)
                        if (!mirrored) want_dst[(size_t)y * stride + x] = px[(size_t)y * L.iw + x] & 0xFFFFFFu;
                bx0 = std::min(bx0, k.x), bx1 = std::max(bx1, k.x + k.w);
                by0 = std::min(by0, k.y), by1 = std::max(by1, k.y + k.h);
                const int xa = std::max(L.span_x, L.left + k.x * L.sx);
                const int xb = std::min(L.span_x + L.span_w, L.left + (k.x + k.w) * L.sx);
                const int ya = std::max(L.span_y, L.top + k.y * L.sy);
                const int yb = std::min(L.span_y + L.span_h, L.top + (k.y + k.h) * L.sy);
                if (xa >= xb || ya >= yb) continue;
                want_clip.push_back(XRectangle{(short)xa, (short)ya, (unsigned short)(xb - xa), (unsigned short)(yb - ya)});
                dx0 = std::min(dx0, xa), dx1 = std::max(dx1, xb), dy0 = std::min(dy0, ya), dy1 = std::max(dy1, yb);
            }
            ASSERT_EQ(dst, want_dst) << "round " << round;
            ASSERT_EQ(clip.size(), want_clip.size()) << "round " << round;
            for (size_t i = 0; i < clip.size(); i++) {
                ASSERT_EQ(clip[i].x, want_clip[i].x) << i;
                ASSERT_EQ(clip[i].y, want_clip[i].y) << i;
                ASSERT_EQ(clip[i].width, want_clip[i].width) << i;
                ASSERT_EQ(clip[i].height, want_clip[i].height) << i;
            }
            EXPECT_EQ(b.x0, bx0);
            EXPECT_EQ(b.x1, bx1);
            EXPECT_EQ(b.y0, by0);
            EXPECT_EQ(b.y1, by1);
            if (!runs.empty() && !want_clip.empty()) {
                EXPECT_EQ(b.dx0, dx0);
                EXPECT_EQ(b.dx1, dx1);
                EXPECT_EQ(b.dy0, dy0);
                EXPECT_EQ(b.dy1, dy1);
            }
            if (runs.empty()) {
                EXPECT_GE(b.x0, b.x1);
            }
        }
    }
}

// A private X server for the test, on a display number it picks itself.
class server_window : public ::testing::Test {
protected:
    pid_t server = -1;
    Display *dpy = nullptr;

    void SetUp() override {
        std::string name;
        server = start_private_xvfb({"-screen", "0", "1920x1080x24", "-nolisten", "tcp"}, &name);
        if (server < 0) GTEST_SKIP() << "could not start Xvfb";
        dpy = XOpenDisplay(name.c_str());
        if (!dpy) GTEST_SKIP() << "cannot open " << name;
    }

    void TearDown() override {
        if (dpy) XCloseDisplay(dpy);
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }

    Window make_window(int w, int h) {
        const int sc = DefaultScreen(dpy);
        Window win = XCreateSimpleWindow(dpy, RootWindow(dpy, sc), 0, 0, (unsigned)w, (unsigned)h, 0,
                                         BlackPixel(dpy, sc), BlackPixel(dpy, sc));
        XMapRaised(dpy, win);
        XSync(dpy, False);
        return win;
    }

    // The window's pixels, colour bits only.
    std::vector<uint32_t> read_window(Window win, int w, int h) {
        std::vector<uint32_t> out((size_t)w * h, 0);
        XImage *img = XGetImage(dpy, win, 0, 0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
        EXPECT_NE(img, nullptr);
        if (!img) return out;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) out[(size_t)y * w + x] = (uint32_t)XGetPixel(img, x, y) & 0xFFFFFFu;
        XDestroyImage(img);
        return out;
    }
};

// The host's layout for a window: the scale the plug-in picks, and an
// image that covers the window from its top left (spilling past it).
struct host_layout {
    int s, iw, ih;
    explicit host_layout(int w, int h) {
        s = (int)std::floor(h / 192.0 + 0.5);
        if (s < 2) s = 1;
        iw = (w + s - 1) / s;
        ih = (h + s - 1) / s;
    }
};

// The first index where two frames differ, for the message.
std::string first_difference(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int w) {
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        if (a[i] != b[i])
            return "device pixel (" + std::to_string(i % (size_t)w) + ", " + std::to_string(i / (size_t)w) +
                   "): shown " + std::to_string(a[i]) + ", drawn " + std::to_string(b[i]);
    return "sizes differ";
}

TEST_F(server_window, window_equals_the_context_upscale_through_changes_resizes_and_exposes) {
    // Window sizes in turn (each a resize of the one before), and whether
    // the image goes at a fractional scale, which the server never takes.
    struct step {
        int w, h;
        bool fractional;
    } steps[] = {{1920, 1080, false}, {800, 600, false}, {643, 487, false}, {700, 500, true}, {640, 360, false}};
    const int sc = DefaultScreen(dpy);
    Window win = make_window(steps[0].w, steps[0].h);
    pl_x::x_frame f;
    f.dpy = dpy;
    f.visual = DefaultVisual(dpy, sc);
    f.depth = DefaultDepth(dpy, sc);
    pl_x::frame_use_render(&f, win);
    ASSERT_TRUE(f.render) << "the server has no Render extension";
    GC gc = XCreateGC(dpy, win, 0, nullptr);
    unsigned seed = 77;
    for (const step &k : steps) {
        SCOPED_TRACE(std::to_string(k.w) + "x" + std::to_string(k.h) + (k.fractional ? " fractional" : ""));
        XResizeWindow(dpy, win, (unsigned)k.w, (unsigned)k.h);
        XSync(dpy, False);
        ASSERT_TRUE(pl_x::frame_make(&f, k.w, k.h, 1.0));
        const host_layout L(k.w, k.h);
        image im(L.iw, L.ih, seed);
        const CGRect view{{0, 0}, {(double)k.w, (double)k.h}};
        const double dw = k.fractional ? k.w * 0.73 : (double)L.iw * L.s, dh = k.fractional ? k.h * 0.61 : (double)L.ih * L.s;
        const CGRect at{{0, k.h - dh}, {dw, dh}};
        int scaled = 0;
        for (int fr = 0; fr < 8; fr++) {
            if (fr > 0 && fr != 4 && fr != 7) im.change(&seed, fr == 5 ? L.iw * L.ih / 3 : 1 + (int)(seed % 300), fr % 2 == 0);
            const bool whole = fr == 0 || fr == 6;
            if (fr == 6) {
                // An expose: the window lost its pixels.
                XClearWindow(dpy, win);
            }
            if (fr != 7) {
                frame(f.ctx, view, at, im.img);
            }
            pl_x::frame_put(&f, win, gc, whole || fr == 7);  // the last: an expose with no new frame
            if (f.pix) scaled++;
            std::vector<uint32_t> ref((size_t)k.w * k.h, 0);
            CGContextRef rc = plat_context_create(ref.data(), k.w, k.h, k.w, 1.0);
            frame(rc, view, at, im.img);
            plat_context_destroy(rc);
            const std::vector<uint32_t> shown = read_window(win, k.w, k.h);
            ASSERT_TRUE(shown == ref) << "frame " << fr << ": " << first_difference(shown, ref, k.w);
        }
        if (k.fractional)
            EXPECT_EQ(f.pix, 0u) << "a fractional scale was left to the server";
        else
            EXPECT_GE(scaled, 6) << "the server scaled too few frames";
    }
    XFreeGC(dpy, gc);
    pl_x::frame_free(&f);
    pl_x::frame_end_render(&f);
    XDestroyWindow(dpy, win);
}

TEST_F(server_window, an_exact_fit_never_paints_the_window_image) {
    // 1920 x 1080 at six device pixels an image pixel: the server shows
    // every frame from the pixmap, a fresh window and an expose included,
    // and the window's own (large) image is never written.
    constexpr int W = 1920, H = 1080;
    const int sc = DefaultScreen(dpy);
    Window win = make_window(W, H);
    pl_x::x_frame f;
    f.dpy = dpy;
    f.visual = DefaultVisual(dpy, sc);
    f.depth = DefaultDepth(dpy, sc);
    pl_x::frame_use_render(&f, win);
    ASSERT_TRUE(f.render);
    ASSERT_TRUE(pl_x::frame_make(&f, W, H, 1.0));
    GC gc = XCreateGC(dpy, win, 0, nullptr);
    const host_layout L(W, H);
    ASSERT_EQ(L.s * L.iw, W);
    ASSERT_EQ(L.s * L.ih, H);
    image im(L.iw, L.ih, 5);
    const CGRect view{{0, 0}, {(double)W, (double)H}};
    unsigned seed = 3;
    for (int fr = 0; fr < 5; fr++) {
        if (fr > 0) im.change(&seed, 500, fr % 2 == 0);
        if (fr == 3) XClearWindow(dpy, win);
        frame(f.ctx, view, view, im.img);
        pl_x::frame_put(&f, win, gc, fr == 0 || fr == 3);
        std::vector<uint32_t> ref((size_t)W * H, 0);
        CGContextRef rc = plat_context_create(ref.data(), W, H, W, 1.0);
        frame(rc, view, view, im.img);
        plat_context_destroy(rc);
        const std::vector<uint32_t> shown = read_window(win, W, H);
        ASSERT_TRUE(shown == ref) << "frame " << fr << ": " << first_difference(shown, ref, W);
    }
    const uint32_t *dev = reinterpret_cast<const uint32_t *>(f.dev.img->data);
    const size_t words = (size_t)f.dev.img->bytes_per_line / 4 * H;
    EXPECT_TRUE(std::all_of(dev, dev + words, [](uint32_t w) { return w == 0; }));
    XFreeGC(dpy, gc);
    pl_x::frame_free(&f);
    pl_x::frame_end_render(&f);
    XDestroyWindow(dpy, win);
}

// The host draws the next frame into the pixmap's image only once the
// server has carried out the last put. With shared pixmaps that is known
// from the mark: it must not show the put's number while the server has
// not yet carried the put out (here: another client holds the server), must
// show it once it has, across the number's wrap, and the frame the server
// shows afterwards must equal the context's upscale. Without the mark the
// put's completion event says it, as before.
TEST_F(server_window, the_next_draw_waits_until_the_server_has_read_the_image) {
    constexpr int W = 960, H = 540;
    const int sc = DefaultScreen(dpy);
    Display *other = XOpenDisplay(DisplayString(dpy));
    ASSERT_NE(other, nullptr);
    for (bool try_mark : {true, false}) {
        SCOPED_TRACE(try_mark ? "mark" : "completion event");
        Window win = make_window(W, H);
        pl_x::x_frame f;
        f.dpy = dpy;
        f.visual = DefaultVisual(dpy, sc);
        f.depth = DefaultDepth(dpy, sc);
        f.try_mark = try_mark;
        pl_x::frame_use_render(&f, win);
        ASSERT_TRUE(f.render);
        ASSERT_TRUE(pl_x::frame_make(&f, W, H, 1.0));
        GC gc = XCreateGC(dpy, win, 0, nullptr);
        const host_layout L(W, H);
        image im(L.iw, L.ih, 21);
        const CGRect view{{0, 0}, {(double)W, (double)H}};
        unsigned seed = 8;
        for (int fr = 0; fr < 6; fr++) {
            SCOPED_TRACE("frame " + std::to_string(fr));
            if (fr > 0) im.change(&seed, 40 + fr * 90, fr % 2 == 0);
            pl_x::frame_settle(&f);
            EXPECT_FALSE(f.small_busy);
            if (fr == 3 && f.mark_pix) f.mark_seq = 0xFFFFFEu;  // this put's number is the last, the next 1
            frame(f.ctx, view, view, im.img);
            const bool held = fr == 2 || fr == 4;
            if (held) {
                XGrabServer(other);
                XSync(other, False);
            }
            pl_x::frame_put(&f, win, gc, fr == 0);
            if (fr == 0) {
                // Xvfb offers shared pixmaps: the mark is used when asked for.
                EXPECT_EQ(f.mark_pix != 0, try_mark);
                EXPECT_EQ(f.shm_completion < 0, try_mark);
            }
            if (fr > 0) {
                EXPECT_TRUE(f.small_busy);
            }
            if (f.mark_pix) {
                EXPECT_GE(f.mark_seq, 1u);
                EXPECT_LE(f.mark_seq, 0xFFFFFFu);
                if (fr == 3) {
                    EXPECT_EQ(f.mark_seq, 0xFFFFFFu);
                }
                if (fr == 4) {
                    EXPECT_EQ(f.mark_seq, 1u);
                }
            }
            if (held) {
                XFlush(dpy);
                usleep(20000);
                // The server carries out no request of this client yet.
                if (f.mark_pix) {
                    EXPECT_FALSE(pl_x::mark_reached(&f));
                }
                XUngrabServer(other);
                XSync(other, False);
            }
            if (f.mark_pix && !held) {
                // Reached after a round trip; the wait then sends nothing.
                XSync(dpy, False);
                EXPECT_TRUE(pl_x::mark_reached(&f));
                const unsigned long next = NextRequest(dpy);
                pl_x::frame_settle(&f);
                EXPECT_EQ(NextRequest(dpy), next);
                EXPECT_FALSE(f.small_busy);
            }
        }
        pl_x::frame_settle(&f);
        std::vector<uint32_t> ref((size_t)W * H, 0);
        CGContextRef rc = plat_context_create(ref.data(), W, H, W, 1.0);
        frame(rc, view, view, im.img);
        plat_context_destroy(rc);
        const std::vector<uint32_t> shown = read_window(win, W, H);
        EXPECT_TRUE(shown == ref) << first_difference(shown, ref, W);
        XFreeGC(dpy, gc);
        pl_x::frame_free(&f);
        pl_x::frame_end_render(&f);
        XDestroyWindow(dpy, win);
    }
    XCloseDisplay(other);
}

}  // namespace
