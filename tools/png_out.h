// Writing logical frames as PNG files, scaled up with crisp pixels.
#pragma once
#include <cstdint>

// The reason given when w * scale or h * scale is over 65535 pixels.
constexpr int PL_PNG_TOO_LARGE = -1;

// Writes w x h pixels 0x00RRGGBB as an RGB PNG, each pixel a scale x scale
// block. The file is written whole or not at all: under a temporary name
// in the same directory, renamed to path only once every write and the
// close succeeded; a name that links to a file is followed, and an existing
// file that is not a regular one (a device, a pipe) is written directly.
// Returns 1 on success. On failure returns 0, leaves no file of its own
// behind, and sets *why to the errno value of the step that failed or to
// PL_PNG_TOO_LARGE.
int pl_write_png(const char *path, const uint32_t *px, int w, int h, int scale, int *why);

// The words for a reason set by pl_write_png, for a message.
const char *pl_png_why(int why);
