// The stand-in 2-D graphics library: colour spaces, data providers and
// images with reference counts, and a context that paints into a device
// buffer of 0x00RRGGBB words. User space has its origin at the bottom left
// and is scaled by the device scale; a device pixel belongs to a shape when
// its centre lies inside it. Images are drawn nearest-neighbour.
#include "plat_internal.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

struct pl_cg_colorspace {
    long refs;
};

struct pl_cg_provider {
    long refs;
    void *info;
    const void *data;
    size_t size;
    CGDataProviderReleaseDataCallback release;
};

struct pl_cg_image {
    long refs;
    size_t w, h, bpr;
    CGDataProviderRef provider;
    CGColorSpaceRef space;
};

namespace {

struct gstate {
    double fill[4];
    int32_t interpolation;
};

enum { PL_GSTACK = 32 };

}  // namespace

struct pl_cg_context {
    uint32_t *buf;
    int w, h, stride;
    double scale;
    gstate gs;
    gstate stack[PL_GSTACK];
    int depth;
};

namespace {

void release_provider(CGDataProviderRef p) {
    if (!p || --p->refs > 0) return;
    if (p->release) p->release(p->info, p->data, p->size);
    g_plat.live_providers--;
    delete p;
}

void release_space(CGColorSpaceRef s) {
    if (!s || --s->refs > 0) return;
    g_plat.live_colorspaces--;
    delete s;
}

// Rounds a device coordinate that lies within a millionth of a whole number
// to it, so that exact scales give exact pixel edges.
double snap(double v) {
    double r = std::nearbyint(v);
    return std::fabs(v - r) < 1e-6 ? r : v;
}

// Device-space span of pixels whose centres lie in [a, b): first and end.
void span(double a, double b, int limit, int *first, int *end) {
    double f = std::ceil(a - 0.5), e = std::ceil(b - 0.5);
    if (f < 0) f = 0;
    if (e > limit) e = limit;
    if (!(f < e)) {
        *first = *end = 0;
        return;
    }
    *first = (int)f;
    *end = (int)e;
}

struct device_rect {
    double left, top, right, bottom;
};

device_rect to_device(const pl_cg_context *c, CGRect r) {
    double x0 = r.origin.x, x1 = r.origin.x + r.size.width;
    double y0 = r.origin.y, y1 = r.origin.y + r.size.height;
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    device_rect d;
    d.left = snap(x0 * c->scale);
    d.right = snap(x1 * c->scale);
    d.top = snap(c->h - y1 * c->scale);
    d.bottom = snap(c->h - y0 * c->scale);
    return d;
}

uint32_t to_byte(double v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return (uint32_t)(v * 255.0 + 0.5);
}

}  // namespace

extern "C" {

CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void) {
    CGColorSpaceRef s = new (std::nothrow) pl_cg_colorspace{1};
    if (s) g_plat.live_colorspaces++;
    return s;
}

void CGColorSpaceRelease(CGColorSpaceRef space) { release_space(space); }

CGDataProviderRef CGDataProviderCreateWithData(void *info, const void *data, size_t size,
                                               CGDataProviderReleaseDataCallback release) {
    CGDataProviderRef p = new (std::nothrow) pl_cg_provider{1, info, data, size, release};
    if (p) g_plat.live_providers++;
    return p;
}

void CGDataProviderRelease(CGDataProviderRef provider) { release_provider(provider); }

CGImageRef CGImageCreate(size_t width, size_t height, size_t bits_per_component, size_t bits_per_pixel,
                         size_t bytes_per_row, CGColorSpaceRef space, CGBitmapInfo info, CGDataProviderRef provider,
                         const CGFloat *decode, bool should_interpolate, CGColorRenderingIntent intent) {
    // Only the layout the saver uses: 32-bit native words, first byte skipped.
    if (!provider || !space || width == 0 || height == 0) return nullptr;
    if (bits_per_component != 8 || bits_per_pixel != 32 || info != PL_CG_BITMAP_XRGB_LITTLE) return nullptr;
    // Sizes whose byte counts would overflow, or whose pixel counts do not
    // fit the drawing loops' integers, are refused.
    if (width > (size_t)INT_MAX / 4 || height > (size_t)INT_MAX) return nullptr;
    if (bytes_per_row < width * 4 || bytes_per_row % 4) return nullptr;
    if (bytes_per_row > (SIZE_MAX - width * 4) / height) return nullptr;
    if (!provider->data || provider->size < bytes_per_row * (height - 1) + width * 4) return nullptr;
    CGImageRef img = new (std::nothrow) pl_cg_image{1, width, height, bytes_per_row, provider, space};
    if (!img) return nullptr;
    provider->refs++;
    space->refs++;
    g_plat.live_images++;
    return img;
}

void CGImageRelease(CGImageRef image) {
    if (!image || --image->refs > 0) return;
    release_provider(image->provider);
    release_space(image->space);
    g_plat.live_images--;
    delete image;
}

void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image) {
    if (!c || !image) return;
    g_plat.images_drawn++;
    g_plat.last_draw_rect = rect;
    g_plat.last_image_w = (int)image->w;
    g_plat.last_image_h = (int)image->h;
    g_plat.last_image_data = image->provider->data;
    g_plat.last_draw_interpolation = c->gs.interpolation;

    device_rect d = to_device(c, rect);
    // A rectangle with an infinite or undefined edge maps no pixel to a
    // defined place in the image: nothing is drawn.
    if (!std::isfinite(d.left) || !std::isfinite(d.right) || !std::isfinite(d.top) || !std::isfinite(d.bottom))
        return;
    double dw = d.right - d.left, dh = d.bottom - d.top;
    if (!(dw > 0) || !(dh > 0) || !std::isfinite(dw) || !std::isfinite(dh)) return;
    int x0, x1, y0, y1;
    span(d.left, d.right, c->w, &x0, &x1);
    span(d.top, d.bottom, c->h, &y0, &y1);
    if (x0 >= x1 || y0 >= y1) return;

    // Column map, kept between draws.
    static std::vector<int> cols;
    if ((int)cols.size() < x1 - x0) cols.resize((size_t)(x1 - x0));
    const int iw = (int)image->w, ih = (int)image->h;
    for (int x = x0; x < x1; x++) {
        int u = (int)std::floor((x + 0.5 - d.left) * iw / dw);
        cols[(size_t)(x - x0)] = u < 0 ? 0 : u >= iw ? iw - 1 : u;
    }
    const uint8_t *base = static_cast<const uint8_t *>(image->provider->data);
    int prev_v = -1;
    uint32_t *prev_row = nullptr;
    for (int y = y0; y < y1; y++) {
        int v = (int)std::floor((y + 0.5 - d.top) * ih / dh);
        v = v < 0 ? 0 : v >= ih ? ih - 1 : v;
        uint32_t *dst = c->buf + (size_t)y * (size_t)c->stride;
        if (v == prev_v) {
            std::memcpy(dst + x0, prev_row + x0, sizeof(uint32_t) * (size_t)(x1 - x0));
        } else {
            const uint8_t *row = base + (size_t)v * image->bpr;
            for (int x = x0; x < x1; x++) {
                uint32_t word;
                std::memcpy(&word, row + (size_t)cols[(size_t)(x - x0)] * 4, 4);
                dst[x] = word & 0x00FFFFFFu;
            }
        }
        prev_v = v;
        prev_row = dst;
    }
}

void CGContextSetInterpolationQuality(CGContextRef c, CGInterpolationQuality quality) {
    if (c) c->gs.interpolation = quality;
}

void CGContextSaveGState(CGContextRef c) {
    if (!c) return;
    if (c->depth < PL_GSTACK) c->stack[c->depth] = c->gs;
    c->depth++;
}

void CGContextRestoreGState(CGContextRef c) {
    if (!c || c->depth == 0) return;
    c->depth--;
    if (c->depth < PL_GSTACK) c->gs = c->stack[c->depth];
}

void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    if (!c) return;
    c->gs.fill[0] = r;
    c->gs.fill[1] = g;
    c->gs.fill[2] = b;
    c->gs.fill[3] = a;
}

void CGContextFillRect(CGContextRef c, CGRect rect) {
    if (!c) return;
    g_plat.fills++;
    device_rect d = to_device(c, rect);
    int x0, x1, y0, y1;
    span(d.left, d.right, c->w, &x0, &x1);
    span(d.top, d.bottom, c->h, &y0, &y1);
    if (x0 >= x1 || y0 >= y1) return;
    const uint32_t a = to_byte(c->gs.fill[3]);
    if (a == 0) return;
    const uint32_t rgb[3] = {to_byte(c->gs.fill[0]), to_byte(c->gs.fill[1]), to_byte(c->gs.fill[2])};
    if (a == 255) {
        const uint32_t word = rgb[0] << 16 | rgb[1] << 8 | rgb[2];
        for (int y = y0; y < y1; y++) {
            uint32_t *dst = c->buf + (size_t)y * (size_t)c->stride;
            std::fill(dst + x0, dst + x1, word);
        }
        return;
    }
    for (int y = y0; y < y1; y++) {
        uint32_t *dst = c->buf + (size_t)y * (size_t)c->stride;
        for (int x = x0; x < x1; x++) {
            uint32_t out = 0;
            for (int k = 0; k < 3; k++) {
                int sh = 16 - 8 * k;
                uint32_t old = (dst[x] >> sh) & 0xFF;
                uint32_t v = a == 255 ? rgb[k] : (rgb[k] * a + old * (255 - a) + 127) / 255;
                out |= v << sh;
            }
            dst[x] = out;
        }
    }
}

CGSize CGContextConvertSizeToDeviceSpace(CGContextRef c, CGSize size) {
    if (!c) return size;
    return CGSize{size.width * c->scale, size.height * c->scale};
}

CGContextRef plat_context_create(uint32_t *buf, int w, int h, int stride, double device_scale) {
    if (!buf || w <= 0 || h <= 0 || stride < w || !(device_scale > 0)) return nullptr;
    CGContextRef c = new (std::nothrow) pl_cg_context{};
    if (!c) return nullptr;
    c->buf = buf;
    c->w = w;
    c->h = h;
    c->stride = stride;
    c->scale = device_scale;
    c->gs.fill[3] = 1.0;
    return c;
}

void plat_context_destroy(CGContextRef c) { delete c; }

}  // extern "C"
