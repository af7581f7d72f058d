// Pellowyn engine: the world record and the engine's outward operations.
//
// One record per screen. The host creates it, feeds it preferences and
// weather, steps it about 30 times a second and asks it to paint a frame.
// Everything else in the engine takes the record as its first argument.
#pragma once

#include <cstdint>

typedef int32_t i32;
typedef uint32_t u32;
typedef int16_t i16;
typedef int64_t i64;
typedef float f32;
typedef double f64;

enum { PL_NPARTS = 192, PL_NGUESTS = 3, PL_TUN_SLOTS = 2048, PL_PAL_WORDS = 34 };

// Activity modes.
enum pl_mode : i32 {
    PL_MODE_WALK = 0,
    PL_MODE_WINGS = 1,
    PL_MODE_FLYING_CAR = 2,
    PL_MODE_ROCKET = 3,
    PL_MODE_BALLOON = 4,
    PL_MODE_CARPET = 5,
    PL_MODE_JETPACK = 6,
    PL_MODE_DIG = 7,
    PL_MODE_SUB = 8,
    PL_MODE_BOAT = 9,
    PL_MODE_VEHICLE = 10,
    PL_MODE_SWIM = 11,
};

// Per-mode states (`fly_phase` for the flights, `mstate` for the rest).
enum pl_flight : i32 { PL_FLIGHT_PREP = 0, PL_FLIGHT_AIR = 1, PL_FLIGHT_LAND = 2 };
enum pl_rocket : i32 {
    PL_ROCKET_COUNTDOWN = 0, PL_ROCKET_ASCENT = 1, PL_ROCKET_TILT = 2, PL_ROCKET_CRUISE = 3,
    PL_ROCKET_TILT_BACK = 4, PL_ROCKET_DESCENT = 5, PL_ROCKET_LANDED = 6,
};
enum pl_dig : i32 { PL_DIG_PREPARE = 0, PL_DIG_DOWN = 1, PL_DIG_TUNNEL = 2, PL_DIG_RISE = 3, PL_DIG_OUT = 4 };
enum pl_sub : i32 {
    PL_SUB_WALK = 0, PL_SUB_FLOAT = 1, PL_SUB_DIVE = 2, PL_SUB_CRUISE = 3, PL_SUB_SURFACE = 4, PL_SUB_SAIL = 5,
};
enum pl_boating : i32 {
    PL_BOATING_WALK = 0, PL_BOATING_BOARD = 1, PL_BOATING_SAIL = 2, PL_BOATING_DOCK = 3, PL_BOATING_LEAVE = 4,
};
enum pl_drive : i32 { PL_DRIVE_WALK = 0, PL_DRIVE_ACCEL = 1, PL_DRIVE_CRUISE = 2, PL_DRIVE_BRAKE = 3, PL_DRIVE_EXIT = 4 };
enum pl_swim : i32 {
    PL_SWIM_WALK = 0, PL_SWIM_WADE = 1, PL_SWIM_DIVE = 2, PL_SWIM_EXPLORE = 3, PL_SWIM_RISE = 4, PL_SWIM_OUT = 5,
};

enum pl_holiday : i32 {
    PL_HOL_NONE = 0,
    PL_HOL_XMAS_EVE = 1,
    PL_HOL_XMAS = 2,
    PL_HOL_VALENTINE = 3,
    PL_HOL_THANKSGIVING = 4,
    PL_HOL_LUNAR_NEW_YEAR = 5,
    PL_HOL_VETERANS = 6,
    PL_HOL_NEW_YEAR = 7,
    PL_HOL_HALLOWEEN = 8,
    PL_HOL_NEW_YEARS_EVE = 9,
};

enum pl_particle_kind : i32 {
    PK_SPARKLE_HEAVY = 0, PK_DUST = 1, PK_SMOKE = 2, PK_EMBER = 3, PK_HEART = 4, PK_SPARKLE = 5,
    PK_GLINT = 6, PK_DROP = 7, PK_BUBBLE = 8, PK_SPLASH = 9, PK_DIRT = 10,
};

enum pl_guest_kind : i32 {
    PL_GUEST_NONE = 0,
    PL_GUEST_FOX = 1, PL_GUEST_SLIME = 2, PL_GUEST_ROBOT = 3, PL_GUEST_KIN = 4,
    PL_GUEST_WISP_FIRE = 5, PL_GUEST_WISP_WATER = 6, PL_GUEST_WISP_EARTH = 7, PL_GUEST_WISP_AIR = 8,
    PL_GUEST_GHOST = 9, PL_GUEST_BIRDS = 10, PL_GUEST_WIZARD = 11, PL_GUEST_DRAGON = 12, PL_GUEST_UFO = 13,
    PL_GUEST_HEDGEHOG = 14, PL_GUEST_WORM = 15, PL_GUEST_MOLE = 16, PL_GUEST_BEETLE = 17,
    PL_GUEST_FISH = 18, PL_GUEST_JELLYFISH = 19, PL_GUEST_TURTLE = 20, PL_GUEST_CRAB = 21,
    PL_GUEST_OCTOPUS = 22, PL_GUEST_WHALE = 23, PL_GUEST_DOLPHIN = 24,
    PL_GUEST_CORGI = 25, PL_GUEST_DALMATIAN = 26, PL_GUEST_HUSKY = 27,
};

enum pl_theme : i32 {
    PL_THEME_DAY = 0, PL_THEME_DESERT = 1, PL_THEME_SUNSET = 2, PL_THEME_DUSK = 3, PL_THEME_VOLCANIC = 4,
    PL_THEME_NIGHT = 5, PL_THEME_FANTASY = 6, PL_THEME_SNOW = 7, PL_THEME_DAWN = 8,
};
enum pl_season : i32 { PL_SEASON_SPRING = 0, PL_SEASON_SUMMER = 1, PL_SEASON_AUTUMN = 2, PL_SEASON_WINTER = 3 };
enum pl_body_kind : i32 { PL_BODY_SUN = 0, PL_BODY_MOON = 1 };
enum pl_lake_kind : i32 { PL_LAKE_NORMAL = 0, PL_LAKE_SHALLOW = 1, PL_LAKE_DEEP = 2 };
enum pl_boat_kind : i32 {
    PL_BOAT_SAILBOAT = 0, PL_BOAT_TUG = 1, PL_BOAT_JETSKI = 2, PL_BOAT_SPEEDBOAT = 3, PL_BOAT_DUCK = 4, PL_BOAT_SHIP = 5,
};
enum pl_veh_kind : i32 {
    PL_VEH_BICYCLE = 0, PL_VEH_MOTORBIKE = 1, PL_VEH_ROADSTER = 2, PL_VEH_EV = 3, PL_VEH_CAR = 4,
    PL_VEH_FORKLIFT = 5, PL_VEH_SEMI = 6, PL_VEH_BUS = 7, PL_VEH_SKATEBOARD = 8, PL_VEH_BALANCER = 9,
    PL_VEH_JEEP = 10,
};

struct pl_particle {
    f64 x;      // world x
    f32 y;      // row (before cam_dy)
    f32 vx;     // px/s
    f32 vy;     // px/s, positive downward
    f32 life;   // seconds left; free when <= 0
    f32 life0;  // life at emission
    i32 kind;   // pl_particle_kind
    u32 col;    // 0x00RRGGBB
};

struct pl_guest {
    i32 kind;    // pl_guest_kind; 0 = free slot
    i32 gstate;  // per-kind behaviour state
    i32 dir;     // +1 right, -1 left
    f64 x;       // world x
    f32 y;       // base row
    f32 vx;      // horizontal speed
    f32 t1;      // per-kind slot
    f32 age;     // seconds since spawn
    f32 life;    // per-kind lifetime / greeting / hover time
    f32 ph;      // per-kind slot
    f32 t2;      // per-kind slot
    f32 t3;      // per-kind slot
    u32 rnd;     // random bits for the drawn variant
};

struct pl_world {
    // Canvas, seed and clocks
    i32 w, h;       // logical canvas, each at least 64
    i32 ground_y;   // (int)(0.76f * h)
    i32 cam_dy;     // vertical draw offset added to every row
    u32 *px;        // w*h pixels 0x00RRGGBB, row-major
    u32 seed;
    u32 rng;        // xorshift32 state of the simulation
    f64 t;          // simulated seconds
    f64 pal_off;    // theme-cycle offset, 0 <= pal_off < 16200

    // Hero
    f64 hero_x;
    f32 hero_y;
    f32 alt;
    f32 alt_v;
    f32 ground_at_hero;
    f32 speed;
    i32 mode;
    i32 last_mode;
    i32 prev_mode;
    i32 fly_phase;
    i32 mstate;
    i32 resting;
    i32 touched;
    f32 t_phase;
    f32 t_state;
    f32 dur;
    f32 t_next;
    f32 t_rest;
    f32 t_to_rest;
    f32 walk_ph;
    f32 blink;
    f32 t_blink;
    f32 t_roll;
    f32 tilt;
    f32 climb_v;
    f32 phase;
    f32 cam_dyf;
    f32 t_fx;
    f64 cam_x;
    i32 hero_sx;

    // Palette and sky
    u32 pal[PL_PAL_WORDS];
    i32 theme;
    i32 theme_next;
    f32 theme_mix;
    f32 body_y;
    i32 body_kind;
    u32 body_col;
    f32 space_k;

    // Lake
    i32 lake_on;
    f64 lake_x0;
    f64 lake_x1;
    f32 lake_max_depth;
    u32 lake_seed;
    i32 lake_kind;
    i32 swim_deep;

    // Tunnel ring
    u32 tun_x[PL_TUN_SLOTS];
    i16 tun_y[PL_TUN_SLOTS];
    i16 tun_r[PL_TUN_SLOTS];

    // Scratch, dig and seasons
    u32 deco_seed;
    f32 dig_slope;
    f32 season_w[4];
    f64 seg_off;
    i32 seg0;
    i32 seg0_style;
    i32 seg_c;
    i32 seg_c_style;
    f32 dig_dir;

    // Particles and guests
    pl_particle parts[PL_NPARTS];
    pl_guest guests[PL_NGUESTS];
    f32 t_guest;
    i32 panel_ink;

    // Rides and zones
    i32 boat;
    i32 boat_last;
    i32 pier;
    i32 veh;
    i32 veh_last;
    i32 wave_on;
    f64 wave_x0;
    f64 wave_x1;
    f32 wave_amp;
    f32 wave_len;
    f32 wave_ph;
    u32 wave_seed;
    i32 road_on;
    i32 road_h;
    f64 road_x0;
    f64 road_x1;

    // Preferences and weather
    i32 clock24;
    i32 fahr;
    i32 wx_valid;
    i32 wx_code;
    i32 wx_day;
    f32 wx_temp;

    // Calendar copy
    i32 hour;
    i32 min;
    i32 sec;
    i32 wday;
    i32 mon;
    i32 mday;
    f64 t_cal;
    i32 year;
    i32 holiday;
    i32 panel_date_style;
};

// Lifecycle and inputs.
i32 pl_pick_scale(i32 pixel_w, i32 pixel_h);
pl_world *pl_create(i32 w, i32 h, u32 seed);
void pl_destroy(pl_world *W);
void pl_resize(pl_world *W, i32 w, i32 h);
u32 *pl_pixels(pl_world *W);
i32 pl_width(const pl_world *W);
i32 pl_height(const pl_world *W);
void pl_set_prefs(pl_world *W, i32 clock24, i32 fahrenheit);
void pl_set_weather(pl_world *W, i32 valid, i32 code, i32 is_day, f32 temp_c);

// Time and frames.
void pl_step(pl_world *W, f64 dt);
void pl_render(pl_world *W);
