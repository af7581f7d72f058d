// The hologram shader's colour conversion and blend for a run of cells.
#pragma once

#include "pl_draw.h"

// out[i] = holo_hsv(h[i], s[i], v[i]) for i in 0..n-1, four cells at a time
// where the hue allows; the same colours as the one-cell form.
void holo_hsv_n(const f32 *h, const f32 *s, const f32 *v, u32 *out, i32 n);

// p[i] = mixc(p[i], c[i], a[i]) for each i < n with a[i] >= 0 (the others
// are left as they are), four words at a time where the machine allows.
void holo_mix_cells(u32 *p, const u32 *c, const i32 *a, i32 n);
