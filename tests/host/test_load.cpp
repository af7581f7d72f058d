// The plug-in's load: settings from the preference store, symbol resolution
// and its stop rules, and the view class it registers.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "host_test_util.h"

namespace {

// The plug-in's own preference domain; the own_* helpers below write there, while a null domain
// means the system store.
const char *const OWN = PL_SAVER_DOMAIN;

// One entry the test puts into the preference table before a load; type selects which of s or b is
// written, and the other field is ignored.
struct pref {
    const char *domain;  // nullptr: system
    const char *key;
    enum { STR, BOOL } type;
    const char *s;
    bool b;
};

// sys_* entries go to the system store and own_* entries to OWN, so each case can set the same key
// in either place and check which one the load reads.
pref sys_s(const char *k, const char *v) { return pref{nullptr, k, pref::STR, v, false}; }
pref sys_b(const char *k, bool v) { return pref{nullptr, k, pref::BOOL, nullptr, v}; }
pref own_s(const char *k, const char *v) { return pref{OWN, k, pref::STR, v, false}; }
pref own_b(const char *k, bool v) { return pref{OWN, k, pref::BOOL, nullptr, v}; }

// The 120-character tail pushes each LONG_* value past the 96-byte buffer; the comments on the
// next lines say what a truncated read would wrongly produce, and the cases expect no value
// instead.
const std::string LONG_TAIL(120, 'x');
const std::string LONG_UNITS = "F" + LONG_TAIL;        // would read as Fahrenheit if truncated
const std::string LONG_LOCALE = "en_US" + LONG_TAIL;   // would give US if truncated
const std::string LONG_CLOCK = "2" + LONG_TAIL;
// A string value and its terminating zero just fill the 96-byte buffer, or
// miss it by one byte.
const std::string LOCALE_95 = "en_US" + std::string(90, 'x');
// "en_US" plus 91 letters is 96 characters, whose terminating zero makes 97 bytes; LOCALE_95 has
// 95 characters and needs exactly 96.
const std::string LOCALE_96 = "en_US" + std::string(91, 'x');

// One row of the load table: the preferences to set, symbol names the load must treat as absent,
// and the expected settings, where -1 for clock24 or fahr means unset and cc is the two-letter
// country taken from the locale ("" when none).
struct load_case {
    const char *name;
    std::vector<pref> prefs;
    std::vector<const char *> missing;
    int clock24, fahr, weather_on;
    const char *cc;
    std::vector<const char *> unmade = {};  // texts the preference store cannot make into strings
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const load_case &c, std::ostream *os) { *os << c.name; }

// Precedence runs own keys, then system keys, then the locale: for example system_24h_beats_locale
// gives clock24 1 from AppleICUForce24HourTime while fahr stays 1 from en_US, and
// own_clock_other_keeps_unset shows that an unknown Clock value with no locale leaves -1.
std::vector<load_case> load_cases() {
    return {
        {"nothing_set", {}, {}, -1, -1, 1, ""},
        {"de_DE", {sys_s("AppleLocale", "de_DE")}, {}, 1, 0, 1, "DE"},
        {"en_US", {sys_s("AppleLocale", "en_US")}, {}, 0, 1, 1, "US"},
        {"en_GB_24h_celsius", {sys_s("AppleLocale", "en_GB")}, {}, 1, 0, 1, "GB"},
        {"en_IN_12h", {sys_s("AppleLocale", "en_IN")}, {}, 0, 0, 1, "IN"},
        {"system_celsius_beats_locale", {sys_s("AppleLocale", "en_US"), sys_s("AppleTemperatureUnit", "Celsius")}, {},
         0, 0, 1, "US"},
        {"system_fahrenheit_lower_case", {sys_s("AppleLocale", "de_DE"), sys_s("AppleTemperatureUnit", "fahrenheit")},
         {}, 1, 1, 1, "DE"},
        {"system_24h_beats_locale", {sys_s("AppleLocale", "en_US"), sys_b("AppleICUForce24HourTime", true)}, {}, 1, 1,
         1, "US"},
        {"system_12h_beats_locale", {sys_s("AppleLocale", "de_DE"), sys_b("AppleICUForce24HourTime", false)}, {}, 0, 0,
         1, "DE"},
        {"system_24h_as_string_ignored", {sys_s("AppleLocale", "en_US"), sys_s("AppleICUForce24HourTime", "1")}, {}, 0,
         1, 1, "US"},
        {"own_units_fahrenheit_beats_system_celsius",
         {sys_s("AppleTemperatureUnit", "Celsius"), own_s("Units", "fahrenheit")}, {}, -1, 1, 1, ""},
        {"own_units_celsius_beats_locale", {sys_s("AppleLocale", "en_US"), own_s("Units", "c")}, {}, 0, 0, 1, "US"},
        {"own_units_other_letter_keeps_locale", {sys_s("AppleLocale", "en_US"), own_s("Units", "Kelvin")}, {}, 0, 1, 1,
         "US"},
        {"own_clock_24", {sys_s("AppleLocale", "en_US"), own_s("Clock", "24")}, {}, 1, 1, 1, "US"},
        {"own_clock_12", {sys_s("AppleLocale", "de_DE"), own_s("Clock", "12")}, {}, 0, 0, 1, "DE"},
        {"own_clock_other_keeps_locale", {sys_s("AppleLocale", "de_DE"), own_s("Clock", "x24")}, {}, 1, 0, 1, "DE"},
        {"own_clock_other_keeps_unset", {own_s("Clock", "3")}, {}, -1, -1, 1, ""},
        {"own_weather_off", {own_b("Weather", false)}, {}, -1, -1, 0, ""},
        {"own_weather_on", {own_b("Weather", true)}, {}, -1, -1, 1, ""},
        {"own_weather_as_string_keeps_on", {own_s("Weather", "NO")}, {}, -1, -1, 1, ""},
        {"own_keys_in_system_store_ignored", {sys_s("Units", "F"), sys_b("Weather", false)}, {}, -1, -1, 1, ""},
        {"zh_Hans_CN", {sys_s("AppleLocale", "zh-Hans_CN")}, {}, 1, 0, 1, "CN"},
        {"en_us_lower_case", {sys_s("AppleLocale", "en_us")}, {}, -1, -1, 1, ""},
        {"no_underscore", {sys_s("AppleLocale", "English")}, {}, -1, -1, 1, ""},
        {"underscore_last", {sys_s("AppleLocale", "en_")}, {}, -1, -1, 1, ""},
        {"one_letter_after_underscore", {sys_s("AppleLocale", "en_U")}, {}, -1, -1, 1, ""},
        {"locale_as_boolean", {sys_b("AppleLocale", true)}, {}, -1, -1, 1, ""},
        {"overlong_locale_is_no_value", {sys_s("AppleLocale", LONG_LOCALE.c_str())}, {}, -1, -1, 1, ""},
        {"overlong_units_is_no_value", {sys_s("AppleLocale", "de_DE"), own_s("Units", LONG_UNITS.c_str())}, {}, 1, 0, 1,
         "DE"},
        {"overlong_clock_is_no_value", {sys_s("AppleLocale", "en_US"), own_s("Clock", LONG_CLOCK.c_str())}, {}, 0, 1, 1,
         "US"},
        {"overlong_system_unit_falls_back_to_locale",
         {sys_s("AppleLocale", "de_DE"), sys_s("AppleTemperatureUnit", LONG_UNITS.c_str())}, {}, 1, 0, 1, "DE"},
        {"locale_of_95_bytes_fits", {sys_s("AppleLocale", LOCALE_95.c_str())}, {}, 0, 1, 1, "US"},
        {"locale_of_96_bytes_is_no_value", {sys_s("AppleLocale", LOCALE_96.c_str())}, {}, -1, -1, 1, ""},
        // A key that cannot be made skips its preference, locale fallback included.
        {"unmade_locale_key", {sys_s("AppleLocale", "en_US")}, {}, -1, -1, 1, "", {"AppleLocale"}},
        {"unmade_24h_key_skips_locale_fallback", {sys_s("AppleLocale", "en_US")}, {}, -1, 1, 1, "US",
         {"AppleICUForce24HourTime"}},
        {"unmade_unit_key_skips_locale_fallback", {sys_s("AppleLocale", "de_DE")}, {}, 1, -1, 1, "DE",
         {"AppleTemperatureUnit"}},
        {"unmade_units_key_keeps_locale", {sys_s("AppleLocale", "de_DE"), own_s("Units", "F")}, {}, 1, 0, 1, "DE",
         {"Units"}},
        {"unmade_weather_key_keeps_on", {own_b("Weather", false), own_s("Clock", "24")}, {}, 1, -1, 1, "",
         {"Weather"}},
        {"unmade_domain_skips_own_keys",
         {sys_s("AppleLocale", "de_DE"), own_s("Units", "F"), own_s("Clock", "12"), own_b("Weather", false)}, {}, 1,
         0, 1, "DE", {PL_SAVER_DOMAIN}},
        {"missing_CFRelease_skips_all",
         {sys_s("AppleLocale", "en_US"), own_s("Units", "C"), own_b("Weather", false)}, {"CFRelease"}, -1, -1, 1, ""},
        {"missing_CFBooleanGetValue_skips_all", {sys_s("AppleLocale", "en_US")}, {"CFBooleanGetValue"}, -1, -1, 1, ""},
        {"missing_scope_constant_skips_all", {sys_s("AppleLocale", "en_US")}, {"kCFPreferencesAnyHost"}, -1, -1, 1,
         ""},
    };
}

// Fixture that runs the settings check over every row of load_cases().
class load_table : public ::testing::TestWithParam<load_case> {};

// Builds the preference table, loads the plug-in over it, and checks the settings and the object
// counts the load leaves behind.
TEST_P(load_table, settings) {
    const load_case &c = GetParam();
    plat_pref_clear();
    for (const pref &p : c.prefs) {
        if (p.type == pref::STR)
            plat_pref_set_string(p.domain, p.key, p.s);
        else
            plat_pref_set_bool(p.domain, p.key, p.b);
    }
    // Makes the preference store fail to create strings from these texts, so the load meets a key
    // or domain it cannot make.
    for (const char *t : c.unmade) plat_cf_fail_string(t);
    // The null-release count is cumulative across the process, so only the change during this load
    // is checked.
    const long null_before = plat_get_stats()->null_releases;
    pl_host_settings st = fresh_load(c.missing);
    // The table is emptied right after the load, before any check, so the next case never sees
    // these entries.
    plat_pref_clear();
    EXPECT_EQ(st.clock24, c.clock24);
    EXPECT_EQ(st.fahr, c.fahr);
    EXPECT_EQ(st.weather_on, c.weather_on);
    EXPECT_STREQ(st.locale_cc, c.cc);
    // Every object handed out was released, and nothing null was released.
    EXPECT_EQ(plat_get_stats()->live_cf, 0);
    EXPECT_EQ(plat_get_stats()->null_releases, null_before);
    // Missing preference functions do not stop the class from being built.
    EXPECT_GE(st.off, 0);
    // A final load with every symbol present and an empty table leaves an ordinary class for the
    // tests that follow.
    fresh_load();
}

// Names each instance after its case so gtest output shows which row failed.
INSTANTIATE_TEST_SUITE_P(host, load_table, ::testing::ValuesIn(load_cases()),
                         [](const ::testing::TestParamInfo<load_case> &i) { return std::string(i.param.name); });

// Run-time and graphics functions: the first missing one stops the load
// before any class is built.
class load_stops : public ::testing::TestWithParam<const char *> {};

// For each required run-time or graphics symbol, a load without it must stop with off -1, register
// no class and allocate none.
TEST_P(load_stops, no_class_without) {
    plat_pref_clear();
    plat_pref_set_string(nullptr, "AppleLocale", "de_DE");
    saver();  // the first load of this process is behind us
    // Read after saver() so only allocations made by this fresh load are counted.
    const long classes = plat_get_stats()->classes_allocated;
    pl_host_settings st = fresh_load({GetParam()});
    EXPECT_EQ(st.off, -1);
    // fresh_load forgets the class before loading, so a null lookup here shows the stopped load
    // registered nothing.
    EXPECT_EQ(objc_getClass("PellowynView"), nullptr);
    EXPECT_EQ(plat_get_stats()->classes_allocated, classes);
    // The settings are read before the stop.
    EXPECT_STREQ(st.locale_cc, "DE");
    plat_pref_clear();
    // Restores a complete load so a stopped one does not leak into later tests.
    EXPECT_GE(fresh_load().off, 0);
}

INSTANTIATE_TEST_SUITE_P(
    host, load_stops,
    ::testing::Values("objc_getClass", "sel_registerName", "objc_allocateClassPair", "objc_registerClassPair",
                      "class_addMethod", "class_addIvar", "class_getInstanceVariable", "ivar_getOffset",
                      "objc_msgSend", "objc_msgSendSuper", "CGColorSpaceCreateDeviceRGB", "CGColorSpaceRelease",
                      "CGDataProviderCreateWithData", "CGDataProviderRelease", "CGImageCreate", "CGImageRelease",
                      "CGContextDrawImage", "CGContextSetInterpolationQuality", "CGContextSaveGState",
                      "CGContextRestoreGState", "CGContextSetRGBFillColor", "CGContextFillRect",
                      "CGContextConvertSizeToDeviceSpace"),
    [](const ::testing::TestParamInfo<const char *> &i) { return std::string(i.param); });

// Each preference function and scope constant: without it no preference is
// read, yet the class is built.
class load_without_prefs : public ::testing::TestWithParam<const char *> {};

// Every preference is set away from its default, so any that was still read would show in the
// result; without the named function all four settings must keep their defaults.
TEST_P(load_without_prefs, defaults_kept) {
    plat_pref_clear();
    plat_pref_set_string(nullptr, "AppleLocale", "en_US");
    plat_pref_set_bool(nullptr, "AppleICUForce24HourTime", true);
    plat_pref_set_string(OWN, "Units", "C");
    plat_pref_set_bool(OWN, "Weather", false);
    pl_host_settings st = fresh_load({GetParam()});
    plat_pref_clear();
    EXPECT_EQ(st.clock24, -1);
    EXPECT_EQ(st.fahr, -1);
    EXPECT_EQ(st.weather_on, 1);
    EXPECT_STREQ(st.locale_cc, "");
    // Objects the load created before it found the function missing must still have been released.
    EXPECT_EQ(plat_get_stats()->live_cf, 0);
    EXPECT_GE(st.off, 0);
    fresh_load();
}

INSTANTIATE_TEST_SUITE_P(host, load_without_prefs,
                         ::testing::Values("CFStringCreateWithCString", "CFPreferencesCopyValue",
                                           "CFPreferencesCopyAppValue", "CFStringGetCString", "CFGetTypeID",
                                           "CFStringGetTypeID", "CFBooleanGetTypeID", "CFBooleanGetValue", "CFRelease",
                                           "kCFPreferencesAnyApplication", "kCFPreferencesCurrentUser",
                                           "kCFPreferencesAnyHost"),
                         [](const ::testing::TestParamInfo<const char *> &i) { return std::string(i.param); });

// The state field the load reports must be the class's real instance variable, 8-byte aligned and
// placed after the base class's fields.
TEST(host_load, registers_the_view_class) {
    pl_host_settings st = fresh_load();
    Class cls = objc_getClass("PellowynView");
    ASSERT_NE(cls, nullptr);
    ASSERT_GE(st.off, 0);
    Ivar iv = class_getInstanceVariable(cls, "pl_state");
    ASSERT_NE(iv, nullptr);
    EXPECT_EQ(ivar_getOffset(iv), st.off);
    EXPECT_EQ(st.off % 8, 0);
    // After the base classes' fields.
    EXPECT_NE(class_getInstanceVariable(cls, "_animationTimeInterval"), nullptr);
    EXPECT_GT(st.off, ivar_getOffset(class_getInstanceVariable(cls, "_animationTimeInterval")));

    // The settings sheet is absent.
    id v = make_view(320, 200, true);
    ASSERT_NE(v, nullptr);
    // objc_msgSend is called through a function pointer cast to the method's return type, as each
    // typed call through the run-time requires.
    EXPECT_FALSE(reinterpret_cast<pl_msg_bool>(objc_msgSend)(v, sel_registerName("hasConfigureSheet")));
    EXPECT_EQ(reinterpret_cast<pl_msg_id>(objc_msgSend)(v, sel_registerName("configureSheet")), nullptr);
    plat_release_view(v);
}

// A second library that finds PellowynView already registered must report off -1 and allocate no
// class, whether it is a separate copy or this one loaded again.
TEST(host_load, a_second_load_with_the_class_registered_builds_nothing) {
    ASSERT_GE(fresh_load().off, 0);
    Class first = objc_getClass("PellowynView");
    const long classes = plat_get_stats()->classes_allocated;

    // A fresh copy of the library, loaded beside the first.
    std::string dir = temp_dir("copy");
    ASSERT_FALSE(dir.empty());
    std::string copy = dir + "/pellowyn-copy.so";
    {
        // A byte-for-byte copy under another path makes dlopen load a separate library with its
        // own statics; opening the same path again would return the handle already open.
        std::ifstream in(PL_TEST_SAVER_PATH, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
    }
    void *h = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    auto settings = reinterpret_cast<pl_host_test_settings_fn>(dlsym(h, "pl_host_test_settings"));
    ASSERT_NE(settings, nullptr);
    pl_host_settings st{};
    settings(&st);
    EXPECT_EQ(st.off, -1);
    EXPECT_EQ(plat_get_stats()->classes_allocated, classes);
    EXPECT_EQ(objc_getClass("PellowynView"), first);
    // The files can go once the copy is loaded; the library stays mapped until it is closed.
    std::remove(copy.c_str());
    std::remove(dir.c_str());

    // The same in this copy: a load that finds the class does nothing.
    saver().reload(nullptr);
    pl_host_settings again{};
    saver().settings(&again);
    EXPECT_EQ(again.off, -1);
    EXPECT_EQ(plat_get_stats()->classes_allocated, classes);

    // Views of a copy without its own class do nothing at all.
    reset_recorder();
    device d(320, 200, 1);
    // The view is made from the first class while the loaded copy found that class already present
    // and reported no state offset; animating and drawing must then create no world, start no
    // weather and ask for no redisplay.
    id v = plat_init_view(plat_alloc(first), CGRect{{0, 0}, {320, 200}}, false);
    ASSERT_NE(v, nullptr);
    plat_view_animate(v);
    draw(v, d);
    EXPECT_EQ(saver().rec->creates, 0);
    EXPECT_EQ(saver().rec->wx_starts, 0);
    EXPECT_FALSE(plat_view_needs_display(v));
    plat_release_view(v);
    // Leaves an ordinary loaded class behind for later tests.
    EXPECT_GE(fresh_load().off, 0);
}

}  // namespace
