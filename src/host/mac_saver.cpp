// The screen-saver plug-in: reads the settings once at load, builds the view
// class PellowynView on top of the host's ScreenSaverView, owns one world per
// view, steps it about 30 times a second and shows each frame scaled up by a
// whole number with crisp pixels.
//
// Everything the plug-in needs from the platform (preference store, object
// run time, view base class, graphics context, 2-D graphics) is looked up by
// name in the process's global scope when the library is loaded.
#include "pl_engine.h"
#include "host/pl_host_test.h"
#include "pl_platform_types.h"
#include "weather/pl_weather.h"

#include <dlfcn.h>
#include <time.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifndef PL_SAVER_PREF_DOMAIN
// Without a separately given preference domain, the plug-in's own keys are read from
// PL_SAVER_DOMAIN.
#define PL_SAVER_PREF_DOMAIN PL_SAVER_DOMAIN
#endif

namespace {

// ---- Settings and load state -----------------------------------------------
int64_t g_off = -1;     // offset of pl_state inside a view; negative: views do nothing
int32_t g_clock24 = -1; // 1 = 24-hour, 0 = 12-hour, -1 = unset
int32_t g_fahr = -1;    // 1 = Fahrenheit, 0 = Celsius, -1 = automatic
int32_t g_weather_on = 1;
// Two upper-case letters and a terminator; stays empty unless AppleLocale holds a "_" followed by
// two capitals.
char g_locale_cc[3];

// Names treated as absent by the next load (test entry only).
const char *const *g_missing;

// ---- Resolved platform entry points ----------------------------------------
pl_fn_CFStringCreateWithCString p_CFStringCreateWithCString;
// Filled by pl_on_load; the preferences are read only when every one of these and the three
// constants below resolved.
pl_fn_CFPreferencesCopyValue p_CFPreferencesCopyValue;
pl_fn_CFPreferencesCopyAppValue p_CFPreferencesCopyAppValue;
pl_fn_CFStringGetCString p_CFStringGetCString;
pl_fn_CFGetTypeID p_CFGetTypeID;
pl_fn_CFStringGetTypeID p_CFStringGetTypeID;
pl_fn_CFBooleanGetTypeID p_CFBooleanGetTypeID;
pl_fn_CFBooleanGetValue p_CFBooleanGetValue;
pl_fn_CFRelease p_CFRelease;
// Values read from the addresses of the named constants, not the addresses themselves.
CFStringRef k_any_app, k_current_user, k_any_host;

// Runtime entry points; the load stops before the view class is built if any one is missing.
pl_fn_objc_getClass p_objc_getClass;
pl_fn_sel_registerName p_sel_registerName;
pl_fn_objc_allocateClassPair p_objc_allocateClassPair;
pl_fn_objc_registerClassPair p_objc_registerClassPair;
pl_fn_class_addMethod p_class_addMethod;
pl_fn_class_addIvar p_class_addIvar;
pl_fn_class_getInstanceVariable p_class_getInstanceVariable;
pl_fn_ivar_getOffset p_ivar_getOffset;
pl_fn_objc_msgSend p_objc_msgSend;
pl_fn_objc_msgSendSuper p_objc_msgSendSuper;

// Graphics entry points used by view_draw; all must resolve before the class is built.
pl_fn_CGColorSpaceCreateDeviceRGB p_CGColorSpaceCreateDeviceRGB;
pl_fn_CGColorSpaceRelease p_CGColorSpaceRelease;
pl_fn_CGDataProviderCreateWithData p_CGDataProviderCreateWithData;
pl_fn_CGDataProviderRelease p_CGDataProviderRelease;
pl_fn_CGImageCreate p_CGImageCreate;
pl_fn_CGImageRelease p_CGImageRelease;
pl_fn_CGContextDrawImage p_CGContextDrawImage;
pl_fn_CGContextSetInterpolationQuality p_CGContextSetInterpolationQuality;
pl_fn_CGContextSaveGState p_CGContextSaveGState;
pl_fn_CGContextRestoreGState p_CGContextRestoreGState;
pl_fn_CGContextSetRGBFillColor p_CGContextSetRGBFillColor;
pl_fn_CGContextFillRect p_CGContextFillRect;
pl_fn_CGContextConvertSizeToDeviceSpace p_CGContextConvertSizeToDeviceSpace;

Class g_super;  // ScreenSaverView
Class g_cls;    // PellowynView
Class g_gc_cls; // NSGraphicsContext
// Registered once at load, after the class has been added.
SEL sel_set_needs_display, sel_set_interval, sel_current_context, sel_cg_context;

// ---- Per-view host record ----------------------------------------------------
struct view_state {
    // Null until the first draw that can size it; created there, destroyed in dealloc.
    pl_world *world;
    // The view's size in its own units, from init and setFrameSize; view_draw multiplies it by the
    // device scale.
    double frame_w;
    double frame_h;
    // The world's size as reported after the last create or resize, compared against the clamped
    // size in view_draw.
    int32_t world_w;
    int32_t world_h;
    // Time of the last step; reset when the world is created so that the first step does not
    // include the time before it existed.
    double last_tick;
    int32_t is_preview;
    int32_t weather_started;
    // Time of the last weather and prefs push; zero from calloc, so the first animate with a world
    // pushes them.
    double last_poll;
    // Made lazily at the first draw that gets past the checks and released in dealloc.
    CGColorSpaceRef colorspace;
};

// Monotonic seconds, so frame deltas are unaffected by changes to the wall clock.
double now_s() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// Monotonic milliseconds, used only to vary the world seed.
uint64_t now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

// ---- Symbol lookup -----------------------------------------------------------
bool is_missing(const char *name) {
    // A null list means nothing is treated as absent.
    if (!g_missing) return false;
    for (const char *const *m = g_missing; *m; m++)
        if (std::strcmp(*m, name) == 0) return true;
    return false;
}

void *sym(const char *name) {
    if (is_missing(name)) return nullptr;
    // RTLD_DEFAULT searches the process's global scope, which is why pl_on_load opens the
    // frameworks before resolving.
    return dlsym(RTLD_DEFAULT, name);
}

template <class F> bool resolve(F *slot, const char *name) {
    *slot = reinterpret_cast<F>(sym(name));
    return *slot != nullptr;
}

// A constant is the address of its variable; its value is read from there.
CFStringRef resolve_constant(const char *name) {
    void *addr = sym(name);
    return addr ? *static_cast<const CFStringRef *>(addr) : nullptr;
}

// ---- Preferences -------------------------------------------------------------
enum { PL_PREF_BUF = 96 };

// Looks a key up: false when the key string cannot be made (the preference
// is then skipped), else true with the value (null when absent) in *out.
// system: the system store, else the plug-in's own domain.
bool copy_pref(const char *key, CFStringRef domain, bool system, CFPropertyListRef *out) {
    *out = nullptr;
    // A null key string means the preference is skipped entirely; the caller then keeps its
    // previous setting.
    CFStringRef k = p_CFStringCreateWithCString(nullptr, key, PL_CF_STRING_ENCODING_UTF8);
    if (!k) return false;
    *out = system ? p_CFPreferencesCopyValue(k, k_any_app, k_current_user, k_any_host)
                  : p_CFPreferencesCopyAppValue(k, domain);
    // Only the key is released here; the caller releases the returned value.
    p_CFRelease(k);
    return true;
}

void release(CFTypeRef o) {
    if (o) p_CFRelease(o);
}

// Reads a string value into buf; a value that is not a string or does not
// fit counts as no value.
bool read_string(CFPropertyListRef v, char (&buf)[PL_PREF_BUF]) {
    // The buffer is emptied first, so callers never see leftover text from an earlier key.
    buf[0] = 0;
    if (!v || p_CFGetTypeID(v) != p_CFStringGetTypeID()) return false;
    if (!p_CFStringGetCString(v, buf, PL_PREF_BUF, PL_CF_STRING_ENCODING_UTF8)) {
        buf[0] = 0;
        return false;
    }
    return true;
}

// 1 or 0 for a boolean value, -1 for anything else.
int read_bool(CFPropertyListRef v) {
    if (!v || p_CFGetTypeID(v) != p_CFBooleanGetTypeID()) return -1;
    return p_CFBooleanGetValue(v) ? 1 : 0;
}

// ASCII capitals only.
bool upper(char c) { return c >= 'A' && c <= 'Z'; }

void read_preferences() {
    char buf[PL_PREF_BUF];
    CFPropertyListRef v;

    // The locale's country: the two upper-case letters after the first "_".
    if (copy_pref("AppleLocale", nullptr, true, &v)) {
        // "en_US" gives "US"; a locale without "_" or with lower-case letters after it leaves the
        // country empty.
        if (read_string(v, buf)) {
            const char *us = std::strchr(buf, '_');
            if (us && upper(us[1]) && upper(us[2])) {
                g_locale_cc[0] = us[1];
                g_locale_cc[1] = us[2];
                g_locale_cc[2] = 0;
            }
        }
        release(v);
    }

    // An absent or non-boolean value falls back to the locale's country; with no country,
    // g_clock24 stays -1.
    if (copy_pref("AppleICUForce24HourTime", nullptr, true, &v)) {
        int b = read_bool(v);
        if (b >= 0)
            g_clock24 = b;
        else if (g_locale_cc[0])
            g_clock24 = pl_country_uses_12h(g_locale_cc) ? 0 : 1;
        release(v);
    }

    // The first letter decides: F or f is Fahrenheit and any other string Celsius; a non-string
    // falls back to the country.
    if (copy_pref("AppleTemperatureUnit", nullptr, true, &v)) {
        if (read_string(v, buf))
            g_fahr = (buf[0] == 'F' || buf[0] == 'f') ? 1 : 0;
        else if (g_locale_cc[0])
            g_fahr = pl_country_uses_fahrenheit(g_locale_cc) ? 1 : 0;
        release(v);
    }

    // The plug-in's own keys.
    CFStringRef domain = p_CFStringCreateWithCString(nullptr, PL_SAVER_PREF_DOMAIN, PL_CF_STRING_ENCODING_UTF8);
    // Without the domain string the plug-in's own keys are skipped, but the system-derived
    // settings above are kept.
    if (!domain) return;

    // Only a true boolean changes the default of weather on.
    if (copy_pref("Weather", domain, false, &v)) {
        int b = read_bool(v);
        if (b >= 0) g_weather_on = b;
        release(v);
    }

    // Read after the system unit, so an explicit C or F here overrides it; other strings leave it
    // as it was.
    if (copy_pref("Units", domain, false, &v)) {
        if (read_string(v, buf)) {
            if (buf[0] == 'C' || buf[0] == 'c')
                g_fahr = 0;
            else if (buf[0] == 'F' || buf[0] == 'f')
                g_fahr = 1;
        }
        release(v);
    }

    // "1..." selects the 12-hour clock and "2..." the 24-hour one; anything else keeps the
    // system-derived value.
    if (copy_pref("Clock", domain, false, &v)) {
        if (read_string(v, buf)) {
            if (buf[0] == '1')
                g_clock24 = 0;
            else if (buf[0] == '2')
                g_clock24 = 1;
        }
        release(v);
    }

    // Balances the creation above; the key strings are released inside copy_pref.
    p_CFRelease(domain);
}

// ---- The view's methods ------------------------------------------------------
view_state *state_of(id self) {
    // With no usable ivar offset or a null object there is no state, and every view method then
    // does nothing.
    if (g_off < 0 || !self) return nullptr;
    return *reinterpret_cast<view_state **>(reinterpret_cast<char *>(self) + g_off);
}

// Does not check g_off; it is called only where a non-negative offset is already known.
void set_state(id self, view_state *st) { *reinterpret_cast<view_state **>(reinterpret_cast<char *>(self) + g_off) = st; }

id view_init(id self, SEL cmd, CGRect frame, BOOL preview) {
    objc_super sup{self, g_super};
    // The superclass initialiser runs first and may return a different object or null.
    self = reinterpret_cast<pl_msgsuper_init_frame>(p_objc_msgSendSuper)(&sup, cmd, frame, preview);
    if (!self) return nullptr;
    if (g_off < 0) return self;
    // calloc zeroes the record: no world, no colour space, no weather started, last_poll zero.
    view_state *st = static_cast<view_state *>(std::calloc(1, sizeof(view_state)));
    if (!st) return self;
    st->frame_w = frame.size.width;
    st->frame_h = frame.size.height;
    st->is_preview = preview ? 1 : 0;
    st->last_tick = now_s();
    set_state(self, st);
    // Previews never start the weather feed; weather_started records the start so that dealloc
    // stops it only once.
    if (!st->is_preview && g_weather_on) {
        pl_weather_start();
        st->weather_started = 1;
    }
    // Asks the host to call animateOneFrame about 30 times a second.
    reinterpret_cast<pl_msg_set_double>(p_objc_msgSend)(self, sel_set_interval, 1.0 / 30.0);
    return self;
}

void view_dealloc(id self, SEL cmd) {
    // Tears down in reverse: the weather feed, then the world, then the colour space, then the
    // record.
    if (view_state *st = state_of(self)) {
        if (st->weather_started) pl_weather_stop();
        if (st->world) pl_destroy(st->world);
        if (st->colorspace && p_CGColorSpaceRelease) p_CGColorSpaceRelease(st->colorspace);
        std::free(st);
        // Clears the ivar so any later state_of returns null instead of the freed record.
        set_state(self, nullptr);
    }
    objc_super sup{self, g_super};
    // The superclass dealloc runs last, after the record is gone.
    reinterpret_cast<pl_msgsuper_void>(p_objc_msgSendSuper)(&sup, cmd);
}

void view_set_frame_size(id self, SEL cmd, CGSize size) {
    objc_super sup{self, g_super};
    // The new size is only stored; the world is resized at the next draw.
    reinterpret_cast<pl_msgsuper_size>(p_objc_msgSendSuper)(&sup, cmd, size);
    if (view_state *st = state_of(self)) {
        st->frame_w = size.width;
        st->frame_h = size.height;
    }
}

void view_animate(id self, SEL) {
    view_state *st = state_of(self);
    if (!st) return;
    double now = now_s();
    double dt = now - st->last_tick;
    st->last_tick = now;
    if (st->world) {
        // Weather and prefs are pushed at most every half second; the world is still stepped every
        // frame.
        if (now - st->last_poll >= 0.5) {
            st->last_poll = now;
            pl_weather wx{};
            int valid = 0;
            if (g_weather_on && !st->is_preview) valid = pl_weather_get(&wx);
            int f;
            // The unit follows the explicit setting first, then the weather's country, and
            // defaults to Fahrenheit.
            if (g_fahr == 0 || g_fahr == 1)
                f = g_fahr;
            else if (valid && wx.cc[0])
                f = pl_country_uses_fahrenheit(wx.cc) ? 1 : 0;
            else
                f = 1;
            // An unset clock (-1) counts as 12-hour.
            int c = g_clock24 == 1 ? 1 : 0;
            pl_set_prefs(st->world, c, f);
            // Without valid weather the world is told there is none, with daytime and zero
            // temperature.
            if (valid)
                pl_set_weather(st->world, 1, wx.code, wx.is_day, wx.temp);
            else
                pl_set_weather(st->world, 0, 0, 1, 0.0f);
        }
        // dt is the real time since the previous tick, so the animation speed does not depend on
        // how regularly the host calls.
        pl_step(st->world, dt);
    }
    // Requests a redraw, which leads to drawRect: and view_draw.
    reinterpret_cast<pl_msg_set_bool>(p_objc_msgSend)(self, sel_set_needs_display, PL_YES);
}

// Largest device size in pixels the view accepts on either axis; beyond it
// the conversion to a whole pixel count would overflow.
constexpr double PL_MAX_DEVICE_PX = 1048576.0;

void view_draw(id self, SEL, CGRect) {
    view_state *st = state_of(self);
    if (!st) return;
    // A view smaller than one unit on either axis draws nothing.
    if (st->frame_w < 1 || st->frame_h < 1) return;
    if (!g_gc_cls) return;
    id gc = reinterpret_cast<pl_msg_id>(p_objc_msgSend)(reinterpret_cast<id>(g_gc_cls), sel_current_context);
    if (!gc) return;
    CGContextRef ctx = static_cast<CGContextRef>(reinterpret_cast<pl_msg_ptr>(p_objc_msgSend)(gc, sel_cg_context));
    if (!ctx) return;

    // The device size of one view unit gives the backing scale; for example 2 on a double-density
    // screen.
    CGSize unit = p_CGContextConvertSizeToDeviceSpace(ctx, CGSize{1, 1});
    double scale = std::fabs(unit.width);
    if (!(scale >= 1)) scale = 1;  // also catches NaN
    // The 0.5 rounds to the nearest pixel; for a 1440 x 900 view at scale 2 this gives 2880 x
    // 1800.
    double fw = st->frame_w * scale + 0.5, fh = st->frame_h * scale + 0.5;
    if (!(fw < PL_MAX_DEVICE_PX) || !(fh < PL_MAX_DEVICE_PX)) return;
    // The conversion happens only after the bound check above, so it cannot overflow.
    int pw = (int)fw, ph = (int)fh;
    if (pw <= 0 || ph <= 0) return;

    // s is the whole-number upscale; values below 1 are treated as 1.
    int s = pl_pick_scale(pw, ph);
    if (s < 1) s = 1;
    // Rounds up so the world covers the whole view: 2880 x 1800 with s = 4 gives 720 x 450.
    int lw = (pw + s - 1) / s, lh = (ph + s - 1) / s;

    if (st->world) {
        // The engine keeps at least 64 x 64; compare the size it would keep,
        // so that a view below that does not resize again at every draw.
        int cw = lw < 64 ? 64 : lw, ch = lh < 64 ? 64 : lh;
        // The requested size is unclamped; the engine applies its own minimum.
        if (cw != st->world_w || ch != st->world_h) pl_resize(st->world, lw, lh);
    } else {
        // Mixes the view's address with the time so that views created together get different
        // seeds.
        uint32_t seed = (uint32_t)((uintptr_t)self >> 4) ^ (uint32_t)now_ms();
        st->world = pl_create(lw, lh, seed);
        if (!st->world) return;
        // The world's time starts now, not when the view was initialised.
        st->last_tick = now_s();
    }
    // Read back because the engine may keep a size other than the one requested.
    st->world_w = pl_width(st->world);
    st->world_h = pl_height(st->world);
    pl_render(st->world);

    if (!st->colorspace) st->colorspace = p_CGColorSpaceCreateDeviceRGB();
    const size_t ww = (size_t)st->world_w, wh = (size_t)st->world_h;
    // No release callback is given, so the buffer stays owned by the world and must outlive the
    // image released below.
    CGDataProviderRef provider = p_CGDataProviderCreateWithData(nullptr, pl_pixels(st->world), ww * wh * 4, nullptr);
    if (!provider) return;
    // 8 bits per component, 32 per pixel, rows of 4 * ww bytes with no padding.
    CGImageRef img = p_CGImageCreate(ww, wh, 8, 32, 4 * ww, st->colorspace, PL_CG_BITMAP_XRGB_LITTLE, provider,
                                     nullptr, false, PL_CG_RENDERING_INTENT_DEFAULT);
    if (img) {
        // The state save and restore keep the fill colour and interpolation changes local to this
        // draw.
        p_CGContextSaveGState(ctx);
        p_CGContextSetRGBFillColor(ctx, 0, 0, 0, 1);
        // Black behind the image covers any part of the view the scaled image does not reach.
        p_CGContextFillRect(ctx, CGRect{{0, 0}, {st->frame_w, st->frame_h}});
        p_CGContextSetInterpolationQuality(ctx, PL_CG_INTERPOLATION_NONE);
        // Image size back in view units: s device pixels per world pixel divided by the device
        // scale.
        double dw = (double)s * st->world_w / scale;
        double dh = (double)s * st->world_h / scale;
        // The origin is at the bottom-left, so the image is placed to end at the top edge; any
        // rounding overhang falls below the view.
        p_CGContextDrawImage(ctx, CGRect{{0, st->frame_h - dh}, {dw, dh}}, img);
        p_CGContextRestoreGState(ctx);
        p_CGImageRelease(img);
    }
    // Released even when image creation failed.
    p_CGDataProviderRelease(provider);
}

// No configure sheet is offered.
BOOL view_has_configure_sheet(id, SEL) { return PL_NO; }
id view_configure_sheet(id, SEL) { return nullptr; }

// ---- Load ----------------------------------------------------------------------
void reset_statics() {
    // Restores the initial settings before a reload; the function pointers are not cleared but are
    // resolved again by the load.
    g_off = -1;
    g_clock24 = -1;
    g_fahr = -1;
    g_weather_on = 1;
    std::memset(g_locale_cc, 0, sizeof g_locale_cc);
    g_super = g_cls = g_gc_cls = nullptr;
}

}  // namespace

// Runs once when the library is loaded.
__attribute__((constructor)) static void pl_on_load(void) {
    // Makes the country empty, so the locale fallbacks stay off until AppleLocale is read.
    g_locale_cc[0] = 0;

    // Opened so that its symbols are in the global scope for dlsym; a failure shows up as
    // unresolved names.
    dlopen("/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation", RTLD_LAZY);
    bool prefs = true;
    prefs &= resolve(&p_CFStringCreateWithCString, "CFStringCreateWithCString");
    prefs &= resolve(&p_CFPreferencesCopyValue, "CFPreferencesCopyValue");
    prefs &= resolve(&p_CFPreferencesCopyAppValue, "CFPreferencesCopyAppValue");
    prefs &= resolve(&p_CFStringGetCString, "CFStringGetCString");
    prefs &= resolve(&p_CFGetTypeID, "CFGetTypeID");
    prefs &= resolve(&p_CFStringGetTypeID, "CFStringGetTypeID");
    prefs &= resolve(&p_CFBooleanGetTypeID, "CFBooleanGetTypeID");
    prefs &= resolve(&p_CFBooleanGetValue, "CFBooleanGetValue");
    prefs &= resolve(&p_CFRelease, "CFRelease");
    k_any_app = resolve_constant("kCFPreferencesAnyApplication");
    k_current_user = resolve_constant("kCFPreferencesCurrentUser");
    k_any_host = resolve_constant("kCFPreferencesAnyHost");
    // Without any one of these the settings keep their defaults.
    if (prefs && k_any_app && k_current_user && k_any_host) read_preferences();

    // The view base class, the graphics context class and the 2-D graphics functions must be
    // loaded before they are looked up.
    dlopen("/System/Library/Frameworks/ScreenSaver.framework/ScreenSaver", RTLD_LAZY);
    dlopen("/System/Library/Frameworks/AppKit.framework/AppKit", RTLD_LAZY);
    dlopen("/System/Library/Frameworks/CoreGraphics.framework/CoreGraphics", RTLD_LAZY);

    if (!resolve(&p_objc_getClass, "objc_getClass") || !resolve(&p_sel_registerName, "sel_registerName") ||
        !resolve(&p_objc_allocateClassPair, "objc_allocateClassPair") ||
        !resolve(&p_objc_registerClassPair, "objc_registerClassPair") ||
        !resolve(&p_class_addMethod, "class_addMethod") || !resolve(&p_class_addIvar, "class_addIvar") ||
        !resolve(&p_class_getInstanceVariable, "class_getInstanceVariable") ||
        !resolve(&p_ivar_getOffset, "ivar_getOffset") || !resolve(&p_objc_msgSend, "objc_msgSend") ||
        !resolve(&p_objc_msgSendSuper, "objc_msgSendSuper"))
        return;
    // Returning here leaves g_off at -1, so no view class is built and no view does any work.
    if (!resolve(&p_CGColorSpaceCreateDeviceRGB, "CGColorSpaceCreateDeviceRGB") ||
        !resolve(&p_CGColorSpaceRelease, "CGColorSpaceRelease") ||
        !resolve(&p_CGDataProviderCreateWithData, "CGDataProviderCreateWithData") ||
        !resolve(&p_CGDataProviderRelease, "CGDataProviderRelease") ||
        !resolve(&p_CGImageCreate, "CGImageCreate") || !resolve(&p_CGImageRelease, "CGImageRelease") ||
        !resolve(&p_CGContextDrawImage, "CGContextDrawImage") ||
        !resolve(&p_CGContextSetInterpolationQuality, "CGContextSetInterpolationQuality") ||
        !resolve(&p_CGContextSaveGState, "CGContextSaveGState") ||
        !resolve(&p_CGContextRestoreGState, "CGContextRestoreGState") ||
        !resolve(&p_CGContextSetRGBFillColor, "CGContextSetRGBFillColor") ||
        !resolve(&p_CGContextFillRect, "CGContextFillRect") ||
        !resolve(&p_CGContextConvertSizeToDeviceSpace, "CGContextConvertSizeToDeviceSpace"))
        return;

    g_super = p_objc_getClass("ScreenSaverView");
    if (!g_super) return;
    // If a class of that name already exists, this copy builds none and its views stay inert.
    if (p_objc_getClass("PellowynView")) return;
    Class cls = p_objc_allocateClassPair(g_super, "PellowynView", 0);
    if (!cls) return;
    // A pointer-sized ivar: 8 bytes, aligned to 2^3, with the runtime's type encoding for void
    // pointer.
    p_class_addIvar(cls, "pl_state", 8, 3, "^v");
    // The type strings are the runtime's method encodings and must match each function's C
    // signature.
    p_class_addMethod(cls, p_sel_registerName("initWithFrame:isPreview:"), reinterpret_cast<IMP>(view_init),
                      "@@:{CGRect={CGPoint=dd}{CGSize=dd}}B");
    p_class_addMethod(cls, p_sel_registerName("dealloc"), reinterpret_cast<IMP>(view_dealloc), "v@:");
    p_class_addMethod(cls, p_sel_registerName("setFrameSize:"), reinterpret_cast<IMP>(view_set_frame_size),
                      "v@:{CGSize=dd}");
    p_class_addMethod(cls, p_sel_registerName("animateOneFrame"), reinterpret_cast<IMP>(view_animate), "v@:");
    p_class_addMethod(cls, p_sel_registerName("drawRect:"), reinterpret_cast<IMP>(view_draw),
                      "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    p_class_addMethod(cls, p_sel_registerName("hasConfigureSheet"), reinterpret_cast<IMP>(view_has_configure_sheet),
                      "B@:");
    p_class_addMethod(cls, p_sel_registerName("configureSheet"), reinterpret_cast<IMP>(view_configure_sheet), "@@:");
    // The ivar has to be added before registration; its offset can be asked for only afterwards.
    p_objc_registerClassPair(cls);
    g_cls = cls;

    Ivar iv = p_class_getInstanceVariable(cls, "pl_state");
    if (!iv) return;
    // From here views can find their state; a missing ivar leaves g_off at -1.
    g_off = (int64_t)p_ivar_getOffset(iv);
    sel_set_needs_display = p_sel_registerName("setNeedsDisplay:");
    sel_set_interval = p_sel_registerName("setAnimationTimeInterval:");
    sel_current_context = p_sel_registerName("currentContext");
    sel_cg_context = p_sel_registerName("CGContext");
    // If this lookup fails, view_draw returns at once and nothing is drawn.
    g_gc_cls = p_objc_getClass("NSGraphicsContext");
}

// ---- Test entries ----------------------------------------------------------------
// Runs the load again from the initial settings, treating the names in the
// null-terminated list `missing` (may be null) as absent from the process.
extern "C" __attribute__((visibility("default"))) void pl_host_test_reload(const char *const *missing) {
    // Clears the settings first so the reload starts from the same state as a first load.
    reset_statics();
    g_missing = missing;
    pl_on_load();
    // Cleared after the load so later lookups see every name again.
    g_missing = nullptr;
}

extern "C" __attribute__((visibility("default"))) void pl_host_test_settings(pl_host_settings *out) {
    // A null pointer is ignored; the three bytes of the locale copy include its terminator.
    if (!out) return;
    out->off = g_off;
    out->clock24 = g_clock24;
    out->fahr = g_fahr;
    out->weather_on = g_weather_on;
    std::memcpy(out->locale_cc, g_locale_cc, sizeof g_locale_cc);
}
