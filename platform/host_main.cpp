// pellowyn: runs the Pellowyn screen-saver plug-in as a Linux screen saver.
//
// Loads the plug-in into this process (which exports the stand-in platform
// it expects), fills the preference store from the locale and the command
// line, creates a view for the output, calls animateOneFrame at the interval
// the view asked for on the monotonic clock and drawRect: inside a current
// graphics context whose device buffer it then shows: in an X11 window of its
// own, on the root window, in a window given by id (XScreenSaver's
// conventions), or as PNG files without a display.
#include "pl_platform.h"
#include "png_out.h"
#include "x_output.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef PL_PLUGIN_INSTALL_PATH
#define PL_PLUGIN_INSTALL_PATH "/usr/local/lib/pellowyn/pellowyn-saver.so"
#endif
// The installed plug-in seen from the installed program's directory.
#ifndef PL_PLUGIN_RELATIVE_PATH
#define PL_PLUGIN_RELATIVE_PATH "../../lib/pellowyn/pellowyn-saver.so"
#endif
#define PL_PLUGIN_NAME "pellowyn-saver.so"

namespace {

volatile sig_atomic_t g_stop;

void on_signal(int) { g_stop = 1; }

#ifdef PL_HOST_TEST_SEAMS
// The test build's hold (DEVELOPERS.md, "Seams for tests"): at the start-up
// step named by PL_TEST_HOLD_AT the program writes the step's name and a
// newline to the socket PL_TEST_HOLD_FD, then waits there for one byte back
// (or the socket's end), so that a test can take the window away and send
// the stop at exactly that step. A signal does not end the wait.
void hold_at(const char *step) {
    const char *at = std::getenv("PL_TEST_HOLD_AT"), *fd_text = std::getenv("PL_TEST_HOLD_FD");
    if (!at || !fd_text || std::strcmp(at, step) != 0) return;
    const int fd = std::atoi(fd_text);
    const std::string line = std::string(step) + "\n";
    if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) != (ssize_t)line.size()) return;
    char c;
    while (read(fd, &c, 1) < 0 && errno == EINTR) {
    }
}
#endif

// A named step on the way to the first frame. True when a stop was asked
// for by then: the program ends there with status 0 and starts nothing
// more (a plug-in, a connection, a look at the window, an image).
bool stop_before(const char *step) {
#ifdef PL_HOST_TEST_SEAMS
    hold_at(step);
#endif
    return g_stop != 0;
}

// A failure that ends the program: one line and status 1, unless a stop was
// asked for by then. A stopped program says nothing and ends with status 0
// whatever it meets after the stop: XScreenSaver sends SIGTERM and destroys
// the hack's window at once, so a window found gone or a call the signal
// interrupted is the stop's own doing.
__attribute__((format(printf, 1, 2))) int failed(const char *fmt, ...) {
    if (g_stop) return 0;
    std::fputs("pellowyn: ", stderr);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fputc('\n', stderr);
    return 1;
}

double now_s() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// Sleeps until the monotonic clock reads t (or a signal stops the program).
void sleep_until(double t) {
    if (t - now_s() <= 0) return;
    timespec ts;
    ts.tv_sec = (time_t)t;
    ts.tv_nsec = (long)((t - (double)ts.tv_sec) * 1e9);
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_sec++;
        ts.tv_nsec -= 1000000000L;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR && !g_stop) {
    }
}

// The thread's CPU time in nanoseconds.
long long cpu_ns() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// With PL_HOST_TIMING set, the X11 loop reports at the end where a shown
// frame's CPU time went: the events, the engine's step, its render, the
// scan of the drawn image, the put and the sleep (the call itself).
struct frame_timing {
    bool on = false;
    long frames = 0;
    long long events = 0, step = 0, render = 0, scan = 0, put = 0, sleep = 0;
    void report() const {
        if (!on || frames == 0) return;
        const double k = 1e-3 / (double)frames;
        std::fprintf(stderr,
                     "pellowyn: %ld frames, CPU us a frame: events %.1f, step %.1f, render %.1f, scan %.1f, "
                     "put %.1f, sleep %.1f, all %.1f\n",
                     frames, (double)events * k, (double)step * k, (double)render * k, (double)scan * k,
                     (double)put * k, (double)sleep * k, (double)(events + step + render + scan + put + sleep) * k);
    }
};

// The window ids --window-id and $XSCREENSAVER_WINDOW take, for messages
// (parse_window_id reads them).
#define PL_WINDOW_ID_FORM "1 to 0x1fffffff, in decimal without a leading 0 or in 0x hex"

enum output_kind { OUT_WINDOW, OUT_ROOT, OUT_WINDOW_ID, OUT_HEADLESS };

struct options {
    output_kind out = OUT_WINDOW;
    bool out_given = false;
    unsigned long window_id = 0;
    bool preview = false;
    int w = 1280, h = 720;
    bool size_given = false;
    double device_scale = 1.0;
    double seconds = 0;  // 0: until stopped
    int every = 1;
    std::string out_dir;
    std::string plugin;
    const char *weather = nullptr;  // "on" / "off"
    const char *units = nullptr;    // "C" / "F"
    const char *clock = nullptr;    // "12" / "24"
    bool shm = true;                // MIT-SHM when the server has it
};

void usage(FILE *f) {
    std::fprintf(f,
                 "Usage: pellowyn [output] [settings] [--plugin PATH]\n"
                 "\n"
                 "Pellowyn, a pixel-art screen saver: a hero walks through a landscape that\n"
                 "lives in real time, drawn at a low resolution and scaled up with crisp pixels.\n"
                 "\n"
                 "Output (XScreenSaver's conventions; one dash or two):\n"
                 "  --window             a window of its own (the default); resizing it resizes the world\n"
                 "  --size WxH           the window's size in pixels, 1 to 16384 each (default 1280x720)\n"
                 "  --root               draw on the root window, or on $XSCREENSAVER_WINDOW when set\n"
                 "  --window-id ID       draw into the existing window ID: 1 to 0x1fffffff, in decimal\n"
                 "                       (no leading 0) or 0x hex; $XSCREENSAVER_WINDOW, read the\n"
                 "                       same way, is used when no output is given\n"
                 "  --preview            make a preview view (never asks for live weather)\n"
                 "  --device-scale S     device pixels per point, 0.25 to 8 (default 1)\n"
                 "  --seconds N          stop after N seconds, 0 to 10000000 (default: run until stopped)\n"
                 "  --no-shm             plain image puts even where the server has MIT-SHM\n"
                 "  --headless --size WxH --seconds N --every K --out DIR\n"
                 "                       no display: run N seconds and write every K-th frame\n"
                 "                       (K 1 to 1000000) to DIR/frame-NNNNN.png\n"
                 "\n"
                 "Settings (read by the plug-in once, when it is loaded):\n"
                 "  --weather on|off     live weather on the panels (default on; needs libcurl and\n"
                 "                       the network)\n"
                 "  --units C|F          temperature unit (default: from the locale's country, else\n"
                 "                       from the located country)\n"
                 "  --clock 12|24        clock style (default: from the locale's country, else 12)\n"
                 "  The locale comes from LC_ALL, LC_TIME or LANG, in that order: en_US.UTF-8 gives\n"
                 "  the locale en_US, whose country US sets a 12-hour clock and Fahrenheit.\n"
                 "\n"
                 "  --plugin PATH        the plug-in to load, a regular file (a name without a slash\n"
                 "                       is one in the working directory; default: " PL_PLUGIN_NAME "\n"
                 "                       next to this program, then " PL_PLUGIN_RELATIVE_PATH "\n"
                 "                       from it, then " PL_PLUGIN_INSTALL_PATH ")\n"
                 "  --help               this text\n"
                 "\n"
                 "In a window of its own, q or Escape quits. When its window is destroyed (or the X\n"
                 "server goes away) the program stops as on SIGTERM. A SIGTERM is a stop at any\n"
                 "moment, start-up included, whatever the program meets after it. Exit status: 0\n"
                 "when stopped, 1 when the display, window, plug-in or an output file cannot be used\n"
                 "(also a window resized beyond the memory for its image), 2 for a bad option or a\n"
                 "bad $XSCREENSAVER_WINDOW.\n"
                 "See pellowyn(6).\n");
}

bool parse_size(const char *s, int *w, int *h) {
    char *end = nullptr;
    long a = std::strtol(s, &end, 10);
    if (!end || (*end != 'x' && *end != 'X')) return false;
    long b = std::strtol(end + 1, &end, 10);
    if (!end || *end) return false;
    if (a < 1 || b < 1 || a > 16384 || b > 16384) return false;
    *w = (int)a;
    *h = (int)b;
    return true;
}

// The largest resource id the X protocol carries: ids have 29 bits.
constexpr unsigned long X_ID_MAX = 0x1FFFFFFFul;

// Reads a window id as X hands them out: non-zero, within 29 bits, in
// decimal or in hex after 0x (either case). Anything else is refused, not
// cut or wrapped into another window's id (0x10000050d is not 0x50d, -1 is
// no id). A decimal id may not start with 0: strtoul and C would read 017
// as octal 15, a person as 17, and either could name another window.
bool parse_window_id(const char *s, unsigned long *id) {
    if (!s) return false;
    const bool hex = s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    const char *p = hex ? s + 2 : s;
    if (!*p || (!hex && *p == '0')) return false;
    unsigned long v = 0;
    for (; *p; p++) {
        int d;
        if (*p >= '0' && *p <= '9')
            d = *p - '0';
        else if (hex && *p >= 'a' && *p <= 'f')
            d = *p - 'a' + 10;
        else if (hex && *p >= 'A' && *p <= 'F')
            d = *p - 'A' + 10;
        else
            return false;
        v = v * (hex ? 16 : 10) + (unsigned long)d;
        if (v > X_ID_MAX) return false;
    }
    if (v == 0) return false;
    *id = v;
    return true;
}

// Returns 0 on success, 1 for --help, -1 on an error (already reported).
int parse_args(int argc, char **argv, options *o) {
    auto bad = [](const char *what, const char *v) {
        std::fprintf(stderr, "pellowyn: %s: %s (see --help)\n", what, v ? v : "missing value");
        return -1;
    };
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a.size() > 2 && a[0] == '-' && a[1] == '-') a = a.substr(1);  // --x and -x are the same
        const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
        auto take = [&]() -> const char * {
            if (next) i++;
            return next;
        };
        if (a == "-help" || a == "-h") return 1;
        if (a == "-window") {
            o->out = OUT_WINDOW;
            o->out_given = true;
        } else if (a == "-root") {
            o->out = OUT_ROOT;
            o->out_given = true;
        } else if (a == "-window-id") {
            const char *v = take();
            if (!parse_window_id(v, &o->window_id))
                return bad("--window-id needs a window id (" PL_WINDOW_ID_FORM ")", v);
            o->out = OUT_WINDOW_ID;
            o->out_given = true;
        } else if (a == "-headless") {
            o->out = OUT_HEADLESS;
            o->out_given = true;
        } else if (a == "-no-shm") {
            o->shm = false;
        } else if (a == "-preview") {
            o->preview = true;
        } else if (a == "-size" || a == "-geometry") {
            const char *v = take();
            if (!v || !parse_size(v, &o->w, &o->h)) return bad("--size needs WxH", v);
            o->size_given = true;
        } else if (a == "-device-scale") {
            const char *v = take();
            char *end = nullptr;
            o->device_scale = v ? std::strtod(v, &end) : 0;
            if (!v || !end || *end || !(o->device_scale >= 0.25 && o->device_scale <= 8)) return bad("--device-scale", v);
        } else if (a == "-seconds") {
            const char *v = take();
            char *end = nullptr;
            o->seconds = v ? std::strtod(v, &end) : -1;
            if (!v || !end || *end || !(o->seconds >= 0 && o->seconds <= 1e7)) return bad("--seconds", v);
        } else if (a == "-every") {
            const char *v = take();
            char *end = nullptr;
            long k = v ? std::strtol(v, &end, 10) : 0;
            if (!v || !end || *end || k < 1 || k > 1000000) return bad("--every needs a positive count", v);
            o->every = (int)k;
        } else if (a == "-out") {
            const char *v = take();
            if (!v || !*v) return bad("--out needs a directory", v);
            o->out_dir = v;
        } else if (a == "-plugin") {
            const char *v = take();
            if (!v || !*v) return bad("--plugin needs a path", v);
            o->plugin = v;
        } else if (a == "-weather") {
            const char *v = take();
            if (!v || (std::strcmp(v, "on") && std::strcmp(v, "off"))) return bad("--weather takes on or off", v);
            o->weather = v;
        } else if (a == "-units") {
            const char *v = take();
            if (!v || (std::strcmp(v, "C") && std::strcmp(v, "F") && std::strcmp(v, "c") && std::strcmp(v, "f")))
                return bad("--units takes C or F", v);
            o->units = v;
        } else if (a == "-clock") {
            const char *v = take();
            if (!v || (std::strcmp(v, "12") && std::strcmp(v, "24"))) return bad("--clock takes 12 or 24", v);
            o->clock = v;
        } else {
            return bad("unknown option", argv[i]);
        }
    }
    if (o->out == OUT_HEADLESS) {
        if (!o->size_given || o->seconds <= 0 || o->out_dir.empty())
            return bad("--headless needs --size, --seconds and --out", nullptr);
    }
    // XScreenSaver names the hack's window in the environment; it stands
    // for --root and for no output given, and is read like --window-id.
    if (o->out == OUT_ROOT || (o->out == OUT_WINDOW && !o->out_given)) {
        const char *xs = std::getenv("XSCREENSAVER_WINDOW");
        if (xs && *xs) {
            if (!parse_window_id(xs, &o->window_id))
                return bad("XSCREENSAVER_WINDOW needs a window id (" PL_WINDOW_ID_FORM ")", xs);
            o->out = OUT_WINDOW_ID;
        }
    }
    return 0;
}

// The locale's value as the preference store holds it: en_US.UTF-8 -> en_US.
std::string locale_value() {
    const char *vars[] = {"LC_ALL", "LC_TIME", "LANG"};
    for (const char *v : vars) {
        const char *s = std::getenv(v);
        if (!s || !*s) continue;
        std::string l = s;
        size_t cut = l.find_first_of(".@");
        if (cut != std::string::npos) l.resize(cut);
        return l;
    }
    return "";
}

void fill_preferences(const options &o) {
    plat_pref_clear();
    std::string loc = locale_value();
    if (!loc.empty()) plat_pref_set_string(nullptr, "AppleLocale", loc.c_str());
    if (o.weather) plat_pref_set_bool(PL_SAVER_DOMAIN, "Weather", std::strcmp(o.weather, "on") == 0);
    if (o.units) plat_pref_set_string(PL_SAVER_DOMAIN, "Units", o.units);
    if (o.clock) plat_pref_set_string(PL_SAVER_DOMAIN, "Clock", o.clock);
}

std::string program_dir() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    buf[n] = 0;
    std::string p = buf;
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? "" : p.substr(0, slash);
}

bool file_exists(const std::string &p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The plug-in's path as given: a name without a slash is the working
// directory's file (as a name for dlopen it would be one searched for on
// the library path), and the messages say so.
std::string plugin_path(const std::string &given) {
    return given.find('/') == std::string::npos ? "./" + given : given;
}

// Opens the plug-in once and checks, on that descriptor, that it holds a
// whole shared object for this machine before the dynamic loader maps it:
// a regular file, an ELF header of this class and machine, and every
// loadable segment inside the file. A plug-in cut short (an interrupted
// install or copy) would otherwise be mapped past its end and kill the
// program with SIGBUS inside the loader. The loader is then handed this
// descriptor, not the name, so that it maps the file checked even when the
// name was meanwhile given to another file. Anything but a regular file is
// refused before it is opened (opening a device may act on it), and the
// open does not wait, should the name have become a FIFO since. Returns
// the descriptor (close-on-exec), or -1 with the reason in why.
int plugin_open(const std::string &path, std::string *why) {
#if defined(__x86_64__)
    constexpr unsigned char CLASS = ELFCLASS64;
    constexpr int MACHINE = EM_X86_64;
    typedef Elf64_Ehdr Ehdr;
    typedef Elf64_Phdr Phdr;
#elif defined(__aarch64__)
    constexpr unsigned char CLASS = ELFCLASS64;
    constexpr int MACHINE = EM_AARCH64;
    typedef Elf64_Ehdr Ehdr;
    typedef Elf64_Phdr Phdr;
#else
#error "unknown machine: say which ELF class and machine the plug-in is built for"
#endif
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        *why = std::strerror(errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = "not a regular file";
        return -1;
    }
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        *why = std::strerror(errno);
        return -1;
    }
    bool ok = false;
    Ehdr eh;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = "not a regular file";
    } else if (pread(fd, &eh, sizeof eh, 0) != (ssize_t)sizeof eh || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0) {
        *why = "not an ELF file (or cut short before its header)";
    } else if (eh.e_ident[EI_CLASS] != CLASS || eh.e_machine != MACHINE || eh.e_type != ET_DYN) {
        *why = "not a shared object for this machine";
    } else if (eh.e_phentsize != sizeof(Phdr) || eh.e_phnum == 0 ||
               eh.e_phoff > (uint64_t)st.st_size ||
               (uint64_t)eh.e_phnum * sizeof(Phdr) > (uint64_t)st.st_size - eh.e_phoff) {
        *why = "its program headers are missing or cut short";
    } else {
        ok = true;
        for (unsigned i = 0; i < eh.e_phnum && ok; i++) {
            Phdr ph;
            if (pread(fd, &ph, sizeof ph, (off_t)(eh.e_phoff + (uint64_t)i * sizeof ph)) != (ssize_t)sizeof ph) {
                *why = "cannot read its program headers";
                ok = false;
            } else if (ph.p_type == PT_LOAD &&
                       (ph.p_offset > (uint64_t)st.st_size || ph.p_filesz > (uint64_t)st.st_size - ph.p_offset)) {
                *why = "the file is cut short (" + std::to_string((long long)st.st_size) + " bytes; a segment reaches byte " +
                       std::to_string((unsigned long long)ph.p_offset + (unsigned long long)ph.p_filesz) + ")";
                ok = false;
            }
        }
    }
    if (!ok) {
        close(fd);
        return -1;
    }
    return fd;
}

// Loads the plug-in (for good: it is never unloaded) and returns its class;
// without one, *status is the program's exit status (0 when a stop was
// asked for meanwhile).
Class load_plugin(const options &o, int *status) {
    std::vector<std::string> tries;
    if (!o.plugin.empty()) {
        tries.push_back(plugin_path(o.plugin));
    } else {
        std::string dir = program_dir();
        if (!dir.empty()) {
            tries.push_back(dir + "/" PL_PLUGIN_NAME);
            tries.push_back(dir + "/" PL_PLUGIN_RELATIVE_PATH);
        }
        tries.push_back(PL_PLUGIN_INSTALL_PATH);
    }
    void *h = nullptr;
    for (const std::string &p : tries) {
        if (o.plugin.empty() && !file_exists(p)) continue;
        std::string why;
        const int fd = plugin_open(p, &why);
        if (fd < 0) {
            *status = failed("cannot load the plug-in %s: %s", p.c_str(), why.c_str());
            return nullptr;
        }
        if (stop_before("plugin-load")) {
            close(fd);
            *status = 0;
            return nullptr;
        }
        // The checked file itself, through its descriptor.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        h = dlopen(self.c_str(), RTLD_NOW | RTLD_LOCAL);
        close(fd);
        if (h) break;
        *status = failed("cannot load the plug-in %s: %s", p.c_str(), dlerror());
        return nullptr;
    }
    if (!h) {
        std::string tried;
        for (const std::string &p : tries) tried += (tried.empty() ? "" : ", ") + p;
        *status = failed("no plug-in found (tried %s); use --plugin PATH", tried.c_str());
        return nullptr;
    }
    Class cls = objc_getClass("PellowynView");
    if (!cls) *status = failed("the plug-in registered no view class");
    return cls;
}

id make_view(Class cls, int w, int h, double scale, bool preview) {
    id v = plat_init_view(plat_alloc(cls), CGRect{{0, 0}, {w / scale, h / scale}}, preview);
    return v;
}

double view_interval(id v) {
    double t = plat_view_interval(v);
    return t > 0 && t < 10 ? t : 1.0 / 30.0;
}

// Draws the view into the context when it asked for it; true when drawn.
bool draw_view(id v, CGContextRef ctx) {
    if (!plat_view_needs_display(v)) return false;
    plat_set_current_context(ctx);
    plat_view_draw(v, plat_view_frame(v));
    plat_set_current_context(nullptr);
    plat_view_clear_needs_display(v);
    return true;
}

// The weather worker fetches through libcurl on a detached thread of its own.
// The library's global set-up is not safe to run on two threads at once, so
// it is done here, once, on the main thread, before any view (and so any
// worker) exists. Without libcurl there is nothing to set up: every fetch
// then fails and the panels show no weather.
void prepare_http() {
    void *lib = dlopen("libcurl.so.4", RTLD_LAZY | RTLD_LOCAL);
    if (!lib) lib = dlopen("libcurl.so", RTLD_LAZY | RTLD_LOCAL);
    if (!lib) return;
    typedef int (*global_init_fn)(long);
    global_init_fn init = reinterpret_cast<global_init_fn>(dlsym(lib, "curl_global_init"));
    if (init) init(3L);  // CURL_GLOBAL_DEFAULT; the handle stays open for the process
}

// Ends the program once its own resources are released. The weather worker
// is never joined and may be anywhere inside libcurl or the TLS library at
// this moment (a screen saver is often stopped moments after it started):
// running the libraries' destructors under it would pull their state away
// from a live thread, so the process ends without them.
[[noreturn]] void end_process(int status) {
    std::fflush(nullptr);
    _exit(status);
}

// X errors while the program runs are recorded here, never fatal: Xlib's
// own handler prints the error and calls exit(), which would run the
// libraries' clean-up under the weather worker. The first one is kept; the
// loop then decides whether the window went away (a quiet stop) or the
// program met a real fault (one line and status 1).
struct x_fault {
    bool any = false;
    XErrorEvent first{};
};
x_fault g_x_fault;

int on_x_fault(Display *, XErrorEvent *e) {
    if (!g_x_fault.any) {
        g_x_fault.first = *e;
        g_x_fault.any = true;
    }
    return 0;
}

// The connection to the server is lost (the server ended or was killed):
// nothing more can be sent or freed there, and Xlib ends the process if
// this returns. The program stops as on SIGTERM, without the libraries'
// clean-up; the server has dropped every resource of the connection.
int on_x_io_error(Display *) { end_process(0); }

// ---- Headless ----------------------------------------------------------------
int run_headless(const options &o, Class cls) {
    if (mkdir(o.out_dir.c_str(), 0777) != 0 && errno != EEXIST)
        return failed("cannot make %s: %s", o.out_dir.c_str(), std::strerror(errno));
    std::vector<uint32_t> px((size_t)o.w * (size_t)o.h, 0);
    CGContextRef ctx = plat_context_create(px.data(), o.w, o.h, o.w, o.device_scale);
    id v = make_view(cls, o.w, o.h, o.device_scale, o.preview);
    if (!ctx || !v) {
        if (v) plat_release_view(v);
        if (ctx) plat_context_destroy(ctx);
        return failed("cannot make the view");
    }
    const double interval = view_interval(v);
    const double start = now_s();
    double next = start;
    int drawn = 0, written = 0, status = 0;
    while (!g_stop && now_s() - start < o.seconds) {
        sleep_until(next);
        next += interval;
        plat_view_animate(v);
        if (!draw_view(v, ctx)) continue;
        if (drawn++ % o.every) continue;
        char name[64];
        std::snprintf(name, sizeof name, "/frame-%05d.png", written++);
        std::string path = o.out_dir + name;
        int why = 0;
        if (!pl_write_png(path.c_str(), px.data(), o.w, o.h, 1, &why)) {
            // A write the stop interrupted (into a pipe) is the stop's.
            status = failed("cannot write %s: %s", path.c_str(), pl_png_why(why));
            break;
        }
    }
    plat_release_view(v);
    plat_context_destroy(ctx);
    return status;
}

// ---- X11 ---------------------------------------------------------------------
using namespace pl_x;

// Whether the window still exists on the server (a round trip).
bool window_exists(Display *dpy, Window win) {
    g_x_error = false;
    XErrorHandler old = XSetErrorHandler(on_x_error);
    XWindowAttributes wa;
    const Status ok = XGetWindowAttributes(dpy, win, &wa);
    XSetErrorHandler(old);
    return ok && !g_x_error;
}

int run_x11(const options &o, Class cls) {
    XSetErrorHandler(on_x_fault);
    XSetIOErrorHandler(on_x_io_error);
    if (stop_before("display")) return 0;
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return failed("cannot open the display %s (try --headless)",
                      std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(DISPLAY is not set)");
    const int screen = DefaultScreen(dpy);
    Window win = 0;
    bool own = false;
    Atom wm_delete = None;

    if (o.out == OUT_ROOT) win = RootWindow(dpy, screen);
    if (o.out == OUT_WINDOW_ID) win = (Window)o.window_id;

    XWindowAttributes wa;
    if (o.out == OUT_WINDOW) {
        win = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0, (unsigned)o.w, (unsigned)o.h, 0,
                                  BlackPixel(dpy, screen), BlackPixel(dpy, screen));
        own = true;
        XStoreName(dpy, win, "Pellowyn");
        XSizeHints hints{};
        hints.flags = PPosition | PSize;
        hints.x = 0;
        hints.y = 0;
        hints.width = o.w;
        hints.height = o.h;
        XSetWMNormalHints(dpy, win, &hints);
        wm_delete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(dpy, win, &wm_delete, 1);
        XSelectInput(dpy, win, StructureNotifyMask | ExposureMask | KeyPressMask);
        XMapRaised(dpy, win);
        XSync(dpy, False);
    }
    // Closing the connection also destroys a window made here.
    if (stop_before("window")) {
        XCloseDisplay(dpy);
        return 0;
    }
    if (!own) {
        g_x_error = false;
        XErrorHandler old = XSetErrorHandler(on_x_error);
        XSelectInput(dpy, win, StructureNotifyMask | ExposureMask);
        XSync(dpy, False);
        XSetErrorHandler(old);
        if (g_x_error) {
            XCloseDisplay(dpy);
            return failed("no such window 0x%lx", (unsigned long)win);
        }
    }
    if (stop_before("window-seen") || !XGetWindowAttributes(dpy, win, &wa)) {
        // Without a stop: the window was there a moment ago (made here, or
        // found by the probe above), and it was destroyed under the
        // program as it started.
        XCloseDisplay(dpy);
        return 0;
    }
    if (wa.visual->c_class != TrueColor || (wa.depth != 24 && wa.depth != 32) || wa.visual->red_mask != 0xFF0000 ||
        wa.visual->green_mask != 0xFF00 || wa.visual->blue_mask != 0xFF) {
        XCloseDisplay(dpy);
        return failed("the window needs a 24-bit TrueColor visual (0xRRGGBB)");
    }
    if (stop_before("image")) {
        XCloseDisplay(dpy);
        return 0;
    }
    x_frame f;
    f.dpy = dpy;
    f.visual = wa.visual;
    f.depth = wa.depth;
    f.try_shm = o.shm;
    int w = wa.width, h = wa.height;
    frame_use_render(&f, win);
    if (!frame_make(&f, w, h, o.device_scale)) {
        frame_free(&f);
        XCloseDisplay(dpy);
        return failed("cannot make an image of %dx%d", w, h);
    }
    GC gc = XCreateGC(dpy, win, 0, nullptr);
    id v = make_view(cls, w, h, o.device_scale, o.preview);
    if (!v) {
        frame_free(&f);
        XFreeGC(dpy, gc);
        if (own) XDestroyWindow(dpy, win);
        XCloseDisplay(dpy);
        return failed("cannot make the view");
    }
    // A stop asked for by now ends the loop below before its first frame.
    stop_before("first-frame");
    const double interval = view_interval(v);
    const double start = now_s();
    double next = start;
    bool whole = true;  // a fresh window gets the whole image
    // The window was destroyed under the program (XScreenSaver destroys
    // the hack's window when it stops, a window's owner may exit, a user
    // may close it): the program stops as on SIGTERM, with status 0.
    bool gone = false;
    bool no_image = false;  // a resize whose image could not be made
    int status = 0;
    frame_timing timing;
    timing.on = std::getenv("PL_HOST_TIMING") != nullptr;
    plat_set_draw_timing(timing.on);
    long long t0 = timing.on ? cpu_ns() : 0;
    // One wake-up a frame: the events that came since the last one are
    // taken at its start (a key, a resize or an expose waits at most a
    // frame), then the frame is drawn and sent without waiting for the
    // server, and the program sleeps until the next.
    while (!g_stop && (o.seconds <= 0 || now_s() - start < o.seconds)) {
        for (int q = XEventsQueued(dpy, QueuedAfterFlush); q > 0; q = XEventsQueued(dpy, QueuedAlready)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (frame_event(&f, ev)) continue;
            if (ev.type == ConfigureNotify && ev.xconfigure.window == win) {
                if (ev.xconfigure.width != w || ev.xconfigure.height != h) {
                    w = ev.xconfigure.width;
                    h = ev.xconfigure.height;
                    if (!frame_make(&f, w, h, o.device_scale)) {
                        // The program cannot go on drawing into its window:
                        // a failure, as at start-up.
                        status = failed("cannot make an image of %dx%d", w, h);
                        no_image = true;
                        break;
                    }
                    plat_view_set_frame_size(v, CGSize{w / o.device_scale, h / o.device_scale});
                    whole = true;
                }
            } else if (ev.type == Expose) {
                whole = true;
            } else if (ev.type == ClientMessage && own && (Atom)ev.xclient.data.l[0] == wm_delete) {
                g_stop = 1;
            } else if (ev.type == KeyPress && own) {
                KeySym ks = XLookupKeysym(&ev.xkey, 0);
                if (ks == XK_q || ks == XK_Q || ks == XK_Escape) g_stop = 1;
            } else if (ev.type == DestroyNotify && ev.xdestroywindow.window == win) {
                gone = true;
                break;
            }
        }
        if (no_image) break;
        // An error read with the events: most often the requests that
        // reached the window after it was destroyed, before its
        // DestroyNotify came.
        if (!gone && g_x_fault.any) {
            if (window_exists(dpy, win)) {
                char text[160];
                XGetErrorText(dpy, g_x_fault.first.error_code, text, sizeof text);
                status = failed("X error: %s (request %d.%d)", text, (int)g_x_fault.first.request_code,
                                (int)g_x_fault.first.minor_code);
                break;
            }
            gone = true;
        }
        if (gone || g_stop) break;
        double now = now_s();
        if (now >= next) {
            next += interval;
            if (now - next > 0.25) next = now + interval;  // fell far behind: do not catch up
            long long t1 = 0, t2 = 0, scan0 = 0;
            if (timing.on) {
                t1 = cpu_ns();
                timing.events += t1 - t0;
            }
            plat_view_animate(v);
            frame_settle(&f);  // the draw writes the image the server reads
            if (timing.on) {
                t2 = cpu_ns();
                timing.step += t2 - t1;
                scan0 = plat_get_stats()->image_ns;
            }
            const bool drawn = draw_view(v, f.ctx);
            if (timing.on) {
                t1 = cpu_ns();
                const long long scan = plat_get_stats()->image_ns - scan0;
                timing.scan += scan;
                timing.render += t1 - t2 - scan;
            }
            if (drawn || whole) {
                frame_put(&f, win, gc, whole);
                whole = false;
            }
            if (timing.on) {
                t2 = cpu_ns();
                timing.put += t2 - t1;
                timing.frames++;
            }
        }
        if (timing.on) t0 = cpu_ns();
        sleep_until(next);
        if (timing.on) {
            const long long t = cpu_ns();
            timing.sleep += t - t0;
            t0 = t;
        }
    }
    timing.report();
    plat_release_view(v);
    // The server freed the window's own resources with it. The window may
    // also go while the program stops (XScreenSaver sends SIGTERM and
    // destroys the window at once): errors from here on are only recorded.
    if (gone) frame_forget_window(&f);
    frame_free(&f);
    frame_end_render(&f);
    XFreeGC(dpy, gc);
    if (own && !gone) XDestroyWindow(dpy, win);
    XCloseDisplay(dpy);
    return status;
}

}  // namespace

int main(int argc, char **argv) {
    // First of all: a stop may come at any moment of start-up (XScreenSaver
    // stops a hack when the mouse moves just as it started).
    struct sigaction sa{};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);

    options o;
    int r = parse_args(argc, argv, &o);
    if (r == 1) {
        usage(stdout);
        return 0;
    }
    if (r < 0) return 2;

    plat_init();
    fill_preferences(o);
    if (!o.weather || std::strcmp(o.weather, "off") != 0) prepare_http();
    if (stop_before("plugin")) end_process(0);
    int status = 1;
    Class cls = load_plugin(o, &status);
    if (!cls) end_process(status);
    if (o.out == OUT_HEADLESS) end_process(stop_before("headless") ? 0 : run_headless(o, cls));
    end_process(run_x11(o, cls));
}
