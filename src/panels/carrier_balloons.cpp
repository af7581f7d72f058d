// The balloon carrier: a panel board hanging from a rope bar under two
// balloons, one above each top corner, each on its own string. Ordinary
// days pick the pair from sixteen everyday designs; the holidays bring
// their own pairs. Every balloon is drawn cell by cell from a silhouette
// test and a colouring rule per design.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/pl_draw.h"
#include "holidays/pl_holidays.h"
#include "panels/panel_util.h"
#include "panels/pl_panels.h"

using panel_util::bob;
using panel_util::line;
using panel_util::ticks;

namespace {

constexpr i32 BAL_PICK[17] = {0, 1, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr u32 BAL_COL[12][2] = {
    {0xE8442Au, 0xFFF3C2u}, {0x4FA6F5u, 0xFFFFFFu}, {0xA77BF0u, 0xFFD23Fu}, {0x2FC4B2u, 0xFFF3C2u},
    {0xFF7AB8u, 0xFFFFFFu}, {0xFFD23Fu, 0xE8442Au}, {0x7DDB5Cu, 0xFFFFFFu}, {0xFF8A2Au, 0xFFF3C2u},
    {0xE0508Au, 0xFFD6E8u}, {0x3A6FD8u, 0xFFD23Fu}, {0x9AE8FFu, 0xFFFFFFu}, {0x7449C4u, 0xFF9EC8u},
};
namespace carrier_balloons_t {
constexpr u32 HC[3] = {0xE8304Au, 0xFF5C9Au, 0xFF7AB8u};
constexpr u32 FC[5] = {0xFF7AB8u, 0xFFFFFFu, 0xA77BF0u, 0xFF8A2Au, 0x4FA6F5u};
constexpr u32 RC[4] = {0xE8442Au, 0x4FA6F5u, 0xA77BF0u, 0x2FC4B2u};
}  // namespace carrier_balloons_t
namespace bal_col_t {
constexpr u32 MT[5] = {0xE8ECF8u, 0xB4BCD4u, 0x9CD2EEu, 0xEEC4E6u, 0xCFD6E8u};  // mirror tile tones
}
// Offsets of the cluster's three small balloons.
namespace draw_balloon_cluster_t {
constexpr i32 OX[3] = {-8, 8, 0};
constexpr i32 OY[3] = {3, 5, -9};
}  // namespace draw_balloon_cluster_t

constexpr u32 WHITE = 0xFFFFFFu, DARK = 0x1D1020u, ROPE = 0x4A3A2Au;

// What a silhouette test needs beyond the point: the ghost hem's
// |sin(5.5u + 2.4t)| at the point's column.
struct bal_k {
    f32 hem;
};

inline f32 pos(f32 x) { return x > 0.0f ? x : 0.0f; }  // max(0, x) for the widths below

inline f32 ghost_hem(f32 u, f32 t) { return std::fabs(std::sin(5.5f * u + 2.4f * t)); }

// The flower's petal edge as written: r <= 0.72 + 0.28 cos(6(a + 0.35t)),
// a = atan2(v, u), all in single precision with P = 0.35t.
inline bool flower_in(f32 u, f32 v, f32 P) {
    const f32 r = std::sqrt(u * u + v * v);
    if (r < 0.3f) return true;
    return r <= 0.72f + 0.28f * std::cos(6.0f * (std::atan2(v, u) + P));
}

[[gnu::always_inline]] inline i32 bal_in_k(i32 type, f32 u, f32 v, f32 t, const bal_k &k) {
    switch (type) {
    case PL_BAL_TEAR:
    case PL_BAL_TEAR_ZIGZAG: {
        const f32 e = (v + 1.0f) / 2.0f;
        f32 w;
        if (e < 0.7f) {
            const f32 f = 1.0f - e / 0.7f;
            w = std::sqrt(pos(1.0f - 0.98f * f * f));
        } else {
            w = 1.0f - 0.55f * (e - 0.7f) / 0.3f;
        }
        return std::fabs(u) <= w;
    }
    case PL_BAL_NECK:
    case PL_BAL_NECK_BANDS: {
        const f32 e = (v + 1.0f) / 2.0f;
        f32 w;
        if (e < 0.78f) {
            const f32 f = 1.0f - e / 0.78f;
            w = std::sqrt(pos(1.0f - f * f));
        } else {
            w = 1.0f - 0.5f * (e - 0.78f) / 0.22f;
        }
        return std::fabs(u) <= w;
    }
    case PL_BAL_HEART: {
        const f32 X = 1.18f * u, Y = 1.18f * (0.12f - v);
        const f32 q = X * X + Y * Y - 1.0f;
        return q * q * q - X * X * Y * Y * Y <= 0.0f;
    }
    case PL_BAL_STAR: {
        const f32 r = std::sqrt(u * u + v * v);
        if (r < 0.001f) return 1;
        const f32 a = std::atan2(u, -v);
        const f32 q = std::fmod(std::fabs(a) * 5.0f / 6.2831855f, 1.0f);
        return r <= 0.42f + 0.58f * 2.0f * std::fabs(q - 0.5f);
    }
    case PL_BAL_BEAR: {
        if (u * u + (v + 0.1f) * (v + 0.1f) / 0.9f <= 0.64f) return 1;
        const f32 ex = std::fabs(u) - 0.62f, ey = v + 0.72f;
        return ex * ex + ey * ey <= 0.12f;
    }
    case PL_BAL_CROWN: {
        const f32 hv = (v - 0.2f) / 0.8f;
        if (u * u + hv * hv <= 1.0f) return 1;
        if (std::fabs(u) < 0.66f && -0.64f <= v && v < -0.36f) return 1;
        if (-1.0f <= v && v < -0.6f) {
            const f32 g = 0.6f * (v + 1.0f);
            return g >= std::fabs(u + 0.46f) || g >= std::fabs(u) || g >= std::fabs(u - 0.46f);
        }
        return 0;
    }
    case PL_BAL_FOX: {
        const f32 hv = v - 0.22f;
        if (u * u / 0.9025f + hv * hv / 0.5776f <= 1.0f) return 1;
        return -1.0f <= v && v < -0.12f && (v + 1.0f) * 0.3f / 0.88f >= std::fabs(std::fabs(u) - 0.6f);
    }
    case PL_BAL_MOON: {
        const f32 cx = u - 0.46f, cy = v + 0.16f;
        return u * u + v * v <= 1.0f && cx * cx + cy * cy > 0.3844f;
    }
    case PL_BAL_FLOWER: return flower_in(u, v, 0.35f * t);
    case PL_BAL_ROCKET: {
        const f32 e = (v + 1.0f) / 2.0f;
        f32 w;
        if (e < 0.34f) {
            const f32 f = 1.0f - e / 0.34f;
            w = 0.52f * std::sqrt(pos(1.0f - f * f));
        } else if (e <= 0.62f) {
            w = 0.52f;
        } else if (e < 0.9f) {
            w = 0.52f + 0.44f * (e - 0.62f) / 0.28f;
        } else {
            w = 0.28f;
        }
        return std::fabs(u) <= w;
    }
    case PL_BAL_LANTERN: return u * u * u * u + v * v * v * v <= 0.8f;
    case PL_BAL_PUMPKIN:
    case PL_BAL_JACK:
        if (v < -0.62f) return v > -1.0f && std::fabs(u) < 0.16f;
        return u * u + (v + 0.1f) * (v + 0.1f) / 0.62f <= 1.0f;
    case PL_BAL_GHOST:
        if (v <= 0.1f) {
            const f32 q = (v - 0.1f) / 1.1f;
            return u * u + q * q <= 1.0f;
        }
        return std::fabs(u) <= 0.98f && v <= 0.7f + 0.28f * k.hem;
    default: return u * u + v * v <= 1.0f;
    }
}

// A balloon's silhouette over its grid of 2b + 3 columns by c rows, with
// a border of one cell all round so every cell's four neighbours can be
// looked up: cell (n, j) of the grid is mask[(n + 1) * MASK_W + j + 1].
// A neighbour one column over lies at u +- 1/(b + 0.5) and one row over
// at v +- 2/c, so the neighbour test of the outline is a look-up.
constexpr i32 MASK_W = 64, MASK_H = 64;
struct bal_mask {
    uint8_t in[MASK_W * MASK_H];
    // For the flower: 1 where the cell lies so near the edge that a point
    // an ulp away may be decided otherwise.
    uint8_t near[MASK_W * MASK_H];
};

// Fills the mask of `design` for half-width b and height c (both small
// enough for the mask) at time t.
// The grid of one design: the silhouette test is inlined with its design
// fixed, so no cell pays for choosing the design.
template <i32 D>
void fill_grid(bal_mask &M, i32 b, i32 c, const f32 *V, const f32 *Q2, f32 t, bal_k k) {
    for (i32 j = -1; j <= 2 * b + 3; j++) {
        const f32 u = (f32)(j - b - 1) / ((f32)b + 0.5f);
        // The ghost's hem depends on the column alone: one sine a column.
        if constexpr (D == PL_BAL_GHOST) k.hem = ghost_hem(u, t);
        uint8_t *col = &M.in[(size_t)(j + 1)];
        if constexpr (D == PL_BAL_GHOST) {
            // The head's q*q depends on the row alone (Q2); the test is
            // bal_in_k's.
            const f32 bound = 0.7f + 0.28f * k.hem;
            for (i32 n = -1; n <= c; n++) {
                const f32 v = V[n + 1];
                col[(size_t)((n + 1) * MASK_W)] =
                    (uint8_t)(v <= 0.1f ? u * u + Q2[n + 1] <= 1.0f : std::fabs(u) <= 0.98f && v <= bound);
            }
            continue;
        }
        for (i32 n = -1; n <= c; n++) col[(size_t)((n + 1) * MASK_W)] = (uint8_t)bal_in_k(D, u, V[n + 1], t, k);
    }
}

template <i32... Ds>
void fill_any(bal_mask &M, i32 design, i32 b, i32 c, const f32 *V, const f32 *Q2, f32 t, const bal_k &k,
              std::integer_sequence<i32, Ds...>) {
    // Designs outside 0..20 are circles, as design 1.
    const i32 d = design >= 0 && design <= 20 ? design : PL_BAL_ROUND;
    ((d == Ds ? fill_grid<Ds>(M, b, c, V, Q2, t, k) : void()), ...);
}

void fill_mask(bal_mask &M, i32 design, i32 b, i32 c, f32 t) {
    bal_k k{};
    f32 V[MASK_H], Q2[MASK_H];
    for (i32 n = -1; n <= c; n++) {
        V[n + 1] = ((f32)n + 0.5f) / ((f32)c / 2.0f) - 1.0f;
        const f32 q = (V[n + 1] - 0.1f) / 1.1f;
        Q2[n + 1] = q * q;
    }
    fill_any(M, design, b, c, V, Q2, t, k, std::make_integer_sequence<i32, 21>{});
}

// The flower's edge turns with the clock, so its cells are decided every
// frame; but its grid at each panel scale is fixed, so each grid point's
// radius and angle, and the cosine and sine of six times the angle, are
// worked out once. A frame then settles a cell by the angle-sum rule in
// double precision, and takes the written single-precision test itself
// only for cells within a hair of the edge, where the rounding of the
// written form decides: the pixels are those of the written test.
constexpr i32 FT_N = 1600;
struct flower_tab {
    i32 b, c, cols;
    f32 r[FT_N], a[FT_N];
    f64 c6[FT_N], s6[FT_N];
};
// The largest flower grid with its border, at scale 3.
static_assert((2 * (3 + 14) + 5) * (2 * (3 + 11) + 6 + 2) <= FT_N);

void flower_tab_fill(flower_tab &T, i32 s) {
    T.b = s + 14, T.c = 2 * (s + 11) + 6, T.cols = 2 * T.b + 5;
    for (i32 n = -1; n <= T.c; n++)
        for (i32 j = -1; j <= 2 * T.b + 3; j++) {
            const f32 u = (f32)(j - T.b - 1) / ((f32)T.b + 0.5f);
            const f32 v = ((f32)n + 0.5f) / ((f32)T.c / 2.0f) - 1.0f;
            const i32 id = (n + 1) * T.cols + j + 1;
            T.r[id] = std::sqrt(u * u + v * v);
            T.a[id] = std::atan2(v, u);
            T.c6[id] = std::cos(6.0 * (f64)T.a[id]);
            T.s6[id] = std::sin(6.0 * (f64)T.a[id]);
        }
}

const flower_tab *flower_tab_for(i32 s) {
    static flower_tab T[3];
    static const bool ready = [] {
        for (i32 sc = 1; sc <= 3; sc++) flower_tab_fill(T[sc - 1], sc);
        return true;
    }();
    (void)ready;
    return s >= 1 && s <= 3 ? &T[s - 1] : nullptr;
}

// A written neighbour point lies an ulp or two from the grid cell beside
// it, so its angle differs by less than 5e-6 and its radius by less than
// 1e-6; it is decided as the grid cell is unless the cell is "near":
// - within a hair of the inner disc; else it is not near when
// - the cell's margin to the edge exceeds what the angle's difference and
//   one rounding step of a + P can move the edge (margin_small_P, which
//   serves while P is small), or
// - the cell's a + P lies farther than 5e-6 from a rounding boundary of
//   single precision (so both round to the same turn and meet the same
//   edge) and its radius is not within 5e-6 of that edge (serves once P
//   is large).
inline f64 flower_margin(f32 P) {
    const f32 q = std::fabs(P) + 4.0f;
    return 2e-5 + 12.0 * (f64)(std::nextafter(q, 1e30f) - q);
}

inline bool flower_near(f32 a, f32 P, f32 r, f64 gap, f64 margin) {
    if (std::fabs(r - 0.3f) < 1e-5f) return true;
    if (std::fabs(gap) >= margin) return false;
    if (std::fabs(gap) < 5e-6) return true;
    const f32 f = a + P;
    const f64 sum = (f64)a + (f64)P;
    // The floats just below and above f (f is finite and, beyond the
    // margin test above, far from zero).
    const u32 bits = std::bit_cast<u32>(f);
    const f32 below = std::bit_cast<f32>(bits >> 31 ? bits + 1u : bits - 1u);
    const f32 above = std::bit_cast<f32>(bits >> 31 ? bits - 1u : bits + 1u);
    const f64 lo = 0.5 * ((f64)f + (f64)below), hi = 0.5 * ((f64)f + (f64)above);
    return sum - lo < 5e-6 || hi - sum < 5e-6;
}

void fill_flower(bal_mask &M, i32 s, i32 b, i32 c, f32 t) {
    const f32 P = 0.35f * t;
    const flower_tab *T = flower_tab_for(s);
    if (!T || T->b != b || T->c != c) {
        for (i32 n = -1; n <= c; n++)
            for (i32 j = -1; j <= 2 * b + 3; j++) {
                const f32 u = (f32)(j - b - 1) / ((f32)b + 0.5f);
                const f32 v = ((f32)n + 0.5f) / ((f32)c / 2.0f) - 1.0f;
                const size_t id = (size_t)((n + 1) * MASK_W + j + 1);
                M.in[id] = (uint8_t)flower_in(u, v, P);
                M.near[id] = 1;
            }
        return;
    }
    const f64 P6 = 6.0 * (f64)P, cP = std::cos(P6), sP = std::sin(P6), margin = flower_margin(P);
    // Late in a long run the written argument x = 6(a + P) takes few
    // values (its spacing grows with P), so their cosines are kept as they
    // are first needed: slot k holds x = base + k*step.
    constexpr i32 MEMO = 2048;
    f32 memo[MEMO];
    uint8_t have[MEMO];
    f64 base = 0.0, step = 0.0;
    if (P > 8.0f) {
        const f32 lo = 6.0f * (P - 4.0f);
        step = (f64)(std::nextafter(lo, 1e30f) - lo);
        base = std::floor((f64)lo / step) * step;
        if (step >= 1.0 / 32.0) std::memset(have, 0, sizeof have);
    }
    for (i32 n = -1; n <= c; n++)
        for (i32 j = -1; j <= 2 * b + 3; j++) {
            const i32 id = (n + 1) * T->cols + j + 1;
            const size_t mid = (size_t)((n + 1) * MASK_W + j + 1);
            const f32 r = T->r[id];
            if (r < 0.3f) {
                M.in[mid] = 1;
                M.near[mid] = 0.3f - r < 1e-5f;
                continue;
            }
            // The written argument and its distance d from the exact
            // 6a + 6P; cos(6a + 6P + d) by the angle-sum rule with the
            // series of cos d and sin d (remainder below 1e-7 for |d| < 0.5).
            const f32 x = 6.0f * (T->a[id] + P);
            const f64 d = (f64)x - (6.0 * (f64)T->a[id] + P6);
            f64 gap = 0.0;
            if (std::fabs(d) < 0.5) {
                const f64 cx0 = T->c6[id] * cP - T->s6[id] * sP, sx0 = T->s6[id] * cP + T->c6[id] * sP;
                const f64 d2 = d * d;
                const f64 cd = 1.0 - d2 / 2.0 * (1.0 - d2 / 12.0 * (1.0 - d2 / 30.0));
                const f64 sd = d * (1.0 - d2 / 6.0 * (1.0 - d2 / 20.0 * (1.0 - d2 / 42.0)));
                gap = (f64)r - ((f64)0.72f + (f64)0.28f * (cx0 * cd - sx0 * sd));
            }
            // Beyond 1e-6 the written single-precision sum cannot disagree
            // (cosf within an ulp, two roundings, the series' remainder);
            // otherwise take the written form, its cosine kept when late.
            if (!(std::fabs(gap) > 1e-6)) {
                f32 cs;
                const f64 kf = step >= 1.0 / 32.0 ? ((f64)x - base) / step : -1.0;
                if (kf >= 0.0 && kf < (f64)MEMO && kf == std::floor(kf)) {
                    const i32 k = (i32)kf;
                    if (!have[k]) memo[k] = std::cos(x), have[k] = 1;
                    cs = memo[k];
                } else {
                    cs = std::cos(x);
                }
                gap = (f64)r - (f64)(0.72f + 0.28f * cs);
            }
            M.in[mid] = (uint8_t)(gap <= 0.0);
            M.near[mid] = (uint8_t)flower_near(T->a[id], P, r, gap, margin);
        }
}

// Every design but the flower and the ghost stands still: its mask depends
// on its grid alone, and its grid on the panel scale (and the heart's
// beat). Those masks are worked out once, on first use, so a frame spends
// nothing on silhouette tests for them.
struct still_mask {
    i32 b, c;
    uint8_t in[MASK_W * MASK_H];  // 0 outside, 1 inside, 2 inside on the outline
};
constexpr i32 STILL_N = 21 * 3 + 3;  // each design at each scale, and the heart's beat

bool still_design(i32 d) { return d >= 0 && d <= 20 && d != PL_BAL_FLOWER && d != PL_BAL_GHOST && d != PL_BAL_CLUSTER; }

const still_mask *still_mask_for(i32 design, i32 s, i32 b, i32 c) {
    static const auto *TAB = [] {
        static still_mask T[STILL_N];
        bal_mask M{};
        for (i32 e = 0; e < STILL_N; e++) {
            still_mask &S = T[e];
            S.b = S.c = -1;
            const i32 d = e < 63 ? e / 3 : PL_BAL_HEART, sc = e < 63 ? e % 3 + 1 : e - 63 + 1;
            if (!still_design(d)) continue;
            i32 bb, cc;
            bal_size(d, sc, 0, 0.0, &bb, &cc);
            if (e >= 63) bb = sc + 12, cc = 2 * bb;  // the heart at its beat
            if (2 * bb + 5 > MASK_W || cc + 2 > MASK_H) continue;
            fill_mask(M, d, bb, cc, 0.0f);
            S.b = bb, S.c = cc;
            std::memcpy(S.in, M.in, sizeof S.in);
            // A drawn cell inside the silhouette with a neighbour outside
            // it is marked 2: the outline's test, looked up.
            auto at = [&M](i32 n, i32 j) { return M.in[(size_t)((n + 1) * MASK_W + j + 1)] != 0; };
            for (i32 n = 0; n < cc; n++)
                for (i32 j = 0; j < 2 * bb + 3; j++)
                    if (at(n, j) && (!at(n, j - 1) || !at(n, j + 1) || !at(n - 1, j) || !at(n + 1, j)))
                        S.in[(size_t)((n + 1) * MASK_W + j + 1)] = 2;
        }
        return T;
    }();
    if (!still_design(design) || s < 1 || s > 3) return nullptr;
    const still_mask *S = &TAB[design * 3 + s - 1];
    if (S->b == b && S->c == c) return S;
    if (design == PL_BAL_HEART && TAB[63 + s - 1].b == b && TAB[63 + s - 1].c == c) return &TAB[63 + s - 1];
    return nullptr;
}

inline bool glint_at(i64 g10, i32 b, i32 n, i32 j) {
    i64 r = (399 - g10 - b + n + j) % 30;
    if (r < 0) r += 30;
    return r < 2;
}

// Everything a body cell's colour reads besides its own place.
struct cell_ctx {
    u32 m, a;
    i64 g10;    // (int)(10t): the glint's clock
    u32 spark;  // the mirror sparkles' key of this fifth of a second
    u32 k1, k2, k3;  // the design's tints of its main colour (cell_tints)
    i32 gl;     // -1: the glint by the clock; 0 or 1: every cell off or on it
};

inline bool glint_cell(const cell_ctx &C, i32 b, i32 n, i32 j) {
    return C.gl < 0 ? glint_at(C.g10, b, n, j) : C.gl != 0;
}

// The tints of the main colour a design's cells take, worked out once a
// balloon rather than once a cell.
template <i32 D>
void cell_tints(cell_ctx &C) {
    const u32 m = C.m;
    if constexpr (D == PL_BAL_HEART) C.k1 = lerpc(m, WHITE, 0.45f);
    if constexpr (D == PL_BAL_STAR) {
        C.k1 = lerpc(m, WHITE, 0.55f), C.k2 = lerpc(C.k1, WHITE, 0.7f), C.k3 = lerpc(m, WHITE, 0.7f);
    }
    if constexpr (D == PL_BAL_CROWN) C.k1 = lerpc(m, WHITE, 0.5f), C.k2 = lerpc(m, WHITE, 0.55f);
    if constexpr (D == PL_BAL_MOON) C.k1 = lerpc(m, 0xB89A30u, 0.5f);
    if constexpr (D == PL_BAL_FLOWER) C.k1 = lerpc(m, WHITE, 0.28f);
    if constexpr (D == PL_BAL_LANTERN) C.k1 = lerpc(m, 0xFF8A7Au, 0.45f);
    if constexpr (D == PL_BAL_PUMPKIN) C.k1 = mulc(m, 0.76f), C.k2 = lerpc(m, 0xFFB060u, 0.25f);
    if constexpr (D == PL_BAL_JACK) C.k1 = mulc(m, 0.76f);
}

// The colour of body cell (n, j) of design D (designs outside 0..20 take
// the main colour).
template <i32 D>
[[gnu::always_inline]] inline u32 cell_colour(const cell_ctx &C, i32 b, i32 n, i32 j, f32 u, f32 v) {
    const u32 m = C.m, a = C.a;
    const i32 x = j - b - 1;
    const f32 au = std::fabs(u);
    switch (D) {
    case PL_BAL_TEAR: return (((x + 100) >> 2) % 3 == 1) ? a : m;
    case PL_BAL_NECK:
        return ((x + 100 + 3 * (((n + 100) / 5) & 1)) % 6 < 2 && (n + 100) % 5 < 2) ? a : m;
    case PL_BAL_HEART: return glint_cell(C, b, n, j) ? C.k1 : m;
    case PL_BAL_STAR: {
        const bool dot = ((n + x) & 3) == 0;
        if (glint_cell(C, b, n, j)) return dot ? C.k2 : C.k3;
        return dot ? C.k1 : m;
    }
    case PL_BAL_SMILEY: {
        u32 c = m;
        if ((std::fabs(u + 0.34f) < 0.13f || std::fabs(u - 0.34f) < 0.13f) && -0.38f < v && v < -0.02f) c = DARK;
        if (v > 0.18f) {
            const f32 d = std::sqrt(u * u + (v - 0.05f) * (v - 0.05f));
            if (0.46f < d && d < 0.64f) c = DARK;
        }
        if (0.1f < v && v < 0.3f && 0.5f < au && au < 0.68f) c = 0xFF8FB8u;
        return c;
    }
    case PL_BAL_BEAR: {
        u32 c = m;
        if (u * u / 0.3f + (v - 0.28f) * (v - 0.28f) / 0.16f <= 1.0f) c = a;
        if ((au - 0.62f) * (au - 0.62f) + (v + 0.72f) * (v + 0.72f) <= 0.04f) c = 0xE8A8A0u;
        if ((std::fabs(u + 0.36f) < 0.1f || std::fabs(u - 0.36f) < 0.1f) && std::fabs(v + 0.18f) < 0.11f) c = DARK;
        if (std::fabs(v - 0.12f) < 0.09f && au < 0.13f) c = DARK;
        return c;
    }
    case PL_BAL_TEAR_ZIGZAG: return (((std::abs(x) + n + 100) / 4) & 1) ? a : m;
    case PL_BAL_NECK_BANDS: return (((n + 100) / 5) & 1) ? a : m;
    case PL_BAL_CROWN: {
        const f32 hv = (v - 0.2f) / 0.8f;
        if (!(u * u + hv * hv <= 1.0f)) {
            if (au < 0.14f && -0.62f < v && v < -0.4f) return 0xFF4FA8u;
            return v < -0.64f ? 0xFFDE6Du : 0xFFD23Fu;
        }
        u32 c = glint_cell(C, b, n, j) ? C.k1 : m;
        if ((std::fabs(u + 0.34f) < 0.12f || std::fabs(u - 0.34f) < 0.12f) && 0.04f < v && v < 0.3f) c = DARK;
        if (v > 0.42f) {
            const f32 d = std::sqrt(u * u + (v - 0.24f) * (v - 0.24f));
            if (0.27f < d && d < 0.45f) c = DARK;
        }
        if (0.3f < v && v < 0.48f && 0.5f < au && au < 0.7f) c = C.k2;
        return c;
    }
    case PL_BAL_FOX: {
        u32 c = m;
        if (v > 0.52f && au < 0.22f - 0.4f * (v - 0.52f)) c = a;
        if (v > 0.12f && au > 0.5f - 1.15f * (v - 0.12f)) c = a;
        if (v < -0.42f && std::fabs(au - 0.6f) < 0.3f * (v + 1.0f)) c = 0x7A2E18u;
        if ((std::fabs(u + 0.42f) < 0.11f || std::fabs(u - 0.42f) < 0.11f) && -0.08f < v && v < 0.16f) c = DARK;
        if (au < 0.14f && 0.4f < v && v < 0.56f) c = DARK;
        return c;
    }
    case PL_BAL_MIRROR: {
        const i32 tc = (x + 100) >> 2, tr = (n + 100) >> 2;
        if ((n & 3) == 3 || ((x + 100) & 3) == 3) return 0x5A6280u;
        const u32 tone = bal_col_t::MT[lowbias32(((u32)(7 * tr + 31 * tc) * PL_G + 0x17156075u) ^ 0xD7F4B5CDu) % 5u];
        const f32 du = u + 0.35f, dv = v + 0.35f;
        f32 k = 1.08f - 0.3f * std::sqrt(du * du + dv * dv);
        k = k < 0.62f ? 0.62f : (k > 1.1f ? 1.1f : k);
        const u32 g = lowbias32(((u32)(tr + 31 * tc) * PL_G) ^ C.spark) & 15u;
        if (g <= 1u) return WHITE;
        if (g == 2u) return 0xFFB8ECu;
        if (g == 3u) return 0xA8F0FFu;
        return mulc(tone, k);
    }
    case PL_BAL_MOON: {
        u32 c = m;
        if ((u + 0.3f) * (u + 0.3f) + (v + 0.62f) * (v + 0.62f) < 0.012f) c = C.k1;
        if ((u + 0.72f) * (u + 0.72f) + (v - 0.26f) * (v - 0.26f) < 0.02f) c = 0xFF9EB8u;
        if (std::fabs(v + 0.02f) < 0.07f && std::fabs(u + 0.62f) < 0.16f) c = 0x6A5420u;
        return c;
    }
    case PL_BAL_FLOWER: {
        const f32 r = std::sqrt(u * u + v * v);
        if (r < 0.16f) return 0xE8902Au;
        if (r < 0.3f) return a;
        if (r < 0.52f) return C.k1;
        return m;
    }
    case PL_BAL_ROCKET: {
        const f32 p = u * u + 0.9f * (v + 0.08f) * (v + 0.08f), e = (v + 1.0f) / 2.0f;
        if (p < 0.04f) return 0x4FA6F5u;
        if (p < 0.085f) return 0x8A90A0u;
        if (e >= 0.9f) return 0x8A90A0u;
        if (e < 0.3f) return m;
        if (e > 0.6f && (au > 0.56f || e < 0.67f)) return m;
        return glint_cell(C, b, n, j) ? 0xBFD8FFu : 0xF4F4FAu;
    }
    case PL_BAL_LANTERN: {
        const f32 d = au + std::fabs(v);
        if (std::fabs(v) > 0.74f) return a;
        if (d < 0.2f) return m;
        if (d < 0.4f) return a;
        return (x + 100) % 5 == 0 ? C.k1 : m;
    }
    case PL_BAL_PUMPKIN:
        if (v < -0.62f) return 0x3F7A2Au;
        if (au < 0.07f || (0.3f < au && au < 0.37f) || (0.62f < au && au < 0.69f)) return C.k1;
        return au < 0.2f ? C.k2 : m;
    case PL_BAL_FLAG:
        if (v < -0.05f && u < 0.05f) return ((n + x) & 3) == 0 ? WHITE : 0x23408Eu;
        return (n & 2) ? WHITE : 0xD6283Au;
    case PL_BAL_GHOST: {
        u32 c = m;
        if ((std::fabs(u + 0.34f) < 0.15f || std::fabs(u - 0.34f) < 0.15f) && -0.42f < v && v < 0.02f) c = a;
        if (u * u / 0.05f + (v - 0.3f) * (v - 0.3f) / 0.04f <= 1.0f) c = a;
        return c;
    }
    case PL_BAL_JACK: {
        u32 c = m;
        if (au < 0.07f || (0.62f < au && au < 0.69f)) c = C.k1;
        if (-0.4f < v && v < -0.02f && 0.16f < au && au < 0.52f && v + 0.4f > 0.9f * (au - 0.16f)) c = a;
        if (0.22f < v && v < 0.52f && au < 0.58f &&
            (((i32)std::floor(6.0f * u + 20.0f) & 1) == 0 || v < 0.3f))
            c = a;
        if (v < -0.62f) c = 0x3F7A2Au;
        return c;
    }
    default: return m;
    }
}

constexpr bool outline_by_main(i32 d) {
    return d == PL_BAL_SMILEY || d == PL_BAL_BEAR || d == PL_BAL_CROWN || d == PL_BAL_FOX || d == PL_BAL_MOON;
}

// Cell (n, j) of a cluster balloon of radius rc: 0xFF outside the disc,
// else its tone's steps (1 the shaded right, 2 the gloss, 4 the rim).
using u8 = uint8_t;
u8 cluster_cell(i32 rc, i32 n, i32 j) {
    const f32 rr = (f32)(rc + 1);
    const f32 vv = ((f32)n + 0.5f) / rr - 1.0f;
    const f32 ju = (f32)j / rr;
    const f32 d2 = ju * ju + vv * vv;
    if (!(d2 <= 1.0f)) return 0xFF;
    return (u8)((ju > 0.5f ? 1u : 0u) | ((-0.62f < ju && ju < -0.25f && -0.6f < vv && vv < -0.2f) ? 2u : 0u) |
                (d2 > 0.7f ? 4u : 0u));
}

// Those cells for the radii the panel scales give (6 and 7), worked out
// once, with each row's run of cells inside the disc (a disc's row is one
// run): j from lo[n] to hi[n] (lo > hi for a row without any).
struct cluster_cells {
    u8 f[16][17];  // [n][j + rc + 1]
    int8_t lo[16], hi[16];
};
const cluster_cells *cluster_cells_for(i32 rc) {
    static const auto TAB = [] {
        std::array<cluster_cells, 2> T{};
        for (i32 r = 6; r <= 7; r++)
            for (i32 n = 0; n <= 2 * r + 1; n++) {
                cluster_cells &C = T[(size_t)(r - 6)];
                C.lo[n] = (int8_t)(r + 2), C.hi[n] = (int8_t)(-r - 2);
                for (i32 j = -r - 1; j <= r + 1; j++) {
                    C.f[n][j + r + 1] = cluster_cell(r, n, j);
                    if (C.f[n][j + r + 1] == 0xFF) continue;
                    if (j < C.lo[n]) C.lo[n] = (int8_t)j;
                    C.hi[n] = (int8_t)j;
                }
            }
        return T;
    }();
    return rc == 6 || rc == 7 ? &TAB[(size_t)(rc - 6)] : nullptr;
}

// The three small balloons of the cluster design, their strings and knot.
void draw_balloon_cluster(pl_world *W, i32 s, i32 i, i32 bx, i32 yk, u32 phi) {
    const i32 rc = (55 * s + 605) / 100;
    const u32 sel = phi >> (i == 0 ? 5 : 14);
    for (i32 k = 0; k < 3; k++) {
        const u32 m = BAL_COL[(sel >> (4 * k)) % 12u][0];
        // A cell's colour is m through up to three steps (the shaded right,
        // the gloss, the rim): the eight outcomes are worked out once.
        u32 tone[8];
        for (u32 f = 0; f < 8u; f++) {
            u32 c = m;
            if (f & 1u) c = mulc(c, 0.82f);
            if (f & 2u) c = lerpc(c, WHITE, 0.4f);
            if (f & 4u) c = mulc(c, 0.7f);
            tone[f] = c;
        }
        const cluster_cells *T = cluster_cells_for(rc);
        if (!T) {
            for (i32 n = 0; n <= 2 * rc + 1; n++)
                for (i32 j = -rc - 1; j <= rc + 1; j++) {
                    const u8 f = cluster_cell(rc, n, j);
                    if (f != 0xFF) pset(W, bx + draw_balloon_cluster_t::OX[k] + j, yk - 2 * rc - 8 + draw_balloon_cluster_t::OY[k] + n, tone[f]);
                }
            continue;
        }
        // Row by row, each row's columns clipped to the canvas once.
        const int64_t x0 = (int64_t)bx + draw_balloon_cluster_t::OX[k];
        for (i32 n = 0; n <= 2 * rc + 1; n++) {
            const int64_t sy = (int64_t)(yk - 2 * rc - 8 + draw_balloon_cluster_t::OY[k] + n) + W->cam_dy;
            if (sy < 0 || sy >= W->h) continue;
            u32 *const row = W->px + sy * W->w;
            // The row's run of the disc, clipped to the canvas.
            const int64_t jlo = std::max<int64_t>(T->lo[n], -x0);
            const int64_t jhi = std::min<int64_t>(T->hi[n], (int64_t)W->w - 1 - x0);
            const u8 *const code = T->f[n] + rc + 1;
            for (int64_t j = jlo; j <= jhi; j++) row[x0 + j] = tone[code[j]];
        }
    }
    for (i32 k = 0; k < 3; k++) line(W, bx + draw_balloon_cluster_t::OX[k], yk + draw_balloon_cluster_t::OY[k] - 6, bx, yk, ROPE);
    panel_util::rect(W, bx - 1, yk, 3, 1, 0x7A5A8Au);
}

// One colour step (a shade, a tint, an outline) applied cell after cell:
// the last colour in and its result are kept, so the runs of one colour a
// balloon is made of pay for the step once.
template <class F>
struct col_memo {
    F f;
    u32 in, out;
    explicit col_memo(F fn) : f(fn), in(0u), out(fn(0u)) {}
    u32 operator()(u32 c) {
        if (c != in) in = c, out = f(c);
        return out;
    }
};

// The kept balloon images (below): their size and number.
constexpr i32 IMG_W = 40, IMG_H = 44, IMG_RUNS = 12, IMG_N = 16;

// What the body rows of one balloon read.
struct body_args {
    cell_ctx C;
    const uint8_t *in;     // the silhouette, cell (n, j) at [(n + 1) * MASK_W + j + 1]
    bool coded;            // in marks the outline cells with 2 (a still mask)
    const uint8_t *cf;     // per grid column: 1 u > 0.55, 2 u < -0.62, 4 -0.62 < u < -0.3
    const bal_mask *own;   // the flower's mask with its "near" cells
    i32 b, c, top, left;   // grid size, top row and the grid's first column
    i32 j0, j1;            // the grid columns on the canvas
    f32 P, du, dv;
    const f32 *U, *hem, *hem_l, *hem_r;
    bool plain;            // every cell drawn, none as outline (the ghost's colours)
    const u32 *base;       // the ghost's colours before the outline, stride IMG_W
};

// Where the body rows go: cell (n, j) is stored at
// px[(row0 + n) * stride + col0 + j] when 0 <= row0 + n < h, for the grid
// columns j0 <= j < j1. The canvas, or a balloon's image kept for later frames.
struct body_sink {
    u32 *px;
    int64_t stride, row0, h, col0;
    i32 j0, j1;
};

// The body rows of a balloon of design D (-1 for a design outside 0..20):
// its cells' colours, the shading at the sides, the gloss and the outline.
template <i32 D>
void draw_body(const body_sink &K, const body_args &A) {
    constexpr bool ghost = D == PL_BAL_GHOST, flower = D == PL_BAL_FLOWER;
    constexpr bool gloss = D != PL_BAL_STAR && D != PL_BAL_MIRROR && D != PL_BAL_FLOWER && D != PL_BAL_ROCKET;
    const i32 b = A.b, c = A.c;
    cell_ctx C = A.C;
    cell_tints<D>(C);
    const uint8_t *const inm = A.in;
    auto in = [inm](i32 n, i32 j) { return inm[(size_t)((n + 1) * MASK_W + j + 1)] != 0; };
    // The ghost's silhouette at a point, as bal_in_k tests it, with the
    // head's q*q of the point's row and the hem's bound 0.7 + 0.28 hem of
    // the point's column worked out beforehand.
    auto ghost_at = [](f32 pu, f32 pv, f32 qq, f32 bound) {
        if (pv <= 0.1f) return pu * pu + qq <= 1.0f;
        return std::fabs(pu) <= 0.98f && pv <= bound;
    };
    f32 G_c[MASK_W], G_l[MASK_W], G_r[MASK_W];
    if constexpr (ghost)
        for (i32 j = K.j0; j < K.j1; j++)
            G_c[j] = 0.7f + 0.28f * A.hem[j], G_l[j] = 0.7f + 0.28f * A.hem_l[j], G_r[j] = 0.7f + 0.28f * A.hem_r[j];
    const bal_mask *M = A.own;
    auto out_at = [&](i32 n, i32 j, f32 pu, f32 pv) {
        const size_t id = (size_t)((n + 1) * MASK_W + j + 1);
        if (!M->near[id]) return M->in[id] == 0;
        if (pu == (f32)(j - b - 1) / ((f32)b + 0.5f) && pv == ((f32)n + 0.5f) / ((f32)c / 2.0f) - 1.0f)
            return M->in[id] == 0;
        return !flower_in(pu, pv, A.P);
    };
    col_memo shade([](u32 x) { return mulc(x, 0.82f); });
    col_memo lit([](u32 x) { return lerpc(x, WHITE, 0.22f); });
    col_memo glossy([](u32 x) { return lerpc(x, WHITE, 0.32f); });
    col_memo rim([](u32 x) { return mulc(x, 0.68f); });
    const u32 rim_main = mulc(A.C.m, 0.68f), rim_rocket = mulc(0x8A90A8u, 0.68f);
    const f32 du = A.du, dv = A.dv;
    for (i32 n = 0; n < c; n++) {
        const int64_t sy = K.row0 + n;
        if (sy < 0 || sy >= K.h) continue;
        u32 *const row = K.px + sy * K.stride;
        const f32 v = ((f32)n + 0.5f) / ((f32)c / 2.0f) - 1.0f;
        const bool gloss_row = gloss && -0.62f < v && v < -0.35f;
        // The ghost's head term q*q of the three rows its points lie on.
        f32 q2 = 0.0f, q2m = 0.0f, q2p = 0.0f;
        if constexpr (ghost) {
            auto qq = [](f32 pv) {
                const f32 q = (pv - 0.1f) / 1.1f;
                return q * q;
            };
            q2 = qq(v), q2m = qq(v - dv), q2p = qq(v + dv);
        }
        for (i32 j = K.j0; j < K.j1; j++) {
            if (!A.plain && !in(n, j)) continue;
            const f32 u = A.U[j];
            bool edge;
            if (A.plain)
                edge = false;
            else if constexpr (ghost)
                edge = n == 0 || !ghost_at(u - du, v, q2, G_l[j]) || !ghost_at(u + du, v, q2, G_r[j]) ||
                       !ghost_at(u, v - dv, q2m, G_c[j]) || !ghost_at(u, v + dv, q2p, G_c[j]);
            else if constexpr (flower)
                edge = n == 0 || out_at(n, j - 1, u - du, v) || out_at(n, j + 1, u + du, v) ||
                       out_at(n - 1, j, u, v - dv) || out_at(n + 1, j, u, v + dv);
            else if (A.coded)
                edge = n == 0 || inm[(size_t)((n + 1) * MASK_W + j + 1)] == 2;
            else
                edge = n == 0 || !in(n, j - 1) || !in(n, j + 1) || !in(n - 1, j) || !in(n + 1, j);
            // The outline of these designs takes one colour whatever the cell.
            if constexpr (outline_by_main(D)) {
                if (edge) {
                    row[K.col0 + j] = rim_main;
                    continue;
                }
            } else if constexpr (D == PL_BAL_ROCKET) {
                if (edge) {
                    row[K.col0 + j] = rim_rocket;
                    continue;
                }
            }
            u32 col;
            if (ghost && A.base) {
                col = A.base[(size_t)n * IMG_W + j];
            } else {
                col = cell_colour<D>(C, b, n, j, u, v);
                const uint8_t f = A.cf[j];
                if (f & 1u) col = shade(col);
                if (f & 2u) col = lit(col);
                if (gloss_row && (f & 4u)) col = glossy(col);
            }
            if (edge) col = rim(col);
            row[K.col0 + j] = col;
        }
    }
}

template <i32... Ds>
void draw_body_any(const body_sink &K, i32 design, const body_args &A, std::integer_sequence<i32, Ds...>) {
    const i32 d = design >= 0 && design <= 20 ? design : -1;
    ((d == Ds ? draw_body<Ds>(K, A) : void()), ...);
    if (d < 0) draw_body<-1>(K, A);
}

// A balloon looks the same from frame to frame but for its glint (and the
// mirror's sparkles, which change five times a second), and the flower and
// the ghost, which move, look the same for every balloon of theirs drawn
// at one clock: a body is kept as two images, every cell off the glint and
// every cell on it, keyed by all its cells depend on. A frame copies the
// silhouette's runs from the first image and the glint's cells from the
// second. One renderer at a time uses the images; another draws directly.
struct body_key {
    i32 design, s, b, c;  // design + 100: that design's colours alone, every cell drawn
    u32 m, a;
    u32 extra;  // the mirror's sparkle key, the moving designs' clock (its bits)
};
struct body_image {
    body_key key;
    u32 stamp;  // 0 while empty
    bool glint;
    bool bad;   // more runs a row than an image keeps: drawn directly
    uint8_t nruns[IMG_H];
    uint8_t run[IMG_H][IMG_RUNS][2];  // [start, end) grid columns
    u32 px[2][IMG_H * IMG_W];
};
struct body_images {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    u32 clock = 0;
    body_image img[IMG_N];
};
body_images BODY_IMAGES;

constexpr bool glint_design(i32 d) {
    return d == PL_BAL_HEART || d == PL_BAL_STAR || d == PL_BAL_CROWN || d == PL_BAL_ROCKET;
}

inline bool same_key(const body_key &x, const body_key &y) {
    return x.design == y.design && x.s == y.s && x.b == y.b && x.c == y.c && x.m == y.m && x.a == y.a &&
           x.extra == y.extra;
}

// The image kept under key k (*hit set), or else the least recently used
// one, to be filled (*hit clear).
body_image *body_image_find(body_images &B, const body_key &k, bool *hit) {
    if (++B.clock == 0) {
        for (body_image &E : B.img) E.stamp = 0;
        B.clock = 1;
    }
    body_image *old = &B.img[0];
    for (body_image &E : B.img) {
        if (E.stamp && same_key(E.key, k)) {
            E.stamp = B.clock;
            *hit = true;
            return &E;
        }
        if (E.stamp < old->stamp) old = &E;
    }
    old->key = k;
    old->stamp = 0;
    *hit = false;
    return old;
}

// Fills image E, found for A's key, with the body of A (whose mask and
// tables are complete) over all its columns, and reads the silhouette's runs.
void body_image_fill(body_image &E, const body_args &A) {
    const body_key &k = E.key;
    E.stamp = BODY_IMAGES.clock;
    E.glint = glint_design(k.design);
    E.bad = false;
    const i32 cols = 2 * A.b + 3;
    for (i32 g = 0; g < (E.glint ? 2 : 1); g++) {
        body_args G = A;
        G.C.gl = g;
        const body_sink K{E.px[g], IMG_W, 0, A.c, 0, 0, cols};
        draw_body_any(K, k.design >= 100 ? k.design - 100 : k.design, G, std::make_integer_sequence<i32, 21>{});
    }
    for (i32 n = 0; n < A.c; n++) {
        i32 nr = 0;
        const uint8_t *const in = A.in + (size_t)(n + 1) * MASK_W + 1;
        for (i32 j = 0; j < cols;) {
            if (!in[j]) {
                j++;
                continue;
            }
            i32 e = j + 1;
            while (e < cols && in[e]) e++;
            if (nr == IMG_RUNS) {
                E.bad = true;
                return;
            }
            E.run[n][nr][0] = (uint8_t)j, E.run[n][nr][1] = (uint8_t)e;
            nr++;
            j = e;
        }
        E.nruns[n] = (uint8_t)nr;
    }
}

// The body of a kept image onto the canvas: the runs of each row clipped
// to the grid columns j0..j1 on the canvas, then the glint's cells.
void draw_body_image(pl_world *W, const body_image &E, const body_args &A) {
    const int64_t cw = W->w;
    for (i32 n = 0; n < A.c; n++) {
        const int64_t sy = (int64_t)A.top + n + W->cam_dy;
        if (sy < 0 || sy >= W->h) continue;
        u32 *const row = W->px + sy * cw;
        const u32 *const src = E.px[0] + n * IMG_W;
        const int64_t x0 = A.left;
        for (i32 r = 0; r < E.nruns[n]; r++) {
            const i32 j0 = E.run[n][r][0] > A.j0 ? E.run[n][r][0] : A.j0;
            const i32 j1 = E.run[n][r][1] < A.j1 ? E.run[n][r][1] : A.j1;
            if (j0 >= j1) continue;
            panel_util::copy_words(row + x0 + j0, src + j0, j1 - j0);
            if (!E.glint) continue;
            // The glint's cells: (399 - g10 - b + n + j) mod 30 below 2.
            i64 q = (399 - A.C.g10 - A.b + n + j0) % 30;
            if (q < 0) q += 30;
            // Those are the cells 30 apart from the first with q = 0 and
            // from the first with q = 1.
            const u32 *const hi = E.px[1] + n * IMG_W;
            for (i64 on = 0; on < 2; on++)
                for (i32 j = j0 + (i32)((30 + on - q) % 30); j < j1; j += 30) row[x0 + j] = hi[j];
        }
    }
}

// The ghost's silhouette test at a point (bal_in_k's, with the head's q*q
// of the point's row and the hem's bound of its column worked out) holds
// over one run of rows in every column: for the rows with v <= 0.1 the
// head's q*q shrinks as v grows, so the head holds on their last rows; for
// the rows below, v <= bound holds on their first rows. Only the end of
// the run moves with the hem, and only over the rows from n7, the first
// body row with v above 0.7 (every bound is at least 0.7): where each
// run starts, and which rows it holds whatever the hem, follow from the
// grid alone and are kept for the last grid drawn.
//
// A cell is inside on the points (u, V) of its column, and keeps its
// colour (is not outline) when the four written neighbour points
// (u -+ du, V) (u, V -+ dv) hold too: five sets of points a column, set 0
// the cell's own, 1 and 2 left and right, 3 and 4 above and below.
struct ghost_geom {
    i32 b = -1, c = -1;
    f32 V[3][MASK_H + 4];  // the rows' v, v - dv and v + dv; from row c on, +infinity
    i32 nh[3], n7[3];  // per row set: the first row with v above 0.1, the first from there above 0.7 (c if none)
    i32 lo[5][MASK_W];        // per point set and column: the first head row that holds
    uint8_t body[5][MASK_W];  // 1 where the point's |u| <= 0.98 lets body rows hold
};

void ghost_geom_fill(ghost_geom &G, const body_args &A) {
    const i32 c = A.c, cols = 2 * A.b + 3;
    const f32 du = A.du, dv = A.dv;
    f32 Q[3][MASK_H];
    for (i32 n = 0; n < c; n++) {
        const f32 v = ((f32)n + 0.5f) / ((f32)c / 2.0f) - 1.0f;
        G.V[0][n] = v, G.V[1][n] = v - dv, G.V[2][n] = v + dv;
        for (i32 r = 0; r < 3; r++) {
            const f32 q = (G.V[r][n] - 0.1f) / 1.1f;
            Q[r][n] = q * q;
        }
    }
    for (i32 r = 0; r < 3; r++)
        for (i32 n = c; n < MASK_H + 4; n++) G.V[r][n] = INFINITY;
    for (i32 r = 0; r < 3; r++) {
        i32 n = 0;
        while (n < c && G.V[r][n] <= 0.1f) n++;
        G.nh[r] = n;
        while (n < c && G.V[r][n] <= 0.7f) n++;
        G.n7[r] = n;
    }
    constexpr i32 SET_ROWS[5] = {0, 0, 0, 1, 2};
    for (i32 j = 0; j < cols; j++) {
        const f32 u = A.U[j];
        const f32 pu[5] = {u, u - du, u + du, u, u};
        for (i32 p = 0; p < 5; p++) {
            const i32 r = SET_ROWS[p];
            const f32 uu = pu[p] * pu[p];
            i32 a = 0;
            while (a < G.nh[r] && !(uu + Q[r][a] <= 1.0f)) a++;
            G.lo[p][j] = a;
            G.body[p][j] = std::fabs(pu[p]) <= 0.98f;
        }
    }
    G.b = A.b, G.c = c;
}

// The end of the run of point set p in column j whose hem bound is `bound`
// (a NaN bound holds nowhere: the run ends with the head).
inline i32 ghost_run_end(const ghost_geom &G, i32 p, i32 r, i32 j, f32 bound) {
    if (!G.body[p][j] || !(bound >= 0.7f)) return G.nh[r];
    // The rows from n7 that hold are the first ones (v rises with the
    // row): counted without a branch a row, four rows at a time where the
    // machine allows (the rows past the last are +infinity and never hold).
    const f32 *const vv = G.V[r];
    i32 e = G.n7[r];
#if defined(__SSE2__)
    constexpr uint8_t BITS4[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    const __m128 bv = _mm_set1_ps(bound);
    for (i32 n = G.n7[r]; n < G.c; n += 4) e += BITS4[_mm_movemask_ps(_mm_cmple_ps(_mm_loadu_ps(vv + n), bv))];
#else
    for (i32 n = G.n7[r]; n < G.c; n++) e += vv[n] <= bound;
#endif
    return e;
}

// Fills image E, found for the ghost of A at its clock, from its kept cell
// colours (base: px[0] the colours, px[1] the same under the outline's
// shade) and the grid's runs G: the colours are copied whole, then each
// column's outline rows take the shaded ones; the silhouette's runs are
// read off each row's bit mask of columns inside, which changes only at
// the rows where a column's run starts or ends.
void ghost_image_fill(body_image &E, const body_image &base, const body_args &A, const ghost_geom &G) {
    const i32 c = A.c, cols = 2 * A.b + 3;
    E.stamp = BODY_IMAGES.clock;
    E.glint = false;
    E.bad = false;
    static_assert(IMG_W < 64, "a row's columns fit a 64-bit mask");
    std::memcpy(E.px[0], base.px[0], (size_t)c * IMG_W * sizeof(u32));
    uint64_t flip[MASK_H + 1] = {};
    for (i32 j = 0; j < cols; j++) {
        const f32 gc = 0.7f + 0.28f * A.hem[j], gl = 0.7f + 0.28f * A.hem_l[j], gr = 0.7f + 0.28f * A.hem_r[j];
        const i32 in_lo = G.lo[0][j], in_hi = ghost_run_end(G, 0, 0, j, gc);
        const i32 keep_lo = std::max(std::max(std::max(G.lo[1][j], G.lo[2][j]), std::max(G.lo[3][j], G.lo[4][j])), 1);
        const i32 keep_hi = std::min(std::min(ghost_run_end(G, 1, 0, j, gl), ghost_run_end(G, 2, 0, j, gr)),
                                     std::min(ghost_run_end(G, 3, 1, j, gc), ghost_run_end(G, 4, 2, j, gc)));
        if (in_lo >= in_hi) continue;
        flip[in_lo] ^= uint64_t{1} << j;
        flip[in_hi] ^= uint64_t{1} << j;
        // Rows in_lo .. in_hi - 1 outside keep_lo .. keep_hi - 1 are outline.
        const i32 a0 = in_lo, a1 = keep_hi > keep_lo ? std::min(in_hi, keep_lo) : in_hi;
        const i32 b0 = keep_hi > keep_lo ? std::max(in_lo, keep_hi) : in_hi;
        for (i32 n = a0; n < a1; n++) E.px[0][n * IMG_W + j] = base.px[1][n * IMG_W + j];
        for (i32 n = b0; n < in_hi; n++) E.px[0][n * IMG_W + j] = base.px[1][n * IMG_W + j];
    }
    uint64_t inside = 0;
    for (i32 n = 0; n < c; n++) {
        inside ^= flip[n];
        uint64_t m = inside;
        i32 nr = 0;
        while (m) {
            const i32 j = std::countr_zero(m);
            const i32 e = j + std::countr_zero(~(m >> j));
            if (nr == IMG_RUNS) {
                E.bad = true;
                return;
            }
            E.run[n][nr][0] = (uint8_t)j, E.run[n][nr][1] = (uint8_t)e;
            nr++;
            m &= ~uint64_t{0} << e;
        }
        E.nruns[n] = (uint8_t)nr;
    }
}

// The crown's colour runs with the clock, but which of its colours a cell
// takes does not: its cells are worked out once per scale as codes, by
// cell_colour itself with marker colours in place of the clock's, and a
// frame then maps each code to its colour (worked out at most once a
// frame per code). A code holds whether the cell is drawn, whether it is
// outline, its column's shading steps and its colour before them: the
// main colour (or its glint tint, by the glint's clock), the cheeks'
// tint, or one of the fixed colours.
constexpr uint8_t CR_IN = 0x80, CR_EDGE = 0x40;
constexpr u32 CR_M = 0x01000001u, CR_K1 = 0x01000002u, CR_K2 = 0x01000003u;  // markers: no colour has a top byte
constexpr u32 CR_FIXED[4] = {DARK, 0xFF4FA8u, 0xFFDE6Du, 0xFFD23Fu};          // classes 3 .. 6
struct crown_codes {
    i32 b, c;
    uint8_t code[MASK_H][MASK_W];  // [n][j]: CR_IN | CR_EDGE | shading steps << 3 | class
};

const crown_codes *crown_codes_for(i32 s, i32 b, i32 c) {
    static const auto *TAB = [] {
        static crown_codes T[3];
        for (i32 sc = 1; sc <= 3; sc++) {
            crown_codes &K = T[sc - 1];
            i32 bb, cc;
            bal_size(PL_BAL_CROWN, sc, 0, 0.0, &bb, &cc);
            const still_mask *S = still_mask_for(PL_BAL_CROWN, sc, bb, cc);
            K.b = K.c = -1;
            if (!S || 2 * bb + 3 > MASK_W || cc > MASK_H) continue;
            cell_ctx C{};
            C.m = CR_M, C.k1 = CR_K1, C.k2 = CR_K2;
            for (i32 n = 0; n < cc; n++) {
                const f32 v = ((f32)n + 0.5f) / ((f32)cc / 2.0f) - 1.0f;
                const bool gloss_row = -0.62f < v && v < -0.35f;
                for (i32 j = 0; j < 2 * bb + 3; j++) {
                    const uint8_t in = S->in[(size_t)((n + 1) * MASK_W + j + 1)];
                    if (!in) {
                        K.code[n][j] = 0;
                        continue;
                    }
                    const f32 u = (f32)(j - bb - 1) / ((f32)bb + 0.5f);
                    const uint8_t f = (uint8_t)((u > 0.55f ? 1u : 0u) | (u < -0.62f ? 2u : 0u) |
                                                ((gloss_row && -0.62f < u && u < -0.3f) ? 4u : 0u));
                    C.gl = 0;
                    const u32 off = cell_colour<PL_BAL_CROWN>(C, bb, n, j, u, v);
                    C.gl = 1;
                    const u32 on = cell_colour<PL_BAL_CROWN>(C, bb, n, j, u, v);
                    uint8_t cls = 0;  // the main colour, its tint on the glint
                    if (off == CR_K2 && on == CR_K2) cls = 2;
                    for (i32 q = 0; q < 4; q++)
                        if (off == CR_FIXED[q] && on == CR_FIXED[q]) cls = (uint8_t)(3 + q);
                    K.code[n][j] = (uint8_t)(CR_IN | (n == 0 || in == 2 ? CR_EDGE : 0) | f << 3 | cls);
                }
            }
            K.b = bb, K.c = cc;
        }
        return T;
    }();
    if (s < 1 || s > 3) return nullptr;
    const crown_codes *K = &TAB[s - 1];
    return K->b == b && K->c == c ? K : nullptr;
}

// The crown of A drawn from its codes: cells of class 0 take the main
// colour or, on the glint, its tint; each code's colour is the class's
// colour through the column's shading steps, as the body rows apply them.
void draw_crown(pl_world *W, const crown_codes &K, const body_args &A) {
    const u32 m = A.C.m;
    const u32 base[8] = {m,           lerpc(m, WHITE, 0.5f), lerpc(m, WHITE, 0.55f), CR_FIXED[0],
                         CR_FIXED[1], CR_FIXED[2],           CR_FIXED[3],            0u};
    u32 memo[8][8];
    uint8_t have[8][8] = {};
    const u32 rim = mulc(m, 0.68f);
    auto colour = [&](i32 cls, i32 f) {
        if (!have[cls][f]) {
            u32 col = base[cls];
            if (f & 1) col = mulc(col, 0.82f);
            if (f & 2) col = lerpc(col, WHITE, 0.22f);
            if (f & 4) col = lerpc(col, WHITE, 0.32f);
            memo[cls][f] = col, have[cls][f] = 1;
        }
        return memo[cls][f];
    };
    const int64_t cw = W->w, x0 = A.left;
    for (i32 n = 0; n < A.c; n++) {
        const int64_t sy = (int64_t)A.top + n + W->cam_dy;
        if (sy < 0 || sy >= W->h) continue;
        u32 *const row = W->px + sy * cw;
        // The glint's cells: (399 - g10 - b + n + j) mod 30 below 2.
        i64 q = (399 - A.C.g10 - A.b + n + A.j0) % 30;
        if (q < 0) q += 30;
        for (i32 j = A.j0; j < A.j1; j++, q = q == 29 ? 0 : q + 1) {
            const uint8_t k = K.code[n][j];
            if (!(k & CR_IN)) continue;
            if (k & CR_EDGE) {
                row[x0 + j] = rim;
                continue;
            }
            const i32 cls = (k & 7) == 0 && q < 2 ? 1 : k & 7;
            row[x0 + j] = colour(cls, (k >> 3) & 7);
        }
    }
}

}  // namespace

// ---- Designs, pairs and colours ----------------------------------------------

i32 bal_in(i32 type, f32 u, f32 v, f32 t) {
    bal_k k{};
    if (type == PL_BAL_GHOST) k.hem = ghost_hem(u, t);
    return bal_in_k(type, u, v, t, k);
}

void bal_pair(u32 phi, i32 holiday, i32 *a, i32 *b) {
    const i32 A = BAL_PICK[(phi >> 3) % 17u];
    i32 B = BAL_PICK[(phi >> 7) % 17u];
    const bool odd = phi & 1u;
    switch (holiday) {
    case PL_HOL_VALENTINE: *a = PL_BAL_HEART, *b = PL_BAL_HEART; return;
    case PL_HOL_THANKSGIVING: *a = PL_BAL_PUMPKIN, *b = odd ? PL_BAL_FLOWER : PL_BAL_PUMPKIN; return;
    case PL_HOL_LUNAR_NEW_YEAR: *a = PL_BAL_LANTERN, *b = PL_BAL_LANTERN; return;
    case PL_HOL_VETERANS: *a = PL_BAL_FLAG, *b = odd ? PL_BAL_STAR : PL_BAL_FLAG; return;
    case PL_HOL_NEW_YEAR:
        *a = odd ? PL_BAL_STAR : PL_BAL_MIRROR, *b = odd ? PL_BAL_MIRROR : PL_BAL_STAR;
        return;
    case PL_HOL_HALLOWEEN: *a = odd ? PL_BAL_JACK : PL_BAL_GHOST, *b = odd ? PL_BAL_GHOST : PL_BAL_JACK; return;
    case PL_HOL_NEW_YEARS_EVE:
        *a = odd ? PL_BAL_MOON : PL_BAL_MIRROR, *b = odd ? PL_BAL_MIRROR : PL_BAL_MOON;
        return;
    default: break;
    }
    if (B == A) {
        u32 h = (phi >> 7) % 17u + ((phi >> 11) & 3u) + 3u;
        if (h >= 17u) h -= 17u;
        B = BAL_PICK[h];
        if (B == A) B = (A + 5) % 21;
    }
    *a = A;
    *b = B;
}

void bal_colour_index(u32 phi, i32 *c1, i32 *c2) {
    *c1 = (i32)((phi >> 13) % 12u);
    i32 c = (i32)((phi >> 17) % 12u);
    if (c == *c1) c = c < 7 ? c + 5 : c - 7;
    *c2 = c;
}

void bal_colours(i32 design, i32 c, i32 i, i32 holiday, f64 t, u32 *main, u32 *accent) {
    using namespace carrier_balloons_t;
    c %= 12;
    if (c < 0) c += 12;
    u32 m = BAL_COL[c][0], a = BAL_COL[c][1];
    switch (design) {
    case PL_BAL_HEART:
        m = HC[c % 3], a = WHITE;
        if (holiday == PL_HOL_VALENTINE) m = i == 0 ? 0xE8203Fu : 0xFF5C9Au;
        break;
    case PL_BAL_STAR:
        m = (c & 1) ? 0xFFD23Fu : 0xC8D0E0u, a = WHITE;
        if (holiday == PL_HOL_VETERANS) m = 0x4F7AE8u;
        if (holiday == PL_HOL_NEW_YEAR) m = 0xFFD23Fu;
        break;
    case PL_BAL_SMILEY: m = 0xFFD23Fu, a = 0xFFF3C2u; break;
    case PL_BAL_BEAR: m = 0xB07A3Au, a = 0xF0D8B0u; break;
    case PL_BAL_CROWN: {
        const f64 h = 0.06 * t + 0.045 + 0.5 * i;
        m = holo_hsv((f32)(h - std::floor(h)), 0.7f, 0.98f), a = 0xFFD23Fu;
        break;
    }
    case PL_BAL_FOX: m = 0xFF8A2Au, a = WHITE; break;
    case PL_BAL_MIRROR: m = 0xC8D0E0u, a = WHITE; break;
    case PL_BAL_MOON: m = 0xFFE27Au, a = 0xFFF6C8u; break;
    case PL_BAL_FLOWER:
        m = FC[c % 5], a = 0xFFD23Fu;
        if (holiday == PL_HOL_THANKSGIVING) m = 0xFFC21Fu, a = 0x7A4A24u;
        break;
    case PL_BAL_ROCKET: m = RC[c % 4], a = WHITE; break;
    case PL_BAL_LANTERN: m = 0xE0202Cu, a = 0xFFC21Fu; break;
    case PL_BAL_PUMPKIN: m = 0xE8742Au, a = 0x3F7A2Au; break;
    case PL_BAL_FLAG: m = 0xD6283Au, a = WHITE; break;
    case PL_BAL_GHOST: m = 0xF2F4FFu, a = 0x20203Au; break;
    case PL_BAL_JACK: m = 0xE8742Au, a = 0xFFD23Fu; break;
    default: break;
    }
    *main = m;
    *accent = a;
}

void bal_size(i32 design, i32 s, i32 i, f64 t, i32 *b, i32 *c) {
    i32 b0 = s + 11;
    switch (design) {
    case PL_BAL_TEAR:
    case PL_BAL_TEAR_ZIGZAG: *b = b0, *c = 3 * s + 26; return;
    case PL_BAL_NECK:
    case PL_BAL_NECK_BANDS: *b = (3 * b0) / 4 + 1, *c = 3 * s + 31; return;
    case PL_BAL_HEART: {
        const f64 o = std::fmod(1.15 * t + 0.3 * i, 1.0);
        if (o < 0.1 || (0.2 < o && o < 0.28)) b0 = s + 12;
        *b = b0, *c = 2 * b0;
        return;
    }
    case PL_BAL_STAR: *b = b0 + 3, *c = 2 * b0 + 2; return;
    case PL_BAL_BEAR: *b = b0 + 2, *c = 2 * b0 + 4; return;
    case PL_BAL_CROWN: *b = b0, *c = 2 * b0 + 4; return;
    case PL_BAL_FOX: *b = b0 + 3, *c = 2 * b0 + 3; return;
    case PL_BAL_MOON: *b = b0 + 1, *c = 2 * b0 + 2; return;
    case PL_BAL_FLOWER: *b = b0 + 3, *c = 2 * b0 + 6; return;
    case PL_BAL_ROCKET: *b = (3 * b0) / 4 + 3, *c = 3 * s + 33; return;
    case PL_BAL_LANTERN: *b = b0, *c = 2 * b0 + 4; return;
    case PL_BAL_PUMPKIN:
    case PL_BAL_JACK: *b = b0 + 2, *c = 2 * b0 + 1; return;
    case PL_BAL_GHOST: *b = b0 + 1, *c = 2 * b0 + 5; return;
    default: *b = b0, *c = 2 * b0; return;
    }
}

i32 bal_glint(i32 b, i32 n, i32 j, f64 t) { return glint_at(ticks(10.0 * t), b, n, j); }

// ---- Drawing ---------------------------------------------------------------------

void draw_balloon(pl_world *W, i32 design, i32 s, i32 i, i32 bx, i32 yk, i32 c_index, u32 phi) {
    if (design == PL_BAL_CLUSTER) {
        draw_balloon_cluster(W, s, i, bx, yk, phi);
        return;
    }
    const f64 t = W->t;
    i32 b, c;
    bal_size(design, s, i, t, &b, &c);
    body_args A{};
    bal_colours(design, c_index, i, W->holiday, t, &A.C.m, &A.C.a);
    panel_util::rect(W, bx - 1, yk, 3, 1, mulc(A.C.m, 0.7f));
    pset(W, bx, yk + 1, mulc(A.C.m, 0.6f));
    // Nothing more when the body lies wholly off the canvas (or is larger
    // than any panel scale makes it).
    const i32 top = yk - c, cols = 2 * b + 3;
    if (cols + 2 > MASK_W || c + 2 > MASK_H) return;
    if ((int64_t)top + c - 1 + W->cam_dy < 0 || (int64_t)top + W->cam_dy >= W->h) return;
    if ((int64_t)bx + b + 1 < 0 || (int64_t)bx - b - 1 >= W->w) return;

    A.C.g10 = ticks(10.0 * t);
    A.C.spark = lowbias32((u32)ticks(5.0 * t) + 0x7F4A7C15u);
    A.C.gl = -1;
    A.b = b, A.c = c, A.top = top, A.left = bx - b - 1;
    A.j0 = bx - b - 1 < 0 ? -(bx - b - 1) : 0;
    A.j1 = (int64_t)bx - b - 1 + cols > W->w ? W->w - (bx - b - 1) : cols;
    const still_mask *S = still_mask_for(design, s, b, c);
    if (design == PL_BAL_CROWN) {
        if (const crown_codes *K = crown_codes_for(s, b, c)) {
            draw_crown(W, *K, A);
            return;
        }
    }
    const bool moving = design == PL_BAL_FLOWER || design == PL_BAL_GHOST;
    // The crown's colour runs with the clock: kept, it would be made anew
    // every frame.
    const bool keep = (S && design != PL_BAL_CROWN) || moving;
    body_image *E = nullptr;
    bool hit = false;
    if (keep && cols <= IMG_W && c <= IMG_H && !BODY_IMAGES.busy.test_and_set(std::memory_order_acquire)) {
        const f32 tf = (f32)t;
        const body_key k{design, s, b, c, A.C.m, A.C.a,
                         design == PL_BAL_MIRROR ? A.C.spark : moving ? std::bit_cast<u32>(tf) : 0u};
        E = body_image_find(BODY_IMAGES, k, &hit);
        if (hit && !E->bad) {
            draw_body_image(W, *E, A);
            BODY_IMAGES.busy.clear(std::memory_order_release);
            return;
        }
        if (hit) {
            BODY_IMAGES.busy.clear(std::memory_order_release);
            E = nullptr;
        }
    }
    // The outline looks at the points u +- 1/(b + 0.5) and v +- 2/c. Those
    // are the neighbouring grid cells or an ulp or two beside them, which
    // every design that stands still decides alike (checked once for all
    // of them); the turning flower takes the written point itself when the
    // grid cell beside it lies on the edge.
    A.P = 0.35f * (f32)t, A.du = 1.0f / ((f32)b + 0.5f), A.dv = 2.0f / (f32)c;
    f32 U[MASK_W];
    uint8_t CF[MASK_W];
    for (i32 j = 0; j < cols; j++) {
        const f32 u = (f32)(j - b - 1) / ((f32)b + 0.5f);
        U[j] = u;
        CF[j] = (uint8_t)((u > 0.55f ? 1u : 0u) | (u < -0.62f ? 2u : 0u) | ((-0.62f < u && u < -0.3f) ? 4u : 0u));
    }
    // The ghost's hem moves too; its written points are cheap to test
    // once the hem's sine is known at each column and a column's points
    // u +- 1/(b + 0.5): up to three sines a column, fewer where a point
    // is the column beside it.
    f32 hem[MASK_W], hem_l[MASK_W], hem_r[MASK_W];
    if (design == PL_BAL_GHOST) {
        const f32 tf = (f32)t;
        for (i32 j = 0; j < cols; j++) hem[j] = ghost_hem(U[j], tf);
        for (i32 j = 0; j < cols; j++) {
            const f32 ul = U[j] - A.du, ur = U[j] + A.du;
            hem_l[j] = j > 0 && ul == U[j - 1] ? hem[j - 1] : ghost_hem(ul, tf);
            hem_r[j] = j + 1 < cols && ur == U[j + 1] ? hem[j + 1] : ghost_hem(ur, tf);
        }
    }
    A.cf = CF;
    A.U = U, A.hem = hem, A.hem_l = hem_l, A.hem_r = hem_r;
    if (E && design == PL_BAL_GHOST) {
        // The ghost's cell colours stand still: kept under a key of their
        // own (and under the outline's shade beside them), then only its
        // silhouette and outline are decided.
        E->stamp = BODY_IMAGES.clock;
        const body_key kb{PL_BAL_GHOST + 100, s, b, c, A.C.m, A.C.a, 0u};
        bool have = false;
        body_image *Bi = body_image_find(BODY_IMAGES, kb, &have);
        if (!have) {
            Bi->stamp = BODY_IMAGES.clock;
            Bi->glint = false;
            Bi->bad = false;
            A.plain = true;
            draw_body<PL_BAL_GHOST>(body_sink{Bi->px[0], IMG_W, 0, c, 0, 0, cols}, A);
            A.plain = false;
            for (i32 n = 0; n < c; n++)
                for (i32 j = 0; j < cols; j++) Bi->px[1][n * IMG_W + j] = mulc(Bi->px[0][n * IMG_W + j], 0.68f);
        }
        static ghost_geom GEOM;  // the ghost's grid runs, used under the images' lock
        if (GEOM.b != b || GEOM.c != c) ghost_geom_fill(GEOM, A);
        ghost_image_fill(*E, *Bi, A, GEOM);
        if (!E->bad) draw_body_image(W, *E, A);
        BODY_IMAGES.busy.clear(std::memory_order_release);
        if (!E->bad) return;
        E = nullptr;
    }
    bal_mask own;
    if (S) {
        A.in = S->in;
        A.coded = true;
    } else {
        if (design == PL_BAL_FLOWER)
            fill_flower(own, s, b, c, (f32)t);
        else
            fill_mask(own, design, b, c, (f32)t);
        A.in = own.in;
        A.own = &own;
    }
    if (E) {
        body_image_fill(*E, A);
        if (!E->bad) draw_body_image(W, *E, A);
        BODY_IMAGES.busy.clear(std::memory_order_release);
        if (!E->bad) return;
    }
    const body_sink K{W->px, W->w, (int64_t)top + W->cam_dy, W->h, A.left, A.j0, A.j1};
    draw_body_any(K, design, A, std::make_integer_sequence<i32, 21>{});
}

void carrier_balloons(pl_world *W, i32 cx, u32 phi, i32 kind, i32 s, i32 bw, i32 bh) {
    const f64 t = W->t;
    const i32 b = panel_util::bob_at(panel_util::phase_of((f64)phi), 2.0, 0.8 * t + (f64)phi);
    const i32 Rr = (i32)(0.1f * (f32)W->ground_y) + 3 * s + 26 + b;
    const i32 T = Rr + b / 2 + 12;
    const i32 left = cx - bw / 2, right = cx + bw / 2;
    i32 A, B, c1, c2;
    bal_pair(phi, W->holiday, &A, &B);
    bal_colour_index(phi, &c1, &c2);
    for (i32 i = 0; i < 2; i++) {
        const i32 design = i ? B : A;
        const i32 anchor = i ? right - 2 : left + 2;
        const i32 d = bob(1.6, 0.9 * t + 0.37 * (f64)(phi & 0xFFu) + 1.9 * i);
        const i32 bx = anchor + d;
        const i32 ji = (i32)((phi >> (20 + 3 * i)) & 3u);
        const i32 yk = i ? Rr - 1 - b / 2 + ji : Rr - 1 + ji;
        line(W, i ? right - 1 : left + 1, T - 1, bx, yk + 1, ROPE);
        draw_balloon(W, design, s, i, bx, yk, i ? c2 : c1, phi);
    }
    panel_util::rect(W, left, T - 1, 2, bh + 2, ROPE);
    panel_util::rect(W, right - 2, T - 1, 2, bh + 2, ROPE);
    panel_util::rect(W, left - 1, T - 2, bw + 2, 1, ROPE);
    panel_face(W, left, T, kind, s);
    hol_decorate_sign(W, left, T, bw, bh);
}
