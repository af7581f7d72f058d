// The sky's backdrop layers between the sun and the year tower, back to
// front as pl_render calls them: cloud layers 0 and 1, the holiday's
// fireworks, the far skyline, cloud layer 2 and the near skylines. The
// clouds, skylines and fireworks are painted by their own subsystems;
// here they get their arguments.
#include "backdrop/bg_internal.h"
#include "backdrop/pl_backdrop.h"
#include "core/pl_draw.h"
#include "holidays/pl_holidays.h"
#include "pl_comp.h"

namespace {

// Skyline scale for the canvas height.
f32 sky_scale(const pl_world *W) { return (f32)W->h / 180.0f; }

}  // namespace

void draw_cloud_layers_01(pl_world *W) {
    draw_clouds(W, 0, 150, 18, 36, 0.03, 1.2, 0.06f, 0.26f);
    draw_clouds(W, 1, 190, 28, 54, 0.06, 2.0, 0.20f, 0.42f);
}

i32 fireworks_shells(const pl_world *W) {
    switch (W->holiday) {
        case PL_HOL_LUNAR_NEW_YEAR: return 4;
        case PL_HOL_NEW_YEAR: return 6;
        case PL_HOL_NEW_YEARS_EVE: {
            i32 L = day_left(W);
            if (L < 1) L = 1;
            f32 k = 1.0f - (f32)L / 21600.0f;
            k = k < 0.0f ? 0.0f : (k > 1.0f ? 1.0f : k);
            return 1 + (i32)(5.0f * k);
        }
        default: return 0;
    }
}

void draw_fireworks_show(pl_world *W) {
    i32 shells = fireworks_shells(W);
    if (shells <= 0) return;
    if (W->holiday == PL_HOL_LUNAR_NEW_YEAR)
        hol_fireworks(W, shells, 3, 1.0f);
    else
        hol_fireworks(W, shells, 8, 1.15f);
}

void draw_skyline_far(pl_world *W) {
    f32 s = sky_scale(W);
    draw_bg_layer(W, 0, bg_layer_lo(s, 0), bg_layer_hi(s, 0), pal_bg0(W), 1, BG_PARALLAX[0]);
}

void draw_cloud_layer_2(pl_world *W) { draw_clouds(W, 2, 230, 34, 70, 0.14, 3.0, 0.38f, 0.58f); }

void draw_skylines_near(pl_world *W) {
    f32 s = sky_scale(W);
    draw_bg_layers_near(W, bg_layer_lo(s, 1), bg_layer_hi(s, 1), pal_bg1(W), BG_PARALLAX[1], bg_layer_lo(s, 2),
                        bg_layer_hi(s, 2), pal_bg2(W), BG_PARALLAX[2]);
}
