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
#include <memory>
#include <new>
#include <time.h>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

enum { PL_DAMAGE_MAX = 512, PL_SERVER_RECTS_MAX = 8192 };

struct pl_cg_context {
    uint32_t *buf;
    int w, h, stride;
    double scale;
    gstate gs;
    gstate stack[PL_GSTACK];
    int depth;

    // An opaque fill made inside a saved state, not yet painted: device
    // columns px0..px1-1, rows py0..py1-1, in the colour word.
    bool pending;
    int px0, px1, py0, py1;
    uint32_t pword;

    // The device rectangles painted since the damage was last taken.
    bool damage_all;
    int ndamage;
    plat_rect damage[PL_DAMAGE_MAX];

    // Retained mode: the last image drawn at a whole-number scale, its
    // pixels and where they went; valid while nothing else painted over it.
    bool retained;
    bool last_valid;
    std::vector<uint32_t> last;
    // For each image column, the damage tiles its device columns fall in
    // (none when it is off the canvas); made with the record.
    std::vector<uint64_t> tile_of;
    int last_iw, last_ih;
    double last_left, last_top, last_dw, last_dh;
    int last_x0, last_x1, last_y0, last_y1;  // the device span it covers
    int last_sx, last_sy;

    // Server scaling: the host can have its display server scale the
    // retained image. A redraw over the same place is then not painted into
    // the buffer: the changed image pixels are reported instead, and the
    // device span stays unpainted (`unpainted`) until something else is
    // drawn over it or the host asks for the buffer (it is painted then).
    bool server_scale;
    bool unpainted;
    bool server_has;      // the server holds `last` as of the last such draw
    bool server_pending;  // such a draw not yet taken by the host
    bool server_all;      // the whole image is to be sent
    int32_t step_x, step_y;
    // The changed runs: n_server_rects of them in server_rects (room for
    // PL_SERVER_RECTS_MAX, made with the first such draw; its pages are
    // touched only as far as the runs reach), or server_whole when all.
    std::unique_ptr<plat_rect[]> server_rects;
    int n_server_rects;
    plat_rect server_whole;
    bool server_taken;                    // the host has them: the next draw starts anew

    // The host's copy of what the server holds (colour bits only), kept
    // equal to the record while `mirror_synced`. While it is, draws left to
    // the server compare with it and leave the record alone
    // (`record_stale`): the record is brought back from it when read.
    uint32_t *mirror;
    int mirror_w, mirror_h;
    size_t mirror_stride;
    bool mirror_synced;
    bool record_stale;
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

void add_damage(pl_cg_context *c, int x0, int x1, int y0, int y1) {
    if (x0 >= x1 || y0 >= y1 || c->damage_all) return;
    if (c->ndamage == PL_DAMAGE_MAX) {
        c->damage_all = true;
        return;
    }
    c->damage[c->ndamage++] = plat_rect{x0, y0, x1 - x0, y1 - y0};
}

// Whether damage not yet taken meets [x0, x1) x [y0, y1).
bool damage_meets(const pl_cg_context *c, int x0, int x1, int y0, int y1) {
    if (c->damage_all) return true;
    for (int i = 0; i < c->ndamage; i++) {
        const plat_rect &k = c->damage[i];
        if (x0 < k.x + k.w && k.x < x1 && y0 < k.y + k.h && k.y < y1) return true;
    }
    return false;
}

// Painting over part of the retained image makes its record untrue.
void spoil(pl_cg_context *c, int x0, int x1, int y0, int y1) {
    if (c->last_valid && x0 < c->last_x1 && c->last_x0 < x1 && y0 < c->last_y1 && c->last_y0 < y1)
        c->last_valid = false;
}

void paint_record(pl_cg_context *c);

// Brings the record back from the mirror after draws that kept only the
// mirror up to date (the record then holds colour bits only).
void refresh_record(pl_cg_context *c) {
    if (!c->record_stale) return;
    c->record_stale = false;
    const int iw = c->last_iw, ih = c->last_ih;
    for (int v = 0; v < ih; v++)
        std::memcpy(c->last.data() + (size_t)v * (size_t)iw, c->mirror + (size_t)v * c->mirror_stride, (size_t)iw * 4);
}

// Before anything is painted over [x0, x1) x [y0, y1): a retained image left
// to the server there is painted into the buffer first.
inline void need_painted(pl_cg_context *c, int x0, int x1, int y0, int y1) {
    if (c->unpainted && x0 < c->last_x1 && c->last_x0 < x1 && y0 < c->last_y1 && c->last_y0 < y1) paint_record(c);
}

// Paints an opaque block of the colour word; a block over the retained
// image spoils it.
void fill_block(pl_cg_context *c, int x0, int x1, int y0, int y1, uint32_t word) {
    if (x0 >= x1 || y0 >= y1) return;
    need_painted(c, x0, x1, y0, y1);
    for (int y = y0; y < y1; y++) {
        uint32_t *dst = c->buf + (size_t)y * (size_t)c->stride;
        std::fill(dst + x0, dst + x1, word);
    }
    g_plat.fill_words += (long)(x1 - x0) * (long)(y1 - y0);
    add_damage(c, x0, x1, y0, y1);
    spoil(c, x0, x1, y0, y1);
}

// Paints the waiting fill except the device block [kx0, kx1) x [ky0, ky1),
// which the caller is about to cover with opaque pixels.
void flush_except(pl_cg_context *c, int kx0, int kx1, int ky0, int ky1) {
    if (!c->pending) return;
    c->pending = false;
    const int x0 = c->px0, x1 = c->px1, y0 = c->py0, y1 = c->py1;
    // The kept block, cut to the fill.
    const int cx0 = std::max(x0, kx0), cx1 = std::min(x1, kx1), cy0 = std::max(y0, ky0), cy1 = std::min(y1, ky1);
    if (cx0 >= cx1 || cy0 >= cy1) {
        fill_block(c, x0, x1, y0, y1, c->pword);
        return;
    }
    fill_block(c, x0, x1, y0, cy0, c->pword);    // above
    fill_block(c, x0, x1, cy1, y1, c->pword);    // below
    fill_block(c, x0, cx0, cy0, cy1, c->pword);  // left
    fill_block(c, cx1, x1, cy0, cy1, c->pword);  // right
}

void flush_all(pl_cg_context *c) { flush_except(c, 0, 0, 0, 0); }

inline int floordiv(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return (int)q;
}

// Device columns xa..xb-1 of one row of an image drawn s device pixels per
// image pixel with its left edge at device column left: each image pixel
// as a run of s words (columns beyond the image's ends take its end pixels).
void block_row(uint32_t *dst, const uint8_t *src, int iw, int left, int s, int xa, int xb) {
    auto word_at = [src](long long u) {
        uint32_t word;
        std::memcpy(&word, src + (size_t)u * 4, 4);
        return word & 0x00FFFFFFu;
    };
    int x = xa;
    if (x < left) {
        const int e = std::min(xb, left);
        std::fill(dst + x, dst + e, word_at(0));
        x = e;
    }
    if (x >= xb) return;
    long long u = ((long long)x - left) / s;
    long long edge = (long long)left + (u + 1) * s;
    for (; x < xb && u < iw; u++, edge += s) {
        const int end = edge < xb ? (int)edge : xb;
        const uint32_t w = word_at(u);
#if defined(__SSE2__)
        if (end - x >= 4 && end - x <= 8) {
            // A whole run of 4 to 8 words: two overlapping four-word stores.
            const __m128i v = _mm_set1_epi32((int)w);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + x), v);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + end - 4), v);
            x = end;
            continue;
        }
#endif
        for (int k = x; k < end; k++) dst[k] = w;
        x = end;
    }
    if (x < xb) std::fill(dst + x, dst + xb, word_at(iw - 1));
}

// n words from src to dst (not overlapping). Most runs copied here are
// short (a few image pixels wide), where a call into the library costs more
// than the copy itself; a long run (a whole row repeated down its block) goes
// to the library, whose copy fills fresh memory a good deal faster than
// four-word stores.
inline void copy_words(uint32_t *dst, const void *from, size_t n) {
    const uint8_t *src = static_cast<const uint8_t *>(from);
    if (n >= 512) {
        std::memcpy(dst, src, n * 4);
        return;
    }
#if defined(__SSE2__)
    if (n >= 4) {
        size_t i = 0;
        for (; i + 4 <= n; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 4 * i)));
        if (i < n)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + n - 4),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 4 * (n - 4))));
        return;
    }
#endif
    if (n) std::memcpy(dst, src, n * 4);
}

// Calls f(u, word) for each column u, in order, where the image row src
// (n words) differs from the record prev, and brings the record up to date;
// four columns compared at a time.
template <class F>
inline void each_change(uint32_t *prev, const uint8_t *src, int n, F f) {
    int u = 0;
#if defined(__SSE2__)
    for (; u + 4 <= n; u += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(prev + u));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + (size_t)u * 4));
        int m = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, b))) ^ 0xF;
        if (!m) continue;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(prev + u), b);
        do {
            const int k = __builtin_ctz((unsigned)m);
            m &= m - 1;
            f(u + k, prev[u + k]);
        } while (m);
    }
#endif
    for (; u < n; u++) {
        uint32_t w;
        std::memcpy(&w, src + (size_t)u * 4, 4);
        if (prev[u] == w) continue;
        prev[u] = w;
        f(u, w);
    }
}

// n words of w into each of nrows device rows, the first at dst.
inline void put_block(uint32_t *dst, size_t stride, int nrows, int n, uint32_t w) {
#if defined(__SSE2__)
    if (n >= 4) {
        const __m128i v = _mm_set1_epi32((int)w);
        if (n == 6) {
            // Six, the scale of a 1080-line screen: a four-word and a
            // two-word store, no word written twice.
            for (int r = 0; r < nrows; r++, dst += stride) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), v);
                _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + 4), v);
            }
            return;
        }
        if (n <= 8) {
            // Two overlapping four-word stores cover a row.
            for (int r = 0; r < nrows; r++, dst += stride) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), v);
                _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + n - 4), v);
            }
            return;
        }
        for (int r = 0; r < nrows; r++, dst += stride) {
            for (int k = 0; k + 4 < n; k += 4) _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + k), v);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + n - 4), v);
        }
        return;
    }
#endif
    for (int r = 0; r < nrows; r++, dst += stride)
        for (int k = 0; k < n; k++) dst[k] = w;
}

// Paints the retained image, left to the server, into its device span, so
// that the buffer holds everything drawn again. A draw the host has not yet
// taken is then no longer offered to the server: its span is reported as
// damage instead.
void paint_record(pl_cg_context *c) {
    if (!c->unpainted) return;
    c->unpainted = false;
    refresh_record(c);
    const int iw = c->last_iw, ih = c->last_ih, sx = c->last_sx, sy = c->last_sy;
    const int left = (int)c->last_left, top = (int)c->last_top;
    const int x0 = c->last_x0, x1 = c->last_x1, y0 = c->last_y0, y1 = c->last_y1;
    const size_t stride = (size_t)c->stride;
    for (int y = y0; y < y1;) {
        int v = floordiv((long long)y - top, sy);
        v = v < 0 ? 0 : v >= ih ? ih - 1 : v;
        const int yb = (int)std::min<long long>(y1, (long long)top + (long long)(v + 1) * sy);
        uint32_t *first = c->buf + (size_t)y * stride;
        block_row(first, reinterpret_cast<const uint8_t *>(c->last.data() + (size_t)v * (size_t)iw), iw, left, sx, x0, x1);
        for (int k = y + 1; k < yb; k++) copy_words(c->buf + (size_t)k * stride + x0, first + x0, (size_t)(x1 - x0));
        y = yb > y ? yb : y + 1;
    }
    if (c->server_pending) {
        c->server_pending = false;
        c->n_server_rects = 0;
        c->server_all = false;
        add_damage(c, x0, x1, y0, y1);
    }
}

bool g_scan_narrow;

// The mirrored compare of columns u .. ub-1 one by one: each changed
// column's colour bits go to the mirror and its bit (from column ua on)
// into the mask returned.
inline uint64_t mirror_cols(const uint8_t *src, uint32_t *mrow, int u, int ub, int ua) {
    uint64_t acc = 0;
    for (; u < ub; u++) {
        uint32_t w;
        std::memcpy(&w, src + (size_t)u * 4, 4);
        w &= 0x00FFFFFFu;
        if (mrow[u] == w) continue;
        mrow[u] = w;
        acc |= 1ull << (u - ua);
    }
    return acc;
}

#if defined(__x86_64__)
// The mirrored compare of one image row (iw columns of src against mrow)
// on processors with AVX2: sixteen columns (a cache line of the mirror) as
// two halves of eight, the same test and the same writes as the four-wide
// loop: a group with a change goes to the mirror whole, the others to a
// spare. Mask word k (columns 64k on) goes into bits[k + 1]; returns the
// words ORed together.
__attribute__((target("avx2"))) uint64_t scan_mirror_row_avx2(const uint8_t *src, uint32_t *mrow, int iw,
                                                              uint64_t *bits) {
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    alignas(32) uint32_t spare[16];
    uint64_t any = 0;
    const int nw = (iw + 63) / 64;
    for (int k = 0; k < nw; k++) {
        const int ua = k * 64, ub = std::min(iw, ua + 64);
        uint64_t acc = 0;
        int u = ua;
        for (; u + 16 <= ub; u += 16) {
            const __m256i *sp = reinterpret_cast<const __m256i *>(src + (size_t)u * 4);
            const __m256i *mp = reinterpret_cast<const __m256i *>(mrow + u);
            const __m256i b0 = _mm256_and_si256(_mm256_loadu_si256(sp), colour);
            const __m256i b1 = _mm256_and_si256(_mm256_loadu_si256(sp + 1), colour);
            const __m256i e0 = _mm256_cmpeq_epi32(_mm256_loadu_si256(mp), b0);
            const __m256i e1 = _mm256_cmpeq_epi32(_mm256_loadu_si256(mp + 1), b1);
            const unsigned m = ((unsigned)_mm256_movemask_ps(_mm256_castsi256_ps(e0)) |
                                (unsigned)_mm256_movemask_ps(_mm256_castsi256_ps(e1)) << 8) ^
                               0xFFFFu;
            __m256i *to = reinterpret_cast<__m256i *>(m ? mrow + u : spare);
            _mm256_storeu_si256(to, b0);
            _mm256_storeu_si256(to + 1, b1);
            acc |= (uint64_t)m << (u - ua);
        }
        acc |= mirror_cols(src, mrow, u, ub, ua);
        bits[k + 1] = acc;
        any |= acc;
    }
    return any;
}
#endif

// A retained image drawn again over the same place, left to the server to
// scale: the record (and the host's mirror) take the changed pixels, and
// each row's changed runs are reported (runs a gap of at most GAP = 2
// unchanged pixels apart as one: the server scales every reported pixel,
// and a rectangle costs it about as much as a few pixels). A row is
// compared sixteen columns at a time into a mask of changed columns; the gaps
// are closed and the runs' ends found a mask word at a time, so that
// neither loop branches on the picture.
void draw_for_server(pl_cg_context *c, const uint8_t *base, size_t bpr, int y0, int y1, int32_t fx, int32_t fy) {
    const int iw = c->last_iw, ih = c->last_ih, sy = c->last_sy, top = (int)c->last_top;
    if (c->server_taken) {
        c->n_server_rects = 0;
        c->server_taken = false;
    }
    if (!c->server_rects) c->server_rects.reset(new (std::nothrow) plat_rect[PL_SERVER_RECTS_MAX]);
    if (!c->server_has || !c->server_rects) c->server_all = true;
    c->server_has = true;
    c->server_pending = true;
    c->unpainted = true;
    c->step_x = fx;
    c->step_y = fy;
    // The mirror takes the changes as they are found when it already equals
    // the record; otherwise the whole record after them.
    const bool mirrored = c->mirror && c->mirror_w == iw && c->mirror_h == ih;
    uint32_t *const mir = mirrored && c->mirror_synced ? c->mirror : nullptr;
    const size_t mstride = c->mirror_stride;
    // Mask words of a row (the server path takes images up to 32767
    // columns), each array with a clear word before and after.
    constexpr int MAXW = (32767 + 63) / 64;
    uint64_t bits[MAXW + 2], closed[MAXW + 2];
    const int nw = (iw + 63) / 64;
    bits[0] = bits[nw + 1] = closed[0] = closed[nw + 1] = 0;
    const int v0 = std::max(0, floordiv((long long)y0 - top, sy));
    const int v1 = std::min(ih - 1, floordiv((long long)y1 - 1 - top, sy));
    if (mir) {
        // The mirror holds the image: the draw compares colour bits with it
        // and writes only it (the record is brought back when read).
        c->record_stale = true;
    } else {
        refresh_record(c);
    }
    // The runs are written through locals (a store through the context
    // could otherwise change them).
    plat_rect *const rects = c->server_rects.get();
    int nrects = c->n_server_rects;
    bool all = c->server_all;
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    const bool wide = avx2 && !g_scan_narrow;
#endif
    for (int v = v0; v <= v1; v++) {
        const uint8_t *src = base + (size_t)v * bpr;
        uint64_t any = 0;
#if defined(__x86_64__)
        if (mir && wide) {
            any = scan_mirror_row_avx2(src, mir + (size_t)v * mstride, iw, bits);
        } else
#endif
        if (mir) {
            uint32_t *mrow = mir + (size_t)v * mstride;
            for (int k = 0; k < nw; k++) {
                const int ua = k * 64, ub = std::min(iw, ua + 64);
                uint64_t acc = 0;
                int u = ua;
#if defined(__SSE2__)
                const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
                alignas(16) uint32_t spare[16];
                // Sixteen columns (a cache line of the mirror) at a time:
                // the four compares packed into one mask of sixteen bits.
                // A group with a change is written whole (its unchanged
                // columns with the values they hold), the others to a spare.
                for (; u + 16 <= ub; u += 16) {
                    const __m128i *sp = reinterpret_cast<const __m128i *>(src + (size_t)u * 4);
                    const __m128i *mp = reinterpret_cast<const __m128i *>(mrow + u);
                    const __m128i b0 = _mm_and_si128(_mm_loadu_si128(sp), colour);
                    const __m128i b1 = _mm_and_si128(_mm_loadu_si128(sp + 1), colour);
                    const __m128i b2 = _mm_and_si128(_mm_loadu_si128(sp + 2), colour);
                    const __m128i b3 = _mm_and_si128(_mm_loadu_si128(sp + 3), colour);
                    const __m128i e01 = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(mp), b0),
                                                        _mm_cmpeq_epi32(_mm_loadu_si128(mp + 1), b1));
                    const __m128i e23 = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(mp + 2), b2),
                                                        _mm_cmpeq_epi32(_mm_loadu_si128(mp + 3), b3));
                    const unsigned m = (unsigned)_mm_movemask_epi8(_mm_packs_epi16(e01, e23)) ^ 0xFFFFu;
                    __m128i *to = reinterpret_cast<__m128i *>(m ? mrow + u : spare);
                    _mm_storeu_si128(to, b0);
                    _mm_storeu_si128(to + 1, b1);
                    _mm_storeu_si128(to + 2, b2);
                    _mm_storeu_si128(to + 3, b3);
                    acc |= (uint64_t)m << (u - ua);
                }
                for (; u + 4 <= ub; u += 4) {
                    const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i *>(mrow + u));
                    const __m128i pb = _mm_and_si128(
                        _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + (size_t)u * 4)), colour);
                    const int m = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(pa, pb))) ^ 0xF;
                    // Changed groups go to the mirror, the others to a spare
                    // word: a select, not a branch.
                    uint32_t *to = m ? mrow + u : spare;
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(to), pb);
                    acc |= (uint64_t)m << (u - ua);
                }
#endif
                acc |= mirror_cols(src, mrow, u, ub, ua);
                bits[k + 1] = acc;
                any |= acc;
            }
        } else {
            uint32_t *prev = c->last.data() + (size_t)v * (size_t)iw;
            for (int k = 0; k < nw; k++) {
                const int ua = k * 64, ub = std::min(iw, ua + 64);
                uint64_t acc = 0;
                int u = ua;
#if defined(__SSE2__)
                for (; u + 16 <= ub; u += 16) {
                    const __m128i *sp = reinterpret_cast<const __m128i *>(src + (size_t)u * 4);
                    __m128i *pp = reinterpret_cast<__m128i *>(prev + u);
                    const __m128i b0 = _mm_loadu_si128(sp), b1 = _mm_loadu_si128(sp + 1);
                    const __m128i b2 = _mm_loadu_si128(sp + 2), b3 = _mm_loadu_si128(sp + 3);
                    const __m128i e01 = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(pp), b0),
                                                        _mm_cmpeq_epi32(_mm_loadu_si128(pp + 1), b1));
                    const __m128i e23 = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(pp + 2), b2),
                                                        _mm_cmpeq_epi32(_mm_loadu_si128(pp + 3), b3));
                    const unsigned m = (unsigned)_mm_movemask_epi8(_mm_packs_epi16(e01, e23)) ^ 0xFFFFu;
                    _mm_storeu_si128(pp, b0);
                    _mm_storeu_si128(pp + 1, b1);
                    _mm_storeu_si128(pp + 2, b2);
                    _mm_storeu_si128(pp + 3, b3);
                    acc |= (uint64_t)m << (u - ua);
                }
                for (; u + 4 <= ub; u += 4) {
                    const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i *>(prev + u));
                    const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + (size_t)u * 4));
                    const int m = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(pa, pb))) ^ 0xF;
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(prev + u), pb);
                    acc |= (uint64_t)m << (u - ua);
                }
#endif
                for (; u < ub; u++) {
                    uint32_t w;
                    std::memcpy(&w, src + (size_t)u * 4, 4);
                    if (prev[u] == w) continue;
                    prev[u] = w;
                    acc |= 1ull << (u - ua);
                }
                bits[k + 1] = acc;
                any |= acc;
            }
        }
        if (!any) continue;
        // Close gaps of one or two unchanged columns between changed ones:
        // column i is filled when i-1 and i+1 changed, or i-1 and i+2 (or
        // i-2 and i+1) changed with i and its other neighbour unchanged.
        uint64_t carry = 0;  // a two-column gap's right column, from the word before
        for (int k = 1; k <= nw; k++) {
            const uint64_t m = bits[k];
            const uint64_t l1 = m << 1 | bits[k - 1] >> 63;  // bit i: column i-1 changed
            const uint64_t r1 = m >> 1 | bits[k + 1] << 63;  // column i+1
            const uint64_t r2 = m >> 2 | bits[k + 1] << 62;  // column i+2
            const uint64_t one = ~m & l1 & r1;
            const uint64_t two = ~m & ~r1 & l1 & r2;  // i and i+1 unchanged
            closed[k] = m | one | two | two << 1 | carry;
            carry = two >> 63;
        }
        // Runs: a start where the column before is open, an end (its last
        // column) where the column after is; they alternate along the row.
        int ks = 1, ke = 1;
        uint64_t st = closed[1] & ~(closed[1] << 1 | closed[0] >> 63);
        uint64_t en = closed[1] & ~(closed[1] >> 1 | closed[2] << 63);
        for (;;) {
            while (!st) {
                if (++ks > nw) break;
                st = closed[ks] & ~(closed[ks] << 1 | closed[ks - 1] >> 63);
            }
            if (!st) break;
            while (!en) {
                ke++;
                en = closed[ke] & ~(closed[ke] >> 1 | closed[ke + 1] << 63);
            }
            const int a = (ks - 1) * 64 + __builtin_ctzll(st), b = (ke - 1) * 64 + __builtin_ctzll(en) + 1;
            st &= st - 1;
            en &= en - 1;
            if (nrects == PL_SERVER_RECTS_MAX)
                all = true;
            else if (!all)
                rects[nrects++] = plat_rect{a, v, b - a, 1};
        }
    }
    c->n_server_rects = nrects;
    c->server_all = all;
    if (mirrored && !c->mirror_synced) {
        for (int v = 0; v < ih; v++) {
            const uint32_t *r = c->last.data() + (size_t)v * (size_t)iw;
            uint32_t *m = c->mirror + (size_t)v * mstride;
            for (int u = 0; u < iw; u++) m[u] = r[u] & 0x00FFFFFFu;
        }
        c->mirror_synced = true;
    }
}

// For each image column, the damage tiles (strips of tw device columns from
// x0) its device columns within [x0, x1) fall in; none when it has none.
void make_tile_of(pl_cg_context *c, int iw, int left, int sx, int x0, int x1, int tw) {
    c->tile_of.assign((size_t)iw, 0);
    for (int u = 0; u < iw; u++) {
        const long long xa = u == 0 ? x0 : std::max<long long>(x0, (long long)left + (long long)u * sx);
        const long long xb = u == iw - 1 ? x1 : std::min<long long>(x1, (long long)left + (long long)(u + 1) * sx);
        if (xa >= xb) continue;
        const int ta = (int)((xa - x0) / tw), tb = (int)((xb - 1 - x0) / tw);
        c->tile_of[(size_t)u] = (tb == 63 ? ~0ull : (1ull << (tb + 1)) - 1) & ~((1ull << ta) - 1);
    }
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

namespace {

// The place and scale of a whole-scale draw the record now holds, against
// which the next draw is compared.
void remember_draw(pl_cg_context *c, int iw, int ih, const device_rect &d, int x0, int x1, int y0, int y1, int sx,
                   int sy) {
    c->last_valid = true;
    c->last_iw = iw;
    c->last_ih = ih;
    c->last_left = d.left;
    c->last_top = d.top;
    c->last_dw = d.right - d.left;
    c->last_dh = d.bottom - d.top;
    c->last_x0 = x0;
    c->last_x1 = x1;
    c->last_y0 = y0;
    c->last_y1 = y1;
    c->last_sx = sx;
    c->last_sy = sy;
}

}  // namespace

namespace {
bool g_draw_timing;
void draw_image(CGContextRef c, CGRect rect, CGImageRef image);
}  // namespace

void plat_set_draw_timing(bool on) { g_draw_timing = on; }

void plat_set_scan_narrow(bool on) { g_scan_narrow = on; }

void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image) {
    if (!g_draw_timing) {
        draw_image(c, rect, image);
        return;
    }
    timespec a, b;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
    draw_image(c, rect, image);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
    g_plat.image_ns += (long long)(b.tv_sec - a.tv_sec) * 1000000000LL + (b.tv_nsec - a.tv_nsec);
}

namespace {

void draw_image(CGContextRef c, CGRect rect, CGImageRef image) {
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
    if (!std::isfinite(d.left) || !std::isfinite(d.right) || !std::isfinite(d.top) || !std::isfinite(d.bottom)) {
        flush_all(c);
        return;
    }
    double dw = d.right - d.left, dh = d.bottom - d.top;
    if (!(dw > 0) || !(dh > 0) || !std::isfinite(dw) || !std::isfinite(dh)) {
        flush_all(c);
        return;
    }
    int x0, x1, y0, y1;
    span(d.left, d.right, c->w, &x0, &x1);
    span(d.top, d.bottom, c->h, &y0, &y1);
    if (x0 >= x1 || y0 >= y1) {
        flush_all(c);
        return;
    }
    // Every pixel of the span is painted opaque below: a waiting fill need
    // not paint there.
    flush_except(c, x0, x1, y0, y1);

    const int iw = (int)image->w, ih = (int)image->h;
    const uint8_t *base = static_cast<const uint8_t *>(image->provider->data);

    // A whole number of device pixels per image pixel, from whole device
    // columns and rows: each image pixel is a block. The pixel a device
    // centre falls in is then (x - left) / s rounded down, exactly what the
    // general mapping below gives, since (k + 0.5) / s is never whole.
    const double sxd = dw / iw, syd = dh / ih, lim = 1 << 30;
    const bool whole = sxd == std::floor(sxd) && syd == std::floor(syd) && sxd >= 1 && syd >= 1 && sxd < lim &&
                       syd < lim && sxd * iw == dw && syd * ih == dh && d.left == std::floor(d.left) &&
                       d.top == std::floor(d.top) && std::fabs(d.left) < lim && std::fabs(d.top) < lim;
    if (whole) {
        const int sx = (int)sxd, sy = (int)syd, left = (int)d.left, top = (int)d.top;
        const size_t words = (size_t)iw * (size_t)ih;
        // Retained and drawn over the same place before: only changed rows.
        const bool again = c->retained && c->last_valid && c->last_iw == iw && c->last_ih == ih &&
                           c->last_left == d.left && c->last_top == d.top && c->last_dw == dw && c->last_dh == dh &&
                           c->last_x0 == x0 && c->last_x1 == x1 && c->last_y0 == y0 && c->last_y1 == y1;
        // The server scales it when it can do so exactly over the span. A
        // new image or place too (the server is then sent all of it), unless
        // the buffer's pixels there are still to be shown: the host shows
        // them after the server's.
        int32_t fx = 0, fy = 0;
        if (!again) paint_record(c);  // the damage it leaves counts
        const bool server = c->retained && c->server_scale && (again || !damage_meets(c, x0, x1, y0, y1)) &&
                            sx <= 32767 && sy <= 32767 && iw <= 32767 && ih <= 32767 &&
                            (long long)x1 - left <= 32767 && (long long)y1 - top <= 32767 &&
                            (fx = plat_scale_step(sx, x1 - left)) != 0 && (fy = plat_scale_step(sy, y1 - top)) != 0;
        if (!server) paint_record(c);
        if (c->retained && !again) {
            refresh_record(c);  // of the old size, before it is made anew
            if (c->last.size() != words) c->last.assign(words, 0);
            c->last_valid = false;
        }
        if (server) {
            if (!again) {
                // The record taken whole, for a server that has none of it.
                for (int v = 0; v < ih; v++)
                    std::memcpy(c->last.data() + (size_t)v * (size_t)iw, base + (size_t)v * image->bpr, (size_t)iw * 4);
                make_tile_of(c, iw, left, sx, x0, x1, std::max(192, (x1 - x0 + 63) / 64));
                c->server_has = false;
                c->mirror_synced = false;
                remember_draw(c, iw, ih, d, x0, x1, y0, y1, sx, sy);
            }
            draw_for_server(c, base, image->bpr, y0, y1, fx, fy);
            return;
        }
        c->server_has = false;
        refresh_record(c);
        c->mirror_synced = false;  // the record changes below
        const int v0 = floordiv((long long)y0 - top, sy), v1 = floordiv((long long)y1 - 1 - top, sy);
        // What changed is reported by tiles: blocks of TILE_ROWS image rows
        // cut into at most 64 strips of tw device columns. A frame where a
        // sixth of the pixels change touches most rows, but only half of
        // the tiles: the server copies those, not the rows' whole width.
        constexpr int TILE_ROWS = 8;
        const int tw = std::max(192, (x1 - x0 + 63) / 64);
        if (c->retained && !again) make_tile_of(c, iw, left, sx, x0, x1, tw);
        uint64_t tiles = 0;
        int tile_block = INT_MIN, tile_y0 = 0, tile_y1 = 0;
        auto emit_tiles = [&]() {
            for (int i = 0; i < 64 && tiles;) {
                if (!(tiles >> i & 1u)) {
                    i++;
                    continue;
                }
                int j = i;
                while (j < 64 && (tiles >> j & 1u)) j++;
                add_damage(c, x0 + i * tw, std::min(x1, x0 + j * tw), tile_y0, tile_y1);
                tiles &= j == 64 ? 0 : ~0ull << j;
                i = j;
            }
            tiles = 0;
        };
        for (int v = v0; v <= v1; v++) {
            const int vv = v < 0 ? 0 : v >= ih ? ih - 1 : v;
            const uint8_t *src = base + (size_t)vv * image->bpr;
            const int ya = (int)std::max<long long>(y0, (long long)top + (long long)v * sy);
            const int yb = (int)std::min<long long>(y1, (long long)top + (long long)(v + 1) * sy);
            if (ya >= yb) continue;
            uint32_t *first = c->buf + (size_t)ya * (size_t)c->stride;
            // Paints image columns ua..ub-1 of this row (their device columns
            // within the span, the clamped edges included); returns them.
            auto paint = [&](int ua, int ub, long long *pa, long long *pb) {
                long long xa = ua == 0 ? x0 : std::max<long long>(x0, (long long)left + (long long)ua * sx);
                long long xb = ub == iw ? x1 : std::min<long long>(x1, (long long)left + (long long)ub * sx);
                *pa = xa;
                *pb = xb;
                if (xa >= xb) return;
                block_row(first, src, iw, left, sx, (int)xa, (int)xb);
                for (int y = ya + 1; y < yb; y++)
                    copy_words(c->buf + (size_t)y * (size_t)c->stride + xa, first + xa, (size_t)(xb - xa));
            };
            long long xa = 0, xb = 0;
            if (again) {
                uint32_t *prev = c->last.data() + (size_t)vv * (size_t)iw;
                if (std::memcmp(prev, src, (size_t)iw * 4) == 0) continue;
                const int block = floordiv((long long)v - v0, TILE_ROWS);
                if (block != tile_block) {
                    emit_tiles();
                    tile_block = block;
                    tile_y0 = ya;
                }
                tile_y1 = yb;
                // One pass over the row: four columns compared at a time,
                // and each changed column's block written straight into its
                // device rows (no unchanged neighbours repainted, no row
                // copied from another).
                const size_t stride = (size_t)c->stride;
                const int nrows = yb - ya;
                const uint64_t *tmask = c->tile_of.data();
                auto put = [&](int u, uint32_t w) {
                    const uint64_t t = tmask[u];
                    if (!t) return;  // no device column on the canvas
                    tiles |= t;
                    long long xa = u == 0 ? x0 : std::max<long long>(x0, (long long)left + (long long)u * sx);
                    long long xb = u == iw - 1 ? x1 : std::min<long long>(x1, (long long)left + (long long)(u + 1) * sx);
                    put_block(first + xa, stride, nrows, (int)(xb - xa), w & 0x00FFFFFFu);
                };
                each_change(prev, src, iw, put);
                continue;
            } else {
                if (c->retained) std::memcpy(c->last.data() + (size_t)vv * (size_t)iw, src, (size_t)iw * 4);
                paint(0, iw, &xa, &xb);
                continue;
            }
        }
        if (again) {
            emit_tiles();
        } else {
            add_damage(c, x0, x1, y0, y1);
            if (c->retained) {
                remember_draw(c, iw, ih, d, x0, x1, y0, y1, sx, sy);
            }
        }
        return;
    }

    paint_record(c);
    c->last_valid = false;
    add_damage(c, x0, x1, y0, y1);
    // Column map, kept between draws.
    static std::vector<int> cols;
    if ((int)cols.size() < x1 - x0) cols.resize((size_t)(x1 - x0));
    for (int x = x0; x < x1; x++) {
        int u = (int)std::floor((x + 0.5 - d.left) * iw / dw);
        cols[(size_t)(x - x0)] = u < 0 ? 0 : u >= iw ? iw - 1 : u;
    }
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

}  // namespace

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
    flush_all(c);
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
    // Whatever still waits is painted first, in order.
    flush_all(c);
    if (a == 255) {
        const uint32_t word = rgb[0] << 16 | rgb[1] << 8 | rgb[2];
        if (c->depth > 0) {
            // Inside a saved state an opaque fill waits: an image drawn next
            // over part of it saves painting that part twice.
            c->pending = true;
            c->px0 = x0;
            c->px1 = x1;
            c->py0 = y0;
            c->py1 = y1;
            c->pword = word;
            return;
        }
        fill_block(c, x0, x1, y0, y1, word);
        return;
    }
    need_painted(c, x0, x1, y0, y1);
    add_damage(c, x0, x1, y0, y1);
    spoil(c, x0, x1, y0, y1);
    g_plat.fill_words += (long)(x1 - x0) * (long)(y1 - y0);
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

void plat_context_destroy(CGContextRef c) {
    if (!c) return;
    flush_all(c);
    delete c;
}

void plat_context_flush(CGContextRef c) {
    if (c) flush_all(c);
}

void plat_context_set_retained(CGContextRef c, bool on) {
    if (!c) return;
    plat_context_set_server_scale(c, c->server_scale);
    c->retained = on;
    c->last_valid = false;
}

void plat_context_set_server_scale(CGContextRef c, bool on) {
    if (!c) return;
    if (!on && c->unpainted) {
        // Whatever the server was to show is painted and shown from the buffer.
        c->server_pending = true;
        paint_record(c);
    }
    c->server_scale = on;
    c->server_has = false;
}

void plat_context_set_server_mirror(CGContextRef c, uint32_t *px, int w, int h, int stride) {
    if (!c) return;
    refresh_record(c);
    const bool ok = px && w > 0 && h > 0 && stride >= w;
    c->mirror = ok ? px : nullptr;
    c->mirror_w = ok ? w : 0;
    c->mirror_h = ok ? h : 0;
    c->mirror_stride = ok ? (size_t)stride : 0;
    c->mirror_synced = false;  // filled by the next draw left to the server
}

bool plat_context_server_resend(CGContextRef c) {
    if (!c || !c->server_scale || !c->unpainted) return false;
    if (c->server_taken) {
        c->n_server_rects = 0;
        c->server_taken = false;
    }
    c->server_pending = true;
    c->server_all = true;
    return true;
}

void plat_context_paint_all(CGContextRef c) {
    if (c) paint_record(c);
}

int plat_context_take_server(CGContextRef c, plat_server_image *out, const plat_rect **rects) {
    if (!c || !out || !rects || !c->server_pending) return -1;
    // The image is in the mirror when only it was kept (w words a row there
    // too, else the record is brought back).
    if (c->record_stale && c->mirror_stride != (size_t)c->last_iw) refresh_record(c);
    out->px = c->record_stale ? c->mirror : c->last.data();
    out->w = c->last_iw;
    out->h = c->last_ih;
    out->sx = c->last_sx;
    out->sy = c->last_sy;
    out->step_x = c->step_x;
    out->step_y = c->step_y;
    out->left = (int)c->last_left;
    out->top = (int)c->last_top;
    out->span = plat_rect{c->last_x0, c->last_y0, c->last_x1 - c->last_x0, c->last_y1 - c->last_y0};
    out->mirrored = c->mirror && c->mirror_synced && c->mirror_w == c->last_iw && c->mirror_h == c->last_ih;
    int n = c->n_server_rects;
    *rects = c->server_rects.get();
    if (c->server_all) {
        c->server_whole = plat_rect{0, 0, c->last_iw, c->last_ih};
        *rects = &c->server_whole;
        n = 1;
    }
    c->server_pending = false;
    c->server_all = false;
    // The list is started again by the next draw; it stays readable until then.
    c->server_taken = true;
    return n;
}

int32_t plat_scale_step(int s, int n) {
    if (s < 1 || n < 1 || s > 32767 || n > 32767) return 0;
    // Offset x is sampled from image column ((x + 1/2) * step, rounded to
    // 1/65536, less 1/65536) rounded down: step * x + (step + 1) / 2 - 1 in
    // 1/65536, which must lie in [65536 q, 65536 (q + 1)) for q = x / s.
    // Within a block that grows with x, and over one offset of each block
    // it is linear: its least value is at the start of the first or the
    // last block, its greatest at the end of the first, the last whole or
    // the last block.
    auto fits = [s, n](long long step) {
        auto at = [&](long long x) { return step * x + (step + 1) / 2 - 1 - 65536LL * (x / s); };
        const long long lo[] = {0, (long long)((n - 1) / s) * s};
        for (long long x : lo)
            if (at(x) < 0) return false;
        const long long hi[] = {std::min<long long>(s, n) - 1, (long long)(n / s) * s - 1, (long long)n - 1};
        for (long long x : hi)
            if (x >= 0 && at(x) > 65535) return false;
        return true;
    };
    const long long m = 65536 / s;
    const long long tries[] = {m, m + 1, m - 1, m + 2};
    for (long long step : tries)
        if (step > 0 && fits(step)) return (int32_t)step;
    return 0;
}

int plat_context_take_damage(CGContextRef c, plat_rect *out, int max) {
    if (!c || !out || max <= 0) return 0;
    int n = 0;
    if (c->damage_all || c->ndamage > max) {
        out[0] = plat_rect{0, 0, c->w, c->h};
        n = 1;
    } else {
        for (int i = 0; i < c->ndamage; i++) out[i] = c->damage[i];
        n = c->ndamage;
    }
    c->damage_all = false;
    c->ndamage = 0;
    return n;
}

}  // extern "C"
