// The frame's paint order and its switches, recorded through the layer hook.
#include <algorithm>
#include <functional>

#include "frame_fixture.h"

namespace {

using frame_test::set_f32;

// Every step of a frame in paint order.
const std::vector<std::string> ORDER = {
    "sky bands", "stars", "shooting star", "planets", "sun or moon", "clouds 0 1", "fireworks", "skyline 0",
    "clouds 2", "skylines 1 2", "year tower", "monuments", "mid-ground", "lake water", "terrain", "road strip",
    "wave strip", "piers", "underground", "lake bed", "sun shafts and schools", "deep features and swimmers",
    "tunnels", "head-lamp", "ground props", "season flora", "holiday ground", "plaques", "sky panels",
    "burrow guest", "underground panels", "lake-bed panels", "guests", "hero", "particles", "water tint",
    "holiday foreground", "ambient"};

// Steps that run in every frame whatever the world holds.
const std::vector<std::string> ALWAYS = {"sky bands", "stars",         "skyline 0",      "skylines 1 2",
                                         "monuments", "mid-ground",    "terrain",        "underground",
                                         "tunnels",   "ground props",  "season flora",   "holiday ground",
                                         "plaques",   "sky panels",    "particles",      "ambient"};

// Walks ORDER and emits each step as many times as it is listed in `on`, so two burrowers give
// "burrow guest" twice; a step in ALWAYS is forced to exactly one entry however often `on` lists
// it. For `on` = DAY the result starts "sky bands", "stars", "sun or moon", "clouds 0 1", "skyline
// 0", "clouds 2", since the switched steps fall into their ORDER slots between the fixed ones.
std::vector<std::string> expected(const std::vector<std::string> &on) {
    std::vector<std::string> out;
    for (const auto &name : ORDER) {
        long n = std::count(on.begin(), on.end(), name);
        // This override runs after the count, so listing an always-on step in `on`, or leaving it
        // out, changes nothing.
        if (std::find(ALWAYS.begin(), ALWAYS.end(), name) != ALWAYS.end()) n = 1;
        for (long i = 0; i < n; ++i) out.push_back(name);
    }
    return out;
}

// One row of the table: a label for the trace, a setup applied to the fixture's world, and the
// switched steps that frame must record.
struct order_case {
    const char *name;
    std::function<void(pl_world *)> set;
    std::vector<std::string> on;  // the switched steps that must run
};

// The plain day walk: sun, clouds and the hero, nothing else switched on.
const std::vector<std::string> DAY = {"sun or moon", "clouds 0 1", "clouds 2", "hero"};

// Takes `a` by value and appends without removing duplicates, which is how a case asks for a step
// twice.
std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Erases every copy of each named step; a name not in `a` is ignored.
std::vector<std::string> minus(std::vector<std::string> a, const std::vector<std::string> &b) {
    for (const auto &s : b) a.erase(std::remove(a.begin(), a.end(), s), a.end());
    return a;
}

const order_case CASES[] = {
    {"day walk", [](pl_world *) {}, DAY},
    {"starry theme", [](pl_world *W) { set_f32(W, PW_STARS, 0.8f); }, plus(DAY, {"shooting star"})},
    {"stars at exactly 0.6", [](pl_world *W) { set_f32(W, PW_STARS, 0.6f); }, DAY},
    {"space alone brings meteors", [](pl_world *W) { W->space_k = 0.61f; }, plus(DAY, {"shooting star"})},
    {"camera up 29", [](pl_world *W) { W->cam_dy = 29; }, DAY},
    {"camera up 30", [](pl_world *W) { W->cam_dy = 30; }, plus(DAY, {"planets"})},
    {"camera down", [](pl_world *W) { W->cam_dy = -40; }, DAY},
    {"space 0.92: no clouds", [](pl_world *W) { W->space_k = 0.92f; },
     plus(minus(DAY, {"clouds 0 1", "clouds 2"}), {"shooting star"})},
    {"space 0.97 keeps the sun", [](pl_world *W) { W->space_k = 0.97f; },
     plus(minus(DAY, {"clouds 0 1", "clouds 2"}), {"shooting star"})},
    {"space 0.98 hides the sun", [](pl_world *W) { W->space_k = 0.98f; },
     plus(minus(DAY, {"clouds 0 1", "clouds 2", "sun or moon"}), {"shooting star"})},
    {"new year's day", [](pl_world *W) { W->holiday = PL_HOL_NEW_YEAR; },
     plus(DAY, {"fireworks", "year tower", "holiday foreground"})},
    {"new year's eve", [](pl_world *W) { W->holiday = PL_HOL_NEW_YEARS_EVE; },
     plus(DAY, {"fireworks", "year tower", "holiday foreground"})},
    {"new year's day in space 0.9", [](pl_world *W) {
         // With space_k at 0.9 the new year's fireworks, year tower and holiday foreground are
         // expected gone, while the 0.89 row below keeps all three; the pair pins where space
         // takes over the holiday.
         W->holiday = PL_HOL_NEW_YEAR;
         W->space_k = 0.9f;
     },
     plus(DAY, {"shooting star"})},
    {"new year's day in space 0.89", [](pl_world *W) {
         W->holiday = PL_HOL_NEW_YEAR;
         W->space_k = 0.89f;
     },
     plus(DAY, {"shooting star", "fireworks", "year tower", "holiday foreground"})},
    {"lunar new year", [](pl_world *W) { W->holiday = PL_HOL_LUNAR_NEW_YEAR; },
     plus(DAY, {"fireworks", "holiday foreground"})},
    {"christmas", [](pl_world *W) { W->holiday = PL_HOL_XMAS; }, plus(DAY, {"holiday foreground"})},
    {"halloween", [](pl_world *W) { W->holiday = PL_HOL_HALLOWEEN; }, plus(DAY, {"holiday foreground"})},
    {"boat lake with piers", [](pl_world *W) { frame_test::put_lake(W, W->cam_x + 60, W->cam_x + 300, PL_LAKE_NORMAL, 30); },
     plus(DAY, {"lake water", "piers", "lake bed", "lake-bed panels", "water tint"})},
    {"lake without piers", [](pl_world *W) { frame_test::put_lake(W, W->cam_x + 60, W->cam_x + 300, PL_LAKE_NORMAL, 0); },
     plus(DAY, {"lake water", "lake bed", "lake-bed panels", "water tint"})},
    {"swimming lake", [](pl_world *W) { frame_test::put_lake(W, W->cam_x + 60, W->cam_x + 300, PL_LAKE_SHALLOW, 0); },
     plus(DAY, {"lake water", "lake bed", "sun shafts and schools", "deep features and swimmers", "lake-bed panels",
                "water tint"})},
    {"deep swimming lake", [](pl_world *W) { frame_test::put_lake(W, W->cam_x + 60, W->cam_x + 300, PL_LAKE_DEEP, 0); },
     plus(DAY, {"lake water", "lake bed", "sun shafts and schools", "deep features and swimmers", "lake-bed panels",
                "water tint"})},
    {"road", [](pl_world *W) { frame_test::put_road(W, W->cam_x + 40, W->cam_x + 400, 4); }, plus(DAY, {"road strip"})},
    {"waves", [](pl_world *W) { frame_test::put_waves(W, W->cam_x + 40, W->cam_x + 400); }, plus(DAY, {"wave strip"})},
    {"digging deep", [](pl_world *W) {
         // At an altitude of -6.0 the head-lamp is expected, at -5.9 it is not; both depths expect
         // the underground panels.
         W->mode = PL_MODE_DIG;
         W->alt = -6.0f;
     },
     plus(DAY, {"head-lamp", "underground panels"})},
    {"digging shallow", [](pl_world *W) {
         W->mode = PL_MODE_DIG;
         W->alt = -5.9f;
     },
     plus(DAY, {"underground panels"})},
    {"no hero for an unknown mode", [](pl_world *W) { W->mode = 12; }, minus(DAY, {"hero"})},
    {"no hero for a negative mode", [](pl_world *W) { W->mode = -1; }, minus(DAY, {"hero"})},
    {"swim mode", [](pl_world *W) { W->mode = PL_MODE_SWIM; }, DAY},
    {"burrow and walker", [](pl_world *W) {
         // A worm in slot 0 is a burrower and a fox in slot 2 a walker, so one "burrow guest" and
         // one "guests" step are expected.
         W->guests[0].kind = PL_GUEST_WORM;
         W->guests[2].kind = PL_GUEST_FOX;
     },
     plus(DAY, {"burrow guest", "guests"})},
    {"two burrowers only", [](pl_world *W) {
         // Both slots hold burrowers, so "burrow guest" is expected twice and the guest loop not
         // at all.
         W->guests[0].kind = PL_GUEST_HEDGEHOG;
         W->guests[1].kind = PL_GUEST_BEETLE;
     },
     plus(DAY, {"burrow guest", "burrow guest"})},
    {"lake guest goes with the guests", [](pl_world *W) { W->guests[1].kind = PL_GUEST_FISH; },
     plus(DAY, {"guests"})},
    {"mole is a burrower", [](pl_world *W) { W->guests[1].kind = PL_GUEST_MOLE; }, plus(DAY, {"burrow guest"})},
    {"corgi is a guest", [](pl_world *W) { W->guests[1].kind = PL_GUEST_CORGI; }, plus(DAY, {"guests"})},
};

}  // namespace

// Each case snapshots the whole world, applies its setup, compares the recorded layer names with
// expected(), then restores the snapshot so one case's switches do not carry into the next.
TEST_F(FrameTest, SwitchTable) {
    for (const auto &c : CASES) {
        SCOPED_TRACE(c.name);
        pl_world saved = *W;
        c.set(W);
        EXPECT_EQ(layers(), expected(c.on));
        // Restore the scene for the next case (the pixel buffer is shared).
        *W = saved;
    }
}

// The burrow pass hands each burrower to draw_guest_deep in slot order;
// the guest loop runs only when some slot holds another kind.
TEST_F(FrameTest, EmptySlotsDrawNoGuests) {
    // With every slot empty neither the burrow pass nor the guest loop may be recorded.
    for (auto &g : W->guests) g.kind = PL_GUEST_NONE;
    auto got = layers();
    EXPECT_EQ(std::count(got.begin(), got.end(), "guests"), 0);
    EXPECT_EQ(std::count(got.begin(), got.end(), "burrow guest"), 0);
}

namespace {
// The hook takes only the layer's name, so the world it reads and the list it fills live at
// namespace scope; g_world must be set before pl_render runs.
pl_world *g_world = nullptr;
std::vector<std::pair<std::string, i32>> g_dy;
// Stores the name with cam_dy as seen at the moment that step is drawn.
void record_dy(const char *layer) { g_dy.emplace_back(layer, g_world->cam_dy); }
}  // namespace

// The screen-fixed overlays see cam_dy = 0; every other step sees the
// camera's offset; the frame leaves cam_dy as it found it.
TEST_F(FrameTest, CamDyZeroOnlyForOverlaysAndRestored) {
    // The offsets cover below, at and above zero, the planets' threshold of 30 and a large pan;
    // the holidays include some with and without a holiday foreground.
    const i32 offsets[] = {-37, 0, 12, 30, 250};
    const i32 holidays[] = {PL_HOL_NONE, PL_HOL_NEW_YEAR, PL_HOL_HALLOWEEN};
    for (i32 hol : holidays)
        for (i32 dy : offsets) {
            SCOPED_TRACE(testing::Message() << "holiday " << hol << " cam_dy " << dy);
            W->holiday = hol;
            W->cam_dy = dy;
            g_world = W;
            g_dy.clear();
            // The hook is installed for this one render only and cleared straight after, so no
            // later render in this or another test calls record_dy.
            pl_render_hook = record_dy;
            pl_render(W);
            pl_render_hook = nullptr;
            // The frame may zero cam_dy for its overlays, but must hand it back unchanged.
            EXPECT_EQ(W->cam_dy, dy);
            bool saw_ambient = false;
            for (const auto &[layer, seen] : g_dy) {
                // Only these two steps count as screen-fixed; "ambient" is an always-on step, so
                // it must show up in every frame checked here.
                bool fixed = layer == "holiday foreground" || layer == "ambient";
                EXPECT_EQ(seen, fixed ? 0 : dy) << layer;
                saw_ambient |= layer == "ambient";
            }
            EXPECT_TRUE(saw_ambient);
        }
}

// With the hook null, pl_render must add nothing to frame_test::recorded(); the list is cleared
// first so entries from earlier tests cannot mask a call.
TEST_F(FrameTest, NoHookNoCalls) {
    frame_test::recorded().clear();
    pl_render_hook = nullptr;
    pl_render(W);
    EXPECT_TRUE(frame_test::recorded().empty());
}
