// The pellowyn program: headless PNG frames, options, and a real window
// under a private Xvfb server captured from the X server.
#include <gtest/gtest.h>
#include <png.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "host_test_util.h"

#ifdef PL_HOST_PROGRAM

namespace {

struct picture {
    int w = 0, h = 0;
    std::vector<uint32_t> px;  // 0x00RRGGBB
};

bool read_png(const std::string &path, picture *out) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) return false;
    out->w = (int)img.width;
    out->h = (int)img.height;
    out->px.resize((size_t)out->w * out->h);
    for (size_t i = 0; i < out->px.size(); i++)
        out->px[i] = (uint32_t)rgb[i * 3] << 16 | (uint32_t)rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2];
    return true;
}

bool read_ppm(const std::string &path, picture *out) {
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    f >> magic;
    if (magic != "P6") return false;
    int vals[3], n = 0;
    while (n < 3 && f) {
        f >> std::ws;
        if (f.peek() == '#') {
            std::string line;
            std::getline(f, line);
            continue;
        }
        f >> vals[n++];
    }
    if (n < 3 || vals[2] != 255) return false;
    f.get();
    out->w = vals[0];
    out->h = vals[1];
    std::vector<uint8_t> rgb((size_t)out->w * out->h * 3);
    f.read(reinterpret_cast<char *>(rgb.data()), (std::streamsize)rgb.size());
    if (!f) return false;
    out->px.resize((size_t)out->w * out->h);
    for (size_t i = 0; i < out->px.size(); i++)
        out->px[i] = (uint32_t)rgb[i * 3] << 16 | (uint32_t)rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2];
    return true;
}

int colours(const picture &p, int w, int h) {
    std::vector<uint32_t> seen;
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 5) {
            uint32_t c = p.px[(size_t)y * p.w + x];
            bool found = false;
            for (uint32_t s : seen) found |= s == c;
            if (!found) seen.push_back(c);
            if (seen.size() > 16) return (int)seen.size();
        }
    return (int)seen.size();
}

// The picture shows s x s blocks from the top left, and no coarser grid.
void expect_scale(const picture &p, int w, int h, int s) {
    EXPECT_TRUE(blocky(p.px.data(), w, h, p.w, s)) << "not in " << s << " x " << s << " blocks";
    EXPECT_FALSE(blocky(p.px.data(), w, h, p.w, 2 * s)) << "also in " << 2 * s << " blocks";
    EXPECT_FALSE(blocky(p.px.data(), w, h, p.w, s + 1)) << "also in " << s + 1 << " blocks";
    EXPECT_GT(colours(p, w, h), 4) << "a nearly uniform picture";
}

std::string program() { return std::string(PL_HOST_PROGRAM) + " --plugin " + PL_SAVER_PATH; }

struct headless_case {
    const char *name;
    int w, h;
    double device_scale;
    int s;
};

void PrintTo(const headless_case &c, std::ostream *os) { *os << c.name; }

class host_headless : public ::testing::TestWithParam<headless_case> {};

TEST_P(host_headless, frames_in_blocks) {
    const headless_case &c = GetParam();
    std::string dir = temp_dir("frames");
    ASSERT_FALSE(dir.empty());
    std::ostringstream cmd;
    cmd << program() << " --headless --size " << c.w << "x" << c.h << " --device-scale " << c.device_scale
        << " --seconds 0.4 --every 5 --weather off --out " << dir;
    ASSERT_EQ(run(cmd.str()), 0) << cmd.str();
    int frames = 0;
    for (int i = 0;; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%05d.png", i);
        picture p;
        if (!read_png(dir + name, &p)) break;
        frames++;
        EXPECT_EQ(p.w, c.w);
        EXPECT_EQ(p.h, c.h);
        expect_scale(p, p.w, p.h, c.s);
        std::remove((dir + name).c_str());
    }
    // 0.4 s at 30 frames a second, every fifth one written: about three.
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, 4);
    rmdir(dir.c_str());
}

INSTANTIATE_TEST_SUITE_P(host, host_headless,
                         ::testing::Values(headless_case{"s3_800x600", 800, 600, 1.0, 3},
                                           headless_case{"s2_500x300", 500, 300, 1.0, 2},
                                           headless_case{"s6_retina_1440x1080", 1440, 1080, 2.0, 6}),
                         [](const ::testing::TestParamInfo<headless_case> &i) { return std::string(i.param.name); });

TEST(host_program, help_lists_every_option) {
    std::string dir = temp_dir("help");
    std::string out = dir + "/help.txt";
    ASSERT_EQ(run(std::string(PL_HOST_PROGRAM) + " --help > " + out), 0);
    std::ifstream f(out);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string text = ss.str();
    for (const char *opt : {"--window", "--root", "--window-id", "XSCREENSAVER_WINDOW", "--preview", "--headless",
                            "--size", "--device-scale", "--seconds", "--every", "--out", "--weather", "--units",
                            "--clock", "--plugin", "--no-shm", "LANG"})
        EXPECT_NE(text.find(opt), std::string::npos) << opt;
    std::remove(out.c_str());
    rmdir(dir.c_str());
}

// The options named in a text: every "--word" or "\-\-word" (roff).
std::set<std::string> options_in(std::string text) {
    for (size_t i; (i = text.find("\\-")) != std::string::npos;) text.replace(i, 2, "-");
    std::set<std::string> out;
    for (size_t i = 0; (i = text.find("--", i)) != std::string::npos;) {
        size_t j = i + 2;
        while (j < text.size() && (std::islower((unsigned char)text[j]) || text[j] == '-')) j++;
        if (j > i + 2) out.insert(text.substr(i, j - i));
        i = j;
    }
    return out;
}

std::string slurp(const std::string &path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The manual page and --help name the same options, so the two cannot drift.
TEST(host_program, manual_page_and_help_name_the_same_options) {
    std::string dir = temp_dir("man");
    ASSERT_EQ(run(std::string(PL_HOST_PROGRAM) + " --help > " + dir + "/help.txt"), 0);
    const std::set<std::string> help = options_in(slurp(dir + "/help.txt"));
    const std::set<std::string> man = options_in(slurp(PL_MAN_PAGE));
    EXPECT_GE(help.size(), 15u);
    for (const std::string &o : help) EXPECT_TRUE(man.count(o)) << o << " is in --help but not in pellowyn.6";
    for (const std::string &o : man) EXPECT_TRUE(help.count(o)) << o << " is in pellowyn.6 but not in --help";
    run("rm -rf '" + dir + "'");
}

TEST(host_program, refuses_bad_options_and_a_missing_plugin) {
    const std::string p = PL_HOST_PROGRAM;
    EXPECT_EQ(run(p + " --frobnicate 2>/dev/null"), 2);
    EXPECT_EQ(run(p + " --units K 2>/dev/null"), 2);
    EXPECT_EQ(run(p + " --clock 13 2>/dev/null"), 2);
    EXPECT_EQ(run(p + " --headless --size 10x 2>/dev/null"), 2);
    EXPECT_EQ(run(p + " --headless --size 100x100 --out /tmp 2>/dev/null"), 2);  // no --seconds
    // Values out of range or of the wrong form.
    for (const char *bad : {"--seconds nan", "--seconds abc", "--seconds -1", "--seconds 1e17", "--seconds 10000001",
                            "--every 0", "--every 2147483647", "--every 1x", "--size 0x10", "--size 16385x10",
                            "--size 99999999999999999999x10", "--device-scale 0", "--device-scale inf",
                            "--device-scale 9", "--window-id 0", "--window-id abc", "--weather maybe", "--seconds"})
        EXPECT_EQ(run(p + " " + bad + " 2>/dev/null"), 2) << bad;
    EXPECT_EQ(run(p + " --plugin /nonexistent/pellowyn.so --headless --size 64x64 --seconds 1 --out /tmp 2>/dev/null"),
              1);
}

// A plug-in cut short (an interrupted install or copy) is refused with one
// line and status 1 before the loader maps it, wherever the cut falls; a
// file that is no shared object at all likewise.
TEST(host_program, refuses_a_cut_short_or_foreign_plugin) {
    const std::string dir = temp_dir("plugin");
    ASSERT_FALSE(dir.empty());
    std::ifstream in(PL_SAVER_PATH, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 70000u);
    const std::string cut = dir + "/cut.so", err = dir + "/err.txt";
    for (size_t n : {size_t(0), size_t(10), size_t(63), size_t(64), size_t(200), size_t(5000), size_t(20000),
                     size_t(60000), whole.size() / 8}) {
        std::ofstream(cut, std::ios::binary | std::ios::trunc).write(whole.data(), (std::streamsize)n);
        EXPECT_EQ(run(std::string(PL_HOST_PROGRAM) + " --plugin " + cut +
                      " --headless --size 64x64 --seconds 0.1 --out " + dir + " 2>" + err),
                  1)
            << n << " bytes";
        std::ifstream e(err);
        std::string line, more;
        std::getline(e, line);
        EXPECT_EQ(line.rfind("pellowyn: cannot load the plug-in", 0), 0u) << n << ": " << line;
        EXPECT_FALSE(std::getline(e, more)) << n << ": a second line: " << more;
    }
    // Not a shared object: a text file, and the program itself.
    std::ofstream(cut, std::ios::trunc) << "#!/bin/sh\necho hello\n";
    EXPECT_EQ(run(std::string(PL_HOST_PROGRAM) + " --plugin " + cut + " --headless --size 64x64 --seconds 0.1 --out " +
                  dir + " 2>/dev/null"),
              1);
    EXPECT_EQ(run(std::string(PL_HOST_PROGRAM) + " --plugin " + PL_HOST_PROGRAM +
                  " --headless --size 64x64 --seconds 0.1 --out " + dir + " 2>/dev/null"),
              1);
    EXPECT_EQ(run(std::string(PL_HOST_PROGRAM) + " --plugin " + dir + " --headless --size 64x64 --seconds 0.1 --out " +
                  dir + " 2>/dev/null"),
              1);  // a directory
    run("rm -rf '" + dir + "'");
}

bool exists(const std::string &p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

// Runs the program with the given arguments in the working directory cwd,
// with the extra environment variables env ("NAME=value"), its standard
// error into err; its exit status, or -1 when it had not ended within
// timeout_s (it is then killed).
int run_in(const std::string &cwd, const std::vector<std::string> &env, const std::vector<std::string> &args,
           const std::string &err, double timeout_s) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(126);
        for (const std::string &e : env) putenv(const_cast<char *>(e.c_str()));
        std::vector<char *> argv;
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        int null_fd = open("/dev/null", O_WRONLY);
        int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (null_fd >= 0) dup2(null_fd, 1);
        if (err_fd >= 0) dup2(err_fd, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    int st = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
    return -1;
}

void copy_file(const std::string &from, const std::string &to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream(to, std::ios::binary | std::ios::trunc) << in.rdbuf();
}

// A plug-in named without a slash is the working directory's file, and that
// file is the one loaded: not one found on the library path under the same
// name, nor a system library already in the process whose name it shares.
struct bare_name_case {
    const char *name;
    const char *in_cwd;     // the good plug-in copied into the working directory under this name, or null
    const char *on_path;    // what LD_LIBRARY_PATH's directory holds under the name: "good", "text" or null
    const char *arg;        // --plugin's value
    int status;
};

void PrintTo(const bare_name_case &c, std::ostream *os) { *os << c.name; }

class host_plugin_name : public ::testing::TestWithParam<bare_name_case> {};

TEST_P(host_plugin_name, bare_name_is_the_working_directory_file) {
    const bare_name_case &c = GetParam();
    const std::string dir = temp_dir("bare");
    ASSERT_FALSE(dir.empty());
    const std::string cwd = dir + "/cwd", lib = dir + "/lib", out = dir + "/frames", err = dir + "/err.txt";
    ASSERT_EQ(mkdir(cwd.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(lib.c_str(), 0700), 0);
    if (c.in_cwd) copy_file(PL_SAVER_PATH, cwd + "/" + c.in_cwd);
    if (c.on_path && std::strcmp(c.on_path, "good") == 0) copy_file(PL_SAVER_PATH, lib + "/" + c.arg);
    if (c.on_path && std::strcmp(c.on_path, "text") == 0) std::ofstream(lib + "/" + c.arg) << "not a library\n";
    const int st = run_in(cwd, {"LD_LIBRARY_PATH=" + lib},
                          {PL_HOST_PROGRAM, "--plugin", c.arg, "--headless", "--size", "64x64", "--seconds", "0.2",
                           "--every", "1000", "--weather", "off", "--out", out},
                          err, 60);
    EXPECT_EQ(st, c.status) << slurp(err);
    if (c.status == 0) {
        // The plug-in's view drew: the file in the working directory was loaded.
        EXPECT_TRUE(exists(out + "/frame-00000.png"));
        EXPECT_EQ(slurp(err), "");
    } else {
        const std::string e = slurp(err);
        EXPECT_EQ(e.rfind("pellowyn: cannot load the plug-in ./", 0), 0u) << e;
        EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
    }
    run("rm -rf '" + dir + "'");
}

INSTANTIATE_TEST_SUITE_P(
    host, host_plugin_name,
    ::testing::Values(
        bare_name_case{"own_name_with_a_broken_one_on_the_library_path", "pellowyn-saver.so", "text",
                       "pellowyn-saver.so", 0},
        // The program has zlib (through libpng) and libX11 loaded already.
        bare_name_case{"named_like_zlib", "libz.so.1", nullptr, "libz.so.1", 0},
        bare_name_case{"named_like_libx11", "libX11.so.6", nullptr, "libX11.so.6", 0},
        bare_name_case{"only_on_the_library_path", nullptr, "good", "pellowyn-saver.so", 1}),
    [](const ::testing::TestParamInfo<bare_name_case> &i) { return std::string(i.param.name); });

// Anything but a regular file is refused at once with one line and status
// 1: a FIFO would otherwise hold the program in open() until a writer came.
TEST(host_program, refuses_a_fifo_or_device_plugin_without_waiting) {
    const std::string dir = temp_dir("fifo");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(mkfifo((dir + "/pipe.so").c_str(), 0600), 0);
    const std::string err = dir + "/err.txt";
    for (const std::string &arg : {dir + "/pipe.so", std::string("pipe.so"), std::string("/dev/null")}) {
        const auto t0 = std::chrono::steady_clock::now();
        const int st = run_in(dir, {},
                              {PL_HOST_PROGRAM, "--plugin", arg, "--headless", "--size", "64x64", "--seconds", "0.1",
                               "--out", dir + "/frames"},
                              err, 20);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_EQ(st, 1) << arg << (st < 0 ? ": still waiting after 20 s" : "");
        EXPECT_LT(took, 10.0) << arg;
        const std::string e = slurp(err);
        EXPECT_EQ(e.rfind("pellowyn: cannot load the plug-in ", 0), 0u) << arg << ": " << e;
        EXPECT_NE(e.find("not a regular file"), std::string::npos) << arg << ": " << e;
        EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << arg << ": " << e;
    }
    run("rm -rf '" + dir + "'");
}

// The plug-in's name is given now to the plug-in, now to a FIFO, by
// renames in a loop while programs start one after another, four at a
// time: each checks and loads one file, so none waits in open() for a
// writer. Each ends within seconds, having loaded the plug-in or refused
// a FIFO as not a regular file.
TEST(host_program, plugin_name_swapped_for_a_fifo_never_holds_the_program) {
    const std::string dir = temp_dir("swap");
    ASSERT_FALSE(dir.empty());
    const std::string good = dir + "/good.so", name = dir + "/saver.so", spare = dir + "/spare";
    copy_file(PL_SAVER_PATH, good);
    ASSERT_EQ(link(good.c_str(), name.c_str()), 0);
    std::atomic<bool> swapping{true};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        const char *g = good.c_str(), *n = name.c_str(), *t = spare.c_str();
        // (A rename onto another link of the same file leaves both names.)
        while (swapping) {
            unlink(t);
            if (link(g, t) == 0 && rename(t, n) == 0) swaps++;
            unlink(t);
            if (mkfifo(t, 0600) == 0 && rename(t, n) == 0) swaps++;
        }
    });
    program_launch l;
    l.program = PL_HOST_PROGRAM;
    l.args = {"--plugin", name, "--headless", "--size", "64x64", "--seconds", "0.05", "--every", "1000",
              "--weather", "off", "--out", dir + "/frames"};
    constexpr int SLOTS = 4;
    program_run runs[SLOTS];
    std::chrono::steady_clock::time_point started[SLOTS];
    int launched = 0, loaded = 0, refused = 0, held = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const auto until = t0 + std::chrono::milliseconds(600);
    for (bool busy = true; busy;) {
        busy = false;
        const auto now = std::chrono::steady_clock::now();
        for (int k = 0; k < SLOTS; k++) {
            int st = 0;
            if (runs[k].pid > 0 && runs[k].ended(&st)) {
                const std::string e = runs[k].err_text();
                if (st == 0) {
                    loaded++;
                    EXPECT_EQ(e, "");
                } else {
                    refused++;
                    EXPECT_EQ(st, 1) << e;
                    EXPECT_EQ(e, "pellowyn: cannot load the plug-in " + name + ": not a regular file\n");
                }
            } else if (runs[k].pid > 0 && now - started[k] > std::chrono::seconds(5)) {
                held++;  // waiting in open() for a writer
                runs[k].wait_exit(0);
            }
            if (runs[k].pid <= 0 && now < until) {
                ASSERT_TRUE(runs[k].start(l, dir + "/err" + std::to_string(k) + ".txt"));
                started[k] = now;
                launched++;
            }
            busy = busy || runs[k].pid > 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    swapping = false;
    swapper.join();
    EXPECT_EQ(held, 0) << "of " << launched << " programs";
    EXPECT_EQ(loaded + refused + held, launched);
    EXPECT_GT(swaps.load(), 100);
    run("rm -rf '" + dir + "'");
}

#ifdef PL_HOST_SEAMS_PROGRAM
// Once the plug-in is checked, what its name comes to mean no longer
// matters: the program holds between the check and the load (the test
// build's hold), the name is given to a FIFO, to a text file or to
// nothing, and the program loads the file it checked and draws.
TEST(host_program, plugin_loaded_is_the_file_checked) {
    const std::string dir = temp_dir("checked");
    ASSERT_FALSE(dir.empty());
    const std::string name = dir + "/saver.so", out = dir + "/frames", err = dir + "/err.txt";
    for (const char *then : {"fifo", "text", "gone"}) {
        run("rm -rf '" + out + "'");
        copy_file(PL_SAVER_PATH, name);
        program_launch l;
        l.program = PL_HOST_SEAMS_PROGRAM;
        l.args = {"--plugin", name, "--headless", "--size", "64x64", "--seconds", "0.1", "--every", "1000",
                  "--weather", "off", "--out", out};
        l.hold_at = "plugin-load";
        program_run prog;
        ASSERT_TRUE(prog.start(l, err));
        ASSERT_EQ(prog.wait_hold(15), "plugin-load") << then << ": " << prog.err_text();
        ASSERT_EQ(unlink(name.c_str()), 0);
        if (std::strcmp(then, "fifo") == 0) {
            ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
        } else if (std::strcmp(then, "text") == 0) {
            std::ofstream(name) << "not a library\n";
        }
        prog.release();
        EXPECT_EQ(prog.wait_exit(10), 0) << then << ": " << prog.err_text();
        EXPECT_EQ(prog.err_text(), "") << then;
        EXPECT_TRUE(exists(out + "/frame-00000.png")) << then;
        unlink(name.c_str());
    }
    run("rm -rf '" + dir + "'");
}
#endif

// ---- Under Xvfb ----------------------------------------------------------------

bool on_path(const char *prog) { return run(std::string("command -v ") + prog + " >/dev/null 2>&1") == 0; }

pid_t spawn(const std::vector<std::string> &args, const char *display) {
    pid_t pid = fork();
    if (pid == 0) {
        if (display) setenv("DISPLAY", display, 1);
        std::vector<char *> argv;
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) {
            dup2(null_fd, 1);
            dup2(null_fd, 2);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int wait_exit(pid_t pid, double timeout_s) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    int st = 0;
    while (std::chrono::steady_clock::now() < end) {
        pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
    return -1;
}

class host_xvfb : public ::testing::Test {
protected:
    pid_t server = -1;
    std::string display;
    std::string dir;

    void SetUp() override {
        if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        if (!on_path("import")) GTEST_SKIP() << "import (ImageMagick) is not installed";
        // A free display number, then a private server on it.
        for (int n = 90 + (int)(getpid() % 50); n < 400; n++) {
            std::string sock = "/tmp/.X11-unix/X" + std::to_string(n), lock = "/tmp/.X" + std::to_string(n) + "-lock";
            if (exists(sock) || exists(lock)) continue;
            display = ":" + std::to_string(n);
            server = spawn({"Xvfb", display, "-screen", "0", "800x600x24", "-nolisten", "tcp", "-br", "-noreset"}, nullptr);
            bool exited = false;
            for (int i = 0; i < 250 && !exists(sock); i++) {
                if (waitpid(server, nullptr, WNOHANG) == server) {
                    exited = true;  // e.g. another test took the number first
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (!exited && waitpid(server, nullptr, WNOHANG) == server) exited = true;
            if (!exited && exists(sock)) break;
            if (!exited) {
                kill(server, SIGTERM);
                waitpid(server, nullptr, 0);
            }
            server = -1;
        }
        if (server < 0) GTEST_SKIP() << "could not start Xvfb";
        dir = temp_dir("xvfb");
    }

    void TearDown() override {
        if (server > 0) {
            kill(server, SIGTERM);
            wait_exit(server, 5);
        }
        if (!dir.empty()) {
            std::remove((dir + "/root.ppm").c_str());
            rmdir(dir.c_str());
        }
    }

    pid_t start(const std::vector<std::string> &args, const char *xs_window = nullptr) {
        std::vector<std::string> all = {PL_HOST_PROGRAM, "--plugin", PL_SAVER_PATH, "--weather", "off", "--seconds",
                                        "30"};
        all.insert(all.end(), args.begin(), args.end());
        if (xs_window) setenv("XSCREENSAVER_WINDOW", xs_window, 1);
        pid_t prog = spawn(all, display.c_str());
        if (xs_window) unsetenv("XSCREENSAVER_WINDOW");
        return prog;
    }

    picture capture() {
        std::string shot = dir + "/root.ppm";
        EXPECT_EQ(run("import -display " + display + " -window root -depth 8 ppm:" + shot + " 2>/dev/null"), 0);
        picture p;
        EXPECT_TRUE(read_ppm(shot, &p));
        return p;
    }

    // A stop request ends the program cleanly.
    void stop(pid_t prog) {
        kill(prog, SIGTERM);
        EXPECT_EQ(wait_exit(prog, 20), 0);
    }

    // Captures the screen until its top-left w x h area shows a picture in
    // s x s blocks, for at most 15 s (the program may start slowly on a
    // loaded machine).
    picture capture_when_shown(int w, int h, int s) {
        picture p;
        for (int i = 0; i < 50; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            p = capture();
            if (p.w >= w && p.h >= h && colours(p, w, h) > 4 && blocky(p.px.data(), w, h, p.w, s)) break;
        }
        return p;
    }

    // Runs the program, captures the whole screen once it is showing, then
    // asks it to stop.
    picture run_and_capture(const std::vector<std::string> &args, int w, int h, int s,
                            const char *xs_window = nullptr) {
        pid_t prog = start(args, xs_window);
        picture p = capture_when_shown(w, h, s);
        stop(prog);
        return p;
    }
};

TEST_F(host_xvfb, window_shows_the_picture_in_blocks) {
    // 640 x 480: s = 3, anchored at the window's top left at (0, 0).
    picture p = run_and_capture({"--window", "--size", "640x480"}, 640, 480, 3);
    ASSERT_EQ(p.w, 800);
    ASSERT_EQ(p.h, 600);
    expect_scale(p, 640, 480, 3);
    // Outside the window the screen stays black.
    EXPECT_EQ(p.px[(size_t)550 * p.w + 700], 0u);

    // The same with plain image puts instead of shared memory.
    picture q = run_and_capture({"--window", "--size", "640x480", "--no-shm"}, 640, 480, 3);
    ASSERT_EQ(q.w, 800);
    expect_scale(q, 640, 480, 3);
}

TEST_F(host_xvfb, resizing_the_window_rescales_the_picture) {
    pid_t prog = start({"--window", "--size", "640x480"});
    capture_when_shown(640, 480, 3);
    // 500 x 300: s = 2 (300 / 192 + 0.5 = 2.06).
    ASSERT_EQ(resize_x11_window(display.c_str(), "Pellowyn", 500, 300), 0);
    picture p = capture_when_shown(500, 300, 2);
    stop(prog);
    ASSERT_EQ(p.w, 800);
    expect_scale(p, 500, 300, 2);
    EXPECT_EQ(p.px[(size_t)400 * p.w + 600], 0u);  // the old area is gone
}

TEST_F(host_xvfb, root_and_xscreensaver_window) {
    // The whole 800 x 600 screen: s = 3 (600 / 192 + 0.5 = 3.6).
    picture p = run_and_capture({"--root"}, 800, 600, 3);
    ASSERT_EQ(p.w, 800);
    expect_scale(p, 800, 600, 3);

    // XScreenSaver hands the window over in XSCREENSAVER_WINDOW.
    std::string info = dir + "/root.txt";
    ASSERT_EQ(run("DISPLAY=" + display + " xwininfo -root > " + info + " 2>/dev/null"), 0);
    std::ifstream f(info);
    std::string line, id;
    while (std::getline(f, line))
        if (line.find("Window id:") != std::string::npos) {
            std::istringstream ls(line.substr(line.find("Window id:") + 10));
            ls >> id;
        }
    std::remove(info.c_str());
    ASSERT_FALSE(id.empty());
    picture q = run_and_capture({}, 800, 600, 3, id.c_str());
    expect_scale(q, 800, 600, 3);
}

// An installation staged below a temporary root runs as it is: the program
// finds the plug-in installed beside it without --plugin.
TEST(host_program, staged_install_runs_and_finds_its_plugin) {
    // The plug-in must lie only below the staging root, else the program
    // could find the one installed on this machine.
    if (exists(PL_INSTALLED_PLUGIN)) GTEST_SKIP() << PL_INSTALLED_PLUGIN << " is installed on this machine";
    const std::string root = temp_dir("install");
    ASSERT_FALSE(root.empty());
    ASSERT_EQ(run("DESTDIR=" + root + " " + PL_CMAKE_COMMAND + " --install " + PL_BUILD_DIR + " > /dev/null"), 0);
    const std::string prog = root + PL_INSTALLED_PROGRAM;
    EXPECT_TRUE(exists(prog));
    EXPECT_TRUE(exists(root + PL_INSTALLED_PLUGIN));
    EXPECT_TRUE(exists(root + PL_INSTALLED_CONFIG));
    const std::string out = root + "/frames";
    ASSERT_EQ(run(prog + " --headless --size 400x400 --seconds 0.3 --every 100 --weather off --out " + out), 0);
    picture p;
    ASSERT_TRUE(read_png(out + "/frame-00000.png", &p));
    EXPECT_EQ(p.w, 400);
    EXPECT_EQ(p.h, 400);
    expect_scale(p, p.w, p.h, 2);  // 400 / 192 + 0.5 = 2.58
    run("rm -rf '" + root + "'");
}

// An install relocated at install time with --prefix puts every file below
// that prefix, from a build configured with the default one, and the
// installed program runs from there.
TEST(host_program, install_prefix_given_at_install_time_holds_everything) {
#ifndef PL_INSTALL_RELOCATABLE
    GTEST_SKIP() << "an install destination was configured as an absolute path";
#endif
    const std::string root = temp_dir("prefix");
    ASSERT_FALSE(root.empty());
    const std::string manifest = root + "/manifest.txt";
    ASSERT_EQ(run(std::string(PL_CMAKE_COMMAND) + " --install " + PL_BUILD_DIR + " --prefix " + root + "/p > " +
                  manifest),
              0);
    // Every file cmake says it installed lies below the prefix.
    std::ifstream m(manifest);
    int files = 0;
    for (std::string line; std::getline(m, line);) {
        if (line.rfind("-- Installing: ", 0) != 0 && line.rfind("-- Up-to-date: ", 0) != 0) continue;
        const std::string path = line.substr(15);
        EXPECT_EQ(path.rfind(root + "/p/", 0), 0u) << path;
        EXPECT_TRUE(exists(path)) << path;
        files++;
    }
    EXPECT_GE(files, 4);  // program, plug-in, settings description, manual page
    const std::string prefix = PL_INSTALL_PREFIX;
    auto moved = [&](const std::string &full) { return root + "/p" + full.substr(prefix.size()); };
    const std::string prog = moved(PL_INSTALLED_PROGRAM);
    EXPECT_TRUE(exists(prog)) << prog;
    EXPECT_TRUE(exists(moved(PL_INSTALLED_PLUGIN)));
    EXPECT_TRUE(exists(moved(PL_INSTALLED_CONFIG)));
    EXPECT_TRUE(exists(root + "/p/share/man/man6/pellowyn.6"));
    const std::string out = root + "/frames";
    ASSERT_EQ(run(prog + " --headless --size 200x200 --seconds 0.2 --every 100 --weather off --out " + out), 0);
    picture p;
    EXPECT_TRUE(read_png(out + "/frame-00000.png", &p));
    run("rm -rf '" + root + "'");
}

}  // namespace

#endif  // PL_HOST_PROGRAM
