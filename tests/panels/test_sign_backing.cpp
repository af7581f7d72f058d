// The ground sign leaves the part of its backing the board covers right
// after it alone: the finished sign must be the one whose backing is one
// whole rectangle under the board, for every board, wherever the canvas
// and the camera cut it.
#include <vector>

#include "holidays/pl_hol.h"
#include "panel_fixture.h"
#include "panels/panel_util.h"

namespace {

constexpr u32 BG = 0x203040u;

// The sign as written: posts, the whole backing with its top and bottom
// rows, the board and the holiday's trim.
void sign_written(pl_world *W, i32 cx, i32 gy, i32 kind, i32 s, i32 bw, i32 bh) {
    const i32 left = cx - bw / 2, top = gy - 20 - bh;
    const i32 p1 = left + bw / 5, p2 = left + bw - bw / 5 - 3;
    for (i32 p : {p1, p2}) {
        panel_util::rect(W, p, gy - 20, 3, 20, 0x6B3E1Fu);
        panel_util::rect(W, p, gy - 20, 1, 20, 0x8A5A2Bu);
    }
    panel_util::rect(W, left - 2, top - 2, bw + 4, gy - 19 - (top - 2) + 1, 0x7A4A24u);
    panel_util::rect(W, left - 2, top - 2, bw + 4, 1, 0xB27A43u);
    panel_util::rect(W, left - 2, gy - 19, bw + 4, 1, 0x4F2F18u);
    panel_face(W, left, top, kind, s);
    hol_decorate_sign(W, left, top, bw, bh);
}

}  // namespace

TEST(SignBacking, SameAsTheWholeBackingUnderTheBoard) {
    struct place {
        i32 w, h, cx, gy, cam_dy;
    };
    const place places[] = {
        {200, 120, 100, 100, 0}, {201, 120, 3, 90, 0},  {200, 121, 196, 80, 0}, {200, 120, 100, 30, 0},
        {200, 60, 100, 100, -30}, {200, 120, 100, 100, 25}, {9, 7, 4, 40, -30}, {64, 64, -20, 60, 0},
    };
    for (i32 holiday : {PL_HOL_NONE, PL_HOL_HALLOWEEN, PL_HOL_XMAS})
        for (i32 kind = 0; kind < 3; kind++)
            for (i32 s = 1; s <= 3; s++)
                for (const place &p : places) {
                    PanelCanvas A(p.w, p.h, BG), B(p.w, p.h, BG);
                    for (PanelCanvas *C : {&A, &B}) {
                        C->W->cam_dy = p.cam_dy;
                        C->W->t = 2.5;
                        C->W->holiday = holiday;
                        C->W->wx_valid = 1, C->W->wx_temp = 21.5f, C->W->wx_code = 3, C->W->wx_day = 1;
                        C->W->panel_ink = 5 + kind;
                    }
                    i32 bw, bh;
                    panel_board_size(A.W.get(), kind, s, &bw, &bh);
                    sign_written(A.W.get(), p.cx, p.gy, kind, s, bw, bh);
                    carrier_sign(B.W.get(), p.cx, p.gy, kind, s, bw, bh);
                    ASSERT_TRUE(B.guards_intact());
                    const std::vector<u32> a(A.W->px, A.W->px + (size_t)p.w * p.h), b(B.W->px, B.W->px + (size_t)p.w * p.h);
                    ASSERT_EQ(b, a) << "holiday " << holiday << " kind " << kind << " s" << s << " at " << p.cx << ","
                                    << p.gy << " cam " << p.cam_dy;
                }
}
