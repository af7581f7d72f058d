// The theme palette: cycle and blend, seasons, holiday tints and the sky body.
#include <cmath>
#include <cstring>

#include "draw_fixture.h"

namespace {

struct PalWorld : DrawCanvas {
    explicit PalWorld(u32 seed = 1234u) {
        W->seed = seed;
        W->seg0 = 0;
        W->seg0_style = PL_SEASON_SPRING;
        W->seg_c = 0;
        W->seg_c_style = PL_SEASON_SPRING;
    }
    // Place the hero at fraction f of theme stretch p (pal_off 0).
    void at_theme(i32 p, f64 f) { W->hero_x = (p + f) * 1800.0; }
    void update() { update_palette(W.get()); }
};

TEST(Palette, TablesKeepTheirKinds) {
    EXPECT_EQ(PALS[PL_THEME_DAY][PW_SKY_TOP], 0x62B8F5u);
    EXPECT_EQ(PALS[PL_THEME_DAWN][PW_AMBIENT], 2u);
    EXPECT_EQ(pal_word_f(PALS[PL_THEME_NIGHT], PW_BODY_Y), 0.24f);
    EXPECT_EQ(pal_word_f(PALS[PL_THEME_SNOW], PW_SNOW_K), 1.0f);
    EXPECT_EQ(pal_word_f(PALS[PL_THEME_FANTASY], PW_STARS), 0.8f);
    EXPECT_EQ(pal_word_i(PALS[PL_THEME_VOLCANIC], PW_DECO_B), 9);
    EXPECT_EQ(pal_word_i(PALS[PL_THEME_FANTASY], PW_BODY_KIND), PL_BODY_MOON);
    for (i32 i = 0; i < PL_NTHEMES; i++) EXPECT_EQ(PAL_ORDER[i], i);
}

TEST(Palette, ExactCopyWhereNothingBlends) {
    // Mid-way through a volcanic stretch: no theme blend, season strength 0,
    // no holiday.
    PalWorld P;
    for (f64 f : {0.0, 0.3, 0.6499}) {
        P.at_theme(PL_THEME_VOLCANIC, f);
        P.update();
        EXPECT_EQ(P.W->theme, PL_THEME_VOLCANIC);
        EXPECT_EQ(P.W->theme_mix, 0.0f);
        EXPECT_EQ(std::memcmp(P.W->pal, PALS[PL_THEME_VOLCANIC], sizeof P.W->pal), 0) << f;
    }
    // Day is fully seasonal, so its copy is tinted: spring moves the leaves.
    P.at_theme(PL_THEME_DAY + 9, 0.2);
    P.update();
    EXPECT_EQ(P.W->theme, PL_THEME_DAY);
    EXPECT_NE(pal_leaf0(P.W.get()), PALS[PL_THEME_DAY][PW_LEAF0]);
    EXPECT_EQ(pal_trunk(P.W.get()), PALS[PL_THEME_DAY][PW_TRUNK]);
}

struct CycleCase { f64 pal_off, hero_x; i32 theme, next; f32 mix; };

TEST(Palette, ThemeOrderAndFadeWindow) {
    const CycleCase cases[] = {
        {0, 0, 0, 1, 0.0f},
        {0, 1800 * 0.65, 0, 1, 0.0f},
        {0, 1800 * 0.825, 0, 1, 0.5f},
        {0, 1800 * 0.9, 0, 1, 0.8017493f},  // x = 5/7
        {0, 1799.999, 0, 1, 1.0f},
        {0, 1800 * 8 + 1500, 8, 0, 0.5356873f},  // after dawn comes day
        {0, 1800 * 13 + 10, 4, 5, 0.0f},
        {1800 * 2, 10, 2, 3, 0.0f},            // the offset shifts the cycle
        {16199.5, 0, 8, 0, 1.0f},
        {0, -100, 8, 0, 0.9324127f},           // behind the start: the last stretch's end
    };
    PalWorld P;
    for (const CycleCase &c : cases) {
        P.W->pal_off = c.pal_off;
        P.W->hero_x = c.hero_x;
        P.update();
        EXPECT_EQ(P.W->theme, c.theme) << c.hero_x;
        EXPECT_EQ(P.W->theme_next, c.next) << c.hero_x;
        EXPECT_NEAR(P.W->theme_mix, c.mix, 2e-4f) << c.hero_x;
    }
}

TEST(Palette, BlendOfColoursFloatsAndKinds) {
    PalWorld P;
    P.W->holiday = PL_HOL_NONE;
    for (f64 f : {0.8, 0.85}) {
        P.at_theme(PL_THEME_VOLCANIC, f);  // volcanic -> night; volcanic's seasons are off
        P.update();
        const f32 mix = P.W->theme_mix;
        const u32 *A = PALS[PL_THEME_VOLCANIC], *B = PALS[PL_THEME_NIGHT];
        // Words no season or holiday tints: plain blends of the two rows.
        EXPECT_EQ(pal_trunk(P.W.get()), lerpc(A[PW_TRUNK], B[PW_TRUNK], mix));
        EXPECT_EQ(pal_dirt1(P.W.get()), lerpc(A[PW_DIRT1], B[PW_DIRT1], mix));
        const f32 a = pal_word_f(A, PW_MOUNT), b = pal_word_f(B, PW_MOUNT);
        EXPECT_EQ(pal_mount(P.W.get()), a + (b - a) * mix);
        // Kinds switch at mix 0.5.
        const u32 *K = mix < 0.5f ? A : B;
        EXPECT_EQ(pal_deco_a(P.W.get()), pal_word_i(K, PW_DECO_A)) << mix;
        EXPECT_EQ(pal_ambient(P.W.get()), pal_word_i(K, PW_AMBIENT));
        EXPECT_EQ(pal_body_kind(P.W.get()), pal_word_i(K, PW_BODY_KIND));
    }
}

TEST(Palette, SkyBodySetsAndRises) {
    PalWorld P;
    // Volcanic (sun) to night (moon).
    struct BodyCase { f64 f; i32 kind; u32 col; f32 y; };
    const f32 ya = 0.6f, yb = 0.24f;
    P.at_theme(PL_THEME_VOLCANIC, 0.5);
    P.update();
    EXPECT_EQ(P.W->body_kind, PL_BODY_SUN);
    EXPECT_EQ(P.W->body_col, 0xFF5A2Au);
    EXPECT_FLOAT_EQ(P.W->body_y, ya);
    for (f64 f : {0.75, 0.8, 0.83, 0.9, 0.99}) {
        P.at_theme(PL_THEME_VOLCANIC, f);
        P.update();
        const f32 mix = P.W->theme_mix;
        if (mix < 0.5f) {
            EXPECT_EQ(P.W->body_kind, PL_BODY_SUN);
            EXPECT_EQ(P.W->body_col, 0xFF5A2Au);
            EXPECT_FLOAT_EQ(P.W->body_y, ya + (1.2f - ya) * 2.0f * mix);
        } else {
            EXPECT_EQ(P.W->body_kind, PL_BODY_MOON);
            EXPECT_EQ(P.W->body_col, 0xF4F1D0u);
            EXPECT_FLOAT_EQ(P.W->body_y, 1.2f + (yb - 1.2f) * 2.0f * (mix - 0.5f));
        }
    }
    // Between two sun themes the sun glides from one height to the other.
    P.at_theme(PL_THEME_DAY, 0.9);
    P.update();
    EXPECT_EQ(P.W->body_kind, PL_BODY_SUN);
    EXPECT_EQ(P.W->body_y, pal_body_y(P.W.get()));
    EXPECT_GT(P.W->body_y, 0.18f);
    EXPECT_LT(P.W->body_y, 0.22f);
    EXPECT_EQ(P.W->body_col, lerpc(0xFFE45E, 0xFFF2A0, P.W->theme_mix));
}

struct HolBodyCase { i32 hol; i32 kind; u32 col; f32 y; };

TEST(Palette, HolidaySkyBody) {
    const HolBodyCase cases[] = {
        {PL_HOL_XMAS_EVE, PL_BODY_MOON, 0xF4F1D0, 0.22f},
        {PL_HOL_LUNAR_NEW_YEAR, PL_BODY_MOON, 0xFFE0A0, 0.22f},
        {PL_HOL_NEW_YEAR, PL_BODY_MOON, 0xF4F1D0, 0.22f},
        {PL_HOL_HALLOWEEN, PL_BODY_MOON, 0xFFA23A, 0.22f},
        {PL_HOL_NEW_YEARS_EVE, PL_BODY_MOON, 0xF4F1D0, 0.22f},
        {PL_HOL_VALENTINE, PL_BODY_SUN, 0xFFF0F4, 0.18f},  // only the colour changes
        {PL_HOL_XMAS, PL_BODY_SUN, 0xFFF2A0, 0.18f},
    };
    for (const HolBodyCase &c : cases) {
        PalWorld P;
        P.W->holiday = c.hol;
        P.at_theme(PL_THEME_DESERT, 0.3);
        P.update();
        EXPECT_EQ(P.W->body_kind, c.kind) << c.hol;
        EXPECT_EQ(P.W->body_col, c.col) << c.hol;
        EXPECT_FLOAT_EQ(P.W->body_y, c.y) << c.hol;
    }
}

struct StarCase { i32 hol; f32 base_theme_stars; i32 theme; f32 want; };

TEST(Palette, HolidayTintsAndStars) {
    const StarCase cases[] = {
        {PL_HOL_XMAS_EVE, 0.0f, PL_THEME_DAY, 0.95f},   {PL_HOL_XMAS_EVE, 1.0f, PL_THEME_NIGHT, 1.0f},
        {PL_HOL_VALENTINE, 1.0f, PL_THEME_NIGHT, 0.0f}, {PL_HOL_LUNAR_NEW_YEAR, 0.0f, PL_THEME_DAY, 0.55f},
        {PL_HOL_NEW_YEAR, 0.0f, PL_THEME_DAY, 1.0f},    {PL_HOL_NEW_YEARS_EVE, 0.2f, PL_THEME_DUSK, 1.0f},
        {PL_HOL_HALLOWEEN, 0.0f, PL_THEME_DAY, 0.85f},  {PL_HOL_XMAS, 0.3f, PL_THEME_VOLCANIC, 0.3f},
        {PL_HOL_VETERANS, 0.0f, PL_THEME_DAY, 0.0f},
    };
    for (const StarCase &c : cases) {
        PalWorld P;
        P.W->holiday = c.hol;
        P.at_theme(c.theme, 0.2);
        P.update();
        EXPECT_FLOAT_EQ(pal_stars(P.W.get()), c.want) << c.hol;
    }
    // On a volcanic stretch with no season tint on the clouds, the
    // Valentine cloud is exactly one lerp of the theme cloud.
    PalWorld P;
    P.W->holiday = PL_HOL_VALENTINE;
    P.at_theme(PL_THEME_VOLCANIC, 0.2);
    P.update();
    EXPECT_EQ(pal_cloud(P.W.get()), lerpc(PALS[PL_THEME_VOLCANIC][PW_CLOUD], 0xFFEAF2, 0.65f));
    EXPECT_EQ(pal_bg2(P.W.get()), lerpc(PALS[PL_THEME_VOLCANIC][PW_BG2], 0xB46894, 0.3f));
    EXPECT_EQ(pal_water0(P.W.get()), PALS[PL_THEME_VOLCANIC][PW_WATER0]);
}

TEST(Palette, SeasonsNeverRepeatTheOneBefore) {
    for (u32 seed : {1u, 77u, 0xDEADBEEFu}) {
        PalWorld P(seed);
        P.W->seg0 = 5;
        P.W->seg0_style = PL_SEASON_AUTUMN;
        P.W->seg_c = 5;
        P.W->seg_c_style = PL_SEASON_AUTUMN;
        i32 prev = season_style(P.W.get(), 5);
        EXPECT_EQ(prev, PL_SEASON_AUTUMN);
        EXPECT_EQ(season_style(P.W.get(), -40), PL_SEASON_AUTUMN);  // below seg0
        i32 counts[4] = {};
        for (i32 j = 6; j <= 1005; j++) {
            i32 s = season_style(P.W.get(), j);
            ASSERT_GE(s, 0);
            ASSERT_LE(s, 3);
            EXPECT_NE(s, prev) << "segment " << j;
            counts[s]++;
            prev = s;
        }
        for (i32 c : counts) EXPECT_GT(c, 150);
    }
}

TEST(Palette, SeasonWalkCacheDoesNotChangeResults) {
    PalWorld A(99), B(99);
    // A walks far ahead, then is asked about earlier segments again.
    i32 far = season_style(A.W.get(), 700);
    i32 back = season_style(A.W.get(), 300);
    EXPECT_EQ(season_style(B.W.get(), 300), back);
    EXPECT_EQ(season_style(B.W.get(), 700), far);
    // The palette of a world that has walked there step by step equals the
    // palette of a world that jumps straight there.
    PalWorld S(99), J(99);
    for (f64 x = 0; x < 3200.0 * 40; x += 97.0) {
        S.W->hero_x = x;
        S.update();
    }
    J.W->hero_x = S.W->hero_x;
    J.update();
    EXPECT_EQ(std::memcmp(S.W->pal, J.W->pal, sizeof S.W->pal), 0);
    for (i32 k = 0; k < 4; k++) EXPECT_EQ(S.W->season_w[k], J.W->season_w[k]);
    // The cache stays on the hero's segment: a call costs no walk.
    EXPECT_EQ(S.W->seg_c, (i32)std::floor(S.W->hero_x / 3200.0));
}

TEST(Palette, SeasonWeightsCrossFade) {
    PalWorld P(5);
    P.at_theme(PL_THEME_DAY, 0.0);  // strength 1
    const i32 n = 3;
    const i32 s0 = season_style(P.W.get(), n), s1 = season_style(P.W.get(), n + 1);
    ASSERT_NE(s0, s1);
    P.W->seg_off = 3200.0 * n - P.W->hero_x + 3200.0 * 0.5;  // middle of segment n
    P.update();
    EXPECT_FLOAT_EQ(P.W->season_w[s0], 1.0f);
    EXPECT_FLOAT_EQ(P.W->season_w[s1], 0.0f);
    P.W->seg_off = 3200.0 * n - P.W->hero_x + 3200.0 * 0.89;  // x = 0.5: smix 0.5
    P.update();
    EXPECT_NEAR(P.W->season_w[s0], 0.5f, 1e-4f);
    EXPECT_NEAR(P.W->season_w[s1], 0.5f, 1e-4f);
    EXPECT_NEAR(P.W->season_w[0] + P.W->season_w[1] + P.W->season_w[2] + P.W->season_w[3], 1.0f, 1e-5f);
}

// The fade at the end of a season segment divides by the fade's own width
// (0.22), not by one less the start: the two differ in the last bit of the
// double, which now and then reaches the single-precision weight.
TEST(Palette, SeasonFadeDividesByItsWidth) {
    struct FadeCase { f64 hero_x; f32 smix; };
    // Positions where (sf - 0.78) / (1 - 0.78) rounds to a different float.
    const FadeCase cases[] = {
        {57024.038467638115, 0x1.652d2ep-4f},
        {40967.129094147575, 0x1.d3f4f4p-6f},
    };
    for (const FadeCase &c : cases) {
        DrawCanvas C;
        pl_world *W = C.W.get();
        W->seed = 4242u;
        W->hero_x = c.hero_x;
        W->seg_off = 0.0;
        W->seg0 = W->seg_c = 0;
        W->seg0_style = W->seg_c_style = PL_SEASON_SUMMER;
        // A day stretch early on: no theme blend, season strength 1.
        W->pal_off = 36.1 * 1800.0 - c.hero_x;
        update_palette(W);
        ASSERT_EQ(W->theme, PL_THEME_DAY);
        ASSERT_EQ(W->theme_mix, 0.0f);
        const i32 n = (i32)std::floor(c.hero_x / 3200.0);
        const f64 sf = c.hero_x / 3200.0 - n;
        const f64 x = (sf - 0.78) / 0.22;
        ASSERT_EQ((f32)(x * x * (3.0 - 2.0 * x)), c.smix);
        const i32 s0 = season_style(W, n), s1 = season_style(W, n + 1);
        EXPECT_EQ(W->season_w[s1], c.smix) << c.hero_x;
        EXPECT_EQ(W->season_w[s0], 1.0f - c.smix) << c.hero_x;
    }
}

// The season chain worked out from its hash, step by step.
TEST(Palette, SeasonChainFollowsTheSegmentHash) {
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

TEST(Palette, ChristmasIsWinterAllDay) {
    for (i32 hol : {PL_HOL_XMAS_EVE, PL_HOL_XMAS, PL_HOL_THANKSGIVING, PL_HOL_HALLOWEEN}) {
        const i32 want = (hol == PL_HOL_XMAS_EVE || hol == PL_HOL_XMAS) ? PL_SEASON_WINTER : PL_SEASON_AUTUMN;
        PalWorld P(31);
        P.W->holiday = hol;
        for (f64 x = 0; x < 3200.0 * 6; x += 211.0) {  // across segment ends and themes
            P.W->hero_x = x;
            P.update();
            const f32 s = SEA_SUS[P.W->theme] + (SEA_SUS[P.W->theme_next] - SEA_SUS[P.W->theme]) * P.W->theme_mix;
            for (i32 k = 0; k < 4; k++)
                EXPECT_FLOAT_EQ(P.W->season_w[k], k == want ? 0.88f + 0.12f * s : 0.0f) << hol << " at " << x;
        }
    }
    // On a volcanic stretch the holiday strength is 0.88.
    PalWorld P(31);
    P.W->holiday = PL_HOL_XMAS;
    P.at_theme(PL_THEME_VOLCANIC, 0.4);
    P.update();
    EXPECT_FLOAT_EQ(P.W->season_w[PL_SEASON_WINTER], 0.88f);
}

TEST(Palette, DeepWinterBringsSnow) {
    struct SnowCase { i32 theme; f32 want_snow_k; };
    // Day shows seasons fully (w = 1), desert at 0.3 (w = 0.3 stays below 0.5).
    for (SnowCase c : {SnowCase{PL_THEME_DAY, 1.0f}, SnowCase{PL_THEME_DESERT, 0.0f}, SnowCase{PL_THEME_DAWN, 1.0f},
                       SnowCase{PL_THEME_SUNSET, 0.75f}, SnowCase{PL_THEME_SNOW, 1.0f}}) {
        PalWorld P(8);
        P.W->seg0_style = PL_SEASON_WINTER;
        P.W->seg_c_style = PL_SEASON_WINTER;
        P.at_theme(c.theme, 0.1);
        P.W->seg_off = -P.W->hero_x + 100.0;  // early in segment 0
        P.update();
        EXPECT_FLOAT_EQ(P.W->season_w[PL_SEASON_WINTER], SEA_SUS[c.theme]);
        EXPECT_FLOAT_EQ(pal_snow_k(P.W.get()), c.want_snow_k) << c.theme;
        if (c.want_snow_k > 0.0f) { EXPECT_EQ(pal_snow(P.W.get()), 0xFFFFFFu); }
    }
}

TEST(Palette, WinterTintsTheGrassAndHolidayStrength) {
    PalWorld P(8);
    P.W->seg0_style = PL_SEASON_WINTER;
    P.W->seg_c_style = PL_SEASON_WINTER;
    P.at_theme(PL_THEME_DAY, 0.1);
    P.W->seg_off = -P.W->hero_x + 100.0;
    P.update();
    // w = 1: grass0 goes 95% of the way to white; the trunk is never tinted.
    EXPECT_EQ(pal_grass0(P.W.get()), lerpc(0xB4F08E, 0xFFFFFF, 0.95f));
    EXPECT_EQ(pal_leaf1(P.W.get()), lerpc(0x2E7D3A, 0x93B2C6, 0.55f));
    EXPECT_EQ(pal_trunk(P.W.get()), 0x7A4A24u);
    // Sky words are scaled by the brightness of the middle sky colour.
    const u32 mid = 0x8FD0FA;
    const f32 lum = (f32)(3 * 0x8F + 6 * 0xD0 + 0xFA);
    const f32 bf = 0.3f + 0.7f * std::min(1.0f, 1.5f * lum / 2550.0f);
    EXPECT_EQ(pal_sky_mid(P.W.get()), lerpc(mid, 0xCDD9E6, std::min(1.0f, 0.3f * bf * 1.0f)));
    EXPECT_EQ(pal_cloud_low(P.W.get()), lerpc(0xD4EAF7, 0xC4D2E0, 0.4f));
}

}  // namespace

namespace {

// Golden palettes: the whole active palette and the sky body for fixed
// seeds, positions and holidays, hashed. A change here means the look of
// the world changed.
TEST(Palette, GoldenPalettes) {
    struct Gold { u32 seed; f64 pal_off, hero_x; i32 holiday; u32 hash; };
    const Gold golds[] = {
        {7u, 0.0, 12345.6, PL_HOL_NONE, 4217318332u},
        {7u, 5000.0, 987654.3, PL_HOL_HALLOWEEN, 234457845u},
        {0xC0FFEEu, 14000.0, 1.0e7 + 0.25, PL_HOL_LUNAR_NEW_YEAR, 1631099832u},
        {99u, 300.0, 3200.0 * 12 + 3000.0, PL_HOL_NONE, 1954743547u},
    };
    for (const Gold &g : golds) {
        PalWorld P(g.seed);
        P.W->seg0 = 3;
        P.W->seg0_style = PL_SEASON_SUMMER;
        P.W->seg_c = 3;
        P.W->seg_c_style = PL_SEASON_SUMMER;
        P.W->pal_off = g.pal_off;
        P.W->hero_x = g.hero_x;
        P.W->holiday = g.holiday;
        P.update();
        u32 hv = 2166136261u;
        auto put = [&](u32 v) {
            for (int k = 0; k < 4; k++) hv = (hv ^ ((v >> (8 * k)) & 255u)) * 16777619u;
        };
        for (u32 v : P.W->pal) put(v);
        for (f32 v : P.W->season_w) put(std::bit_cast<u32>(v));
        put((u32)P.W->theme), put((u32)P.W->theme_next), put(std::bit_cast<u32>(P.W->theme_mix));
        put((u32)P.W->body_kind), put(P.W->body_col), put(std::bit_cast<u32>(P.W->body_y));
        EXPECT_EQ(hv, g.hash) << g.seed << " " << g.hero_x;
    }
}

}  // namespace
