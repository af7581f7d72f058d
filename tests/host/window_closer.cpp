// pl_window_closer: takes a window away from under a running pellowyn, the
// way XScreenSaver, a window's owner or a user does; for scripts/stopstart.
//
//   pl_window_closer own NAME MS
//       waits for the top-level window NAME to be shown, waits MS ms more,
//       and destroys it (another client closing the program's own window)
//   pl_window_closer given MS [destroy|exit]
//       makes a window, writes its id on standard output, waits until
//       another client watches it (the program drawing into it), waits MS
//       ms more, and destroys it (destroy, the default) or just ends, so
//       that the server destroys it with the connection (exit)
//   pl_window_closer stop US PROGRAM
//       makes a window, writes its id on standard output, reads a process
//       id on standard input, waits until that process runs PROGRAM (a
//       signal that came before the exec would find the shell's handlers),
//       waits US microseconds more, then sends it SIGTERM and destroys the
//       window at once, as XScreenSaver stops a hack when the mouse moves
//       just as it started
//
// Status 0 when the window was taken away, 1 when it was never shown or
// watched within 10 s (stop: no process id came, or it did not run PROGRAM
// within 10 s), 2 for bad arguments.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <limits.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void sleep_us(long us) {
    timespec ts{us / 1000000, (us % 1000000) * 1000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void sleep_ms(long ms) { sleep_us(ms * 1000); }

// Makes and shows a window, and writes its id on standard output.
Window make_window(Display *dpy) {
    const int sc = DefaultScreen(dpy);
    const Window win = XCreateSimpleWindow(dpy, RootWindow(dpy, sc), 0, 0, 320, 180, 0, BlackPixel(dpy, sc),
                                           BlackPixel(dpy, sc));
    XMapRaised(dpy, win);
    XSync(dpy, False);
    std::printf("0x%lx\n", (unsigned long)win);
    std::fflush(stdout);
    return win;
}

// The viewable top-level window named name, or 0.
Window find_shown(Display *dpy, const char *name) {
    Window root = DefaultRootWindow(dpy), parent, *kids = nullptr, found = 0;
    unsigned n = 0;
    if (!XQueryTree(dpy, root, &root, &parent, &kids, &n)) return 0;
    for (unsigned i = 0; i < n && !found; i++) {
        char *title = nullptr;
        if (XFetchName(dpy, kids[i], &title) && title) {
            XWindowAttributes wa;
            if (std::strcmp(title, name) == 0 && XGetWindowAttributes(dpy, kids[i], &wa) &&
                wa.map_state == IsViewable)
                found = kids[i];
            XFree(title);
        }
    }
    if (kids) XFree(kids);
    return found;
}

// Whether a client watches the window's exposures (this one does not).
bool watched(Display *dpy, Window win) {
    XWindowAttributes wa;
    return XGetWindowAttributes(dpy, win, &wa) && (wa.all_event_masks & ExposureMask);
}

}  // namespace

int main(int argc, char **argv) {
    const bool own = argc == 4 && std::strcmp(argv[1], "own") == 0;
    const bool given = (argc == 3 || argc == 4) && std::strcmp(argv[1], "given") == 0;
    const bool stop = argc == 4 && std::strcmp(argv[1], "stop") == 0;
    if (!own && !given && !stop) {
        std::fprintf(stderr, "usage: pl_window_closer own NAME MS | given MS [destroy|exit] | stop US PROGRAM\n");
        return 2;
    }
    const long delay = std::strtol(own ? argv[3] : argv[2], nullptr, 10);  // ms, or us for stop
    const bool just_exit = given && argc == 4 && std::strcmp(argv[3], "exit") == 0;
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "pl_window_closer: cannot open the display\n");
        return 1;
    }
    Window win = 0;
    if (given || stop) win = make_window(dpy);
    if (stop) {
        long pid = 0;
        char program[PATH_MAX];
        if (std::scanf("%ld", &pid) != 1 || pid <= 0 || !realpath(argv[3], program)) {
            std::fprintf(stderr, "pl_window_closer: no process id on standard input, or no program %s\n", argv[3]);
            XCloseDisplay(dpy);
            return 1;
        }
        const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
        bool running = false;
        for (int i = 0; i < 100000 && !running; i++) {
            char now[PATH_MAX];
            const ssize_t n = readlink(exe.c_str(), now, sizeof now - 1);
            if (n > 0) now[n] = 0;
            running = n > 0 && std::strcmp(now, program) == 0;
            if (!running) sleep_us(100);
        }
        if (!running) {
            std::fprintf(stderr, "pl_window_closer: process %ld did not run %s within 10 s\n", pid, program);
            XCloseDisplay(dpy);
            return 1;
        }
        sleep_us(delay);
        kill((pid_t)pid, SIGTERM);
        XDestroyWindow(dpy, win);
        XCloseDisplay(dpy);
        return 0;
    }
    bool ready = false;
    for (int i = 0; i < 1000 && !ready; i++) {
        if (own) {
            win = find_shown(dpy, argv[2]);
            ready = win != 0;
        } else {
            ready = watched(dpy, win);
        }
        if (!ready) sleep_ms(10);
    }
    if (!ready) {
        std::fprintf(stderr, "pl_window_closer: the window was not %s within 10 s\n", own ? "shown" : "used");
        XCloseDisplay(dpy);
        return 1;
    }
    sleep_ms(delay);
    if (!just_exit) XDestroyWindow(dpy, win);
    XCloseDisplay(dpy);
    return 0;
}
