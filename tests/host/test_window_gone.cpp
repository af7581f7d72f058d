// The pellowyn program when its window goes away under it: destroyed by
// another client, by its owner, with its owner's connection, or with the
// whole server. Each time it stops as on SIGTERM: status 0 and nothing on
// standard error (no X error report, no exit from inside Xlib).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "x_program.h"

#ifdef PL_HOST_PROGRAM

namespace {

enum gone_how {
    OWN_DESTROYED,       // another client destroys the program's own window
    GIVEN_DESTROYED,     // the owner of a --window-id window destroys it
    GIVEN_OWNER_EXITS,   // the owner's connection closes, and the server destroys its window
    XSS_DESTROYED,       // the same through XSCREENSAVER_WINDOW, as XScreenSaver stops a hack
    SERVER_ENDS,         // the X server itself goes away
};

struct gone_case {
    const char *name;
    gone_how how;
    const char *render;  // Xvfb's "+extension" or "-extension" for RENDER
    bool shm;
};

void PrintTo(const gone_case &c, std::ostream *os) { *os << c.name; }

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

class window_gone : public x_program, public ::testing::WithParamInterface<gone_case> {
protected:
    void SetUp() override { start_server({GetParam().render, "RENDER"}); }

    void start(std::vector<std::string> args, const char *xs_window) {
        if (!GetParam().shm) args.push_back("--no-shm");
        program_launch l = launch(args);
        if (xs_window) l.env.push_back(std::string("XSCREENSAVER_WINDOW=") + xs_window);
        x_program::start(l);
    }
};

TEST_P(window_gone, program_stops_with_status_0_and_says_nothing) {
    const gone_case &c = GetParam();
    Window given = 0;
    if (c.how == GIVEN_DESTROYED || c.how == GIVEN_OWNER_EXITS || c.how == XSS_DESTROYED) {
        given = given_window(400, 300);
        ASSERT_NE(given, 0u);
    }
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", (unsigned long)given);
    if (c.how == OWN_DESTROYED || c.how == SERVER_ENDS)
        start({"--window", "--size", "400x300"}, nullptr);
    else if (c.how == XSS_DESTROYED)
        start({"--root"}, id);
    else
        start({"--window-id", id}, nullptr);
    const Window win = wait_shown(given);
    ASSERT_NE(win, 0u) << "the program showed nothing; it said: " << prog.err_text();

    const auto t0 = std::chrono::steady_clock::now();
    switch (c.how) {
        case OWN_DESTROYED:
            XDestroyWindow(dpy, win);
            XSync(dpy, False);
            break;
        case GIVEN_DESTROYED:
        case XSS_DESTROYED:
            XDestroyWindow(owner, given);
            XSync(owner, False);
            break;
        case GIVEN_OWNER_EXITS:
            XCloseDisplay(owner);
            owner = nullptr;
            break;
        case SERVER_ENDS:
            XCloseDisplay(dpy);
            dpy = nullptr;
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
            server = -1;
            break;
    }
    EXPECT_EQ(prog.wait_exit(10), 0);
    // It stops at its next frame, not at the end of its --seconds.
    EXPECT_LT(seconds_since(t0), 5.0);
    EXPECT_EQ(prog.err_text(), "");
}

INSTANTIATE_TEST_SUITE_P(
    host, window_gone,
    ::testing::Values(gone_case{"own_window_destroyed", OWN_DESTROYED, "+extension", true},
                      gone_case{"own_window_destroyed_plain_puts", OWN_DESTROYED, "+extension", false},
                      gone_case{"own_window_destroyed_without_render", OWN_DESTROYED, "-extension", true},
                      gone_case{"given_window_destroyed_by_its_owner", GIVEN_DESTROYED, "+extension", true},
                      gone_case{"given_window_owner_exits", GIVEN_OWNER_EXITS, "+extension", true},
                      gone_case{"xscreensaver_window_destroyed", XSS_DESTROYED, "+extension", true},
                      gone_case{"server_ends", SERVER_ENDS, "+extension", true}),
    [](const ::testing::TestParamInfo<gone_case> &i) { return std::string(i.param.name); });

}  // namespace

#endif  // PL_HOST_PROGRAM
