// Window ids given to the pellowyn program, with --window-id or in
// XSCREENSAVER_WINDOW: non-zero, within the X protocol's 29 bits, in
// decimal (without a leading 0) or in 0x hex. Anything else is refused
// with status 2 and a line that names the value, never cut or wrapped into
// another window's id; a good id names exactly the window it says.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "x_program.h"

#ifdef PL_HOST_PROGRAM

namespace {

// Runs the program without a display (an id it took would end in "cannot
// open the display", status 1); its status and standard error.
int run_without_display(const std::vector<std::string> &args, const char *xs_window, std::string *err) {
    const std::string dir = temp_dir("wid");
    program_launch l;
    l.program = PL_HOST_PROGRAM;
    l.args = {"--plugin", PL_SAVER_PATH, "--weather", "off"};
    l.args.insert(l.args.end(), args.begin(), args.end());
    l.env = {"DISPLAY="};
    if (xs_window) l.env.push_back(std::string("XSCREENSAVER_WINDOW=") + xs_window);
    program_run prog;
    if (!prog.start(l, dir + "/err.txt")) return -2;
    const int st = prog.wait_exit(20);
    *err = prog.err_text();
    run("rm -rf '" + dir + "'");
    return st;
}

// Zero; signs and spaces; more than 29 bits, however written (0x10000050d
// would be cut to the root window 0x50d, -1 and 99999999999999999999 would
// wrap to 0xffffffffffffffff); trailing characters; an empty hex; and a
// leading 0 (octal to strtoul, decimal to a reader: refused).
const char *const REFUSED[] = {"0",          "00",         "0x0",          "-1",
                               "+17",        " 17",        "17 ",          "0x10000050d",
                               "0x20000000", "536870912",  "99999999999999999999", "18446744073709551615",
                               "12abc",      "0x",         "0xg1",         "1e3",
                               "017",        "0017"};

TEST(host_window_id, bad_ids_are_refused_and_named) {
    for (const char *v : REFUSED) {
        std::string err;
        EXPECT_EQ(run_without_display({"--window-id", v}, nullptr, &err), 2) << "--window-id " << v << ": " << err;
        EXPECT_EQ(err.rfind("pellowyn: --window-id needs a window id", 0), 0u) << v << ": " << err;
        EXPECT_NE(err.find(std::string(": ") + v + " (see --help)\n"), std::string::npos) << v << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << v << ": " << err;

        // XSCREENSAVER_WINDOW, where it is used: with --root, and with no
        // output given.
        for (const std::vector<std::string> &out : {std::vector<std::string>{"--root"}, std::vector<std::string>{}}) {
            const std::string how = out.empty() ? "no output" : out[0];
            EXPECT_EQ(run_without_display(out, v, &err), 2) << "XSCREENSAVER_WINDOW=" << v << ", " << how << ": " << err;
            EXPECT_EQ(err.rfind("pellowyn: XSCREENSAVER_WINDOW needs a window id", 0), 0u) << v << ": " << err;
            EXPECT_NE(err.find(std::string(": ") + v + " (see --help)\n"), std::string::npos) << v << ": " << err;
        }
    }
    std::string err;
    EXPECT_EQ(run_without_display({"--window-id", ""}, nullptr, &err), 2) << err;
    EXPECT_EQ(run_without_display({"--window-id"}, nullptr, &err), 2) << err;
}

// Where XSCREENSAVER_WINDOW is not used (an output of its own given), its
// value is not looked at: an empty one is as if unset, too.
TEST(host_window_id, unused_xscreensaver_window_is_not_looked_at) {
    std::string err;
    EXPECT_EQ(run_without_display({"--window"}, "12abc", &err), 1) << err;
    EXPECT_EQ(err.rfind("pellowyn: cannot open the display", 0), 0u) << err;
    EXPECT_EQ(run_without_display({"--root"}, "", &err), 1) << err;
    EXPECT_EQ(err.rfind("pellowyn: cannot open the display", 0), 0u) << err;
    const std::string dir = temp_dir("wid_headless");
    EXPECT_EQ(run_without_display({"--headless", "--size", "64x64", "--seconds", "0.1", "--every", "1000", "--out",
                                   dir + "/frames"},
                                  "0x10000050d", &err),
              0)
        << err;
    run("rm -rf '" + dir + "'");
}

using host_window_id_x = x_program;

// Every form of a good id names the window itself: the program draws in it.
TEST_F(host_window_id_x, good_ids_name_their_window) {
    const Window given = given_window(320, 180);
    ASSERT_NE(given, 0u);
    char dec[32], hex[32], upper[32], zeros[40];
    std::snprintf(dec, sizeof dec, "%lu", (unsigned long)given);
    std::snprintf(hex, sizeof hex, "0x%lx", (unsigned long)given);
    std::snprintf(upper, sizeof upper, "0X%lX", (unsigned long)given);
    std::snprintf(zeros, sizeof zeros, "0x0000%lx", (unsigned long)given);
    struct form {
        const char *value;
        bool by_env;
    };
    for (const form f : {form{dec, false}, form{hex, false}, form{upper, false}, form{zeros, false}, form{dec, true},
                         form{upper, true}}) {
        program_launch l = launch(f.by_env ? std::vector<std::string>{"--root"}
                                           : std::vector<std::string>{"--window-id", f.value});
        if (f.by_env) l.env.push_back(std::string("XSCREENSAVER_WINDOW=") + f.value);
        start(l);
        EXPECT_EQ(wait_shown(given), given) << f.value << (f.by_env ? " in XSCREENSAVER_WINDOW" : "") << ": "
                                            << prog.err_text();
        kill(prog.pid, SIGTERM);
        EXPECT_EQ(prog.wait_exit(10), 0) << f.value;
        EXPECT_EQ(prog.err_text(), "") << f.value;
    }
}

// The largest id, written either way, is taken and looked for.
TEST_F(host_window_id_x, largest_id_is_looked_for) {
    for (const char *v : {"0x1fffffff", "536870911", "0X1FFFFFFF"}) {
        start(launch({"--window-id", v}));
        EXPECT_EQ(prog.wait_exit(10), 1) << v;
        EXPECT_EQ(prog.err_text(), "pellowyn: no such window 0x1fffffff\n") << v;
    }
}

}  // namespace

#endif  // PL_HOST_PROGRAM
