// pl_render: one whole frame, back to front, from the world record alone.
// This file owns the paint order and every switch that turns a layer on.
#include <cmath>

#include "backdrop/pl_backdrop.h"
#include "compositor/cover.h"
#include "compositor/pl_comp_b.h"
#include "core/pl_draw.h"
#include "holidays/pl_holidays.h"
#include "panels/pl_panels.h"
#include "pl_comp.h"
#include "underground/pl_underground.h"

void (*pl_render_hook)(const char *layer) = nullptr;

namespace {

inline void mark(const char *layer) {
    if (pl_render_hook) pl_render_hook(layer);
}

inline bool burrow_kind(i32 k) { return k >= PL_GUEST_HEDGEHOG && k <= PL_GUEST_BEETLE; }

}  // namespace

void pl_render(pl_world *W) {
    if (!W || !W->px) return;
    // Several layers ask the terrain of the same columns: remember it.
    terrain_frame_begin(W);
    // Which rows of each column the terrain (and later layers) paint over.
    cover_frame_begin(W);
    lake_water_cover(W);

    // Sky.
    mark("sky bands");
    draw_sky_bands(W);
    mark("stars");
    draw_stars(W);
    f32 stars = pal_stars(W);
    if ((stars > W->space_k ? stars : W->space_k) > 0.6f) {
        mark("shooting star");
        draw_meteors(W);
    }
    if (W->cam_dy >= 30) {
        mark("planets");
        draw_planets(W);
    }
    if (W->space_k <= 0.97f) {
        mark("sun or moon");
        draw_sky_body(W);
    }

    // Backdrop: clouds, fireworks, skylines, the year tower, monuments.
    bool fw = W->holiday == PL_HOL_LUNAR_NEW_YEAR || W->holiday == PL_HOL_NEW_YEAR ||
              W->holiday == PL_HOL_NEW_YEARS_EVE;
    bool new_year = W->holiday == PL_HOL_NEW_YEAR || W->holiday == PL_HOL_NEW_YEARS_EVE;
    if (W->space_k < 0.92f) {
        mark("clouds 0 1");
        draw_cloud_layers_01(W);
    }
    if (fw && W->space_k < 0.9f) {
        mark("fireworks");
        draw_fireworks_show(W);
    }
    mark("skyline 0");
    draw_skyline_far(W);
    if (W->space_k < 0.92f) {
        mark("clouds 2");
        draw_cloud_layer_2(W);
    }
    mark("skylines 1 2");
    draw_skylines_near(W);
    if (new_year && W->space_k < 0.9f) {
        mark("year tower");
        draw_year_tower(W);
    }
    mark("monuments");
    draw_landmarks(W, 0);

    // Mid-ground and the ground band.
    mark("mid-ground");
    draw_mid_decor(W);
    if (W->lake_on) {
        mark("lake water");
        draw_lake_water(W);
    }
    mark("terrain");
    draw_terrain(W);
    if (W->road_on) {
        mark("road strip");
        draw_road_strip(W);
    }
    if (W->wave_on) {
        mark("wave strip");
        draw_wave_strip(W);
    }
    if (W->lake_on && W->pier > 0) {
        mark("piers");
        draw_piers(W);
    }
    mark("underground");
    draw_underground(W);

    // The lake bed; the swimming lakes also get their light and life.
    bool swim_lake = W->lake_on && W->lake_kind != PL_LAKE_NORMAL;
    if (W->lake_on) {
        mark("lake bed");
        draw_seabed(W);
    }
    if (swim_lake) {
        mark("sun shafts and schools");
        draw_sun_shafts(W);
        dv_schools(W);
        mark("deep features and swimmers");
        draw_deep_features(W);
        draw_swimmers(W);
    }

    // Things on and in the ground.
    mark("tunnels");
    draw_tunnels(W);
    if (W->mode == PL_MODE_DIG && W->alt <= -6.0f) {
        mark("head-lamp");
        draw_headlamp(W);
    }
    mark("ground props");
    draw_ground_props(W);
    mark("season flora");
    draw_season_flora(W);
    mark("holiday ground");
    draw_holiday_ground(W);
    mark("plaques");
    draw_landmarks(W, 1);
    mark("sky panels");
    draw_panels(W);

    // Burrowers first, then the panels below the surface, then the guests.
    i32 cam = (i32)wcol(W->cam_x);  // wraps far along; the guests widen it again
    for (i32 s = 0; s < PL_NGUESTS; ++s)
        if (burrow_kind(W->guests[s].kind)) {
            mark("burrow guest");
            draw_guest_deep(W, &W->guests[s], cam);
        }
    bool mine_row = W->mode == PL_MODE_DIG, lake_row = W->lake_on != 0;
    if (mine_row) mark("underground panels");
    if (lake_row) mark("lake-bed panels");
    if (mine_row || lake_row) draw_deep_panels(W);
    bool any_guest = false;
    for (i32 s = 0; s < PL_NGUESTS; ++s)
        if (W->guests[s].kind != PL_GUEST_NONE && !burrow_kind(W->guests[s].kind)) any_guest = true;
    if (any_guest) {
        mark("guests");
        draw_guests(W);
    }

    if (W->mode >= PL_MODE_WALK && W->mode <= PL_MODE_SWIM) {
        mark("hero");
        draw_hero(W);
    }
    mark("particles");
    draw_particles(W);
    if (W->lake_on) {
        mark("water tint");
        draw_water_tint(W);
    }

    // Screen-fixed overlays: the holiday foreground and the ambient layers
    // draw with cam_dy = 0; the frame ends by putting it back.
    i32 saved_dy = W->cam_dy;
    W->cam_dy = 0;
    if (W->holiday != PL_HOL_NONE && W->space_k < 0.9f) {
        mark("holiday foreground");
        hol_front(W);
    }
    mark("ambient");
    draw_ambient_layers(W);
    W->cam_dy = saved_dy;
    cover_frame_end(W);
    terrain_frame_end(W);
}
