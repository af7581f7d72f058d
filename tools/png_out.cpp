#include "png_out.h"

#include <png.h>

#include <cstdio>
#include <vector>

int pl_write_png(const char *path, const uint32_t *px, int w, int h, int scale) {
    // PNG sides are 31-bit, and the row buffer must not wrap: refuse a
    // picture over 65535 pixels a side (far more than any screen).
    if (!path || !px || w <= 0 || h <= 0 || scale <= 0) return 0;
    if ((long long)w * scale > 65535 || (long long)h * scale > 65535) return 0;
    FILE *f = std::fopen(path, "wb");
    if (!f) return 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return 0;
    }
    png_init_io(png, f);
    const int ow = w * scale, oh = h * scale;
    png_set_IHDR(png, info, ow, oh, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row((size_t)ow * 3);
    for (int y = 0; y < oh; y++) {
        const uint32_t *src = px + (size_t)(y / scale) * w;
        for (int x = 0; x < ow; x++) {
            uint32_t c = src[x / scale];
            row[(size_t)x * 3 + 0] = (png_byte)(c >> 16);
            row[(size_t)x * 3 + 1] = (png_byte)(c >> 8);
            row[(size_t)x * 3 + 2] = (png_byte)c;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return 1;
}
