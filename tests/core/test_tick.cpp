// The tick: step clamping, the calendar copy and holiday, the camera and
// the determinism of a whole run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "world_fixture.h"

namespace {

using TickTest = CoreFixture;

TEST_F(TickTest, StepLengthIsClamped) {
    const struct {
        f64 dt, advance;
    } cases[] = {{5.0, 0.1}, {0.1, 0.1}, {0.033, 0.033}, {0.0, 0.0}, {-1.0, 0.0},
                 {std::numeric_limits<f64>::quiet_NaN(), 0.0}, {std::numeric_limits<f64>::infinity(), 0.1}};
    for (const auto &c : cases) {
        const f64 t0 = W->t;
        pl_step(W, c.dt);
        EXPECT_EQ(W->t, t0 + c.advance) << c.dt;
    }
}

TEST_F(TickTest, NegativeStepStillEvaluatesCalendarHolidayAndCamera) {
    clock.date.mon = 11;
    clock.date.mday = 25;
    W->hero_x += 10.0;
    pl_step(W, -3.0);
    EXPECT_EQ(W->t, 0.0);
    EXPECT_EQ(W->holiday, PL_HOL_XMAS);
    EXPECT_EQ(W->cam_x, std::floor(W->hero_x) - (f64)W->hero_sx);
}

TEST_F(TickTest, CalendarIsCopiedAboutFourTimesASecond) {
    const int at_create = clock.date.calls;
    EXPECT_EQ(at_create, 1);
    int copies_at[40];
    for (int i = 0; i < 30; ++i) {
        pl_step(W, 0.1);
        copies_at[i] = clock.date.calls - at_create;
    }
    // Copies on steps 1, 4, 7, ...: the countdown of 0.25 s is set, not
    // added, so at 0.1 s per step it fires every third step.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(copies_at[i], i / 3 + 1) << i;
}

TEST_F(TickTest, HolidayFollowsTheCopiedCalendar) {
    pl_step(W, 0.05);
    EXPECT_EQ(W->holiday, PL_HOL_NONE);
    EXPECT_EQ(W->year, 2030);
    clock.date.mon = 9;
    clock.date.mday = 31;
    clock.date.hour = 23;
    pl_step(W, 0.1);  // countdown 0.2 -> 0.1: no copy yet
    EXPECT_EQ(W->holiday, PL_HOL_NONE);
    pl_step(W, 0.1);
    pl_step(W, 0.1);
    EXPECT_EQ(W->holiday, PL_HOL_HALLOWEEN);
    EXPECT_EQ(W->hour, 23);
    EXPECT_EQ(W->mon, 9);
}

TEST_F(TickTest, FailedClockKeepsThePreviousCalendar) {
    pl_step(W, 0.3);
    clock.date.fail = 1;
    for (int i = 0; i < 10; ++i) pl_step(W, 0.1);
    EXPECT_EQ(W->year, 2030);
    EXPECT_EQ(W->mon, 5);
    EXPECT_EQ(W->mday, 15);
    EXPECT_EQ(W->min, 34);
}

// ---- Camera --------------------------------------------------------------------

struct CameraTest : CoreFixture {
    // Puts the hero's feet at a row and returns the camera offset after one
    // camera step of dt from the given offset.
    f32 after(f32 feet, f32 from, f32 dt) {
        W->hero_y = feet;
        W->cam_dyf = from;
        pl_step_camera(W, dt);
        return W->cam_dyf;
    }
};

TEST_F(CameraTest, DownwardPanTargets) {
    ASSERT_EQ(W->h, 192);
    const f32 gy = (f32)W->ground_y;
    // A step of 1 s or more reaches the target at once.
    EXPECT_EQ(after(gy + 10.0f, 0.0f, 1.0f), -12.0f);
    EXPECT_EQ(after(gy + 80.0f, 0.0f, 2.0f), -(76.0f + 0.22f * 192.0f));
    EXPECT_EQ(after(gy + 4.0f, -3.0f, 1.0f), 0.0f);  // 4 rows below: no pan
    // Otherwise it eases at 1.5 per second.
    EXPECT_EQ(after(gy + 10.0f, 0.0f, 0.1f), 0.0f + std::min(0.15f, 1.0f) * -12.0f);
    EXPECT_EQ(W->cam_dy, -2);  // floor of -1.8
}

TEST_F(CameraTest, UpwardPanFollowsAtOnce) {
    const f32 row = 0.46f * 192.0f - 30.0f;
    for (f32 from : {0.0f, 5.0f, 30.0f, 500.0f}) EXPECT_EQ(after(row, from, 0.0f), 0.46f * 192.0f - row) << from;
    EXPECT_EQ(W->cam_dy, 30);
    // Far above the screen the target is capped.
    EXPECT_EQ(after(-200000.0f, 0.0f, 0.1f), 100000.0f);
}

TEST_F(CameraTest, ReturnFromBelowEasesThenSnaps) {
    const f32 gy = (f32)W->ground_y;
    EXPECT_EQ(after(gy, -20.0f, 0.1f), -20.0f + 0.15f * 20.0f);
    EXPECT_EQ(W->cam_dy, -17);
    EXPECT_EQ(after(gy, -0.4f, 0.1f), 0.0f);  // nearly closed: snaps
    // An upward target from below eases too, snapping once past -0.5.
    const f32 row = 0.46f * 192.0f - 30.0f;
    EXPECT_EQ(after(row, -10.0f, 0.1f), -10.0f + 0.15f * 40.0f);
    EXPECT_EQ(after(row, -1.0f, 0.1f), 30.0f);
}

TEST_F(CameraTest, SpaceFactor) {
    const f32 h = 192.0f;
    const struct {
        f32 dyf, k;
    } cases[] = {{0.0f, 0.0f}, {0.5f * h, 0.0f}, {0.9f * h, 0.5f}, {1.3f * h, 1.0f}, {5.0f * h, 1.0f}, {-50.0f, 0.0f}};
    for (const auto &c : cases) {
        // Feet placed so the upward target equals the wanted offset.
        W->cam_dyf = c.dyf >= 0.0f ? 0.0f : c.dyf;
        W->hero_y = c.dyf >= 0.0f ? 0.46f * h - c.dyf : (f32)W->ground_y;
        pl_step_camera(W, 0.0f);
        EXPECT_NEAR(W->space_k, c.k, 1e-5f) << c.dyf;
    }
}

TEST_F(CameraTest, ColumnFollowsTheHero) {
    W->hero_x = 123456.75;
    pl_step_camera(W, 0.1f);
    EXPECT_EQ(W->cam_x, 123456.0 - 96.0);
}

TEST_F(TickTest, GuestsMoveAgainstThePreviousCameraColumn) {
    // A UFO heading right, 81 px past the right edge of the canvas as it
    // stood before this step: freed. Measured against the camera after the
    // hero's 3 px of walking it would be only 78 px out and stay.
    ASSERT_EQ(W->mode, PL_MODE_WALK);
    ASSERT_EQ(W->speed, 30.0f);
    pl_step(W, 0.0);
    const f64 fc0 = std::floor(W->cam_x);
    pl_guest &g = W->guests[0];
    g.kind = PL_GUEST_UFO;
    g.dir = 1;
    g.life = 60.0f;
    g.x = fc0 + (f64)W->w + 81.0;
    pl_step(W, 0.1);
    EXPECT_GT(std::floor(W->cam_x), fc0);
    EXPECT_EQ(g.kind, 0);
}

TEST_F(TickTest, ParticlesFromGuestsMoveInTheSameStep) {
    // A walker standing exactly at its place behind the hero once the hero
    // has walked its 3 px greets in this step; its hearts are then aged by
    // the particle physics of the same step.
    ASSERT_EQ(W->mode, PL_MODE_WALK);
    pl_step(W, 0.0);
    pl_guest &g = W->guests[0];
    g.kind = PL_GUEST_FOX;
    g.rnd = 0;
    g.ph = 3.0f;
    g.life = 20.0f;
    g.x = W->hero_x + 3.0 - 19.0;
    pl_step(W, 0.1);
    ASSERT_EQ(g.gstate, 1);
    ASSERT_EQ(live_particles(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(W->parts[i].kind, PK_HEART);
        EXPECT_EQ(W->parts[i].life, W->parts[i].life0 - 0.1f);
    }
}

// ---- Whole runs ----------------------------------------------------------------------

TEST(TickRun, SameSeedAndStepsGiveTheSameWorld) {
    ScopedClock clock;
    WorldPtr a = make_world(320, 192, 4242), b = make_world(320, 192, 4242);
    for (int i = 0; i < 6000; ++i) {
        const f64 dt = 0.02 + 0.0005 * (i % 97);
        pl_step(a.get(), dt);
        pl_step(b.get(), dt);
    }
    pl_world ca = *a, cb = *b;
    ca.px = cb.px = nullptr;
    EXPECT_EQ(std::memcmp(&ca, &cb, sizeof(pl_world)), 0);
    EXPECT_GT(a->hero_x, 4242.0);
}

TEST(TickRun, LongRunKeepsItsInvariants) {
    ScopedClock clock;
    WorldPtr w = make_world(320, 192, 77);
    int guests_seen = 0, particles_seen = 0, modes_seen = 0;
    const i32 first_mode = w->mode;
    for (int i = 0; i < 12000; ++i) {  // 400 s at 30 ticks a second
        const f64 x0 = w->hero_x;
        pl_step(w.get(), 1.0 / 30.0);
        ASSERT_GE(w->hero_x, x0);
        ASSERT_EQ(w->cam_x, std::floor(w->hero_x) - (f64)w->hero_sx);
        ASSERT_EQ(w->cam_dy, (i32)std::floor(w->cam_dyf));
        ASSERT_GE(w->space_k, 0.0f);
        ASSERT_LE(w->space_k, 1.0f);
        for (const pl_guest &g : w->guests) {
            ASSERT_GE(g.kind, 0);
            ASSERT_LE(g.kind, 27);
            guests_seen += g.kind != 0;
        }
        for (const pl_particle &p : w->parts) particles_seen += p.life > 0.0f;
        modes_seen += w->mode != first_mode;
    }
    EXPECT_GT(guests_seen, 0);
    EXPECT_GT(particles_seen, 0);
    EXPECT_GT(modes_seen, 0);
}

}  // namespace
