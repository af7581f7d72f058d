// The holiday foreground: a screen-fixed overlay in front of the whole
// scene. Stars on Christmas Eve, rising hearts on Valentine's Day, sky
// lanterns on Lunar New Year, confetti and the midnight countdown on the
// New Year days, and wisps, ghosts, bats and ground fog on Halloween.
// Every item follows from the seed, its index and t.
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "core/pl_draw.h"
#include "holidays/pl_hol.h"
#include "holidays/pl_holidays.h"
#include "panels/panel_util.h"
#include "pl_comp.h"

namespace {

namespace hol_front_t {
constexpr u32 HC[4] = {0xFF3B6Bu, 0xFF7AA8u, 0xFFB0CCu, 0xE8203Fu};                        // hearts
constexpr u32 CC[6] = {0xFFD23Fu, 0xFF4D6Du, 0x7DF9FFu, 0xFFFFFFu, 0xB58CFFu, 0x6CFF8Au};  // confetti
constexpr i32 FL[4] = {0, 1, 2, 1};                                                        // bat wings
}  // namespace hol_front_t

// Bat pixels as (dx, dy) offsets from the body point, per wing frame; the
// two eyes sit at (-1, 8) and (1, 8) in every frame.
struct bat_px {
    i32 dx, dy;
};
constexpr bat_px BAT0[] = {{-5, 4}, {5, 4}, {-4, 5}, {4, 5}, {-3, 6}, {3, 6}, {-2, 7},
                           {-1, 7}, {1, 7}, {2, 7},  {-3, 8}, {0, 8},  {3, 8}, {0, 9}};
constexpr bat_px BAT1[] = {{-1, 7}, {1, 7},  {-5, 8}, {-4, 8}, {-3, 8}, {-2, 8}, {0, 8},  {2, 8}, {3, 8}, {4, 8},
                           {5, 8},  {-6, 9}, {-4, 9}, {-2, 9}, {0, 9},  {2, 9},  {4, 9},  {6, 9}};
constexpr bat_px BAT2[] = {{-1, 7}, {1, 7}, {0, 8}, {-2, 9}, {0, 9}, {2, 9}, {-3, 10}, {3, 10}, {-4, 11}, {4, 11},
                           {-5, 12}, {5, 12}};

struct bat_frame {
    const bat_px *p;
    i32 n;
};
constexpr bat_frame BAT[3] = {{BAT0, (i32)std::size(BAT0)}, {BAT1, (i32)std::size(BAT1)}, {BAT2, (i32)std::size(BAT2)}};

// The fog patch's alpha at (dx, dy), dx = -46..46, dy = -5..2: the checkered
// cells inside the ellipse dx^2/2116 + dy^2/30 < 1 at (1 - e) * 12, 0 elsewhere
// (an alpha of 0 leaves a pixel as it is). Along a row e grows with |dx|, so
// the cells of alpha above 0 lie within lo[row] .. hi[row].
struct fog_alpha {
    i32 a[8][93];
    i32 lo[8], hi[8];
};
constexpr fog_alpha make_fog() {
    fog_alpha f{};
    for (i32 dy = -5; dy <= 2; dy++) {
        f.lo[dy + 5] = 47;
        f.hi[dy + 5] = -47;
        for (i32 dx = -46; dx <= 46; dx++) {
            if ((dx + dy) & 1) continue;
            const f32 e = (f32)(dx * dx) / 2116.0f + (f32)(dy * dy) / 30.0f;
            if (e < 1.0f) f.a[dy + 5][dx + 46] = (i32)((1.0f - e) * 12.0f);
            if (f.a[dy + 5][dx + 46] > 0) {
                if (dx < f.lo[dy + 5]) f.lo[dy + 5] = dx;
                f.hi[dy + 5] = dx;
            }
        }
    }
    return f;
}
constexpr fog_alpha FOG = make_fog();

// Every fog alpha lies in 0..255 (mixc's clamp never acts on them), and
// each is kept again as eight 16-bit lanes, the form the two-at-a-time
// mix below multiplies by.
constexpr bool fog_in_range() {
    for (const auto &row : FOG.a)
        for (i32 a : row)
            if (a < 0 || a > 255) return false;
    return true;
}
static_assert(fog_in_range());
// At most 12: the two-at-a-time mix below keeps the product in 16 bits.
constexpr bool fog_small() {
    for (const auto &row : FOG.a)
        for (i32 a : row)
            if (a > 12) return false;
    return true;
}
static_assert(fog_small());
struct fog_lanes {
    alignas(16) int16_t a[8][93][8];
};
constexpr fog_lanes make_fog_lanes() {
    fog_lanes L{};
    for (i32 r = 0; r < 8; r++)
        for (i32 d = 0; d < 93; d++)
            for (i32 k = 0; k < 8; k++) L.a[r][d][k] = (int16_t)FOG.a[r][d];
    return L;
}
constexpr fog_lanes FOG16 = make_fog_lanes();
// The alphas of two cells two columns apart as eight 16-bit lanes: four
// of column d's, then four of column d + 2's (0 past the patch's end).
struct fog_pairs {
    alignas(16) int16_t a[8][93][8];
};
constexpr fog_pairs make_fog_pairs() {
    fog_pairs P{};
    for (i32 r = 0; r < 8; r++)
        for (i32 d = 0; d < 93; d++)
            for (i32 k = 0; k < 8; k++) {
                const i32 at = k < 4 ? d : d + 2;
                P.a[r][d][k] = (int16_t)(at < 93 ? FOG.a[r][at] : 0);
            }
    return P;
}
constexpr fog_pairs FOG_PAIRS = make_fog_pairs();

// The run of a checkered disc's row dy: the largest m <= r with
// m^2 + dy^2 <= r2 (-1 when none), for the two discs the overlay draws.
template <i32 RAD, i32 R2>
struct glow_rows {
    i32 m[2 * RAD + 1];
};
template <i32 RAD, i32 R2>
constexpr glow_rows<RAD, R2> make_glow_rows() {
    glow_rows<RAD, R2> g{};
    for (i32 dy = -RAD; dy <= RAD; dy++) {
        i32 m = -1;
        while (m < RAD && (m + 1) * (m + 1) + dy * dy <= R2) m++;
        g.m[dy + RAD] = m;
    }
    return g;
}
constexpr glow_rows<6, 39> LANTERN_GLOW = make_glow_rows<6, 39>();
constexpr glow_rows<5, 25> WISP_GLOW = make_glow_rows<5, 25>();

// Glow: moves the pixels of a checkered disc of radius² r2 (at most
// r*r + 2r) toward c at alpha a. Each row's cells inside the disc form one
// run (its half-width m from `half` when given, else found by the test);
// only its cells of the disc's parity that lie on the canvas are visited,
// four words at a time below a full alpha.
void glow_disc(pl_world *W, i32 x, i32 y, i32 r, i32 r2, u32 c, i32 a, const i32 *half = nullptr) {
    for (i32 dy = -r; dy <= r; dy++) {
        const int64_t sy = (int64_t)y + dy + W->cam_dy;
        if (sy < 0 || sy >= W->h) continue;
        i32 m = -1;
        if (half)
            m = half[dy + r];
        else
            while (m < r && (m + 1) * (m + 1) + dy * dy <= r2) m++;
        if (m < 0) continue;
        u32 *row = W->px + sy * W->w;
        // Below a full alpha mixc is blendc: the run is blended four words
        // at a time.
        if (a < 255) {
            panel_util::blend_every_other(row, W->w, (int64_t)x - m, (int64_t)x + m, (int64_t)x + dy, c, a);
            continue;
        }
        int64_t d0 = -m, d1 = m;
        if ((d0 + dy) & 1) d0++;
        if ((int64_t)x + d0 < 0) d0 += (-((int64_t)x + d0) + 1) / 2 * 2;
        if ((int64_t)x + d1 >= W->w) d1 = W->w - 1 - (int64_t)x;
        for (int64_t dx = d0; dx <= d1; dx += 2) row[x + dx] = mixc(row[x + dx], c, a);
    }
}

// mixc(p, 0xC8B8E8, a[dx + 46]) into the pixels row[c + dx], dx = d0, d0 + 2,
// .. d1 (all on the canvas). Four of them at a time where the machine
// allows (the cells of eight words gathered, their alphas a2[dx + 46] and
// a2[dx + 50]), then two at a time:
// the four words from c + dx, the first and third mixed per channel as
// d + (((s - d) * a) >> 8) in 16-bit lanes (the alphas' lanes a16 kept
// beside them; for 0 <= a < 256 the sum stays in 0..255, so mixc's clamp
// never acts); the
// top byte cleared as mixc clears it, the second and fourth words stored
// back as they were.
void fog_row(u32 *row, i32 w, i32 c, i32 d0, i32 d1, const i32 *a, const int16_t (*a16)[8], const int16_t (*a2)[8]) {
    constexpr u32 FOG_COL = 0xC8B8E8u;
    i32 dx = d0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i s16 = _mm_unpacklo_epi8(_mm_set1_epi32((int)FOG_COL), zero);
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    const __m128i pick = _mm_set_epi32(0, -1, 0, -1);  // words 0 and 2
    // Every fog alpha is at most 12, so (s - d) * a lies within +-3060: the
    // low half of the product is all of it, and its arithmetic shift is
    // the >> 8 of the whole product.
    auto mix = [&](__m128i d, __m128i a16) {
        const __m128i diff = _mm_sub_epi16(s16, d);
        return _mm_add_epi16(d, _mm_srai_epi16(_mm_mullo_epi16(diff, a16), 8));
    };
    // Four cells at a time: the even words of eight gathered into one
    // register, mixed, and put back between the odd ones.
    for (; dx + 6 <= d1 && (int64_t)c + dx + 7 <= (int64_t)w - 1; dx += 8) {
        __m128i *q = reinterpret_cast<__m128i *>(row + c + dx);
        const __m128 A = _mm_castsi128_ps(_mm_loadu_si128(q)), B = _mm_castsi128_ps(_mm_loadu_si128(q + 1));
        const __m128i even = _mm_castps_si128(_mm_shuffle_ps(A, B, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(A, B, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128i A0 = _mm_load_si128(reinterpret_cast<const __m128i *>(a2[dx + 46]));
        const __m128i A1 = _mm_load_si128(reinterpret_cast<const __m128i *>(a2[dx + 50]));
        const __m128i m = _mm_and_si128(
            _mm_packus_epi16(mix(_mm_unpacklo_epi8(even, zero), A0), mix(_mm_unpackhi_epi8(even, zero), A1)), rgb);
        _mm_storeu_si128(q, _mm_unpacklo_epi32(m, odd));
        _mm_storeu_si128(q + 1, _mm_unpackhi_epi32(m, odd));
    }
    for (; dx + 2 <= d1 && (int64_t)c + dx + 3 <= (int64_t)w - 1; dx += 4) {
        __m128i *q = reinterpret_cast<__m128i *>(row + c + dx);
        const __m128i px = _mm_loadu_si128(q);
        const __m128i A0 = _mm_load_si128(reinterpret_cast<const __m128i *>(a16[dx + 46]));
        const __m128i A1 = _mm_load_si128(reinterpret_cast<const __m128i *>(a16[dx + 48]));
        const __m128i m = _mm_packus_epi16(mix(_mm_unpacklo_epi8(px, zero), A0), mix(_mm_unpackhi_epi8(px, zero), A1));
        _mm_storeu_si128(q, _mm_or_si128(_mm_and_si128(pick, _mm_and_si128(m, rgb)), _mm_andnot_si128(pick, px)));
    }
#else
    (void)a16, (void)a2;
#endif
    for (; dx <= d1; dx += 2) row[c + dx] = mixc(row[c + dx], FOG_COL, a[dx + 46]);
}

void xmas_eve_stars(pl_world *W, f32 t) {
    const u32 m = salt_key(W->seed, 0x57A7u);
    for (i32 i = 0; i < 10; i++) {
        if (!(std::sin(2.0f * t + 1.9f * (f32)i) > 0.55f)) continue;
        const u32 H = cell_hash(m, i);
        const i32 x = (i32)(hash01(H, 0) * (f32)W->w);
        const i32 y = (i32)(hash01(H, 1) * (f32)W->ground_y * 0.5f);
        pset(W, x, y, 0xFFFFFFu);
        pset(W, x - 1, y, 0xCFD8FFu);
        pset(W, x + 1, y, 0xCFD8FFu);
        pset(W, x, y - 1, 0xCFD8FFu);
        pset(W, x, y + 1, 0xCFD8FFu);
    }
}

void valentine_hearts(pl_world *W, f32 t) {
    const u32 m = salt_key(W->seed, 0x4EA7u);
    const f32 span = 1.2f * (f32)W->h;
    for (i32 i = 0; i < 26; i++) {
        const u32 H = cell_hash(m, i);
        const f32 v = 9.0f + 11.0f * hash01(H, 1);
        const f32 y = (f32)W->h - std::fmod(v * t + span * hash01(H, 2), span);
        if (!(y <= (f32)(W->ground_y + 6))) continue;
        const i32 x = (i32)(6.0f * std::sin((f32)i + 0.8f * t) + hash01(H, 0) * (f32)W->w);
        hol_micro_heart(W, x, (i32)y, hol_front_t::HC[i % 4], i % 3 == 0);
    }
}

void sky_lanterns(pl_world *W, f32 t) {
    const u32 m = salt_key(W->seed, 0x1A27u);
    const f32 span = 1.3f * (f32)W->h;
    for (i32 i = 0; i < 12; i++) {
        const u32 H = cell_hash(m, i);
        const f32 v = 4.0f + 3.0f * hash01(H, 1);
        const f32 y = (f32)W->h - std::fmod(v * t + span * hash01(H, 2), span);
        if (!(y <= (f32)(W->ground_y - 10))) continue;
        const i32 x = (i32)(hash01(H, 0) * (f32)W->w + 5.0f * std::sin(0.5f * t + (f32)i));
        const i32 Y = (i32)y;
        const f32 k = 0.75f + 0.25f * std::sin(2.0f * (f32)i + 9.0f * t);
        glow_disc(W, x, Y, 6, 39, 0xFFB040u, (i32)(30.0f * k), LANTERN_GLOW.m);
        R(W, x - 2, Y - 3, 5, 6, lerpc(0xFF7A1Au, 0xFFD060u, k));
        R(W, x - 2, Y - 3, 5, 1, 0xFFE9A0u);
        pset(W, x, Y, 0xFFF6D0u);
    }
}

void confetti(pl_world *W, f32 t, i32 n) {
    const u32 m = salt_key(W->seed, 0xC0FEu);
    const f32 fh = (f32)W->h;
    for (i32 i = 0; i < n; i++) {
        const u32 H = cell_hash(m, i);
        const f32 v = 12.0f + 14.0f * hash01(H, 1);
        const i32 y = (i32)std::fmod(v * t + hash01(H, 2) * fh, fh);
        const i32 x = (i32)(hash01(H, 0) * (f32)W->w + 7.0f * std::sin(1.7f * (f32)i + 1.3f * t));
        if ((sat_i64((f32)i + 6.0f * t) & 1) == 0)
            R(W, x, y, 1, 2, hol_front_t::CC[(i + 2) % 6]);
        else
            R(W, x, y, 2, 1, hol_front_t::CC[i % 6]);
    }
}

void countdown(pl_world *W, f32 t, i32 L) {
    char buf[16];
    const i32 len = std::snprintf(buf, sizeof buf, "%d", std::max(1, L));
    const i32 s = std::clamp(W->h / 36, 2, 8);
    const i32 Wd = 6 * s * len - s;
    const i32 x0 = W->w / 2 - Wd / 2;
    const i32 y0 = (i32)(0.2f * (f32)W->ground_y);
    const i32 px0 = x0 - 10, px1 = x0 + Wd + 9, py0 = y0 - 8, py1 = y0 + 7 * s + 7;
    for (i32 y = std::max(py0, 0); y <= std::min(py1, W->h - 1); y++)
        for (i32 x = std::max(px0, 0); x <= std::min(px1, W->w - 1); x++) mix_px(W, x, y, 0x0A0E2Au, 150);
    R(W, px0, py0, px1 - px0 + 1, 1, 0xFFD23Fu);
    R(W, px0, py1, px1 - px0 + 1, 1, 0xFFD23Fu);
    R(W, px0, py0, 1, py1 - py0 + 1, 0xFFD23Fu);
    R(W, px1, py0, 1, py1 - py0 + 1, 0xFFD23Fu);
    text57(W, x0 + 1, y0 + 1, buf, s, 0x3A2A08u);
    text57(W, x0, y0, buf, s, (sat_i64(6.0f * t) & 1) ? 0xFFFFFFu : 0xFFD23Fu);
}

void halloween(pl_world *W, f32 t) {
    const i32 w = W->w, gy = W->ground_y;

    const u32 mw = salt_key(W->seed, 0x7155u);
    for (i32 i = 0; i < 5; i++) {
        const u32 H = cell_hash(mw, i);
        const i32 x = (i32)(hash01(H, 0) * (f32)w + 14.0f * std::sin(2.0f * (f32)i + 0.4f * t));
        const i32 Y = (i32)(5.0f * std::sin(0.9f * t + (f32)i)) + gy - (i32)(26.0f * hash01(H, 1)) - 6;
        const i32 a = (i32)(14.0f * (0.5f + 0.5f * std::sin(1.3f * (f32)i + 3.0f * t))) + 4;
        glow_disc(W, x, Y, 5, 25, 0x7CFF5Au, a, WISP_GLOW.m);
        pset(W, x, Y, 0xD8FFC0u);
        pset(W, x + 1, Y, 0x9CFF6Au);
    }

    const u32 mg = salt_key(W->seed, 0x6057u);
    const f32 gspan = (f32)(w + 60);
    for (i32 j = 0; j < 4; j++) {
        const u32 H = cell_hash(mg, j);
        f32 p = std::fmod(hash01(H, 0) * gspan + (3.0f + 2.0f * hash01(H, 1)) * t, gspan);
        if ((j & 1) == 0) p = gspan - p;
        const i32 row = (i32)((f32)gy * hash01(H, 2) * 0.38f) + (i32)(6.0f * std::sin(1.7f * (f32)j + 0.9f * t)) + 22;
        hol_ghost(W, (i32)p - 30, row, 3 * j, 120, j % 2);
    }

    const u32 mb = salt_key(W->seed, 0xBA75u);
    const f32 bspan = (f32)(w + 40);
    const i64 flap = sat_i64(9.0f * t);
    for (i32 i = 0; i < 11; i++) {
        const u32 H = cell_hash(mb, i);
        f32 p = std::fmod(hash01(H, 0) * bspan + (18.0f + 16.0f * hash01(H, 1)) * t, bspan);
        if ((i & 1) == 0) p = bspan - p;
        const i32 cx = (i32)p - 20;
        const i32 Y = (i32)(7.0f * std::sin(2.3f * (f32)i + 1.9f * t)) + (i32)(0.5f * (f32)gy * hash01(H, 2));
        hol_front_bat(W, cx, Y, hol_front_t::FL[(flap + i) % 4]);
    }

    const u32 mf = salt_key(W->seed, 0x0F06u);
    const f32 fspan = (f32)(w + 120);
    for (i32 i = 0; i < 5; i++) {
        const u32 H = cell_hash(mf, i);
        const f32 p = std::fmod(hash01(H, 0) * fspan + (2.0f + 2.0f * hash01(H, 1)) * t, fspan);
        const i32 c = (i32)p - 60;
        for (i32 dy = -5; dy <= 2; dy++) {
            const int64_t sy = (int64_t)gy + 1 + dy + W->cam_dy;
            if (sy < 0 || sy >= W->h) continue;
            // The checkered cells of the row's run that lie on the canvas.
            i32 d0 = std::max(FOG.lo[dy + 5], -c), d1 = std::min(FOG.hi[dy + 5], w - 1 - c);
            if ((d0 + dy) & 1) d0++;
            u32 *row = W->px + sy * w;
            fog_row(row, w, c, d0, d1, FOG.a[dy + 5], FOG16.a[dy + 5], FOG_PAIRS.a[dy + 5]);
        }
    }
}

}  // namespace

void hol_front_bat(pl_world *W, i32 cx, i32 y, i32 frame) {
    if (frame < 0 || frame > 2) return;
    // Every frame's pixels lie within dx -6..6, dy 4..12: a bat wholly on
    // the canvas is stored without a clip a pixel.
    const int64_t top = (int64_t)y + 4 + W->cam_dy;
    if ((int64_t)cx - 6 >= 0 && (int64_t)cx + 6 < W->w && top >= 0 && top + 8 < W->h) {
        const int64_t w = W->w;
        u32 *const at = W->px + top * w + cx;  // the pixel of dx 0, dy 4
        for (i32 q = 0; q < BAT[frame].n; q++) at[(BAT[frame].p[q].dy - 4) * w + BAT[frame].p[q].dx] = 0x07040Cu;
        at[4 * w - 1] = 0xFF3030u;
        at[4 * w + 1] = 0xFF3030u;
        return;
    }
    for (i32 q = 0; q < BAT[frame].n; q++) pset(W, cx + BAT[frame].p[q].dx, y + BAT[frame].p[q].dy, 0x07040Cu);
    pset(W, cx - 1, y + 8, 0xFF3030u);
    pset(W, cx + 1, y + 8, 0xFF3030u);
}

i32 hol_confetti_count(const pl_world *W) {
    if (W->holiday == PL_HOL_NEW_YEAR) return 60;
    if (W->holiday != PL_HOL_NEW_YEARS_EVE) return 0;
    const f32 k = std::clamp(1.0f - (f32)std::max(1, hol_day_left(W)) / 21600.0f, 0.0f, 1.0f);
    return 14 + (i32)(46.0f * k);
}

void hol_front(pl_world *W) {
    const f32 t = (f32)W->t;
    switch (W->holiday) {
        case PL_HOL_XMAS_EVE: xmas_eve_stars(W, t); break;
        case PL_HOL_VALENTINE: valentine_hearts(W, t); break;
        case PL_HOL_LUNAR_NEW_YEAR: sky_lanterns(W, t); break;
        case PL_HOL_NEW_YEAR: confetti(W, t, hol_confetti_count(W)); break;
        case PL_HOL_NEW_YEARS_EVE: {
            confetti(W, t, hol_confetti_count(W));
            const i32 L = hol_day_left(W);
            if (L <= 10) countdown(W, t, L);
            break;
        }
        case PL_HOL_HALLOWEEN: halloween(W, t); break;
        default: break;
    }
}
