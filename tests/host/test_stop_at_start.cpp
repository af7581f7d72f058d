// The pellowyn program stopped while it starts, the way XScreenSaver stops
// a hack when the mouse moves just as it started: SIGTERM, then the hack's
// window destroyed. Held at each named start-up step (the test build's
// hold), the program gets the stop, loses its window, or both, and then
// goes on. A stop is a stop at every step: status 0 and nothing said, even
// with the window gone. A window gone without a stop is what it was before:
// an error when the program had not yet found it, a quiet end after.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "x_program.h"

#if defined(PL_HOST_PROGRAM) && defined(PL_HOST_SEAMS_PROGRAM)

namespace {

enum start_way {
    BY_ID,   // --window-id W, W made by its owner
    BY_XSS,  // --root with XSCREENSAVER_WINDOW=W, as XScreenSaver starts a hack
    OWN,     // --window: the program's own window, destroyed by another client
};

struct start_case {
    const char *name;
    const char *step;  // the start-up step the program is held at
    bool stop;         // a SIGTERM sent there
    bool destroy;      // then the window destroyed there
    start_way way;
    int status;           // the program's exit status
    bool no_such_window;  // with its one line, else nothing on standard error
};

void PrintTo(const start_case &c, std::ostream *os) { *os << c.name; }

class stop_at_start : public x_program, public ::testing::WithParamInterface<start_case> {};

TEST_P(stop_at_start, ends_as_the_step_and_the_stop_say) {
    const start_case &c = GetParam();
    Window given = 0;
    char id[32] = "";
    std::vector<std::string> args;
    std::vector<std::string> env;
    if (c.way == OWN) {
        args = {"--window", "--size", "320x180"};
    } else {
        given = given_window(320, 180);
        ASSERT_NE(given, 0u);
        std::snprintf(id, sizeof id, "0x%lx", (unsigned long)given);
        if (c.way == BY_ID)
            args = {"--window-id", id};
        else
            args = {"--root"};
        if (c.way == BY_XSS) env.push_back(std::string("XSCREENSAVER_WINDOW=") + id);
    }
    program_launch l = launch(args, PL_HOST_SEAMS_PROGRAM);
    l.env.insert(l.env.end(), env.begin(), env.end());
    l.hold_at = c.step;
    start(l);
    ASSERT_EQ(prog.wait_hold(15), c.step) << "the program did not reach its step; it said: " << prog.err_text();

    if (c.stop) {
        ASSERT_EQ(kill(prog.pid, SIGTERM), 0);
    }
    if (c.destroy) {
        if (c.way == OWN) {
            const Window own = (Window)x11_window_named(dpy, "Pellowyn");
            ASSERT_NE(own, 0u);
            XDestroyWindow(dpy, own);
            XSync(dpy, False);
        } else {
            XDestroyWindow(owner, given);
            XSync(owner, False);
        }
    }
    prog.release();

    EXPECT_EQ(prog.wait_exit(10), c.status);
    const std::string err = prog.err_text();
    if (c.no_such_window)
        EXPECT_EQ(err, std::string("pellowyn: no such window ") + id + "\n");
    else
        EXPECT_EQ(err, "");
}

INSTANTIATE_TEST_SUITE_P(
    host, stop_at_start,
    ::testing::Values(
        // The stop, then the window destroyed, at each step.
        start_case{"stopped_and_window_gone_before_the_plugin", "plugin", true, true, BY_ID, 0, false},
        start_case{"stopped_and_window_gone_as_the_plugin_loads", "plugin-load", true, true, BY_ID, 0, false},
        start_case{"stopped_and_window_gone_before_the_display", "display", true, true, BY_ID, 0, false},
        start_case{"stopped_and_window_gone_before_it_is_looked_at", "window", true, true, BY_ID, 0, false},
        start_case{"stopped_and_xscreensaver_window_gone_before_it_is_looked_at", "window", true, true, BY_XSS, 0,
                   false},
        start_case{"stopped_and_window_gone_once_seen", "window-seen", true, true, BY_ID, 0, false},
        start_case{"stopped_and_xscreensaver_window_gone_once_seen", "window-seen", true, true, BY_XSS, 0, false},
        start_case{"stopped_and_window_gone_before_its_image", "image", true, true, BY_ID, 0, false},
        start_case{"stopped_and_window_gone_before_the_first_frame", "first-frame", true, true, BY_ID, 0, false},
        start_case{"stopped_and_own_window_gone_before_its_image", "image", true, true, OWN, 0, false},
        // The stop alone.
        start_case{"stopped_before_the_window_is_looked_at", "window", true, false, BY_ID, 0, false},
        start_case{"stopped_before_the_first_frame", "first-frame", true, false, BY_XSS, 0, false},
        // The window gone alone: not yet found is no such window; found,
        // it went away under the program.
        start_case{"window_gone_before_it_is_looked_at", "window", false, true, BY_ID, 1, true},
        start_case{"xscreensaver_window_gone_before_it_is_looked_at", "window", false, true, BY_XSS, 1, true},
        start_case{"window_gone_once_seen", "window-seen", false, true, BY_ID, 0, false},
        start_case{"window_gone_before_its_image", "image", false, true, BY_ID, 0, false},
        start_case{"window_gone_before_the_first_frame", "first-frame", false, true, BY_XSS, 0, false},
        start_case{"own_window_gone_before_its_image", "image", false, true, OWN, 0, false}),
    [](const ::testing::TestParamInfo<start_case> &i) { return std::string(i.param.name); });

using stop_at_start_fixed = x_program;

// A window that never existed, with no stop, is still an error: status 1
// and the id the program looked for. The installed program, without a hold.
TEST_F(stop_at_start_fixed, window_that_never_existed_is_an_error) {
    // Resources of client 255, which this private server never had.
    const char *never = "0x1fffff00";
    for (const bool by_env : {false, true}) {
        program_launch l = launch(by_env ? std::vector<std::string>{"--root"}
                                         : std::vector<std::string>{"--window-id", never});
        if (by_env) l.env.push_back(std::string("XSCREENSAVER_WINDOW=") + never);
        start(l);
        EXPECT_EQ(prog.wait_exit(10), 1) << (by_env ? "XSCREENSAVER_WINDOW" : "--window-id");
        EXPECT_EQ(prog.err_text(), std::string("pellowyn: no such window ") + never + "\n");
    }
}

// A stop that comes before the plug-in is looked for ends the program
// there: a plug-in that is not there is never looked at.
TEST_F(stop_at_start_fixed, stop_before_the_plugin_skips_it) {
    const Window given = given_window(320, 180);
    ASSERT_NE(given, 0u);
    program_launch l = launch({"--window-id", std::to_string(given)}, PL_HOST_SEAMS_PROGRAM);
    l.args[1] = dir + "/no-such-plugin.so";  // --plugin's value
    l.hold_at = "plugin";
    start(l);
    ASSERT_EQ(prog.wait_hold(15), "plugin");
    ASSERT_EQ(kill(prog.pid, SIGTERM), 0);
    prog.release();
    EXPECT_EQ(prog.wait_exit(10), 0);
    EXPECT_EQ(prog.err_text(), "");
}

// Headless, a stop that comes once the plug-in is loaded ends the program
// before it makes its output directory: a directory it could not make is
// not reported. Without the stop it is.
TEST(stop_at_start_headless, stop_before_the_output_is_quiet) {
    const std::string dir = temp_dir("headless_stop");
    ASSERT_FALSE(dir.empty());
    for (const bool stop : {true, false}) {
        program_launch l;
        l.program = PL_HOST_SEAMS_PROGRAM;
        l.args = {"--plugin", PL_SAVER_PATH, "--weather", "off", "--headless", "--size", "64x64", "--seconds", "1",
                  "--out", dir + "/no/such/parent"};
        l.hold_at = "headless";
        program_run prog;
        ASSERT_TRUE(prog.start(l, dir + "/err.txt"));
        ASSERT_EQ(prog.wait_hold(15), "headless") << prog.err_text();
        if (stop) {
            ASSERT_EQ(kill(prog.pid, SIGTERM), 0);
        }
        prog.release();
        EXPECT_EQ(prog.wait_exit(10), stop ? 0 : 1) << (stop ? "stopped" : "not stopped");
        const std::string err = prog.err_text();
        if (stop)
            EXPECT_EQ(err, "");
        else
            EXPECT_EQ(err.rfind("pellowyn: cannot make " + dir + "/no/such/parent", 0), 0u) << err;
    }
    run("rm -rf '" + dir + "'");
}

}  // namespace

#endif
