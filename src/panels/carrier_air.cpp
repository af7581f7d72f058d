// The blimp and the drones. The blimp carries its board on the side of its
// envelope, drifting to and fro with a flickering propeller at its tail;
// the drone carrier is one quad drone holding the board on four cables, or
// two small drones, one over each top corner. Rotors spin, navigation
// lights blink and glow after dark. All of it is filled rectangles and
// single pixels behind the board, which is drawn last.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/pl_draw.h"
#include "panels/panel_util.h"
#include "panels/pl_panels.h"

using panel_util::bob;
using panel_util::line;
using panel_util::ticks;

namespace {

namespace carrier_drone_t {
constexpr u32 BODY[6] = {0xE6EAF2u, 0x3A4050u, 0xE8442Au, 0x3A9CFFu, 0xFFD23Fu, 0x7DDB5Cu};
}

constexpr u32 FRAME = 0x4A4F5Cu, FRAME_HI = 0x7A8090u, CABLE = 0x2A2E3Au, STRIP = 0x7FF0FFu;
constexpr u32 CAMERA = 0x1D2030u, LENS = 0xFFE070u;

// Columns x0..x1 of row y (x1 >= x0), clamped.
inline void hrow(pl_world *W, i32 x0, i32 x1, i32 y, u32 c) { panel_util::rect(W, x0, y, x1 - x0 + 1, 1, c); }
// The rectangle of columns x0..x1 and rows y0..y1, clamped.
inline void box(pl_world *W, i32 x0, i32 x1, i32 y0, i32 y1, u32 c) { panel_util::rect(W, x0, y0, x1 - x0 + 1, y1 - y0 + 1, c); }

void glow_disc(pl_world *W, i32 x, i32 y, u32 c, i32 a) {
    panel_util::disc_blend(W, x, y, 3, 9, false, c, a);  // i*i + j*j <= 8
}

}  // namespace

void blimp_radii(i32 bw, i32 bh, i32 *rx, i32 *ry) {
    *rx = (i32)(0.5f * (f32)bw * 1.3f);
    *ry = (i32)(0.5f * (f32)bh * 1.55f);
}

namespace {

// Row d (-(ry + 9) .. ry + 9) of the envelope: its outline reaches k columns
// each side of the centre; on rows d of -(ry + 8) .. ry + 8 the body in
// band colour `band` (0 top, 1 middle, 2 bottom) covers k2 columns each side
// of it, else k2 is -1.
struct blimp_row {
    i32 k, k2, band;
};

blimp_row blimp_row_at(i32 d, i32 rx, i32 ry) {
    auto half = [](i32 d, i32 r, i32 a) {
        const f32 q = (f32)d / (f32)r;
        return (i32)(std::sqrt(1.0f - q * q) * (f32)a);
    };
    blimp_row R{half(d, ry + 9, rx + 11), -1, 1};
    if (d < -(ry + 8) || d > ry + 8) return R;
    R.k2 = half(d, ry + 8, rx + 10);
    const f32 q = (f32)d / (f32)(ry + 8);
    R.band = q < -0.55f ? 0 : (q > 0.45f ? 2 : 1);
    return R;
}

// The envelope's rows depend on its radii alone: kept for the last few
// pairs of radii. One renderer at a time reads them; another works its
// rows out itself.
constexpr i32 BLIMP_MAX_RY = 120, BLIMP_ROWS = 2 * (BLIMP_MAX_RY + 9) + 1, BLIMP_KEPT = 4;
struct blimp_rows {
    i32 rx = -1, ry = -1;
    blimp_row row[BLIMP_ROWS];
};
struct blimp_memory {
    std::atomic<bool> busy{false};
    u32 next = 0;
    blimp_rows kept[BLIMP_KEPT];
};
blimp_memory BLIMP_MEMORY;

}  // namespace

void carrier_blimp(pl_world *W, i32 cx, i32 cy, u32 phi, i32 kind, i32 s, i32 bw, i32 bh) {
    i32 rx, ry;
    blimp_radii(bw, bh, &rx, &ry);
    // Outline, then the envelope in three bands over it. Both are opaque,
    // so on the rows the envelope covers only the outline's ends outside
    // the envelope's span are stored.
    // The board, drawn last, covers its whole rectangle: the envelope's
    // rows leave out the columns it covers.
    i32 BW = 0, BH = 0;
    panel_board_size(W, kind, s, &BW, &BH);
    const bool hole = BW >= 8 && BH >= 8;
    const int64_t hx0 = (int64_t)cx - bw / 2, hx1 = hx0 + BW - 1, hy0 = (int64_t)cy - bh / 2, hy1 = hy0 + BH - 1;
    auto env_row = [&](i32 x0, i32 x1, i32 y, u32 c) {
        if (!hole || y < hy0 || y > hy1 || x1 < hx0 || x0 > hx1) {
            hrow(W, x0, x1, y, c);
            return;
        }
        if (x0 < hx0) hrow(W, x0, (i32)(hx0 - 1), y, c);
        if (x1 > hx1) hrow(W, (i32)(hx1 + 1), x1, y, c);
    };
    constexpr u32 BAND[3] = {0xFFFFFFu, 0xE4EAF4u, 0xB9C4D8u};
    auto paint_row = [&](i32 d, const blimp_row &R) {
        const int64_t sy = (int64_t)cy + d + W->cam_dy;
        if (sy < 0 || sy >= W->h) return;
        const i32 k = R.k, k2 = R.k2;
        if (k2 < 0) {
            env_row(cx - k, cx + k, cy + d, 0x7A869Eu);
            return;
        }
        if (k2 >= k) {
            env_row(cx - k2, cx + k2, cy + d, BAND[R.band]);
            return;
        }
        env_row(cx - k, cx - k2 - 1, cy + d, 0x7A869Eu);
        env_row(cx - k2, cx + k2, cy + d, BAND[R.band]);
        env_row(cx + k2 + 1, cx + k, cy + d, 0x7A869Eu);
    };
    // Only the rows on the canvas are painted.
    const int64_t top = (int64_t)cy + W->cam_dy;
    const int64_t d0 = std::max<int64_t>(-((int64_t)ry + 9), -top);
    const int64_t d1 = std::min<int64_t>((int64_t)ry + 9, (int64_t)W->h - 1 - top);
    blimp_memory &M = BLIMP_MEMORY;
    if (ry >= 0 && ry <= BLIMP_MAX_RY && !M.busy.exchange(true, std::memory_order_acquire)) {
        blimp_rows *E = nullptr;
        for (blimp_rows &K : M.kept)
            if (K.rx == rx && K.ry == ry) E = &K;
        if (!E) {
            E = &M.kept[M.next];
            M.next = (M.next + 1) % BLIMP_KEPT;
            for (i32 d = -(ry + 9); d <= ry + 9; d++) E->row[d + ry + 9] = blimp_row_at(d, rx, ry);
            E->rx = rx, E->ry = ry;
        }
        for (int64_t d = d0; d <= d1; d++) paint_row((i32)d, E->row[d + ry + 9]);
        M.busy.store(false, std::memory_order_release);
    } else {
        for (int64_t d = d0; d <= d1; d++) paint_row((i32)d, blimp_row_at((i32)d, rx, ry));
    }
    // Tail fins.
    const i32 xt = cx - rx - 10, yu = cy - (ry + 8) / 2, yl = cy + (ry + 8) / 2;
    box(W, xt - 1, xt + 3, yu - 3, yu + 5, 0xC0392Bu);
    box(W, xt - 4, xt - 1, yu - 6, yu - 1, 0xC0392Bu);
    box(W, xt - 1, xt + 3, yl - 4, yl + 4, 0xA52E22u);
    box(W, xt - 4, xt - 1, yl + 2, yl + 7, 0xA52E22u);
    // Gondola.
    const i32 eb = cy + ry + 8;
    box(W, cx - 5, cx - 5, eb - 1, eb + 1, 0x7A869Eu);
    box(W, cx + 5, cx + 5, eb - 1, eb + 1, 0x7A869Eu);
    box(W, cx - 8, cx + 9, eb + 1, eb + 6, 0x6B7A99u);
    hrow(W, cx - 8, cx + 9, eb + 1, 0xA9B6D0u);
    for (i32 i = 0; i < 4; i++) panel_util::rect(W, cx - 6 + 4 * i, eb + 3, 2, 2, 0x9FE8FFu);
    // Propeller, flickering at 7 Hz.
    const i32 p = (i32)(ticks(14.0 * W->t) & 1);
    box(W, xt - 6, xt - 6, cy - 3 + p, cy + 3 - p, 0x4A4A5Au);
    panel_face(W, cx - bw / 2, cy - bh / 2, kind, s);
}

void drone_rotor(pl_world *W, i32 x, i32 y, i32 r, i32 frame) {
    box(W, x - 1, x + 1, y + 1, y + 2, CABLE);
    pset(W, x, y, 0x8A90A0u);
    for (i32 k = -r; k <= r; k++) {
        const i32 ak = k < 0 ? -k : k;
        blend_px(W, x + k, y - 1, 0xDCE6F8u, 78 - (40 * ak) / (r + 1));
        if ((frame + ak) % 5 == 0) pset(W, x + k, y - 1, CAMERA);
    }
    pset(W, x - r, y - 1, CAMERA);
    pset(W, x + r, y - 1, CAMERA);
}

void drone_lights(pl_world *W, i32 xl, i32 xr, i32 y, f32 nk, f64 t) {
    const bool on = (ticks(2.0 * t) & 1) != 0;
    pset(W, xl, y, on ? 0xFF4040u : 0x802020u);
    pset(W, xr, y, on ? 0x40FF70u : 0x208040u);
    if (on && nk > 0.3f) {
        const i32 a = ((i32)(110.0f * nk)) / 2;
        glow_disc(W, xl, y, 0xFF4040u, a);
        glow_disc(W, xr, y, 0x40FF70u, a);
    }
}

void carrier_drone(pl_world *W, i32 cx, i32 y0, u32 phi, i32 kind, i32 s, i32 bw, i32 bh) {
    using carrier_drone_t::BODY;
    const f64 t = W->t;
    const f32 nk = night_k(W);
    const i32 left = cx - bw / 2, right = cx + bw / 2;
    const u32 bc = BODY[(phi >> 6) % 6u];
    const i32 f = (i32)(ticks(20.0 * t) & 3);
    const i32 drone = (phi & 8u) ? PL_DRONE_QUAD : PL_DRONE_TWIN;
    if (drone == PL_DRONE_QUAD) {
        // One quad drone on a frame bar, four cables to the board.
        const i32 yf = y0 + bob(1.0, 0.9 * t + 1.0), o = yf - 24;
        hrow(W, left - 5, right + 4, yf - 22, FRAME_HI);
        hrow(W, left - 5, right + 4, yf - 21, FRAME);
        const i32 rx[4] = {left - 3, left + bw / 3, right - bw / 3, right + 3};
        for (i32 i = 0; i < 4; i++) drone_rotor(W, rx[i], o - 2, 6, f + i);
        box(W, cx - 10, cx + 10, o - 1, o + 5, bc);
        hrow(W, cx - 10, cx + 10, o - 1, lerpc(bc, 0xFFFFFFu, 0.4f));
        hrow(W, cx - 10, cx + 10, o + 5, mulc(bc, 0.6f));
        hrow(W, cx - 7, cx + 7, o + 2, STRIP);
        box(W, cx - 2, cx + 2, o + 6, o + 8, CAMERA);
        pset(W, cx, o + 7, LENS);
        drone_lights(W, left - 5, right + 5, yf - 22, nk, t);
        line(W, left - 3, o + 4, left + 1, y0 - 1, CABLE);
        line(W, right + 3, o + 4, right - 1, y0 - 1, CABLE);
        line(W, left + bw / 3, o + 4, left + bw / 3, y0 - 1, CABLE);
        line(W, right - bw / 3, o + 4, right - bw / 3, y0 - 1, CABLE);
    } else {
        // Two small drones, one over each top corner.
        const panel_util::phase ph = panel_util::phase_of((f64)phi);
        for (i32 i = 0; i < 2; i++) {
            const i32 yb = y0 - 22 + panel_util::bob_at(ph, 2.0, 1.3 * t + 2.1 * i + (f64)phi);
            const i32 hx = i ? right - 4 : left + 4;
            const u32 c = i ? BODY[(phi >> 9) % 6u] : bc;
            hrow(W, hx - 6, hx + 5, yb, lerpc(c, 0xFFFFFFu, 0.35f));
            box(W, hx - 6, hx + 5, yb + 1, yb + 3, c);
            hrow(W, hx - 6, hx + 5, yb + 4, mulc(c, 0.6f));
            hrow(W, hx - 4, hx + 3, yb + 2, STRIP);
            box(W, hx - 2, hx + 2, yb + 5, yb + 7, CAMERA);
            pset(W, hx, yb + 6, LENS);
            hrow(W, hx - 12, hx - 6, yb + 1, FRAME);
            hrow(W, hx + 6, hx + 12, yb + 1, FRAME);
            drone_rotor(W, hx - 11, yb - 2, 5, f + i);
            drone_rotor(W, hx + 11, yb - 2, 5, f + 2 + i);
            box(W, hx - 7, hx - 7, yb + 5, yb + 8, CABLE);
            box(W, hx + 6, hx + 6, yb + 5, yb + 8, CABLE);
            drone_lights(W, hx - 12, hx + 12, yb + 3, nk, t);
            const i32 ax = i ? right - 1 : left + 1;
            line(W, hx - 2, yb + 9, ax, y0 - 1, CABLE);
            line(W, hx + 2, yb + 9, ax, y0 - 1, CABLE);
        }
    }
    // Hanger bar and side cords, then the board.
    hrow(W, left, left + bw - 1, y0 - 2, FRAME_HI);
    hrow(W, left, left + bw - 1, y0 - 1, FRAME);
    box(W, left - 1, left - 1, y0 - 1, y0 + bh, CABLE);
    box(W, right, right, y0 - 1, y0 + bh, CABLE);
    panel_face(W, left, y0, kind, s);
}
