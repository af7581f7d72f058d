// The panel board and its three contents: the time with a blinking colon
// and AM/PM, the date in five layouts, and the weather icon with the
// temperature and its unit. Stateless: every call reads the clock, the
// calendar, the preferences, the weather and the two per-panel fields the
// caller has just set.
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/pl_draw.h"
#include "panels/panel_util.h"
#include "panels/pl_panels.h"

const u32 INKS[24][3] = {
    {0xFFF3C2u, 0xFFD23Fu, 0x7FE0FFu}, {0x8CFFB8u, 0x2FE88Au, 0xD6FFE8u}, {0x86EBFFu, 0x2FB6F5u, 0xE4FAFFu},
    {0xFFA3DAu, 0xFF4FA3u, 0xFFDCF0u}, {0xFF9A78u, 0xFF4A2Au, 0xFFD2B8u}, {0xDDFF74u, 0x9AE82Au, 0xF6FFCCu},
    {0xD0B4FFu, 0x9A6CFFu, 0xEBE0FFu}, {0xFFFFFFu, 0x9FD8FFu, 0xD6E6F5u}, {0xFFD94Fu, 0xFF9A1Fu, 0xFFF0A8u},
    {0x6CFFE6u, 0x1FD8B8u, 0xCCFFF6u}, {0xFFB35Au, 0xFF7A00u, 0xFFE2B8u}, {0xFFB8E6u, 0xFF6EC7u, 0xFFE8F6u},
    {0xFF8CF0u, 0xE020D0u, 0xFFD0FAu}, {0xFF9C94u, 0xFF5C5Cu, 0xFFD8D4u}, {0xFFF27Au, 0xFFD400u, 0xFFFAC8u},
    {0x9CD2FFu, 0x3C9CFFu, 0xDCEEFFu}, {0xB4FFD8u, 0x4CE6A0u, 0xE6FFF2u}, {0x7AA8FFu, 0x2F5CFFu, 0xCCDCFFu},
    {0xE0C8FFu, 0xB68CFFu, 0xF4EAFFu}, {0xFF8E9Eu, 0xFF2D55u, 0xFFD0D8u}, {0xFFC9A8u, 0xFF9468u, 0xFFE8DAu},
    {0x8CFFF4u, 0x00D4E0u, 0xD0FFFBu}, {0xC8FF4Au, 0x7ACC00u, 0xEBFFB0u}, {0xFFA07Au, 0xFF4D8Du, 0xFFE0C8u},
};

namespace {

constexpr const char *WDAY[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
constexpr const char *MONTH[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr const char *WDAY_FULL[7] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
constexpr const char *MONTH_FULL[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                        "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

PL_SPRITE(IC_SUN, "....o....", ".o..o..o.", "..yyyyy..", "ooyyyyyoo", "..yyyyy..", ".o..o..o.", "....o....");
PL_SPRITE(IC_MOON, "...WWWW..", "..WWW....", ".WWW.....", ".WWW.....", ".WWW.....", "..WWW....", "...WWWW..");
PL_SPRITE(IC_PARTLY, ".o.y.....", "..yyy.WW.", ".yyyWWWWW", "..yWWWWWW", "...WWWWWW", "....GGGG.", ".........");
PL_SPRITE(IC_CLOUD, "...WWW...", ".WWWWWWW.", "WWWWWWWWW", "WWWWWWWWW", ".GGGGGGG.", ".........", ".........");
PL_SPRITE(IC_FOG, ".GGGGGGG.", "WWWWWWWWW", ".........", "GGGGGGGG.", ".........", ".GGGGGGGG", ".........");
PL_SPRITE(IC_RAIN, "...WWW...", ".WWWWWWW.", "WWWWWWWWW", "WWWWWWWWW", ".GGGGGGG.", ".c..c..c.", "c..c..c..");
PL_SPRITE(IC_SNOW, "...WWW...", ".WWWWWWW.", "WWWWWWWWW", "WWWWWWWWW", ".GGGGGGG.", ".s..s..s.", "..s..s..s");
PL_SPRITE(IC_STORM, "...SSS...", ".SSSSSSS.", "SSSSSSSSS", "SSSSSSSSS", ".ZZZZZZZ.", "...yy....", "....y....");

const pl_sprite *weather_icon(i32 code, i32 day) {
    if (code == 0) return day ? &IC_SUN : &IC_MOON;
    if (code == 1 || code == 2) return day ? &IC_PARTLY : &IC_MOON;
    if (code == 3) return &IC_CLOUD;
    if (code == 45 || code == 48) return &IC_FOG;
    if ((code >= 51 && code <= 67) || (code >= 80 && code <= 82)) return &IC_RAIN;
    if ((code >= 71 && code <= 77) || code == 85 || code == 86) return &IC_SNOW;
    if (code >= 95) return &IC_STORM;
    return &IC_CLOUD;
}

inline i32 mod_pos(i32 a, i32 m) {
    i32 r = a % m;
    return r < 0 ? r + m : r;
}

// v in decimal, zero-padded to `width` characters (the sign counted), cut
// to n - 1 characters and terminated: what snprintf(buf, n, "%0*d", width,
// v) stores, without its cost.
void fmt_int(char *buf, size_t n, i32 v, i32 width = 0) {
    char tmp[16];
    i32 len = 0, nd = 0;
    char dig[12];
    u32 m = v < 0 ? 0u - (u32)v : (u32)v;
    do {
        dig[nd++] = (char)('0' + m % 10u);
        m /= 10u;
    } while (m);
    if (v < 0) tmp[len++] = '-';
    for (i32 k = nd + (v < 0 ? 1 : 0); k < width; k++) tmp[len++] = '0';
    while (nd) tmp[len++] = dig[--nd];
    const size_t keep = (size_t)len < n - 1 ? (size_t)len : n - 1;
    std::memcpy(buf, tmp, keep);
    buf[keep] = 0;
}

// The board's text: the 5x7 and 3x5 fonts drawn as text57 and text35 do,
// each glyph row's run of lit dots filled at once.
inline void glyph_rows(pl_world *W, i32 x, i32 y, const uint8_t *g, i32 rows, i32 cols, u32 top_bit, i32 scale,
                       u32 col) {
    for (i32 r = 0; r < rows; r++) {
        const u32 bits = g[r];
        for (i32 c = 0; c < cols;) {
            if (!(bits & (top_bit >> c))) {
                c++;
                continue;
            }
            i32 e = c + 1;
            while (e < cols && (bits & (top_bit >> e))) e++;
            panel_util::rect(W, x + c * scale, y + r * scale, (e - c) * scale, scale, col);
            c = e;
        }
    }
}

void board_text57(pl_world *W, i32 x, i32 y, const char *s, i32 scale, u32 col) {
    for (const char *p = s; *p; p++, x += 6 * scale) {
        i32 gi = -1;
        if (*p >= '0' && *p <= '9') gi = *p - '0';
        else if (*p == 'F') gi = 10;
        else if (*p == 'C') gi = 11;
        else if (*p == '-') gi = 12;
        if (gi >= 0) glyph_rows(W, x, y, F57[gi], 7, 5, 0x10u, scale, col);
    }
}

void board_text35(pl_world *W, i32 x, i32 y, const char *s, i32 scale, u32 col) {
    for (const char *p = s; *p; p++, x += 4 * scale) {
        const uint8_t *g = nullptr;
        if (*p >= 'A' && *p <= 'Z') g = F35_L[*p - 'A'];
        else if (*p >= '0' && *p <= '9') g = F35_D[*p - '0'];
        if (g) glyph_rows(W, x, y, g, 5, 3, 4u, scale, col);
    }
}

const u32 *ink_row(const pl_world *W) { return INKS[(u32)W->panel_ink % 24u]; }

// Clock: hours, blinking colon, minutes, AM/PM in 12-hour mode.
i32 content_clock(pl_world *W, i32 s, i32 x, i32 y, i32 draw) {
    const u32 *ink = ink_row(W);
    char hh[4], mm[4];
    if (W->clock24)
        fmt_int(hh, sizeof hh, W->hour, 2);
    else {
        i32 h12 = mod_pos(W->hour, 12);
        fmt_int(hh, sizeof hh, h12 == 0 ? 12 : h12);
    }
    fmt_int(mm, sizeof mm, W->min, 2);
    const i32 n = (i32)std::strlen(hh);
    const i32 p = x + 6 * s * n;
    const i32 r = p + 13 * s;
    if (draw) {
        board_text57(W, x, y, hh, s, ink[0]);
        if ((W->sec & 1) == 0) {
            panel_util::rect(W, p, y + 2 * s, s, s, ink[1]);
            panel_util::rect(W, p, y + 4 * s, s, s, ink[1]);
        }
        board_text57(W, p + 2 * s, y, mm, s, ink[0]);
    }
    if (W->clock24) return r - x;
    const i32 t = s >= 3 ? 2 : 1;
    if (draw) board_text35(W, r + 2 * s, y + 7 * s - 5 * t, W->hour < 12 ? "AM" : "PM", t, ink[1]);
    return r + 2 * s + 7 * t - x;
}

// Date: day digits beside two lines of 3x5 text chosen by the date style.
i32 content_date(pl_world *W, i32 s, i32 x, i32 y, i32 draw, i32 *out_h) {
    const u32 *ink = ink_row(W);
    char day[4], year[24], line[24];
    fmt_int(day, sizeof day, W->mday);
    fmt_int(year, sizeof year, W->year);
    const i32 wd = mod_pos(W->wday, 7), mo = mod_pos(W->mon, 12);
    i32 style = W->panel_date_style;
    if (style < 0 || style > 4) style = PL_DATE_WDAY_MONTH;
    if (W->year <= 1999 && (style == PL_DATE_MONTH_YEAR || style == PL_DATE_MONTHFULL_YEAR ||
                            style == PL_DATE_WDAYFULL_MONTH_YEAR))
        style = PL_DATE_WDAY_MONTH;
    const char *l1 = WDAY[wd], *l2 = MONTH[mo];
    switch (style) {
    case PL_DATE_MONTH_YEAR: l1 = MONTH[mo], l2 = year; break;
    case PL_DATE_WDAYFULL_MONTHFULL: l1 = WDAY_FULL[wd], l2 = MONTH_FULL[mo]; break;
    case PL_DATE_MONTHFULL_YEAR: l1 = MONTH_FULL[mo], l2 = year; break;
    case PL_DATE_WDAYFULL_MONTH_YEAR:
        std::memcpy(line, MONTH[mo], 3);
        line[3] = ' ';
        fmt_int(line + 4, sizeof line - 4, W->year);
        l1 = WDAY_FULL[wd], l2 = line;
        break;
    default: break;
    }
    const i32 q = (7 * s - 1) / 10 > 1 ? (7 * s - 1) / 10 : 1;
    const i32 g = 7 * s - 10 * q > 1 ? 7 * s - 10 * q : 1;
    const i32 ch = 7 * s > 10 * q + 1 ? 7 * s : 10 * q + 1;
    if (out_h) *out_h = ch;
    const i32 r = x + text57_w(day, s);
    const i32 w1 = text35_w(l1, q), w2 = text35_w(l2, q);
    if (draw) {
        board_text57(W, x, y, day, s, ink[1]);
        board_text35(W, r + 2 * s, y, l1, q, ink[0]);
        board_text35(W, r + 2 * s, y + 5 * q + g, l2, q, ink[2]);
    }
    return r + 2 * s + (w1 > w2 ? w1 : w2) - x;
}

// Weather: icon, temperature, degree ring and unit letter.
i32 content_weather(pl_world *W, i32 s, i32 x, i32 y, i32 draw) {
    const u32 *ink = ink_row(W);
    f32 T = W->wx_temp;
    if (W->fahr) T = T * 9.0f / 5.0f + 32.0f;
    // A value that is not a number shows 0; one beyond the int range
    // saturates (the plain cast is undefined there).
    char tt[8];
    fmt_int(tt, sizeof tt, sat_i32(std::floor((f64)(T + 0.5f))));
    const i32 p = x + 11 * s + 6 * s * (i32)std::strlen(tt);
    if (draw) {
        const pl_sprite *ic = weather_icon(W->wx_code, W->wx_day);
        for (i32 i = 0; i < ic->rows; i++)
            for (i32 j = 0; ic->r[i][j]; j++) {
                const char c = ic->r[i][j];
                if (c == '.' || c == ' ') continue;
                panel_util::rect(W, x + s * j, y + s * i, s, s, sp_col(c, 0));
            }
        board_text57(W, x + 11 * s, y, tt, s, ink[0]);
        panel_util::rect(W, p, y, 3 * s, s, ink[0]);
        panel_util::rect(W, p, y + s, s, s, ink[0]);
        panel_util::rect(W, p + 2 * s, y + s, s, s, ink[0]);
        panel_util::rect(W, p, y + 2 * s, 3 * s, s, ink[0]);
        board_text57(W, p + 4 * s, y, W->fahr ? "F" : "C", s, ink[0]);
    }
    return p + 9 * s - x;
}

}  // namespace

i32 info_content(pl_world *W, i32 kind, i32 s, i32 x, i32 y, i32 draw, i32 *out_h) {
    if (kind == PL_PANEL_DATE) return content_date(W, s, x, y, draw, out_h);
    if (out_h) *out_h = 7 * s;
    if (kind == PL_PANEL_CLOCK) return content_clock(W, s, x, y, draw);
    return content_weather(W, s, x, y, draw);
}

namespace {

// The board drawn onto the canvas pixel by pixel.
void face_direct(pl_world *W, i32 x, i32 y, i32 kind, i32 s, i32 BW, i32 BH) {
    // Everything below stays inside the board: nothing to do when it lies
    // wholly off the canvas.
    if ((int64_t)x + BW <= 0 || x >= W->w || (int64_t)y + W->cam_dy + BH <= 0 || (int64_t)y + W->cam_dy >= W->h)
        return;
    // Frame, bezel, face and the face's darker bottom band, each ring
    // filled once.
    constexpr u32 FRAME = 0x0A0F1Eu, BEZEL = 0x4A5C8Cu, FACE = 0x141C33u, BAND = 0x10162Au, DOT = 0x2B3A66u;
    panel_util::rect(W, x, y, BW, 1, FRAME);
    panel_util::rect(W, x, y + BH - 1, BW, 1, FRAME);
    panel_util::rect(W, x, y + 1, 1, BH - 2, FRAME);
    panel_util::rect(W, x + BW - 1, y + 1, 1, BH - 2, FRAME);
    panel_util::rect(W, x + 1, y + 1, BW - 2, 1, BEZEL);
    panel_util::rect(W, x + 1, y + BH - 2, BW - 2, 1, BEZEL);
    panel_util::rect(W, x + 1, y + 2, 1, BH - 4, BEZEL);
    panel_util::rect(W, x + BW - 2, y + 2, 1, BH - 4, BEZEL);
    // Staggered dots over the face, following the board's own rows: each
    // is the face (or band) colour tinted toward the dot colour at 70.
    // Dots fall on rows y + 3, y + 5, ... before y + BH - 3, on every other
    // column from x + 3 + ((row >> 1) & 1) before x + BW - 3. On a board of
    // any real size those lie inside the face and band, so each dotted row
    // is stored in one pass: face (or band) and dot colour alternating.
    const u32 dot_face = mixc(FACE, DOT, 70), dot_band = mixc(BAND, DOT, 70);
    if (BW < 8 || BH < 8) {
        panel_util::rect(W, x + 2, y + 2, BW - 4, BH - 6, FACE);
        panel_util::rect(W, x + 2, y + BH - 4, BW - 4, 2, BAND);
        for (i32 r = y + 3; r < y + BH - 3; r += 2) {
            const int64_t sy = (int64_t)r + W->cam_dy;
            if (sy < 0 || sy >= W->h) continue;
            const u32 c = r >= y + BH - 4 ? dot_band : dot_face;
            i32 c0 = x + 3 + ((r >> 1) & 1);
            const i32 c1 = x + BW - 3 < W->w ? x + BW - 3 : W->w;
            if (c0 < 0) c0 += ((-c0 + 1) / 2) * 2;
            for (i32 cx = c0; cx < c1; cx += 2) W->px[sy * W->w + cx] = c;
        }
    } else {
        const int64_t cw = W->w;
        const int64_t fa = (int64_t)x + 2, fz = (int64_t)x + BW - 3;  // the face's columns
        for (i32 r = y + 2; r <= y + BH - 3; r++) {
            const int64_t sy = (int64_t)r + W->cam_dy;
            if (sy < 0 || sy >= W->h) continue;
            u32 *const row = W->px + sy * cw;
            const u32 base = r < y + BH - 4 ? FACE : BAND;
            if (r < y + 3 || r >= y + BH - 3 || ((r - (y + 3)) & 1) != 0) {
                const int64_t lo = fa < 0 ? 0 : fa, hi = fz > cw - 1 ? cw - 1 : fz;
                if (lo <= hi) panel_util::fill_words(row + lo, hi - lo + 1, base);
                continue;
            }
            const u32 dot = r >= y + BH - 4 ? dot_band : dot_face;
            const int64_t start = (int64_t)x + 3 + ((r >> 1) & 1);
            if (fa >= 0 && fa < cw) row[fa] = base;
            if (fz >= 0 && fz < cw) row[fz] = base;
            const int64_t lo = fa + 1 < 0 ? 0 : fa + 1, hi = fz - 1 > cw - 1 ? cw - 1 : fz - 1;
            if (lo > hi) continue;
            const bool first_dot = ((lo - start) & 1) == 0;
            panel_util::fill_alt(row + lo, hi - lo + 1, first_dot ? dot : base, first_dot ? base : dot);
        }
    }
    info_content(W, kind, s, x + 2 * s + 1, y + 2 * s + 1, 1, nullptr);
}

// The backing ring two pixels wide around the board at (x, y), BW x BH:
// ring[0] over it, its top row in ring[1] and its bottom row in ring[2].
// Nothing of it lies on the board.
void face_ring(pl_world *W, i32 x, i32 y, i32 BW, i32 BH, const u32 *ring) {
    panel_util::rect(W, x - 2, y - 2, BW + 4, 2, ring[0]);
    panel_util::rect(W, x - 2, y + BH, BW + 4, 2, ring[0]);
    panel_util::rect(W, x - 2, y, 2, BH, ring[0]);
    panel_util::rect(W, x + BW, y, 2, BH, ring[0]);
    panel_util::rect(W, x - 2, y - 2, BW + 4, 1, ring[1]);
    panel_util::rect(W, x - 2, y + BH + 1, BW + 4, 1, ring[2]);
}

// A board looks the same from frame to frame until its content changes
// (a minute, the colon's blink, the weather): its whole rectangle, which
// it covers opaquely, is kept as an image keyed by everything it reads,
// and by the dots' stagger, which follows the board's top row: a dotted
// row r starts its dots one column further in when (r >> 1) is odd, and
// the rows y + 3, y + 5, ... give the same turns for y = 4m and 4m + 3,
// and for y = 4m + 1 and 4m + 2. A frame copies the board's rows. The
// keys lie together, apart from the images. One renderer at a time uses
// the images; another draws directly.
constexpr i32 FACE_W = 200, FACE_H = 48, FACE_N = 8;
struct face_key {
    i32 kind, s, BW, BH, stagger, ink;
    i32 a[5];  // the content's inputs for its kind
    u32 temp;  // the weather's temperature (its bits)
    i32 ringed;   // 1 when the image holds the backing ring around the board
    u32 ring[3];  // the ring's colour, its top row's and its bottom row's
};
struct face_images {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    u32 clock = 0;
    u32 stamp[FACE_N] = {};  // 0 while empty
    face_key key[FACE_N] = {};
    u32 px[FACE_N][FACE_W * FACE_H];  // image i's rows, BW words apart
};
face_images FACE_IMAGES;

// The dots' stagger of a board whose top is on row y: 1 for y = 4m and
// 4m + 3, 0 for 4m + 1 and 4m + 2; and a top row with that stagger.
inline i32 face_stagger(i32 y) { return (i32)((((int64_t)y + 3) >> 1) & 1); }
inline i32 face_stagger_row(i32 stagger) { return stagger ? 0 : 1; }

face_key face_key_of(const pl_world *W, i32 y, i32 kind, i32 s, i32 BW, i32 BH) {
    face_key k;
    std::memset(&k, 0, sizeof k);  // keys compare byte for byte
    k.kind = kind, k.s = s, k.BW = BW, k.BH = BH, k.stagger = face_stagger(y), k.ink = W->panel_ink;
    if (kind == PL_PANEL_DATE) {
        k.a[0] = W->mday, k.a[1] = W->wday, k.a[2] = W->mon, k.a[3] = W->year, k.a[4] = W->panel_date_style;
    } else if (kind == PL_PANEL_CLOCK) {
        k.a[0] = W->clock24, k.a[1] = W->hour, k.a[2] = W->min, k.a[3] = W->sec & 1;
    } else {
        k.a[0] = W->fahr, k.a[1] = W->wx_code, k.a[2] = W->wx_day;
        k.temp = std::bit_cast<u32>(W->wx_temp);
    }
    return k;
}

// Draws the board of key k into the image px: the canvas fields of W point
// at the image for the while, the board's top on the image's first row and
// on a canvas row of the key's stagger.
void face_fill(pl_world *W, u32 *img, const face_key &k) {
    u32 *const px = W->px;
    const i32 w = W->w, h = W->h, cam_dy = W->cam_dy;
    const i32 y = face_stagger_row(k.stagger);
    const i32 m = k.ringed ? 2 : 0;  // the ring's width around the board
    W->px = img, W->w = k.BW + 2 * m, W->h = k.BH + 2 * m, W->cam_dy = m - y;
    if (k.ringed) face_ring(W, m, y, k.BW, k.BH, k.ring);
    face_direct(W, m, y, k.kind, k.s, k.BW, k.BH);
    W->px = px, W->w = w, W->h = h, W->cam_dy = cam_dy;
}

}  // namespace

namespace {

// A board's content size is asked for several times a slot (its carrier's
// size, the board itself) and changes once a minute at most: the last
// size of each kind is kept under everything the measuring reads. One
// renderer at a time uses the memory; another measures afresh.
struct size_key {
    i32 kind, s;
    i32 a[5];
    u32 temp;
};
struct size_memory {
    std::atomic<bool> busy{false};
    bool valid[3] = {};
    size_key key[3] = {};
    i32 cw[3] = {}, ch[3] = {};
};
size_memory SIZES;

size_key size_key_of(const pl_world *W, i32 kind, i32 s) {
    size_key k;
    std::memset(&k, 0, sizeof k);  // keys compare byte for byte
    k.kind = kind, k.s = s;
    if (kind == PL_PANEL_DATE) {
        k.a[0] = W->mday, k.a[1] = W->wday, k.a[2] = W->mon, k.a[3] = W->year, k.a[4] = W->panel_date_style;
    } else if (kind == PL_PANEL_CLOCK) {
        k.a[0] = W->clock24, k.a[1] = W->hour, k.a[2] = W->min;
    } else {
        k.a[0] = W->fahr;
        k.temp = std::bit_cast<u32>(W->wx_temp);
    }
    return k;
}

// info_content's width and height of the content, not drawn.
i32 info_size(pl_world *W, i32 kind, i32 s, i32 *ch) {
    bool free_now = false;
    if (!SIZES.busy.compare_exchange_strong(free_now, true, std::memory_order_acquire))
        return info_content(W, kind, s, 0, 0, 0, ch);
    const i32 slot = kind == PL_PANEL_CLOCK ? 0 : (kind == PL_PANEL_DATE ? 1 : 2);
    const size_key k = size_key_of(W, kind, s);
    if (!SIZES.valid[slot] || std::memcmp(&k, &SIZES.key[slot], sizeof k) != 0) {
        SIZES.key[slot] = k;
        SIZES.cw[slot] = info_content(W, kind, s, 0, 0, 0, &SIZES.ch[slot]);
        SIZES.valid[slot] = true;
    }
    const i32 cw = SIZES.cw[slot];
    *ch = SIZES.ch[slot];
    SIZES.busy.store(false, std::memory_order_release);
    return cw;
}

}  // namespace

namespace {

// The board at (x, y), with the backing ring around it when ring is given
// (see face_ring), from a kept image where one can be had.
void face_kept(pl_world *W, i32 x, i32 y, i32 kind, i32 s, const u32 *ring) {
    i32 ch = 0;
    const i32 cw = info_size(W, kind, s, &ch);
    const i32 BW = cw + 4 * s + 2, BH = ch + 4 * s + 2;
    const i32 m = ring ? 2 : 0;
    // The image's rectangle: the board and the ring around it.
    const int64_t ix = (int64_t)x - m, iy = (int64_t)y - m + W->cam_dy, IW = BW + 2 * m, IH = BH + 2 * m;
    if (ix + IW <= 0 || ix >= W->w || iy + IH <= 0 || iy >= W->h) return;
    // Minutes beyond two digits run past the clock board's right edge: such
    // a board is drawn directly.
    const bool spills = kind == PL_PANEL_CLOCK && (W->min < 0 || W->min > 99);
    if (spills || BW < 8 || BH < 8 || IW > FACE_W || IH > FACE_H ||
        FACE_IMAGES.busy.test_and_set(std::memory_order_acquire)) {
        if (ring) face_ring(W, x, y, BW, BH, ring);
        face_direct(W, x, y, kind, s, BW, BH);
        return;
    }
    face_images &F = FACE_IMAGES;
    face_key k = face_key_of(W, y, kind, s, BW, BH);
    if (ring) k.ringed = 1, k.ring[0] = ring[0], k.ring[1] = ring[1], k.ring[2] = ring[2];
    if (++F.clock == 0) {
        for (u32 &st : F.stamp) st = 0;
        F.clock = 1;
    }
    i32 e = 0;
    bool hit = false;
    for (i32 i = 0; i < FACE_N; i++) {
        if (F.stamp[i] && std::memcmp(&F.key[i], &k, sizeof k) == 0) {
            e = i, hit = true;
            break;
        }
        if (F.stamp[i] < F.stamp[e]) e = i;
    }
    if (!hit) {
        F.key[e] = k;
        face_fill(W, F.px[e], k);
    }
    F.stamp[e] = F.clock;
    // The image covers its rectangle: copy its rows on the canvas, clipped.
    const int64_t cw64 = W->w;
    const int64_t x0 = ix < 0 ? 0 : ix, x1 = ix + IW > cw64 ? cw64 : ix + IW;
    const int64_t r0 = iy < 0 ? -iy : 0, r1 = iy + IH > W->h ? W->h - iy : IH;
    const u32 *src = F.px[e] + r0 * IW + (x0 - ix);
    u32 *dst = W->px + (iy + r0) * cw64 + x0;
    for (int64_t r = r0; r < r1; r++, src += IW, dst += cw64) std::memcpy(dst, src, (size_t)(x1 - x0) * sizeof(u32));
    F.busy.clear(std::memory_order_release);
}

}  // namespace

void panel_face(pl_world *W, i32 x, i32 y, i32 kind, i32 s) { face_kept(W, x, y, kind, s, nullptr); }

void panel_face_ringed(pl_world *W, i32 x, i32 y, i32 kind, i32 s, const u32 ring[3]) {
    face_kept(W, x, y, kind, s, ring);
}

void panel_face_ringed_direct(pl_world *W, i32 x, i32 y, i32 kind, i32 s, const u32 ring[3]) {
    i32 ch = 0;
    const i32 cw = info_content(W, kind, s, 0, 0, 0, &ch);
    face_ring(W, x, y, cw + 4 * s + 2, ch + 4 * s + 2, ring);
    panel_face_direct(W, x, y, kind, s);
}

void panel_face_direct(pl_world *W, i32 x, i32 y, i32 kind, i32 s) {
    i32 ch = 0;
    const i32 cw = info_content(W, kind, s, 0, 0, 0, &ch);
    face_direct(W, x, y, kind, s, cw + 4 * s + 2, ch + 4 * s + 2);
}

void panel_board_size(pl_world *W, i32 kind, i32 s, i32 *bw, i32 *bh) {
    i32 ch = 0;
    const i32 cw = info_size(W, kind, s, &ch);
    *bw = cw + 4 * s + 2;
    *bh = ch + 4 * s + 2;
}
