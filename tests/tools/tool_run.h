// Running the tools from the tests, and reading back the PNG files they
// wrote.
#pragma once

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

struct tool_outcome {
    int status;       // the exit status, or -1 when the command did not exit
    std::string err;  // what it wrote on stderr
};

// Runs a shell command in dir (empty: here), its stdout to /dev/null and its
// stderr captured. A command that ran on would be stopped by the time-out and
// fail the test. With a limit, files the command writes may grow to that many
// bytes; SIGXFSZ is ignored, so a write past the limit fails with EFBIG as on
// a full disk instead of ending the writer. mask is the command's umask.
inline tool_outcome run_in(const std::string &dir, const std::string &cmd, long long limit = 0, mode_t mask = 022) {
    int fds[2];
    if (pipe(fds) != 0) return {-1, ""};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
        signal(SIGXFSZ, SIG_IGN);
        if (limit > 0) {
            const rlimit r = {(rlim_t)limit, (rlim_t)limit};
            setrlimit(RLIMIT_FSIZE, &r);
        }
        umask(mask);
        execl("/bin/sh", "sh", "-c", ("exec timeout 60 " + cmd).c_str(), (char *)nullptr);
        _exit(127);
    }
    close(fds[1]);
    std::string err;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) err.append(buf, (size_t)n);
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, err};
}

// A new directory under /tmp (empty when none could be made), and its end.
inline std::string make_temp_dir(const char *tag) {
    std::string t = std::string("/tmp/pl-") + tag + "-XXXXXX";
    return mkdtemp(t.data()) ? t : "";
}
inline void remove_dir(const std::string &d) { std::system(("rm -rf '" + d + "'").c_str()); }

inline int lines(const std::string &s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// Reads a PNG file whole as 0x00RRGGBB pixels; false when libpng cannot read
// every pixel of it.
inline bool read_png(const std::string &path, std::vector<uint32_t> *px, int *w, int *h) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) return false;
    *w = (int)img.width;
    *h = (int)img.height;
    px->resize((size_t)*w * *h);
    for (size_t i = 0; i < px->size(); i++)
        (*px)[i] = (uint32_t)rgb[3 * i] << 16 | (uint32_t)rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
    return true;
}
