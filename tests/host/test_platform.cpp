// The stand-in platform on its own: message dispatch through the assembly
// trampolines, the graphics context and the preference store.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pl_platform.h"

namespace {

// A method with arguments in every register class and on the stack.
struct call_record {
    id self;
    SEL cmd;
    CGRect rect;
    double d[9];
    long i[5];
    CGSize size;
};
// Written by wide_method and read back by the test; it is a global because the method is reached
// only through objc_msgSend and has no other way to hand its arguments out.
call_record g_call;

// objc_msgSend is cast to this exact prototype so that the compiler lays the arguments out as for
// a direct call of wide_method; the cast must match the method's parameters one for one.
typedef double (*wide_msg)(id, SEL, CGRect, double, double, double, double, double, double, double, double, double,
                           long, long, long, long, long, CGSize);

double wide_method(id self, SEL cmd, CGRect rect, double d0, double d1, double d2, double d3, double d4, double d5,
                   double d6, double d7, double d8, long i0, long i1, long i2, long i3, long i4, CGSize size) {
    g_call.self = self;
    g_call.cmd = cmd;
    g_call.rect = rect;
    // Each group goes through a local array so that a single memcpy stores it, and the test can
    // compare the values by position.
    double d[9] = {d0, d1, d2, d3, d4, d5, d6, d7, d8};
    std::memcpy(g_call.d, d, sizeof d);
    long i[5] = {i0, i1, i2, i3, i4};
    std::memcpy(g_call.i, i, sizeof i);
    g_call.size = size;
    return d0 + d8;
}

typedef CGSize (*size_msg)(id, SEL, double);
// Returns a struct, so a call through size_msg also checks struct results through the trampoline:
// k = 2.5 gives {2.5, 5.0}.
CGSize size_method(id, SEL, double k) { return CGSize{k, 2 * k}; }

int g_base_calls, g_derived_calls;
void base_ping(id, SEL) { g_base_calls++; }
// Counts itself, then sends the same selector to the superclass through objc_msgSendSuper with
// PlTestBase as the starting class, so one ping raises both counters.
void derived_ping(id self, SEL cmd) {
    g_derived_calls++;
    objc_super sup{self, objc_getClass("PlTestBase")};
    reinterpret_cast<pl_msgsuper_void>(objc_msgSendSuper)(&sup, cmd);
}
// A fixed marker pointer that is never dereferenced, only compared by identity.
id class_make(id, SEL) { return reinterpret_cast<id>(0x1234); }

// The function-local static builds both classes once per process. Later calls return the same
// class, which is needed because a second objc_allocateClassPair with a taken name returns
// nullptr.
Class test_classes() {
    static Class derived = [] {
        Class base = objc_allocateClassPair(objc_getClass("NSObject"), "PlTestBase", 0);
        // One byte with alignment exponent 0; the test expects it at offset 8, right after
        // NSObject's own instance variables.
        class_addIvar(base, "a", 1, 0, "c");
        class_addMethod(base, sel_registerName("wide"), reinterpret_cast<IMP>(wide_method), "");
        class_addMethod(base, sel_registerName("ping"), reinterpret_cast<IMP>(base_ping), "v@:");
        // The base is registered before the derived class is allocated from it.
        objc_registerClassPair(base);
        Class d = objc_allocateClassPair(base, "PlTestDerived", 0);
        // Eight bytes with alignment exponent 3, so 8-byte aligned: a ends at 9, which rounds up
        // to offset 16.
        class_addIvar(d, "b", 8, 3, "d");
        class_addMethod(d, sel_registerName("ping"), reinterpret_cast<IMP>(derived_ping), "v@:");
        class_addMethod(d, sel_registerName("size:"), reinterpret_cast<IMP>(size_method), "");
        // Reads the first pointer-sized word of the class object and uses it as the metaclass, so
        // that "make" becomes a class method found when the class itself is the receiver.
        Class meta = *reinterpret_cast<Class *>(d);
        class_addMethod(meta, sel_registerName("make"), reinterpret_cast<IMP>(class_make), "@#:");
        // Registered only after every ivar is added, since class_addIvar is refused once a class
        // is registered.
        objc_registerClassPair(d);
        return d;
    }();
    return derived;
}

TEST(host_platform, message_arguments_arrive_in_every_register_and_on_the_stack) {
    Class cls = test_classes();
    // Freed at the end of the test with plat_release_view.
    id obj = plat_alloc(cls);
    ASSERT_NE(obj, nullptr);
    SEL wide = sel_registerName("wide");
    CGRect r{{1.5, -2.25}, {640, 480}};
    // The rect and the size go by value, and -11 checks that a negative long keeps its sign.
    double out = reinterpret_cast<wide_msg>(objc_msgSend)(obj, wide, r, 0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 10,
                                                         -11, 12, 13, 14, CGSize{3, 4});
    EXPECT_EQ(out, 9.0);
    EXPECT_EQ(g_call.self, obj);
    EXPECT_EQ(g_call.cmd, wide);
    EXPECT_EQ(g_call.rect.origin.x, 1.5);
    EXPECT_EQ(g_call.rect.origin.y, -2.25);
    EXPECT_EQ(g_call.rect.size.width, 640);
    EXPECT_EQ(g_call.rect.size.height, 480);
    // The nine doubles were passed as 0.5 to 8.5, so index k holds k + 0.5.
    for (int k = 0; k < 9; k++) EXPECT_EQ(g_call.d[k], k + 0.5);
    const long want_i[5] = {10, -11, 12, 13, 14};
    for (int k = 0; k < 5; k++) EXPECT_EQ(g_call.i[k], want_i[k]);
    EXPECT_EQ(g_call.size.width, 3);
    EXPECT_EQ(g_call.size.height, 4);

    CGSize s = reinterpret_cast<size_msg>(objc_msgSend)(obj, sel_registerName("size:"), 2.5);
    EXPECT_EQ(s.width, 2.5);
    EXPECT_EQ(s.height, 5.0);

    // Super calls start at the given class; class methods live in the metaclass.
    g_base_calls = g_derived_calls = 0;
    // Reaches derived_ping first, which forwards to base_ping, so both counters end at 1.
    reinterpret_cast<pl_msg_void>(objc_msgSend)(obj, sel_registerName("ping"));
    EXPECT_EQ(g_derived_calls, 1);
    EXPECT_EQ(g_base_calls, 1);
    // The class object is the receiver, so the lookup goes through the metaclass.
    EXPECT_EQ(reinterpret_cast<pl_msg_id>(objc_msgSend)(reinterpret_cast<id>(cls), sel_registerName("make")),
              reinterpret_cast<id>(0x1234));

    // Instance variables follow the superclass's, aligned.
    EXPECT_EQ(ivar_getOffset(class_getInstanceVariable(cls, "a")), 8);
    // a is found through the derived class, so ivar lookup also searches the superclass.
    EXPECT_EQ(ivar_getOffset(class_getInstanceVariable(cls, "b")), 16);
    // No ivar named c was ever added, so the lookup returns nullptr.
    EXPECT_EQ(class_getInstanceVariable(cls, "c"), nullptr);
    plat_release_view(obj);
}

TEST(host_platform, nil_receiver_returns_zero) {
    test_classes();
    SEL wide = sel_registerName("wide");
    // With a nil receiver, every result shape must come back zeroed: a double, a struct and an id.
    double out = reinterpret_cast<wide_msg>(objc_msgSend)(nullptr, wide, CGRect{}, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3,
                                                         4, 5, CGSize{1, 1});
    EXPECT_EQ(out, 0.0);
    CGSize s = reinterpret_cast<size_msg>(objc_msgSend)(nullptr, sel_registerName("size:"), 2.5);
    EXPECT_EQ(s.width, 0.0);
    EXPECT_EQ(s.height, 0.0);
    // A nil receiver returns nullptr even for a selector no class implements; with a real object
    // the same send aborts, as in the death test.
    EXPECT_EQ(reinterpret_cast<pl_msg_id>(objc_msgSend)(nullptr, sel_registerName("nothing at all")), nullptr);
    objc_super sup{nullptr, objc_getClass("NSObject")};
    // A super send whose receiver is nil also yields nullptr instead of calling NSObject's init.
    EXPECT_EQ(reinterpret_cast<pl_msgsuper_init_frame>(objc_msgSendSuper)(&sup, sel_registerName("init"), CGRect{},
                                                                          true),
              nullptr);
}

TEST(host_platform, class_rules) {
    test_classes();
    EXPECT_EQ(objc_allocateClassPair(objc_getClass("NSObject"), "PlTestBase", 0), nullptr);  // name taken
    EXPECT_EQ(sel_registerName("abc"), sel_registerName(std::string("abc").c_str()));
    EXPECT_NE(sel_registerName("abc"), sel_registerName("abd"));
    Class c = objc_allocateClassPair(objc_getClass("NSObject"), "PlTestLate", 0);
    // A class that is allocated but not yet registered is invisible to objc_getClass.
    EXPECT_EQ(objc_getClass("PlTestLate"), nullptr);  // not yet registered
    objc_registerClassPair(c);
    EXPECT_EQ(objc_getClass("PlTestLate"), c);
    EXPECT_FALSE(class_addIvar(c, "late", 4, 2, "i"));  // after registration
    // Unregistering frees the name, so the allocation above can succeed again if the test repeats
    // in the same process.
    EXPECT_EQ(plat_unregister_class("PlTestLate"), 1);
    EXPECT_EQ(objc_getClass("PlTestLate"), nullptr);
}

TEST(host_platform_death, unknown_selector_aborts_with_a_message) {
    // The threadsafe style re-runs the test binary for the child, so the child builds the classes
    // itself through test_classes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Class cls = test_classes();
    EXPECT_DEATH(
        {
            id obj = plat_alloc(cls);
            reinterpret_cast<pl_msg_void>(objc_msgSend)(obj, sel_registerName("fly"));
        },
        "PlTestDerived fly\\]: unrecognised selector");
}

TEST(host_platform, fill_and_image_are_clipped_and_flipped) {
    std::vector<uint32_t> buf(10 * 8, 0);
    // A 10 x 8 pixel buffer with a row stride of 10 and a scale of 2.0, so one point is two device
    // pixels.
    CGContextRef c = plat_context_create(buf.data(), 10, 8, 10, 2.0);
    ASSERT_NE(c, nullptr);
    CGSize dev = CGContextConvertSizeToDeviceSpace(c, CGSize{1, 1});
    EXPECT_EQ(dev.width, 2.0);
    // User (0,0) is the bottom left: a 1 x 1 point square there covers the
    // two bottom rows of the first two columns.
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextFillRect(c, CGRect{{0, 0}, {1, 1}});
    // Device rows run from the top, so with a height of 8 the bottom user row is buffer row 7, and
    // the square fills rows 6 to 7 in columns 0 to 1.
    EXPECT_EQ(buf[7 * 10 + 0], 0xFF0000u);
    EXPECT_EQ(buf[6 * 10 + 1], 0xFF0000u);
    EXPECT_EQ(buf[5 * 10 + 0], 0u);
    EXPECT_EQ(buf[7 * 10 + 2], 0u);
    // Save and restore bring the colour back.
    CGContextSaveGState(c);
    CGContextSetRGBFillColor(c, 0, 0, 1, 1);
    CGContextRestoreGState(c);
    // Red rather than blue covers the whole buffer afterwards, which shows both the restore and
    // the clipping of the oversized rectangle.
    CGContextFillRect(c, CGRect{{-100, -100}, {1000, 1000}});  // clipped to the buffer
    for (uint32_t p : buf) EXPECT_EQ(p, 0xFF0000u);

    // A 2 x 2 image drawn 3 x 3 points at (3, 1): 6 x 6 device pixels whose
    // top left is device (6, 0); it spills past the right edge.
    uint32_t img_px[4] = {0xFF000001u, 0x00000002u, 0x00000003u, 0x00000004u};
    CGColorSpaceRef cs = CGColorSpaceCreateDeviceRGB();
    CGDataProviderRef p = CGDataProviderCreateWithData(nullptr, img_px, sizeof img_px, nullptr);
    // Eight bytes per row is two pixels of four bytes each.
    CGImageRef img = CGImageCreate(2, 2, 8, 32, 8, cs, PL_CG_BITMAP_XRGB_LITTLE, p, nullptr, false, 0);
    ASSERT_NE(img, nullptr);
    // Only the PL_CG_BITMAP_XRGB_LITTLE layout is accepted.
    EXPECT_EQ(CGImageCreate(2, 2, 8, 32, 8, cs, 0x4001, p, nullptr, false, 0), nullptr);  // other layouts refused
    CGContextDrawImage(c, CGRect{{3, 1}, {3, 3}}, img);
    // Column 5 lies just left of device column 6, where the image starts, so the earlier red
    // remains.
    EXPECT_EQ(buf[0 * 10 + 5], 0xFF0000u);
    EXPECT_EQ(buf[0 * 10 + 6], 0x000001u);  // the unused top byte is dropped
    // Each image pixel covers 3 x 3 device pixels: columns 6 to 8 show the first pixel, and column
    // 9 shows the second before the cut at the edge.
    EXPECT_EQ(buf[2 * 10 + 8], 0x000001u);
    EXPECT_EQ(buf[2 * 10 + 9], 0x000002u);
    // Row 3 begins the second image row, so the image's first row is drawn at the top.
    EXPECT_EQ(buf[3 * 10 + 6], 0x000003u);
    EXPECT_EQ(buf[5 * 10 + 9], 0x000004u);
    // Row 6 is just below the image's six device rows, so it stays red.
    EXPECT_EQ(buf[6 * 10 + 6], 0xFF0000u);
    CGImageRelease(img);
    CGDataProviderRelease(p);
    CGColorSpaceRelease(cs);
    // Each count returns to zero only when every create has been matched by a release.
    EXPECT_EQ(plat_get_stats()->live_images, 0);
    EXPECT_EQ(plat_get_stats()->live_providers, 0);
    EXPECT_EQ(plat_get_stats()->live_colorspaces, 0);
    plat_context_destroy(c);
}

TEST(host_platform, draw_timing_counts_only_while_on_and_leaves_the_pixels_alone) {
    // A 64 x 48 image drawn 4 times larger, with the timing on and off: the
    // same pixels either way, and time is counted only while it is on.
    constexpr int IW = 64, IH = 48, S = 4;
    std::vector<uint32_t> px((size_t)IW * IH);
    // Multiplying the index, with wrap-around at 32 bits, gives varied pixels, so any mistake in
    // scaling changes the output.
    for (size_t i = 0; i < px.size(); i++) px[i] = (uint32_t)(i * 2654435761u);
    CGColorSpaceRef cs = CGColorSpaceCreateDeviceRGB();
    CGDataProviderRef p = CGDataProviderCreateWithData(nullptr, px.data(), px.size() * 4, nullptr);
    CGImageRef img = CGImageCreate(IW, IH, 8, 32, IW * 4, cs, PL_CG_BITMAP_XRGB_LITTLE, p, nullptr, false, 0);
    ASSERT_NE(img, nullptr);
    // The two buffers start with different values, so their equality afterwards also shows that
    // every pixel was overwritten.
    std::vector<uint32_t> on((size_t)IW * S * IH * S, 1), off(on.size(), 2);
    const CGRect r{{0, 0}, {(double)IW * S, (double)IH * S}};
    auto draw = [&](std::vector<uint32_t> *buf) {
        // At scale 1.0, the rectangle in points equals the 256 x 192 device buffer.
        CGContextRef c = plat_context_create(buf->data(), IW * S, IH * S, IW * S, 1.0);
        // Fifty draws so that the timed span adds a nonzero amount to image_ns.
        for (int k = 0; k < 50; k++) CGContextDrawImage(c, r, img);
        plat_context_destroy(c);
    };
    const long long t0 = plat_get_stats()->image_ns;
    plat_set_draw_timing(true);
    draw(&on);
    plat_set_draw_timing(false);
    const long long t1 = plat_get_stats()->image_ns;
    draw(&off);
    EXPECT_GT(t1, t0);
    // With timing off, image_ns does not move at all.
    EXPECT_EQ(plat_get_stats()->image_ns, t1);
    EXPECT_EQ(on, off);
    CGImageRelease(img);
    CGDataProviderRelease(p);
    CGColorSpaceRelease(cs);
}

TEST(host_platform, images_of_impossible_sizes_are_refused) {
    uint32_t img_px[4] = {1, 2, 3, 4};
    CGColorSpaceRef cs = CGColorSpaceCreateDeviceRGB();
    CGDataProviderRef p = CGDataProviderCreateWithData(nullptr, img_px, sizeof img_px, nullptr);
    // The first four cases wrap a size product to a small value that a naive check would fit into
    // the 16-byte provider. The last one, 2^31 pixels at four bytes each, needs 2^33 bytes in one
    // row.
    const size_t big = (size_t)1 << 62;  // four bytes a pixel wraps to zero
    struct {
        size_t w, h, bpr;
    } cases[] = {
        {big, 1, 8}, {big, 2, 8}, {2, SIZE_MAX, 8}, {2, 3, SIZE_MAX / 2 + 1}, {(size_t)1 << 31, 1, (size_t)1 << 33},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CGImageCreate(c.w, c.h, 8, 32, c.bpr, cs, PL_CG_BITMAP_XRGB_LITTLE, p, nullptr, false, 0), nullptr)
            << c.w << " x " << c.h << " by " << c.bpr;
    // A refused create leaves no live image behind.
    EXPECT_EQ(plat_get_stats()->live_images, 0);
    CGDataProviderRelease(p);
    CGColorSpaceRelease(cs);
}

TEST(host_platform, image_drawn_into_an_undefined_rectangle_paints_nothing) {
    // The fill value marks untouched pixels, because image pixels are only 1 to 4.
    std::vector<uint32_t> buf(8 * 6, 0xABCDEFu);
    CGContextRef c = plat_context_create(buf.data(), 8, 6, 8, 2.0);
    uint32_t img_px[4] = {1, 2, 3, 4};
    CGColorSpaceRef cs = CGColorSpaceCreateDeviceRGB();
    CGDataProviderRef p = CGDataProviderCreateWithData(nullptr, img_px, sizeof img_px, nullptr);
    CGImageRef img = CGImageCreate(2, 2, 8, 32, 8, cs, PL_CG_BITMAP_XRGB_LITTLE, p, nullptr, false, 0);
    ASSERT_NE(img, nullptr);
    const double inf = INFINITY, nan = NAN;
    // The last one has a finite size in points whose left edge overflows to
    // minus infinity in device space.
    const CGRect rects[] = {
        {{-inf, 0}, {inf, 2}}, {{0, 0}, {inf, 2}}, {{0, -inf}, {2, inf}},          {{nan, 0}, {2, 2}},
        {{0, 0}, {2, nan}},    {{-inf, -inf}, {inf, inf}}, {{-1e308, 0}, {1.5e308, 2}},
    };
    for (const CGRect &r : rects) CGContextDrawImage(c, r, img);
    // No rectangle with an infinite or NaN coordinate, or one that overflows in device space,
    // writes a single pixel.
    for (uint32_t px : buf) EXPECT_EQ(px, 0xABCDEFu);
    // A huge but finite rectangle still maps every pixel inside the image.
    CGContextDrawImage(c, CGRect{{-1e300, -1e300}, {2e300, 2e300}}, img);
    // Every device pixel maps to one of the four image pixels, whose values are 1 to 4.
    for (uint32_t px : buf) EXPECT_TRUE(px >= 1 && px <= 4) << px;
    CGImageRelease(img);
    CGDataProviderRelease(p);
    CGColorSpaceRelease(cs);
    plat_context_destroy(c);
}

TEST(host_platform, preference_store) {
    plat_pref_clear();
    // A null domain stores the value where CFPreferencesCopyValue finds it for any application.
    plat_pref_set_string(nullptr, "K", "hello");
    // The same key under the domain a.b holds a separate value.
    plat_pref_set_bool("a.b", "K", true);
    CFStringRef key = CFStringCreateWithCString(nullptr, "K", PL_CF_STRING_ENCODING_UTF8);
    CFPropertyListRef sys =
        CFPreferencesCopyValue(key, kCFPreferencesAnyApplication, kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
    CFStringRef dom = CFStringCreateWithCString(nullptr, "a.b", PL_CF_STRING_ENCODING_UTF8);
    CFPropertyListRef app = CFPreferencesCopyAppValue(key, dom);
    ASSERT_NE(sys, nullptr);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(CFGetTypeID(sys), CFStringGetTypeID());
    EXPECT_EQ(CFGetTypeID(app), CFBooleanGetTypeID());
    EXPECT_TRUE(CFBooleanGetValue(app));
    // Six bytes is "hello" plus its terminating zero.
    char buf[6];
    EXPECT_TRUE(CFStringGetCString(sys, buf, 6, PL_CF_STRING_ENCODING_UTF8));
    EXPECT_STREQ(buf, "hello");
    EXPECT_FALSE(CFStringGetCString(sys, buf, 5, PL_CF_STRING_ENCODING_UTF8));  // no room for the zero
    // Nothing is stored under the key "a.b" in that domain.
    EXPECT_EQ(CFPreferencesCopyAppValue(dom, dom), nullptr);
    // The four objects are the two created strings and the two values from the Copy calls, each
    // counted until released.
    EXPECT_EQ(plat_get_stats()->live_cf, 4);
    for (CFTypeRef o : {key, sys, dom, app}) CFRelease(o);
    EXPECT_EQ(plat_get_stats()->live_cf, 0);
    CFRelease(kCFPreferencesAnyHost);  // constants are never freed
    // Cleared again so that other tests start with an empty store.
    plat_pref_clear();
}

}  // namespace
