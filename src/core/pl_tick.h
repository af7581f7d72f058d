// The steps of the tick that tests and tools call on their own: the
// holiday rule, the calendar copy, the camera, the guest spawner and
// movement, and the particle physics.
#pragma once

#include <cstdint>

#include "pl_core.h"

// Lunar New Year, one (month 1..12, day) pair per year from 2024 to 2044.
constexpr int CNY_FIRST_YEAR = 2024;
constexpr int CNY_LAST_YEAR = 2044;
constexpr uint8_t CNY_MD[21][2] = {
    {2, 10}, {1, 29}, {2, 17}, {2, 6},  {1, 26}, {2, 13}, {2, 3},  // 2024..2030
    {1, 23}, {2, 11}, {1, 31}, {2, 19}, {2, 8},  {1, 28}, {2, 15}, // 2031..2037
    {2, 4},  {1, 24}, {2, 12}, {2, 1},  {1, 22}, {2, 10}, {1, 30}, // 2038..2044
};

// Today's holiday (pl_holiday) for a full year, a month 0..11, a day of the
// month and a weekday 0 = Sunday.
i32 pl_holiday_for(i32 year, i32 mon, i32 mday, i32 wday);

// Copies hour, minute, second, weekday, month, day and year from the
// calendar clock; leaves them as they were when the local time is missing.
void pl_copy_calendar(pl_world *W);

// Moves the camera after the hero: cam_x, cam_dyf, cam_dy and space_k.
void pl_step_camera(pl_world *W, f32 dt);

// The guest spawner and the movement of every busy guest slot; fc is the
// canvas's left world column of the previous step.
void pl_guest_spawner(pl_world *W, f32 dt);
void step_guests(pl_world *W, f32 dt, i64 fc);
// Tools' seam: asks for a guest of the given kind. Returns 1 when a slot
// already holds one; otherwise tries spawn_guest (the kind's own rules
// apply; a declined try still spends its draws) and returns 1 when a slot
// holds one afterwards, 0 when not.
i32 pl_guest_request(pl_world *W, i32 kind);

// Moves every live particle by dt and applies its kind's gravity or rule.
void pl_step_particles(pl_world *W, f32 dt);
