// The fixture of the host tests that run the pellowyn program on a private
// Xvfb: the server, a client that looks at the windows and destroys them,
// the owner of the windows handed to the program, the program itself, and
// waits for its picture and its end.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "host_test_util.h"

#ifdef PL_HOST_PROGRAM

class x_program : public ::testing::Test {
protected:
    pid_t server = -1;
    std::string display, dir;
    Display *dpy = nullptr;    // the test's client: looks, and destroys
    Display *owner = nullptr;  // the owner of the windows given to the program
    program_run prog;

    // Starts a 640x480x24 Xvfb with the given extra arguments and connects
    // to it; skips the test when it cannot.
    void start_server(const std::vector<std::string> &extra);
    void SetUp() override { start_server({"+extension", "RENDER"}); }
    void TearDown() override;

    // A w x h window made and shown by the owner.
    Window given_window(int w, int h);

    // The program (pellowyn, or the seams build) with the plug-in, weather
    // off, 30 seconds at most, and the given arguments, on this display.
    program_launch launch(const std::vector<std::string> &args, const char *program = PL_HOST_PROGRAM);
    // Starts it with its standard error into dir/err.txt.
    void start(const program_launch &l);

    // Whether the program shows a picture in the window: it watches the
    // window's exposures, and the window's top left is no longer black.
    bool shown(Window win);
    // Waits up to 15 s (a loaded machine starts slowly) until the program
    // shows its picture in the window (0: its own window, found by name);
    // the window, or 0 (it ended or showed nothing).
    Window wait_shown(Window win);
};

#endif  // PL_HOST_PROGRAM
