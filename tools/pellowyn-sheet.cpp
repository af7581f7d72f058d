// pellowyn-sheet: writes one contact sheet of the drawing kit as a PNG.
//
//   pellowyn-sheet [out.png] [scale] [x y w h]
//   pellowyn-sheet --page trims [out.png] [scale]
//
// The optional box writes only that part of the sheet, for a closer look.
// --page trims writes the holiday trims instead, each around a 40 x 20 board.
//
//   pellowyn-sheet --page late-holidays [out.png] [scale]
//
// writes the page of Christmas, Thanksgiving and Halloween props instead,
// and --page monuments the ten monuments (facing right then left, at t = 0
// and 0.5, each with its name board).
//
//   pellowyn-sheet --page rides [out.png] [scale]
//
// writes every road vehicle and boat with the hero aboard, by day and night.
//
// Rows from the top: the solid hero in every pose; the hologram at a few
// moments and in every pose; the window faces; sprites plain, mirrored,
// outlined and turned in eight steps; both fonts; discs and ellipses; the
// nine theme palettes; the four seasons on a day stretch and the holiday
// skies.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sheet_canvas.h"
#include "backdrop/bg_internal.h"
#include "core/pl_draw.h"
#include "holidays/pl_hol.h"
#include "tool_args.h"
#include "sheet_late_holidays.h"
#include "sheet_rides.h"

namespace {

constexpr i32 SW = 400, SH = 420;

PL_SPRITE(SH_BUG, "..KK..", ".KRRK.", "KRWRRK", "KRRRRK", ".K..K.", "K....K");
PL_SPRITE(SH_ARROW, "...Y...", "..YYY..", ".YYYYY.", "...Y...", "...Y...", "...Y...", "...R...");
PL_SPRITE(SH_STEP, "WWWWB", "WWB", "W");

void label(pl_world *W, i32 x, i32 y, const char *s) { text35(W, x, y, s, 1, 0xE0E0E0); }

// A checkered backdrop, so blends and outlines show.
void backdrop(pl_world *W, i32 x, i32 y, i32 w, i32 h, u32 a, u32 b) {
    for (i32 j = 0; j < h; j++)
        for (i32 i = 0; i < w; i++) pset(W, x + i, y + j, ((i >> 2) + (j >> 2)) & 1 ? a : b);
}

// Sets the palette as the world has it at fraction f of theme stretch p.
void palette_at(pl_world *W, i32 p, f64 f, i32 style, i32 holiday) {
    W->pal_off = 0.0;
    W->hero_x = (p + f) * 1800.0;
    W->seg0 = 0;
    W->seg0_style = style;
    W->seg_c = 0;
    W->seg_c_style = style;
    W->seg_off = -W->hero_x + 100.0;
    W->holiday = holiday;
    update_palette(W);
}

// A column of the palette's colour words with a small sky and sky body.
void palette_column(pl_world *W, i32 x, i32 y) {
    const i32 gy = W->ground_y;
    // Sky gradient over 28 rows, as the sky band would take it.
    for (i32 r = 0; r < 28; r++) R(W, x, y + r, 18, 1, sky_at_alt(W, (f32)gy * (1.0f - (f32)r / 28.0f)));
    if (W->body_y < 1.0f) {
        i32 by = y + (i32)(W->body_y * 28.0f);
        if (W->body_kind == PL_BODY_SUN)
            shaded_ball(W, x + 9, by, 3, 0xFFFFFF, W->body_col, mulc(W->body_col, 0.8f), 0, 0);
        else
            shaded_ball(W, x + 9, by, 3, 0xFFFFFF, W->body_col, mulc(W->body_col, 0.6f), 0, 0);
    }
    const i32 words[] = {PW_CLOUD, PW_CLOUD_LOW, PW_BG0, PW_BG1, PW_BG2, PW_GRASS_HI, PW_GRASS0, PW_GRASS1,
                         PW_GRASS2, PW_DIRT0, PW_DIRT1, PW_DIRT2, PW_LEAF0, PW_LEAF1, PW_TRUNK, PW_ACC0,
                         PW_ACC1, PW_WATER0, PW_WATER1, PW_SNOW};
    i32 yy = y + 29;
    for (size_t k = 0; k < sizeof words / sizeof words[0]; k += 2) {
        R(W, x, yy, 9, 3, W->pal[words[k]]);
        R(W, x + 9, yy, 9, 3, W->pal[words[k + 1]]);
        yy += 3;
    }
    // Star level and snow cover as bars.
    R(W, x, yy + 1, (i32)(18.0f * pal_stars(W) + 0.5f), 1, 0xFFFFFF);
    R(W, x, yy + 3, (i32)(18.0f * pal_snow_k(W) + 0.5f), 1, 0x9FE8FF);
}

// The trims of holidays 1 to 9, each around a 40 x 20 board, at a moment
// when the New Year sparks are lit.
int page_trims(const char *out, int scale) {
    constexpr i32 PW = 330, PH = 240;
    sheet_canvas C(PW, PH, 0x181820u);
    pl_world *W = C.W;
    std::vector<u32> &px = C.px;
    W->t = 0.3;
    const char *names[9] = {"XMAS EVE", "XMAS", "VALENTINE", "THANKSGIVING", "LUNAR NEW YEAR",
                            "VETERANS", "NEW YEAR", "HALLOWEEN", "NEW YEARS EVE"};
    for (i32 hol = 1; hol <= 9; hol++) {
        const i32 cx = 10 + ((hol - 1) % 3) * 110, cy = 6 + ((hol - 1) / 3) * 78;
        label(W, cx, cy, names[hol - 1]);
        backdrop(W, cx, cy + 8, 100, 64, 0x3A4A6A, 0x34445E);
        const i32 bx = cx + 30, by = cy + 24;
        R(W, bx, by, 40, 20, 0xF4F1E0);
        R(W, bx + 2, by + 2, 36, 16, 0x2A3166);
        W->holiday = hol;
        hol_decorate_sign(W, bx, by, 40, 20);
    }
    return sheet_write(out, px.data(), PW, PH, scale);
}

// The monuments page: ten rows, four cells each (facing +1 at t = 0 and
// 0.5, facing -1 at t = 0 and 0.5), on a day sky over a strip of ground,
// the clock at 10:10 for the clock tower's hands.
int monuments_page(const char *out, int scale) {
    constexpr i32 CW = 250, CH = 128, PW = 4 * CW, PH = 10 * CH;
    sheet_canvas C(PW, PH, 0x181820u);
    pl_world *W = C.W;
    std::vector<u32> &px = C.px;
    W->hour = 10;
    W->min = 10;
    for (i32 type = 0; type < 10; type++)
        for (i32 cell = 0; cell < 4; cell++) {
            const i32 x0 = cell * CW, y0 = type * CH, g = y0 + CH - 14;
            backdrop(W, x0 + 1, y0 + 1, CW - 2, g - y0 - 1, 0x9CC6E8, 0xA8D0EE);
            R(W, x0 + 1, g, CW - 2, y0 + CH - 1 - g, 0x6A8A3A);
            W->t = (cell & 1) ? 0.5 : 0.0;
            lm_draw(W, type, x0 + CW / 2, g + 3, cell < 2 ? 1 : -1);
            lm_plaque(W, type, x0 + CW / 2 + 4, g + 8);
            label(W, x0 + 3, y0 + 3, cell < 2 ? "R" : "L");
            label(W, x0 + 11, y0 + 3, (cell & 1) ? "5" : "0");
        }
    return sheet_write(out, px.data(), PW, PH, scale);
}

}  // namespace

int main(int argc, char **argv) {
    // Extra pages, each drawn by its own function.
    struct page_def {
        const char *name;
        int (*draw)(const char *out, int scale);
        const char *what;
    };
    static const page_def PAGES[] = {
        {"trims", page_trims, "the holiday trims of holidays 1..9, each around a 40 x 20 board"},
        {"late-holidays", sheet_late::page, "every Christmas, Thanksgiving and Halloween prop and scene, both facings"},
        {"monuments", monuments_page, "the ten monuments, facing right then left, at t = 0 and 0.5, with name boards"},
        {"rides", sheet_rides::page, "the eleven road vehicles and six boats with the hero aboard, by day and at night"},
    };
    // An argument that starts with '-' is an option unless it is a negative
    // number (which the range checks below refuse with their own words).
    // The sheet knows --help anywhere and --page NAME first; any other
    // option is refused before anything is drawn or written, so it never
    // becomes the name of the output file.
    auto is_option = [](const char *a) { return a[0] == '-' && !(a[1] >= '0' && a[1] <= '9'); };
    bool help = false;
    for (int i = 1; i < argc; i++) help |= !std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h");
    const bool paged = argc > 1 && !std::strcmp(argv[1], "--page");
    for (int i = paged ? 3 : 1; i < argc && !help; i++) {
        if (!is_option(argv[i])) continue;
        if (!std::strcmp(argv[i], "--page"))
            std::fprintf(stderr, "pellowyn-sheet: --page comes first (see --help)\n");
        else
            std::fprintf(stderr, "pellowyn-sheet: unknown option: %s (see --help)\n", argv[i]);
        return 2;
    }
    if (help) {
        std::printf("usage: pellowyn-sheet [out.png] [scale 1..64] [x y w h]\n"
                    "       pellowyn-sheet --page NAME [out.png] [scale 1..64]\n"
                    "each pixel a scale x scale block, the picture at most 65535 pixels a side\n");
        for (const page_def &pg : PAGES) std::printf("--page %s: %s\n", pg.name, pg.what);
        return 0;
    }
    if (paged) {
        const page_def *pg = nullptr;
        for (const page_def &d : PAGES)
            if (argc > 2 && !std::strcmp(argv[2], d.name)) pg = &d;
        if (!pg) {
            if (argc > 2)
                std::fprintf(stderr, "pellowyn-sheet: unknown page: %s; --page takes one of:", argv[2]);
            else
                std::fprintf(stderr, "pellowyn-sheet: --page takes one of:");
            for (const page_def &d : PAGES) std::fprintf(stderr, " %s", d.name);
            std::fprintf(stderr, "\n");
            return 2;
        }
        char *end = nullptr;
        const long pscale = argc > 4 ? std::strtol(argv[4], &end, 10) : 3;
        if (argc > 5) {
            std::fprintf(stderr, "pellowyn-sheet: an argument too many: %s (--page %s takes [out.png] [scale 1..64])\n",
                         argv[5], pg->name);
            return 2;
        }
        if ((argc > 4 && (end == argv[4] || *end != '\0')) || pscale < 1 || pscale > 64) {
            std::fprintf(stderr, "pellowyn-sheet: the scale must be a whole number 1..64: %s (see --help)\n", argv[4]);
            return 2;
        }
        std::string def = std::string("pellowyn-") + pg->name + ".png";
        return pg->draw(argc > 3 ? argv[3] : def.c_str(), (int)pscale);
    }
    const char *out = argc > 1 ? argv[1] : "pellowyn-sheet.png";
    long long scale = 3;
    if (argc > 2 && !arg_int(argv[2], 1, 64, &scale)) {
        std::fprintf(stderr, "pellowyn-sheet: the scale must be a whole number 1..64: %s (see --help)\n", argv[2]);
        return 2;
    }
    if (argc > 7) {
        std::fprintf(stderr, "pellowyn-sheet: an argument too many: %s (give [out.png] [scale] [x y w h])\n", argv[7]);
        return 2;
    }
    if (argc > 3 && argc < 7) {
        std::fprintf(stderr, "pellowyn-sheet: the box takes four whole numbers x y w h:");
        for (int i = 3; i < argc; i++) std::fprintf(stderr, " %s", argv[i]);
        std::fprintf(stderr, " (see --help)\n");
        return 2;
    }
    sheet_canvas C(SW, SH, 0x181820u);
    pl_world *W = C.W;
    std::vector<u32> &px = C.px;
    W->seed = 20261216u;

    // 1. Solid figure: the five poses, then standing with the eyes shut.
    i32 y = 4;
    label(W, 4, y, "SOLID");
    backdrop(W, 4, y + 7, 6 * 16 + 4, 18, 0xC8D8E8, 0xB8C8D8);
    for (i32 legs = 0; legs < 5; legs++) draw_glim(W, 8 + legs * 16, y + 10, legs, 0, 1);
    draw_glim(W, 8 + 5 * 16, y + 10, PL_LEGS_STAND, 1, 1);

    // 2. Hologram at a few moments: ordinary, pulse A, glitch, pulse B, late clock.
    label(W, 112, y, "HOLOGRAM");
    backdrop(W, 112, y + 7, 5 * 18 + 4, 20, 0x203048, 0x283858);
    const f64 times[] = {0.5, 12.0, 7.3 * 3 + 0.06, 21.86, 4.0e8 + 0.3};
    for (i32 k = 0; k < 5; k++) {
        W->t = times[k];
        draw_glim(W, 117 + k * 18, y + 11, PL_LEGS_STAND, 0, 0);
    }
    // Every pose as a hologram, blink last.
    label(W, 212, y, "POSES");
    backdrop(W, 212, y + 7, 6 * 16 + 4, 20, 0x203048, 0x283858);
    W->t = 1.0;
    for (i32 legs = 0; legs < 5; legs++) draw_glim(W, 216 + legs * 16, y + 11, legs, 0, 0);
    draw_glim(W, 216 + 5 * 16, y + 11, PL_LEGS_STAND, 1, 0);

    // 3. Window faces, plain and glitching.
    y = 36;
    label(W, 4, y, "FACES");
    backdrop(W, 4, y + 7, 70, 12, 0x203048, 0x283858);
    W->t = 1.0;
    holo_draw_rows(W, holo_window::F, 4, 7, 8, y + 10, 0);
    holo_draw_rows(W, holo_window::FB, 4, 7, 20, y + 10, 0);
    holo_draw_rows(W, holo_face::F, 5, 8, 32, y + 10, 0);
    W->t = 7.3 * 2 + 0.05;
    holo_draw_rows(W, holo_window::F, 4, 7, 46, y + 10, 0);
    holo_draw_rows(W, holo_face::F, 5, 8, 60, y + 10, 0);

    // 4. Sprites: plain, mirrored, outlined, opened by columns, turned.
    label(W, 84, y, "SPRITES");
    backdrop(W, 84, y + 7, 300, 24, 0x9AB0C8, 0x8AA0B8);
    blit(W, &SH_BUG, 88, y + 10, 0);
    blit(W, &SH_STEP, 98, y + 10, 0);
    blit(W, &SH_STEP, 106, y + 10, 1);
    blit_outlined(W, &SH_BUG, 116, y + 10, 0, 80);
    blit_outlined(W, &SH_STEP, 126, y + 10, 1, 255);
    blit_cols(W, &SH_ARROW, 136, y + 10, 0, 3);
    for (i32 dir = 0; dir < 8; dir++) {
        blit_rot(W, &SH_ARROW, 0, 0, 7, 7, 3.5f, 3.5f, 160 + dir * 14, y + 18, dir);
        pset(W, 160 + dir * 14, y + 18 + 8, 0xFF00FF);
    }

    // 5. Fonts.
    y = 72;
    label(W, 4, y, "FONTS");
    text35(W, 4, y + 8, "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789", 1, 0xFFFFFF);
    text35(W, 4, y + 16, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 2, 0xFFD23F);
    text35(W, 4, y + 28, "0123456789 abc", 2, 0x7DF9FF);
    text57(W, 4, y + 40, "0123456789FC-", 1, 0xFFFFFF);
    text57(W, 90, y + 40, "0123456789FC-", 2, 0xFF8FB8);
    text57(W, 260, y + 40, "12.34", 2, 0x9FE8FF);
    const i32 wd = text57(nullptr, 0, 0, "12.34", 2, 0, 0);
    R(W, 260, y + 56, wd, 1, 0x9FE8FF);  // measured width under the text

    // 6. Discs and ellipses.
    y = 132;
    label(W, 4, y, "SHAPES");
    backdrop(W, 4, y + 7, 390, 40, 0x30304A, 0x38385A);
    for (i32 r = 0; r <= 8; r++)
        shaded_ball(W, 10 + r * 4 + r * r, y + 20, r, 0xFFF3C8, 0xD9B96A, 0x6B5424, 0xC8A456, r >= 5 ? 3 : 0);
    for (i32 k = 0; k < 6; k++)
        ell_fill(W, 150 + k * 22, y + 20, lerpc(0x4FA6F5, 0xFF6A3A, (f32)k / 5.0f), PL_NO_CUT, 9.0f, 3.5f,
                 (f32)k * 0.314159f);
    ell_fill(W, 290, y + 20, 0x7DDB5C, y + 22, 10.0f, 10.0f, 0.0f);  // cut below row y + 21
    ell_fill(W, 320, y + 20, 0xE0508A, PL_NO_CUT, 6.5f, 4.0f, 0.0f);
    shaded_ball(W, 360, y + 20, 14, 0xFFE0A0, 0xE89A4A, 0x7A3A18, 0xC46E30, 4);

    // 7. The nine theme palettes mid-stretch, and the blend into the next.
    y = 182;
    label(W, 4, y, "THEMES");
    for (i32 th = 0; th < PL_NTHEMES; th++) {
        palette_at(W, th, 0.3, PL_SEASON_SUMMER, PL_HOL_NONE);
        palette_column(W, 4 + th * 22, y + 8);
        palette_at(W, th, 0.83, PL_SEASON_SUMMER, PL_HOL_NONE);
        palette_column(W, 4 + th * 22, y + 8 + 70);
    }

    // 8. The four seasons on a day stretch and on a dusk stretch.
    label(W, 208, y, "SEASONS");
    for (i32 s = 0; s < 4; s++) {
        palette_at(W, PL_THEME_DAY, 0.3, s, PL_HOL_NONE);
        palette_column(W, 208 + s * 22, y + 8);
        palette_at(W, PL_THEME_DUSK, 0.3, s, PL_HOL_NONE);
        palette_column(W, 208 + s * 22, y + 8 + 70);
    }

    // 9. Holiday skies on a day stretch.
    y = 330;
    label(W, 4, y, "HOLIDAYS");
    for (i32 hol = 1; hol <= 9; hol++) {
        palette_at(W, PL_THEME_DAY, 0.3, PL_SEASON_SUMMER, hol);
        palette_column(W, 4 + (hol - 1) * 22, y + 8);
    }

    if (argc > 6) {
        long long v[4];
        for (int k = 0; k < 4; k++)
            if (!arg_int(argv[3 + k], 0, 100000, &v[k])) {
                std::fprintf(stderr, "pellowyn-sheet: the box takes four whole numbers x y w h: %s (see --help)\n",
                             argv[3 + k]);
                return 2;
            }
        const i32 bx = (i32)v[0], by = (i32)v[1], bw = (i32)v[2], bh = (i32)v[3];
        if (bw <= 0 || bh <= 0 || bx > SW - bw || by > SH - bh) {
            std::fprintf(stderr, "pellowyn-sheet: the box lies outside the %dx%d sheet: %s %s %s %s\n", SW, SH, argv[3],
                         argv[4], argv[5], argv[6]);
            return 2;
        }
        std::vector<u32> part((size_t)bw * bh);
        for (i32 j = 0; j < bh; j++)
            for (i32 i = 0; i < bw; i++) part[(size_t)j * bw + i] = px[(size_t)(by + j) * SW + bx + i];
        return sheet_write(out, part.data(), bw, bh, (int)scale);
    }
    return sheet_write(out, px.data(), SW, SH, (int)scale);
}
