/*
 * Drives the saver as a loaded library, and outside programs as child processes, for host tests.
 * The library is loaded once and shared by every call. fresh_load reloads it and reads its
 * settings, and a device keeps an offscreen pixel context current while it lives, so views from
 * make_view draw into its pixels. Children are forked and exec'd with stdout discarded and stderr
 * sent to a file. program_run can give a child a socket that holds it at a named point until
 * release, and its waits kill the child on timeout. Exit statuses fold to the exit code, or 128
 * plus the signal.
 */
#include "host_test_util.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Loaded on the first call only, as a function-local static. A failure to load the library or to
// find any of the three symbols aborts the process.
test_saver &saver() {
    static test_saver s = [] {
        test_saver t{};
        t.handle = dlopen(PL_TEST_SAVER_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!t.handle) {
            std::fprintf(stderr, "cannot load %s: %s\n", PL_TEST_SAVER_PATH, dlerror());
            std::abort();
        }
        t.reload = reinterpret_cast<pl_host_test_reload_fn>(dlsym(t.handle, "pl_host_test_reload"));
        t.settings = reinterpret_cast<pl_host_test_settings_fn>(dlsym(t.handle, "pl_host_test_settings"));
        auto rec = reinterpret_cast<pl_test_recorder_fn>(dlsym(t.handle, "pl_test_recorder"));
        if (!t.reload || !t.settings || !rec) std::abort();
        t.rec = rec();
        return t;
    }();
    return s;
}

pl_host_settings fresh_load(const std::vector<const char *> &missing) {
    test_saver &s = saver();
    plat_unregister_class("PellowynView");
    // The names are copied and closed with nullptr, since reload takes a null-terminated array.
    std::vector<const char *> list(missing);
    list.push_back(nullptr);
    s.reload(list.data());
    pl_host_settings out{};
    s.settings(&out);
    return out;
}

void reset_recorder() { std::memset(saver().rec, 0, sizeof(pl_recorder)); }

// Pixels start as 0x123456 rather than zero, so a pixel no draw touched can be told apart from
// black. The stride equals the width.
device::device(int w_, int h_, double scale_) : w(w_), h(h_), scale(scale_), px((size_t)w_ * h_, 0x123456u) {
    ctx = plat_context_create(px.data(), w, h, w, scale);
    plat_set_current_context(ctx);
}

device::~device() {
    plat_set_current_context(nullptr);
    plat_context_destroy(ctx);
}

id make_view(double w_pt, double h_pt, bool preview) {
    Class cls = objc_getClass("PellowynView");
    if (!cls) return nullptr;
    return plat_init_view(plat_alloc(cls), CGRect{{0, 0}, {w_pt, h_pt}}, preview);
}

void draw(id view, const device &d) {
    CGRect r = plat_view_frame(view);
    plat_view_draw(view, r);
}

// Returns true when every pixel equals the top-left pixel of its s x s block; with s = 2, pixel
// (3, 5) is compared with (2, 4). s must be at least 1.
bool blocky(const uint32_t *px, int w, int h, int stride, int s) {
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (px[(size_t)y * stride + x] != px[(size_t)(y - y % s) * stride + (x - x % s)]) return false;
    return true;
}

// Returns the exit code, 128 plus the signal if the shell was killed, or -1 when system itself
// fails; SIGKILL gives 137.
int run(const std::string &cmd) {
    int st = std::system(cmd.c_str());
    if (st == -1) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
}

std::string temp_dir(const char *tag) {
    const char *base = std::getenv("TMPDIR");
    // TMPDIR is used when it is set and not empty. mkdtemp replaces the XXXXXX in place, so it
    // needs this writable copy; on failure an empty string is returned.
    std::string templ = std::string(base && *base ? base : "/tmp") + "/pl_host_" + tag + "_XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return "";
    return buf.data();
}

// With -displayfd, Xvfb writes its display number, ending in a newline, to the pipe. The child
// exits 127 if Xvfb cannot be run.
int start_private_xvfb(const std::vector<std::string> &args, std::string *display) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t server = fork();
    if (server < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (server == 0) {
        close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        std::vector<std::string> all = {"Xvfb", "-displayfd", fd};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    close(fds[1]);
    char buf[32] = {};
    ssize_t got = 0;
    for (ssize_t k; got < (ssize_t)sizeof buf - 1 && (k = read(fds[0], buf + got, sizeof buf - 1 - got)) > 0;) {
        got += k;
        if (std::memchr(buf, '\n', (size_t)got)) break;
    }
    close(fds[0]);
    // If nothing was read, the server is stopped and reaped so that no zombie stays.
    if (got <= 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        return -1;
    }
    *display = ":" + std::string(buf, std::strcspn(buf, "\n"));
    return server;
}

program_run::~program_run() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (hold_fd >= 0) close(hold_fd);
}

bool program_run::start(const program_launch &l, const std::string &err) {
    err_path = err;
    int ends[2] = {-1, -1};
    // The socket pair is made only when hold_at is set; otherwise both ends stay -1 and no hold
    // variables are added. Both ends are close-on-exec.
    if (!l.hold_at.empty() && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    std::vector<std::string> args = {l.program};
    args.insert(args.end(), l.args.begin(), l.args.end());
    std::vector<std::string> env = l.env;
    if (ends[1] >= 0) {
        env.push_back("PL_TEST_HOLD_AT=" + l.hold_at);
        env.push_back("PL_TEST_HOLD_FD=" + std::to_string(ends[1]));
    }
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // argv and env are built before fork, so the child only does setup and exec. putenv keeps
    // pointers into env, which lives until exec.
    pid = fork();
    if (pid == 0) {
        if (ends[1] >= 0) fcntl(ends[1], F_SETFD, 0);  // the program's end stays open across exec
        // Exit 126 means the working directory could not be entered; 127 means exec failed.
        if (!l.cwd.empty() && chdir(l.cwd.c_str()) != 0) _exit(126);
        for (std::string &e : env) putenv(e.data());
        if (l.as_limit) {
            const rlimit r{(rlim_t)l.as_limit, (rlim_t)l.as_limit};
            setrlimit(RLIMIT_AS, &r);
        }
        const int null_fd = open("/dev/null", O_WRONLY);
        const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (null_fd >= 0) dup2(null_fd, 1);
        if (err_fd >= 0) dup2(err_fd, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (ends[1] >= 0) close(ends[1]);
    hold_fd = ends[0];
    return pid > 0;
}

// Reads one byte at a time up to a newline and returns the line without it. A timeout, the end of
// the stream or a missing hold socket returns an empty string.
std::string program_run::wait_hold(double timeout_s) {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    while (hold_fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return "";
        pollfd p{hold_fd, POLLIN, 0};
        if (poll(&p, 1, (int)left.count()) <= 0) continue;
        char c;
        if (read(hold_fd, &c, 1) != 1) return "";
        if (c == '\n') return line;
        line += c;
    }
    return "";
}

void program_run::release() {
    if (hold_fd < 0) return;
    const char go = 1;
    // MSG_NOSIGNAL stops a program that has already exited from raising SIGPIPE here.
    if (send(hold_fd, &go, 1, MSG_NOSIGNAL) != 1) {
        // It ended: nothing is waiting.
    }
    close(hold_fd);
    hold_fd = -1;
}

// Polls every 5 ms. On timeout the child is killed and reaped, and -1 is returned.
int program_run::wait_exit(double timeout_s) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    int st = 0;
    while (pid > 0) {
        if (waitpid(pid, &st, WNOHANG) == pid) {
            pid = -1;
            return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
        }
        if (std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    return -1;
}

bool program_run::ended(int *status) {
    int st = 0;
    // Returns false while the child runs or after it was already reaped; status is written only
    // when the result is true.
    if (pid <= 0 || waitpid(pid, &st, WNOHANG) != pid) return false;
    pid = -1;
    *status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
    return true;
}

std::string program_run::err_text() const {
    std::ifstream f(err_path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}
