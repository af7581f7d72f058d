// The boats: the sailboat, whose sail is hoisted while the hero boards and
// flutters between two frames, and the frame of the five motor vessels (where
// a vessel floats, how it bobs or dips, which hull colour a lake gives it).
#include <algorithm>
#include <cmath>

#include "rides/pl_rides_int.h"

namespace {

// The hull sprite: blit puts its top-left cell 18 columns left of sx and 8 rows above the bobbed
// water row, the same column origin the sail rows use.
PL_SPRITE(BOAT_HULL,
          "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkWWk",
          "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWk",
          "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWk",
          "kRRRRRWWWWWWWWWWWWWWWWWWWWWWWWRRRRRk",
          "kRRRRRRRRlIRRRlIRRRlIRRRlIRRRRRRRRRk",
          ".kRRRRRRRIIRRRIIRRRIIRRRIIRRRRRRRRk",
          ".kRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRk",
          "..krrrrrrrrrrrrrrrrrrrrrrrrrrrrrrk",
          "..krrrrrrrrrrrrrrrrrrrrrrrrrrrrrrk",
          "...kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
          ".");
// Sail frame A, 30 rows from the masthead down. Rows differ in length because each is drawn from
// column sx - 18 until its end, with '.' and ' ' cells skipped.
constexpr const char *const BOAT_SAIL_A_r[30] = {
    "..............kQQQQkkk",
    "...............kQQRRRRk",
    "...............kQQRRRRk",
    "..............kWQQkkkk",
    "..............kWQQk",
    ".............kWWQQk",
    "............kWWWQQbk",
    "...........kWWWWQQbbk",
    "..........kWWWWWQQbbbk",
    ".........kGWWWWWQQbbbbkk",
    "........kWGWWWWWQQbbbbbbk",
    ".......kWWGWWWWWQQbbbbbbbk",
    ".......kWGWWWWWWQQbbbbbbbk",
    "......kWWGWWWWWWQQbbbbbbbWk",
    ".....kWWWGWWWWWWQQbbbbbbbWbk",
    "....kWWWWGWWWWWWQQbbbbbbWbbbk",
    "...kWWWWWGWWWWWWQQbbbbbbWbbbbkk",
    "..kWWWWWWGWWWWWWQQbbbbbbWbbbbbbk",
    ".kWWWWWWGWWWWWWWQQbbbbbbWbbbbbbbk",
    "kWWWWWWWGWWWWWWWQQbbbbbbWbbbbbbbbk",
    "kQQQQQQQQQQQQQQQQQkkkkkkkkkkkkkkk",
    ".kkkkkkkkkkkkkkkQQk",
    "...............kQQk",
    "...............kQQk",
    "...............kQQk",
    "...............kQQk",
    "...............kQQk",
    "...............kQQk",
    "...............kQQk",
    "...............kQQk",
};
// Frame B; alternating it with frame A makes the flutter.
constexpr const char *const BOAT_SAIL_B_r[30] = {
    "..............kQQQQkkkk",
    "...............kQQRRRRRk",
    "..............kkQQRRRRRk",
    ".............kWWQQkkkkk",
    ".............kWWQQk",
    ".............kWWQQk",
    "............kWWWQQbk",
    "...........kWWWWQQbbk",
    "..........kWWWWWQQbbbk",
    "........kkGWWWWWQQbbbbk",
    ".......kWWGWWWWWQQbbbbbk",
    "......kWWWGWWWWWQQbbbbbbk",
    ".......kWGWWWWWWQQbbbbbbbk",
    "......kWWGWWWWWWQQbbbbbbbWk",
    ".....kWWWGWWWWWWQQbbbbbbbWbk",
    "....kWWWWGWWWWWWQQbbbbbbWbbbk",
    "..kkWWWWWGWWWWWWQQbbbbbbWbbbbk",
    ".kWWWWWWWGWWWWWWQQbbbbbbWbbbbbk",
    "kWWWWWWWGWWWWWWWQQbbbbbbWbbbbbbkk",
    "kWWWWWWWGWWWWWWWQQbbbbbbWbbbbbbbbk",
    "kQQQQQQQQQQQQQQQQQkkkkkkkkkkkkkkk",
    ".kkkkkkkkkkkkkkkQQk",
    "...............kQQk",
    "...............kQQk",
    "...............kQQk",
    "...............kQQk",
    "...............kQQk",
    "...............kQQk",
    "...............kQQk",
    "...............kQQk",
};

// Hull colours of the motor vessels; the frame picks the entry per lake.
constexpr u32 B_TUGC[4] = {0xD83A3Au, 0x2F7BD8u, 0x2FB05Au, 0xFF8A2Au};
// The jetski and speedboat lists have five entries and are picked by hash % 5; the tug, duck and
// ship lists have four and are picked by hash & 3.
constexpr u32 B_JETC[5] = {0xFF4FA0u, 0x2FD4F0u, 0xFFD23Fu, 0x7DDB5Cu, 0xFF6A2Au};
constexpr u32 B_SPDC[5] = {0xE8442Au, 0x2F7BD8u, 0x2FC4B2u, 0xFFD23Fu, 0xA77BF0u};
namespace boat_float_t {
constexpr u32 DUCK[4] = {0xFFD23Fu, 0xFF7AB0u, 0x6FD0FFu, 0xF4F4F8u};
}
constexpr u32 B_SHIPC[4] = {0xC8383Au, 0x2F7BD8u, 0x1FA89Au, 0xF08A2Au};

}  // namespace

void draw_h_boat(pl_world *W, i32 sx, i32 sy, i32 blink) {
    const f32 tf = (f32)W->t;
    // While boarding the sail stays down for 0.25 s and then rises over 0.9 s.
    i32 hidden = 0;
    if (W->mstate == PL_BOATING_BOARD) {
        // Worked example: a state time of 0.7 s gives f = 0.45 / 0.9 = 0.5, so 15 rows are shown
        // and rows 15..29 are drawn. The sail therefore rises from its foot, and the masthead rows
        // appear last.
        f32 f = (W->t_state - 0.25f) / 0.9f;
        f = f >= 0.0f ? std::min(f, 1.0f) : 0.0f;  // also a state time that is not a number
        const i32 shown = (i32)(f * 30.0f + 0.5f);
        hidden = std::max(0, 30 - shown);
    }
    // sin lies in -1..1, so sin + 0.5 floors to -1, 0 or 1. The same offset is added to the sail,
    // the rider and the hull, so all three move together.
    const i32 bob = (i32)floorf(sinf(2.3f * tf) + 0.5f);
    // When hidden is 30, no row would be drawn, so the frame pick and the loop are skipped.
    if (hidden < 30) {
        // The low bit of sat_i64(1.4 t) picks the frame, so the sail switches each time that value
        // steps.
        const char *const *sail = (sat_i64(tf * 1.4f) & 1) ? BOAT_SAIL_B_r : BOAT_SAIL_A_r;
        for (i32 i = hidden; i < 30; i++) {
            const char *row = sail[i];
            for (i32 j = 0; row[j]; j++)
                if (row[j] != '.' && row[j] != ' ') pset(W, sx - 18 + j, sy + bob - 38 + i, sp_col(row[j], 0));
        }
    }
    // The hull is blitted after the rider, so on any rows they share, the hull's painted cells
    // cover the rider.
    veh_rider(W, PL_RIDER_SEATED, sx - 11, sy + bob - 18, blink);
    blit(W, &BOAT_HULL, sx - 18, sy + bob - 8, 0);
}

// The lake seed and the world seed are mixed through lowbias32 twice. The same lake in the same
// world always gives the same hash, so a lake's vessel keeps its colour.
u32 boat_hash(const pl_world *W) {
    return lowbias32(lowbias32(W->lake_seed + 0x7F4A7C15u) ^ ((W->seed ^ 0xB0A7u) * PL_G));
}

i32 vessel_bob(const pl_world *W, i32 kind) {
    const f32 tf = (f32)W->t;
    switch (kind) {
    // floorf(0.8 sin + 0.5) spans -0.3..1.3, so the tug sways between -1 and 1; the duck and the
    // ship round the same way.
    case PL_BOAT_TUG: return (i32)floorf(0.8f * sinf(1.9f * tf) + 0.5f);
    // The jetski and speedboat only jolt by one row above speed 20, and only while their sine is
    // past its threshold.
    case PL_BOAT_JETSKI: return (W->speed > 20.0f && sinf(11.0f * tf) > 0.3f) ? 1 : 0;
    case PL_BOAT_SPEEDBOAT: return (W->speed > 20.0f && sinf(8.0f * tf) > 0.5f) ? 1 : 0;
    case PL_BOAT_DUCK: return (i32)floorf(sinf(1.7f * tf) + 0.5f);
    case PL_BOAT_SHIP: return (i32)floorf(0.9f * sinf(0.8f * tf) + 0.5f);
    default: return 0;
    }
}

u32 vessel_colour(i32 kind, u32 hash) {
    switch (kind) {
    case PL_BOAT_TUG: return B_TUGC[hash & 3u];
    case PL_BOAT_JETSKI: return B_JETC[hash % 5u];
    case PL_BOAT_SPEEDBOAT: return B_SPDC[hash % 5u];
    case PL_BOAT_DUCK: return boat_float_t::DUCK[hash & 3u];
    case PL_BOAT_SHIP: return B_SHIPC[hash & 3u];
    default: return 0;
    }
}

// Each motor vessel is centred on sx: x0 is half its length left of sx. For example, a length of
// 31 gives x0 = sx - 15 by integer division. The bob is folded into the waterline row before the
// painter runs.
void draw_h_vessel(pl_world *W, i32 sx, i32 sy, i32 blink) {
    const i32 kind = W->boat;
    // Only the motor vessels; any other kind draws nothing.
    if (kind < PL_BOAT_TUG || kind > PL_BOAT_SHIP) return;
    const u32 hash = boat_hash(W);
    const f32 nk = night_k(W);
    const i32 x0 = sx - BOATP[kind].len / 2;
    const i32 yb = sy + vessel_bob(W, kind);
    VESSEL_PAINTERS[kind](W, blink, x0, yb, vessel_colour(kind, hash), nk);
}
