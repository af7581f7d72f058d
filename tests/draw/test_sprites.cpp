// Sprite colours and the four blitters.
#include <cstring>

#include "draw_fixture.h"

namespace {

struct ColCase { char ch; i32 alt; u32 want; };

TEST(Sprites, ColourTables) {
    const ColCase cases[] = {
        {'W', 0, 0xFFFFFF}, {'O', 1, 0x4F8FF5}, {'O', 0, 0xFF6A3A}, {'K', 1, 0x1D1020}, {'K', 0, 0x1D1020},
        {'d', 0, 0},        {'z', 0, 0},        {'!', 0, 0},        {'8', 0, 0},        {'@', 0, 0},
        {'0', 0, 0x2E8B6A}, {'7', 0, 0x3A2A22}, {'y', 0, 0xFFE45E}, {'x', 0, 0x4FA05A}, {'k', 0, 0x101018},
        {'A', 0, 0xA9A9B8}, {'Z', 0, 0x4A4A5A}, {'a', 0, 0x8FE8C0}, {'s', 0, 0x9FE8FF}, {'t', 0, 0xFFF59A},
        // The six letters of the solid hero, and the table letters that are not among them.
        {'C', 1, 0xFFB6E0}, {'D', 1, 0x2F5FC8}, {'H', 1, 0x9AC4FF}, {'L', 1, 0x9AC4FF}, {'M', 1, 0x1F3F90},
        {'C', 0, 0xFF9EB5}, {'D', 0, 0xD44A22}, {'H', 0, 0xFF9A6A}, {'M', 0, 0xA7341A},
        {'Y', 1, 0xFFD23F}, {'P', 1, 0xFF4D6D}, {'E', 1, 0x6CCB52}, {'N', 1, 0x2F5FA8},
        {(char)0xC8, 0, 0}, {'\x01', 0, 0}, {'{', 0, 0},
    };
    for (const ColCase &c : cases) EXPECT_EQ(sp_col(c.ch, c.alt), c.want) << c.ch << " alt " << c.alt;
    int nonzero = 0;
    for (u32 c : SP_PAL) nonzero += c != 0;
    EXPECT_EQ(nonzero, 53);
}

PL_SPRITE(T_STEP, "WW.", "W");
PL_SPRITE(T_DOT, "W");
PL_SPRITE(T_L, "RRRR", "R...", "R.K.");
PL_SPRITE(T_WIDE, "AAAAAAAAAAAAA", "B.B.B.B.B.B.B");
PL_SPRITE(T_ELEVEN, "ABCDEFGIJKL");
PL_SPRITE(T_BLACK, "d!z");

using Pts = std::set<std::pair<i32, i32>>;

TEST(Sprites, BlitAndMirror) {
    DrawCanvas C(40, 30);
    EXPECT_EQ(sprite_w(&T_STEP), 3);
    blit(C.W.get(), &T_STEP, 10, 5, 0);
    EXPECT_EQ(C.not_equal(0), (Pts{{10, 5}, {11, 5}, {10, 6}}));
    C.fill(0);
    blit(C.W.get(), &T_STEP, 10, 5, 1);
    EXPECT_EQ(C.not_equal(0), (Pts{{11, 5}, {12, 5}, {12, 6}}));
    EXPECT_EQ(C.at(12, 6), 0xFFFFFFu);
    // Characters outside the table are drawn black, not skipped.
    C.fill(0x777777);
    blit(C.W.get(), &T_BLACK, 0, 0, 0);
    EXPECT_EQ(C.at(0, 0), 0u);
    EXPECT_EQ(C.at(2, 0), 0u);
    // Rows go through cam_dy and clip.
    C.fill(0);
    C.W->cam_dy = -5;
    blit(C.W.get(), &T_L, -1, 5, 0);
    EXPECT_EQ(C.not_equal(0), (Pts{{0, 0}, {1, 0}, {2, 0}, {1, 2}}));
    EXPECT_EQ(C.at(1, 2), 0x1D1020u);
}

TEST(Sprites, EmptySpriteDrawsNothing) {
    static constexpr pl_sprite NONE = {0, nullptr};
    DrawCanvas C(20, 20);
    blit(C.W.get(), &NONE, 1, 1, 1);
    blit_outlined(C.W.get(), &NONE, 1, 1, 0, 80);
    blit_cols(C.W.get(), &NONE, 1, 1, 0, 0);
    blit_rot(C.W.get(), &NONE, 0, 0, 4, 4, 2.0f, 2.0f, 10, 10, 3);
    EXPECT_TRUE(C.not_equal(0).empty());
}

TEST(Sprites, OutlineOfOnePixel) {
    DrawCanvas C(20, 20, 0xFFFFFF);
    blit_outlined(C.W.get(), &T_DOT, 5, 5, 0, 80);
    const u32 dark = mixc(0xFFFFFF, PL_INK, 80);
    EXPECT_EQ(C.at(5, 5), 0xFFFFFFu);
    for (auto p : {std::pair{4, 5}, {6, 5}, {5, 4}, {5, 6}}) EXPECT_EQ(C.at(p.first, p.second), dark);
    EXPECT_EQ(C.not_equal(0xFFFFFF).size(), 4u);  // not the diagonals

    // Alpha 0 leaves the canvas as a plain blit would.
    DrawCanvas A(20, 20, 0x336699), B(20, 20, 0x336699);
    blit_outlined(A.W.get(), &T_L, 3, 3, 1, 0);
    blit(B.W.get(), &T_L, 3, 3, 1);
    EXPECT_EQ(A.buf, B.buf);
}

TEST(Sprites, OutlineBlendsEachCellOnceAndFollowsTheMirror) {
    // "RRRR" / "R..." / "R.K.": the cell (1, 1) has three opaque neighbours
    // and is still blended only once.
    DrawCanvas C(20, 20, 0xFFFFFF);
    blit_outlined(C.W.get(), &T_L, 5, 5, 0, 255);
    const u32 once = mixc(0xFFFFFF, PL_INK, 255);
    EXPECT_EQ(C.at(6, 6), once);
    EXPECT_EQ(C.at(4, 5), once);   // left of row 0
    EXPECT_EQ(C.at(9, 5), once);   // right of row 0, past W - 1
    EXPECT_EQ(C.at(8, 6), once);       // cell (1, 3) below the end of row 0
    EXPECT_EQ(C.at(4, 4), 0xFFFFFFu);  // a diagonal corner is not outlined
    EXPECT_EQ(C.at(6, 5), sp_col('R', 0));
}

TEST(Sprites, OutlineMirrored) {
    DrawCanvas A(20, 20, 0xFFFFFF);
    blit_outlined(A.W.get(), &T_STEP, 5, 5, 1, 100);
    // Mirrored "WW." / "W" lands at columns 6, 7 and 7; the outline of the
    // short row's end sits left of column 7 on row 6.
    const u32 dark = mixc(0xFFFFFF, PL_INK, 100);
    EXPECT_EQ(A.at(6, 5), 0xFFFFFFu);
    EXPECT_EQ(A.at(7, 6), 0xFFFFFFu);
    EXPECT_EQ(A.at(6, 6), dark);
    EXPECT_EQ(A.at(8, 5), dark);
    EXPECT_EQ(A.at(8, 6), dark);
    EXPECT_EQ(A.at(5, 5), dark);
    EXPECT_EQ(A.at(7, 7), dark);
}

TEST(Sprites, BlitColsWindow) {
    DrawCanvas A(40, 20), B(40, 20);
    blit_cols(A.W.get(), &T_ELEVEN, 3, 3, 0, 11);
    EXPECT_TRUE(A.not_equal(0).empty());
    blit_cols(A.W.get(), &T_ELEVEN, 3, 3, 1, 0);
    blit(B.W.get(), &T_ELEVEN, 3, 3, 1);
    EXPECT_EQ(A.buf, B.buf);

    A.fill(0);
    blit_cols(A.W.get(), &T_ELEVEN, 3, 3, 0, 8);
    EXPECT_EQ(A.not_equal(0), (Pts{{11, 3}, {12, 3}, {13, 3}}));  // nothing shifts left
    EXPECT_EQ(A.at(11, 3), sp_col('J', 0));

    // Columns 11 and beyond are never drawn.
    A.fill(0);
    blit_cols(A.W.get(), &T_WIDE, 0, 0, 0, 0);
    for (auto p : A.not_equal(0)) EXPECT_LT(p.first, 11);
    EXPECT_EQ(A.not_equal(0).size(), 11u + 6u);
}

// Canvas position of frame point (X, Y) for a right-angle turn about an
// integral pivot (px, py) landing on (dx, dy).
std::pair<i32, i32> turn(i32 dir, i32 X, i32 Y, i32 px, i32 py, i32 dx, i32 dy) {
    switch (dir & 7) {
    case 0: return {dx + X - px, dy + Y - py};
    case 2: return {dx + py - 1 - Y, dy + X - px};
    case 4: return {dx + px - 1 - X, dy + py - 1 - Y};
    default: return {dx + Y - py, dy + px - 1 - X};  // 6
    }
}

TEST(Sprites, BlitRotRightAnglesAgainstBlit) {
    // T_L sits at (1, 2) of an 8 x 6 frame whose pivot is (4, 3).
    const i32 ox = 1, oy = 2, px = 4, py = 3, dx = 20, dy = 15;
    for (i32 dir : {0, 2, 4, 6, 8, -4, 10}) {
        DrawCanvas A(40, 30), B(40, 30);
        blit_rot(A.W.get(), &T_L, ox, oy, 8, 6, (f32)px, (f32)py, dx, dy, dir);
        for (i32 i = 0; i < T_L.rows; i++)
            for (i32 j = 0; T_L.r[i][j]; j++)
                if (T_L.r[i][j] != '.') {
                    auto p = turn(dir, ox + j, oy + i, px, py, dx, dy);
                    pset(B.W.get(), p.first, p.second, sp_col(T_L.r[i][j], 0));
                }
        EXPECT_EQ(A.buf, B.buf) << "dir " << dir;
        if ((dir & 7) == 0) {
            DrawCanvas Cb(40, 30);
            blit(Cb.W.get(), &T_L, dx - px + ox, dy - py + oy, 0);
            EXPECT_EQ(A.buf, Cb.buf);
        }
    }
}

TEST(Sprites, BlitRotDirectionIsTakenModuloEight) {
    for (i32 dir = 0; dir < 8; dir++) {
        DrawCanvas A(40, 30), B(40, 30), Cm(40, 30);
        blit_rot(A.W.get(), &T_L, 1, 2, 8, 6, 4.3f, 2.6f, 20, 15, dir);
        blit_rot(B.W.get(), &T_L, 1, 2, 8, 6, 4.3f, 2.6f, 20, 15, dir + 8);
        blit_rot(Cm.W.get(), &T_L, 1, 2, 8, 6, 4.3f, 2.6f, 20, 15, dir - 16);
        EXPECT_EQ(A.buf, B.buf) << dir;
        EXPECT_EQ(A.buf, Cm.buf) << dir;
        EXPECT_GE(A.count_not(0), 5u) << dir;  // every turn shows the sprite
    }
}

TEST(Sprites, BlitRotInAHugeFrame) {
    // The sprite sits near the pivot of a frame far larger than the canvas:
    // it turns exactly as in a small frame.
    struct FrameCase { i32 fw, fh; };
    for (FrameCase f : {FrameCase{8, 6}, FrameCase{70000, 70000}, FrameCase{2000000000, 3}}) {
        for (i32 dir = 0; dir < 8; dir++) {
            DrawCanvas A(40, 30), B(40, 30);
            blit_rot(A.W.get(), &T_L, 1000, 2000, f.fw, f.fh, 1003.0f, 2001.0f, 20, 15, dir);
            blit_rot(B.W.get(), &T_L, 1, 2, 8, 6, 4.0f, 3.0f, 20, 15, dir);
            EXPECT_EQ(A.buf, B.buf) << f.fw << " dir " << dir;
            EXPECT_GE(A.count_not(0), 5u) << f.fw << " dir " << dir;
        }
    }
    // The same turn with the pivot landing off the canvas still shows the
    // part of the sprite that falls on it.
    DrawCanvas A(40, 30), B(40, 30);
    blit_rot(A.W.get(), &T_L, 1000, 2000, 70000, 70000, 1003.0f, 2001.0f, 20, -1, 0);
    blit(B.W.get(), &T_L, 17, -2, 0);
    EXPECT_EQ(A.buf, B.buf);
    EXPECT_FALSE(A.not_equal(0).empty());
}

PL_SPRITE(T_BAR, "WWWWWWWWW");

TEST(Sprites, BlitRotDiagonals) {
    // A bar of nine cells turned about its middle: odd directions lie on the
    // diagonals, clockwise on the screen as dir grows.
    struct DiagCase { i32 dir; i32 slope; };  // +1: down-right, -1: up-right
    for (DiagCase c : {DiagCase{1, 1}, DiagCase{3, -1}, DiagCase{5, 1}, DiagCase{7, -1}, DiagCase{9, 1}}) {
        DrawCanvas A(40, 40);
        blit_rot(A.W.get(), &T_BAR, 0, 0, 9, 1, 4.5f, 0.5f, 20, 20, c.dir);
        auto lit = A.not_equal(0);
        EXPECT_GE(lit.size(), 6u) << c.dir;  // nine cells span about 6.4 pixels diagonally
        for (auto p : lit) {
            i32 v = p.first - 20, i = p.second - 20;
            EXPECT_LE(std::abs(i - c.slope * v), 2) << "dir " << c.dir << " at " << v << "," << i;
        }
    }
}

}  // namespace
