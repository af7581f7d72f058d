// The host's X11 output: the window image a graphics context paints (shared
// memory when the server offers it) and the puts that show what changed.
// With the Render extension the server also scales the retained image into
// the window itself: the host keeps the image at its own size in a pixmap
// on the server, sends it only the changed pixels, and composites the
// changed device rectangles through a nearest-neighbour scale.
#pragma once

#include "pl_platform.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Writes the requests made so far to the server without reading from it
// (x_send.cpp). XFlush reads too: a receive on the socket after every
// frame that, with nothing asked of the server, finds nothing.
void pl_x_send(Display *dpy);

namespace pl_x {

inline bool g_x_error;
inline int on_x_error(Display *, XErrorEvent *) {
    g_x_error = true;
    return 0;
}

// An image of w x h pixels, in shared memory when try_shm and the server
// offers it.
struct x_image {
    XImage *img = nullptr;
    XShmSegmentInfo shm{};
    bool use_shm = false;
};

inline void image_free(Display *dpy, x_image *m) {
    if (!m->img) return;
    if (m->use_shm) {
        XShmDetach(dpy, &m->shm);
        XSync(dpy, False);
        m->img->data = nullptr;
        XDestroyImage(m->img);
        shmdt(m->shm.shmaddr);
    } else {
        std::free(m->img->data);
        m->img->data = nullptr;
        XDestroyImage(m->img);
    }
    m->img = nullptr;
    m->use_shm = false;
}

inline bool image_make(Display *dpy, Visual *visual, int depth, int w, int h, bool try_shm, x_image *m) {
    image_free(dpy, m);
    if (try_shm && XShmQueryExtension(dpy)) {
        m->img = XShmCreateImage(dpy, visual, (unsigned)depth, ZPixmap, nullptr, &m->shm, (unsigned)w, (unsigned)h);
        if (m->img) {
            m->shm.shmid = shmget(IPC_PRIVATE, (size_t)m->img->bytes_per_line * (size_t)h, IPC_CREAT | 0600);
            void *addr = m->shm.shmid >= 0 ? shmat(m->shm.shmid, nullptr, 0) : (void *)-1;
            if (addr != (void *)-1) {
                m->shm.shmaddr = m->img->data = static_cast<char *>(addr);
                m->shm.readOnly = False;
                g_x_error = false;
                XErrorHandler old = XSetErrorHandler(on_x_error);
                XShmAttach(dpy, &m->shm);
                XSync(dpy, False);
                XSetErrorHandler(old);
                shmctl(m->shm.shmid, IPC_RMID, nullptr);
                if (!g_x_error) {
                    m->use_shm = true;
                } else {
                    shmdt(addr);
                }
            } else if (m->shm.shmid >= 0) {
                shmctl(m->shm.shmid, IPC_RMID, nullptr);
            }
            if (!m->use_shm) {
                m->img->data = nullptr;
                XDestroyImage(m->img);
                m->img = nullptr;
            }
        }
    }
    if (!m->img) {
        m->img = XCreateImage(dpy, visual, (unsigned)depth, ZPixmap, 0, nullptr, (unsigned)w, (unsigned)h, 32, 0);
        if (!m->img) return false;
        m->img->data = static_cast<char *>(std::calloc((size_t)m->img->bytes_per_line, (size_t)h));
        if (!m->img->data) {
            XDestroyImage(m->img);
            m->img = nullptr;
            return false;
        }
    }
    return true;
}

inline void image_put(Display *dpy, Drawable d, GC gc, const x_image &m, int x, int y, int w, int h) {
    if (m.use_shm)
        XShmPutImage(dpy, d, gc, m.img, x, y, x, y, (unsigned)w, (unsigned)h, False);
    else
        XPutImage(dpy, d, gc, m.img, x, y, x, y, (unsigned)w, (unsigned)h);
}

struct x_frame {
    Display *dpy = nullptr;
    Visual *visual = nullptr;
    int depth = 0;
    x_image dev;  // the window's image, which the context paints
    bool try_shm = true;
    CGContextRef ctx = nullptr;
    int w = 0, h = 0;

    // Server scaling (with Render): the window's picture, and the image at
    // its own size in a pixmap whose picture samples it scaled.
    bool render = false;
    Picture win_pic = 0;
    x_image small;
    Pixmap pix = 0;
    Picture pix_pic = 0;
    GC pix_gc = 0;
    int pw = 0, ph = 0;
    int32_t step_x = 0, step_y = 0;
    std::vector<XRectangle> clip;   // their device rectangles
    // A put from the shared pixmap image the server may not have read yet:
    // the context must not draw into the image (the mirror) until it has.
    bool small_busy = false;
    // How the host learns that the server has read it: after each put the
    // server fills a one-pixel pixmap in shared memory (`mark`) with the
    // put's number, and requests are carried out in order, so that pixel
    // showing the number means the put is done. No event is sent or read
    // for it. Without shared pixmaps, the put's completion event instead.
    bool try_mark = true;  // false: the completion event only
    x_image mark;
    Pixmap mark_pix = 0;
    GC mark_gc = 0;
    uint32_t mark_seq = 0;    // the last put's number (1 .. 0xFFFFFF)
    int shm_completion = -1;  // the completion event's type; -1: not asked for
};

// True when ev is the server's note that it has read the pixmap's image
// (which the caller then need not handle).
inline bool frame_event(x_frame *f, const XEvent &ev) {
    if (f->shm_completion < 0 || ev.type != f->shm_completion) return false;
    f->small_busy = false;
    return true;
}

inline Bool is_shm_completion(Display *, XEvent *ev, XPointer arg) {
    return ev->type == reinterpret_cast<x_frame *>(arg)->shm_completion;
}

// Whether the mark shows the last put's number: the server has carried out
// the put (and read the image) before it filled the mark.
inline bool mark_reached(const x_frame *f) {
    if (!f->mark_pix) return false;
    const uint32_t *p = reinterpret_cast<const uint32_t *>(f->mark.img->data);
    return (__atomic_load_n(p, __ATOMIC_ACQUIRE) & 0x00FFFFFFu) == f->mark_seq;
}

// Waits until the server has read the pixmap's image, so that the context
// may draw into it; at once when it has (the mark shows it, or its note
// came with the events).
inline void frame_settle(x_frame *f) {
    if (!f->small_busy) return;
    if (mark_reached(f)) {
        f->small_busy = false;
        return;
    }
    XSync(f->dpy, False);  // every request is carried out and every event the put caused is queued now
    XEvent ev;
    while (XCheckIfEvent(f->dpy, &ev, is_shm_completion, reinterpret_cast<XPointer>(f))) {
    }
    f->small_busy = false;
}

inline void scaled_free(x_frame *f) {
    if (f->ctx && f->small.img) plat_context_set_server_mirror(f->ctx, nullptr, 0, 0, 0);
    frame_settle(f);
    if (f->pix_pic) XRenderFreePicture(f->dpy, f->pix_pic);
    if (f->pix_gc) XFreeGC(f->dpy, f->pix_gc);
    if (f->pix) XFreePixmap(f->dpy, f->pix);
    f->pix_pic = 0;
    f->pix_gc = 0;
    f->pix = 0;
    f->pw = f->ph = 0;
    f->step_x = f->step_y = 0;
    image_free(f->dpy, &f->small);
    if (f->mark_gc) XFreeGC(f->dpy, f->mark_gc);
    if (f->mark_pix) XFreePixmap(f->dpy, f->mark_pix);
    f->mark_gc = 0;
    f->mark_pix = 0;
    image_free(f->dpy, &f->mark);
}

// Makes the mark: a one-pixel pixmap whose pixel lies in shared memory the
// host reads. Left out (the completion event is used) when the server
// offers no shared pixmaps in the image format.
inline void mark_make(x_frame *f, Window win) {
#if !defined(__x86_64__) && !defined(__i386__)
    // The mark's order after the server's reads of the image holds where
    // a store is never made visible before earlier loads.
    return;
#endif
    int major = 0, minor = 0;
    Bool pixmaps = False;
    if (!XShmQueryVersion(f->dpy, &major, &minor, &pixmaps) || !pixmaps || XShmPixmapFormat(f->dpy) != ZPixmap) return;
    if (!image_make(f->dpy, f->visual, 24, 1, 1, true, &f->mark)) return;
    if (!f->mark.use_shm || f->mark.img->bits_per_pixel != 32) {
        image_free(f->dpy, &f->mark);
        return;
    }
    g_x_error = false;
    XErrorHandler old = XSetErrorHandler(on_x_error);
    f->mark_pix = XShmCreatePixmap(f->dpy, win, f->mark.img->data, &f->mark.shm, 1, 1, 24);
    f->mark_gc = XCreateGC(f->dpy, f->mark_pix, 0, nullptr);
    XSync(f->dpy, False);
    XSetErrorHandler(old);
    f->mark_seq = 0;
    std::memset(f->mark.img->data, 0, 4);
    if (g_x_error) {
        if (f->mark_gc) XFreeGC(f->dpy, f->mark_gc);
        if (f->mark_pix) XFreePixmap(f->dpy, f->mark_pix);
        f->mark_gc = 0;
        f->mark_pix = 0;
        image_free(f->dpy, &f->mark);
    }
}

inline void frame_free(x_frame *f) {
    if (f->ctx) plat_context_destroy(f->ctx);
    f->ctx = nullptr;
    image_free(f->dpy, &f->dev);
    scaled_free(f);
}

// Makes the image and the context for a window of w x h.
inline bool frame_make(x_frame *f, int w, int h, double scale) {
    frame_free(f);
    f->w = w;
    f->h = h;
    if (!image_make(f->dpy, f->visual, f->depth, w, h, f->try_shm, &f->dev)) return false;
    if (f->dev.img->bits_per_pixel != 32 || f->dev.img->byte_order != LSBFirst) {
        std::fprintf(stderr, "pellowyn: the display's image format is not 32-bit little-endian\n");
        return false;
    }
    f->ctx = plat_context_create(reinterpret_cast<uint32_t *>(f->dev.img->data), w, h, f->dev.img->bytes_per_line / 4,
                                 scale);
    // Only this context paints the image, which keeps its pixels from frame
    // to frame: rows of the frame that did not change need no repainting.
    if (f->ctx) plat_context_set_retained(f->ctx, true);
    if (f->ctx && f->render) plat_context_set_server_scale(f->ctx, true);
    return f->ctx != nullptr;
}

// Asks for the Render extension and makes the window's picture; without it
// the context paints every pixel itself.
inline void frame_use_render(x_frame *f, Window win) {
    int ev = 0, err = 0;
    f->render = false;
    // A depth-32 window keeps the top byte the image puts give it; a
    // composite would make it opaque.
    if (f->depth != 24) return;
    if (!XRenderQueryExtension(f->dpy, &ev, &err)) return;
    XRenderPictFormat *wf = XRenderFindVisualFormat(f->dpy, f->visual);
    XRenderPictFormat *pf = XRenderFindStandardFormat(f->dpy, PictStandardRGB24);
    if (!wf || !pf) return;
    g_x_error = false;
    XErrorHandler old = XSetErrorHandler(on_x_error);
    f->win_pic = XRenderCreatePicture(f->dpy, win, wf, 0, nullptr);
    XSync(f->dpy, False);
    XSetErrorHandler(old);
    if (g_x_error) {
        f->win_pic = 0;
        return;
    }
    f->render = true;
    if (f->ctx) plat_context_set_server_scale(f->ctx, true);
}

inline void frame_end_render(x_frame *f) {
    scaled_free(f);
    if (f->win_pic) XRenderFreePicture(f->dpy, f->win_pic);
    f->win_pic = 0;
    f->render = false;
}

// The window is gone: the server freed its picture together with it, so
// the picture is forgotten, not freed (a free would name a dead picture).
// Everything else the frame holds is the host's own and is freed as usual.
inline void frame_forget_window(x_frame *f) { f->win_pic = 0; }

// The image rectangles r[0..n) that changed: their pixels (colour bits)
// copied from the image into dst (stride words a row) unless the context
// already wrote them there (s.mirrored, dst its mirror), their device
// rectangles within the span into clip, and the bounds of both into *b
// (b->x0 >= b->x1 when there is nothing to put).
struct server_box {
    int x0, y0, x1, y1;      // image pixels to put
    int dx0, dy0, dx1, dy1;  // device pixels to composite (when clip is not empty)
};

inline void server_runs(const plat_server_image &s, const plat_rect *r, int n, uint32_t *dst, size_t stride,
                        std::vector<XRectangle> *clip, server_box *b) {
    int bx0 = s.w, bx1 = 0, by0 = s.h, by1 = 0;
    // Their device rectangles, in the span, as the clip of one composite:
    // the server scales those pixels and no others. One pass over the runs
    // (a frame has a couple of thousand), written through a plain pointer.
    const int sx0 = s.span.x, sx1 = s.span.x + s.span.w, sy0 = s.span.y, sy1 = s.span.y + s.span.h;
    const int ssx = s.sx, ssy = s.sy, sleft = s.left, stop = s.top;
    int dx0 = sx1, dx1 = sx0, dy0 = sy1, dy1 = sy0;
    clip->resize((size_t)std::max(n, 0));
    XRectangle *out = clip->data();
    int m = 0;
    // The usual case: the pixels are in the mirror already and the whole
    // image lies in the span, so that every run's device rectangle is its
    // block, uncut, and the device bounds are those of the image bounds.
    const bool inside = (long long)sleft >= sx0 && (long long)stop >= sy0 &&
                        (long long)sleft + (long long)s.w * ssx <= sx1 && (long long)stop + (long long)s.h * ssy <= sy1;
    if (s.mirrored && inside) {
        for (int i = 0; i < n; i++) {
            const int kx = r[i].x, ky = r[i].y, kw = r[i].w, kh = r[i].h;
            bx0 = std::min(bx0, kx);
            bx1 = std::max(bx1, kx + kw);
            by0 = std::min(by0, ky);
            by1 = std::max(by1, ky + kh);
            out[i] = XRectangle{(short)(sleft + kx * ssx), (short)(stop + ky * ssy), (unsigned short)(kw * ssx),
                                (unsigned short)(kh * ssy)};
        }
        m = n;
        if (n > 0) {
            dx0 = sleft + bx0 * ssx;
            dx1 = sleft + bx1 * ssx;
            dy0 = stop + by0 * ssy;
            dy1 = stop + by1 * ssy;
        }
    }
    for (int i = m; i < n; i++) {
        // In locals: the stores below could otherwise be the rectangle's.
        const int kx = r[i].x, ky = r[i].y, kw = r[i].w, kh = r[i].h;
        if (!s.mirrored)
            for (int y = ky; y < ky + kh; y++) {
                const uint32_t *a = s.px + (size_t)y * (size_t)s.w + kx;
                uint32_t *d = dst + (size_t)y * stride + kx;
                for (int x = 0; x < kw; x++) d[x] = a[x] & 0x00FFFFFFu;
            }
        bx0 = std::min(bx0, kx);
        bx1 = std::max(bx1, kx + kw);
        by0 = std::min(by0, ky);
        by1 = std::max(by1, ky + kh);
        const int xa = std::max(sx0, sleft + kx * ssx), xb = std::min(sx1, sleft + (kx + kw) * ssx);
        const int ya = std::max(sy0, stop + ky * ssy), yb = std::min(sy1, stop + (ky + kh) * ssy);
        if (xa >= xb || ya >= yb) continue;
        out[m++] = XRectangle{(short)xa, (short)ya, (unsigned short)(xb - xa), (unsigned short)(yb - ya)};
        dx0 = std::min(dx0, xa);
        dx1 = std::max(dx1, xb);
        dy0 = std::min(dy0, ya);
        dy1 = std::max(dy1, yb);
    }
    clip->resize((size_t)m);
    *b = server_box{bx0, by0, bx1, by1, 0, 0, 0, 0};
    if (bx0 >= bx1) {
        clip->clear();
        return;
    }
    b->dx0 = dx0;
    b->dy0 = dy0;
    b->dx1 = dx1;
    b->dy1 = dy1;
}

// Has the server show an image the context left to it: the changed image
// rectangles go into the pixmap, and their device rectangles are composited
// into the window. False when the pixmap cannot be made.
inline bool scaled_show(x_frame *f, Window win, const plat_server_image &s, const plat_rect *r, int n) {
    if (s.w != f->pw || s.h != f->ph) {
        scaled_free(f);
        XRenderPictFormat *pf = XRenderFindStandardFormat(f->dpy, PictStandardRGB24);
        if (!pf || !image_make(f->dpy, f->visual, 24, s.w, s.h, f->try_shm, &f->small)) return false;
        if (f->small.img->bits_per_pixel != 32 || f->small.img->byte_order != LSBFirst) return false;
        g_x_error = false;
        XErrorHandler old = XSetErrorHandler(on_x_error);
        f->pix = XCreatePixmap(f->dpy, win, (unsigned)s.w, (unsigned)s.h, 24);
        f->pix_gc = XCreateGC(f->dpy, f->pix, 0, nullptr);
        f->pix_pic = XRenderCreatePicture(f->dpy, f->pix, pf, 0, nullptr);
        XRenderSetPictureFilter(f->dpy, f->pix_pic, FilterNearest, nullptr, 0);
        XSync(f->dpy, False);
        XSetErrorHandler(old);
        if (g_x_error) return false;
        f->pw = s.w;
        f->ph = s.h;
        if (f->small.use_shm && f->try_mark) mark_make(f, win);
        // The context writes the changed pixels of its next draws straight
        // into the image: the server has read it before the next draw (the
        // host waits for it after each frame).
        plat_context_set_server_mirror(f->ctx, reinterpret_cast<uint32_t *>(f->small.img->data), s.w, s.h,
                                       f->small.img->bytes_per_line / 4);
    }
    if (s.step_x != f->step_x || s.step_y != f->step_y) {
        XTransform t = {{{s.step_x, 0, 0}, {0, s.step_y, 0}, {0, 0, 65536}}};
        XRenderSetPictureTransform(f->dpy, f->pix_pic, &t);
        f->step_x = s.step_x;
        f->step_y = s.step_y;
    }
    server_box b;
    server_runs(s, r, n, reinterpret_cast<uint32_t *>(f->small.img->data), (size_t)f->small.img->bytes_per_line / 4,
                &f->clip, &b);
    if (b.x0 >= b.x1) return true;
    if (f->small.use_shm && f->mark_pix) {
        // The server fills the mark with the put's number after the put:
        // the host reads it before its next draw instead of waiting here.
        XShmPutImage(f->dpy, f->pix, f->pix_gc, f->small.img, b.x0, b.y0, b.x0, b.y0, (unsigned)(b.x1 - b.x0),
                     (unsigned)(b.y1 - b.y0), False);
        f->mark_seq = f->mark_seq % 0xFFFFFFu + 1;
        XSetForeground(f->dpy, f->mark_gc, f->mark_seq);
        XFillRectangle(f->dpy, f->mark_pix, f->mark_gc, 0, 0, 1, 1);
        f->small_busy = true;
    } else if (f->small.use_shm) {
        // The server says when it has read the image (an event the host
        // takes with the others at its next frame) instead of the host
        // waiting for it here.
        if (f->shm_completion < 0) f->shm_completion = XShmGetEventBase(f->dpy) + ShmCompletion;
        XShmPutImage(f->dpy, f->pix, f->pix_gc, f->small.img, b.x0, b.y0, b.x0, b.y0, (unsigned)(b.x1 - b.x0),
                     (unsigned)(b.y1 - b.y0), True);
        f->small_busy = true;
    } else {
        image_put(f->dpy, f->pix, f->pix_gc, f->small, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
    }
    if (f->clip.empty()) return true;
    const int dx0 = b.dx0, dx1 = b.dx1, dy0 = b.dy0, dy1 = b.dy1;
    XRenderSetPictureClipRectangles(f->dpy, f->win_pic, 0, 0, f->clip.data(), (int)f->clip.size());
    XRenderComposite(f->dpy, PictOpSrc, f->pix_pic, None, f->win_pic, dx0 - s.left, dy0 - s.top, 0, 0, dx0, dy0,
                     (unsigned)(dx1 - dx0), (unsigned)(dy1 - dy0));
    return true;
}

// Sends the server the frame: all of it when `whole` (a fresh window, a
// resize, an expose), else only what changed since the last put.
inline void frame_put(x_frame *f, Window win, GC gc, bool whole) {
    constexpr int MAXR = 512;
    // Normally settled already: the host waits before it draws.
    frame_settle(f);
    plat_rect r[MAXR];
    plat_server_image s;
    const plat_rect *runs = nullptr;
    // A window that lost its pixels gets the image the server scales from
    // the pixmap again, not from the window's image (which the context has
    // not painted there and need not).
    const bool resend = whole && f->render && plat_context_server_resend(f->ctx);
    const int ns = plat_context_take_server(f->ctx, &s, &runs);
    bool sent = ns > 0;
    bool rescaled = resend && ns >= 0;
    if (ns >= 0 && !(f->render && scaled_show(f, win, s, runs, ns))) {
        // No pixmap: the context paints everything from now on.
        frame_end_render(f);
        plat_context_set_server_scale(f->ctx, false);
        sent = false;
        rescaled = false;
    }
    if (whole && !rescaled) plat_context_paint_all(f->ctx);
    int n = plat_context_take_damage(f->ctx, r, MAXR);
    if (whole && rescaled) {
        // Everything around the image's span, from the window's image.
        const int sx0 = s.span.x, sx1 = s.span.x + s.span.w, sy0 = s.span.y, sy1 = s.span.y + s.span.h;
        const plat_rect around[4] = {{0, 0, f->w, sy0},
                                     {0, sy1, f->w, f->h - sy1},
                                     {0, sy0, sx0, sy1 - sy0},
                                     {sx1, sy0, f->w - sx1, sy1 - sy0}};
        n = 0;
        for (const plat_rect &k : around)
            if (k.w > 0 && k.h > 0) r[n++] = k;
    } else if (whole) {
        r[0] = plat_rect{0, 0, f->w, f->h};
        n = 1;
    }
    if (n == 0 && !sent) return;
    for (int i = 0; i < n; i++) image_put(f->dpy, win, gc, f->dev, r[i].x, r[i].y, r[i].w, r[i].h);
    if (n > 0 && f->dev.use_shm) {
        // The server has read the window's image before the next frame is
        // painted into it.
        XSync(f->dpy, False);
    } else if (f->shm_completion < 0) {
        pl_x_send(f->dpy);  // events are read at the next frame's start
    } else {
        XFlush(f->dpy);
    }
}

}  // namespace pl_x
