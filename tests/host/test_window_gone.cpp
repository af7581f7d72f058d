// The pellowyn program when its window goes away under it: destroyed by
// another client, by its owner, with its owner's connection, or with the
// whole server. Each time it stops as on SIGTERM: status 0 and nothing on
// standard error (no X error report, no exit from inside Xlib).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "host_test_util.h"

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

class window_gone : public ::testing::TestWithParam<gone_case> {
protected:
    pid_t server = -1, prog = -1;
    std::string display, dir;
    Display *dpy = nullptr;    // the other client: looks, and destroys
    Display *owner = nullptr;  // the owner of a given window

    void SetUp() override {
        dir = temp_dir("gone");
        ASSERT_FALSE(dir.empty());
        server = start_private_xvfb({"-screen", "0", "640x480x24", GetParam().render, "RENDER", "-nolisten", "tcp",
                                     "-noreset"},
                                    &display);
        if (server < 0) GTEST_SKIP() << "could not start Xvfb";
        dpy = XOpenDisplay(display.c_str());
        if (!dpy) GTEST_SKIP() << "cannot open " << display;
    }

    void TearDown() override {
        if (prog > 0) {
            kill(prog, SIGKILL);
            waitpid(prog, nullptr, 0);
        }
        if (owner) XCloseDisplay(owner);
        if (dpy) XCloseDisplay(dpy);
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
        if (!dir.empty()) run("rm -rf '" + dir + "'");
    }

    void start(std::vector<std::string> args, const char *xs_window) {
        std::vector<std::string> all = {PL_HOST_PROGRAM, "--plugin", PL_SAVER_PATH, "--weather", "off", "--seconds",
                                        "30"};
        if (!GetParam().shm) all.push_back("--no-shm");
        all.insert(all.end(), args.begin(), args.end());
        const std::string err = dir + "/err.txt";
        prog = fork();
        if (prog == 0) {
            setenv("DISPLAY", display.c_str(), 1);
            if (xs_window) setenv("XSCREENSAVER_WINDOW", xs_window, 1);
            std::vector<char *> argv;
            for (std::string &a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            int null = open("/dev/null", O_WRONLY);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (null >= 0) dup2(null, 1);
            if (e >= 0) dup2(e, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }

    // The top-level window named "Pellowyn", or 0.
    Window own_window() { return x11_window_named(dpy, "Pellowyn"); }

    // Whether the program shows a picture in the window: it watches the
    // window's exposures, and the window's top left is no longer black.
    bool shown(Window win) {
        XWindowAttributes wa;
        if (!XGetWindowAttributes(dpy, win, &wa) || wa.map_state != IsViewable) return false;
        if (!(wa.all_event_masks & ExposureMask)) return false;
        XImage *img = XGetImage(dpy, win, 0, 0, 64, 64, AllPlanes, ZPixmap);
        if (!img) return false;
        bool lit = false;
        for (int y = 0; y < 64 && !lit; y++)
            for (int x = 0; x < 64 && !lit; x++) lit = (XGetPixel(img, x, y) & 0xFFFFFFu) != 0;
        XDestroyImage(img);
        return lit;
    }

    // Waits up to 15 s (a loaded machine starts slowly) until the program
    // shows its picture in the window (0: its own window, found by name);
    // the window, or 0.
    Window wait_shown(Window win) {
        const auto t0 = std::chrono::steady_clock::now();
        while (seconds_since(t0) < 15) {
            Window w = win ? win : own_window();
            if (w && shown(w)) {
                // A few more frames, so that the program is deep in its loop.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                return w;
            }
            int st = 0;
            if (waitpid(prog, &st, WNOHANG) == prog) {
                prog = -1;
                return 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return 0;
    }

    // The program's exit status within timeout_s, or -1 (then it is killed).
    int wait_exit(double timeout_s) {
        const auto t0 = std::chrono::steady_clock::now();
        int st = 0;
        while (seconds_since(t0) < timeout_s) {
            if (waitpid(prog, &st, WNOHANG) == prog) {
                prog = -1;
                return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    std::string err_text() {
        std::ifstream f(dir + "/err.txt");
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
};

TEST_P(window_gone, program_stops_with_status_0_and_says_nothing) {
    const gone_case &c = GetParam();
    Window given = 0;
    if (c.how == GIVEN_DESTROYED || c.how == GIVEN_OWNER_EXITS || c.how == XSS_DESTROYED) {
        owner = XOpenDisplay(display.c_str());
        ASSERT_NE(owner, nullptr);
        const int sc = DefaultScreen(owner);
        given = XCreateSimpleWindow(owner, RootWindow(owner, sc), 0, 0, 400, 300, 0, BlackPixel(owner, sc),
                                    BlackPixel(owner, sc));
        XMapRaised(owner, given);
        XSync(owner, False);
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
    ASSERT_NE(win, 0u) << "the program showed nothing; it said: " << err_text();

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
    EXPECT_EQ(wait_exit(10), 0);
    // It stops at its next frame, not at the end of its --seconds.
    EXPECT_LT(seconds_since(t0), 5.0);
    EXPECT_EQ(err_text(), "");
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
