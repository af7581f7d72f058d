// The hero's figure: its rows, leg poses and blink, drawn solid or through
// the hologram shader, which also serves the small faces seen in windows.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "glim.h"
#include "pl_draw.h"

namespace {

// The standing figure, eyes open.
constexpr const char *GLIM_R[12] = {
    "...Y.YY.Y...", "...YYPPYY...", "..HHHHHHHH..", ".DOOOOOOOOL.", ".DOKOOOOKOL.", ".DOKOOOOKOL.",
    "DDOKOOOOKOLL", "DDCOOMMOOCLL", ".DOOOOOOOOL.", "..DDDDDDDD..", "..DD....DD..", "..DD....DD..",
};
// Rows 4, 5 and 6 with the eyes shut.
constexpr const char *GLIM_BLINK_R[3] = {".DOOOOOOOOL.", ".DOOOOOOOOL.", "DDOOOOOOOOLL"};
// Rows 10 and 11 of each leg pose, by pl_legs.
constexpr const char *GLIM_LEGS_R[5][2] = {
    {"..DD....DD..", "..DD....DD.."},  // PL_LEGS_STAND
    {"..DD....DD..", "..DD........"},  // PL_LEGS_STEP_A
    {"..DD....DD..", "........DD.."},  // PL_LEGS_STEP_B
    {"..DD....DD..", ".DD......DD."},  // PL_LEGS_SPREAD
    {"............", "............"},  // PL_LEGS_HIDDEN
};

constexpr i32 GLIM_OUTLINE_A = 95;
constexpr u32 HOLO_EDGE = 0x2A1A5Au;   // dark outline of the hologram
constexpr u32 HOLO_CYAN = 0x20E8FFu;   // fringe left of a shifted row
constexpr u32 HOLO_MAGENTA = 0xFF30D8u;  // fringe right of a shifted row

// holo_hsv, inline for the shader's loops.
inline u32 hsv_rgb(f32 h, f32 s, f32 v) {
    // floor(h) by truncation where that is exact (finite and well inside 32
    // bits), so that the common hue costs no library call.
    f32 fl;
    if (h > -8388608.0f && h < 8388608.0f) {
        fl = (f32)(i32)h;
        if (fl > h) fl -= 1.0f;
    } else {
        fl = std::floor(h);
    }
    f32 fr = h - fl;
    // A hue a hair below a whole number rounds up to 1.0; that is hue 0.
    if (!(fr >= 0.0f && fr < 1.0f)) fr = 0.0f;
    i32 sector = (i32)(6.0f * fr) % 6;
    f32 f = 6.0f * fr - (f32)sector;
    f32 p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    // Which of v, p, q, t each channel takes, by sector, looked up rather
    // than switched on.
    static constexpr uint8_t PICK[6][3] = {{0, 3, 1}, {2, 0, 1}, {1, 0, 3}, {1, 2, 0}, {3, 1, 0}, {0, 1, 2}};
    const f32 k[4] = {v, p, q, t};
    const uint8_t *pk = PICK[sector];
    auto ch = [](f32 c) { return (u32)pl_clamp255((i32)(c * 255.0f + 0.5f)); };
    return (ch(k[pk[0]]) << 16) | (ch(k[pk[1]]) << 8) | ch(k[pk[2]]);
}

// The hologram's letter kinds: C, D, H and L, Y, P, M, K, and every other
// letter (the body).
enum : uint8_t { HL_C = 0, HL_D, HL_HL, HL_Y, HL_P, HL_M, HL_K, HL_O, HL_N };

constexpr std::array<uint8_t, 256> make_holo_letters() {
    std::array<uint8_t, 256> t{};
    for (auto &v : t) v = HL_O;
    t['C'] = HL_C, t['D'] = HL_D, t['H'] = HL_HL, t['L'] = HL_HL, t['Y'] = HL_Y, t['P'] = HL_P, t['M'] = HL_M;
    t['K'] = HL_K;
    return t;
}
constexpr std::array<uint8_t, 256> HOLO_LETTER = make_holo_letters();

inline f32 smoothstep(f32 e0, f32 e1, f32 x) {
    f32 s = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return s * s * (3.0f - 2.0f * s);
}

// Letter of a row set at (r, c), 0 for an empty cell (outside, "." or past
// the end of the row).
inline char holo_cell(const char *const *rows, i32 n_rows, i32 width, i32 r, i32 c) {
    if (r < 0 || r >= n_rows || c < 0 || c >= width) return 0;
    const char *row = rows[r];
    for (i32 k = 0; k < c; k++)
        if (row[k] == 0) return 0;
    char ch = row[c];
    return ch == '.' ? 0 : ch;
}

// The halo around a figure whose cell occupancy on(r, c) answers for any
// cell within four of the box.
template <class On>
void holo_halo(pl_world *W, On on, i32 n_rows, i32 width, i32 x, i32 y, f32 hue0, i32 D, i32 G) {
    for (i32 r = -2; r <= n_rows + 1; r++) {
        u32 glow = 0;
        bool glow_set = false;
        for (i32 c = -2; c <= width + 1; c++) {
            if (on(r, c)) continue;
            bool near_ = on(r, c - 1) || on(r, c + 1) || on(r - 1, c) || on(r + 1, c);
            if (near_ && r < n_rows - 2) {
                mix_px(W, x + c, y + r, HOLO_EDGE, D);
                continue;
            }
            bool far_ = near_ || on(r, c - 2) || on(r, c + 2) || on(r - 2, c) || on(r + 2, c) ||
                        on(r - 1, c - 1) || on(r - 1, c + 1) || on(r + 1, c - 1) || on(r + 1, c + 1);
            if (!far_) continue;
            if (!glow_set) {
                glow = holo_hsv(hue0 + 0.02f * (f32)r, 0.55f, 1.0f);
                glow_set = true;
            }
            mix_px(W, x + c, y + r, glow, G);
        }
    }
}

// mixc for 0 <= a <= 256: per channel (d (256 - a) + s a) >> 8, which is
// d + (((s - d) a) >> 8) exactly (it is that sum plus 256 d, and never
// negative, so the shift floors alike and no clamp acts), red and blue in
// one multiply.
inline u32 mix_pair(u32 d, u32 s, u32 a) {
    const u32 na = 256u - a;
    const u32 rb = (((d & 0xFF00FFu) * na + (s & 0xFF00FFu) * a) >> 8) & 0xFF00FFu;
    const u32 g = (((d & 0x00FF00u) * na + (s & 0x00FF00u) * a) >> 8) & 0x00FF00u;
    return rb | g;
}

// A halo row's outline and glow cells (bits of `edge` and `glow_cells`, bit
// k for the pixel p[k], or canvas column x0 + k when clipped) blended with
// HOLO_EDGE at D and the row's glow colour gc at G: through the row pointer
// when the row lies on the canvas (`p` not null, D and G within 0..255),
// else pixel by pixel.
template <class M>
inline void halo_row(pl_world *W, u32 *p, i32 x0, i32 yr, M edge, M glow_cells, u32 gc, i32 D, i32 G) {
    if (p) {
        for (M m = edge; m; m &= m - 1) {
            u32 *q = p + std::countr_zero(m);
            *q = mix_pair(*q, HOLO_EDGE, (u32)D);
        }
        for (M m = glow_cells; m; m &= m - 1) {
            u32 *q = p + std::countr_zero(m);
            *q = mix_pair(*q, gc, (u32)G);
        }
        return;
    }
    for (M m = edge; m; m &= m - 1) mix_px(W, x0 + std::countr_zero(m), yr, HOLO_EDGE, D);
    for (M m = glow_cells; m; m &= m - 1) mix_px(W, x0 + std::countr_zero(m), yr, gc, G);
}

// holo_halo for a figure of at most 56 columns, its occupancy held as one
// 64-bit word per row (bit c + 4 for column c, four clear rows above and
// below): the near and far cells of a whole row come from shifts and ors,
// and only the cells they mark are visited.
void holo_halo_bits(pl_world *W, const uint64_t *occ, i32 n_rows, i32 width, i32 x, i32 y, f32 hue0, i32 D, i32 G) {
    // Columns -2 .. width + 1.
    const uint64_t span = (((uint64_t)1 << (width + 6)) - 1) & ~(uint64_t)3;
    // Each row's glow colour, r = -2 .. n_rows + 1, converted together.
    f32 gh[64], gs[64], gv[64];
    u32 glow[64];
    const i32 ng = n_rows + 4;
    for (i32 r = -2; r <= n_rows + 1; r++) gh[r + 2] = hue0 + 0.02f * (f32)r, gs[r + 2] = 0.55f, gv[r + 2] = 1.0f;
    holo_hsv_n(gh, gs, gv, glow, ng);
    // Whether the halo's columns all lie on the canvas (and the alphas in
    // 0..255): then a row on the canvas is mixed through its own pointer.
    const i32 w = W->w, h = W->h;
    const bool cols_in = (int64_t)x - 2 >= 0 && (int64_t)x + width + 1 < (int64_t)w && D >= 0 && D <= 255 &&
                         G >= 0 && G <= 255;
    for (i32 r = -2; r <= n_rows + 1; r++) {
        const uint64_t *o = occ + r + 4;
        const uint64_t on = o[0];
        const uint64_t near_ = (on << 1) | (on >> 1) | o[-1] | o[1];
        const uint64_t far_ = near_ | (on << 2) | (on >> 2) | o[-2] | o[2] | (o[-1] << 1) | (o[-1] >> 1) | (o[1] << 1) |
                         (o[1] >> 1);
        const uint64_t edge = r < n_rows - 2 ? near_ & ~on & span : 0;
        const uint64_t glow_cells = far_ & ~on & ~edge & span;
        const u32 gc = glow[r + 2];
        const int64_t sy = (int64_t)y + r + W->cam_dy;
        halo_row(W, cols_in && sy >= 0 && sy < h ? W->px + sy * w + x - 4 : nullptr, x - 4, y + r, edge, glow_cells, gc,
                 D, G);
    }
}

// Each pose's figure worked out once, at compile time: every cell's letter
// kind (HL_N where empty) and the halo's outline and glow cells of each
// halo row r = -2 .. 13 (bit c + 2 for column c), as holo_halo_bits finds
// them from the rows' occupancy.
struct GlimPose {
    uint8_t lt[12][12];
    uint16_t edge[16], glow[16];  // bit c + 2 for column c = -2 .. 13
    // The cells that take a converted colour, row by row (row i's from
    // first[i] on): column, letter kind, cell index and whether the
    // letter's hue offset is added (not for M and the body letters).
    uint8_t first[13];
    uint8_t cv_k[144], cv_lt[144], cv_at[144], cv_off[144];
};

constexpr GlimPose make_glim_pose(i32 legs, i32 blink) {
    GlimPose P{};
    const char *rows[12] = {};
    for (i32 i = 0; i < 12; i++) rows[i] = GLIM_R[i];
    rows[10] = GLIM_LEGS_R[legs][0];
    rows[11] = GLIM_LEGS_R[legs][1];
    if (blink) rows[4] = GLIM_BLINK_R[0], rows[5] = GLIM_BLINK_R[1], rows[6] = GLIM_BLINK_R[2];
    uint64_t occ[20] = {};
    i32 m = 0;
    for (i32 i = 0; i < 12; i++) {
        P.first[i] = (uint8_t)m;
        for (i32 k = 0; k < 12; k++) {
            const char ch = rows[i][k];
            const uint8_t lt = ch == '.' ? (uint8_t)HL_N : HOLO_LETTER[(uint8_t)ch];
            P.lt[i][k] = lt;
            if (ch != '.') occ[i + 4] |= (uint64_t)1 << (k + 4);
            if (lt == HL_N || lt == HL_K) continue;
            P.cv_k[m] = (uint8_t)k, P.cv_lt[m] = lt, P.cv_at[m] = (uint8_t)(i * 12 + k);
            P.cv_off[m++] = lt != HL_M && lt != HL_O;
        }
    }
    P.first[12] = (uint8_t)m;
    const uint64_t span = (((uint64_t)1 << 18) - 1) & ~(uint64_t)3;
    for (i32 r = -2; r <= 13; r++) {
        const uint64_t *o = occ + r + 4;
        const uint64_t on = o[0];
        const uint64_t near_ = (on << 1) | (on >> 1) | o[-1] | o[1];
        const uint64_t far_ = near_ | (on << 2) | (on >> 2) | o[-2] | o[2] | (o[-1] << 1) | (o[-1] >> 1) | (o[1] << 1) |
                              (o[1] >> 1);
        const uint64_t edge = r < 10 ? near_ & ~on & span : 0;
        P.edge[r + 2] = (uint16_t)(edge >> 2);
        P.glow[r + 2] = (uint16_t)((far_ & ~on & ~edge & span) >> 2);
    }
    return P;
}

constexpr GlimPose GLIM_POSE[5][2] = {
    {make_glim_pose(0, 0), make_glim_pose(0, 1)}, {make_glim_pose(1, 0), make_glim_pose(1, 1)},
    {make_glim_pose(2, 0), make_glim_pose(2, 1)}, {make_glim_pose(3, 0), make_glim_pose(3, 1)},
    {make_glim_pose(4, 0), make_glim_pose(4, 1)},
};

void glim_holo(pl_world *W, i32 x, i32 y, const GlimPose &P);

}  // namespace

void glim_rows(const char *rows[12], i32 legs, i32 blink) {
    for (i32 i = 0; i < 12; i++) rows[i] = GLIM_R[i];
    if (legs < 0 || legs > PL_LEGS_HIDDEN) legs = PL_LEGS_STAND;
    rows[10] = GLIM_LEGS_R[legs][0];
    rows[11] = GLIM_LEGS_R[legs][1];
    if (blink) {
        rows[4] = GLIM_BLINK_R[0];
        rows[5] = GLIM_BLINK_R[1];
        rows[6] = GLIM_BLINK_R[2];
    }
}

void draw_glim(pl_world *W, i32 x, i32 y, i32 legs, i32 blink, i32 solid) {
    const char *rows[12];
    glim_rows(rows, legs, blink);
    if (!solid) {
        glim_holo(W, x, y, GLIM_POSE[legs < 0 || legs > PL_LEGS_HIDDEN ? PL_LEGS_STAND : legs][blink ? 1 : 0]);
        return;
    }
    auto on = [&](i32 r, i32 c) { return r >= 0 && r < 12 && c >= 0 && c < 12 && rows[r][c] != '.'; };
    // Soft dark outline around the body (not around the legs or the edge
    // columns, which touch the box).
    for (i32 r = 0; r < 10; r++)
        for (i32 c = 0; c < 12; c++)
            if (!on(r, c) && (on(r, c - 1) || on(r, c + 1) || on(r - 1, c) || on(r + 1, c)))
                mix_px(W, x + c, y + r, PL_INK, GLIM_OUTLINE_A);
    for (i32 r = 0; r < 12; r++)
        for (i32 c = 0; c < 12; c++)
            if (on(r, c)) pset(W, x + c, y + r, sp_col(rows[r][c], 1));
}

u32 holo_hsv(f32 h, f32 s, f32 v) { return hsv_rgb(h, s, v); }

#if defined(__SSE2__)
namespace {

// holo_hsv of four cells by the same single-precision operations (the floor
// by truncation, the sector by truncation with 6 taken as 0, the channels
// picked by compare masks); a group holding a hue outside the truncation's
// range, or a NaN, takes the scalar form.
inline void hsv_rgb4(__m128 H, __m128 S, __m128 V, u32 *out) {
    const __m128 lim = _mm_set1_ps(8388608.0f), one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    const __m128 six = _mm_set1_ps(6.0f), k255 = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
    const __m128i i6 = _mm_set1_epi32(6), i255 = _mm_set1_epi32(255), izero = _mm_setzero_si128();
    // Both compares are false for NaN: those groups go the scalar way.
    const __m128 inr = _mm_and_ps(_mm_cmpgt_ps(H, _mm_sub_ps(zero, lim)), _mm_cmplt_ps(H, lim));
    if (_mm_movemask_ps(inr) != 15) {
        alignas(16) f32 h[4], s[4], v[4];
        _mm_store_ps(h, H), _mm_store_ps(s, S), _mm_store_ps(v, V);
        for (i32 j = 0; j < 4; j++) out[j] = hsv_rgb(h[j], s[j], v[j]);
        return;
    }
    __m128 fl = _mm_cvtepi32_ps(_mm_cvttps_epi32(H));
    fl = _mm_sub_ps(fl, _mm_and_ps(_mm_cmpgt_ps(fl, H), one));
    __m128 fr = _mm_sub_ps(H, fl);
    fr = _mm_and_ps(fr, _mm_and_ps(_mm_cmpge_ps(fr, zero), _mm_cmplt_ps(fr, one)));
    const __m128 x6 = _mm_mul_ps(six, fr);
    __m128i sec = _mm_cvttps_epi32(x6);
    sec = _mm_andnot_si128(_mm_cmpeq_epi32(sec, i6), sec);  // 0 <= x6 <= 6: % 6 only maps 6 to 0
    const __m128 f = _mm_sub_ps(x6, _mm_cvtepi32_ps(sec));
    const __m128 P = _mm_mul_ps(V, _mm_sub_ps(one, S));
    const __m128 Q = _mm_mul_ps(V, _mm_sub_ps(one, _mm_mul_ps(S, f)));
    const __m128 T = _mm_mul_ps(V, _mm_sub_ps(one, _mm_mul_ps(S, _mm_sub_ps(one, f))));
    auto is = [&](i32 k) { return _mm_castsi128_ps(_mm_cmpeq_epi32(sec, _mm_set1_epi32(k))); };
    const __m128 m0 = is(0), m1 = is(1), m2 = is(2), m3 = is(3), m4 = is(4), m5 = is(5);
    auto sel = [](__m128 m, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); };
    // Sector:   0  1  2  3  4  5
    // red:      v  q  p  p  t  v
    // green:    t  v  v  q  p  p
    // blue:     p  p  t  v  v  q
    const __m128 Rc = sel(_mm_or_ps(m0, m5), V, sel(m1, Q, sel(m4, T, P)));
    const __m128 Gc = sel(_mm_or_ps(m1, m2), V, sel(m0, T, sel(m3, Q, P)));
    const __m128 Bc = sel(_mm_or_ps(m3, m4), V, sel(m2, T, sel(m5, Q, P)));
    auto ch = [&](__m128 c) {
        __m128i q = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c, k255), half));
        q = _mm_and_si128(q, _mm_cmpgt_epi32(q, izero));
        const __m128i big = _mm_cmpgt_epi32(q, i255);
        return _mm_or_si128(_mm_and_si128(big, i255), _mm_andnot_si128(big, q));
    };
    const __m128i rgb = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(ch(Rc), 16), _mm_slli_epi32(ch(Gc), 8)), ch(Bc));
    _mm_storeu_si128((__m128i *)out, rgb);
}

}  // namespace
#endif

// holo_hsv for n cells at once: out[i] = holo_hsv(h[i], s[i], v[i]), four
// at a time with SSE2.
void holo_hsv_n(const f32 *h, const f32 *s, const f32 *v, u32 *out, i32 n) {
    i32 i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) hsv_rgb4(_mm_loadu_ps(h + i), _mm_loadu_ps(s + i), _mm_loadu_ps(v + i), out + i);
#endif
    for (; i < n; i++) out[i] = hsv_rgb(h[i], s[i], v[i]);
}

void holo_mix_cells(u32 *p, const u32 *c, const i32 *a, i32 n) {
    i32 i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), rgb = _mm_set1_epi32(0x00FFFFFF), top = _mm_set1_epi32(255);
    for (; i + 4 <= n; i += 4) {
        const __m128i av = _mm_loadu_si128((const __m128i *)(a + i));
        const __m128i keep = _mm_cmplt_epi32(av, zero);
        if (_mm_movemask_epi8(keep) == 0xFFFF) continue;
        if (_mm_movemask_epi8(_mm_cmpgt_epi32(av, top)) != 0) {
            for (i32 k = i; k < i + 4; k++)
                if (a[k] >= 0) p[k] = mixc(p[k], c[k], a[k]);
            continue;
        }
        // Each word's alpha in its four 16-bit channel lanes (0 where kept);
        // for alphas 0..255 every channel lands between the two colours, so
        // mixc's clamp never acts.
        const __m128i a16 = _mm_packs_epi32(_mm_andnot_si128(keep, av), zero);
        const __m128i a2 = _mm_unpacklo_epi16(a16, a16);
        const __m128i alo = _mm_unpacklo_epi32(a2, a2), ahi = _mm_unpackhi_epi32(a2, a2);
        const __m128i d = _mm_loadu_si128((const __m128i *)(p + i));
        const __m128i cv = _mm_loadu_si128((const __m128i *)(c + i));
        auto mix = [](__m128i d16, __m128i s16, __m128i a16l) {
            const __m128i diff = _mm_sub_epi16(s16, d16);
            const __m128i lo = _mm_mullo_epi16(diff, a16l), hi = _mm_mulhi_epi16(diff, a16l);
            return _mm_add_epi16(d16, _mm_or_si128(_mm_slli_epi16(hi, 8), _mm_srli_epi16(lo, 8)));
        };
        const __m128i lo = mix(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(cv, zero), alo);
        const __m128i hi = mix(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(cv, zero), ahi);
        const __m128i mixed = _mm_and_si128(_mm_packus_epi16(lo, hi), rgb);
        _mm_storeu_si128((__m128i *)(p + i), _mm_or_si128(_mm_andnot_si128(keep, mixed), _mm_and_si128(keep, d)));
    }
#endif
    for (; i < n; i++)
        if (a[i] >= 0) p[i] = mixc(p[i], c[i], a[i]);
}

f32 holo_intensity(f32 t) {
    f32 a = std::fmod(t + 4.0f, 14.0f) / 14.0f;
    f32 pulse_a = smoothstep(0.0f, 0.07f, a) * (1.0f - smoothstep(0.17f, 0.26f, a));
    f32 b = std::fmod(t + 11.0f, 31.0f) / 31.0f;
    f32 pulse_b = smoothstep(0.0f, 0.04f, b) * (1.0f - smoothstep(0.09f, 0.14f, b));
    return (0.94f + 0.06f * std::sin(11.0f * t)) * (0.86f - 0.46f * pulse_a - 0.22f * pulse_b);
}

namespace {

// What the shader takes from the clock, worked out once per call: the
// intensity, the hue, the glitch window and pattern, and each letter's hue
// offset, saturation, value and the alpha its intensity J gives on a plain
// row and on a scan line (0.82 J); M and the body letters take the hue as
// it is.
struct HoloClock {
    f32 t, I, hue0;
    bool glitch;
    u32 k24;
    f32 hue_off[HL_N], sat[HL_N], val[HL_N];
    i32 A_flat[HL_N], A_scan[HL_N];
};

void holo_clock(const pl_world *W, HoloClock &K) {
    const f32 t = (f32)W->t;
    K.t = t;
    const f32 I = holo_intensity(t);
    K.I = I;
    K.hue0 = 0.085f * t + 0.045f;
    K.glitch = std::fmod(t, 7.3f) < 0.17f;
    // The glitch pattern index trunc(24 t) from the single-precision time,
    // like every other term of the shader, kept to its low 32 bits; fmod is
    // exact, so this never overflows however long the world runs.
    const f32 t24 = 24.0f * (t > 0.0f ? t : 0.0f);
    K.k24 = std::isfinite(t24) ? (u32)(uint64_t)std::fmod((f64)t24, 4294967296.0) : 0u;
    const f32 p_val = 0.9f + 0.1f * std::sin(4.0f * t);
    const f32 hue_off[HL_N] = {0.45f, 0.05f, 0.02f, 0.1f, 0.5f, 0.0f, 0.0f, 0.0f};
    const f32 sat[HL_N] = {0.4f, 0.88f, 0.34f, 0.78f, 0.85f, 0.9f, 0.0f, 0.74f};
    const f32 val[HL_N] = {1.0f, 0.66f, 1.0f, 1.0f, p_val, 0.45f, 0.0f, 0.98f};
    const f32 Js[HL_N] = {I + 0.1f, I + 0.1f, I + 0.1f, I + 0.1f, I + 0.2f, std::max(I, 0.75f) + 0.15f,
                          std::max(I, 0.8f) + 0.15f, I};
    for (i32 l = 0; l < HL_N; l++) {
        K.hue_off[l] = hue_off[l], K.sat[l] = sat[l], K.val[l] = val[l];
        K.A_flat[l] = (i32)(255.0f * std::clamp(Js[l], 0.0f, 1.0f));
        K.A_scan[l] = (i32)(255.0f * std::clamp(0.82f * Js[l], 0.0f, 1.0f));
    }
}

// Row i's glitch shift.
inline i32 holo_shift(const HoloClock &K, i32 i) {
    if (!K.glitch) return 0;
    u32 hv = lowbias32(lowbias32((u32)i + 0x7F4A7C15u) ^ (K.k24 * PL_G));
    return (hv & 3u) == 0 ? ((hv & 4u) ? 1 : -1) : 0;
}

// The blends of n cells of row i from column kb of a figure at (x, y),
// shifted by s, in the row's order: a shifted row's fringes fall on its
// neighbours' cells.
void holo_blend_run(pl_world *W, i32 x, i32 y, i32 i, i32 s, i32 kb, i32 n, const u32 *cc, const i32 *aa) {
    // An unshifted run wholly on the canvas: each cell touches only its
    // own pixel, so the run is mixed as a whole.
    const int64_t sy = (int64_t)y + i + W->cam_dy, cx = (int64_t)x + kb;
    if (s == 0 && sy >= 0 && sy < W->h && cx >= 0 && cx + n <= W->w) {
        holo_mix_cells(W->px + sy * W->w + cx, cc, aa, n);
        return;
    }
    for (i32 j = 0; j < n; j++) {
        if (aa[j] < 0) continue;
        const i32 c = kb + j;
        if (s != 0) {
            mix_px(W, x + s + c - 1, y + i, HOLO_CYAN, aa[j] / 3);
            mix_px(W, x + s + c + 1, y + i, HOLO_MAGENTA, aa[j] / 3);
        }
        mix_px(W, x + s + c, y + i, cc[j], aa[j]);
    }
}

}  // namespace

void holo_draw_rows(pl_world *W, const char *const *rows, i32 n_rows, i32 width, i32 x, i32 y, i32 halo) {
    HoloClock K;
    holo_clock(W, K);
    const f32 t = K.t, I = K.I, hue0 = K.hue0;
    const f32 *const hue_off = K.hue_off, *const sat = K.sat, *const val = K.val;
    const i32 *const A_flat = K.A_flat, *const A_scan = K.A_scan;

    // The cells' occupancy with a four-cell empty border (the halo asks up
    // to two cells beyond its own two-cell margin), one bit per cell and a
    // word per row, gathered while the rows are painted; figures too large
    // for the words ask the rows directly.
    constexpr i32 OCC_MAX = 56, OCC_PAD = 4;
    uint64_t occ[OCC_MAX + 2 * OCC_PAD] = {};
    // A small figure (the hero, the faces in windows): every cell's colour
    // first, all rows converted in one call (the colours read no pixel; only
    // cells that take a converted colour are converted), then the rows'
    // blends in order.
    constexpr i32 SMALL = 192;
    if (n_rows >= 0 && n_rows <= OCC_MAX && width >= 0 && width <= OCC_MAX && n_rows * width <= SMALL) {
        f32 hh[SMALL], ss[SMALL], vv[SMALL];
        u32 cc[SMALL], hc[SMALL];
        i32 aa[SMALL];
        uint16_t at[SMALL];
        i32 len[OCC_MAX];
        i32 m = 0;
        for (i32 i = 0; i < n_rows; i++) {
            const f32 wave = std::sin(0.5f * (f32)i + 0.7f * t);
            const bool scan = ((int64_t)y + i + W->cam_dy) % 2 == 0;
            const char *row = rows[i];
            const i32 *const A = scan ? A_scan : A_flat;
            const i32 o = i * width;
            uint64_t bits = 0;
            i32 k = 0;
            for (; k < width && row[k]; k++) {
                const char ch = row[k];
                if (ch == '.') {
                    aa[o + k] = -1;
                    continue;
                }
                bits |= (uint64_t)1 << (k + OCC_PAD);
                const i32 lt = HOLO_LETTER[(uint8_t)ch];
                aa[o + k] = A[lt];
                if (lt == HL_K) {
                    cc[o + k] = PL_INK;
                    continue;
                }
                const f32 h = hue0 + 0.02f * (f32)i + 0.01f * (f32)k + 0.04f * wave;
                hh[m] = lt == HL_M || lt == HL_O ? h : h + hue_off[lt];
                ss[m] = sat[lt];
                vv[m] = val[lt];
                at[m++] = (uint16_t)(o + k);
            }
            len[i] = k;
            occ[i + OCC_PAD] = bits;
        }
        holo_hsv_n(hh, ss, vv, hc, m);
        for (i32 q = 0; q < m; q++) cc[at[q]] = hc[q];
        for (i32 i = 0; i < n_rows; i++) holo_blend_run(W, x, y, i, holo_shift(K, i), 0, len[i], cc + i * width, aa + i * width);
    } else {
        for (i32 i = 0; i < n_rows; i++) {
            const i32 s = holo_shift(K, i);
            const f32 wave = std::sin(0.5f * (f32)i + 0.7f * t);
            const bool scan = ((int64_t)y + i + W->cam_dy) % 2 == 0;
            const char *row = rows[i];
            const i32 *const A = scan ? A_scan : A_flat;
            // The row's colours first, a chunk of cells at a time, then the
            // chunk's blends.
            uint64_t bits = 0;
            i32 k = 0;
            while (k < width && row[k]) {
                constexpr i32 CH = 64;
                f32 hh[CH], ss[CH], vv[CH];
                u32 cc[CH], hc[CH];
                i32 aa[CH];
                uint8_t at[CH];
                const i32 kb = k;
                i32 n = 0, m = 0;
                for (; n < CH && k < width && row[k]; k++, n++) {
                    const char ch = row[k];
                    if (ch == '.') {
                        aa[n] = -1;
                        continue;
                    }
                    if (k < 64 - OCC_PAD) bits |= (uint64_t)1 << (k + OCC_PAD);
                    const i32 lt = HOLO_LETTER[(uint8_t)ch];
                    aa[n] = A[lt];
                    if (lt == HL_K) {
                        cc[n] = PL_INK;
                        continue;
                    }
                    const f32 h = hue0 + 0.02f * (f32)i + 0.01f * (f32)k + 0.04f * wave;
                    hh[m] = lt == HL_M || lt == HL_O ? h : h + hue_off[lt];
                    ss[m] = sat[lt];
                    vv[m] = val[lt];
                    at[m++] = (uint8_t)n;
                }
                holo_hsv_n(hh, ss, vv, hc, m);
                for (i32 q = 0; q < m; q++) cc[at[q]] = hc[q];
                holo_blend_run(W, x, y, i, s, kb, n, cc, aa);
            }
            if (i < OCC_MAX) occ[i + OCC_PAD] = bits;
        }
    }

    if (!halo) return;
    const i32 D = (i32)((I + 0.35f) * 120.0f);
    const i32 G = (i32)((I + 0.4f) * 52.0f);
    if (n_rows >= 0 && width >= 0 && n_rows <= OCC_MAX && width <= OCC_MAX) {
        holo_halo_bits(W, occ, n_rows, width, x, y, hue0, D, G);
    } else {
        holo_halo(W, [&](i32 r, i32 c) { return holo_cell(rows, n_rows, width, r, c) != 0; }, n_rows, width, x, y,
                  hue0, D, G);
    }
}

namespace {

// holo_draw_rows of the hero's figure with its halo, from the pose's table
// (no rows to read, no occupancy to gather, the halo's cells known), and
// only the rows that lie on the canvas worked out: nothing at all for a
// figure wholly off it. Rows and halo rows each touch only their own
// screen row, and the shifts and fringes reach at most two columns out,
// as the halo does.
void glim_holo(pl_world *W, i32 x, i32 y, const GlimPose &P) {
    const i32 w = W->w, h = W->h;
    const int64_t sy0 = (int64_t)y + W->cam_dy;
    if (sy0 + 13 < 0 || sy0 - 2 >= (int64_t)h || (int64_t)x + 13 < 0 || (int64_t)x - 2 >= (int64_t)w) return;
    const i32 r_lo = (i32)std::max<int64_t>(-2, -sy0), r_hi = (i32)std::min<int64_t>(13, (int64_t)h - 1 - sy0);
    HoloClock K;
    holo_clock(W, K);
    const f32 t = K.t;

    // The visible rows' cells: colours converted in one call, then the
    // blends in the rows' order.
    const i32 i_lo = std::max(0, r_lo), i_hi = std::min(11, r_hi);
    f32 hh[144], ss[144], vv[144];
    u32 cc[144], hc[144];
    i32 aa[144];
    // Each letter kind's alpha on a plain row and on a scan line, -1 for an
    // empty cell.
    i32 A9[2][HL_N + 1];
    for (i32 l = 0; l < HL_N; l++) A9[0][l] = K.A_flat[l], A9[1][l] = K.A_scan[l];
    A9[0][HL_N] = A9[1][HL_N] = -1;
    i32 m = 0;
    for (i32 i = i_lo; i <= i_hi; i++) {
        const f32 wave = std::sin(0.5f * (f32)i + 0.7f * t);
        const i32 *const A = A9[(sy0 + i) % 2 == 0];
        const i32 o = i * 12;
        for (i32 k = 0; k < 12; k++) aa[o + k] = A[P.lt[i][k]], cc[o + k] = PL_INK;
        const f32 base = K.hue0 + 0.02f * (f32)i, wv = 0.04f * wave;
        for (i32 q = P.first[i]; q < P.first[i + 1]; q++, m++) {
            const i32 lt = P.cv_lt[q];
            const f32 hu = base + 0.01f * (f32)P.cv_k[q] + wv;
            hh[m] = P.cv_off[q] ? hu + K.hue_off[lt] : hu;
            ss[m] = K.sat[lt];
            vv[m] = K.val[lt];
        }
    }
    holo_hsv_n(hh, ss, vv, hc, m);
    for (i32 q = 0, q0 = i_lo <= i_hi ? P.first[i_lo] : 0; q < m; q++) cc[P.cv_at[q0 + q]] = hc[q];
    for (i32 i = i_lo; i <= i_hi; i++) holo_blend_run(W, x, y, i, holo_shift(K, i), 0, 12, cc + i * 12, aa + i * 12);

    // The halo's visible rows.
    const i32 D = (i32)((K.I + 0.35f) * 120.0f);
    const i32 G = (i32)((K.I + 0.4f) * 52.0f);
    f32 gh[16], gs[16], gv[16];
    u32 glow[16];
    for (i32 r = r_lo; r <= r_hi; r++) gh[r - r_lo] = K.hue0 + 0.02f * (f32)r, gs[r - r_lo] = 0.55f, gv[r - r_lo] = 1.0f;
    holo_hsv_n(gh, gs, gv, glow, r_hi - r_lo + 1);
    const bool cols_in = (int64_t)x - 2 >= 0 && (int64_t)x + 13 < (int64_t)w && D >= 0 && D <= 255 && G >= 0 && G <= 255;
    for (i32 r = r_lo; r <= r_hi; r++) {
        const u32 edge = P.edge[r + 2], glow_cells = P.glow[r + 2];
        const u32 gc = glow[r - r_lo];
        halo_row(W, cols_in ? W->px + (sy0 + r) * w + x - 2 : nullptr, x - 2, y + r, edge, glow_cells, gc, D, G);
    }
}

}  // namespace
