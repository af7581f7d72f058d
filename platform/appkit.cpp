// The stand-in base classes: NSObject (alloc, init, dealloc), NSView (frame,
// needs-display flag), ScreenSaverView (preview flag, animation interval)
// and NSGraphicsContext (the current context and its 2-D context), plus the
// typed message sends the host program uses.
#include "plat_internal.h"

#include <cstdlib>
#include <cstring>

// Counters exposed through plat_get_stats. live_objects rises in nsobject_alloc and falls in
// nsobject_dealloc.
plat_stats g_plat;

namespace {

// Filled once by plat_init. Every message send in this file uses these, so plat_init has to have
// run first; plat_alloc, plat_view_frame and plat_set_current_context call it.
struct base_selectors {
    SEL alloc, init, dealloc, init_frame, init_frame_preview, set_frame_size, set_needs_display, needs_display,
        set_interval, interval, is_preview, animate, draw_rect, current_context, cg_context;
};
base_selectors S;

Class g_nsview, g_ssview, g_nsgc;
// Byte offsets of the ivars, read only after their class pair is registered; field() adds them to
// an instance pointer.
ptrdiff_t g_off_frame, g_off_needs, g_off_preview, g_off_interval;
id g_current_gc;              // the one NSGraphicsContext instance
CGContextRef g_current_cg;    // what it answers with

typedef id (*pl_msgsuper_id)(objc_super *, SEL);

// Reads or writes the ivar at byte offset off inside self. The offset must belong to a class that
// self is an instance of.
template <class T> T &field(id self, ptrdiff_t off) { return *reinterpret_cast<T *>(reinterpret_cast<char *>(self) + off); }

// NSObject
id nsobject_alloc(id cls_obj, SEL) {
    // alloc is a class method, added on the metaclass, so the receiver is the class object itself.
    Class cls = reinterpret_cast<Class>(cls_obj);
    // calloc zeroes the whole instance, so the frame, both BOOL flags and the interval all start
    // at zero.
    id obj = static_cast<id>(std::calloc(1, pl_plat_instance_size(cls)));
    if (!obj) return nullptr;
    pl_plat_set_isa(obj, cls);
    g_plat.live_objects++;
    return obj;
}
id nsobject_init(id self, SEL) { return self; }
// Frees the instance directly, without passing the message to any superclass.
void nsobject_dealloc(id self, SEL) {
    g_plat.live_objects--;
    std::free(self);
}

// NSView
id nsview_init_frame(id self, SEL, CGRect frame) {
    // Runs NSObject's init through objc_msgSendSuper, so a subclass override of init is skipped.
    objc_super sup{self, reinterpret_cast<Class>(objc_getClass("NSObject"))};
    self = reinterpret_cast<pl_msgsuper_id>(objc_msgSendSuper)(&sup, S.init);
    if (!self) return nullptr;
    field<CGRect>(self, g_off_frame) = frame;
    return self;
}
void nsview_set_frame_size(id self, SEL, CGSize size) { field<CGRect>(self, g_off_frame).size = size; }
void nsview_set_needs_display(id self, SEL, BOOL flag) { field<BOOL>(self, g_off_needs) = flag; }
BOOL nsview_needs_display(id self, SEL) { return field<BOOL>(self, g_off_needs); }
void nsview_draw_rect(id, SEL, CGRect) {}

// ScreenSaverView
id ssview_init_frame_preview(id self, SEL, CGRect frame, BOOL preview) {
    // The init chain is initWithFrame:isPreview:, then NSView initWithFrame:, then NSObject init.
    // A null from any step is returned at once, with no ivar written.
    objc_super sup{self, g_nsview};
    typedef id (*init_frame_super)(objc_super *, SEL, CGRect);
    self = reinterpret_cast<init_frame_super>(objc_msgSendSuper)(&sup, S.init_frame, frame);
    if (!self) return nullptr;
    field<BOOL>(self, g_off_preview) = preview;
    return self;
}
void ssview_set_interval(id self, SEL, double t) {
    field<double>(self, g_off_interval) = t;
    g_plat.interval_sets++;
}
double ssview_interval(id self, SEL) { return field<double>(self, g_off_interval); }
BOOL ssview_is_preview(id self, SEL) { return field<BOOL>(self, g_off_preview); }
void ssview_animate(id, SEL) {}

// NSGraphicsContext
id nsgc_current(id, SEL) { return g_current_cg ? g_current_gc : nullptr; }
void *nsgc_cg_context(id, SEL) { return g_current_cg; }

// The IMP cast hides the signature, so the types string has to describe f's real return and
// argument types.
template <class F> void add(Class c, SEL s, F f, const char *types) { class_addMethod(c, s, reinterpret_cast<IMP>(f), types); }

// The isa of a class object is its metaclass, which is where class methods such as alloc and
// currentContext are added.
Class meta_of(Class c) { return pl_plat_class_of(reinterpret_cast<id>(c)); }

}  // namespace

extern "C" {

void plat_init(void) {
    // A static guard, so classes and selectors are registered at most once however many entry
    // points call this.
    static bool done = false;
    if (done) return;
    done = true;
    S.alloc = sel_registerName("alloc");
    S.init = sel_registerName("init");
    S.dealloc = sel_registerName("dealloc");
    S.init_frame = sel_registerName("initWithFrame:");
    S.init_frame_preview = sel_registerName("initWithFrame:isPreview:");
    S.set_frame_size = sel_registerName("setFrameSize:");
    S.set_needs_display = sel_registerName("setNeedsDisplay:");
    S.needs_display = sel_registerName("needsDisplay");
    S.set_interval = sel_registerName("setAnimationTimeInterval:");
    S.interval = sel_registerName("animationTimeInterval");
    S.is_preview = sel_registerName("isPreview");
    S.animate = sel_registerName("animateOneFrame");
    S.draw_rect = sel_registerName("drawRect:");
    S.current_context = sel_registerName("currentContext");
    S.cg_context = sel_registerName("CGContext");

    // Nil superclass: NSObject is a root class here.
    Class obj = objc_allocateClassPair(nullptr, "NSObject", 0);
    add(meta_of(obj), S.alloc, nsobject_alloc, "@#:");
    add(obj, S.init, nsobject_init, "@@:");
    add(obj, S.dealloc, nsobject_dealloc, "v@:");
    objc_registerClassPair(obj);

    g_nsview = objc_allocateClassPair(obj, "NSView", 0);
    // The alignment argument is a log2: 3 gives 8-byte alignment for the doubles, and 0 gives 1
    // for the BOOL. Ivars can only be added before objc_registerClassPair.
    class_addIvar(g_nsview, "_frame", sizeof(CGRect), 3, "{CGRect={CGPoint=dd}{CGSize=dd}}");
    class_addIvar(g_nsview, "_needsDisplay", sizeof(BOOL), 0, "B");
    add(g_nsview, S.init_frame, nsview_init_frame, "@@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    add(g_nsview, S.set_frame_size, nsview_set_frame_size, "v@:{CGSize=dd}");
    add(g_nsview, S.set_needs_display, nsview_set_needs_display, "v@:B");
    add(g_nsview, S.needs_display, nsview_needs_display, "B@:");
    add(g_nsview, S.draw_rect, nsview_draw_rect, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    objc_registerClassPair(g_nsview);
    g_off_frame = ivar_getOffset(class_getInstanceVariable(g_nsview, "_frame"));
    g_off_needs = ivar_getOffset(class_getInstanceVariable(g_nsview, "_needsDisplay"));

    g_ssview = objc_allocateClassPair(g_nsview, "ScreenSaverView", 0);
    class_addIvar(g_ssview, "_isPreview", sizeof(BOOL), 0, "B");
    class_addIvar(g_ssview, "_animationTimeInterval", sizeof(double), 3, "d");
    add(g_ssview, S.init_frame_preview, ssview_init_frame_preview, "@@:{CGRect={CGPoint=dd}{CGSize=dd}}B");
    add(g_ssview, S.set_interval, ssview_set_interval, "v@:d");
    add(g_ssview, S.interval, ssview_interval, "d@:");
    add(g_ssview, S.is_preview, ssview_is_preview, "B@:");
    add(g_ssview, S.animate, ssview_animate, "v@:");
    objc_registerClassPair(g_ssview);
    g_off_preview = ivar_getOffset(class_getInstanceVariable(g_ssview, "_isPreview"));
    g_off_interval = ivar_getOffset(class_getInstanceVariable(g_ssview, "_animationTimeInterval"));

    g_nsgc = objc_allocateClassPair(obj, "NSGraphicsContext", 0);
    add(meta_of(g_nsgc), S.current_context, nsgc_current, "@#:");
    add(g_nsgc, S.cg_context, nsgc_cg_context, "^v@:");
    objc_registerClassPair(g_nsgc);
    // The shared graphics context instance is made by calling the alloc function directly, which
    // also counts it as live; the reset below undoes that.
    g_current_gc = nsobject_alloc(reinterpret_cast<id>(g_nsgc), S.alloc);
    g_plat.live_objects = 0;  // the shared context object is not counted
    g_plat.classes_allocated = 0;
}

// Calls plat_init so that the first allocation also registers the classes and selectors.
id plat_alloc(Class cls) {
    plat_init();
    return reinterpret_cast<pl_msg_id>(objc_msgSend)(reinterpret_cast<id>(cls), S.alloc);
}

// Does not call plat_init itself, so view must come from plat_alloc.
id plat_init_view(id view, CGRect frame, bool preview) {
    return reinterpret_cast<pl_msg_init_frame>(objc_msgSend)(view, S.init_frame_preview, frame, preview);
}

// Sends dealloc straight away; there is no reference count, so the view is freed on this call.
void plat_release_view(id view) { reinterpret_cast<pl_msg_void>(objc_msgSend)(view, S.dealloc); }

void plat_view_set_frame_size(id view, CGSize size) {
    reinterpret_cast<pl_msg_size>(objc_msgSend)(view, S.set_frame_size, size);
}

void plat_view_animate(id view) { reinterpret_cast<pl_msg_void>(objc_msgSend)(view, S.animate); }

void plat_view_draw(id view, CGRect rect) {
    reinterpret_cast<pl_msg_rect>(objc_msgSend)(view, S.draw_rect, rect);
    // A fill the view left waiting (no restore after it) is painted now.
    if (g_current_cg) plat_context_flush(g_current_cg);
}

double plat_view_interval(id view) { return reinterpret_cast<pl_msg_double>(objc_msgSend)(view, S.interval); }

bool plat_view_needs_display(id view) {
    return reinterpret_cast<pl_msg_bool>(objc_msgSend)(view, S.needs_display);
}

void plat_view_clear_needs_display(id view) {
    reinterpret_cast<pl_msg_set_bool>(objc_msgSend)(view, S.set_needs_display, PL_NO);
}

// A null view gives an all-zero rectangle instead of reading at the frame offset.
CGRect plat_view_frame(id view) {
    plat_init();
    if (!view) return CGRect{};
    return field<CGRect>(view, g_off_frame);
}

// Passing null makes currentContext answer nil, and it stops plat_view_draw from flushing.
void plat_set_current_context(CGContextRef c) {
    plat_init();
    g_current_cg = c;
}

const plat_stats *plat_get_stats(void) { return &g_plat; }

}  // extern "C"
