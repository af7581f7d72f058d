// Mid-ground decorations: the theme's scenery standing on the ground row
// between the skylines and the terrain (trees, cacti, crystals, houses,
// mushrooms, boulders, bushes, rock spires). They scroll at 0.7 of the
// camera in 30-px cells and take their kind from the theme at their spot.
#include <cmath>

#include "core/pl_draw.h"
#include "pl_comp.h"

// The values draw_mid_decor compares with the palette row's decoration words; a word holding any
// other value draws nothing.
enum pl_deco : i32 {
    PL_DECO_ROUND_TREE = 0,
    PL_DECO_CONIFER = 1,
    PL_DECO_CACTUS = 2,
    PL_DECO_BARE_TREE = 3,
    PL_DECO_CRYSTAL = 4,
    PL_DECO_HOUSE = 5,
    PL_DECO_MUSHROOM = 6,
    PL_DECO_BOULDER = 7,
    PL_DECO_BUSH = 8,
    PL_DECO_SPIRES = 9,
};

namespace d_round_tree {
// Canopy band widths, bottom band first, for a round tree of size 0; W1 is size 1 and W2 is size
// 2, which has only five bands.
constexpr i32 W0[7] = {10, 14, 16, 16, 14, 10, 6};
constexpr i32 W1[7] = {12, 16, 18, 18, 16, 12, 8};
constexpr i32 W2[5] = {8, 12, 12, 10, 6};
}  // namespace d_round_tree
namespace d_crystal {
// Column offsets of the three crystals from the anchor; the middle one is the widest.
constexpr i32 DX[3] = {-6, 0, 6};
}
namespace d_spikes {
constexpr i32 DX[3] = {-5, 0, 5};
}

namespace {

// mixc(p[i], c, a) into the words p[0], p[2], ... p[n - 1] (n odd), two of
// every four at once where the machine allows; 0 <= a <= 128, so that the
// per-channel products fit 16 bits.
void mix_every_other(u32 *p, i32 n, u32 c, i32 a) {
    // The vector loop starts at multiples of four, so lanes 0 and 2 are always the even words; the
    // scalar loop carries on from the same even i in steps of two.
    i32 i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Channels widened to 16-bit lanes: with |c - d| <= 255 and a <= 128 the product stays within
    // ±32640, and the arithmetic shift floors negative differences.
    const __m128i cc = _mm_unpacklo_epi8(_mm_set1_epi32((int)c), zero);
    const __m128i va = _mm_set1_epi16((short)a);
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    const __m128i even = _mm_setr_epi32(-1, 0, -1, 0);
    // Four words are read and written back, the odd two unchanged.
    for (; i + 4 <= n; i += 4) {
        __m128i *q = (__m128i *)(p + i);
        const __m128i d = _mm_loadu_si128(q);
        const __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
        const __m128i rlo = _mm_add_epi16(dlo, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(cc, dlo), va), 8));
        const __m128i rhi = _mm_add_epi16(dhi, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(cc, dhi), va), 8));
        // Unsigned saturation packs the lanes back to bytes, and the mask clears each word's top
        // byte.
        const __m128i mixed = _mm_and_si128(_mm_packus_epi16(rlo, rhi), rgb);
        // The `even` mask takes the mixed value in lanes 0 and 2 and keeps the old odd words.
        _mm_storeu_si128(q, _mm_or_si128(_mm_and_si128(even, mixed), _mm_andnot_si128(even, d)));
    }
#endif
    for (; i < n; i += 2) p[i] = mixc(p[i], c, a);
}

// A decoration's anchor: screen column sx on the ground row.
struct anchor {
    pl_world *W;
    i32 sx;
    void rect(i32 x, i32 y, i32 w, i32 h, u32 c) const { R(W, sx + x, W->ground_y + y, w, h, c); }
    void dot(i32 x, i32 y, u32 c) const { pset(W, sx + x, W->ground_y + y, c); }
    void tint(i32 x, i32 y, u32 c, i32 a) const { blend_px(W, sx + x, W->ground_y + y, c, a); }
    // mixc with strength a (0..128) into columns x0, x0 + 2, ... up to x1
    // of row y.
    void tint_row(i32 x0, i32 x1, i32 y, u32 c, i32 a) const {
        // This writes the canvas directly, so it adds cam_dy itself and drops rows off the canvas.
        const int64_t sy = (int64_t)W->ground_y + y + W->cam_dy;
        if (sy < 0 || sy >= W->h) return;
        int64_t c0 = (int64_t)sx + x0, c1 = (int64_t)sx + x1;
        // A negative start moves up by an even step to keep its parity: c0 = -3 becomes 1, and c0
        // = -2 becomes 0.
        if (c0 < 0) c0 += (-c0 + 1) / 2 * 2;
        if (c1 >= W->w) c1 = W->w - 1;
        if (c1 < c0) return;
        // The count stays odd so the last word touched is c0 + count - 1: for c0 = 1 and c1 = 6 it
        // is 5, covering columns 1, 3 and 5.
        mix_every_other(W->px + sy * W->w + c0, (i32)((c1 - c0) / 2 * 2 + 1), c, a);
    }
};

void deco_round_tree(const anchor &A, i32 sz) {
    pl_world *W = A.W;
    const i32 *Wt = sz == 0 ? d_round_tree::W0 : (sz == 1 ? d_round_tree::W1 : d_round_tree::W2);
    i32 nb = sz == 2 ? 5 : 7;
    u32 leaf0 = pal_leaf0(W), leaf1 = pal_leaf1(W);
    A.rect(-1, -7 - sz, 3, 7 + sz, pal_trunk(W));
    for (i32 k = 0; k < nb; ++k) {
        // Band k is two rows high, stacked upward from just above the trunk and centred on the
        // anchor.
        i32 Wk = Wt[k], yk = -8 - sz - 2 * k, x0 = -Wk / 2;
        A.rect(x0, yk, Wk, 2, leaf0);
        // The two lowest bands are all leaf1; higher ones get leaf1 only in their rightmost three
        // columns.
        if (k <= 1)
            A.rect(x0, yk, Wk, 2, leaf1);
        else
            A.rect(x0 + Wk - 3, yk, 3, 2, leaf1);
        if (Wk < 4) continue;
        // deco_seed is set per decoration before this call, so each band's dot positions come out
        // the same every frame; hashes j and j + 4 give a dot's column and row inside the band.
        u32 K2 = cell_hash(W->deco_seed * PL_G, k);
        auto dot_at = [&](u32 j, u32 c) {
            A.dot(x0 + 1 + (i32)(hash01(K2, j) * (f32)(Wk - 2)), yk + (i32)(2.0f * hash01(K2, j + 4)), c);
        };
        if (W->season_w[PL_SEASON_WINTER] > 0.4f) A.rect(x0 + 1, yk, Wk - 2, 1, 0xF4FAFFu);
        if (W->season_w[PL_SEASON_SPRING] > 0.4f) {
            dot_at(0, 0xFFB6D5u);
            dot_at(1, 0xFFFFFFu);
            dot_at(2, 0xFFB6D5u);
        }
        if (W->season_w[PL_SEASON_AUTUMN] > 0.4f) {
            dot_at(0, 0xFF8A2Au);
            dot_at(1, 0xFFC84Au);
        }
    }
}

void deco_conifer(const anchor &A, i32 sz) {
    pl_world *W = A.W;
    A.rect(-1, -4, 3, 4, pal_trunk(W));
    i32 n = 4 + sz, B = 14 + 2 * sz;
    bool snowy = pal_snow_k(W) > 0.5f;
    for (i32 i = 0; i < n; ++i) {
        // Layer widths taper and round down to even: for sz 0 (n = 4, B = 14) they are 14, 10, 6
        // and 2.
        i32 Wi = ((n - i) * B / n) & ~1;
        if (Wi < 2) Wi = 2;
        // Three-row layers stacked with no gap, the lowest sitting three rows above the trunk's
        // top.
        i32 y = -7 - 3 * i;
        A.rect(-Wi / 2, y, Wi, 3, pal_leaf0(W));
        i32 s = Wi / 3 > 1 ? Wi / 3 : 1;
        A.rect(Wi / 2 - s, y, s, 3, pal_leaf1(W));
        if (snowy) A.rect(-Wi / 2, y, Wi, 1, pal_snow(W));
    }
}

void deco_cactus(const anchor &A, i32 sz) {
    pl_world *W = A.W;
    // m is the row of the arms, half the stem's height up.
    i32 H = 14 + 3 * sz, m = -(H / 2);
    u32 leaf0 = pal_leaf0(W), leaf1 = pal_leaf1(W);
    A.rect(-2, -H, 2, H, leaf0);
    A.rect(0, -H, 2, H, leaf1);
    A.rect(-6, m, 4, 2, leaf0);
    A.rect(-6, m - 5, 2, 7, leaf0);
    // Size 1 has the left arm only.
    if (sz != 1) {
        A.rect(2, m - 3, 4, 2, leaf0);
        A.rect(4, m - 7, 2, 6, leaf1);
    }
    A.rect(-1, -H - 1, 2, 1, pal_acc0(W));
}

void deco_bare_tree(const anchor &A, i32 sz) {
    pl_world *W = A.W;
    i32 H = 16 + 4 * sz, m = -H / 2;
    u32 trunk = pal_trunk(W), acc0 = pal_acc0(W);
    A.rect(-1, -H, 3, H, trunk);
    A.rect(-5, m - 2, 4, 1, trunk);
    A.rect(-5, m - 5, 1, 3, trunk);
    A.dot(-5, m - 6, acc0);
    A.rect(2, -H + 6, 5, 1, trunk);
    A.rect(6, -H + 3, 1, 3, trunk);
    A.dot(6, -H + 2, acc0);
}

void deco_crystal(const anchor &A, i32 sz) {
    pl_world *W = A.W;
    static constexpr i32 HH[3] = {9, 16, 11};
    u32 acc0 = pal_acc0(W), acc1 = pal_acc1(W), lit = lerpc(acc0, 0xFFFFFFu, 0.5f);
    for (i32 i = 0; i < 3; ++i) {
        i32 cx = d_crystal::DX[i];
        // The lower two thirds (lo rows) take the full width; the rest is one column narrower on
        // each side.
        i32 hh = 2 * sz + HH[i], lo = (2 * hh) / 3;
        i32 wl = i == 1 ? 6 : 4, L = i == 1 ? cx - 3 : cx - 2;
        A.rect(L, -lo, wl, lo, acc0);
        A.rect(L + 1, -hh, wl - 2, hh - lo, acc0);
        A.rect(L, -lo, 1, lo, lit);
        A.dot(cx, -hh - 1, acc1);
        A.tint(cx, -hh - 2, acc1, 120);
    }
}

void deco_house(const anchor &A) {
    pl_world *W = A.W;
    u32 wall = lerpc(0xC9A06Au, pal_bg2(W), 0.25f), shade = mulc(wall, 0.8f);
    u32 acc0 = pal_acc0(W), acc1 = pal_acc1(W);
    A.rect(-7, -9, 14, 9, wall);
    A.rect(-7, -2, 14, 2, shade);
    // Six roof rows, each one column narrower on both sides: width 18 on row -10 down to 8 on row
    // -15.
    for (i32 k = 0; k <= 5; ++k) A.rect(-9 + k, -10 - k, 18 - 2 * k, 1, acc1);
    A.rect(3, -17, 3, 5, shade);
    A.rect(-5, -6, 3, 6, 0x3A2418u);
    A.rect(1, -7, 4, 3, acc0);
    // A dithered glow around the window: odd rows start at column -3, even rows at -2, so the
    // tinted pixels form a checkerboard.
    for (i32 dy = -2; dy <= 4; ++dy) A.tint_row(2 - 5 + ((dy & 1) == 0), 2 + 5, -6 + dy, acc0, 28);
}

void deco_mushroom(const anchor &A, i32 big) {
    pl_world *W = A.W;
    i32 e = 2 * big;
    u32 acc0 = pal_acc0(W);
    A.rect(-1, -5 - e, 3, 5 + e, 0xEFE6D2u);
    A.rect(-4 - big, -9 - e, 8 + 2 * big, 2, acc0);
    A.rect(-5 - big, -7 - e, 10 + 2 * big, 2, acc0);
    A.dot(-2, -8 - e, 0xFFFFFFu);
    A.dot(2, -7 - e, 0xFFFFFFu);
    // Every other pixel of the disc dx^2 + dy^2 <= 69 (|dx| <= 8 at most).
    for (i32 dy = -7; dy <= 3; ++dy) {
        // n is the widest half-width inside the disc: 4 on row dy = -7 (49 + 20 is the limit) and
        // 8 on dy = 0.
        i32 n = 8;
        while (n * n + dy * dy > 69) --n;
        // The start is chosen so that x + dy is even, giving a checkerboard over rows -13 .. -3.
        A.tint_row(-n + (((n + dy) & 1) != 0), n, -6 + dy, acc0, 30);
    }
}

void deco_boulder(const anchor &A, i32 big) {
    pl_world *W = A.W;
    u32 base = lerpc(0x8A8A96u, pal_bg2(W), 0.35f);
    u32 light = mulc(base, 1.25f), dark = mulc(base, 0.82f);
    A.rect(-5 - big, -3, 10 + 2 * big, 3, base);
    A.rect(-3, -5 - big, 6, 2 + big, base);
    A.rect(-3, -5 - big, 3, 1, light);
    A.rect(1, -3, 4, 3, dark);
}

void deco_bush(const anchor &A, i32 big) {
    pl_world *W = A.W;
    u32 leaf0 = pal_leaf0(W), acc0 = pal_acc0(W);
    A.rect(-4 - big, -4, 8 + 2 * big, 4, leaf0);
    A.rect(-3 - big, -6, 6 + 2 * big, 2, leaf0);
    A.rect(1, -3, 4 + big, 3, pal_leaf1(W));
    A.dot(-2, -4, acc0);
    A.dot(2, -5, acc0);
    A.dot(0, -2, pal_acc1(W));
}

void deco_spires(const anchor &A, i32 big) {
    pl_world *W = A.W;
    static constexpr i32 HS[3] = {10, 18, 14};
    u32 col = lerpc(0x2A0F10u, pal_bg2(W), 0.3f);
    for (i32 i = 0; i < 3; ++i) {
        i32 cx = d_spikes::DX[i], H = 2 * big + HS[i];
        for (i32 j = 0; j < H; ++j) {
            // Each spire's width shrinks from 5 at its base to 1 at its tip, centred on cx.
            i32 wj = (4 * (H - j)) / H;
            A.rect(cx - (wj + 1) / 2, -1 - j, wj + 1, 1, col);
        }
        A.dot(cx, -H, pal_acc0(W));
        A.dot(cx, -H + 1, pal_acc1(W));
    }
}

// (i32)std::fmod(fl, 9.0) for a whole number fl: exact in 64-bit integers
// while fl fits them.
inline i32 theme_slot(f64 fl) {
    // The 64-bit remainder truncates toward zero like fmod, giving -8 .. 8; the caller folds
    // negatives into 0 .. 8.
    if (fl > -9.0e18 && fl < 9.0e18) return (i32)((i64)fl % 9);
    return (i32)std::fmod(fl, 9.0);
}

inline i32 floordiv(i32 a, i32 b) {
    i32 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

void draw_mid_decor(pl_world *W) {
    // The world column the scenery layer sees at 0.7 of the camera.
    i64 wxp = wcol(0.7 * W->cam_x);
    // The 24-px margin on each side takes in cells whose decorations reach across a screen edge.
    i64 c0 = floordiv64(wxp - 24, 30), c1 = floordiv64(wxp + W->w + 24, 30);
    u32 m = salt_key(W->seed, 0xDEC0u);
    for (i64 c = c0; c <= c1; ++c) {
        u32 K = cell_hash(m, (i32)c);
        // A cell draws a decoration only when hash01(K, 0) is at most 0.48.
        if (hash01(K, 0) > 0.48f) continue;
        // The decoration stands at a hashed column within its 30-px cell.
        i64 dx = 30 * c + (i32)(30.0f * hash01(K, 1));
        anchor A{W, (i32)(dx - wxp)};

        // The theme at the decoration's own spot, chosen as the world
        // palette chooses its base palette.
        f64 tp = (((f64)dx - 0.5 * W->w) / 0.7 + W->hero_sx + W->pal_off) / 1800.0;
        f64 fl = std::floor(tp);
        f64 f = tp - fl;
        i32 k = theme_slot(fl);
        if (k < 0) k += 9;
        // Over the last 35% of a theme the smoothstep crosses 0.5 at x = 0.5, that is f = 0.825,
        // where the decoration takes the next theme's kind.
        if (f > 0.65) {
            f64 x = (f - 0.65) / 0.35;
            if ((f32)(x * x * (3.0 - 2.0 * x)) >= 0.5f) k = (k + 1) % 9;
        }
        const u32 *row = PALS[PAL_ORDER[k]];
        // A hash below 0.6 takes the theme's first decoration word, otherwise its second.
        i32 kind = hash01(K, 2) < 0.6f ? pal_word_i(row, PW_DECO_A) : pal_word_i(row, PW_DECO_B);
        i32 sz = (i32)(3.0f * hash01(K, 3));
        // Must come before the switch: deco_round_tree reads deco_seed for its seasonal dots.
        W->deco_seed = lowbias32(K ^ 0xD7F4B5CDu);
        // Size 1 counts as big; sizes 0 and 2 do not.
        i32 big = sz & 1;
        switch (kind) {
            case PL_DECO_ROUND_TREE: deco_round_tree(A, sz); break;
            case PL_DECO_CONIFER: deco_conifer(A, sz); break;
            case PL_DECO_CACTUS: deco_cactus(A, sz); break;
            case PL_DECO_BARE_TREE: deco_bare_tree(A, sz); break;
            case PL_DECO_CRYSTAL: deco_crystal(A, sz); break;
            case PL_DECO_HOUSE: deco_house(A); break;
            case PL_DECO_MUSHROOM: deco_mushroom(A, big); break;
            case PL_DECO_BOULDER: deco_boulder(A, big); break;
            case PL_DECO_BUSH: deco_bush(A, big); break;
            case PL_DECO_SPIRES: deco_spires(A, big); break;
            default: break;
        }
    }
}
