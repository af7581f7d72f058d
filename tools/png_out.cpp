#include "png_out.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Where libpng's output goes, and the errno of the write that failed.
struct png_sink {
    FILE *f;
    int err;
};

void sink_write(png_structp png, png_bytep data, size_t n) {
    png_sink *s = (png_sink *)png_get_io_ptr(png);
    errno = 0;
    if (std::fwrite(data, 1, n, s->f) != n) {
        s->err = errno ? errno : EIO;
        png_error(png, "write");
    }
}

void sink_flush(png_structp png) {
    png_sink *s = (png_sink *)png_get_io_ptr(png);
    if (std::fflush(s->f) != 0) {
        s->err = errno ? errno : EIO;
        png_error(png, "flush");
    }
}

// The caller says why; libpng prints nothing.
void sink_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void sink_warning(png_structp, png_const_charp) {}

// The libpng part. An error inside libpng comes back to the setjmp below by
// longjmp, past every frame in between, so this function and the callbacks
// hold no object with a destructor: the row buffer is the caller's. Returns
// 0 or the errno of the failure.
int png_body(png_sink *sink, const uint32_t *px, int w, int h, int scale, png_byte *row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, sink_error, sink_warning);
    if (!png) return ENOMEM;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return ENOMEM;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        // Besides the writes, libpng fails here only for want of memory.
        return sink->err ? sink->err : ENOMEM;
    }
    png_set_write_fn(png, sink, sink_write, sink_flush);
    const int ow = w * scale, oh = h * scale;
    png_set_IHDR(png, info, ow, oh, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < oh; y++) {
        const uint32_t *src = px + (size_t)(y / scale) * w;
        for (int x = 0; x < ow; x++) {
            uint32_t c = src[x / scale];
            row[(size_t)x * 3 + 0] = (png_byte)(c >> 16);
            row[(size_t)x * 3 + 1] = (png_byte)(c >> 8);
            row[(size_t)x * 3 + 2] = (png_byte)c;
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return 0;
}

// Writes the picture to an open file and closes it. Returns 0 or the errno
// of the first step that failed; the close is checked too, since a small
// file sits in the stdio buffer until then.
int png_to_file(FILE *f, const uint32_t *px, int w, int h, int scale) {
    png_byte *row = (png_byte *)std::malloc((size_t)w * scale * 3);
    png_sink sink = {f, 0};
    int err = row ? png_body(&sink, px, w, h, scale, row) : ENOMEM;
    std::free(row);
    if (!err && std::fflush(f) != 0) err = errno ? errno : EIO;
    if (std::fclose(f) != 0 && !err) err = errno ? errno : EIO;
    return err;
}

// Opens a new file with a unique name beside target, ".NAME.XXXXXX", made
// as fopen would make it (0666 less the umask); *tmp gets its name. Returns
// the descriptor, or -1 with errno set and *tmp empty.
int open_temp(const std::string &target, std::string *tmp) {
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    // A long name is cut so that the temporary one stays within NAME_MAX.
    const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 200);
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    unsigned long long r = (unsigned long long)ts.tv_nsec ^ ((unsigned long long)ts.tv_sec << 20) ^
                           ((unsigned long long)getpid() << 40);
    for (int attempt = 0; attempt < 100; attempt++) {
        char suffix[8] = ".";
        for (int k = 1; k < 7; k++) {
            r = r * 6364136223846793005ULL + 1442695040888963407ULL;
            suffix[k] = LETTERS[(r >> 33) % 62];
        }
        const std::string name = dir + "." + base + suffix;
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            *tmp = name;
            return fd;
        }
        if (errno != EEXIST) break;
    }
    tmp->clear();
    return -1;
}

// pl_write_png without its reporting: returns 0 or the reason.
int write_png(const char *path, const uint32_t *px, int w, int h, int scale) {
    // PNG sides are 31-bit, and the row buffer must not wrap: refuse a
    // picture over 65535 pixels a side (far more than any screen).
    if (!path || !*path || !px || w <= 0 || h <= 0 || scale <= 0) return EINVAL;
    if ((long long)w * scale > 65535 || (long long)h * scale > 65535) return PL_PNG_TOO_LARGE;
    // A link is followed, as opening it would: the file it names is the one
    // replaced, and the link stays.
    std::string target = path;
    struct stat st {};
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode))
        if (char *real = realpath(path, nullptr)) {
            target = real;
            std::free(real);
        }
    const bool exists = stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return errno;
    if ((exists && S_ISDIR(st.st_mode)) || target.back() == '/') return EISDIR;
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a pipe cannot be replaced by renaming a file over it
        // (and /dev is no place for one): it is written directly, every
        // step checked.
        FILE *f = std::fopen(target.c_str(), "wbe");
        return f ? png_to_file(f, px, w, h, scale) : errno;
    }
    // A file that opening could not write is not replaced either.
    if (exists && access(target.c_str(), W_OK) != 0) return errno;
    std::string tmp;
    const int fd = open_temp(target, &tmp);
    if (fd < 0) return errno;
    int err = 0;
    // An existing file keeps its permissions, as when it is overwritten.
    if (exists && fchmod(fd, st.st_mode & 0777) != 0) err = errno;
    FILE *f = err ? nullptr : fdopen(fd, "wb");
    if (!err && !f) err = errno;
    if (f)
        err = png_to_file(f, px, w, h, scale);  // closes fd
    else
        close(fd);
    if (!err && rename(tmp.c_str(), target.c_str()) != 0) err = errno;
    if (err) unlink(tmp.c_str());
    return err;
}

}  // namespace

int pl_write_png(const char *path, const uint32_t *px, int w, int h, int scale, int *why) {
    const int err = write_png(path, px, w, h, scale);
    if (why) *why = err;
    return !err;
}

const char *pl_png_why(int why) {
    if (why == PL_PNG_TOO_LARGE) return "the picture is over 65535 pixels a side";
    return std::strerror(why);
}
