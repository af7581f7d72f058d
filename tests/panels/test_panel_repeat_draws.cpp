// Balloons and boards drawn again and again: the renderer keeps their
// pixels between calls, so a drawing must never depend on what was drawn
// before it, and a drawing clipped by the canvas must show exactly the
// pixels of the whole one at those places.
#include <thread>
#include <vector>

#include "panel_fixture.h"

namespace {

constexpr u32 BG = 0x203040u;

// The pixels of a canvas as a vector, for comparing whole canvases.
std::vector<u32> pixels(const PanelCanvas &C) {
    return std::vector<u32>(C.W->px, C.W->px + (size_t)C.W->w * C.W->h);
}

// Balloon `design` at scale s, balloon i, knot at (bx, yk), clock t, on a
// fresh 120 x 120 canvas.
std::vector<u32> balloon(i32 design, i32 s, i32 i, i32 bx, i32 yk, f64 t, i32 cam_dy = 0) {
    PanelCanvas C(120, 120, BG);
    C.W->t = t;
    C.W->cam_dy = cam_dy;
    draw_balloon(C.W.get(), design, s, i, bx, yk, 5, 0x2468ACE1u);
    EXPECT_TRUE(C.guards_intact());
    return pixels(C);
}

}  // namespace

// The same balloon drawn first, then after every other design has been
// drawn (at other clocks, so its kept pixels may have been put aside), then
// again: the same pixels each time.
TEST(RepeatDraws, BalloonIndependentOfWhatCameBefore) {
    for (f64 t : {0.0, 3.3, 1234.56, 1e9 + 0.3}) {
        for (i32 design = 0; design <= 20; design++) {
            const std::vector<u32> first = balloon(design, 3, 0, 60, 90, t);
            for (i32 other = 0; other <= 20; other++)
                for (i32 s = 1; s <= 3; s++) balloon(other, s, 1, 30, 70, t + 0.5 * other);
            EXPECT_EQ(balloon(design, 3, 0, 60, 90, t), first) << design << " at " << t;
            EXPECT_EQ(balloon(design, 3, 0, 60, 90, t), first) << design << " at " << t;
        }
    }
}

// Balloons drawn on two threads at once, the moving ones (whose kept
// pixels and grid runs one renderer at a time may use) at every scale in
// turn and at clocks of their own: each drawing is the one a single
// thread makes.
TEST(RepeatDraws, BalloonsOnTwoThreadsAreTheSingleThreadOnes) {
    constexpr i32 N = 48;
    auto design_of = [](i32 k) { return k % 3 == 0 ? PL_BAL_FLOWER : k % 3 == 1 ? PL_BAL_GHOST : PL_BAL_JACK; };
    auto scale_of = [](i32 k, i32 lane) { return 1 + (k + lane) % 3; };
    auto clock_of = [](i32 k, i32 lane) { return 0.37 * k + 11.1 * lane; };
    std::vector<std::vector<u32>> want[2];
    for (i32 lane = 0; lane < 2; lane++)
        for (i32 k = 0; k < N; k++)
            want[lane].push_back(balloon(design_of(k), scale_of(k, lane), lane, 60, 90, clock_of(k, lane)));
    std::vector<std::vector<u32>> got[2];
    for (i32 round = 0; round < 4; round++) {
        std::thread th[2];
        for (i32 lane = 0; lane < 2; lane++)
            th[lane] = std::thread([&, lane] {
                got[lane].clear();
                for (i32 k = 0; k < N; k++)
                    got[lane].push_back(balloon(design_of(k), scale_of(k, lane), lane, 60, 90, clock_of(k, lane)));
            });
        for (std::thread &t : th) t.join();
        for (i32 lane = 0; lane < 2; lane++)
            for (i32 k = 0; k < N; k++) ASSERT_EQ(got[lane][(size_t)k], want[lane][(size_t)k]) << lane << " " << k;
    }
}

// A balloon cut by each canvas edge (and shifted by cam_dy) shows the
// pixels of the whole balloon drawn where the canvas holds it all.
TEST(RepeatDraws, ClippedBalloonIsTheWholeOneCut) {
    struct Place {
        i32 dx, dy, cam_dy;
    };
    const Place places[] = {{-55, 0, 0}, {50, 0, 0}, {0, -60, 0}, {0, 45, 0}, {-57, -62, 0}, {0, 10, -10}, {3, -20, 20}};
    for (f64 t : {0.4, 7.3, 3.2e7 + 0.7}) {
        for (i32 design = 0; design <= 20; design++)
            for (i32 s = 1; s <= 3; s++)
                for (i32 i = 0; i < 2; i++) {
                    const std::vector<u32> whole = balloon(design, s, i, 60, 90, t);
                    for (const Place &p : places) {
                        const std::vector<u32> cut = balloon(design, s, i, 60 + p.dx, 90 + p.dy, t, p.cam_dy);
                        for (i32 y = 0; y < 120; y++)
                            for (i32 x = 0; x < 120; x++) {
                                const i32 wx = x - p.dx, wy = y - p.dy - p.cam_dy;
                                // Pixels the whole drawing had off its canvas are not compared.
                                if (wx < 0 || wx >= 120 || wy < 0 || wy >= 120) continue;
                                ASSERT_EQ(cut[(size_t)y * 120 + x], whole[(size_t)wy * 120 + wx])
                                    << design << " s" << s << " i" << i << " t " << t << " at " << x << "," << y
                                    << " shift " << p.dx << "," << p.dy << "," << p.cam_dy;
                            }
                    }
                }
    }
}

namespace {

struct board_inputs {
    i32 kind, s, hour, min, sec, ink, style, mday;
    f32 temp;
};

// A board drawn with its top-left corner at (x, y) on a fresh canvas.
std::vector<u32> board(const board_inputs &b, i32 x, i32 y, i32 w = 200, i32 h = 100, i32 cam_dy = 0) {
    PanelCanvas C(w, h, BG);
    pl_world *W = C.W.get();
    W->hour = b.hour, W->min = b.min, W->sec = b.sec, W->panel_ink = b.ink, W->panel_date_style = b.style;
    W->mday = b.mday, W->wx_temp = b.temp, W->wx_code = 61, W->wx_day = 1, W->wx_valid = 1;
    W->clock24 = b.hour & 1, W->fahr = b.mday & 1;
    W->cam_dy = cam_dy;
    panel_face(W, x, y, b.kind, b.s);
    EXPECT_TRUE(C.guards_intact());
    return pixels(C);
}

}  // namespace

// Every input a board reads changes it exactly as on a fresh drawing,
// whatever boards came before, and the dots' stagger follows the board's
// row whatever the last one was.
TEST(RepeatDraws, BoardFollowsEveryInputAndItsRow) {
    const board_inputs base{PL_PANEL_CLOCK, 3, 14, 5, 2, 7, 2, 10, 21.6f};
    std::vector<board_inputs> boards;
    for (i32 kind = 0; kind < 3; kind++)
        for (i32 s = 1; s <= 3; s++) {
            board_inputs b = base;
            b.kind = kind, b.s = s;
            boards.push_back(b);
            b.hour = 9, boards.push_back(b);
            b.min = 59, boards.push_back(b);
            b.sec = 3, boards.push_back(b);
            b.ink = 23, boards.push_back(b);
            b.style = 4, boards.push_back(b);
            b.mday = 31, boards.push_back(b);
            b.temp = -3.4f, boards.push_back(b);
        }
    // Each board at four rows, fresh, then again after all the others.
    std::vector<std::vector<u32>> first;
    for (const board_inputs &b : boards)
        for (i32 y = 10; y < 14; y++) first.push_back(board(b, 20, y));
    for (size_t n = boards.size(); n-- > 0;)
        for (i32 y = 13; y >= 10; y--) {
            EXPECT_EQ(board(boards[n], 20, y), first[(size_t)(n * 4 + (size_t)(y - 10))]) << n << " row " << y;
        }
    // A change of any input shows.
    for (size_t n = 0; n + 1 < boards.size(); n++)
        if (boards[n].kind == boards[n + 1].kind) {
            const bool reads = boards[n].kind == PL_PANEL_CLOCK   ? boards[n].hour != boards[n + 1].hour ||
                                                                      boards[n].min != boards[n + 1].min ||
                                                                      boards[n].ink != boards[n + 1].ink
                               : boards[n].kind == PL_PANEL_DATE ? boards[n].ink != boards[n + 1].ink ||
                                                                      boards[n].style != boards[n + 1].style ||
                                                                      boards[n].mday != boards[n + 1].mday
                                                                 : boards[n].ink != boards[n + 1].ink ||
                                                                       boards[n].temp != boards[n + 1].temp;
            if (reads) {
                EXPECT_NE(first[n * 4], first[(n + 1) * 4]) << n;
            }
        }
}

// A board cut by each canvas edge (and shifted by cam_dy) shows the pixels
// of the whole board.
TEST(RepeatDraws, ClippedBoardIsTheWholeOneCut) {
    for (i32 kind = 0; kind < 3; kind++)
        for (i32 s = 1; s <= 3; s++) {
            const board_inputs b{kind, s, 14, 5, 2, 7, 2, 10, 21.6f};
            const std::vector<u32> whole = board(b, 60, 40);
            // Rows moved by multiples of 4: the dots' stagger follows the board's row.
            const i32 shifts[][3] = {{-100, 0, 0}, {90, 0, 0}, {0, -56, 0}, {0, 44, 0}, {-75, -52, 0}, {0, 8, -8}, {5, -32, 30}};
            for (const auto &p : shifts) {
                const std::vector<u32> cut = board(b, 60 + p[0], 40 + p[1], 200, 100, p[2]);
                for (i32 y = 0; y < 100; y++)
                    for (i32 x = 0; x < 200; x++) {
                        const i32 wx = x - p[0], wy = y - p[1] - p[2];
                        if (wx < 0 || wx >= 200 || wy < 0 || wy >= 100) continue;
                        ASSERT_EQ(cut[(size_t)y * 200 + x], whole[(size_t)wy * 200 + wx])
                            << kind << " s" << s << " at " << x << "," << y << " shift " << p[0] << "," << p[1];
                    }
            }
        }
}
