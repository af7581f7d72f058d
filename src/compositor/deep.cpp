// The swimming lakes' set pieces and squids: on the deepest stretches of the
// bed a sunken ship, a giant clam that opens and snaps shut, or a rock pile
// with an octopus in its cave, one per 200-px cell; then one squid in a
// shallow lake and three (one a giant) in a deep one.
//
// The pieces keep their places for the lake's life through lake_seed, and
// every motion is a function of the clock; what only hangs on a clam's key
// or a squid's size is kept (the clams' shells between frames).
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/pl_draw.h"
#include "core/memo_slots.h"
#include "lake_parts.h"
#include "ell_upright.h"
#include "pl_comp.h"
#include "underground/board_clip.h"
#include "underground/pl_underground.h"

namespace {

// Deep feature kinds, by (cell + (lake_seed >> 9)) mod 5.
constexpr pl_deep DEEP_CYCLE[5] = {PL_DEEP_WRECK, PL_DEEP_CLAM, PL_DEEP_ROCKS, PL_DEEP_CLAM, PL_DEEP_WRECK};

inline bool swim_lake(const pl_world *W) {
    return W->lake_on && (W->lake_kind == PL_LAKE_SHALLOW || W->lake_kind == PL_LAKE_DEEP);
}

inline i32 round_down(f32 v) { return (i32)std::floor(v); }

// The clam's shells take an algae spot on one pixel in sixteen, fixed per clam.
inline u32 algae(u32 c, i32 q, u32 key) {
    return (lowbias32(lowbias32((u32)q + 0x7F4A7C15u) ^ key) & 15u) == 0 ? lerpc(c, 0x4F8A5Au, 0.6f) : c;
}

// The clam's lower shell and lid (turned by A) in their drawing order, as
// offsets from (sx, b): put(dx, dy, colour) for each cell; rows below the
// bed row (dy > 0) are left out. Every cell is opaque.
template <class F>
void clam_shells(u32 key, f32 cA, f32 sA, F put) {
    // Lower shell below the hinge line.
    for (i32 i = -15; i <= 15; ++i) {
        const f32 q = 1.0f - (f32)(i * i) / 225.0f;
        const i32 e = (i32)(7.0f * std::sqrt(q > 0.0f ? q : 0.0f) + 0.5f);
        for (i32 j = 0; j <= e; ++j) {
            const i32 y = -7 + j;
            if (y > 0) continue;
            u32 c;
            if (j == 0)
                c = 0xFFF3D2u;
            else if (j == e)
                c = 0xB8A57Cu;
            else
                c = (i & 3) == 2 ? 0xB8A57Cu : 0xE6D8B4u;
            put(i, y, algae(c, 13 * i + j, key));
        }
    }

    // Lid: a half-disc over the hinge line, turned about the hinge by A.
    for (i32 k = 0; k < 60; ++k) {
        const i32 r = (i32)(16.0f * std::sin(0.5f * (f32)k * 3.14159f / 30.0f));
        const f32 u = 0.5f * (f32)k;
        for (i32 n = 0; n <= r; ++n) {
            const f32 v = 0.5f * (f32)n;
            const i32 y = -7 + round_down(-u * sA - v * cA + 0.5f);
            if (y > 0) continue;
            const i32 x = 15 + round_down(-u * cA + v * sA + 0.5f);
            u32 c;
            if (n == r)
                c = 0xFFF3D2u;
            else if (n == 0 || ((i32)u & 3) == 2)
                c = 0xB8A57Cu;
            else
                c = 0xE6D8B4u;
            put(x, y, algae(c, 17 * k + n, key));
        }
    }
}

// The shells' extents, the same for every clam: the lower shell's column i
// reaches j = 0 .. SHELL_E[i + 15], the lid's row k reaches n = 0 .. r[k].
struct clam_extents {
    i32 e[31];
    i32 r[60];
};
clam_extents make_clam_extents() {
    clam_extents t{};
    for (i32 i = -15; i <= 15; ++i) {
        const f32 q = 1.0f - (f32)(i * i) / 225.0f;
        t.e[i + 15] = (i32)(7.0f * std::sqrt(q > 0.0f ? q : 0.0f) + 0.5f);
    }
    for (i32 k = 0; k < 60; ++k) t.r[k] = (i32)(16.0f * std::sin(0.5f * (f32)k * 3.14159f / 30.0f));
    return t;
}
const clam_extents &clam_extents_of() {
    static const clam_extents T = make_clam_extents();
    return T;
}

// What a clam's shells take from its key alone, kept for the last few
// clams whatever their opening: the lower shell's colours (it does not
// turn) and which of the lid's cells carry an algae spot (bit n of row k).
// Only where the lid's cells land hangs on the opening; clam_shells_kept
// gives clam_shells's cells in its order from these. A slot is used by one
// caller at a time; a caller that finds none free draws directly.
constexpr i32 CLAM_KEY_SLOTS = 4;
struct clam_key_memo {
    std::atomic<bool> busy{false};
    bool valid = false;
    u32 key = 0;
    u32 used = 0;
    u32 shell[31][8];
    u32 lid_algae[60];
};
clam_key_memo CLAM_KEYS[CLAM_KEY_SLOTS];
std::atomic<u32> CLAM_KEY_TICK{0};

// The lid cell's colour (n of r in row k, u = k / 2) before its spot.
inline u32 lid_colour(i32 n, i32 r, f32 u) {
    if (n == r) return 0xFFF3D2u;
    if (n == 0 || ((i32)u & 3) == 2) return 0xB8A57Cu;
    return 0xE6D8B4u;
}

clam_key_memo *clam_key_acquire(u32 key) {
    bool hit;
    u32 now;
    clam_key_memo *slot =
        memo_take(CLAM_KEYS, CLAM_KEY_TICK, [&](const clam_key_memo &m) { return m.key == key; }, &hit, &now);
    if (!slot || hit) return slot;
    const clam_extents &T = clam_extents_of();
    for (i32 i = -15; i <= 15; ++i) {
        const i32 e = T.e[i + 15];
        for (i32 j = 0; j <= e; ++j) {
            u32 c;
            if (j == 0)
                c = 0xFFF3D2u;
            else if (j == e)
                c = 0xB8A57Cu;
            else
                c = (i & 3) == 2 ? 0xB8A57Cu : 0xE6D8B4u;
            slot->shell[i + 15][j] = algae(c, 13 * i + j, key);
        }
    }
    for (i32 k = 0; k < 60; ++k) {
        u32 bits = 0;
        for (i32 n = 0; n <= T.r[k]; ++n)
            if ((lowbias32(lowbias32((u32)(17 * k + n) + 0x7F4A7C15u) ^ key) & 15u) == 0) bits |= 1u << n;
        slot->lid_algae[k] = bits;
    }
    slot->key = key;
    slot->used = now;
    slot->valid = true;
    return slot;
}

// clam_shells's cells from a clam's kept colours and spots.
template <class F>
void clam_shells_kept(const clam_key_memo &m, f32 cA, f32 sA, F put) {
    static const u32 SPOT_RIM = lerpc(0xFFF3D2u, 0x4F8A5Au, 0.6f), SPOT_EDGE = lerpc(0xB8A57Cu, 0x4F8A5Au, 0.6f),
                     SPOT_FACE = lerpc(0xE6D8B4u, 0x4F8A5Au, 0.6f);
    const clam_extents &T = clam_extents_of();
    for (i32 i = -15; i <= 15; ++i)
        for (i32 j = 0; j <= T.e[i + 15]; ++j) put(i, -7 + j, m.shell[i + 15][j]);  // -7 + j <= 0
    for (i32 k = 0; k < 60; ++k) {
        const i32 r = T.r[k];
        const f32 u = 0.5f * (f32)k;
        const u32 spots = m.lid_algae[k];
        for (i32 n = 0; n <= r; ++n) {
            const f32 v = 0.5f * (f32)n;
            const i32 y = -7 + round_down(-u * sA - v * cA + 0.5f);
            if (y > 0) continue;
            const i32 x = 15 + round_down(-u * cA + v * sA + 0.5f);
            u32 c = lid_colour(n, r, u);
            if ((spots >> n) & 1u) c = c == 0xFFF3D2u ? SPOT_RIM : (c == 0xB8A57Cu ? SPOT_EDGE : SPOT_FACE);
            put(x, y, c);
        }
    }
}

// A small picture kept between frames: its cells (NONE where nothing is
// painted) while it is painted, and each row's runs of painted cells,
// columns run_q[r][k] .. run_q[r][k] + run_n[r][k] - 1; once the runs are
// made, the painted cells are packed from the front of c, row by row and
// run by run (row r's from cell_at[r]), so that a frame reads only those.
template <i32 ROWS, i32 COLS>
struct kept_picture {
    static constexpr u32 NONE = 0xFF000000u;
    int8_t nrun[ROWS];
    int8_t run_q[ROWS][COLS / 2 + 1], run_n[ROWS][COLS / 2 + 1];
    i16 cell_at[ROWS];
    u32 c[ROWS][COLS];

    void clear() {
        for (auto &row : c)
            for (u32 &v : row) v = NONE;
    }
    // The runs, once the cells are painted; then the cells packed.
    void make_runs() {
        for (i32 r = 0; r < ROWS; ++r) {
            i32 k = 0;
            for (i32 q = 0; q < COLS;) {
                if (c[r][q] == NONE) {
                    ++q;
                    continue;
                }
                const i32 q0 = q;
                while (q < COLS && c[r][q] != NONE) ++q;
                run_q[r][k] = (int8_t)q0;
                run_n[r][k++] = (int8_t)(q - q0);
            }
            nrun[r] = (int8_t)k;
        }
        // A cell never moves back.
        u32 *const flat = &c[0][0];
        i32 at = 0;
        for (i32 r = 0; r < ROWS; ++r) {
            cell_at[r] = (i16)at;
            for (i32 k = 0; k < nrun[r]; ++k) {
                std::memmove(flat + at, &c[r][run_q[r][k]], sizeof(u32) * (size_t)run_n[r][k]);
                at += run_n[r][k];
            }
        }
    }
    // Onto W's canvas with cell (0, 0) at world column x0 and row y0: row by
    // row, each run clipped to the canvas and copied (what pset gives cell
    // by cell), but for the cells under a lake-bed board (painted over
    // later in the frame).
    void put(pl_world *W, i64 x0, i64 y0) const {
        const i64 w = W->w;
        const near_boards nb = boards_near(frame_boards(W), x0, y0 + W->cam_dy, x0 + COLS, y0 + ROWS + W->cam_dy);
        i32 cut[BOARD_NEAR][2];
        for (i32 r = 0; r < ROWS; ++r) {
            const i64 sy = y0 + r + W->cam_dy;
            if (sy < 0 || sy >= W->h) continue;
            i32 nc = nb.n ? near_row_cuts(nb, sy, cut) : 0;
            // The row's columns lo .. hi - 1: a board reaching past the
            // picture's left or right side narrows them, one in the middle
            // cuts the runs.
            i64 lo = 0, hi = w;
            if (nc == 1 && cut[0][0] <= x0) {
                lo = cut[0][1];
                nc = 0;
            } else if (nc == 1 && cut[0][1] >= x0 + COLS) {
                hi = cut[0][0];
                nc = 0;
            }
            const u32 *src = &c[0][0] + cell_at[r];  // the run's first cell
            for (i32 k = 0; k < nrun[r]; src += run_n[r][k], ++k) {
                const i64 a0 = x0 + run_q[r][k], a1 = a0 + run_n[r][k];
                const i64 a = a0 > lo ? a0 : lo, e = a1 < hi ? a1 : hi;
                if (a >= e) continue;
                if (nc == 0)
                    std::memcpy(W->px + sy * w + a, src + (a - a0), sizeof(u32) * (size_t)(e - a));
                else
                    copy_uncut(W->px + sy * w + a, src + (a - a0), a, e - a, cut, nc);
            }
        }
    }
};

// A clam wide open or shut keeps its shells from frame to frame: the last
// few (key, A) are kept as their cells over columns -15 .. 20 and rows
// -33 .. 0 from (sx, b). A slot is used by one caller at a time; a caller
// that finds none free draws the shells directly.
constexpr i32 CLAM_X0 = -15, CLAM_COLS = 36, CLAM_Y0 = -33, CLAM_ROWS = 34, CLAM_SLOTS = 4;
struct clam_memo {
    std::atomic<bool> busy{false};
    bool valid = false;
    u32 key = 0, abits = 0;
    u32 used = 0;
    kept_picture<CLAM_ROWS, CLAM_COLS> pic;  // the shell cells
};
clam_memo CLAMS[CLAM_SLOTS];
std::atomic<u32> CLAM_TICK{0};

// A slot holding the shells of (key, A), filled if need be and held for
// the caller (released with busy = false); nullptr when every slot is in
// use.
clam_memo *clam_acquire(u32 key, f32 A, f32 cA, f32 sA) {
    const u32 abits = std::bit_cast<u32>(A);
    bool hit;
    u32 now;
    clam_memo *slot =
        memo_take(CLAMS, CLAM_TICK, [&](const clam_memo &m) { return m.key == key && m.abits == abits; }, &hit, &now);
    if (!slot || hit) return slot;
    clam_memo &m = *slot;
    m.pic.clear();
    bool fits = true;
    clam_shells(key, cA, sA, [&](i32 dx, i32 dy, u32 c) {
        const i32 cx = dx - CLAM_X0, cy = dy - CLAM_Y0;
        if (cx < 0 || cx >= CLAM_COLS || cy < 0 || cy >= CLAM_ROWS) {
            fits = false;
            return;
        }
        m.pic.c[cy][cx] = c;
    });
    if (!fits) {
        m.busy.store(false, std::memory_order_release);
        return nullptr;
    }
    m.pic.make_runs();
    m.key = key;
    m.abits = abits;
    m.used = now;
    m.valid = true;
    return &m;
}

}  // namespace

void dv_clam(pl_world *W, u32 key, i32 sx, i32 b, f32 tf) {
    // Everything lies within columns sx - 16 .. sx + 21 (the lid turns about
    // the hinge at sx + 15 and reaches under 5 past it) and rows b - 50 .. b
    // (the bubbles rise 49 at most).
    if ((i64)sx + 21 < 0 || (i64)sx - 16 >= W->w) return;
    if ((i64)b + W->cam_dy < 0 || (i64)b - 50 + W->cam_dy >= W->h) return;
    const f32 u1 = hash01(key, 1), u2 = hash01(key, 2), u3 = hash01(key, 3);

    // Opening: opens over 42% of the cycle, stays open, snaps shut, rests shut.
    const f32 p = std::fmod(u1 + 0.15f * tf, 1.0f);
    f32 o;
    if (p < 0.42f) {
        f32 s = p / 0.42f;
        s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
        o = s * s * (3.0f - 2.0f * s);
    } else if (p < 0.8f) {
        o = 1.0f;
    } else if (p < 0.85f) {
        o = 1.0f - (p - 0.8f) / 0.05f;
    } else {
        o = 0.0f;
    }
    const f32 A = 0.62f * o;
    const f32 cA = std::cos(A), sA = std::sin(A);

    // Mantle in the gap, widening away from the hinge.
    if (o > 0.04f) {
        const f32 tA = std::tan(A);
        const i64 drift = sat_i32(4.0f * tf);
        for (i32 x = sx - 14; x <= sx + 14; ++x) {
            const i32 g = (i32)(0.5f + 0.5f * tA * (f32)(sx + 15 - x));
            pset(W, x, b - 8 - g, (x & 1) == 0 ? 0xFFB0DCu : 0xFF7AC8u);
            for (i32 y = b - 7 - g; y <= b - 8; ++y) {
                const i64 r = (5 * (i64)x + 3 * (i64)y + drift) % 9;
                pset(W, x, y, r < 3 ? 0x2FA8D8u : (r < 6 ? 0x8A5AD8u : 0x2FC4B2u));
            }
        }
    }

    // Lower shell below the hinge line, then the lid: a half-disc over the
    // hinge line, turned about the hinge by A. Wide open or shut, the kept
    // cells of this clam; otherwise (or with every slot in use) directly.
    clam_memo *memo = (o == 1.0f || o == 0.0f) ? clam_acquire(key, A, cA, sA) : nullptr;
    if (memo) {
        memo->pic.put(W, (i64)sx + CLAM_X0, (i64)b + CLAM_Y0);
        memo->busy.store(false, std::memory_order_release);
    } else if (clam_key_memo *km = clam_key_acquire(key)) {
        clam_shells_kept(*km, cA, sA, [&](i32 dx, i32 dy, u32 c) { pset(W, sx + dx, b + dy, c); });
        km->busy.store(false, std::memory_order_release);
    } else {
        clam_shells(key, cA, sA, [&](i32 dx, i32 dy, u32 c) { pset(W, sx + dx, b + dy, c); });
    }

    // Pearl while the clam is open wide enough.
    if (o > 0.3f) {
        ell_upright(W, sx - 1, b - 10, 0xF4EEF8u, PL_NO_CUT, 3.0f, 3.0f);
        pset(W, sx - 2, b - 11, 0xFFFFFFu);
        pset(W, sx, b - 9, 0xC9B8E0u);
        if (std::sin(6.0f * u2 + 2.2f * tf) > 0.6f) {
            pset(W, sx + 1, b - 14, 0xFFFFFFu);
            pset(W, sx + 1, b - 15, 0xFFFFFFu);
            pset(W, sx, b - 14, 0xFFFFFFu);
            pset(W, sx + 2, b - 14, 0xFFFFFFu);
        }
    }

    // Three bubble streams, each bubble rising 34 rows and fading.
    for (i32 q = 0; q <= 12; q += 6) {
        const f32 fq = (f32)q;
        const f32 f = std::fmod(0.33f * fq + 0.5f * tf + u3, 1.0f);
        const i32 x = sx - 6 + q + round_down(1.5f * std::sin(2.0f * fq + 2.0f * tf) + 0.5f);
        const i32 y = b - 15 - (i32)(34.0f * f);
        blend_px(W, x, y, 0xCFF3FFu, (i32)((1.0f - f) * 200.0f));
        blend_px(W, x + 1, y, 0xCFF3FFu, (i32)((1.0f - f) * 120.0f));
    }
}

namespace {

// The rock pile's parts that stay put, by key: its three rocks, the cave
// mouth and the pebbles strewn around.
void rock_pile_fixed(pl_world *W, u32 key, i32 sx, i32 b) {
    dv_rock(W, sx - 12, b - 8, b + 1, 13.0f, 10.0f);
    dv_rock(W, sx + 12, b - 6, b + 1, 11.0f, 8.0f);
    dv_rock(W, sx, b - 14, b + 1, 14.0f, 7.0f);
    ell_upright(W, sx, b - 5, 0x14101Cu, b + 1, 7.0f, 6.0f);  // the cave mouth
    for (i32 j = 0; j < 16; ++j) {
        const u32 kj = cell_hash(key, j + 40);
        const i32 y = b - 18 + (i32)(17.0f * hash01(kj, 1));
        if (y > b) continue;
        pset(W, sx - 22 + (i32)(44.0f * hash01(kj, 0)), y, (j & 1) ? 0x8A8FA2u : 0x4A4D5Cu);
    }
}

// The two shells on the sand beside the pile.
void rock_pile_shells(pl_world *W, i32 sx, i32 b) {
    pset(W, sx - 18, b - 1, 0xF4E8D0u);
    pset(W, sx - 17, b - 1, 0xF4E8D0u);
    pset(W, sx - 17, b - 2, 0xD8C8A8u);
    pset(W, sx + 18, b - 1, 0xFFB0C0u);
    pset(W, sx + 19, b - 1, 0xFFB0C0u);
    pset(W, sx + 18, b - 2, 0xE890A0u);
}

// The last few rock piles keep their fixed parts and shells between frames
// as a picture of columns -28 .. 28 and rows -26 .. 2 from (sx, b), painted
// by the same calls into the picture (a world of its own size holding it).
// The octopus never reaches the shells (its body and arms stay within 8
// columns of sx, the shells lie 17 and more away), so the picture goes
// first and the octopus over it. A slot is used by one caller at a time; a
// caller that finds none free draws directly.
constexpr i32 ROCK_X0 = -28, ROCK_COLS = 57, ROCK_Y0 = -26, ROCK_ROWS = 29, ROCK_SLOTS = 4;
struct rock_memo {
    std::atomic<bool> busy{false};
    bool valid = false;
    u32 hc = 0;
    u32 used = 0;
    kept_picture<ROCK_ROWS, ROCK_COLS> pic;
    pl_world canvas;  // the picture as a world, for the painters
};
rock_memo ROCKS[ROCK_SLOTS];
std::atomic<u32> ROCK_TICK{0};

rock_memo *rock_acquire(u32 hc) {
    bool hit;
    u32 now;
    rock_memo *slot = memo_take(ROCKS, ROCK_TICK, [&](const rock_memo &m) { return m.hc == hc; }, &hit, &now);
    if (!slot || hit) return slot;
    rock_memo &m = *slot;
    m.pic.clear();
    pl_world &P = m.canvas;
    P.w = ROCK_COLS;
    P.h = ROCK_ROWS;
    P.cam_dy = 0;
    P.px = &m.pic.c[0][0];
    rock_pile_fixed(&P, hc * PL_G, -ROCK_X0, -ROCK_Y0);
    rock_pile_shells(&P, -ROCK_X0, -ROCK_Y0);
    m.pic.make_runs();
    m.hc = hc;
    m.used = now;
    m.valid = true;
    return &m;
}

}  // namespace

void dv_rock_pile(pl_world *W, u32 hc, i32 sx, i32 b, f32 tf) {
    // Everything lies within 28 columns of sx (the rocks' ellipses end by
    // sx - 26 and sx + 24) and rows b - 26 .. b + 2.
    if ((i64)sx + 28 < 0 || (i64)sx - 28 >= W->w) return;
    if ((i64)b + 2 + W->cam_dy < 0 || (i64)b - 26 + W->cam_dy >= W->h) return;
    const u32 key = hc * PL_G;
    const f32 u2 = hash01(key, 2), u3 = hash01(key, 3);
    rock_memo *memo = rock_acquire(hc);
    if (memo) {
        memo->pic.put(W, (i64)sx + ROCK_X0, (i64)b + ROCK_Y0);
        memo->busy.store(false, std::memory_order_release);
    } else {
        rock_pile_fixed(W, key, sx, b);
    }

    // The octopus looking out of its cave.
    const u32 oc = (hc & 1u) ? 0xE0508Au : 0xFF8A4Au;
    const i32 hy = b - 7 + round_down(std::sin(6.0f * u3 + 1.6f * tf) + 0.5f);
    ell_upright(W, sx + 1, hy, oc, PL_NO_CUT, 7.0f, 6.0f);
    ell_upright(W, sx - 1, hy - 2, lerpc(oc, 0xFFFFFFu, 0.32f), PL_NO_CUT, 3.5f, 2.4f);
    R(W, sx - 4, hy, 4, 4, 0xFFFFFFu);
    R(W, sx + 2, hy, 4, 4, 0xFFFFFFu);
    if (std::fmod(6.0f * u3 + tf, 4.5f) < 0.18f) {
        const u32 lid = mulc(oc, 0.6f);
        R(W, sx - 4, hy + 2, 4, 1, lid);
        R(W, sx + 2, hy + 2, 4, 1, lid);
    } else {
        R(W, sx - 2, hy + 1, 2, 3, PL_INK);
        R(W, sx + 4, hy + 1, 2, 3, PL_INK);
    }
    const f32 reach = 0.6f + 0.6f * (0.5f + 0.5f * std::sin(6.0f * u2 + 0.7f * tf));
    const u32 sucker = lerpc(oc, 0xFFFFFFu, 0.35f);
    for (i32 a = 0; a < 6; ++a) {
        for (i32 s = 0; b - 2 + s <= b; ++s) {
            const f32 fs = (f32)s;
            const i32 x = sx - 5 + 2 * a +
                          round_down(std::sin(0.9f * (f32)a + 2.4f * tf - 0.5f * fs) * ((0.22f * fs + 0.8f) * reach) + 0.5f) +
                          ((a - 3) * s) / 5;
            pset(W, x, b - 2 + s, s % 3 == 1 ? sucker : oc);
        }
    }
    if (!memo) rock_pile_shells(W, sx, b);
}

namespace {

// What a squid's shape takes from its size E alone, worked out once for
// each of the three sizes by the same single-precision expressions the
// drawing used: the mantle's outline factor (0.45 sin(3a + 0.2) + 0.55)
// (1 - a^3)^0.55 at its column kk, a = kk / mlen, for a mantle
// mlen = 0.62 E long, and arm j's length la.
constexpr i32 MANTLE_MAX = 29;    // (i32)(0.62 * 46) + 1
constexpr i32 TENTACLE_MAX = 44;  // (i32)(0.95 * 46) + 1
struct squid_shape {
    f32 f[MANTLE_MAX];
    i32 la[8];
};
squid_shape make_shape(f32 E) {
    squid_shape m{};
    const f32 mlen = 0.62f * E;
    for (i32 kk = 0; kk < (i32)mlen && kk < MANTLE_MAX; ++kk) {
        const f32 a = (f32)kk / mlen;
        const f32 cube = 1.0f - a * a * a;
        m.f[kk] = (0.45f * std::sin(3.0f * a + 0.2f) + 0.55f) * powf(cube > 0.0f ? cube : 0.0f, 0.55f);
    }
    for (i32 j = 0; j < 8; ++j) m.la[j] = (i32)(((f32)(j % 3) * 0.05f + 0.36f) * E);
    return m;
}
const squid_shape &squid_shape_of(bool giant, bool deep) {
    static const squid_shape GIANT = make_shape(46.0f), DEEP = make_shape(22.0f), SHALLOW = make_shape(15.0f);
    return giant ? GIANT : (deep ? DEEP : SHALLOW);
}

// One squid swimming tail first, q = 0.. in the lake's order.
void squid(pl_world *W, i32 q, i64 cam, f32 tf, f64 z0, f64 z1) {
    const bool deep = W->lake_kind == PL_LAKE_DEEP;
    const bool giant = deep && q == 0;
    const u32 key = cell_hash((W->lake_seed ^ 0x5E1D0u) * PL_G, q);
    const f32 E = giant ? 46.0f : (deep ? 22.0f : 15.0f);
    const f32 V = giant ? 15.0f : 30.0f;
    const f32 P = giant ? 3.6f : 2.5f;
    const u32 c = giant ? 0xB02A3Au : (q == 1 ? 0xE0607Au : 0xFF8A6Au);
    const f32 df = giant ? 0.66f : 0.3f + 0.2f * hash01(key, 9);
    const f32 tt = tf + 40.0f * hash01(key, 4);
    const f64 S = z1 - z0;

    // Strokes: the speed rises from 0 to V and back in every period.
    const f32 stroke = 0.5f * tt + std::sin(6.28318f * tt / P) * P / (-12.566f);
    const f64 pos = std::fmod((f64)stroke * (f64)V + (f64)hash01(key, 7) * S, S);
    const i32 dr = (key & 1u) ? 1 : -1;
    const f64 X = dr > 0 ? z0 + pos : z1 - pos;
    const i64 col = wcol(X);
    if (col - cam < -200 || col - cam > (i64)W->w + 200) return;  // wholly off the canvas
    const i32 dep = lake_depth(W, (i32)col);
    if (dep < 24) return;

    const i32 y0 = (i32)((f32)dep * df + (f32)W->ground_y + 6.0f * std::sin(6.0f * hash01(key, 5) + 0.31f * tt));
    const i32 o = (i32)(0.12f * E);
    const i32 bx = (i32)(col - cam) + (dr > 0 ? -o : o);
    const u32 light = lerpc(c, 0xFFFFFFu, 0.38f), dark = mulc(c, 0.72f);
    const f32 st = std::sin(tt * 3.14159f / P);
    const f32 M = E * (0.15f - 0.025f * st * st);

    // Mantle ahead of the base, tapering to its tip.
    const f32 mlen = 0.62f * E;
    const i32 L = (i32)mlen;
    const f32 flen = 0.34f * 0.62f * E;
    const i32 lt = (i32)(0.95f * E);
    // Everything lies within columns bx - (lt + 10) .. bx + L + 10 on the
    // squid's tail side and head side (arms and tentacles trail lt + 1
    // behind, the head's ellipse reaches under 8 to either side) and within
    // 40 rows of y0; a squid wholly off the canvas draws nothing.
    const i32 back = bx - dr * (lt + 10), front = bx + dr * (L + 10);
    const i32 cx0 = back < front ? back : front, cx1 = back < front ? front : back;
    const i64 cy0 = (i64)y0 - 40 + W->cam_dy, cy1 = (i64)y0 + 40 + W->cam_dy;
    if (cx1 < 0 || cx0 >= W->w || cy1 < 0 || cy0 >= W->h) return;
    const u32 wu = (u32)W->w;
    const squid_shape &sh = squid_shape_of(giant, deep);
    const f32 *mf = sh.f;
    // Column x of the mantle paints rows y0 - hh .. y0 + hh: dark above
    // -(hh >> 1), light below hh >> 1, the body colour between; the cells
    // with 7x + 5i a multiple of 13 (i = 9x modulo 13) strictly inside
    // take a shimmer. Rows are clipped to the canvas once per column and
    // the runs written down the column.
    const i64 hgt = W->h, dy = W->cam_dy;
    for (i32 kk = 0; kk < L; ++kk) {
        const i32 x = bx + kk * dr;
        if ((u32)x >= wu) continue;  // a column off the canvas paints nothing
        const i32 hh = (i32)(mf[kk] * M + 0.5f);
        const i64 top = (i64)y0 + dy;  // canvas row of i = 0
        const i32 ilo = (i32)(top - hh >= 0 ? -hh : (-top > hh ? hh + 1 : -top));
        const i32 ihi = (i32)(top + hh < hgt ? hh : (hgt - 1 - top < -hh ? -hh - 1 : hgt - 1 - top));
        if (ilo > ihi) continue;
        u32 *col = W->px + (top + ilo) * (i64)W->w + x;
        const i32 half = hh >> 1;
        for (i32 i = ilo; i <= ihi; ++i, col += W->w) *col = i < -half ? dark : (i > half ? light : c);
        // The shimmering cells: i = 9x (mod 13), |i| < hh, within ilo .. ihi.
        const i32 lo = ilo > -hh + 1 ? ilo : -hh + 1, hi = ihi < hh - 1 ? ihi : hh - 1;
        if (lo > hi) continue;
        i32 i = (i32)(((9 * (i64)x - lo) % 13 + 13) % 13) + lo;  // the least such i >= lo
        if (i > hi) continue;
        const f32 shimmer = 0.55f * (0.5f * std::sin((f32)x + 3.0f * tf) + 0.5f);
        for (; i <= hi; i += 13)
            W->px[(top + i) * (i64)W->w + x] = lerpc(i < -half ? dark : (i > half ? light : c), 0xFFD0E0u, shimmer);
    }

    // Fins at the mantle's tip.
    const i32 F = (i32)flen;
    for (i32 i = 0; i < F; ++i) {
        const i32 x = bx + (L - 1 - i) * dr;
        const i32 fh = (i32)(0.6f * M) + (i32)((1.0f - (f32)i / flen) * (f32)(i + 1) * 0.55f + 0.6f);
        const i32 half = (fh > 0 ? fh : 0) >> 1;
        pset(W, x, y0 - (i32)M - half, dark);
        pset(W, x, y0 + (i32)M + half, dark);
    }

    // Head and eye.
    ell_upright(W, bx, y0, light, PL_NO_CUT, 0.95f * M, 0.9f * M);
    const i32 ey = y0 - (i32)(0.6f * M);
    R(W, bx - 1, ey, 3, 3, 0xFFFFFFu);
    pset(W, bx + dr, ey + 1, 0x101018u);

    // Eight arms trailing behind the head.
    const f32 M2 = 1.5f * M / 7.0f;
    const f32 ph6 = 6.0f * hash01(key, 6);
    const i32 x0 = bx - 2 * dr;
    // Their sways, floor(sin(0.8 j + 3.4 t - 0.5 k + ph6) (0.09 k + 0.4) + 0.5),
    // worked out together for the segments on the canvas (an arm has at
    // most 21 of them).
    f32 arg[8 * 24], amp[8 * 24];
    i32 sway[8 * 24];
    // The segments on the canvas are the same run kk = ka .. kb of every
    // arm and tentacle (cut at its length): the column x0 - (kk - 1) dr
    // lies on it.
    i32 ka = 1, kb = TENTACLE_MAX - 1;
    if (dr > 0) {
        if (x0 >= (i32)wu) ka = x0 - (i32)wu + 2;  // x0 - (kk - 1) <= w - 1
        if (x0 + 1 < kb) kb = x0 + 1;              // x0 - (kk - 1) >= 0
    } else {
        if (x0 < 0) ka = 1 - x0;                   // x0 + (kk - 1) >= 0
        if ((i32)wu - x0 < kb) kb = (i32)wu - x0;  // x0 + (kk - 1) <= w - 1
    }
    i32 ns = 0;
    for (i32 j = 0; j < 8; ++j) {
        const i32 la = sh.la[j];
        const f32 base = 0.8f * (f32)j + 3.4f * tf;
        for (i32 kk = ka; kk <= la && kk <= kb; ++kk) {
            arg[ns] = base - 0.5f * (f32)kk + ph6;
            amp[ns++] = 0.09f * (f32)kk + 0.4f;
        }
    }
    sine_floors(arg, amp, sway, ns);
    ns = 0;
    for (i32 j = 0; j < 8; ++j) {
        const i32 la = sh.la[j];
        for (i32 kk = ka; kk <= la && kk <= kb; ++kk) {
            const i32 y = y0 + sway[ns++] + (i32)((1.0f - 0.5f * (f32)kk / (f32)la) * ((f32)j - 3.5f) * M2);
            pset(W, x0 - (kk - 1) * dr, y, kk > la - 3 ? dark : c);
        }
    }

    // Two long tentacles ending in clubs (at most 43 segments each), their
    // sways worked out together likewise.
    ns = 0;
    const i32 kt = lt < kb ? lt : kb;
    for (i32 kk = ka; kk <= kt; ++kk) {
        const f32 fk = (f32)kk;
        const f32 a = 0.1f * fk + 0.5f;
        arg[ns] = -0.34f * fk + 2.2f * tf - 1.2f + ph6;
        amp[ns++] = a;
        arg[ns] = -0.34f * fk + 2.2f * tf + 1.2f + ph6;
        amp[ns++] = a;
    }
    sine_floors(arg, amp, sway, ns);
    ns = 0;
    for (i32 kk = ka; kk <= kt; ++kk) {
        const i32 x = x0 - (kk - 1) * dr;
        const i32 yu = y0 - 1 + sway[ns++];
        const i32 yl = y0 + 1 + sway[ns++];
        pset(W, x, yu, c);
        if (kk > lt - 4) pset(W, x, yu + 1, dark);
        pset(W, x, yl, c);
        if (kk > lt - 4) pset(W, x, yl + 1, dark);
    }
}

}  // namespace

pl_deep deep_kind(const pl_world *W, i64 c) { return DEEP_CYCLE[((u32)c + (W->lake_seed >> 9)) % 5u]; }

i32 deep_wreck_sink(const pl_world *W, i32 d) {
    if (W->lake_kind == PL_LAKE_DEEP) return 3;
    return d >= 31 ? 24 : 18;
}

void draw_deep_features(pl_world *W) {
    if (!swim_lake(W)) return;
    const i64 cam = wcol(W->cam_x);
    const f32 tf = (f32)W->t;
    const u32 m = (W->lake_seed ^ 0xD1FEu) * PL_G;
    const i64 c0 = floordiv64(cam - 110, 200), c1 = floordiv64(cam + W->w + 110, 200);
    for (i64 c = c0; c <= c1; ++c) {
        const u32 hc = lowbias32(lowbias32((u32)c + 0x7F4A7C15u) ^ m);
        const u32 key = hc * PL_G;
        const i64 X = 200 * c + (i32)(70.0f * hash01(key, 1)) + 70;
        if ((f64)X < W->lake_x0 + 100.0 || (f64)X > W->lake_x1 - 100.0) continue;
        const i32 d = lake_depth(W, (i32)X);
        if (d < 26) continue;
        const i32 sx = (i32)(X - cam);
        const i32 b = W->ground_y + d;
        switch (deep_kind(W, c)) {
        case PL_DEEP_WRECK: dv_wreck(W, sx, b, deep_wreck_sink(W, d), hc, tf); break;
        case PL_DEEP_CLAM: dv_clam(W, key, sx, b, tf); break;
        case PL_DEEP_ROCKS: dv_rock_pile(W, hc, sx, b, tf); break;
        }
    }
}

void draw_swimmers(pl_world *W) {
    if (!swim_lake(W)) return;
    const f64 z0 = W->lake_x0 + 70.0, z1 = W->lake_x1 - 70.0;
    // A lake too short to give the squids a stretch of their own has none
    // (the travel is taken modulo the stretch).
    if (!(z1 - z0 > 0.0)) return;
    const i64 cam = wcol(W->cam_x);
    const f32 tf = (f32)W->t;
    const i32 n = W->lake_kind == PL_LAKE_DEEP ? 3 : 1;
    for (i32 q = 0; q < n; ++q) squid(W, q, cam, tf, z0, z1);
}
