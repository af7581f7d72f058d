// The cost of showing one frame at 1920 x 1080: the upscale of the logical
// frame into the device buffer (black fill plus nearest-neighbour draw),
// the put to the X server, and next to them the engine's own cost per frame
// and a whole view frame through the plug-in.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "pl_engine.h"
#include "pl_platform.h"
#include "x_output.h"

namespace {

constexpr int DEV_W = 1920, DEV_H = 1080;
constexpr int S = 6, LW = 320, LH = 180;  // the scale and logical size chosen for 1920 x 1080

// One frame shown the way the plug-in shows it: the black fill of the whole
// view, then the logical frame (LW x LH words) drawn S times larger without
// interpolation.
void draw_frame(CGContextRef ctx, CGColorSpaceRef cs, const uint32_t *pixels) {
    CGDataProviderRef p = CGDataProviderCreateWithData(nullptr, pixels, (size_t)LW * LH * 4, nullptr);
    CGImageRef img = CGImageCreate(LW, LH, 8, 32, LW * 4, cs, PL_CG_BITMAP_XRGB_LITTLE, p, nullptr, false, 0);
    CGContextSaveGState(ctx);
    CGContextSetRGBFillColor(ctx, 0, 0, 0, 1);
    CGContextFillRect(ctx, CGRect{{0, 0}, {DEV_W, DEV_H}});
    CGContextSetInterpolationQuality(ctx, PL_CG_INTERPOLATION_NONE);
    CGContextDrawImage(ctx, CGRect{{0, 0}, {S * LW, S * LH}}, img);
    CGContextRestoreGState(ctx);
    CGImageRelease(img);
    CGDataProviderRelease(p);
}

// Consecutive logical frames of a walk, rendered once for the benchmarks
// that show a changing picture.
constexpr int WALK_FRAMES = 64;
const std::vector<uint32_t> &walk_frames() {
    static std::vector<uint32_t> frames;
    if (frames.empty()) {
        frames.resize((size_t)WALK_FRAMES * LW * LH);
        pl_world *W = pl_create(LW, LH, 12345u);
        for (int i = 0; i < 300; i++) pl_step(W, 1.0 / 30.0);
        for (int f = 0; f < WALK_FRAMES; f++) {
            pl_step(W, 1.0 / 30.0);
            pl_render(W);
            std::memcpy(frames.data() + (size_t)f * LW * LH, pl_pixels(W), (size_t)LW * LH * 4);
        }
        pl_destroy(W);
    }
    return frames;
}

void BM_upscale_1920x1080(benchmark::State &state) {
    std::vector<uint32_t> logical((size_t)LW * LH);
    for (size_t i = 0; i < logical.size(); i++) logical[i] = (uint32_t)(i * 2654435761u) & 0xFFFFFFu;
    std::vector<uint32_t> device((size_t)DEV_W * DEV_H);
    CGContextRef ctx = plat_context_create(device.data(), DEV_W, DEV_H, DEV_W, 1.0);
    CGColorSpaceRef cs = CGColorSpaceCreateDeviceRGB();
    for (auto _ : state) {
        draw_frame(ctx, cs, logical.data());
        benchmark::DoNotOptimize(device.data());
    }
    CGColorSpaceRelease(cs);
    plat_context_destroy(ctx);
}
BENCHMARK(BM_upscale_1920x1080)->Unit(benchmark::kMicrosecond);

// The floor the upscale is measured against: one plain write of the device
// buffer.
void BM_memset_1920x1080(benchmark::State &state) {
    std::vector<uint32_t> device((size_t)DEV_W * DEV_H);
    for (auto _ : state) {
        std::memset(device.data(), 0, device.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(device.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_memset_1920x1080)->Unit(benchmark::kMicrosecond);

// Needs a display ($DISPLAY); MIT-SHM when arg is 1, plain puts when 0.
void BM_put_1920x1080(benchmark::State &state) {
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        state.SkipWithError("no display");
        for (auto _ : state) {
        }
        return;
    }
    const bool shm = state.range(0) != 0 && XShmQueryExtension(dpy);
    if (state.range(0) != 0 && !shm) {
        XCloseDisplay(dpy);
        state.SkipWithError("no MIT-SHM");
        for (auto _ : state) {
        }
        return;
    }
    int scr = DefaultScreen(dpy);
    Window win = XCreateSimpleWindow(dpy, RootWindow(dpy, scr), 0, 0, DEV_W, DEV_H, 0, 0, 0);
    XMapWindow(dpy, win);
    XSync(dpy, False);
    GC gc = XCreateGC(dpy, win, 0, nullptr);
    Visual *vis = DefaultVisual(dpy, scr);
    int depth = DefaultDepth(dpy, scr);
    XShmSegmentInfo info{};
    XImage *img;
    if (shm) {
        img = XShmCreateImage(dpy, vis, (unsigned)depth, ZPixmap, nullptr, &info, DEV_W, DEV_H);
        info.shmid = shmget(IPC_PRIVATE, (size_t)img->bytes_per_line * DEV_H, IPC_CREAT | 0600);
        info.shmaddr = img->data = static_cast<char *>(shmat(info.shmid, nullptr, 0));
        XShmAttach(dpy, &info);
        XSync(dpy, False);
        shmctl(info.shmid, IPC_RMID, nullptr);
    } else {
        img = XCreateImage(dpy, vis, (unsigned)depth, ZPixmap, 0, nullptr, DEV_W, DEV_H, 32, 0);
        img->data = static_cast<char *>(std::calloc((size_t)img->bytes_per_line, DEV_H));
    }
    for (auto _ : state) {
        if (shm)
            XShmPutImage(dpy, win, gc, img, 0, 0, 0, 0, DEV_W, DEV_H, False);
        else
            XPutImage(dpy, win, gc, img, 0, 0, 0, 0, DEV_W, DEV_H);
        XSync(dpy, False);
    }
    if (shm) {
        XShmDetach(dpy, &info);
        XSync(dpy, False);
        shmdt(info.shmaddr);
    } else {
        std::free(img->data);
    }
    img->data = nullptr;
    XDestroyImage(img);
    XFreeGC(dpy, gc);
    XDestroyWindow(dpy, win);
    XCloseDisplay(dpy);
}
BENCHMARK(BM_put_1920x1080)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The engine alone: one tick and one frame of a 320 x 180 world.
void BM_engine_frame_320x180(benchmark::State &state) {
    pl_world *W = pl_create(LW, LH, 12345u);
    for (int i = 0; i < 300; i++) pl_step(W, 1.0 / 30.0);
    for (auto _ : state) {
        pl_step(W, 1.0 / 30.0);
        pl_render(W);
        benchmark::DoNotOptimize(pl_pixels(W));
    }
    pl_destroy(W);
}
BENCHMARK(BM_engine_frame_320x180)->Unit(benchmark::kMicrosecond);

// A whole view frame through the plug-in: animateOneFrame and drawRect:.
void BM_view_frame_1920x1080(benchmark::State &state) {
    static void *plugin = dlopen(PL_SAVER_PATH, RTLD_NOW | RTLD_LOCAL);
    Class cls = plugin ? objc_getClass("PellowynView") : nullptr;
    if (!cls) {
        state.SkipWithError("the plug-in did not load");
        for (auto _ : state) {
        }
        return;
    }
    std::vector<uint32_t> device((size_t)DEV_W * DEV_H);
    CGContextRef ctx = plat_context_create(device.data(), DEV_W, DEV_H, DEV_W, 1.0);
    plat_set_current_context(ctx);
    id v = plat_init_view(plat_alloc(cls), CGRect{{0, 0}, {DEV_W, DEV_H}}, true);
    for (auto _ : state) {
        plat_view_animate(v);
        plat_view_draw(v, plat_view_frame(v));
    }
    plat_release_view(v);
    plat_set_current_context(nullptr);
    plat_context_destroy(ctx);
}
BENCHMARK(BM_view_frame_1920x1080)->Unit(benchmark::kMicrosecond);

// The same as the host program paints it: the device buffer kept from frame
// to frame (only what changed is painted) and the damage taken after each
// frame. Arg 1: the plug-in's whole frame; arg 0: the upscale alone, of
// consecutive frames of a walk rendered beforehand.
void BM_view_frame_retained_1920x1080(benchmark::State &state) {
    std::vector<uint32_t> device((size_t)DEV_W * DEV_H);
    CGContextRef ctx = plat_context_create(device.data(), DEV_W, DEV_H, DEV_W, 1.0);
    plat_context_set_retained(ctx, true);
    plat_rect r[64];
    if (state.range(0) == 1) {
        static void *plugin = dlopen(PL_SAVER_PATH, RTLD_NOW | RTLD_LOCAL);
        Class cls = plugin ? objc_getClass("PellowynView") : nullptr;
        if (!cls) {
            state.SkipWithError("the plug-in did not load");
            for (auto _ : state) {
            }
            plat_context_destroy(ctx);
            return;
        }
        plat_set_current_context(ctx);
        id v = plat_init_view(plat_alloc(cls), CGRect{{0, 0}, {DEV_W, DEV_H}}, true);
        for (auto _ : state) {
            plat_view_animate(v);
            plat_view_draw(v, plat_view_frame(v));
            benchmark::DoNotOptimize(plat_context_take_damage(ctx, r, 64));
        }
        plat_release_view(v);
        plat_set_current_context(nullptr);
    } else {
        constexpr int NF = WALK_FRAMES;
        const std::vector<uint32_t> &frames = walk_frames();
        CGColorSpaceRef cs = CGColorSpaceCreateDeviceRGB();
        int f = 0;
        for (auto _ : state) {
            // A walk goes on: play the frames forward and back again.
            const int k = f % (2 * NF - 2), idx = k < NF ? k : 2 * NF - 2 - k;
            f++;
            draw_frame(ctx, cs, frames.data() + (size_t)idx * LW * LH);
            benchmark::DoNotOptimize(plat_context_take_damage(ctx, r, 64));
        }
        CGColorSpaceRelease(cs);
    }
    plat_context_destroy(ctx);
}
BENCHMARK(BM_view_frame_retained_1920x1080)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);


// The host's work per frame when the X server scales: the context's scan of
// the new frame against the one it keeps, and the changed runs gathered for
// the server (their pixels into the pixmap's image, their device rectangles
// into the clip), no X requests. Consecutive frames of a walk rendered
// beforehand. Arg 1: the caches emptied before every frame, as between the
// running program's frames; arg 0: warm.
void BM_server_frame_1920x1080(benchmark::State &state) {
    constexpr int NF = WALK_FRAMES;
    const std::vector<uint32_t> &frames = walk_frames();
    const bool cold = state.range(0) != 0;
    std::vector<uint32_t> device((size_t)DEV_W * DEV_H);
    std::vector<uint32_t> small((size_t)LW * LH);
    std::vector<uint32_t> image((size_t)LW * LH);  // the engine's buffer, rewritten each frame
    std::vector<uint8_t> flush(cold ? (size_t)32 << 20 : 0);
    std::vector<XRectangle> clip;
    CGContextRef ctx = plat_context_create(device.data(), DEV_W, DEV_H, DEV_W, 1.0);
    plat_context_set_retained(ctx, true);
    plat_context_set_server_scale(ctx, true);
    plat_context_set_server_mirror(ctx, small.data(), LW, LH, LW);
    CGColorSpaceRef cs = CGColorSpaceCreateDeviceRGB();
    plat_rect r[64];
    long runs = 0, frames_done = 0;
    int f = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int k = f % (2 * NF - 2), idx = k < NF ? k : 2 * NF - 2 - k;
        f++;
        if (cold)
            for (size_t i = 0; i < flush.size(); i += 64) flush[i]++;
        std::memcpy(image.data(), frames.data() + (size_t)idx * LW * LH, (size_t)LW * LH * 4);
        state.ResumeTiming();
        draw_frame(ctx, cs, image.data());
        plat_server_image s;
        const plat_rect *sr = nullptr;
        const int ns = plat_context_take_server(ctx, &s, &sr);
        if (ns > 0) {
            pl_x::server_box b;
            pl_x::server_runs(s, sr, ns, small.data(), LW, &clip, &b);
            runs += (long)clip.size();
            frames_done++;
        }
        benchmark::DoNotOptimize(plat_context_take_damage(ctx, r, 64));
        benchmark::DoNotOptimize(small.data());
    }
    state.counters["rects"] = frames_done ? (double)runs / (double)frames_done : 0;
    CGColorSpaceRelease(cs);
    plat_context_destroy(ctx);
}
BENCHMARK(BM_server_frame_1920x1080)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Needs a display with Render ($DISPLAY): consecutive frames of a walk shown
// the way the host shows them when the server scales (the scan, the runs,
// the pixmap put and the clipped composite), each followed by a round trip,
// so that the real time per frame includes the server's own work.
void BM_server_show_1920x1080(benchmark::State &state) {
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        state.SkipWithError("no display");
        for (auto _ : state) {
        }
        return;
    }
    const int scr = DefaultScreen(dpy);
    Window win = XCreateSimpleWindow(dpy, RootWindow(dpy, scr), 0, 0, DEV_W, DEV_H, 0, 0, 0);
    XMapWindow(dpy, win);
    XSync(dpy, False);
    GC gc = XCreateGC(dpy, win, 0, nullptr);
    pl_x::x_frame f;
    f.dpy = dpy;
    f.visual = DefaultVisual(dpy, scr);
    f.depth = DefaultDepth(dpy, scr);
    pl_x::frame_use_render(&f, win);
    if (!f.render || !pl_x::frame_make(&f, DEV_W, DEV_H, 1.0)) {
        state.SkipWithError("no Render or no image");
        for (auto _ : state) {
        }
    } else {
        constexpr int NF = WALK_FRAMES;
        const std::vector<uint32_t> &frames = walk_frames();
        std::vector<uint32_t> image((size_t)LW * LH);
        CGColorSpaceRef cs = CGColorSpaceCreateDeviceRGB();
        bool whole = true;
        int k = 0;
        for (auto _ : state) {
            const int j = k % (2 * NF - 2), idx = j < NF ? j : 2 * NF - 2 - j;
            k++;
            std::memcpy(image.data(), frames.data() + (size_t)idx * LW * LH, (size_t)LW * LH * 4);
            pl_x::frame_settle(&f);
            draw_frame(f.ctx, cs, image.data());
            pl_x::frame_put(&f, win, gc, whole);
            whole = false;
            XSync(dpy, False);
        }
        state.counters["rects"] = (double)f.clip.size();
        CGColorSpaceRelease(cs);
    }
    pl_x::frame_free(&f);
    pl_x::frame_end_render(&f);
    XFreeGC(dpy, gc);
    XDestroyWindow(dpy, win);
    XCloseDisplay(dpy);
}
BENCHMARK(BM_server_show_1920x1080)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The engine's frame with the caches emptied before it, as in the running
// program 33 ms after the last frame (next to BM_engine_frame_320x180, warm).
void BM_engine_frame_cold_320x180(benchmark::State &state) {
    std::vector<uint8_t> flush((size_t)32 << 20);
    pl_world *W = pl_create(LW, LH, 777u);
    for (int i = 0; i < 300; i++) pl_step(W, 1.0 / 30.0);
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < flush.size(); i += 64) flush[i]++;
        state.ResumeTiming();
        pl_step(W, 1.0 / 30.0);
        pl_render(W);
        benchmark::DoNotOptimize(pl_pixels(W));
    }
    pl_destroy(W);
}
BENCHMARK(BM_engine_frame_cold_320x180)->Unit(benchmark::kMicrosecond);

}  // namespace
