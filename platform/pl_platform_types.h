// Types shared by the stand-in platform and the screen-saver plug-in.
//
// The plug-in finds every platform function by name at run time and calls it
// through a typed pointer; the platform defines the same functions. Both
// sides take their signatures from this one header so that the calling
// conventions always agree: a rectangle travels by value (on the stack),
// sizes and doubles travel in xmm registers, BOOL is one byte.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// ---- Object run time -------------------------------------------------------
struct objc_object;
struct objc_class;
struct objc_selector;
struct objc_ivar;
typedef struct objc_object *id;
typedef struct objc_class *Class;
typedef const struct objc_selector *SEL;
typedef struct objc_ivar *Ivar;
typedef void (*IMP)(void);
typedef bool BOOL;
#define PL_YES true
#define PL_NO false

// The receiver and the class where a super call starts looking.
struct objc_super {
    id receiver;
    Class super_class;
};

typedef double CGFloat;
struct CGPoint {
    CGFloat x, y;
};
struct CGSize {
    CGFloat width, height;
};
struct CGRect {
    CGPoint origin;
    CGSize size;
};

typedef Class (*pl_fn_objc_getClass)(const char *name);
typedef SEL (*pl_fn_sel_registerName)(const char *name);
typedef Class (*pl_fn_objc_allocateClassPair)(Class superclass, const char *name, size_t extra_bytes);
typedef void (*pl_fn_objc_registerClassPair)(Class cls);
typedef BOOL (*pl_fn_class_addMethod)(Class cls, SEL name, IMP imp, const char *types);
typedef BOOL (*pl_fn_class_addIvar)(Class cls, const char *name, size_t size, uint8_t alignment, const char *types);
typedef Ivar (*pl_fn_class_getInstanceVariable)(Class cls, const char *name);
typedef ptrdiff_t (*pl_fn_ivar_getOffset)(Ivar v);
// objc_msgSend and objc_msgSendSuper are trampolines: they are always called
// through one of the message types below, never through this type.
typedef void (*pl_fn_objc_msgSend)(void);
typedef void (*pl_fn_objc_msgSendSuper)(void);

// ---- Message types (method implementations and the casts of objc_msgSend) --
typedef id (*pl_msg_id)(id self, SEL cmd);                                   // alloc, init, currentContext, configureSheet
typedef void (*pl_msg_void)(id self, SEL cmd);                               // dealloc, animateOneFrame
typedef BOOL (*pl_msg_bool)(id self, SEL cmd);                               // hasConfigureSheet, needsDisplay, isPreview
typedef double (*pl_msg_double)(id self, SEL cmd);                           // animationTimeInterval
typedef void *(*pl_msg_ptr)(id self, SEL cmd);                               // CGContext
typedef id (*pl_msg_init_frame)(id self, SEL cmd, CGRect frame, BOOL preview);  // initWithFrame:isPreview:
typedef void (*pl_msg_size)(id self, SEL cmd, CGSize size);                  // setFrameSize:
typedef void (*pl_msg_rect)(id self, SEL cmd, CGRect rect);                  // drawRect:
typedef void (*pl_msg_set_bool)(id self, SEL cmd, BOOL flag);                // setNeedsDisplay:
typedef void (*pl_msg_set_double)(id self, SEL cmd, double value);           // setAnimationTimeInterval:

// The same messages sent to a superclass through objc_msgSendSuper.
typedef id (*pl_msgsuper_init_frame)(objc_super *sup, SEL cmd, CGRect frame, BOOL preview);
typedef void (*pl_msgsuper_void)(objc_super *sup, SEL cmd);
typedef void (*pl_msgsuper_size)(objc_super *sup, SEL cmd, CGSize size);

// ---- 2-D graphics ----------------------------------------------------------
struct pl_cg_context;
struct pl_cg_image;
struct pl_cg_provider;
struct pl_cg_colorspace;
typedef struct pl_cg_context *CGContextRef;
typedef struct pl_cg_image *CGImageRef;
typedef struct pl_cg_provider *CGDataProviderRef;
typedef struct pl_cg_colorspace *CGColorSpaceRef;
typedef uint32_t CGBitmapInfo;
typedef int32_t CGColorRenderingIntent;
typedef int32_t CGInterpolationQuality;
typedef void (*CGDataProviderReleaseDataCallback)(void *info, const void *data, size_t size);

enum : uint32_t {
    PL_CG_ALPHA_NONE_SKIP_FIRST = 6,
    PL_CG_BYTE_ORDER_32_LITTLE = 0x2000,
    PL_CG_BITMAP_XRGB_LITTLE = 0x2006,  // native words 0x00RRGGBB
};
enum : int32_t { PL_CG_INTERPOLATION_DEFAULT = 0, PL_CG_INTERPOLATION_NONE = 1, PL_CG_RENDERING_INTENT_DEFAULT = 0 };

typedef CGColorSpaceRef (*pl_fn_CGColorSpaceCreateDeviceRGB)(void);
typedef void (*pl_fn_CGColorSpaceRelease)(CGColorSpaceRef space);
typedef CGDataProviderRef (*pl_fn_CGDataProviderCreateWithData)(void *info, const void *data, size_t size,
                                                                 CGDataProviderReleaseDataCallback release);
typedef void (*pl_fn_CGDataProviderRelease)(CGDataProviderRef provider);
typedef CGImageRef (*pl_fn_CGImageCreate)(size_t width, size_t height, size_t bits_per_component,
                                          size_t bits_per_pixel, size_t bytes_per_row, CGColorSpaceRef space,
                                          CGBitmapInfo info, CGDataProviderRef provider, const CGFloat *decode,
                                          bool should_interpolate, CGColorRenderingIntent intent);
typedef void (*pl_fn_CGImageRelease)(CGImageRef image);
typedef void (*pl_fn_CGContextDrawImage)(CGContextRef c, CGRect rect, CGImageRef image);
typedef void (*pl_fn_CGContextSetInterpolationQuality)(CGContextRef c, CGInterpolationQuality quality);
typedef void (*pl_fn_CGContextSaveGState)(CGContextRef c);
typedef void (*pl_fn_CGContextRestoreGState)(CGContextRef c);
typedef void (*pl_fn_CGContextSetRGBFillColor)(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
typedef void (*pl_fn_CGContextFillRect)(CGContextRef c, CGRect rect);
typedef CGSize (*pl_fn_CGContextConvertSizeToDeviceSpace)(CGContextRef c, CGSize size);

// ---- Preference store and value types --------------------------------------
struct pl_cf_object;
typedef const struct pl_cf_object *CFTypeRef;
typedef const struct pl_cf_object *CFStringRef;
typedef const struct pl_cf_object *CFBooleanRef;
typedef const struct pl_cf_object *CFAllocatorRef;
typedef const struct pl_cf_object *CFPropertyListRef;
typedef unsigned long CFTypeID;
typedef long CFIndex;
typedef uint32_t CFStringEncoding;
typedef unsigned char Boolean;
enum : uint32_t { PL_CF_STRING_ENCODING_UTF8 = 0x08000100 };

typedef CFStringRef (*pl_fn_CFStringCreateWithCString)(CFAllocatorRef alloc, const char *text,
                                                      CFStringEncoding encoding);
typedef CFPropertyListRef (*pl_fn_CFPreferencesCopyValue)(CFStringRef key, CFStringRef application,
                                                          CFStringRef user, CFStringRef host);
typedef CFPropertyListRef (*pl_fn_CFPreferencesCopyAppValue)(CFStringRef key, CFStringRef application);
typedef Boolean (*pl_fn_CFStringGetCString)(CFStringRef s, char *buffer, CFIndex size, CFStringEncoding encoding);
typedef CFTypeID (*pl_fn_CFGetTypeID)(CFTypeRef object);
typedef CFTypeID (*pl_fn_CFStringGetTypeID)(void);
typedef CFTypeID (*pl_fn_CFBooleanGetTypeID)(void);
typedef Boolean (*pl_fn_CFBooleanGetValue)(CFBooleanRef b);
typedef void (*pl_fn_CFRelease)(CFTypeRef object);

}  // extern "C"

// The plug-in's own preference domain.
#define PL_SAVER_DOMAIN "org.pellowyn.saver"
