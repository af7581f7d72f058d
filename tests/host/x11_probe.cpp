// A small X11 client for the host tests (kept apart from GoogleTest, whose
// names clash with Xlib's macros).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

#include "host_test_util.h"

// Looks only at the root's direct children and returns the first whose name matches exactly, or 0
// when none does or the tree query fails; each fetched title and the child list are freed.
unsigned long x11_window_named(Display *dpy, const char *name) {
    Window root = DefaultRootWindow(dpy), parent, *kids = nullptr, found = 0;
    unsigned n = 0;
    if (XQueryTree(dpy, root, &root, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n && !found; i++) {
            char *title = nullptr;
            if (XFetchName(dpy, kids[i], &title) && title) {
                if (std::strcmp(title, name) == 0) found = kids[i];
                XFree(title);
            }
        }
        if (kids) XFree(kids);
    }
    return found;
}

// Uses a connection of its own and returns -1 when the display will not open or no window has the
// name; XSync makes the server carry out the resize before the connection closes.
int resize_x11_window(const char *display, const char *name, int w, int h) {
    Display *dpy = XOpenDisplay(display);
    if (!dpy) return -1;
    const Window found = x11_window_named(dpy, name);
    if (found) {
        XResizeWindow(dpy, found, (unsigned)w, (unsigned)h);
        XSync(dpy, False);
    }
    XCloseDisplay(dpy);
    return found ? 0 : -1;
}
