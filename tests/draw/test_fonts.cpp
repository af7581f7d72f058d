// The 3x5 and 5x7 bitmap fonts: widths, glyph shapes and clipping.
#include <string>

#include "draw_fixture.h"

namespace {

// The lit dots of the canvas inside a box, as rows of "#" and ".".
std::vector<std::string> picture(const DrawCanvas &C, i32 x0, i32 y0, i32 w, i32 h) {
    // Scans the box row by row from the top, left to right within each row, and marks any non-zero
    // pixel as lit, whatever its colour.
    std::vector<std::string> out;
    for (i32 y = y0; y < y0 + h; y++) {
        std::string row;
        for (i32 x = x0; x < x0 + w; x++) row += C.at(x, y) ? '#' : '.';
        out.push_back(row);
    }
    return out;
}

// Expected widths follow scale * (n * glyph width + (n - 1)) with glyph widths 3 and 5. For
// example "123" at scale 1 gives 3*3+2 = 11 and 3*5+2 = 17, and "A1" at scale 2 gives 2*(5+1+5) =
// 22. An empty string gives 0 at any scale.
struct WidthCase { const char *s; i32 scale; i32 w35, w57; };

TEST(Fonts, MeasuringRule) {
    const WidthCase cases[] = {
        {"", 1, 0, 0}, {"", 3, 0, 0}, {"A", 1, 3, 5}, {"A1", 2, 14, 22},
        {"123", 1, 11, 17}, {"12:34", 2, 38, 58}, {"ab", 1, 7, 11},
    };
    for (const WidthCase &c : cases) {
        EXPECT_EQ(text35_w(c.s, c.scale), c.w35) << c.s;
        EXPECT_EQ(text57_w(c.s, c.scale), c.w57) << c.s;
        DrawCanvas C(64, 64);
        // Drawing returns the same advance that the measuring functions report.
        EXPECT_EQ(text35(C.W.get(), 0, 0, c.s, c.scale, 0xFFFFFF), c.w35);
        EXPECT_EQ(text57(C.W.get(), 0, 0, c.s, c.scale, 0xFFFFFF), c.w57);
        EXPECT_EQ(text57(nullptr, 0, 0, c.s, c.scale, 0xFFFFFF, 0), c.w57);  // measure only
    }
}

TEST(Fonts, MeasureOnlyDrawsNothing) {
    DrawCanvas C(64, 64);
    // The trailing 0 suppresses drawing even with a real canvas, yet the width 2*(5+1+5) = 22 is
    // still returned.
    EXPECT_EQ(text57(C.W.get(), 2, 2, "88", 2, 0xFFFFFF, 0), 22);
    EXPECT_TRUE(C.not_equal(0).empty());
}

TEST(Fonts, Glyphs35) {
    DrawCanvas C(64, 64);
    text35(C.W.get(), 1, 1, "SZJ4Q", 1, 0xFFFFFF);
    const std::vector<std::string> want = {
        "..##.###...#.#.#..#...",
        ".#.....#...#.#.#.#.#..",
        "..#...#....#.###.#.#..",
        "...#.#...#.#...#.##...",
        ".##..###..#....#..##..",
    };
    // The text starts at x = 1, so column 0 stays blank. Glyphs advance 4 columns and land at 1,
    // 5, 9, 13 and 17.
    EXPECT_EQ(picture(C, 0, 1, 22, 5), want);
    // The blank rows above and below confirm that a 3x5 glyph covers exactly 5 rows.
    EXPECT_EQ(picture(C, 0, 0, 22, 1)[0], std::string(22, '.'));
    EXPECT_EQ(picture(C, 0, 6, 22, 1)[0], std::string(22, '.'));
}

TEST(Fonts, Glyphs35LowerCaseAndScale) {
    DrawCanvas C(64, 64);
    text35(C.W.get(), 0, 0, "ab", 3, 0xFFFFFF);
    // Lower-case letters light nothing, although text35_w still gives them width.
    EXPECT_TRUE(C.not_equal(0).empty());
    // "A1" at scale 2: 10 + 8 dots of 2 x 2 pixels; the "1" starts 8 columns on.
    text35(C.W.get(), 0, 0, "A1", 2, 0x00FF00);
    EXPECT_EQ(C.count_not(0), 18u * 4u);
    EXPECT_EQ(C.at(2, 0), 0x00FF00u);   // A's top dot is the middle column
    EXPECT_EQ(C.at(3, 1), 0x00FF00u);
    EXPECT_EQ(C.at(0, 0), 0u);
    EXPECT_EQ(C.at(10, 0), 0x00FF00u);  // 1's top dot, middle column of the second glyph
    EXPECT_EQ(C.at(8, 8), 0x00FF00u);   // 1's foot spans the glyph
    EXPECT_EQ(C.at(12, 9), 0x00FF00u);
}

TEST(Fonts, Glyphs57) {
    DrawCanvas C(64, 64);
    text57(C.W.get(), 0, 0, "7F-C", 1, 0xFFFFFF);
    const std::vector<std::string> want = {
        "#####.#####........###....",
        "....#.#...........#...#...",
        "...#..#...........#.......",
        "..#...####...###..#.......",
        ".#....#...........#.......",
        ".#....#...........#...#...",
        ".#....#............###....",
    };
    EXPECT_EQ(picture(C, 0, 0, 26, 7), want);
}

TEST(Fonts, Glyphs57Digits) {
    DrawCanvas C(64, 64);
    // With an advance of 6 per glyph, the "6" starts at column 12.
    text57(C.W.get(), 0, 0, "0.6", 1, 0xFFFFFF);  // "." draws nothing but advances
    const std::vector<std::string> want = {
        ".###..........##..",
        "#...#........#....",
        "#..##.......#.....",
        "#.#.#.......####..",
        "##..#.......#...#.",
        "#...#.......#...#.",
        ".###.........###..",
    };
    EXPECT_EQ(picture(C, 0, 0, 18, 7), want);
}

TEST(Fonts, DotsClipAndFollowTheOffset) {
    DrawCanvas C(60, 44);
    // cam_dy pushes the drawing 40 rows down, so on this 60x44 canvas only a 3x4 corner of the
    // scaled "8" can land.
    C.W->cam_dy = 40;
    text57(C.W.get(), 57, 0, "8", 2, 0xFFFFFF);
    for (auto p : C.not_equal(0)) {
        EXPECT_GE(p.first, 57);
        EXPECT_GE(p.second, 40);
    }
    EXPECT_FALSE(C.not_equal(0).empty());
    // These two calls only have to finish. Their glyph boxes lie wholly off the canvas, the second
    // one near the top of the i32 range.
    text35(C.W.get(), -100, -100, "HELLO", 4, 0xFFFFFF);
    text35(C.W.get(), 2000000000, 0, "WW", 1000, 0xFFFFFF);  // far off the canvas
}

}  // namespace
