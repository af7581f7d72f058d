// The props several holidays share: the gift box (Christmas and Valentine's
// Day), the pumpkin (Thanksgiving, Halloween and the panel trim) and the
// jack-o'-lantern (Halloween and the panel trim).
#include <cmath>

#include "holidays/hol_paint.h"
#include "prop_canvas.h"

namespace {

using prop_test::Canvas;
using prop_test::cols;

constexpr u32 BG = 0x000000u;

// ---- Ellipse rows ----------------------------------------------------------------

// Every ellipse the props fill, with the offset range each painter scans; wide
// marks the ones whose range the painter chose itself, which must hold the
// whole ellipse.
struct EllipseCase {
    f32 a, b;
    i32 rx, ry;
    bool wide;
};

class HalloweenEllipse : public ::testing::TestWithParam<EllipseCase> {};

// The direct test: every offset in range with (dx/a)^2 + (dy/b)^2 <= 1.
std::set<std::pair<i32, i32>> direct(i32 cx, i32 cy, f32 a, f32 b, i32 rx, i32 ry, i32 w, i32 h) {
    std::set<std::pair<i32, i32>> s;
    for (i32 dy = -ry; dy <= ry; dy++)
        for (i32 dx = -rx; dx <= rx; dx++) {
            const f32 p = (f32)dx / a, q = (f32)dy / b;
            const i32 x = cx + dx, y = cy + dy;
            if (p * p + q * q <= 1.0f && x >= 0 && x < w && y >= 0 && y < h) s.insert({x, y});
        }
    return s;
}

TEST_P(HalloweenEllipse, RowRunsAreTheDirectTest) {
    const EllipseCase ec = GetParam();
    // In the middle, and cut by the left and top edges.
    for (auto [cx, cy] : {std::pair{30, 25}, std::pair{2, 1}, std::pair{57, 48}}) {
        Canvas c(60, 50, BG);
        hol_paint::ellipse(c.W.get(), cx, cy, ec.a, ec.b, ec.rx, ec.ry, 0xFFFFFFu);
        EXPECT_EQ(c.equal(0xFFFFFFu), direct(cx, cy, ec.a, ec.b, ec.rx, ec.ry, 60, 50)) << ec.a << " x " << ec.b;
        if (ec.wide) {
            EXPECT_EQ(c.equal(0xFFFFFFu), direct(cx, cy, ec.a, ec.b, 24, 24, 60, 50));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Props, HalloweenEllipse,
    ::testing::Values(EllipseCase{5.0f, 3.0f, 6, 6, false}, EllipseCase{6.0f, 4.0f, 7, 7, false},  // pumpkin, jack
                      EllipseCase{7.0f, 5.0f, 8, 8, false}, EllipseCase{8.0f, 6.0f, 9, 9, false},
                      EllipseCase{9.0f, 7.0f, 10, 10, false},
                      EllipseCase{5.2f, 4.4f, 7, 7, false}, EllipseCase{3.4f, 2.8f, 5, 5, false},  // turkey
                      EllipseCase{6.0f, 4.0f, 7, 7, false}, EllipseCase{4.0f, 2.0f, 5, 5, false},  // table
                      EllipseCase{3.5f, 4.5f, 6, 6, false},                                        // owl
                      EllipseCase{6.5f, 4.5f, 8, 8, false}, EllipseCase{4.5f, 3.0f, 6, 6, false},  // tombs
                      EllipseCase{8.0f, 6.5f, 9, 7, true}, EllipseCase{4.0f, 2.5f, 5, 5, false},   // pot, sheen
                      EllipseCase{10.0f, 5.0f, 10, 5, true}, EllipseCase{6.5f, 3.5f, 7, 4, true},  // cat
                      EllipseCase{4.4f, 4.0f, 5, 4, true},
                      // Edge cases of the row walk: runs cut by the box (a wide, then a tall one),
                      // a negative radius, and radii of 0 (no offset passes).
                      EllipseCase{20.0f, 1.5f, 12, 2, false}, EllipseCase{0.6f, 9.0f, 3, 9, false},
                      EllipseCase{-5.0f, 3.0f, 6, 6, false}, EllipseCase{0.0f, 3.0f, 4, 4, false},
                      EllipseCase{3.0f, 0.0f, 4, 4, false}));

// A call site whose ellipse never changes keeps its runs: they paint the
// direct test's pixels too, in the middle and cut by the edges.
template <i32 RY>
void expect_kept_runs(f32 a, f32 b, i32 rx) {
    const auto E = hol_paint::ellipse_runs_of<RY>(a, b, rx);
    for (auto [cx, cy] : {std::pair{30, 25}, std::pair{2, 1}, std::pair{57, 48}, std::pair{-3, 49}}) {
        Canvas c(60, 50, BG);
        hol_paint::ellipse_kept(c.W.get(), cx, cy, E, 0xFFFFFFu);
        EXPECT_EQ(c.equal(0xFFFFFFu), direct(cx, cy, a, b, rx, RY, 60, 50)) << a << " x " << b << " at " << cx;
        EXPECT_TRUE(c.guards_intact());
    }
}

TEST(HalloweenEllipseKept, KeptRunsAreTheDirectTest) {
    expect_kept_runs<7>(5.2f, 4.4f, 7), expect_kept_runs<5>(3.4f, 2.8f, 5);   // turkey
    expect_kept_runs<7>(6.0f, 4.0f, 7), expect_kept_runs<5>(4.0f, 2.0f, 5);   // table
    expect_kept_runs<6>(3.5f, 4.5f, 6);                                        // owl
    expect_kept_runs<8>(6.5f, 4.5f, 8), expect_kept_runs<6>(4.5f, 3.0f, 6);   // tombs
    expect_kept_runs<7>(8.0f, 6.5f, 9), expect_kept_runs<5>(4.0f, 2.5f, 5);   // pot, sheen
    expect_kept_runs<5>(10.0f, 5.0f, 10), expect_kept_runs<4>(6.5f, 3.5f, 7);  // cat
    expect_kept_runs<4>(4.4f, 4.0f, 5);
    expect_kept_runs<2>(20.0f, 1.5f, 12), expect_kept_runs<9>(0.6f, 9.0f, 3);  // runs cut by the box
    expect_kept_runs<6>(-5.0f, 3.0f, 6), expect_kept_runs<4>(0.0f, 3.0f, 4), expect_kept_runs<4>(3.0f, 0.0f, 4);
}

// ---- Gift box ----------------------------------------------------------------

struct GiftCase {
    i32 w, h;
    u32 box, ribbon;
};

class ChristmasGift : public ::testing::TestWithParam<GiftCase> {};

TEST_P(ChristmasGift, BoxEdgesRibbonAndBow) {
    const GiftCase gc = GetParam();
    Canvas c(60, 40, BG);
    const i32 x = 20, ybot = 30, m = x + gc.w / 2;
    hol_gift(c.W.get(), x, ybot, gc.w, gc.h, gc.box, gc.ribbon);
    const u32 top = lerpc(gc.box, 0xFFFFFFu, 0.3f), bottom = mulc(gc.box, 0.7f);
    // The upright ribbon is the two columns from x + w/2, right of centre for an odd w.
    for (i32 y = ybot - gc.h; y <= ybot - 1; y++) {
        EXPECT_EQ(c.at(m, y), gc.ribbon);
        EXPECT_EQ(c.at(m + 1, y), gc.ribbon);
    }
    // Cross ribbon on row ybot - h/2 across the whole box.
    for (i32 xx = x; xx < x + gc.w; xx++) EXPECT_EQ(c.at(xx, ybot - gc.h / 2), gc.ribbon);
    // Top and bottom edges beside the ribbon; the box colour in between.
    EXPECT_EQ(c.at(x, ybot - gc.h), top);
    EXPECT_EQ(c.at(x + gc.w - 1, ybot - 1), bottom);
    EXPECT_EQ(c.at(x, gc.h / 2 == 2 ? ybot - 3 : ybot - 2), gc.box);
    // Nothing outside columns x .. x + w - 1 below the bow, nothing below ybot - 1.
    for (auto [px, py] : c.not_equal(BG)) {
        EXPECT_LT(py, ybot);
        EXPECT_GE(py, ybot - gc.h - 2);
        if (py >= ybot - gc.h) {
            EXPECT_GE(px, x);
            EXPECT_LT(px, x + gc.w);
        }
    }
    // The bow: two 2 x 2 loops and a darker knot between them.
    for (i32 y = ybot - gc.h - 2; y <= ybot - gc.h - 1; y++) {
        EXPECT_EQ(c.row_not(y, BG).size(), y == ybot - gc.h - 1 ? 5u : 4u);
        for (i32 xx : {m - 2, m - 1, m + 2, m + 3}) EXPECT_EQ(c.at(xx, y), gc.ribbon);
    }
    EXPECT_EQ(c.at(m, ybot - gc.h - 1), mulc(gc.ribbon, 0.8f));
    EXPECT_EQ(c.at(m + 1, ybot - gc.h - 1), BG);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChristmasGift,
                         ::testing::Values(GiftCase{9, 7, 0xD42A2Au, 0xFFD23Fu}, GiftCase{8, 9, 0x1E8A3Au, 0xE8302Au},
                                           GiftCase{7, 5, 0x3A6FD8u, 0xFFFFFFu},
                                           GiftCase{13, 7, 0xE8302Au, 0xFFFFFFu}));

TEST(ChristmasGiftColours, KnotAndEdgesOfTheFirstGift) {
    Canvas c(40, 30, BG);
    hol_gift(c.W.get(), 10, 20, 9, 7, 0xD42A2Au, 0xFFD23Fu);
    EXPECT_EQ(c.at(14, 12), 0xCCA832u);  // knot: 0xFFD23F x 0.8
    EXPECT_EQ(c.at(10, 13), 0xE16A6Au);  // top edge: 0xD42A2A lightened by 0.3
    EXPECT_EQ(c.at(10, 19), 0x941D1Du);  // bottom edge: 0xD42A2A x 0.7
    EXPECT_EQ(c.at(14, 15), 0xFFD23Fu);  // upright ribbon at x + 4 for w = 9
    EXPECT_EQ(c.at(13, 15), 0xD42A2Au);
}

// ---- Pumpkin ------------------------------------------------------------------

class ThanksgivingPumpkin : public ::testing::TestWithParam<i32> {};

TEST_P(ThanksgivingPumpkin, SizeStemAndLowestPixel) {
    const i32 r = GetParam();
    Canvas c(60, 40, BG);
    const i32 cx = 30, ybot = 30;
    hol_pumpkin(c.W.get(), cx, ybot, r);
    const auto drawn = c.not_equal(BG);
    i32 x0 = 999, x1 = -999, y0 = 999, y1 = -999;
    for (auto [x, y] : drawn) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    EXPECT_EQ(x1 - x0 + 1, 2 * r + 5);  // body half-width r + 2
    EXPECT_EQ(x0, cx - r - 2);
    EXPECT_EQ(y1, ybot);  // lowest pixel on ybot
    EXPECT_EQ(c.at(cx, ybot), 0xE8742Au);
    EXPECT_EQ(y0, ybot - 2 * r - 1);  // the stem reaches one row above the body
    for (i32 y = ybot - 2 * r - 1; y <= ybot - 2 * r; y++)
        for (i32 x = cx - 1; x <= cx; x++) EXPECT_EQ(c.at(x, y), 0x3F7A2Au);
    EXPECT_EQ(c.at(cx - r + 1, ybot - r - 1), 0xFFA060u);
    // Three ribs reaching down to ybot - 1.
    for (i32 x : {cx - 1, cx + r / 2, cx - r / 2 - 1}) EXPECT_EQ(c.at(x, ybot - 1), 0xC4561Au);
    EXPECT_EQ(c.at(cx - 1, ybot - r), 0xC4561Au);
    EXPECT_EQ(c.at(cx + r / 2, ybot - r), 0xE8742Au);
}

INSTANTIATE_TEST_SUITE_P(Radii, ThanksgivingPumpkin, ::testing::Values(3, 4, 5, 6));

TEST(ThanksgivingPumpkinShape, RadiusFourIsThirteenWideAndNineTall) {
    Canvas c(40, 30, BG);
    hol_pumpkin(c.W.get(), 20, 25, 4);
    // Body rows 17 .. 25 (nine rows), its top pixel under the stem.
    EXPECT_EQ(c.row_not(21, BG).size(), 13u);
    EXPECT_EQ(c.row_not(17, BG), cols(19, 20));  // the stem covers the body's top pixel
    EXPECT_EQ(c.row_not(16, BG), cols(19, 20));
    EXPECT_TRUE(c.row_not(15, BG).empty());
}

// ---- Jack-o'-lantern ---------------------------------------------------------------

// A clock at which the jack of the given phase is lit (want = true) or not.
f64 flicker_time(i32 phase, bool want) {
    for (i32 i = 0; i < 10000; i++) {
        const f32 t = (f32)(i * 0.01);
        const bool lit = sinf(7.0f * t + 1.7f * (f32)phase) + sinf(11.3f * t + (f32)phase) > 0.7f;
        if (lit == want) return i * 0.01;
    }
    return -1.0;
}

struct JackCase {
    i32 r;
    bool glow;
    size_t teeth;
};

class HalloweenJack : public ::testing::TestWithParam<JackCase> {};

TEST_P(HalloweenJack, FaceAndGlowBySize) {
    const JackCase jc = GetParam();
    for (bool lit : {false, true}) {
        Canvas c(60, 50, BG);
        c.W->t = flicker_time(2, lit);
        ASSERT_GE(c.W->t, 0.0);
        const i32 cx = 30, ybot = 35, cy = ybot - jc.r;
        hol_jack(c.W.get(), cx, ybot, jc.r, 2);
        const u32 F = lit ? 0xFFF0A0u : 0xFFC21Fu;
        const u32 glow = lit ? 0x130C02u : 0x0B0701u;  // 0xFF9A20 over black at 20 or 12
        const auto glowing = c.equal(glow);
        EXPECT_EQ(!glowing.empty(), jc.glow);
        for (auto [x, y] : glowing) EXPECT_EQ((x - cx + y - cy) & 1, 0);  // a checkerboard
        if (jc.r < 4) {
            EXPECT_EQ(c.at(cx - 1, cy - 1), F);
            EXPECT_EQ(c.at(cx + 1, cy - 1), F);
            EXPECT_EQ(c.at(cx, cy - 1), 0xE8742Au);
            EXPECT_EQ(c.equal(F).size(), 5u);  // two eyes, three-pixel mouth
        } else {
            const i32 h = jc.r / 2;
            // Slanted eyes: a 2 x 2 block with one more pixel above its outer column.
            EXPECT_EQ(c.at(cx - h - 1, cy - 3), F);
            EXPECT_EQ(c.at(cx - h, cy - 3), 0xE8742Au);
            EXPECT_EQ(c.at(cx + h + 1, cy - 3), F);
            EXPECT_EQ(c.at(cx + h, cy - 3), 0xE8742Au);
            size_t teeth = 0;
            for (i32 x = cx - jc.r - 3; x <= cx + jc.r + 3; x++) teeth += c.at(x, cy + 2) == F;
            EXPECT_EQ(teeth, jc.teeth);
            for (i32 x = cx - jc.r + 2; x <= cx + jc.r - 2; x++) EXPECT_EQ(c.at(x, cy + 1), F);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Radii, HalloweenJack,
                         ::testing::Values(JackCase{3, false, 0}, JackCase{4, true, 3}, JackCase{5, true, 4},
                                           JackCase{6, true, 5}, JackCase{7, true, 6}));

TEST(HalloweenJackGlow, IsTheWholeCheckerboardDisc) {
    // Every cell (dx + dy even) with dx^2 + dy^2 < (r + 5)^2 + 6 that the body
    // and face leave uncovered shows the glow, and no other cell does.
    for (i32 r = 3; r <= 7; r++)
        for (bool lit : {false, true}) {
            const f64 t = flicker_time(r, lit);
            std::set<std::pair<i32, i32>> covered;
            const auto glow = prop_test::blended_cells(
                [&](pl_world *W) {
                    W->t = t;
                    hol_jack(W, 40, 50, r, r);
                },
                &covered);
            const i32 lim = (r + 5) * (r + 5) + 6;
            const auto want = r < 4 ? std::set<std::pair<i32, i32>>{}
                                    : prop_test::checker_cells(
                                          40, 50 - r, r + 7, -(r + 5), r + 5,
                                          [lim](i32 dx, i32 dy) { return dx * dx + dy * dy < lim; }, covered);
            EXPECT_EQ(glow, want) << "r " << r << " lit " << lit;
        }
}

TEST(HalloweenJackFlicker, PhasesFlickerIndependently) {
    // Some moment shows one jack lit while the other of another phase is not.
    bool apart = false;
    for (i32 i = 0; i < 2000 && !apart; i++) {
        Canvas a(40, 40, BG), b(40, 40, BG);
        a.W->t = b.W->t = i * 0.013;
        hol_jack(a.W.get(), 20, 30, 5, 0);
        hol_jack(b.W.get(), 20, 30, 5, 3);
        apart = (a.at(20, 25 + 1) == 0xFFF0A0u) != (b.at(20, 25 + 1) == 0xFFF0A0u);
    }
    EXPECT_TRUE(apart);
}

TEST(HalloweenJackClip, WritesOnlyInsideTheCanvas) {
    for (i32 r = 3; r <= 7; r++)
        prop_test::expect_clipped([r](pl_world *W, i32 sx, i32 g) { hol_jack(W, sx, g, r, r); });
    for (i32 r = 3; r <= 6; r++)
        prop_test::expect_clipped([r](pl_world *W, i32 sx, i32 g) { hol_pumpkin(W, sx, g, r); });
    prop_test::expect_clipped(
        [](pl_world *W, i32 sx, i32 g) { hol_gift(W, sx, g, 13, 7, 0xE8302Au, 0xFFFFFFu); });
}

}  // namespace

// The three checkered glows (the jack-o'-lantern's, the witch's brew's and
// the Christmas lamp's) as their painters give them: each row's span found
// by the disc's test and blended four cells at a time, against every offset
// of the disc's box tested and blended on its own. On a textured canvas of
// odd widths, at places cutting every edge, with the camera lifting or
// lowering the rows, and at alphas of the lane form and of the store form.
TEST(CheckeredGlow, RowSpansAreTheCellsTestedOneByOne) {
    struct Disc {
        i32 rx, dy0, dy1;
        bool (*in)(i32 dx, i32 dy);
    };
    const Disc discs[] = {
        {14, -12, 12, [](i32 dx, i32 dy) { return dx * dx + dy * dy < 12 * 12 + 6; }},  // jack, r = 7
        {11, -9, 9, [](i32 dx, i32 dy) { return dx * dx + dy * dy < 9 * 9 + 6; }},       // jack, r = 4
        {11, -9, 4, [](i32 dx, i32 dy) { return dx * dx + 2 * dy * dy <= 119; }},       // brew
        {8, -8, 8, [](i32 dx, i32 dy) { return dx * dx + dy * dy <= 63; }},             // lamp
    };
    auto texture = [](i32 x, i32 y) { return (u32)(x * 0x0B1F37u + y * 0x3A0917u) & 0xFFFFFFu; };
    for (const Disc &D : discs)
        for (i32 cw : {1, 5, 26, 33})
            for (i32 alpha : {0, 12, 20, 254, 255, 400})
                for (i32 cx = -14; cx <= cw + 13; cx += 3)
                    for (i32 cy : {-10, 0, 7, 19})
                        for (i32 cam_dy : {0, -5, 6}) {
                            constexpr i32 CH = 21;
                            Canvas got(cw, CH), want(cw, CH);
                            for (Canvas *c : {&got, &want}) {
                                for (i32 y = 0; y < CH; y++)
                                    for (i32 x = 0; x < cw; x++) c->W->px[(size_t)y * cw + x] = texture(x, y);
                                c->W->cam_dy = cam_dy;
                            }
                            auto half = [&D](i32 dy) {
                                i32 h = D.rx;
                                while (h >= 0 && !D.in(h, dy)) h--;
                                return h;
                            };
                            hol_paint::glow_checker(got.W.get(), cx, cy, D.dy0, D.dy1, half, 0x6CFF3Au, alpha);
                            for (i32 dy = D.dy0; dy <= D.dy1; dy++)
                                for (i32 dx = -D.rx; dx <= D.rx; dx++)
                                    if (((dx + dy) & 1) == 0 && D.in(dx, dy))
                                        blend_px(want.W.get(), cx + dx, cy + dy, 0x6CFF3Au, alpha);
                            for (i32 y = 0; y < CH; y++)
                                for (i32 x = 0; x < cw; x++)
                                    ASSERT_EQ(got.at(x, y), want.at(x, y))
                                        << "rx" << D.rx << " w" << cw << " a" << alpha << " c" << cx << "," << cy
                                        << " dy" << cam_dy << " at " << x << "," << y;
                            EXPECT_TRUE(got.guards_intact());
                        }
}
