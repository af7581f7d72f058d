// The ten monuments: facings, animated lights, clock hands, shapes and
// shades, checked pixel by pixel on a bare canvas, and the fallback type.
#include <climits>

#include "backdrop_fixture.h"

using namespace bd_test;

namespace {

constexpr i32 AX = 160, AY = 150;  // anchor column and base row

struct px_case {
    const char *what;
    i32 type, facing;
    f64 t;
    i32 hour, min;
    i32 dx, dy;  // pixel (AX + dx, AY + dy)
    u32 want;
};

// clang-format off
const px_case CASES[] = {
    // Leaning tower: the church and the tower's top move with the facing,
    // the shading stays on the right.
    {"pisa church left end +1", LM_PISA, 1, 0, 12, 0, -46, -10, 0xEDE3C8u},
    {"pisa church shade +1", LM_PISA, 1, 0, 12, 0, -15, -10, 0xCFC3A4u},
    {"pisa church body -1", LM_PISA, -1, 0, 12, 0, 14, -10, 0xEDE3C8u},
    {"pisa church shade -1", LM_PISA, -1, 0, 12, 0, 45, -10, 0xCFC3A4u},
    {"pisa finial +1", LM_PISA, 1, 0, 12, 0, 8, -66, 0x6A4A3Au},
    {"pisa finial -1", LM_PISA, -1, 0, 12, 0, -8, -66, 0x6A4A3Au},
    {"pisa base shade -1", LM_PISA, -1, 0, 12, 0, 7, 0, 0xC7BEA8u},
    {"pisa base left -1", LM_PISA, -1, 0, 12, 0, -7, 0, 0xEDE3C8u},
    // Sphinx: lies left of the anchor looking right for +1, right of it
    // looking left for -1 (columns as given per facing).
    {"sphinx eye +1", LM_GIZA, 1, 0, 12, 0, -9, -29, 0x4A3418u},
    {"sphinx eye 2 +1", LM_GIZA, 1, 0, 12, 0, -4, -29, 0x4A3418u},
    {"sphinx eye -1", LM_GIZA, -1, 0, 12, 0, 4, -29, 0x4A3418u},
    {"sphinx eye 2 -1", LM_GIZA, -1, 0, 12, 0, 9, -29, 0x4A3418u},
    {"sphinx paw split +1", LM_GIZA, 1, 0, 12, 0, 8, -3, 0xA88444u},
    {"sphinx paw split -1", LM_GIZA, -1, 0, 12, 0, -9, -3, 0xA88444u},
    {"sphinx head left edge -1", LM_GIZA, -1, 0, 12, 0, 0, -37, 0xF0CE90u},
    // Night strip at t = 0 and 0.5.
    {"vegas text t0", LM_LAS_VEGAS, 1, 0.0, 12, 0, -50, -33, 0xFFFFFFu},
    {"vegas text t.5", LM_LAS_VEGAS, 1, 0.5, 12, 0, -50, -33, 0xFFE27Au},
    {"vegas window t0", LM_LAS_VEGAS, 1, 0.0, 12, 0, 20, -16, 0x4A2A5Au},
    {"vegas window t.5", LM_LAS_VEGAS, 1, 0.5, 12, 0, 20, -16, 0xFFE27Au},
    {"vegas window 2 t.5", LM_LAS_VEGAS, 1, 0.5, 12, 0, 24, -16, 0x4A2A5Au},
    {"vegas bulb t0", LM_LAS_VEGAS, 1, 0.0, 12, 0, -54, -37, 0xFF4FA3u},
    {"vegas bulb t.5", LM_LAS_VEGAS, 1, 0.5, 12, 0, -54, -37, 0xFF4FA3u},
    {"vegas bulb 2 t0", LM_LAS_VEGAS, 1, 0.0, 12, 0, -51, -37, 0xFFE27Au},
    {"vegas light t0", LM_LAS_VEGAS, 1, 0.0, 12, 0, 51, -95, BLANK},
    {"vegas light t.5", LM_LAS_VEGAS, 1, 0.5, 12, 0, 51, -95, 0xFF3030u},
    {"vegas beam left", LM_LAS_VEGAS, 1, 0.0, 12, 0, -7, -42, 0x1D1C12u},
    {"vegas beam right", LM_LAS_VEGAS, 1, 0.0, 12, 0, -6, -42, 0x0E0E09u},
    {"vegas star tip", LM_LAS_VEGAS, 1, 0.0, 12, 0, -32, -53, 0xFFE27Au},
    // Saucer tower: the aircraft light and the widest ring brace.
    {"seattle light t0", LM_SEATTLE, 1, 0.0, 12, 0, 0, -99, BLANK},
    {"seattle light t.6", LM_SEATTLE, 1, 0.6, 12, 0, 0, -99, BLANK},
    {"seattle light t1.25", LM_SEATTLE, 1, 1.25, 12, 0, 0, -99, BLANK},
    {"seattle light t.7", LM_SEATTLE, 1, 0.7, 12, 0, 0, -99, 0xFF3030u},
    {"seattle light t2", LM_SEATTLE, 1, 2.0, 12, 0, 0, -99, 0xFF3030u},
    {"seattle brace left", LM_SEATTLE, 1, 0, 12, 0, -14, -4, 0xC8CCD8u},
    {"seattle brace right", LM_SEATTLE, 1, 0, 12, 0, 14, -4, 0xC8CCD8u},
    {"seattle brace beyond", LM_SEATTLE, 1, 0, 12, 0, -15, -4, BLANK},
    {"seattle foot left", LM_SEATTLE, 1, 0, 12, 0, -17, 0, 0xF2F2F2u},
    {"seattle foot right", LM_SEATTLE, 1, 0, 12, 0, 17, 0, 0xC8CCD8u},
    // Lattice tower: the beacon doubles the clock; the foot curve.
    {"paris beacon t0", LM_PARIS, 1, 0.0, 12, 0, 0, -98, BLANK},
    {"paris beacon t.5", LM_PARIS, 1, 0.5, 12, 0, 0, -98, 0xFFE27Au},
    {"paris beacon t1", LM_PARIS, 1, 1.0, 12, 0, 0, -98, BLANK},
    {"paris beacon t1.5", LM_PARIS, 1, 1.5, 12, 0, 0, -98, 0xFFE27Au},
    {"paris curve peak", LM_PARIS, 1, 0, 12, 0, 0, -20, 0x7A6450u},
    {"paris curve end right", LM_PARIS, 1, 0, 12, 0, 17, -13, 0x7A6450u},
    {"paris curve end left", LM_PARIS, 1, 0, 12, 0, -17, -13, 0x7A6450u},
    {"paris curve not flat", LM_PARIS, 1, 0, 12, 0, 17, -20, BLANK},
    // Statue: the flame flickers by two rows; the glow over the flame and
    // over black; the torch and tablet swap sides with the facing.
    {"ny flame top t0", LM_NEW_YORK, 1, 0.0, 12, 0, 5, -79, 0xFFB020u},
    {"ny above flame t0", LM_NEW_YORK, 1, 0.0, 12, 0, 5, -80, 0x151108u},
    {"ny flame top t.1", LM_NEW_YORK, 1, 0.1, 12, 0, 5, -80, 0xFFB225u},
    {"ny above flame t.1", LM_NEW_YORK, 1, 0.1, 12, 0, 5, -81, BLANK},
    {"ny flame top t.5", LM_NEW_YORK, 1, 0.5, 12, 0, 5, -78, 0xFFB225u},
    {"ny above flame t.5", LM_NEW_YORK, 1, 0.5, 12, 0, 5, -79, BLANK},
    {"ny glow over black", LM_NEW_YORK, 1, 0.0, 12, 0, 13, -76, 0x151108u},
    {"ny tablet +1", LM_NEW_YORK, 1, 0, 12, 0, -11, -45, 0xB8E8D4u},
    {"ny cup left -1", LM_NEW_YORK, -1, 0, 12, 0, -10, -70, 0xFFD23Fu},
    {"ny cup right -1", LM_NEW_YORK, -1, 0, 12, 0, -4, -70, 0xFFD23Fu},
    {"ny cup under glow -1", LM_NEW_YORK, -1, 0, 12, 0, -10, -71, 0xFFD141u},
    {"ny tablet -1", LM_NEW_YORK, -1, 0, 12, 0, 13, -45, 0xB8E8D4u},
    {"ny tablet left edge -1", LM_NEW_YORK, -1, 0, 12, 0, 9, -49, 0xB8E8D4u},
    // Clock tower: hands at midnight and six, marks, the hall's side.
    {"london midnight minute tip", LM_LONDON, 1, 0, 0, 0, 0, -65, 0x1A1208u},
    {"london midnight hour", LM_LONDON, 1, 0, 0, 0, 0, -63, 0x1A1208u},
    {"london six hour", LM_LONDON, 1, 0, 6, 0, 0, -58, 0x1A1208u},
    {"london six hour 2", LM_LONDON, 1, 0, 18, 0, 0, -59, 0x1A1208u},
    {"london six minute", LM_LONDON, 1, 0, 6, 0, 0, -65, 0x1A1208u},
    {"london mark 0", LM_LONDON, 1, 0, 10, 10, 5, -60, 0x3A2A18u},
    {"london mark 3", LM_LONDON, 1, 0, 10, 10, 0, -55, 0x3A2A18u},
    {"london mark 6", LM_LONDON, 1, 0, 10, 10, -5, -60, 0x3A2A18u},
    {"london mark 9", LM_LONDON, 1, 0, 10, 10, 0, -65, 0x3A2A18u},
    {"london hall -1 start", LM_LONDON, -1, 0, 12, 0, 8, -2, 0xD6B884u},
    {"london hall -1 dark end", LM_LONDON, -1, 0, 12, 0, 52, -2, 0xA88C58u},
    {"london hall -1 last", LM_LONDON, -1, 0, 12, 0, 59, -2, 0xA88C58u},
    {"london hall -1 beyond", LM_LONDON, -1, 0, 12, 0, 60, -2, BLANK},
    {"london hall -1 not left", LM_LONDON, -1, 0, 12, 0, -30, -2, BLANK},
    {"london hall +1 dark end", LM_LONDON, 1, 0, 12, 0, -16, -2, 0xA88C58u},
    // Domed tomb: the shade steps outward (real division).
    {"agra shade row -52 start", LM_AGRA, 1, 0, 12, 0, 4, -52, 0xD8D0C4u},
    {"agra shade row -52 end", LM_AGRA, 1, 0, 12, 0, 6, -52, 0xD8D0C4u},
    {"agra dome beyond -52", LM_AGRA, 1, 0, 12, 0, 7, -52, 0xF6F2EAu},
    {"agra finial base", LM_AGRA, 1, 0, 12, 0, 3, -52, 0xF6F2EAu},
    {"agra shade row -51", LM_AGRA, 1, 0, 12, 0, 4, -51, 0xD8D0C4u},
    {"agra dome before -51", LM_AGRA, 1, 0, 12, 0, 3, -51, 0xF6F2EAu},
    {"agra shade row -45 start", LM_AGRA, 1, 0, 12, 0, 6, -45, 0xD8D0C4u},
    {"agra shade row -45 end", LM_AGRA, 1, 0, 12, 0, 12, -45, 0xD8D0C4u},
    {"agra dome before -45", LM_AGRA, 1, 0, 12, 0, 5, -45, 0xF6F2EAu},
    {"agra dome after -45", LM_AGRA, 1, 0, 12, 0, 13, -45, 0xF6F2EAu},
    // Standing stones: fixed speckles and the lintels.
    {"stone 0 speckle a", LM_WILTSHIRE, 1, 0, 12, 0, -32, -16, 0x625E5Au},
    {"stone 0 speckle b", LM_WILTSHIRE, 1, 0, 12, 0, -33, -11, 0x625E5Au},
    {"stone 0 speckle c", LM_WILTSHIRE, 1, 0, 12, 0, -34, -9, 0x625E5Au},
    {"stone 0 speckle d", LM_WILTSHIRE, 1, 0, 12, 0, -36, -10, 0x625E5Au},
    {"stone 0 plain", LM_WILTSHIRE, 1, 0, 12, 0, -35, -16, 0x8E8A84u},
    {"centre speckle a", LM_WILTSHIRE, 1, 0, 12, 0, -1, -3, 0x625E5Au},
    {"altar slab over centre speckle", LM_WILTSHIRE, 1, 0, 12, 0, -1, -4, 0x8E8A84u},
    {"centre speckle c", LM_WILTSHIRE, 1, 0, 12, 0, 0, -16, 0x625E5Au},
    {"lintel left end", LM_WILTSHIRE, 1, 0, 12, 0, -29, -25, 0x8E8A84u},
    {"lintel beyond", LM_WILTSHIRE, 1, 0, 12, 0, -30, -25, BLANK},
    {"lintel top", LM_WILTSHIRE, 1, 0, 12, 0, -5, -27, 0xB4B0A8u},
    {"lintel bottom", LM_WILTSHIRE, 1, 0, 12, 0, 29, -23, 0x625E5Au},
    // Gateway: column n = 30 from the bottom, the outer feet, the glints,
    // and the courthouse by facing.
    {"arch n30 h0", LM_ST_LOUIS, 1, 0, 12, 0, 30, 0, 0x7D8BA7u},
    {"arch n30 h6", LM_ST_LOUIS, 1, 0, 12, 0, 30, -6, 0x7D8BA7u},
    {"arch n30 h7", LM_ST_LOUIS, 1, 0, 12, 0, 30, -7, 0x737F99u},
    {"arch n30 h8", LM_ST_LOUIS, 1, 0, 12, 0, 30, -8, 0x7D8BA7u},
    {"arch n30 h15", LM_ST_LOUIS, 1, 0, 12, 0, 30, -15, 0x737F99u},
    {"arch n30 h23", LM_ST_LOUIS, 1, 0, 12, 0, 30, -23, 0x737F99u},
    {"arch n30 h25", LM_ST_LOUIS, 1, 0, 12, 0, 30, -25, 0x7D8BA7u},
    {"arch n30 top", LM_ST_LOUIS, 1, 0, 12, 0, 30, -26, 0xCBD1DCu},
    {"arch n30 above", LM_ST_LOUIS, 1, 0, 12, 0, 30, -27, BLANK},
    {"arch left foot", LM_ST_LOUIS, 1, 0, 12, 0, -36, 0, 0xEFF3F8u},
    {"arch left foot above", LM_ST_LOUIS, 1, 0, 12, 0, -36, -1, 0xB8A888u},
    {"arch left leg", LM_ST_LOUIS, 1, 0, 12, 0, -33, -10, 0xD6E0EEu},
    {"arch glint t0 a", LM_ST_LOUIS, 1, 0.0, 12, 0, -9, -58, 0xFFFFFFu},
    {"arch glint t0 b", LM_ST_LOUIS, 1, 0.0, 12, 0, 25, -30, 0xFFFFFFu},
    {"arch glint t1.2 a", LM_ST_LOUIS, 1, 1.2, 12, 0, -20, -41, 0xFFFFFFu},
    {"arch glint t1.2 b", LM_ST_LOUIS, 1, 1.2, 12, 0, 14, -63, 0xFFFFFFu},
    {"court shade -1", LM_ST_LOUIS, -1, 0, 12, 0, -47, -5, 0xC8BC9Eu},
    {"court left end -1", LM_ST_LOUIS, -1, 0, 12, 0, -77, -5, 0xE8DCC0u},
    {"court shade +1", LM_ST_LOUIS, 1, 0, 12, 0, 77, -5, 0xC8BC9Eu},
    {"court beyond +1", LM_ST_LOUIS, 1, 0, 12, 0, 78, -5, BLANK},
};
// clang-format on

}  // namespace

class MonumentTest : public BackdropTest {
  protected:
    void SetUp() override { make(320, 200, 3); }
    void draw(i32 type, i32 facing, f64 t, i32 hour, i32 min) {
        fill(W, BLANK);
        W->t = t;
        W->hour = hour;
        W->min = min;
        lm_draw(W, type, AX, AY, facing);
    }
};

TEST_F(MonumentTest, PixelTable) {
    for (const px_case &c : CASES) {
        draw(c.type, c.facing, c.t, c.hour, c.min);
        EXPECT_EQ(at(W, AX + c.dx, AY + c.dy), c.want) << c.what;
    }
}

// At 10:10 the minute hand covers six pixels and the hour hand four, both
// starting on the centre; nothing else on the face has the hand colour.
TEST_F(MonumentTest, ClockHandsAtTenPastTen) {
    draw(LM_LONDON, 1, 0.0, 10, 10);
    const i32 cells[9][2] = {{0, -60}, {1, -60}, {2, -61}, {3, -61}, {3, -62}, {4, -62}, {0, -61}, {-1, -61}, {-1, -62}};
    for (const auto &p : cells) EXPECT_EQ(at(W, AX + p[0], AY + p[1]), 0x1A1208u) << p[0] << "," << p[1];
    EXPECT_EQ(count(W, 0x1A1208u), 9);
    // Afternoon hours draw like the morning.
    const std::vector<u32> morning = (draw(LM_LONDON, 1, 0.0, 3, 20), snap(W));
    draw(LM_LONDON, 1, 0.0, 15, 20);
    EXPECT_EQ(snap(W), morning);
}

// Las Vegas, the domed tomb and the standing stones look the same for both
// facings; the others differ.
TEST_F(MonumentTest, FacingChangesOnlyTheAsymmetricMonuments) {
    for (i32 type = 0; type < 10; ++type) {
        draw(type, 1, 0.25, 10, 10);
        const std::vector<u32> right = snap(W);
        draw(type, -1, 0.25, 10, 10);
        const bool same = type == LM_LAS_VEGAS || type == LM_AGRA || type == LM_WILTSHIRE || type == LM_SEATTLE ||
                          type == LM_PARIS;
        EXPECT_EQ(snap(W) == right, same) << LM_NAME[type];
    }
}

// Every type outside 0..9 draws the standing stones.
TEST_F(MonumentTest, OtherTypesDrawTheStandingStones) {
    draw(LM_WILTSHIRE, 1, 0.0, 12, 0);
    const std::vector<u32> stones = snap(W);
    EXPECT_GT(count(W, 0x8E8A84u), 0);
    for (i32 t : {10, 255, -1, INT_MIN, INT_MAX}) {
        draw(t, 1, 0.0, 12, 0);
        EXPECT_EQ(snap(W), stones) << "type " << t;
    }
}

// The pyramid routine: width 34, height 22 spans 35 columns on its base
// row and ends in a one-pixel apex on row 21; the leftmost pixel of a row is
// lightened and every fourth row darkened.
TEST_F(MonumentTest, PyramidRows) {
    fill(W, BLANK);
    lm_tri(W, 100, 120, 34, 22, 0xE8CC84u, 0xBF9C56u);
    auto run = [&](i32 r) {
        i32 n = 0;
        for (i32 x = 0; x < W->w; ++x) n += at(W, x, r) != BLANK;
        return n;
    };
    EXPECT_EQ(run(120), 35);
    EXPECT_EQ(run(120 - 21), 1);
    EXPECT_EQ(run(120 - 22), 0);
    // Row 0: half 17, shade from d = 5 on; the left end lightened.
    EXPECT_EQ(at(W, 100 + 4, 120), 0xE8CC84u);
    EXPECT_EQ(at(W, 100 + 5, 120), 0xBF9C56u);
    EXPECT_EQ(at(W, 100 - 17, 120), 0xEED9A3u);
    // Row 3 is darkened by 0.9.
    EXPECT_EQ(at(W, 100, 117), mulc(0xE8CC84u, 0.9f));
}

// A monument far off the canvas draws nothing and fails nowhere, whatever
// its anchor.
TEST_F(MonumentTest, FarAnchorsDrawNothing) {
    const i32 anchors[][2] = {{100000, AY},  {-100000, AY}, {AX, 1000000}, {AX, -1000000}, {INT_MAX, INT_MAX},
                              {INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {-120, AY}};
    for (i32 type = 0; type < 10; ++type)
        for (const auto &a : anchors) {
            fill(W, BLANK);
            W->t = 1e12;
            lm_draw(W, type, a[0], a[1], 1);
            lm_draw(W, type, a[0], a[1], -1);
            lm_plaque(W, type, a[0], a[1]);
            if (a[0] == -120) continue;  // partly visible: only must not fail
            EXPECT_TRUE(count(W, BLANK) == (int64_t)W->w * W->h) << LM_NAME[type] << " at " << a[0] << "," << a[1];
        }
}
