// Sines for the many small sways of the lake's life (kelp, tentacles,
// arms, the wreck's seaweed) and the sun shafts: a whole run of arguments
// at once, as the library's sine would give them.
#pragma once

#include "pl_engine.h"

// out[k] = sin(x[k]) for k < n, worked out in double precision and rounded
// to float: within 2e-7 of the library's std::sin(x[k]) (which errs by at
// most one unit in its last place), where |x[k]| < 2^19; other arguments
// (and ones that are not numbers) get std::sin itself. The sun shafts light
// their cells from these and call the library only for a cell whose alpha
// could differ within that margin.
void near_sines(const f32 *x, f32 *out, i32 n);

// out[k] = floor(std::sin(x[k]) * amp[k] + 0.5f) for k < n (saturated to
// i32), the swaying offsets of kelp, tentacles and arms: from near_sines,
// and from the library's sine for a sum lying near a whole number. The
// amplitudes lie within a few dozen.
void sine_floors(const f32 *x, const f32 *amp, i32 *out, i32 n);
