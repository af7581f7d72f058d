// The fade at the end of a theme stretch and of a season segment divides
// by the fade's own width (0.35 and 0.22), not by one less the start: the
// two differ in the last bit of the double, which now and then reaches the
// single-precision weight.
#include <cmath>

#include "draw_fixture.h"

namespace {

TEST(ReviewPalette, SeasonFadeDividesByItsWidth) {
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

}  // namespace
