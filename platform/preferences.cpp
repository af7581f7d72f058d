// The stand-in preference store: strings and booleans with reference counts,
// the three scope constants, and a table of values that the host fills.
// Every copy hands out a new object that the caller must release.
#include "plat_internal.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

enum : uint32_t { PL_CF_MAGIC = 0x43466F62u };
enum : CFTypeID { PL_CF_TYPE_STRING = 7, PL_CF_TYPE_BOOLEAN = 21 };

// One object type serves both kinds: type decides whether value or text is meaningful. Objects
// made here start with refs 1, and the static constants keep refs 0, which makes CFRelease leave
// them alone.
struct pl_cf_object {
    uint32_t magic;
    CFTypeID type;
    long refs;     // 0 for the static constants
    bool value;    // booleans
    const char *text;  // strings, NUL-terminated UTF-8
    size_t len;
};

namespace {

pl_cf_object k_any_app{PL_CF_MAGIC, PL_CF_TYPE_STRING, 0, false, "kCFPreferencesAnyApplication", 28};
pl_cf_object k_current_user{PL_CF_MAGIC, PL_CF_TYPE_STRING, 0, false, "kCFPreferencesCurrentUser", 25};
pl_cf_object k_any_host{PL_CF_MAGIC, PL_CF_TYPE_STRING, 0, false, "kCFPreferencesAnyHost", 21};

struct pref_entry {
    std::string domain;  // "" = system
    std::string key;
    bool is_bool;
    bool b;
    std::string s;
};

// The table is a function-local static, so it is built on first use whatever order other statics
// start in.
std::vector<pref_entry> &table() {
    static std::vector<pref_entry> t;
    return t;
}

// Texts whose string creation fails.
std::vector<std::string> &failing() {
    static std::vector<std::string> f;
    return f;
}

bool is_object(CFTypeRef o) { return o && o->magic == PL_CF_MAGIC; }

pl_cf_object *new_object(CFTypeID type) {
    // Each new object counts as one live object in g_plat.live_cf until its last release.
    pl_cf_object *o = new (std::nothrow) pl_cf_object{PL_CF_MAGIC, type, 1, false, nullptr, 0};
    if (o) g_plat.live_cf++;
    return o;
}

// Copies exactly n bytes and adds the terminator, so the source need not be terminated. If the
// object cannot be made, the copy is freed and the answer is null.
CFStringRef new_string(const char *text, size_t n) {
    char *copy = new (std::nothrow) char[n + 1];
    if (!copy) return nullptr;
    pl_cf_object *o = new_object(PL_CF_TYPE_STRING);
    if (!o) {
        delete[] copy;
        return nullptr;
    }
    std::memcpy(copy, text, n);
    copy[n] = 0;
    o->text = copy;
    o->len = n;
    return o;
}

// Hands out a new object for the first entry matching both domain and key. For example, an entry
// {"", "x", bool, true} looked up with key "x" under any application gives a fresh boolean true
// with refs 1. A non-string key or no match gives null.
CFPropertyListRef lookup(const std::string &domain, CFStringRef key) {
    if (!is_object(key) || key->type != PL_CF_TYPE_STRING) return nullptr;
    for (const pref_entry &e : table()) {
        if (e.domain != domain || e.key != key->text) continue;
        if (e.is_bool) {
            pl_cf_object *o = new_object(PL_CF_TYPE_BOOLEAN);
            if (o) o->value = e.b;
            return o;
        }
        return new_string(e.s.data(), e.s.size());
    }
    return nullptr;
}

// Null, non-string and kCFPreferencesAnyApplication all map to the system domain "", so system
// values can be read through any of them.
std::string domain_of(CFStringRef application) {
    if (application == &k_any_app || !is_object(application) || application->type != PL_CF_TYPE_STRING) return "";
    return application->text;
}

// An existing domain and key pair is overwritten in place rather than added twice, so lookup's
// first match is always the latest value. A null domain means the system domain; a null key is
// ignored.
void set_entry(const char *domain, const char *key, bool is_bool, bool b, const char *s) {
    if (!key) return;
    std::string d = domain ? domain : "";
    for (pref_entry &e : table())
        if (e.domain == d && e.key == key) {
            e.is_bool = is_bool;
            e.b = b;
            e.s = s ? s : "";
            return;
        }
    table().push_back(pref_entry{d, key, is_bool, b, s ? s : ""});
}

}  // namespace

extern "C" {

const CFStringRef kCFPreferencesAnyApplication = &k_any_app;
const CFStringRef kCFPreferencesCurrentUser = &k_current_user;
const CFStringRef kCFPreferencesAnyHost = &k_any_host;

// Null text, any encoding other than UTF-8, or a text registered through plat_cf_fail_string each
// give null. The allocator is ignored.
CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char *text, CFStringEncoding encoding) {
    if (!text || encoding != PL_CF_STRING_ENCODING_UTF8) return nullptr;
    for (const std::string &f : failing())
        if (f == text) return nullptr;
    return new_string(text, std::strlen(text));
}

CFPropertyListRef CFPreferencesCopyValue(CFStringRef key, CFStringRef application, CFStringRef user,
                                         CFStringRef host) {
    // Only the current-user, any-host scope is served; every other combination answers null.
    if (user != &k_current_user || host != &k_any_host) return nullptr;
    return lookup(domain_of(application), key);
}

CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef application) {
    return lookup(domain_of(application), key);
}

// Copies the string with its terminating zero. When it does not fit, the
// buffer receives as much as fits (terminated) and the answer is false.
Boolean CFStringGetCString(CFStringRef s, char *buffer, CFIndex size, CFStringEncoding encoding) {
    if (!is_object(s) || s->type != PL_CF_TYPE_STRING || !buffer || size <= 0) return 0;
    if (encoding != PL_CF_STRING_ENCODING_UTF8) return 0;
    // The text needs len + 1 bytes. With len 5 and size 4, three bytes and a zero are written and
    // the answer is 0; with size 6, all six bytes are copied and the answer is 1.
    if (s->len + 1 > (size_t)size) {
        std::memcpy(buffer, s->text, (size_t)size - 1);
        buffer[size - 1] = 0;
        return 0;
    }
    std::memcpy(buffer, s->text, s->len + 1);
    return 1;
}

// Anything that is not an object reports type 0, which matches neither type ID.
CFTypeID CFGetTypeID(CFTypeRef object) { return is_object(object) ? object->type : 0; }
CFTypeID CFStringGetTypeID(void) { return PL_CF_TYPE_STRING; }
CFTypeID CFBooleanGetTypeID(void) { return PL_CF_TYPE_BOOLEAN; }

Boolean CFBooleanGetValue(CFBooleanRef b) {
    return is_object(b) && b->type == PL_CF_TYPE_BOOLEAN && b->value ? 1 : 0;
}

// Null is only counted. Non-objects and refs-0 constants are ignored. On the last reference the
// text and object are freed, and magic is cleared first.
void CFRelease(CFTypeRef object) {
    if (!object) {
        g_plat.null_releases++;
        return;
    }
    if (!is_object(object) || object->refs == 0) return;
    pl_cf_object *o = const_cast<pl_cf_object *>(object);
    if (--o->refs > 0) return;
    g_plat.live_cf--;
    delete[] o->text;
    o->magic = 0;
    delete o;
}

// Objects already handed out stay alive and must still be released.
void plat_pref_clear(void) {
    table().clear();
    failing().clear();
}

void plat_cf_fail_string(const char *text) {
    if (text) failing().push_back(text);
}

void plat_pref_set_string(const char *domain, const char *key, const char *value) {
    set_entry(domain, key, false, false, value);
}

void plat_pref_set_bool(const char *domain, const char *key, bool value) { set_entry(domain, key, true, value, nullptr); }

}  // extern "C"
