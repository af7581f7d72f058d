// The stand-in platform: an object run time, the screen-saver view base
// class, a 2-D graphics library over a device buffer and a preference store,
// exported by name so that the plug-in finds them in the global scope.
//
// This header is the host's (and the tests') side of it: the platform
// functions themselves, plus the controls a host needs (current graphics
// context, preference table) and the counters the tests read.
#pragma once

#include "pl_platform_types.h"

extern "C" {

// ---- Object run time -------------------------------------------------------
Class objc_getClass(const char *name);
SEL sel_registerName(const char *name);
Class objc_allocateClassPair(Class superclass, const char *name, size_t extra_bytes);
void objc_registerClassPair(Class cls);
BOOL class_addMethod(Class cls, SEL name, IMP imp, const char *types);
BOOL class_addIvar(Class cls, const char *name, size_t size, uint8_t alignment, const char *types);
Ivar class_getInstanceVariable(Class cls, const char *name);
ptrdiff_t ivar_getOffset(Ivar v);
void objc_msgSend(void);
void objc_msgSendSuper(void);

// ---- 2-D graphics ----------------------------------------------------------
CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void);
void CGColorSpaceRelease(CGColorSpaceRef space);
CGDataProviderRef CGDataProviderCreateWithData(void *info, const void *data, size_t size,
                                               CGDataProviderReleaseDataCallback release);
void CGDataProviderRelease(CGDataProviderRef provider);
CGImageRef CGImageCreate(size_t width, size_t height, size_t bits_per_component, size_t bits_per_pixel,
                         size_t bytes_per_row, CGColorSpaceRef space, CGBitmapInfo info, CGDataProviderRef provider,
                         const CGFloat *decode, bool should_interpolate, CGColorRenderingIntent intent);
void CGImageRelease(CGImageRef image);
void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image);
void CGContextSetInterpolationQuality(CGContextRef c, CGInterpolationQuality quality);
void CGContextSaveGState(CGContextRef c);
void CGContextRestoreGState(CGContextRef c);
void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextFillRect(CGContextRef c, CGRect rect);
CGSize CGContextConvertSizeToDeviceSpace(CGContextRef c, CGSize size);

// ---- Preference store ------------------------------------------------------
extern const CFStringRef kCFPreferencesAnyApplication;
extern const CFStringRef kCFPreferencesCurrentUser;
extern const CFStringRef kCFPreferencesAnyHost;
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char *text, CFStringEncoding encoding);
CFPropertyListRef CFPreferencesCopyValue(CFStringRef key, CFStringRef application, CFStringRef user,
                                         CFStringRef host);
CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef application);
Boolean CFStringGetCString(CFStringRef s, char *buffer, CFIndex size, CFStringEncoding encoding);
CFTypeID CFGetTypeID(CFTypeRef object);
CFTypeID CFStringGetTypeID(void);
CFTypeID CFBooleanGetTypeID(void);
Boolean CFBooleanGetValue(CFBooleanRef b);
void CFRelease(CFTypeRef object);

// ---- Host controls ---------------------------------------------------------

// Registers the base classes NSObject, NSView, ScreenSaverView and
// NSGraphicsContext (done on first use of the run time; calling it again
// does nothing).
void plat_init(void);

// Typed message sends for the host.
id plat_alloc(Class cls);
id plat_init_view(id view, CGRect frame, bool preview);  // initWithFrame:isPreview:
void plat_release_view(id view);                         // dealloc
void plat_view_set_frame_size(id view, CGSize size);     // setFrameSize:
void plat_view_animate(id view);                         // animateOneFrame
void plat_view_draw(id view, CGRect rect);               // drawRect:
double plat_view_interval(id view);                      // the interval the view asked for; 0 when unset
bool plat_view_needs_display(id view);
void plat_view_clear_needs_display(id view);
CGRect plat_view_frame(id view);

// A graphics context over a device buffer of w x h words 0x00RRGGBB
// (stride in words), with user space scaled by device_scale and its origin
// at the bottom left. The buffer stays the caller's.
CGContextRef plat_context_create(uint32_t *buf, int w, int h, int stride, double device_scale);
void plat_context_destroy(CGContextRef c);
// Paints any drawing the context still holds back (an opaque fill made
// inside a saved graphics state waits for the next drawing operation, the
// restore or this call, so that the part a following image covers is never
// painted).
void plat_context_flush(CGContextRef c);
// Retained mode, for a buffer that only this context writes and that keeps
// its pixels between frames (the host's window image): an image drawn again
// over the same device rectangle repaints only the image rows that changed
// since its last draw. Off by default.
void plat_context_set_retained(CGContextRef c, bool on);
// The device rectangles painted since the last call (top-left origin), at
// most max of them; when more were painted, or the context cannot tell,
// one rectangle covers the whole buffer. Returns the count and starts a
// new record.
struct plat_rect {
    int x, y, w, h;
};
int plat_context_take_damage(CGContextRef c, plat_rect *out, int max);
// Server scaling, for a host whose display server can scale an image
// (nearest neighbour) into the window: in retained mode, an image drawn
// again at a whole number of device pixels per image pixel over the same
// place, where plat_scale_step finds exact steps for its span, is not
// painted into the buffer. Its pixels stay in the context, the host takes
// the changed parts with plat_context_take_server and has the server scale
// them; the buffer's span is painted from them only when something else is
// drawn over it or plat_context_paint_all asks. Turning it off paints (and
// reports as damage) what the server was to show. Off by default.
void plat_context_set_server_scale(CGContextRef c, bool on);
void plat_context_paint_all(CGContextRef c);
// When the span of the image is left to the server (not painted into the
// buffer): offers the whole image to the server again (the next
// plat_context_take_server reports all of it; for a window that lost its
// pixels) and returns true; else false, and the buffer holds the span.
bool plat_context_server_resend(CGContextRef c);
struct plat_server_image {
    const uint32_t *px;  // the image, w words a row (the top byte is not colour)
    int w, h;
    int sx, sy;             // device pixels per image pixel
    int32_t step_x, step_y; // image pixels per device pixel, 16.16 fixed point
    int left, top;          // the device position of the image's top-left pixel
    plat_rect span;         // the device pixels it covers
    bool mirrored;          // the changed pixels are already in the mirror
};
// When an image was left to the server since the last call: fills *out,
// points *rects at the image rectangles whose pixels changed (the whole
// image when the server does not have it yet or too many changed; they stay
// valid until the next drawing) and returns their count; else returns -1.
int plat_context_take_server(CGContextRef c, plat_server_image *out, const plat_rect **rects);
// Memory where the host keeps what it sends the server (w x h words,
// stride words a row; null: none). While it is set and the retained image
// has that size, each draw left to the server also writes the colour bits
// of the pixels it finds changed there, in the same pass, and
// plat_context_take_server sets out->mirrored once the memory holds the
// whole image: the host then sends from it as it is. The context writes it
// only while drawing; the host must not let anything read it then.
void plat_context_set_server_mirror(CGContextRef c, uint32_t *px, int w, int h, int stride);
// The 16.16 fixed-point step (image pixels per device pixel) with which a
// server sampling device offset x at ((x + 1/2) * step, rounded to 1/65536,
// less 1/65536) rounded down finds image pixel x / s for every x in [0, n);
// 0 when no step near 1/s does.
int32_t plat_scale_step(int s, int n);
// The context NSGraphicsContext's currentContext answers with (null: none).
void plat_set_current_context(CGContextRef c);

// Preferences: domain null (or "") is the system store (any application,
// current user, any host); otherwise an application identifier.
// plat_pref_clear also forgets the texts given to plat_cf_fail_string.
void plat_pref_clear(void);
// Makes CFStringCreateWithCString fail for this exact text until the next
// plat_pref_clear (as it may when memory runs out).
void plat_cf_fail_string(const char *text);
void plat_pref_set_string(const char *domain, const char *key, const char *value);
void plat_pref_set_bool(const char *domain, const char *key, bool value);

// ---- Counters for tests ----------------------------------------------------
struct plat_stats {
    long live_objects;       // run-time instances allocated and not yet deallocated
    long classes_allocated;  // class pairs allocated since start
    long live_providers;
    long live_images;
    long live_colorspaces;
    long images_drawn;
    long fills;
    long fill_words;         // device words the fills have painted (a covered part of a fill paints none)
    long live_cf;            // preference-store objects handed out and not released
    long null_releases;      // CFRelease calls with a null object (would crash the real platform)
    CGRect last_draw_rect;   // user-space rectangle of the last image drawn
    int last_image_w, last_image_h;
    const void *last_image_data;
    int last_draw_interpolation;  // interpolation quality in force at the last image draw
    int interval_sets;            // setAnimationTimeInterval: calls
    long long image_ns;           // thread CPU time inside CGContextDrawImage while plat_set_draw_timing is on
};
const plat_stats *plat_get_stats(void);
// While on, CGContextDrawImage adds the thread CPU time it takes to
// plat_stats.image_ns (for the host's per-frame timing report). Off by default.
void plat_set_draw_timing(bool on);
// Whether a draw left to the server compares the rows with the mirror four
// columns at a time even where the processor has AVX2 (eight at a time),
// so that the tests check both ways. Off by default; the result is the same.
void plat_set_scan_narrow(bool on);

// Forgets a registered class so that a later load can build it again.
// Existing instances keep working. Returns 1 when the class was registered.
int plat_unregister_class(const char *name);

}  // extern "C"
