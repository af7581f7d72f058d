// Writing logical frames as PNG files, scaled up with crisp pixels.
#pragma once
#include <cstdint>

// Writes w x h pixels 0x00RRGGBB as an RGB PNG, each pixel a scale x scale
// block. Returns 1 on success, 0 on failure.
int pl_write_png(const char *path, const uint32_t *px, int w, int h, int scale);
