// Fireworks: shells rise from the horizon and burst in one of four styles,
// each shell on a clock of its own. Fixed to the screen: columns are
// fractions of the width, rows fractions of the ground row, cam_dy is 0.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>

#include "holidays/pl_hol.h"

namespace {

enum fw_burst : i32 { FW_BURST_PEONY = 0, FW_BURST_RING = 1, FW_BURST_WILLOW = 2, FW_BURST_DUO = 3 };

// Dot gap and droop, indexed by (style is the willow).
constexpr f32 FW_GAP[2] = {0.045f, 0.07f};
constexpr f32 FW_GRAV[2] = {15.0f, 34.0f};

// The rising trail, brightest at the head.
constexpr u32 FW_TRAIL[6] = {0xFFE9A0u, 0xE7CD8Au, 0xCEB074u, 0xB5925Du, 0x9D7546u, 0x845830u};

// Lightens the pixel toward white by 150/256.
inline void flash_px(pl_world *W, i32 x, i32 y) {
    const int64_t i = pl_px_index(W, x, y);
    if (i < 0) return;
    const u32 p = W->px[i];
    u32 out = 0;
    for (i32 sh = 16; sh >= 0; sh -= 8) {
        const i32 c = (i32)((p >> sh) & 255u);
        out |= (u32)(c + (((255 - c) * 150) >> 8)) << sh;
    }
    W->px[i] = out;
}

// What a shell's particles keep for a whole cycle (their directions,
// colours and reach depend on the cycle's key alone): worked out on the
// cycle's first frame and kept, one set per shell index modulo 16. One
// renderer at a time uses the sets; another works them out each frame.
struct fw_particles {
    bool valid;
    i32 i, ncol;
    u32 m, scale;  // the cycle's key, the scale's bits
    f32 ct[30], st[30], Rb[30];
    u32 base[30], bright[30];
};
struct fw_kept {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    fw_particles set[16];
};
fw_kept FW_KEPT;

void shell(pl_world *W, i32 i, i32 ncol, f32 scale, f32 t, fw_particles *kept) {
    const f32 P = 2.7f + 0.37f * (f32)(i % 3);
    const f32 tc = t - 0.83f * (f32)i;
    const f32 e = std::floor(tc / P);
    const f32 s = tc - e * P;
    // Every cycle of every shell gets a fresh key; the index wraps modulo
    // 2^32 after some 400 years of cycles.
    const i64 cyc = (i64)i + 16 * sat_i64(e);
    const u32 m = cell_hash(salt_key(W->seed, 0xF1AEu), (i32)cyc);

    const i32 gy = W->ground_y;
    const i32 x = (i32)((f32)W->w * (0.1f + 0.8f * hash01(m, 0)));
    const i32 y = (i32)((f32)gy * (0.1f + 0.34f * hash01(m, 1)));
    const u32 A = FW_COL[(i32)(hash01(m, 2) * (f32)ncol) % ncol];
    const u32 B = FW_COL[(i32)(hash01(m, 3) * (f32)ncol) % ncol];
    const i32 style = (i32)(4.0f * hash01(m, 4));
    const f32 sz = 0.85f + 0.3f * hash01(m, 5);

    if (s < 0.55f) {
        // s is never negative but for rounding (or, after centuries, the
        // clock's own coarseness); the shell then sits on the horizon.
        const f32 r = 1.0f - s / 0.55f;
        const f32 p = std::max(0.0f, 1.0f - r * r);
        const f32 rise = (f32)(gy - y);
        for (i32 j = 0; j < 6; j++) {
            const f32 q = std::max(0.0f, p - 0.035f * (f32)j);
            pset(W, x + (j & 1), gy - sat_i32(rise * q) + j, FW_TRAIL[j]);
        }
        pset(W, x, gy - sat_i32(p * rise), 0xFFFFFFu);
        return;
    }
    if (s > 2.45f) return;

    const f32 b = s - 0.55f;
    const f32 F = 1.0f - b / 1.9f;
    if (b < 0.1f) {
        const i32 r = (i32)(7.0f * scale * (1.0f - b / 0.1f)) + 1;
        // Only the part of the disc that lies on the canvas.
        const i32 dx0 = std::max(-r, -x), dx1 = std::min(r, W->w - 1 - x);
        const i32 dy0 = std::max(-r, -y), dy1 = std::min(r, W->h - 1 - y);
        for (i32 dy = dy0; dy <= dy1; dy++)
            for (i32 dx = dx0; dx <= dx1; dx++)
                if (dx * dx + dy * dy <= r * r) flash_px(W, x + dx, y + dy);
    }

    const bool willow = style == FW_BURST_WILLOW;
    const i32 n = willow ? 20 : 30;
    const i32 dots = willow ? 6 : 3;
    const f32 gap = FW_GAP[willow], droop = FW_GRAV[willow];
    const i32 tw = (i32)(20.0f * b);
    // A trail dot's distance factor 1 - e^(-2.6a) depends on the dot's age
    // alone, the same for every particle of the shell: worked out once per
    // dot here, not once per particle and dot.
    f32 reach[6];
    for (i32 k = 0; k < dots; k++) reach[k] = 1.0f - std::exp(-2.6f * (b - (f32)k * gap));
    // Particle j of the cycle: its direction, reach and colours.
    auto particle = [&](i32 j, f32 *ct, f32 *st, f32 *Rb, u32 *base, u32 *bright) {
        const u32 pk = cell_hash(m, j + 40);
        const f32 th = 6.2831855f * (f32)j / (f32)n + (hash01(pk, 0) - 0.5f) * 0.25f;
        if (willow) {
            const f32 M = hash01(pk, 2);
            *base = 0xFF0000u | (u32)(210 + (i32)(0.5f - 50.0f * M)) << 8 | (u32)(63 + (i32)(0.5f - 15.0f * M));
        } else if (style == FW_BURST_DUO) {
            *base = (j & 1) ? B : A;
        } else {
            *base = A;
        }
        *bright = lerpc(*base, 0xFFFFFFu, 0.5f);
        const f32 factor = style == FW_BURST_RING ? 1.0f : 0.55f + 0.55f * hash01(pk, 1);
        *Rb = 24.0f * scale * sz * factor;
        *ct = std::cos(th), *st = std::sin(th);
    };
    const u32 scale_bits = std::bit_cast<u32>(scale);
    if (kept && !(kept->valid && kept->i == i && kept->m == m && kept->ncol == ncol && kept->scale == scale_bits)) {
        kept->valid = true, kept->i = i, kept->m = m, kept->ncol = ncol, kept->scale = scale_bits;
        for (i32 j = 0; j < n; j++)
            particle(j, &kept->ct[j], &kept->st[j], &kept->Rb[j], &kept->base[j], &kept->bright[j]);
    }
    // A dot's faded colour, lerpc(0x0A0A22, base, min(1, 1.15q)), depends
    // on its age (q) and the particle's base colour alone; but for the
    // willow's, the bases are the shell's colours A and B: each worked out
    // once per dot here.
    u32 fadeA[6], fadeB[6];
    if (!willow)
        for (i32 k = 0; k < dots; k++) {
            const f32 q = (1.0f - 0.3f * (f32)k) * F;
            fadeA[k] = lerpc(0x0A0A22u, A, std::min(1.0f, 1.15f * q));
            fadeB[k] = style == FW_BURST_DUO ? lerpc(0x0A0A22u, B, std::min(1.0f, 1.15f * q)) : fadeA[k];
        }
    for (i32 j = 0; j < n; j++) {
        f32 ct, st, Rb;
        u32 base, bright;
        if (kept)
            ct = kept->ct[j], st = kept->st[j], Rb = kept->Rb[j], base = kept->base[j], bright = kept->bright[j];
        else
            particle(j, &ct, &st, &Rb, &base, &bright);
        for (i32 k = 0; k < dots; k++) {
            const f32 a = b - (f32)k * gap;
            if (a < 0.0f) break;
            const f32 q = (1.0f - 0.3f * (f32)k) * F;
            if (q <= 0.05f) continue;
            if (!willow && q <= 0.35f && ((j + tw) & 1) == 0) continue;
            const f32 d = Rb * reach[k];
            const u32 c = (k == 0 && F > 0.6f) ? bright
                          : willow                 ? lerpc(0x0A0A22u, base, std::min(1.0f, 1.15f * q))
                          : (style == FW_BURST_DUO && (j & 1)) ? fadeB[k]
                                                               : fadeA[k];
            pset(W, x + (i32)(ct * d), y + (i32)(d * st + droop * (a * a)), c);
        }
    }
}

}  // namespace

void hol_fireworks(pl_world *W, i32 shells, i32 ncol, f32 scale) {
    // At most the eight colours of the table; without colours, no show.
    if (ncol < 1) return;
    if (ncol > 8) ncol = 8;
    if (!(scale >= 0.0f)) return;
    if (scale > 64.0f) scale = 64.0f;
    const i32 saved = W->cam_dy;
    W->cam_dy = 0;
    const f32 t = (f32)W->t;
    const bool mine = !FW_KEPT.busy.test_and_set(std::memory_order_acquire);
    for (i32 i = 0; i < shells; i++) shell(W, i, ncol, scale, t, mine ? &FW_KEPT.set[i & 15] : nullptr);
    if (mine) FW_KEPT.busy.clear(std::memory_order_release);
    W->cam_dy = saved;
}
