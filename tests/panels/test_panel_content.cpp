// The board contents: sizes of the clock, date and weather contents, the
// 12-hour clock's hours and AM/PM, the blinking colon, the date layouts with
// their fall-backs, the weather icon by code and day flag, and the shown
// temperature.
#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include "panel_fixture.h"

namespace {

constexpr u32 BG = 0x000000u;

// The content drawn at (x, y) on a fresh canvas.
struct Drawn {
    PanelCanvas C{200, 80, BG};
    i32 cw = 0, ch = 0;
};

void draw_content(PanelCanvas &C, i32 kind, i32 s, i32 x, i32 y, i32 *cw, i32 *ch) {
    *cw = info_content(C.W.get(), kind, s, x, y, 1, ch);
}

// The 3x5 text `txt` drawn alone at (x, y) at scale q in colour col.
PanelCanvas text35_alone(i32 w, i32 h, i32 x, i32 y, const char *txt, i32 q, u32 col) {
    PanelCanvas R(w, h, BG);
    text35(R.W.get(), x, y, txt, q, col);
    return R;
}

}  // namespace

TEST(PanelContent, ClockSizes) {
    PanelCanvas C;
    struct Case {
        i32 clock24, hour, s, w;
    } cases[] = {
        {1, 0, 1, 25}, {1, 9, 2, 50}, {1, 23, 3, 75},  // 24-hour: always two hour digits
        {0, 0, 3, 95},                                  // 12 AM
        {0, 12, 3, 95},                                 // 12 PM
        {0, 13, 3, 77},                                 // 1 PM: one hour digit
        {0, 1, 1, 6 + 15 + 7}, {0, 11, 2, 24 + 30 + 7},  // AM/PM at scale 1 below s = 3
    };
    for (const Case &c : cases) {
        C.W->clock24 = c.clock24;
        C.W->hour = c.hour;
        i32 h = -1;
        EXPECT_EQ(info_content(C.W.get(), PL_PANEL_CLOCK, c.s, 0, 0, 0, &h), c.w) << c.clock24 << " " << c.hour;
        EXPECT_EQ(h, 7 * c.s);
    }
}

TEST(PanelContent, TwelveHourShowsTwelveAndMeridiem) {
    struct Case {
        i32 hour;
        const char *digits, *mer;
    } cases[] = {{0, "12", "AM"}, {12, "12", "PM"}, {13, "1", "PM"}, {11, "11", "AM"}, {23, "11", "PM"}};
    const i32 s = 3, t = 2;
    for (const Case &c : cases) {
        PanelCanvas C(200, 60, BG);
        C.W->clock24 = 0;
        C.W->hour = c.hour;
        C.W->panel_ink = 3;
        i32 h;
        const i32 cw = info_content(C.W.get(), PL_PANEL_CLOCK, s, 5, 5, 1, &h);
        const i32 n = (i32)std::string(c.digits).size();
        // Hours in the main ink.
        PanelCanvas D(200, 60, BG);
        text57(D.W.get(), 5, 5, c.digits, s, INKS[3][0]);
        EXPECT_TRUE(C.same_rect(D, 5, 5, 6 * s * n - s, 7 * s)) << c.hour;
        // AM/PM in the accent ink, sitting on the digits' baseline.
        const i32 r = 5 + 6 * s * n + 13 * s;
        PanelCanvas M = text35_alone(200, 60, r + 2 * s, 5 + 7 * s - 5 * t, c.mer, t, INKS[3][1]);
        EXPECT_TRUE(C.same_rect(M, r + 2 * s, 5, 7 * t, 7 * s)) << c.hour;
        EXPECT_EQ(cw, r + 2 * s + 7 * t - 5);
    }
}

TEST(PanelContent, OddSecondDropsTheColonNotTheWidth) {
    for (i32 clock24 : {0, 1}) {
        PanelCanvas A(200, 40, BG), B(200, 40, BG);
        for (PanelCanvas *C : {&A, &B}) C->W->clock24 = clock24, C->W->hour = 10, C->W->min = 42;
        A.W->sec = 10;
        B.W->sec = 11;
        i32 ha, hb;
        const i32 s = 2;
        EXPECT_EQ(info_content(A.W.get(), PL_PANEL_CLOCK, s, 4, 4, 1, &ha),
                  info_content(B.W.get(), PL_PANEL_CLOCK, s, 4, 4, 1, &hb));
        // The only difference is the two colon dots at p = x + 12s.
        const i32 p = 4 + 12 * s;
        size_t diff = 0;
        for (i32 y = 0; y < 40; y++)
            for (i32 x = 0; x < 200; x++)
                if (A.at(x, y) != B.at(x, y)) {
                    diff++;
                    EXPECT_TRUE(x >= p && x < p + s) << x;
                    EXPECT_TRUE((y >= 4 + 2 * s && y < 4 + 3 * s) || (y >= 4 + 4 * s && y < 4 + 5 * s)) << y;
                    EXPECT_EQ(B.at(x, y), BG);
                }
        EXPECT_EQ(diff, (size_t)(2 * s * s));
    }
}

TEST(PanelContent, DateHeightsAndGaps) {
    PanelCanvas C;
    C.W->mday = 7;
    struct Case {
        i32 s, h, line2_row;
    } cases[] = {{1, 11, 6}, {2, 14, 9}, {3, 21, 11}};  // second line at 5q + g
    for (const Case &c : cases) {
        i32 h = -1;
        info_content(C.W.get(), PL_PANEL_DATE, c.s, 0, 0, 0, &h);
        EXPECT_EQ(h, c.h) << c.s;
        // The second line's top row: its glyphs start where the text says.
        PanelCanvas D(200, 60, BG);
        D.W->mday = 7, D.W->wday = 3, D.W->mon = 5, D.W->year = 2026;
        D.W->panel_date_style = PL_DATE_WDAY_MONTH;
        i32 cw, ch;
        draw_content(D, PL_PANEL_DATE, c.s, 0, 0, &cw, &ch);
        const i32 q = c.s == 3 ? 2 : 1;
        PanelCanvas L = text35_alone(200, 60, 6 * c.s + c.s, c.line2_row, "JUN", q, INKS[0][2]);
        EXPECT_TRUE(D.same_rect(L, 7 * c.s, c.line2_row, 11 * q, 5 * q)) << c.s;
    }
}

TEST(PanelContent, DrawnInsideTheMeasuredBox) {
    for (i32 kind : {PL_PANEL_CLOCK, PL_PANEL_DATE, PL_PANEL_WEATHER})
        for (i32 s = 1; s <= 3; s++)
            for (i32 clock24 : {0, 1})
                for (i32 style = 0; style <= 4; style++) {
                    PanelCanvas C(260, 60, BG);
                    C.W->clock24 = clock24;
                    C.W->hour = 19, C.W->min = 58, C.W->mday = 28, C.W->wday = 3, C.W->mon = 8;
                    C.W->panel_date_style = style;
                    C.W->wx_code = 95, C.W->wx_temp = -12.0f, C.W->fahr = 0;
                    i32 mh = -1, dh = -1;
                    const i32 mw = info_content(C.W.get(), kind, s, 0, 0, 0, &mh);
                    const i32 dw = info_content(C.W.get(), kind, s, 7, 9, 1, &dh);
                    EXPECT_EQ(mw, dw);
                    EXPECT_EQ(mh, dh);
                    i32 x0, y0, x1, y1;
                    ASSERT_TRUE(C.bbox_not(BG, &x0, &y0, &x1, &y1));
                    EXPECT_GE(x0, 7);
                    EXPECT_GE(y0, 9);
                    EXPECT_LE(x1, 7 + mw - 1) << kind << " s" << s << " style " << style;
                    EXPECT_LE(y1, 9 + mh - 1) << kind << " s" << s;
                    // The last glyph reaches the right edge of the box.
                    EXPECT_GE(x1, 7 + mw - 1 - s) << kind << " s" << s << " style " << style;
                }
}

TEST(PanelContent, DateStylesAndFallBacks) {
    struct Case {
        i32 year, style;
        const char *l1, *l2;
    } cases[] = {
        {2026, 0, "WED", "SEP"},        {2026, 1, "SEP", "2026"},         {2026, 2, "WEDNESDAY", "SEPTEMBER"},
        {2026, 3, "SEPTEMBER", "2026"}, {2026, 4, "WEDNESDAY", "SEP 2026"}, {2000, 4, "WEDNESDAY", "SEP 2000"},
        {1999, 1, "WED", "SEP"},        {1999, 3, "WED", "SEP"},          {1999, 4, "WED", "SEP"},
        {1999, 2, "WEDNESDAY", "SEPTEMBER"},
        {2026, 5, "WED", "SEP"},        {2026, -1, "WED", "SEP"},
    };
    const i32 s = 1, q = 1, g = 1;
    for (const Case &c : cases) {
        PanelCanvas C(200, 40, BG);
        C.W->mday = 9, C.W->wday = 3 + 14, C.W->mon = 8 + 24, C.W->year = c.year;  // indices taken mod 7 and 12
        C.W->panel_date_style = c.style;
        C.W->panel_ink = 5;
        i32 cw, ch;
        draw_content(C, PL_PANEL_DATE, s, 0, 0, &cw, &ch);
        const i32 x = 6 * s + s;  // right edge of "9" plus 2s
        PanelCanvas E(200, 40, BG);
        text57(E.W.get(), 0, 0, "9", s, INKS[5][1]);
        text35(E.W.get(), x, 0, c.l1, q, INKS[5][0]);
        text35(E.W.get(), x, 5 * q + g, c.l2, q, INKS[5][2]);
        EXPECT_TRUE(C.same_rect(E, 0, 0, 200, 40)) << c.year << " style " << c.style;
        const i32 w1 = text35_w(c.l1, q), w2 = text35_w(c.l2, q);
        EXPECT_EQ(cw, 6 * s + s + (w1 > w2 ? w1 : w2)) << c.year << " style " << c.style;
    }
}

namespace {

// The icon drawn at (x, y) at scale s, read back as letters.
std::vector<std::string> read_icon(const PanelCanvas &C, i32 x, i32 y, i32 s) {
    std::vector<std::string> rows;
    for (i32 i = 0; i < 7; i++) {
        std::string r;
        for (i32 j = 0; j < 9; j++) {
            const u32 c = C.at(x + s * j, y + s * i);
            char ch = '?';
            switch (c) {
            case BG: ch = '.'; break;
            case 0xFFA030u: ch = 'o'; break;
            case 0xFFE45Eu: ch = 'y'; break;
            case 0xFFFFFFu: ch = 'W'; break;
            case 0xC9D8EEu: ch = 'G'; break;
            case 0x3FB6D8u: ch = 'c'; break;
            case 0x9FE8FFu: ch = 's'; break;
            case 0x8FA3C0u: ch = 'S'; break;
            case 0x4A4A5Au: ch = 'Z'; break;
            default: break;
            }
            r += ch;
        }
        rows.push_back(r);
    }
    return rows;
}

const std::vector<std::string> SUN = {"....o....", ".o..o..o.", "..yyyyy..", "ooyyyyyoo",
                                      "..yyyyy..", ".o..o..o.", "....o...."};
const std::vector<std::string> MOON = {"...WWWW..", "..WWW....", ".WWW.....", ".WWW.....",
                                       ".WWW.....", "..WWW....", "...WWWW.."};
const std::vector<std::string> PARTLY = {".o.y.....", "..yyy.WW.", ".yyyWWWWW", "..yWWWWWW",
                                         "...WWWWWW", "....GGGG.", "........."};
const std::vector<std::string> CLOUD = {"...WWW...", ".WWWWWWW.", "WWWWWWWWW", "WWWWWWWWW",
                                        ".GGGGGGG.", ".........", "........."};
const std::vector<std::string> FOG = {".GGGGGGG.", "WWWWWWWWW", ".........", "GGGGGGGG.",
                                      ".........", ".GGGGGGGG", "........."};
const std::vector<std::string> RAIN = {"...WWW...", ".WWWWWWW.", "WWWWWWWWW", "WWWWWWWWW",
                                       ".GGGGGGG.", ".c..c..c.", "c..c..c.."};
const std::vector<std::string> SNOW = {"...WWW...", ".WWWWWWW.", "WWWWWWWWW", "WWWWWWWWW",
                                       ".GGGGGGG.", ".s..s..s.", "..s..s..s"};
const std::vector<std::string> STORM = {"...SSS...", ".SSSSSSS.", "SSSSSSSSS", "SSSSSSSSS",
                                        ".ZZZZZZZ.", "...yy....", "....y...."};

}  // namespace

TEST(PanelContent, WeatherIconByCodeAndDay) {
    struct Case {
        i32 code, day;
        const std::vector<std::string> *icon;
    } cases[] = {
        {0, 1, &SUN},    {0, 0, &MOON},   {1, 1, &PARTLY}, {2, 1, &PARTLY}, {1, 0, &MOON},   {2, 0, &MOON},
        {3, 1, &CLOUD},  {3, 0, &CLOUD},  {4, 1, &CLOUD},  {49, 1, &CLOUD}, {68, 1, &CLOUD}, {78, 1, &CLOUD},
        {83, 1, &CLOUD}, {90, 1, &CLOUD}, {-1, 1, &CLOUD}, {45, 1, &FOG},   {48, 0, &FOG},   {51, 1, &RAIN},
        {61, 1, &RAIN},  {67, 1, &RAIN},  {80, 1, &RAIN},  {82, 0, &RAIN},  {71, 1, &SNOW},  {77, 1, &SNOW},
        {85, 1, &SNOW},  {86, 1, &SNOW},  {95, 1, &STORM}, {99, 0, &STORM}, {250, 1, &STORM},
    };
    for (const Case &c : cases)
        for (i32 s : {1, 3}) {
            PanelCanvas C(200, 40, BG);
            C.W->wx_code = c.code;
            C.W->wx_day = c.day;
            C.W->wx_temp = 5.0f;
            i32 cw, ch;
            draw_content(C, PL_PANEL_WEATHER, s, 2, 3, &cw, &ch);
            EXPECT_EQ(read_icon(C, 2, 3, s), *c.icon) << "code " << c.code << " day " << c.day;
        }
}

TEST(PanelContent, ShownTemperature) {
    struct Case {
        f32 temp;
        i32 fahr;
        const char *shown;
    } cases[] = {
        {-0.4f, 0, "0"},   {-0.6f, 0, "-1"},  {-2.5f, 0, "-2"}, {21.5f, 0, "22"}, {-40.0f, 1, "-40"},
        {0.0f, 1, "32"},   {37.0f, 1, "99"},  {100.0f, 0, "100"},
        {std::numeric_limits<f32>::quiet_NaN(), 0, "0"},  // no number shows 0
        {1e20f, 0, "2147483"},                            // saturated, then cut to seven characters
        {-1e20f, 1, "-214748"},
        {std::numeric_limits<f32>::infinity(), 0, "2147483"},
    };
    const i32 s = 2;
    for (const Case &c : cases) {
        PanelCanvas C(220, 40, BG);
        C.W->wx_code = 0, C.W->wx_day = 1, C.W->wx_temp = c.temp, C.W->fahr = c.fahr;
        C.W->panel_ink = 9;
        i32 cw, ch;
        draw_content(C, PL_PANEL_WEATHER, s, 0, 0, &cw, &ch);
        const i32 n = (i32)std::string(c.shown).size();
        EXPECT_EQ(cw, 20 * s + 6 * s * n) << c.shown;
        PanelCanvas E(220, 40, BG);
        text57(E.W.get(), 11 * s, 0, c.shown, s, INKS[9][0]);
        EXPECT_TRUE(C.same_rect(E, 11 * s, 0, 6 * s * n, 7 * s)) << c.shown;
        // Degree ring and unit letter after the digits.
        const i32 p = 11 * s + 6 * s * n;
        EXPECT_EQ(C.at(p, 0), INKS[9][0]);
        EXPECT_EQ(C.at(p + s, s), BG);  // the ring's empty centre
        PanelCanvas U(220, 40, BG);
        text57(U.W.get(), p + 4 * s, 0, c.fahr ? "F" : "C", s, INKS[9][0]);
        EXPECT_TRUE(C.same_rect(U, p + 4 * s, 0, 5 * s, 7 * s)) << c.shown;
    }
}

TEST(PanelFace, BoardLayersAndDots) {
    const i32 s = 2;
    PanelCanvas C(200, 80, BG);
    C.W->clock24 = 1;
    i32 bw, bh;
    panel_board_size(C.W.get(), PL_PANEL_CLOCK, s, &bw, &bh);
    EXPECT_EQ(bw, 25 * s + 4 * s + 2);
    EXPECT_EQ(bh, 7 * s + 4 * s + 2);
    const i32 x = 11, y = 13;
    panel_face(C.W.get(), x, y, PL_PANEL_CLOCK, s);
    i32 x0, y0, x1, y1;
    ASSERT_TRUE(C.bbox_not(BG, &x0, &y0, &x1, &y1));
    EXPECT_EQ(x0, x);
    EXPECT_EQ(y0, y);
    EXPECT_EQ(x1, x + bw - 1);
    EXPECT_EQ(y1, y + bh - 1);
    for (i32 c = x; c < x + bw; c++) {
        EXPECT_EQ(C.at(c, y), 0x0A0F1Eu);
        EXPECT_EQ(C.at(c, y + bh - 1), 0x0A0F1Eu);
    }
    for (i32 c = x + 1; c < x + bw - 1; c++) EXPECT_EQ(C.at(c, y + 1), 0x4A5C8Cu);
    EXPECT_EQ(C.at(x + 2, y + bh - 3), 0x10162Au);
    // Dots: rows y+3, y+5, ...; the start column alternates with (r >> 1) & 1.
    const u32 dot = mixc(0x141C33u, 0x2B3A66u, 70);
    for (i32 r = y + 3; r < y + 2 * s + 1; r += 2) {
        const i32 c0 = x + 3 + ((r >> 1) & 1);
        EXPECT_EQ(C.at(c0, r), dot) << r;
        EXPECT_EQ(C.at(c0 + 1, r), 0x141C33u) << r;
    }
    // The texture never touches the frame or the bezel.
    for (i32 r = y; r < y + bh; r++)
        for (i32 c : {x, x + 1, x + 2, x + bw - 3, x + bw - 2, x + bw - 1})
            if (r >= y + 2 && r < y + bh - 4 && c >= x + 2 && c < x + bw - 2) {
                EXPECT_NE(C.at(c, r), dot);
            }
}

TEST(PanelFace, DotsOnTheBottomBandAndAcrossTheEdges) {
    // At s = 1 a clock board is 13 rows high: its last dot row falls on the
    // darker bottom band. A board across the canvas edges draws only its
    // visible part, with the stagger of its own rows.
    const i32 s = 1;
    PanelCanvas C(60, 40, BG);
    panel_face(C.W.get(), 4, 6, PL_PANEL_CLOCK, s);
    const i32 bh = 7 * s + 4 * s + 2, band_row = 6 + bh - 4;
    // Columns 19 and 20 lie between the colon and the minutes; the dots of
    // row 15 start on an even column ((15 >> 1) & 1 = 1, 4 + 3 + 1 = 8).
    ASSERT_EQ(band_row, 15);
    EXPECT_EQ(C.at(20, band_row), mixc(0x10162Au, 0x2B3A66u, 70));
    EXPECT_EQ(C.at(19, band_row), 0x10162Au);
    for (i32 x : {-17, -1, 0, 45, 59})
        for (i32 y : {-9, -1, 30, 39}) {
            PanelCanvas A(60, 40, BG), Big(200, 120, BG);
            A.W->cam_dy = 2;
            Big.W->cam_dy = 2 + 40;
            panel_face(A.W.get(), x, y, PL_PANEL_DATE, 2);
            panel_face(Big.W.get(), x + 70, y, PL_PANEL_DATE, 2);
            for (i32 r = 0; r < 40; r++)
                for (i32 c = 0; c < 60; c++) ASSERT_EQ(A.at(c, r), Big.at(c + 70, r + 40)) << x << " " << y;
            EXPECT_TRUE(A.guards_intact());
        }
}

// The board's size is kept between the calls that ask for it: whatever
// field the content reads changes (the hour into two digits, the 24-hour
// flag, the date style and its fall-back year, the temperature, its
// unit, a value that is not a number), the kept size must be the measured
// one, for every kind asked in turn and on two threads at once.
namespace {

bool sizes_agree(u32 seed, i32 rounds) {
    PanelCanvas C(64, 64, BG);
    pl_world *W = C.W.get();
    const f32 TEMPS[] = {-40.5f, -9.6f, -0.4f, 0.0f, 9.49f, 9.5f, 99.5f, 1e9f, std::numeric_limits<f32>::quiet_NaN()};
    for (i32 i = 0; i < rounds; i++) {
        const u32 h = lowbias32(seed + (u32)i * 0x9E3779B9u);
        W->clock24 = (i32)(h & 1u);
        W->hour = (i32)((h >> 1) % 26u) - 1;
        W->min = (i32)((h >> 6) % 61u);
        W->sec = (i32)((h >> 12) & 1u);
        W->mday = 1 + (i32)((h >> 13) % 31u);
        W->wday = (i32)((h >> 18) % 9u) - 1;
        W->mon = (i32)((h >> 22) % 13u);
        W->year = (h & 0x100u) ? 1999 : 2026 + (i32)((h >> 9) & 3u);
        W->panel_date_style = (i32)((h >> 26) % 7u) - 1;
        W->fahr = (i32)((h >> 30) & 1u);
        W->wx_temp = TEMPS[(h >> 3) % 9u];
        const i32 kind = (i32)((h >> 27) % 3u), s = 1 + (i32)((h >> 29) % 3u);
        i32 bw = 0, bh = 0, ch = 0;
        panel_board_size(W, kind, s, &bw, &bh);
        const i32 cw = info_content(W, kind, s, 0, 0, 0, &ch);
        if (bw != cw + 4 * s + 2 || bh != ch + 4 * s + 2) return false;
    }
    return true;
}

}  // namespace

TEST(PanelContent, KeptBoardSizesAreTheMeasuredOnes) {
    EXPECT_TRUE(sizes_agree(1u, 20000));
    bool a = false, b = false;
    std::thread t1([&] { a = sizes_agree(2u, 20000); }), t2([&] { b = sizes_agree(3u, 20000); });
    t1.join();
    t2.join();
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
}
