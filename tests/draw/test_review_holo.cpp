// The hologram's letter colours and row glitch worked out from their rules
// one cell at a time, and the season chain worked out from its hash.
#include <cmath>

#include "draw_fixture.h"

namespace {

// How a letter's hologram colour and intensity follow from the hue h and
// the global intensity I.
struct LetterRule {
    char ch;
    f32 hue_off, sat, val;  // val < 0: the gem's 0.9 + 0.1 sin(4t)
    f32 j_add, j_floor;     // J = max(I, j_floor) + j_add
    bool ink;               // fixed colour 0x1D1020
};

const LetterRule RULES[] = {
    {'C', 0.45f, 0.4f, 1.0f, 0.1f, -1.0f, false},  {'D', 0.05f, 0.88f, 0.66f, 0.1f, -1.0f, false},
    {'H', 0.02f, 0.34f, 1.0f, 0.1f, -1.0f, false}, {'L', 0.02f, 0.34f, 1.0f, 0.1f, -1.0f, false},
    {'Y', 0.1f, 0.78f, 1.0f, 0.1f, -1.0f, false},  {'P', 0.5f, 0.85f, -1.0f, 0.2f, -1.0f, false},
    {'M', 0.0f, 0.9f, 0.45f, 0.15f, 0.75f, false}, {'K', 0.0f, 0.0f, 0.0f, 0.15f, 0.8f, true},
    {'O', 0.0f, 0.74f, 0.98f, 0.0f, -1.0f, false}, {'Q', 0.0f, 0.74f, 0.98f, 0.0f, -1.0f, false},
};

TEST(ReviewHologram, EveryLetterTakesItsHueSaturationValueAndIntensity) {
    // A letter at row 2, cell 3 of a small set, so the row and cell hue
    // steps and the row wave all count. Times outside the glitch window:
    // an ordinary one and one in pulse A (low intensity, where the mouth's
    // and the eyes' floors show).
    for (f64 t : {3.0, 12.0, 40.6}) {
        const f32 tf = (f32)t;
        ASSERT_GE(std::fmod(tf, 7.3f), 0.17f);
        const f32 I = holo_intensity(tf);
        for (const LetterRule &L : RULES) {
            for (i32 y : {5, 6}) {  // the letter lands on screen row y + 2: odd, then even
                char row2[5] = {'.', '.', '.', L.ch, 0};
                const char *rows[3] = {"....", "....", row2};
                DrawCanvas C(24, 24, 0x000000);
                C.W->t = t;
                holo_draw_rows(C.W.get(), rows, 3, 4, 5, y, 0);
                const f32 wave = std::sin(0.5f * 2.0f + 0.7f * tf);
                const f32 h = (0.085f * tf + 0.045f) + 0.02f * 2.0f + 0.01f * 3.0f + 0.04f * wave;
                const f32 v = L.val < 0.0f ? 0.9f + 0.1f * std::sin(4.0f * tf) : L.val;
                const u32 col = L.ink ? 0x1D1020u : holo_hsv(h + L.hue_off, L.sat, v);
                f32 J = std::max(I, L.j_floor) + L.j_add;
                if ((y + 2) % 2 == 0) J = 0.82f * J;
                const i32 A = (i32)(255.0f * std::clamp(J, 0.0f, 1.0f));
                EXPECT_EQ(C.at(8, y + 2), mixc(0x000000, col, A)) << L.ch << " t " << t << " y " << y;
                EXPECT_EQ(C.count_not(0), 1u) << L.ch;
            }
        }
    }
}

TEST(ReviewHologram, GlitchShiftFollowsTheRowHash) {
    // One letter per row: an unshifted row lights one pixel, a shifted row
    // three (cyan fringe, letter, magenta fringe) centred one column over.
    const char *rows[12];
    for (const char *&r : rows) r = "..O..";
    i32 shifted = 0;
    for (i32 n = 1; n <= 30; n++) {
        const f64 t = 7.3 * n + 0.07;
        ASSERT_LT(std::fmod((f32)t, 7.3f), 0.17f);
        const u32 k24 = (u32)std::trunc(24.0 * t);
        DrawCanvas C(20, 20, 0x000000);
        C.W->t = t;
        holo_draw_rows(C.W.get(), rows, 12, 5, 6, 3, 0);
        for (i32 i = 0; i < 12; i++) {
            const u32 hv = lowbias32(lowbias32((u32)i + 0x7F4A7C15u) ^ (k24 * 0x9E3779B1u));
            const i32 s = (hv & 3u) ? 0 : ((hv & 4u) ? 1 : -1);
            shifted += s != 0;
            for (i32 x = 0; x < 20; x++) {
                const bool want = s == 0 ? x == 8 : (x >= 7 + s && x <= 9 + s);
                EXPECT_EQ(C.at(x, 3 + i) != 0, want) << "t " << t << " row " << i << " x " << x;
            }
            if (s != 0) {
                // The fringes are cyan on the left and magenta on the right.
                EXPECT_GT(C.at(7 + s, 3 + i) & 0xFFu, C.at(7 + s, 3 + i) >> 16);
                EXPECT_GT(C.at(9 + s, 3 + i) >> 16, (C.at(9 + s, 3 + i) >> 8) & 0xFFu);
            }
        }
    }
    EXPECT_GT(shifted, 30);
}

TEST(ReviewHologram, GlowHueStepsByHaloRow) {
    // A single letter: its glow cells two rows above and below carry the
    // rainbow hue of their own halo row.
    const char *rows[1] = {"O"};
    const f64 t = 3.0;
    const f32 I = holo_intensity(3.0f);
    const i32 G = (i32)((I + 0.4f) * 52.0f);
    DrawCanvas C(20, 20, 0x000000);
    C.W->t = t;
    holo_draw_rows(C.W.get(), rows, 1, 1, 8, 8, 1);
    for (i32 r : {-2, -1, 1, 2}) {
        const u32 glow = holo_hsv(0.085f * 3.0f + 0.045f + 0.02f * (f32)r, 0.55f, 1.0f);
        EXPECT_EQ(C.at(8, 8 + r), mixc(0, glow, G)) << r;
    }
    // The left and right neighbours of a one-row set are glow too: a dark
    // outline needs a row above the last two.
    const u32 glow0 = holo_hsv(0.085f * 3.0f + 0.045f, 0.55f, 1.0f);
    EXPECT_EQ(C.at(7, 8), mixc(0, glow0, G));
    EXPECT_EQ(C.at(6, 8), mixc(0, glow0, G));
    EXPECT_EQ(C.at(5, 8), 0u);
    EXPECT_EQ(C.at(7, 7), mixc(0, holo_hsv(0.085f * 3.0f + 0.045f - 0.02f, 0.55f, 1.0f), G));  // diagonal
    EXPECT_EQ(C.at(6, 7), 0u);
}

TEST(ReviewSeasons, ChainFollowsTheSegmentHash) {
    for (u32 seed : {0u, 1234u, 0xFEEDF00Du}) {
        for (i32 seg0 : {-7, 0, 40}) {
            for (i32 st0 = 0; st0 < 4; st0++) {
                DrawCanvas C;
                C.W->seed = seed;
                C.W->seg0 = C.W->seg_c = seg0;
                C.W->seg0_style = C.W->seg_c_style = st0;
                i32 style = st0;
                for (i32 j = seg0 + 1; j <= seg0 + 60; j++) {
                    const u32 H = lowbias32(lowbias32((u32)j + 0x7F4A7C15u) ^ ((seed ^ 0x5EA5u) * 0x9E3779B1u));
                    style = (i32)(((u32)style + 1u + H % 3u) & 3u);
                    ASSERT_EQ(season_style(C.W.get(), j), style) << seed << " " << seg0 << " " << j;
                }
            }
        }
    }
}

}  // namespace
