// The hero's figure (rows, poses, blink, solid form) and the hologram shader.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "draw_fixture.h"

namespace {

using Pts = std::set<std::pair<i32, i32>>;

const char *const FIGURE[12] = {
    "...Y.YY.Y...", "...YYPPYY...", "..HHHHHHHH..", ".DOOOOOOOOL.", ".DOKOOOOKOL.", ".DOKOOOOKOL.",
    "DDOKOOOOKOLL", "DDCOOMMOOCLL", ".DOOOOOOOOL.", "..DDDDDDDD..", "..DD....DD..", "..DD....DD..",
};

struct LegCase { i32 legs; const char *r10, *r11; };
const LegCase LEGS[] = {
    {PL_LEGS_STAND, "..DD....DD..", "..DD....DD.."},  {PL_LEGS_STEP_A, "..DD....DD..", "..DD........"},
    {PL_LEGS_STEP_B, "..DD....DD..", "........DD.."}, {PL_LEGS_SPREAD, "..DD....DD..", ".DD......DD."},
    {PL_LEGS_HIDDEN, "............", "............"}, {7, "..DD....DD..", "..DD....DD.."},
    {-1, "..DD....DD..", "..DD....DD.."},
};

TEST(Figure, RowsForEveryPoseAndBlink) {
    for (const LegCase &c : LEGS) {
        for (i32 blink : {0, 1}) {
            const char *rows[12];
            glim_rows(rows, c.legs, blink);
            for (i32 i = 0; i < 10; i++) {
                std::string want = FIGURE[i];
                if (blink && i >= 4 && i <= 6)
                    for (char &ch : want)
                        if (ch == 'K') ch = 'O';
                EXPECT_EQ(std::string(rows[i]), want) << "legs " << c.legs << " row " << i;
            }
            EXPECT_STREQ(rows[10], c.r10);
            EXPECT_STREQ(rows[11], c.r11);
        }
    }
}

TEST(Figure, SolidLettersAndLegs) {
    for (const LegCase &c : LEGS) {
        DrawCanvas C(40, 40, 0xFFFFFF);
        C.W->cam_dy = 2;
        draw_glim(C.W.get(), 10, 8, c.legs, 0, 1);
        const char *rows[12];
        glim_rows(rows, c.legs, 0);
        for (i32 r = 0; r < 12; r++)
            for (i32 k = 0; k < 12; k++)
                if (rows[r][k] != '.') { EXPECT_EQ(C.at(10 + k, 10 + r), sp_col(rows[r][k], 1)) << r << "," << k; }
        // Rows 10 and 11 carry nothing but the leg cells: no outline there.
        for (i32 r = 10; r < 12; r++)
            for (i32 k = -1; k <= 12; k++)
                if (k < 0 || k >= 12 || rows[r][k] == '.') { EXPECT_EQ(C.at(10 + k, 10 + r), 0xFFFFFFu) << c.legs; }
    }
}

TEST(Figure, SolidOutline) {
    DrawCanvas C(40, 40, 0xFFFFFF);
    draw_glim(C.W.get(), 10, 10, PL_LEGS_STAND, 0, 1);
    const u32 dark = mixc(0xFFFFFF, PL_INK, 95);
    EXPECT_EQ(C.at(10, 3 + 10), dark);   // left of the body on row 3
    EXPECT_EQ(C.at(21, 3 + 10), dark);   // right of the body
    EXPECT_EQ(C.at(10 + 4, 10), dark);   // the gap in the crown, row 0 column 4
    EXPECT_EQ(C.at(10 + 2, 10), dark);   // left of the crown's first point
    EXPECT_EQ(C.at(9, 16), 0xFFFFFFu);   // outside the box beside row 6: never outlined
    EXPECT_EQ(C.at(22, 17), 0xFFFFFFu);
    EXPECT_EQ(C.at(10, 9), 0xFFFFFFu);   // above the box
    EXPECT_EQ(C.at(10, 19), 0xFFFFFFu);  // row 9 column 0: no opaque neighbour
    EXPECT_EQ(C.at(11, 19), dark);       // row 9 column 1: below the D of row 8
    EXPECT_EQ(C.at(10 + 4, 10 + 10), 0xFFFFFFu);  // between the legs on row 10
    // Exactly the cells the rule names are darkened.
    size_t n = 0;
    for (auto p : C.not_equal(0xFFFFFF)) n += C.at(p.first, p.second) == dark;
    const char *rows[12];
    glim_rows(rows, PL_LEGS_STAND, 0);
    auto on = [&](i32 r, i32 c) { return r >= 0 && r < 12 && c >= 0 && c < 12 && rows[r][c] != '.'; };
    size_t want = 0;
    for (i32 r = 0; r < 10; r++)
        for (i32 c = 0; c < 12; c++)
            want += !on(r, c) && (on(r, c - 1) || on(r, c + 1) || on(r - 1, c) || on(r + 1, c));
    EXPECT_EQ(n, want);
}

TEST(Figure, SolidBlinkShutsTheEyes) {
    DrawCanvas C(40, 40, 0xFFFFFF);
    draw_glim(C.W.get(), 10, 10, PL_LEGS_STAND, 1, 1);
    for (u32 p : C.buf) EXPECT_NE(p, PL_INK);
    C.fill(0xFFFFFF);
    draw_glim(C.W.get(), 10, 10, PL_LEGS_STAND, 0, 1);
    size_t eyes = 0;
    for (u32 p : C.buf) eyes += p == PL_INK;
    EXPECT_EQ(eyes, 6u);
}

TEST(Figure, HiddenLegsDrawTenRows) {
    DrawCanvas A(40, 40), B(40, 40);
    A.W->t = B.W->t = 3.0;
    draw_glim(A.W.get(), 10, 10, PL_LEGS_HIDDEN, 0, 0);
    draw_glim(B.W.get(), 10, 10, PL_LEGS_HIDDEN, 0, 0);
    EXPECT_EQ(A.buf, B.buf);
    // No letter on rows 10 and 11: the only light there is the halo's glow,
    // and the halo of the seated figure is the same wherever the legs hide.
    for (i32 x = 0; x < 40; x++) {
        EXPECT_EQ(A.at(x, 22), 0u);  // two rows below the last body row: out of the halo's reach
    }
}

// ---- hologram ---------------------------------------------------------------

struct HsvCase { f32 h, s, v; u32 want; };

TEST(Hologram, HsvConversion) {
    const HsvCase cases[] = {
        {0.0f, 1.0f, 1.0f, 0xFF0000},      {1.0f / 3.0f, 1.0f, 1.0f, 0x00FF00},
        {2.0f / 3.0f, 1.0f, 1.0f, 0x0000FF}, {0.5f, 1.0f, 1.0f, 0x00FFFF},
        {0.25f, 1.0f, 1.0f, 0x80FF00},     {1.25f, 1.0f, 1.0f, 0x80FF00},
        {-0.75f, 1.0f, 1.0f, 0x80FF00},    {0.0f, 0.0f, 0.5f, 0x808080},
        {0.75f, 0.5f, 1.0f, 0xBF80FF},     {0.9f, 1.0f, 1.0f, 0xFF0099},
        {-1e-9f, 1.0f, 1.0f, 0xFF0000},    {5.0f / 6.0f + 0.01f, 1.0f, 0.0f, 0x000000},
    };
    for (const HsvCase &c : cases) EXPECT_EQ(holo_hsv(c.h, c.s, c.v), c.want) << c.h << " " << c.s << " " << c.v;
}

TEST(Hologram, Pulses) {
    const f32 flick = [](f32 t) { return 0.94f + 0.06f * std::sin(11.0f * t); }(12.0f);
    // fmod(t + 4, 14) = 2: pulse A fully on, factor 0.40; pulse B off (b = 0.74).
    EXPECT_NEAR(holo_intensity(12.0f), flick * 0.40f, 1e-5f);
    // a = 0.5: pulse A off.
    EXPECT_NEAR(holo_intensity(3.0f), (0.94f + 0.06f * std::sin(33.0f)) * 0.86f, 1e-5f);
    // b = 0.06 (t = 21.86): pulse B fully on, pulse A off (a = 0.85).
    EXPECT_NEAR(holo_intensity(21.86f), (0.94f + 0.06f * std::sin(11.0f * 21.86f)) * 0.64f, 1e-4f);
    // Ramps: half way up pulse A (a = 0.035) the smoothstep is 0.5.
    const f32 t = 0.035f * 14.0f - 4.0f + 14.0f;
    EXPECT_NEAR(holo_intensity(t), (0.94f + 0.06f * std::sin(11.0f * t)) * (0.86f - 0.23f), 1e-4f);
}

// Lit pixels of a hologram draw on a black canvas.
Pts holo_lit(f64 t, const char *const *rows, i32 n, i32 width, i32 halo, i32 cam_dy = 0) {
    DrawCanvas C(40, 40);
    C.W->t = t;
    C.W->cam_dy = cam_dy;
    holo_draw_rows(C.W.get(), rows, n, width, 10, 10, halo);
    return C.not_equal(0);
}

Pts cells_of(const char *const *rows, i32 n, i32 x, i32 y) {
    Pts s;
    for (i32 r = 0; r < n; r++)
        for (i32 k = 0; rows[r][k]; k++)
            if (rows[r][k] != '.') s.insert({x + k, y + r});
    return s;
}

TEST(Hologram, NoGlitchOutsideTheWindow) {
    const char *rows[12];
    glim_rows(rows, PL_LEGS_STAND, 0);
    for (f64 t : {0.5, 0.2, 7.3 + 0.3, 100.0, 7.3 * 40 + 1.0}) {
        ASSERT_GE(std::fmod((f32)t, 7.3f), 0.17f);
        // With the halo off nothing outside the letter cells changes.
        EXPECT_EQ(holo_lit(t, rows, 12, 12, 0), cells_of(rows, 12, 10, 10)) << t;
    }
}

TEST(Hologram, GlitchShiftsAboutAQuarterOfTheRows) {
    const char *rows[12];
    glim_rows(rows, PL_LEGS_STAND, 0);
    i32 shifted = 0, total = 0;
    for (i32 n = 0; n < 40; n++) {
        const f64 t = 7.3 * (n + 1) + 0.01 + 0.003 * n;
        ASSERT_LT(std::fmod((f32)t, 7.3f), 0.17f);
        DrawCanvas C(40, 40);
        C.W->t = t;
        holo_draw_rows(C.W.get(), rows, 12, 12, 10, 10, 0);
        for (i32 r = 0; r < 12; r++) {
            // Each row is its letters shifted by -1, 0 or +1 (plus fringes).
            Pts lit;
            for (i32 x = 0; x < 40; x++)
                if (C.at(x, 10 + r)) lit.insert({x, 10 + r});
            const char *one[1] = {rows[r]};
            Pts base = cells_of(one, 1, 10, 10 + r);
            bool match = false;
            for (i32 s : {0, -1, 1}) {
                Pts want, fringe;
                for (auto p : base) want.insert({p.first + s, p.second});
                if (s != 0)
                    for (auto p : base) fringe.insert({p.first + s - 1, p.second}), fringe.insert({p.first + s + 1, p.second});
                Pts u = want;
                u.insert(fringe.begin(), fringe.end());
                if ((s == 0 && lit == want) || (s != 0 && lit == u)) {
                    match = true;
                    shifted += s != 0;
                }
            }
            EXPECT_TRUE(match) << "t " << t << " row " << r;
            total++;
        }
    }
    EXPECT_GT(shifted, total / 10);
    EXPECT_LT(shifted, total * 4 / 10);
}

TEST(Hologram, ScanLinesFollowTheScreenRow) {
    const char *one[2] = {"O", "O"};
    for (i32 dy : {0, 1}) {
        DrawCanvas C(20, 20);
        C.W->t = 2.5;
        C.W->cam_dy = dy;
        holo_draw_rows(C.W.get(), one, 2, 1, 5, 4, 0);
        // Rows 4 and 5 land on screen rows 4 + dy and 5 + dy.
        const i32 even = dy == 0 ? 4 : 6, odd = 5;
        const u32 pe = C.at(5, even), po = C.at(5, odd);
        const f32 I = holo_intensity(2.5f);
        const i32 ae = (i32)(255.0f * std::min(1.0f, 0.82f * I)), ao = (i32)(255.0f * std::min(1.0f, I));
        // Same letter, nearly the same hue: the even row is 82% as strong.
        EXPECT_NEAR((f32)luma(pe) / (f32)luma(po), (f32)ae / (f32)ao, 0.03f) << dy;
        EXPECT_LT(luma(pe), luma(po));
    }
}

TEST(Hologram, SaturatedAlphaLeavesAFraction) {
    // At t = 3 the intensity is 0.86, so the eyes' 0.86 + 0.15 saturates at
    // alpha 255 on an odd row; the blend still leaves 1/256 of a darker
    // background: the pixel stops one short of the ink on each channel.
    const char *eye[1] = {"K"};
    DrawCanvas C(20, 20, 0x000000);
    C.W->t = 3.0;
    holo_draw_rows(C.W.get(), eye, 1, 1, 5, 5, 0);  // row 5: odd
    EXPECT_EQ(C.at(5, 5), 0x1C0F1Fu);
}

TEST(Hologram, HaloDarkOutlineAndGlow) {
    const char *rows[12];
    glim_rows(rows, PL_LEGS_STAND, 0);
    DrawCanvas C(40, 40, 0xFFFFFF);
    C.W->t = 0.5;
    holo_draw_rows(C.W.get(), rows, 12, 12, 10, 10, 1);
    const f32 I = holo_intensity(0.5f);
    const i32 D = (i32)((I + 0.35f) * 120.0f);
    EXPECT_EQ(C.at(10, 13), mixc(0xFFFFFF, 0x2A1A5A, D));  // left of row 3: the dark outline
    // Beside the legs (row 10, near but r >= n - 2): glow instead of dark.
    const i32 G = (i32)((I + 0.4f) * 52.0f);
    EXPECT_EQ(C.at(11, 20), mixc(0xFFFFFF, holo_hsv(0.085f * 0.5f + 0.045f + 0.02f * 10.0f, 0.55f, 1.0f), G));
    // Two cells out is the glow's reach; three cells out nothing.
    EXPECT_NE(C.at(10 - 2 + 0, 10 + 6), 0xFFFFFFu);
    EXPECT_EQ(C.at(10 - 3, 10 + 6), 0xFFFFFFu);
    EXPECT_EQ(C.at(10, 10 - 3), 0xFFFFFFu);
}

TEST(Hologram, SameTimeSamePixels) {
    const char *rows[12];
    glim_rows(rows, PL_LEGS_SPREAD, 1);
    for (f64 t : {0.0, 1.7, 7.3 * 3 + 0.05, 123456.789, 5.0e8, 2.0e9 + 0.02}) {
        DrawCanvas A(40, 40, 0x203040), B(40, 40, 0x203040);
        A.W->t = B.W->t = t;
        holo_draw_rows(A.W.get(), rows, 12, 12, 14, 12, 1);
        holo_draw_rows(B.W.get(), rows, 12, 12, 14, 12, 1);
        EXPECT_EQ(A.buf, B.buf) << t;
    }
}

TEST(Hologram, WindowFacesStayInsideTheirCells) {
    for (f64 t : {0.4, 2.0}) {
        EXPECT_EQ(holo_lit(t, holo_window::F, 4, 7, 0), cells_of(holo_window::F, 4, 10, 10));
        EXPECT_EQ(holo_lit(t, holo_window::FB, 4, 7, 0), cells_of(holo_window::FB, 4, 10, 10));
        EXPECT_EQ(holo_lit(t, holo_face::F, 5, 8, 0), cells_of(holo_face::F, 5, 10, 10));
    }
}

TEST(Hologram, ClipsOnASmallCanvas) {
    DrawCanvas C(60, 44);
    C.W->t = 7.3 * 2 + 0.1;
    for (i32 x : {-8, 52, 55}) draw_glim(C.W.get(), x, 38, PL_LEGS_SPREAD, 0, 0);
    draw_glim(C.W.get(), -3, -6, PL_LEGS_STAND, 0, 1);
    EXPECT_FALSE(C.not_equal(0).empty());
}

// A figure cut by a canvas edge looks, on the part left, exactly like the
// same window of the figure drawn whole on a larger canvas: rows and halo
// alike, whether a halo row lies wholly on the canvas (mixed along its row)
// or crosses an edge (mixed cell by cell), with glitch shifts and cam_dy.
TEST(Hologram, CutByTheCanvasEdgeMatchesTheWholeDrawing) {
    auto bg = [](i32 X, i32 Y) { return ((u32)(X * 37 + Y * 11) * 2654435761u) >> 8; };
    const char *rows[12];
    glim_rows(rows, PL_LEGS_SPREAD, 0);
    // Glitch windows hit at 7.3 k + 0.05; the others are plain; one is long run.
    const f64 times[] = {1.25, 7.3 * 3 + 0.05, 7.3 * 11 + 0.1, 11.23, 123456.789};
    struct Win { i32 w, h; };
    const Win wins[] = {{13, 11}, {5, 3}, {1, 1}, {16, 16}, {17, 9}};
    constexpr i32 BIG = 64, FX = 26, FY = 26;  // the whole figure's place on the big canvas
    for (f64 t : times) {
        for (i32 cam_dy : {0, 1, -3}) {
            DrawCanvas B(BIG, BIG);
            for (i32 Y = 0; Y < BIG; Y++)
                for (i32 X = 0; X < BIG; X++) B.buf[(size_t)Y * BIG + X] = bg(X, Y);
            B.W->t = t;
            B.W->cam_dy = cam_dy;
            holo_draw_rows(B.W.get(), rows, 12, 12, FX, FY, 1);
            for (const Win &wn : wins) {
                // Window origins from wholly left/above the figure's halo to
                // wholly right/below it, every column and every other row
                // (the scan lines follow the screen row's parity).
                for (i32 oy = (FY + cam_dy - 4 - wn.h) & ~1; oy <= FY + cam_dy + 16; oy += 2) {
                    for (i32 ox = FX - 4 - wn.w; ox <= FX + 16; ox++) {
                        DrawCanvas C(wn.w, wn.h);
                        for (i32 Y = 0; Y < wn.h; Y++)
                            for (i32 X = 0; X < wn.w; X++) C.buf[(size_t)Y * wn.w + X] = bg(X + ox, Y + oy);
                        C.W->t = t;
                        C.W->cam_dy = cam_dy;
                        holo_draw_rows(C.W.get(), rows, 12, 12, FX - ox, FY - oy, 1);
                        for (i32 Y = 0; Y < wn.h; Y++)
                            for (i32 X = 0; X < wn.w; X++)
                                ASSERT_EQ(C.at(X, Y), B.at(X + ox, Y + oy))
                                    << "t " << t << " cam_dy " << cam_dy << " window " << wn.w << "x" << wn.h
                                    << " at " << ox << "," << oy << " pixel " << X << "," << Y;
                    }
                }
            }
        }
    }
}

// The width handed in is a bound, not a size: rows end at their own end,
// so one figure drawn with any width at least its own gives the same
// pixels, whichever way it is taken (a small figure's cells all converted
// at once, a wide one's by chunks of a row, the halo from row words or
// asked cell by cell).
TEST(Hologram, WidthBoundDoesNotChangeThePicture) {
    const char *rows[12];
    glim_rows(rows, PL_LEGS_STEP_A, 1);
    const f64 times[] = {0.5, 7.3 * 4 + 0.02, 7.3 * 9 + 0.12, 3.0e7 + 0.25, -2.5};
    for (f64 t : times) {
        for (i32 halo : {0, 1}) {
            u32 first = 0;
            for (i32 width : {12, 15, 16, 17, 56, 57, 64, 200}) {
                DrawCanvas C(40, 30, 0x102030);
                C.W->t = t;
                C.W->cam_dy = 1;
                holo_draw_rows(C.W.get(), rows, 12, width, 9, 7, halo);
                // And the same again cut by the left and bottom edges.
                holo_draw_rows(C.W.get(), rows, 12, width, -5, 22, halo);
                if (width == 12) first = C.hash();
                else EXPECT_EQ(C.hash(), first) << "t " << t << " halo " << halo << " width " << width;
            }
        }
    }
}

// The letter colours and the row glitch worked out from their rules one
// cell at a time.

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

TEST(Hologram, EveryLetterTakesItsHueSaturationValueAndIntensity) {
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

TEST(Hologram, GlitchShiftFollowsTheRowHash) {
    // One letter per row: an unshifted row lights one pixel, a shifted row
    // three (cyan fringe, letter, magenta fringe) centred one column over.
    const char *rows[12];
    for (const char *&r : rows) r = "..O..";
    // The pattern index comes from the single-precision time: at the last
    // time, 24 t in double precision is just under 15593 while the float
    // time gives 15593 (the two patterns shift different rows).
    std::vector<f64> times;
    for (i32 n = 1; n <= 30; n++) times.push_back(7.3 * n + 0.07);
    times.push_back(649.7083281863480);
    ASSERT_NE((u32)std::trunc(24.0 * times.back()), (u32)std::trunc(24.0f * (f32)times.back()));
    i32 shifted = 0;
    for (const f64 t : times) {
        ASSERT_LT(std::fmod((f32)t, 7.3f), 0.17f);
        const u32 k24 = (u32)std::trunc(24.0f * (f32)t);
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

TEST(Hologram, GlowHueStepsByHaloRow) {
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

// The hero's hologram comes from its pose's table and works out only the
// rows on the canvas; it must give exactly the pixels of the rows drawn by
// holo_draw_rows with the halo: every pose and blink, in and out of the
// glitch window, huge and negative clocks, cam_dy, tiny and odd canvases,
// and the figure cut by every edge or wholly off the canvas (then nothing
// changes).
TEST(Hologram, HeroFigureMatchesItsRowsDrawnDirectly) {
    auto bg = [](i32 X, i32 Y) { return ((u32)(X * 37 + Y * 11) * 2654435761u) >> 8; };
    const f64 times[] = {1.25, 7.3 * 3 + 0.05, 7.3 * 11 + 0.1, 7.3 * 8 + 0.16, 11.23, 123456.789, 3.0e9 + 0.5,
                         -2.5, 2.0e11 + 0.75};
    struct Size { i32 w, h; };
    const Size sizes[] = {{1, 1}, {3, 2}, {7, 5}, {17, 13}, {33, 21}};
    i32 compared = 0;
    for (i32 legs = -1; legs <= PL_LEGS_HIDDEN + 1; legs++) {
        for (i32 blink : {0, 1, 5}) {
            const char *rows[12];
            glim_rows(rows, legs, blink);
            for (f64 t : times) {
                for (const Size &sz : sizes) {
                    for (i32 cam_dy : {0, 3, -2}) {
                        for (i32 y = -17; y <= sz.h + 3; y += (legs + blink + 7) % 3 + 1) {
                            for (i32 x = -16; x <= sz.w + 3; x += 3) {
                                DrawCanvas A(sz.w, sz.h), B(sz.w, sz.h);
                                for (i32 Y = 0; Y < sz.h; Y++)
                                    for (i32 X = 0; X < sz.w; X++)
                                        A.buf[(size_t)Y * sz.w + X] = B.buf[(size_t)Y * sz.w + X] = bg(X, Y);
                                A.W->t = B.W->t = t;
                                A.W->cam_dy = B.W->cam_dy = cam_dy;
                                draw_glim(A.W.get(), x, y, legs, blink, 0);
                                holo_draw_rows(B.W.get(), rows, 12, 12, x, y, 1);
                                ASSERT_EQ(A.buf, B.buf) << "legs " << legs << " blink " << blink << " t " << t
                                                        << " size " << sz.w << "x" << sz.h << " cam_dy " << cam_dy
                                                        << " at " << x << "," << y;
                                compared++;
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 10000);
    // Far off the canvas, at the ends of the coordinate range.
    for (i32 x : {-2000000000, 2000000000, 5})
        for (i32 y : {-2000000000, 2000000000, 5}) {
            DrawCanvas A(30, 30, 0x123456), B(30, 30, 0x123456);
            A.W->t = B.W->t = 7.3 * 2 + 0.1;
            const char *rows[12];
            glim_rows(rows, PL_LEGS_SPREAD, 0);
            draw_glim(A.W.get(), x, y, PL_LEGS_SPREAD, 0, 0);
            holo_draw_rows(B.W.get(), rows, 12, 12, x, y, 1);
            EXPECT_EQ(A.buf, B.buf) << x << "," << y;
        }
}

// Golden frames: fixed times on a fixed background. A change here means
// the figure's look changed.
TEST(Hologram, GoldenFrames) {
    struct Gold { f64 t; i32 legs, blink, solid; u32 hash; };
    const Gold golds[] = {
        {1.25, PL_LEGS_STAND, 0, 0, 3200913347u},
        {7.3 * 5 + 0.08, PL_LEGS_STEP_A, 1, 0, 2706293745u},
        {0.0, PL_LEGS_SPREAD, 0, 1, 3181012877u},
    };
    for (const Gold &g : golds) {
        DrawCanvas C(24, 24, 0x203040);
        C.W->t = g.t;
        C.W->cam_dy = 1;
        draw_glim(C.W.get(), 6, 5, g.legs, g.blink, g.solid);
        EXPECT_EQ(C.hash(), g.hash) << g.t;
    }
}

}  // namespace
