// Writes the requests Xlib holds to the server without reading from it.
// Its own file: Xlib's internal header cannot share a unit with the
// platform's headers.
#include <X11/Xlibint.h>

void pl_x_send(Display *dpy) {
    LockDisplay(dpy);
    _XSend(dpy, nullptr, 0);
    UnlockDisplay(dpy);
}
