// The jeep, the one vehicle that drives over uneven ground: it is painted
// upright into a small scratch canvas in two layers (behind and in front of
// the seated hero) and copied column by column onto the screen, each column
// shifted so that the body's ground line follows the line through the two
// wheels' contact points. The painted layers are kept between frames, so a
// drive paints each of its looks once and then only copies.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rides/pl_rides_int.h"

namespace {

// The painted layers kept from frame to frame, each under its look (the
// back layer's lamps and pennant, the front layer's body colour), so a drive
// paints each of its few looks once. Each keeps, per scratch column, the
// first and last row its layer painted.
struct jp_layer {
    bool valid;
    jp_look look;
    i32 r0[JP_W], r1[JP_W];
    u32 px[JP_W * JP_H];
};
constexpr i32 JP_SLOTS = 6;
struct jp_memory {
    std::atomic<bool> busy{false};
    i32 next = 0;
    jp_layer slot[JP_SLOTS] = {};
    // The record the layers are painted on: nothing but a canvas, so the
    // parts painter sees the look and nothing else of the world.
    pl_world canvas = {};
};
jp_memory JP_MEM;

// Paints the layer of `look` into L on the bare canvas record cv and notes
// the rows each of its columns painted.
void jp_paint(jp_layer *L, const jp_look &look, pl_world *cv) {
    const jp_box &bx = JP_LAYER_BOX[look.layer];
    // Only the cells this layer can paint are read back by the copy: only
    // they need to start as the key.
    for (i32 r = bx.r0; r <= bx.r1; r++) pl_fill_words(L->px + r * JP_W + bx.c0, bx.c1 - bx.c0 + 1, JP_KEY);
    cv->px = L->px, cv->w = JP_W, cv->h = JP_H, cv->cam_dy = 0;
    veh_jeep_parts(cv, look);
    cv->px = nullptr;
    for (i32 k = bx.c0; k <= bx.c1; k++) {
        i32 a = bx.r0, b = bx.r1;
        while (a <= b && L->px[a * JP_W + k] == JP_KEY) a++;
        while (b >= a && L->px[b * JP_W + k] == JP_KEY) b--;
        L->r0[k] = a <= b ? a : bx.r1 + 1;
        L->r1[k] = a <= b ? b : bx.r0 - 1;
    }
    L->look = look;
}

constexpr u32 WELL_RIM = 0x15101Au;

// What a wheel well does to each of its cells (row 39 - i, column c - 8 + l):
// cut it open, rim it where the body was painted, or leave it. The distances
// depend only on the cell, so they are worked out once.
enum : uint8_t { WELL_KEEP = 0, WELL_CUT = 1, WELL_RIM_CELL = 2 };

struct well_cells {
    uint8_t what[14][17];
};

const well_cells &well_table() {
    static const well_cells T = [] {
        well_cells t{};
        for (i32 i = 0; i <= 13; i++)
            for (i32 l = 0; l <= 16; l++) {
                const f32 dx = (f32)(l - 8), dy = (f32)i - 5.5f;
                const f32 d = sqrtf(dx * dx + dy * dy);
                t.what[i][l] = d <= 6.9f ? WELL_CUT : (d <= 7.9f && i >= 5 ? WELL_RIM_CELL : WELL_KEEP);
            }
        return t;
    }();
    return T;
}

}  // namespace

void veh_jeep_well(pl_world *W, i32 c) {
    const well_cells &T = well_table();
    // Rows 26..39 and columns c - 8 .. c + 8 all on the canvas (the jeep's
    // scratch): the cells are addressed directly.
    const int64_t top = 26 + (int64_t)W->cam_dy;
    if (top >= 0 && top + 14 <= W->h && (int64_t)c - 8 >= 0 && (int64_t)c + 8 < W->w) {
        for (i32 i = 0; i <= 13; i++) {
            u32 *const row = W->px + (top + 13 - i) * W->w + (c - 8);
            for (i32 l = 0; l <= 16; l++) {
                if (T.what[i][l] == WELL_CUT) row[l] = JP_KEY;
                else if (T.what[i][l] == WELL_RIM_CELL && row[l] != JP_KEY) row[l] = WELL_RIM;
            }
        }
        return;
    }
    for (i32 i = 0; i <= 13; i++) {
        const i32 row = 39 - i;
        for (i32 l = 0; l <= 16; l++) {
            const i32 x = c - 8 + l;
            if (T.what[i][l] == WELL_CUT) pset(W, x, row, JP_KEY);
            else if (T.what[i][l] == WELL_RIM_CELL && pget(W, x, row) != JP_KEY) pset(W, x, row, WELL_RIM);
        }
    }
}

// The jeep's body colours.
namespace veh_jeep_parts_t {
constexpr u32 JC[6] = {0x4F9A4Au, 0xFF8A2Au, 0xE8442Au, 0xFFD23Fu, 0x2FC4B2u, 0xA77BF0u};
}

jp_look veh_jeep_look(const pl_world *W, i32 layer, u32 hash, f32 nk) {
    if (layer == 1) return {1, veh_jeep_parts_t::JC[hash % 6u], 0u, 0};
    const u32 lamp = nk > 0.3f ? 0xFFF59Au : 0xE8E8F0u;
    const i32 f = ((i32)floorf(sinf((f32)W->t * 9.0f) + 0.5f) + 3) / 3;
    return {0, 0u, lamp, f};
}

void veh_jeep_parts(pl_world *W, const jp_look &look) {
    const vfig p{W, 0, 0};
    if (look.layer == 0) {
        const u32 lamp = look.lamp;
        const i32 f = look.f;
        p.rect(17, 20, 18, 27, 0x3A2A3Au);  // seat back
        p.rect(17, 20, 19, 19, 0x56405Au);  // seat stripe
        p.rect(16, 17, 10, 27, 0x3A3F4Cu);  // roll bar, rear post
        p.rect(16, 16, 10, 27, 0x555B6Bu);
        p.rect(16, 35, 9, 10, 0x3A3F4Cu);   // roll bar, top
        p.rect(16, 35, 9, 9, 0x555B6Bu);
        p.line(34, 10, 33, 15, 0x3A3F4Cu);  // front stay
        for (i32 c = 21; c <= 30; c += 3) p.rect(c, c + 1, 7, 8, lamp);  // roof lamps
        p.line(13, 26, 12, 6, 0x8A90A0u);   // antenna
        p.rect(10 - f, 12 - f, 7, 8, 0xFF8A2Au);  // pennant
        p.rect(9 - f, 10 - f, 7, 7, 0xFFB060u);   // its tip
        return;
    }
    const u32 B = look.body;
    const u32 light1 = lerpc(B, 0xFFFFFFu, 0.3f), light2 = lerpc(B, 0xFFFFFFu, 0.35f);
    const u32 dark80 = mulc(B, 0.8f), dark70 = mulc(B, 0.7f), dark65 = mulc(B, 0.65f), dark55 = mulc(B, 0.55f);
    p.rect(11, 48, 27, 33, B);        // tub
    p.rect(11, 48, 27, 27, light1);
    p.rect(11, 48, 32, 32, dark80);
    p.rect(11, 48, 33, 33, dark55);
    p.rect(37, 48, 24, 26, B);        // bonnet
    p.rect(37, 48, 24, 24, light2);
    p.rect(39, 43, 24, 24, dark70);   // bonnet seam
    p.dot(39, 25, dark70);
    p.rect(24, 24, 28, 32, dark65);   // door edges
    p.rect(32, 32, 28, 32, dark65);
    p.dot(26, 29, 0xE6E6F0u);         // door handle
    p.rect(48, 51, 24, 33, 0x23232Eu);  // grille
    for (i32 r = 26; r <= 32; r += 2) p.rect(49, 50, r, r, 0xB8C0CCu);
    p.rect(48, 50, 24, 25, 0xFFF2A0u);  // headlamp
    p.dot(49, 24, 0xFFFFFFu);
    p.rect(49, 52, 34, 36, 0xB8C0CCu);  // front bumper
    p.rect(49, 52, 36, 36, 0x6A7084u);
    p.rect(50, 51, 34, 35, 0x2A2F3Eu);  // bumper slot
    p.rect(8, 10, 34, 36, 0xB8C0CCu);   // rear bumper
    p.rect(11, 11, 29, 30, 0xFF3030u);  // tail lamp
    p.rect(6, 9, 23, 31, 0x15101Au);    // spare wheel
    p.rect(6, 6, 23, 31, 0x4A4F5Cu);
    p.rect(7, 8, 26, 28, 0x8A90A0u);
    p.rect(11, 15, 22, 26, 0x4F8A3Au);  // jerrycan
    p.rect(11, 15, 22, 22, 0x7DDB5Cu);
    p.dot(14, 21, 0x23232Eu);
    p.rect(12, 14, 25, 25, 0x3A6A2Au);
    p.line(32, 26, 35, 14, 0x2A2F3Eu);  // windscreen frame
    p.line(33, 26, 36, 14, 0x2A2F3Eu);
    p.line(34, 22, 35, 18, 0xBFE8FFu);  // glass
    p.dot(34, 20, 0xFFFFFFu);
    static constexpr i32 MUD[7][2] = {{13, 33}, {17, 32}, {22, 33}, {28, 32}, {35, 33}, {41, 32}, {46, 33}};
    for (const auto &m : MUD) p.dot(m[0], m[1], 0x6A4A2Cu);
    veh_jeep_well(W, 18);
    veh_jeep_well(W, 41);
}

void veh_jeep(pl_world *W, i32 sx, i32 sy, i32 blink, i32 x0, u32 hash, i32 bump, f32 nk) {
    (void)sy, (void)x0, (void)bump;
    // Ground rows under the two wheels' axles (screen columns sx - 12 and
    // sx + 11); the world column wraps to 32 bits like every hashed column.
    const i64 cx = wcol(W->cam_x);
    const i32 yL = W->ground_y - ground_h(W, (i32)(cx + sx - 12));
    const i32 yR = W->ground_y - ground_h(W, (i32)(cx + sx + 11));
    const f32 slope = (f32)(yR - yL) / 23.0f;
    i32 off[JP_W];
    for (i32 k = 0; k < JP_W; k++) off[k] = (i32)floorf((f32)(k - 18) * slope + (f32)yL + 0.5f);

    if (nk > 0.25f) vheadlight(W, sx + 21, off[51] - 12, nk);
    vwheel_4x4(W, sx - 17, yL);
    vwheel_4x4(W, sx + 6, yR);

    // The memory, or, when another renderer holds it, a scratch of this
    // call's own.
    bool free_now = false;
    const bool kept = JP_MEM.busy.compare_exchange_strong(free_now, true, std::memory_order_acquire);
    jp_layer own[1];
    for (i32 layer = 0; layer < 2; layer++) {
        const jp_box &bx = JP_LAYER_BOX[layer];
        const jp_look look = veh_jeep_look(W, layer, hash, nk);
        jp_layer *L = nullptr;
        if (kept) {
            for (jp_layer &e : JP_MEM.slot)
                if (e.valid && e.look == look) L = &e;
            if (!L) {
                L = &JP_MEM.slot[JP_MEM.next];
                JP_MEM.next = (JP_MEM.next + 1) % JP_SLOTS;
                L->valid = false;
                jp_paint(L, look, &JP_MEM.canvas);
                L->valid = true;
            }
        } else {
            L = own;
            pl_world cv{};
            jp_paint(L, look, &cv);
        }

        if (layer == 1) veh_rider(W, PL_RIDER_SEATED, sx - 11, off[25] - 21, blink);
        // Shear copy: scratch row 40 lands on the line through the contact
        // points, every column moved as a unit. Only the part of the scratch
        // the layer painted and that falls on the canvas is walked.
        // Each scratch cell lands on its own canvas pixel, the key keeping
        // what is there. Neighbouring columns with the same shift move as a
        // block, copied a row at a time over the rows any of them painted.
        const int64_t k0 = std::max<int64_t>(bx.c0, 30 - (int64_t)sx);
        const int64_t k1 = std::min<int64_t>(bx.c1 + 1, (int64_t)W->w + 30 - (int64_t)sx);
        const int64_t cw = W->w, chh = W->h;
        u32 *const dst = W->px;
        for (int64_t ka = k0, kb; ka < k1; ka = kb) {
            i32 pa = L->r0[ka], pb = L->r1[ka];
            for (kb = ka + 1; kb < k1 && off[kb] == off[ka]; kb++) {
                pa = std::min(pa, L->r0[kb]);
                pb = std::max(pb, L->r1[kb]);
            }
            const int64_t y0 = (int64_t)off[ka] - 40 + W->cam_dy;  // scratch row 0
            const int64_t ra = std::max<int64_t>(pa, -y0), rb = std::min<int64_t>(pb, chh - 1 - y0);
            for (int64_t r = ra; r <= rb; r++)
                pl_copy_keyed(L->px + r * JP_W + ka, dst + (y0 + r) * cw + (int64_t)sx - 30 + ka, kb - ka, JP_KEY);
        }
    }
    if (kept) JP_MEM.busy.store(false, std::memory_order_release);
}
