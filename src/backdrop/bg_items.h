// What a skyline layer hands its items: the layer's parameters for this
// frame and the segment being furnished.
#pragma once

#include "bg_internal.h"

// The night factor's thresholds in the items' painters, each the one place
// its value is written: the painters test them, and the layers' kept
// pictures decide from them whether a new night factor moves only colours
// (kept_same_shape). Every one but the masts' lights switches the colour
// of pixels that are painted either way; the masts' lights add a pixel
// above the roof that blinks with the clock.
constexpr f32 BG_NK_WINDOWS_LIT = 0.05f;   // city windows may be lit above it
constexpr f32 BG_NK_FAR_WINDOWS = 0.2f;    // below it the far layer's city shows no windows
constexpr f32 BG_NK_WINDOWS_DARK = 0.25f;  // unlit city windows darken above it, mirror the sky below
constexpr f32 BG_NK_MAST_LIGHT = 0.3f;     // city masts show their blinking light above it
constexpr f32 BG_NK_HOUSE_LIGHTS = 0.3f;   // house windows lit (a few dark) above it, sky glass below
constexpr f32 BG_NK_AUTUMN = 0.5f;         // forest trees may turn autumnal below it
// All of them, for the tests that walk the night factor across each.
constexpr f32 BG_NK_THRESHOLDS[] = {BG_NK_WINDOWS_LIT,  BG_NK_FAR_WINDOWS,  BG_NK_WINDOWS_DARK,
                                    BG_NK_MAST_LIGHT,   BG_NK_HOUSE_LIGHTS, BG_NK_AUTUMN};
// Those whose crossing changes which pixels a layer paints, not only
// their colours.
constexpr f32 BG_NK_SHAPE_THRESHOLDS[] = {BG_NK_MAST_LIGHT};

// Whether the night factors a and b lie on the same side of threshold t
// (both below it, both on it, or both above it): then every test of a
// painter against t, whichever way it is written, answers alike.
inline bool bg_nk_same_side(f32 a, f32 b, f32 t) { return (a > t) == (b > t) && (a < t) == (b < t); }

// The style of a segment and of both its neighbours, recomputed only when
// the segment changes.
struct bg_seg_cache {
    i64 k = 0;
    bool ok = false;
    i32 prev = 0, own = 0, next = 0;
    void at(const pl_world *W, i64 kk) {
        if (ok && kk == k) return;
        if (ok && kk == k + 1) {
            prev = own;
            own = next;
        } else {
            prev = bg_style_seg(W, (i32)(kk - 1));
            own = bg_style_seg(W, (i32)kk);
        }
        next = bg_style_seg(W, (i32)(kk + 1));
        k = kk;
        ok = true;
    }
};

// Lattice values and mountain peaks last used by a layer's ridge profile,
// keyed by their lattice cell: neighbouring columns share them, so a layer
// hashes each lattice cell about once per frame. Valid for one layer and
// one world seed (the keys follow from both).
struct bg_memo {
    enum { CHANNELS = 9 };
    i32 c[CHANNELS];
    f32 a[CHANNELS], b[CHANNELS];
    bool ok[CHANNELS];
    i64 pc;        // peak cell c of the last mountain value
    f32 pj[3], qj[3];
    bool pok;
    bg_seg_cache segs;  // segment styles around the last x asked for
};

inline void bg_memo_clear(bg_memo *m) {
    for (bool &o : m->ok) o = false;
    m->pok = false;
    m->segs.ok = false;
}

// Ridge height at layer x as bg_height, through a layer's memo.
i32 bg_height_m(const pl_world *W, i64 x, i32 layer, i32 lo, i32 hi, i32 len, bg_memo *memo);

// What the ridge fill of a layer will paint over once the items are drawn:
// in every canvas column x < n, the rows from the ridge top gy - ht[x] down
// to (not including) row ylim; and, when fc is given, what the later layers
// of the frame paint: canvas rows fc[x] to the bottom. Item pixels there are
// dead and may be left out.
struct bg_cover {
    const i32 *ht;
    i32 n;
    i32 gy;
    i64 ylim;
    const i32 *fc = nullptr;
    // With fc: per column, the first canvas row (0 .. h) from which every
    // row is painted over, by the fill joined with the later layers where
    // the fill reaches them, or by the later layers alone.
    const i32 *hid = nullptr;
};

// What a skyline layer painted into its kept image records about its
// items: the places (layer columns x0..x1, layer rows y0..y1) whose pixels
// change with the clock (turbine blades, a mast's blinking light), and
// whether an item standing at or beyond its segment's end was drawn
// (whether such an item is picked at all depends on the window the layer
// is drawn for, so the kept image is not used while one is near).
struct bg_rec {
    enum { MAX = 32 };
    // What a place follows: every tick of the clock; a mast's light (arg:
    // its cell); a turbine's blades (arg: its plot, arg2: the blade length).
    enum : uint8_t { CLOCK = 0, MAST = 1, TURBINE = 2 };
    i32 n = 0;
    i64 x0[MAX], x1[MAX], y0[MAX], y1[MAX];
    uint8_t kind[MAX];
    i64 arg[MAX];
    i32 arg2[MAX];
    bool over = false;  // more places than fit
    bool edge = false;
};

inline void bg_rec_add(bg_rec *r, i64 x0, i64 x1, i64 y0, i64 y1, uint8_t kind = bg_rec::CLOCK, i64 arg = 0,
                       i32 arg2 = 0) {
    for (i32 i = 0; i < r->n; ++i)
        if (r->x0[i] == x0 && r->x1[i] == x1 && r->y0[i] == y0 && r->y1[i] == y1 && r->kind[i] == kind &&
            r->arg[i] == arg && r->arg2[i] == arg2)
            return;
    if (r->n == bg_rec::MAX) {
        r->over = true;
        return;
    }
    r->x0[r->n] = x0;
    r->x1[r->n] = x1;
    r->y0[r->n] = y0;
    r->y1[r->n] = y1;
    r->kind[r->n] = kind;
    r->arg[r->n] = arg;
    r->arg2[r->n] = arg2;
    ++r->n;
}

// A turbine's place among the ones that follow the clock: the layer
// columns within BL + BG_TURB_REC_X of its hub column x and the layer rows
// within BL + BG_TURB_REC_Y of its hub row hy, BL its blade length (its
// blades, nacelle and a margin). The kept pictures find the hub again from
// the place (bg_rec_hub_x, bg_rec_hub_y).
constexpr i32 BG_TURB_REC_X = 4, BG_TURB_REC_Y = 3;
inline void bg_rec_turbine(bg_rec *r, i64 x, i64 hy, i64 plot, i32 BL) {
    bg_rec_add(r, x - BL - BG_TURB_REC_X, x + BL + BG_TURB_REC_X, hy - BL - BG_TURB_REC_Y, hy + BL + BG_TURB_REC_Y,
               bg_rec::TURBINE, plot, BL);
}
// The hub column and row of place i, a turbine's.
inline i64 bg_rec_hub_x(const bg_rec &r, i32 i) { return r.x0[i] + r.arg2[i] + BG_TURB_REC_X; }
inline i64 bg_rec_hub_y(const bg_rec &r, i32 i) { return r.y0[i] + r.arg2[i] + BG_TURB_REC_Y; }

// Whether a city mast's light is on at the clock t (in single precision)
// for the mast of cell i: the parity of (int)(1.4 t + i), every value
// beyond the integer range being even.
inline bool bg_mast_lit(f32 t, i64 i) { return (sat_i64((f64)(1.4f * t + (f32)i)) & 1) != 0; }

// Blade b (0..3) of the wind turbine on plot `plot` at the clock t: the
// cosine and sine of its angle, from which every pixel of the blade
// follows.
inline void bg_blade(f64 t, i64 plot, i32 b, f64 *cs, f64 *sn) {
    const f64 th = (f64)b * 1.5707963 + 0.9 * t + (f64)plot;
    *cs = std::cos(th);
    *sn = std::sin(th);
}

// floor(v), equal to std::floor(v) in value, without the library call
// where v lies inside the 32-bit range (a blade pixel's offset is at most
// a few dozen).
inline f64 bg_floor(f64 v) {
    if (!(std::fabs(v) < 2147483648.0)) return std::floor(v);
    const i32 i = (i32)v;
    return (f64)i > v ? (f64)(i - 1) : (f64)i;
}

// A blade's outer half is thickened by a pixel to the right where its sine
// is above this, and by a pixel down where its cosine is not.
constexpr f64 BG_BLADE_SIDE = 0.3;

// The pixels of the blades, BL long, of the turbine on plot `plot` at the
// clock t, each through put(dx, dy), the offsets from the hub: for each
// blade d = 2 .. BL out from the hub at floor(d cos + 0.5), floor(d sin +
// 0.5), and for the outer half one more beside it (BG_BLADE_SIDE). The
// painter draws them and the kept pictures move them by this one rule.
template <class F>
inline void bg_blade_px(f64 t, i64 plot, i32 BL, F put) {
    for (i32 b = 0; b < 4; ++b) {
        f64 cs, sn;
        bg_blade(t, plot, b, &cs, &sn);
        const i32 ax = sn > BG_BLADE_SIDE ? 1 : 0, by = cs <= BG_BLADE_SIDE ? 1 : 0;
        for (i32 d = 2; d <= BL; ++d) {
            const i32 dx = (i32)bg_floor((f64)d * cs + 0.5), dy = (i32)bg_floor((f64)d * sn + 0.5);
            put(dx, dy);
            if (d > BL / 2) put(dx + ax, dy + by);
        }
    }
}

// Whether the turbine on plot `plot` with blades BL long shows the same
// blade pixels at the clocks t0 and t1: each blade's pixels d = 2 .. BL
// out from the hub at floor(d cos + 0.5), floor(d sin + 0.5), and the
// side its outer half is thickened on.
inline bool bg_turbine_same(f64 t0, f64 t1, i64 plot, i32 BL) {
    if (BL < 2) return true;
    for (i32 b = 0; b < 4; ++b) {
        f64 c0, s0, c1, s1;
        bg_blade(t0, plot, b, &c0, &s0);
        bg_blade(t1, plot, b, &c1, &s1);
        if ((s0 > BG_BLADE_SIDE) != (s1 > BG_BLADE_SIDE) || (c0 <= BG_BLADE_SIDE) != (c1 <= BG_BLADE_SIDE))
            return false;
        for (i32 d = 2; d <= BL; ++d)
            if (bg_floor((f64)d * c0 + 0.5) != bg_floor((f64)d * c1 + 0.5) ||
                bg_floor((f64)d * s0 + 0.5) != bg_floor((f64)d * s1 + 0.5))
                return false;
    }
    return true;
}

struct bg_ctx {
    bg_memo *memo;  // the layer's lattice memo
    i32 layer;  // 0 far .. 2 near
    i32 lo, hi;  // ridge height range, px
    u32 col;     // layer colour
    i64 o;       // layer x of screen column 0
    i32 len;     // segment length
    f32 nk;      // night factor
    f32 s;       // skyline scale, h / 180
    const i32 *ht = nullptr;  // ridge heights of layer columns ht_x0 .. ht_x0 + ht_n - 1
    i64 ht_x0 = 0;
    i32 ht_n = 0;
    const bg_cover *cover = nullptr;  // rows the fill paints over, when known
    bg_rec *rec = nullptr;  // painting into the kept image: what to record
    i32 pad = 0;            // extra columns each side in which items are looked at
    // The turbines' blades: BG_BLADES as they are at the clock, BG_NO_BLADES
    // none, BG_BLADE_SQUARE every pixel a blade may ever take, in
    // BG_BLADE_MARK (for working out what shows under and over them).
    i32 blades = 0;
};

enum bg_blades : i32 { BG_BLADES = 0, BG_NO_BLADES = 1, BG_BLADE_SQUARE = 2 };
constexpr u32 BG_BLADE_MARK = 0xFE000000u;  // no colour has its top byte set

// The colour of a turbine's blades on a layer.
u32 bg_blade_colour(i32 layer, f32 nk, u32 col);

// Ridge height at layer x: from the layer's table of this frame where it
// covers x, else through the memo (the same value either way).
inline i32 bg_ctx_height(const pl_world *W, const bg_ctx &C, i64 x) {
    const i64 j = x - C.ht_x0;
    if (j >= 0 && j < C.ht_n) return C.ht[j];
    return bg_height_m(W, x, C.layer, C.lo, C.hi, C.len, C.memo);
}

// The layer x of screen column 0, floor(cam_x * parallax), as a 64-bit column
// held to +-2^60 so that the segment and cell arithmetic never overflows.
inline i64 bg_layer_origin(f64 cam_x, f64 parallax) {
    i64 o = wcol(cam_x * parallax);
    const i64 LIM = (i64)1 << 60;
    return o > LIM ? LIM : (o < -LIM ? -LIM : o);
}

// Paints the items of segment k in its style (none for hills and mesas).
void bg_items(pl_world *W, const bg_ctx &C, i64 k, i32 style);
