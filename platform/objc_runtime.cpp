// The stand-in object run time: classes with a superclass and a metaclass,
// instance variables laid out after the superclass's, methods keyed by
// interned selectors, and the lookups behind the dispatch trampolines.
#include "plat_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Every instance begins with this pointer to its class, and method lookup reads it to find where
// to start searching.
struct objc_object {
    Class isa;
};

// The offset is counted in bytes from the start of the object. It is fixed when class_addIvar adds
// the variable and never changes after that.
struct objc_ivar {
    std::string name;
    std::string types;
    ptrdiff_t offset;
    size_t size;
};

struct pl_method {
    SEL sel;
    IMP imp;
    std::string types;
};

// instance_size grows with each class_addIvar call. Methods are kept in the order they were added
// and are searched one by one.
struct objc_class {
    Class isa;  // the metaclass (for a metaclass: the root metaclass)
    Class super;
    std::string name;
    size_t instance_size;
    bool is_meta;
    bool registered;
    std::vector<pl_method> methods;
    std::vector<std::unique_ptr<objc_ivar>> ivars;
};

namespace {

// The selectors map owns each selector's text, and a SEL is a pointer to that text, so equal names
// always give the same pointer and selectors compare by pointer. The all vector owns every class
// record and never frees any, so a Class pointer stays valid even after its class is unregistered.
struct runtime {
    std::map<std::string, std::unique_ptr<char[]>> selectors;
    std::map<std::string, Class> classes;  // registered classes by name
    std::vector<std::unique_ptr<objc_class>> all;  // every class and metaclass ever made
};

runtime &rt() {
    static runtime r;
    return r;
}

const char *sel_text(SEL s) { return s ? reinterpret_cast<const char *>(s) : "(null)"; }

// The search walks the superclass chain and returns the first match, so a subclass's method hides
// an inherited one. A metaclass chain ends at the root metaclass, whose super is the root class,
// so a class method can fall back to a root instance method.
IMP find_method(Class c, SEL sel) {
    for (; c; c = c->super)
        for (const pl_method &m : c->methods)
            if (m.sel == sel) return m.imp;
    return nullptr;
}

[[noreturn]] void unrecognised(Class c, SEL sel, bool meta) {
    std::fprintf(stderr, "pellowyn platform: %c[%s %s]: unrecognised selector sent to %s\n", meta ? '+' : '-',
                 c ? c->name.c_str() : "?", sel_text(sel), meta ? "class" : "instance");
    std::fflush(stderr);
    std::abort();
}

}  // namespace

// Called by objc_msgSend with a non-nil receiver.
extern "C" __attribute__((visibility("hidden"))) IMP pl_objc_lookup(id self, SEL sel) {
    Class c = self->isa;
    IMP imp = find_method(c, sel);
    // When the isa is a metaclass, the receiver is itself a class. The receiver is then named in
    // the message, which reads as "+[Name sel] ... class".
    if (!imp) unrecognised(c && c->is_meta ? reinterpret_cast<Class>(self) : c, sel, c && c->is_meta);
    return imp;
}

// Called by objc_msgSendSuper with a non-nil receiver.
extern "C" __attribute__((visibility("hidden"))) IMP pl_objc_lookup_super(objc_super *sup, SEL sel) {
    IMP imp = find_method(sup->super_class, sel);
    if (!imp) unrecognised(sup->super_class, sel, sup->super_class && sup->super_class->is_meta);
    return imp;
}

extern "C" {

Class objc_getClass(const char *name) {
    plat_init();
    if (!name) return nullptr;
    auto it = rt().classes.find(name);
    return it == rt().classes.end() ? nullptr : it->second;
}

// A name seen for the first time is copied into storage owned by the runtime, so the caller's
// string does not need to outlive the call.
SEL sel_registerName(const char *name) {
    if (!name) return nullptr;
    auto &sels = rt().selectors;
    auto it = sels.find(name);
    if (it == sels.end()) {
        size_t n = std::strlen(name);
        std::unique_ptr<char[]> text(new char[n + 1]);
        std::memcpy(text.get(), name, n + 1);
        it = sels.emplace(name, std::move(text)).first;
    }
    return reinterpret_cast<SEL>(it->second.get());
}

Class objc_allocateClassPair(Class superclass, const char *name, size_t extra_bytes) {
    plat_init();
    // A name is refused if it is already registered or already held by a pair that has been
    // allocated but not yet registered.
    if (!name || rt().classes.count(name)) return nullptr;
    for (const auto &c : rt().all)  // a pair allocated but not yet registered
        if (!c->is_meta && !c->registered && c->name == name) return nullptr;
    auto meta = std::make_unique<objc_class>();
    auto cls = std::make_unique<objc_class>();
    // superclass->isa is the superclass's metaclass, and that metaclass's isa is the root
    // metaclass. For a new root class, the new metaclass becomes its own isa.
    Class root_meta = superclass ? superclass->isa->isa : meta.get();
    meta->isa = root_meta;
    meta->super = superclass ? superclass->isa : cls.get();  // the root metaclass inherits the root class
    meta->name = name;
    meta->is_meta = true;
    cls->isa = meta.get();
    cls->super = superclass;
    cls->name = name;
    // For example, a superclass of 24 bytes with extra_bytes 8 gives 32. Later ivars are laid out
    // after that.
    cls->instance_size = (superclass ? superclass->instance_size : sizeof(objc_object)) + extra_bytes;
    Class result = cls.get();
    rt().all.push_back(std::move(meta));
    rt().all.push_back(std::move(cls));
    g_plat.classes_allocated++;
    return result;
}

void objc_registerClassPair(Class cls) {
    // Null, a metaclass or an already registered class is ignored.
    if (!cls || cls->is_meta || cls->registered) return;
    cls->registered = true;
    cls->isa->registered = true;
    rt().classes[cls->name] = cls;
}

// Only the same class refuses a duplicate selector, so a subclass can still add the selector again
// to override it.
BOOL class_addMethod(Class cls, SEL name, IMP imp, const char *types) {
    if (!cls || !name || !imp) return PL_NO;
    for (const pl_method &m : cls->methods)
        if (m.sel == name) return PL_NO;
    cls->methods.push_back(pl_method{name, imp, types ? types : ""});
    return PL_YES;
}

BOOL class_addIvar(Class cls, const char *name, size_t size, uint8_t alignment, const char *types) {
    // alignment is a power-of-two exponent, and 12 (4096 bytes) is the largest allowed. Layout can
    // change only before registration.
    if (!cls || cls->is_meta || cls->registered || !name || alignment > 12) return PL_NO;
    // Because this lookup walks the superclasses, a name used by an inherited ivar is refused as
    // well.
    if (class_getInstanceVariable(cls, name)) return PL_NO;
    size_t align = size_t(1) << alignment;
    // For example, with instance_size 12 and alignment 3, align is 8 and off is (12+7)&~7 = 16, so
    // instance_size becomes 16+size.
    size_t off = (cls->instance_size + align - 1) & ~(align - 1);
    auto v = std::make_unique<objc_ivar>();
    v->name = name;
    v->types = types ? types : "";
    v->offset = (ptrdiff_t)off;
    v->size = size;
    cls->instance_size = off + size;
    cls->ivars.push_back(std::move(v));
    return PL_YES;
}

Ivar class_getInstanceVariable(Class cls, const char *name) {
    if (!name) return nullptr;
    for (; cls; cls = cls->super)
        for (const auto &v : cls->ivars)
            if (v->name == name) return v.get();
    return nullptr;
}

ptrdiff_t ivar_getOffset(Ivar v) { return v ? v->offset : 0; }

int plat_unregister_class(const char *name) {
    if (!name) return 0;
    auto it = rt().classes.find(name);
    if (it == rt().classes.end()) return 0;
    // The class record stays alive (old instances still point at it); only
    // its name is free again.
    it->second->registered = false;
    // The renamed, unregistered record no longer matches the pending-pair check, so allocating the
    // same name again succeeds.
    it->second->name += " (forgotten)";
    rt().classes.erase(it);
    return 1;
}

}  // extern "C"

// Helpers for the base classes.
size_t pl_plat_instance_size(Class c) { return c ? c->instance_size : 0; }
Class pl_plat_class_of(id obj) { return obj ? obj->isa : nullptr; }
// obj must be non-null here, unlike in pl_plat_class_of.
void pl_plat_set_isa(id obj, Class c) { obj->isa = c; }
