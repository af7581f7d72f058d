/*
 * Runs the program under test on a private Xvfb. SetUp calls start_server, which makes a temporary
 * directory, starts the server and opens dpy. launch builds the command line and environment,
 * start runs it with standard error kept in that directory, and wait_shown polls until its picture
 * appears. given_window creates windows through owner, a second connection opened on first use.
 * TearDown ends the program, closes both connections, stops the server and removes the directory.
 */
#include "x_program.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xutil.h>

#include <chrono>
#include <thread>

#ifdef PL_HOST_PROGRAM

void x_program::start_server(const std::vector<std::string> &extra) {
    dir = temp_dir("xprog");
    ASSERT_FALSE(dir.empty());
    std::vector<std::string> args = {"-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset"};
    args.insert(args.end(), extra.begin(), extra.end());
    server = start_private_xvfb(args, &display);
    // GTEST_SKIP returns from this helper only, with the test marked skipped.
    if (server < 0) GTEST_SKIP() << "could not start Xvfb";
    dpy = XOpenDisplay(display.c_str());
    if (!dpy) GTEST_SKIP() << "cannot open " << display;
}

void x_program::TearDown() {
    prog.wait_exit(0);  // kills it when still running
    if (owner) XCloseDisplay(owner);
    if (dpy) XCloseDisplay(dpy);
    // Cleared so that a later call closes nothing twice.
    owner = dpy = nullptr;
    // server stays -1 when Xvfb never started.
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    if (!dir.empty()) run("rm -rf '" + dir + "'");
}

Window x_program::given_window(int w, int h) {
    if (!owner) owner = XOpenDisplay(display.c_str());
    if (!owner) return 0;
    const int sc = DefaultScreen(owner);
    const Window win = XCreateSimpleWindow(owner, RootWindow(owner, sc), 0, 0, (unsigned)w, (unsigned)h, 0,
                                           BlackPixel(owner, sc), BlackPixel(owner, sc));
    XMapRaised(owner, win);
    XSync(owner, False);
    return win;
}

program_launch x_program::launch(const std::vector<std::string> &args, const char *program) {
    program_launch l;
    l.program = program;
    l.args = {"--plugin", PL_SAVER_PATH, "--weather", "off", "--seconds", "30"};
    l.args.insert(l.args.end(), args.begin(), args.end());
    l.env = {"DISPLAY=" + display};
    return l;
}

void x_program::start(const program_launch &l) { ASSERT_TRUE(prog.start(l, dir + "/err.txt")); }

bool x_program::shown(Window win) {
    XWindowAttributes wa;
    if (!XGetWindowAttributes(dpy, win, &wa) || wa.map_state != IsViewable) return false;
    // The owner selects no events, so ExposureMask here means another client, the program, is
    // listening.
    if (!(wa.all_event_masks & ExposureMask)) return false;
    XImage *img = XGetImage(dpy, win, 0, 0, 64, 64, AllPlanes, ZPixmap);
    if (!img) return false;
    bool lit = false;
    for (int y = 0; y < 64 && !lit; y++)
        for (int x = 0; x < 64 && !lit; x++) lit = (XGetPixel(img, x, y) & 0xFFFFFFu) != 0;
    XDestroyImage(img);
    return lit;
}

Window x_program::wait_shown(Window win) {
    const auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(15)) {
        // With win 0 the program's window is looked up again on each pass, since it may not exist
        // yet.
        const Window w = win ? win : (Window)x11_window_named(dpy, "Pellowyn");
        if (w && shown(w)) {
            // A few more frames, so that the program is deep in its loop.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return w;
        }
        if (prog.pid > 0 && waitpid(prog.pid, nullptr, WNOHANG) == prog.pid) {
            // The child is reaped here, so pid -1 records that it has already ended.
            prog.pid = -1;
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return 0;
}

#endif  // PL_HOST_PROGRAM
