// Shared helpers of the host tests: the test build of the plug-in loaded
// into this process, fresh loads, and views over a device buffer.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/pl_host_test.h"
#include "pl_platform.h"
#include "recorder.h"

struct test_saver {
    void *handle;
    pl_host_test_reload_fn reload;
    pl_host_test_settings_fn settings;
    pl_recorder *rec;
};

// The test build of the plug-in, loaded once per process.
test_saver &saver();

// Forgets the view class and runs the plug-in's load again over the current
// preference table; names in `missing` count as absent.
pl_host_settings fresh_load(const std::vector<const char *> &missing = {});

// Clears the recorder (keeping the weather answer zeroed).
void reset_recorder();

// A device buffer with a graphics context made current.
struct device {
    int w, h;
    double scale;
    std::vector<uint32_t> px;
    CGContextRef ctx;
    device(int w, int h, double scale);
    ~device();
    device(const device &) = delete;
    device &operator=(const device &) = delete;
};

// A PellowynView over the given frame in points.
id make_view(double w_pt, double h_pt, bool preview);

// Draws the whole view into the current context.
void draw(id view, const device &d);

// Checks that an image of w x h words shows s x s blocks anchored at the top
// left (every pixel equals the top-left pixel of its block).
bool blocky(const uint32_t *px, int w, int h, int stride, int s);

// Runs a command through the shell; returns its exit status.
int run(const std::string &cmd);

// A fresh empty directory below the system's temporary directory.
std::string temp_dir(const char *tag);

// Starts a private Xvfb with the given arguments after "-displayfd N" (its
// output to /dev/null) and waits until it has chosen its display. Returns
// its process id and writes ":N" to *display, or returns -1 when it could
// not be started.
int start_private_xvfb(const std::vector<std::string> &args, std::string *display);

// How to start a program in a child process.
struct program_launch {
    std::string program;            // its path
    std::vector<std::string> args;  // after its name
    std::vector<std::string> env;   // "NAME=value", added to the environment
    std::string cwd;                // the working directory ("": the test's own)
    // The test build's hold (DEVELOPERS.md, "Seams for tests"): the start-up
    // step at which the program waits for the test ("": none).
    std::string hold_at;
    unsigned long long as_limit = 0;  // its address space limit in bytes (0: none)
};

// A program running in a child process, its standard output thrown away
// and its standard error kept in a file; killed when still running at the
// end of the scope.
struct program_run {
    pid_t pid = -1;
    int hold_fd = -1;  // the test's end of the hold's socket
    std::string err_path;

    program_run() = default;
    program_run(const program_run &) = delete;
    program_run &operator=(const program_run &) = delete;
    ~program_run();

    // Starts it with its standard error into err_path; false when it could
    // not be started.
    bool start(const program_launch &l, const std::string &err_path);
    // Waits up to timeout_s until the program holds at its step; the step's
    // name, or "" when it ended or did not get there in time.
    std::string wait_hold(double timeout_s);
    // Lets a held program go on.
    void release();
    // Its exit status (128 + the signal when a signal ended it) within
    // timeout_s, or -1 (it is then killed).
    int wait_exit(double timeout_s);
    // Whether it has ended, without waiting; its exit status into *status.
    bool ended(int *status);
    // What it wrote on standard error.
    std::string err_text() const;
};

// Resizes the top-level window with the given name on the display; 0 when
// it was found.
int resize_x11_window(const char *display, const char *name, int w, int h);

// The top-level window with the given name on an open display, or 0.
struct _XDisplay;
unsigned long x11_window_named(struct _XDisplay *dpy, const char *name);
