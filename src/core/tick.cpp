// The tick: clock and calendar, today's holiday, the hero, the guests, the
// camera, the palette and the particles, in this order.
#include <algorithm>
#include <cmath>
#include <ctime>

#include "pl_core.h"
#include "pl_tick.h"

i32 pl_holiday_for(i32 year, i32 mon, i32 mday, i32 wday) {
    const i32 m = mon + 1, d = mday;
    if (m == 12 && d == 24) return PL_HOL_XMAS_EVE;
    if (m == 12 && d == 25) return PL_HOL_XMAS;
    if (m == 2 && d == 14) return PL_HOL_VALENTINE;
    if (m == 11 && d == 11) return PL_HOL_VETERANS;
    if (m == 11) {
        if (wday == 4 && d >= 22 && d <= 28) return PL_HOL_THANKSGIVING;
    } else {
        if (m == 1 && d == 1) return PL_HOL_NEW_YEAR;
        if (m == 12 && d == 31) return PL_HOL_NEW_YEARS_EVE;
        if (m == 10 && d == 31) return PL_HOL_HALLOWEEN;
    }
    if (year >= CNY_FIRST_YEAR && year <= CNY_LAST_YEAR) {
        const uint8_t *md = CNY_MD[year - CNY_FIRST_YEAR];
        if (m == md[0] && d == md[1]) return PL_HOL_LUNAR_NEW_YEAR;
    }
    return PL_HOL_NONE;
}

void pl_copy_calendar(pl_world *W) {
    std::tm tm{};
    if (!pl_local_time(&tm)) return;
    W->hour = tm.tm_hour;
    W->min = tm.tm_min;
    W->sec = tm.tm_sec;
    W->wday = tm.tm_wday;
    W->mon = tm.tm_mon;
    W->mday = tm.tm_mday;
    // A calendar may report any int as the year since 1900.
    W->year = (i32)std::clamp<i64>((i64)tm.tm_year + 1900, INT32_MIN, INT32_MAX);
}

void pl_step_camera(pl_world *W, f32 dt) {
    W->cam_x = std::floor(W->hero_x) - (f64)W->hero_sx;

    // Target: pan down to follow the hero below ground or under water (twice
    // the depth up to 0.22 h, one for one beyond); pan up so the feet never
    // rise above row 0.46 h.
    const f32 h = (f32)W->h;
    const f32 d = W->hero_y - (f32)W->ground_y - 4.0f;
    f32 target;
    if (d > 0.0f) {
        target = -(d + std::min(d, 0.22f * h));
    } else {
        f32 v = 0.46f * h - W->hero_y;
        target = v < 0.0f ? 0.0f : std::min(v, 100000.0f);
    }

    if (target >= 0.0f && W->cam_dyf >= 0.0f) {
        W->cam_dyf = target;
    } else {
        f32 n = W->cam_dyf + std::min(1.5f * dt, 1.0f) * (target - W->cam_dyf);
        if (target >= 0.0f && n > -0.5f)
            W->cam_dyf = target;
        else
            W->cam_dyf = n;
    }
    W->cam_dy = (i32)std::floor(W->cam_dyf);

    f32 s = std::clamp((W->cam_dyf - 0.5f * h) / (0.8f * h), 0.0f, 1.0f);
    W->space_k = s * s * (3.0f - 2.0f * s);
}

void pl_step(pl_world *W, f64 dt) {
    if (!W) return;
    // 1-2. A stalled host never moves the world by more than 0.1 s; a
    // negative (or not-a-number) step moves nothing.
    dt = std::min(0.1, std::max(0.0, dt));
    W->t += dt;

    // 3. Calendar copy about four times a second.
    W->t_cal -= dt;
    if (W->t_cal <= 0.0) {
        pl_copy_calendar(W);
        W->t_cal = 0.25;
    }

    // 4. Single precision from here on.
    const f32 fdt = (f32)dt;

    // 5. Holiday.
    W->holiday = pl_holiday_for(W->year, W->mon, W->mday, W->wday);

    // 6. The hero.
    step_glimmet(W, fdt);

    // 7. Guests, against the camera column of the previous step.
    const i64 fc = wcol(W->cam_x);
    pl_guest_spawner(W, fdt);
    step_guests(W, fdt, fc);

    // 8. Camera.
    pl_step_camera(W, fdt);

    // 9. Palette.
    update_palette(W);

    // 10. Particles.
    pl_step_particles(W, fdt);
}
