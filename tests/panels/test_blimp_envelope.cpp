// The blimp's envelope rows are kept per pair of radii and only the rows on
// the canvas are painted: every drawing must show the written envelope
// (outline, then the three bands over it), whatever blimps came before and
// on however many threads.
#include <cmath>
#include <thread>
#include <vector>

#include "panel_fixture.h"

namespace {

constexpr u32 BG = 0x203040u;

struct blimp_case {
    i32 w, h, cx, cy, cam_dy, kind, s, bw, bh;
};

// The envelope as written: row d of -(ry + 9) .. ry + 9 holds the outline
// over |dx| <= (int)(sqrt(1 - q^2) (rx + 11)), q = d / (ry + 9), and rows
// d of -(ry + 8) .. ry + 8 the body over (int)(sqrt(1 - q^2) (rx + 10)),
// q = d / (ry + 8), in its band's colour; in single precision.
void written_envelope(PanelCanvas &C, const blimp_case &b) {
    i32 rx, ry;
    blimp_radii(b.bw, b.bh, &rx, &ry);
    auto put = [&](i32 x, i32 y, u32 c) {
        const i32 sy = y + b.cam_dy;
        if (x >= 0 && x < b.w && sy >= 0 && sy < b.h) C.W->px[(size_t)sy * b.w + x] = c;
    };
    for (i32 d = -(ry + 9); d <= ry + 9; d++) {
        const f32 q1 = (f32)d / (f32)(ry + 9);
        const i32 k = (i32)(std::sqrt(1.0f - q1 * q1) * (f32)(rx + 11));
        for (i32 dx = -k; dx <= k; dx++) put(b.cx + dx, b.cy + d, 0x7A869Eu);
        if (d < -(ry + 8) || d > ry + 8) continue;
        const f32 q = (f32)d / (f32)(ry + 8);
        const i32 k2 = (i32)(std::sqrt(1.0f - q * q) * (f32)(rx + 10));
        const u32 c = q < -0.55f ? 0xFFFFFFu : (q > 0.45f ? 0xB9C4D8u : 0xE4EAF4u);
        for (i32 dx = -k2; dx <= k2; dx++) put(b.cx + dx, b.cy + d, c);
    }
}

std::vector<u32> blimp(const blimp_case &b, f64 t = 0.25) {
    PanelCanvas C(b.w, b.h, BG);
    C.W->t = t;
    C.W->cam_dy = b.cam_dy;
    carrier_blimp(C.W.get(), b.cx, b.cy, 0x1234u, b.kind, b.s, b.bw, b.bh);
    EXPECT_TRUE(C.guards_intact());
    return std::vector<u32>(C.W->px, C.W->px + (size_t)b.w * b.h);
}

// Board sizes as panel_board_size gives them for the three kinds and scales.
std::vector<blimp_case> cases() {
    std::vector<blimp_case> v;
    PanelCanvas C(8, 8);
    for (i32 kind = 0; kind < 3; kind++)
        for (i32 s = 1; s <= 3; s++) {
            i32 bw, bh;
            C.W->wx_valid = 1;
            panel_board_size(C.W.get(), kind, s, &bw, &bh);
            v.push_back({320, 180, 160, 80, 0, kind, s, bw, bh});    // whole
            v.push_back({321, 180, 4, 70, 0, kind, s, bw, bh});      // cut left, odd width
            v.push_back({320, 181, 300, 90, 0, kind, s, bw, bh});    // cut right
            v.push_back({320, 180, 160, 10, 0, kind, s, bw, bh});    // cut at the top
            v.push_back({320, 100, 160, 80, 30, kind, s, bw, bh});   // cut at the bottom by the camera
            v.push_back({320, 180, 160, 100, -95, kind, s, bw, bh}); // camera far up
            v.push_back({9, 7, 4, 3, 0, kind, s, bw, bh});           // tiny canvas
        }
    return v;
}

}  // namespace

TEST(BlimpEnvelope, EveryWrittenPixelIsPaintedOverTheWrittenOne) {
    // The written envelope first, then the blimp over it, gives the blimp
    // alone: every pixel of the written envelope is painted by the blimp.
    for (const blimp_case &b : cases()) {
        PanelCanvas A(b.w, b.h, BG);
        written_envelope(A, b);
        A.W->t = 0.25;
        A.W->cam_dy = b.cam_dy;
        carrier_blimp(A.W.get(), b.cx, b.cy, 0x1234u, b.kind, b.s, b.bw, b.bh);
        const std::vector<u32> a(A.W->px, A.W->px + (size_t)b.w * b.h);
        ASSERT_EQ(a, blimp(b)) << b.kind << " s" << b.s << " at " << b.cx << "," << b.cy << " cam " << b.cam_dy;
    }
}

TEST(BlimpEnvelope, EnvelopeColoursAreTheWrittenOnes) {
    // Away from the board, the fins, the car and the propeller, each pixel
    // shows the written envelope's colour.
    for (const blimp_case &b : cases()) {
        if (b.w < 100) continue;
        PanelCanvas R(b.w, b.h, BG);
        written_envelope(R, b);
        const std::vector<u32> got = blimp(b);
        i32 rx, ry;
        blimp_radii(b.bw, b.bh, &rx, &ry);
        for (i32 y = 0; y < b.h; y++)
            for (i32 x = 0; x < b.w; x++) {
                const i32 dx = x - b.cx, dy = y - b.cam_dy - b.cy;
                if (std::abs(dx) <= b.bw / 2 + 2 && std::abs(dy) <= b.bh / 2 + 2) continue;  // board
                if (dx < -rx - 4) continue;                                                  // fins, propeller
                if (dy >= ry + 7) continue;                                                  // car
                ASSERT_EQ(got[(size_t)y * b.w + x], R.at(x, y)) << b.kind << " s" << b.s << " at " << x << "," << y;
            }
    }
}

TEST(BlimpEnvelope, SameAfterOtherSizesAndOnTwoThreads) {
    const std::vector<blimp_case> all = cases();
    std::vector<std::vector<u32>> want;
    for (const blimp_case &b : all) want.push_back(blimp(b));
    // Again in reverse order: every size's rows were put aside meanwhile.
    for (size_t i = all.size(); i-- > 0;) ASSERT_EQ(blimp(all[i]), want[i]) << i;
    std::vector<std::vector<u32>> got[2];
    std::thread th[2];
    for (i32 lane = 0; lane < 2; lane++)
        th[lane] = std::thread([&, lane] {
            for (i32 round = 0; round < 3; round++)
                for (size_t i = 0; i < all.size(); i++) {
                    const size_t k = lane ? all.size() - 1 - i : i;
                    got[lane].push_back(blimp(all[k]));
                }
        });
    for (std::thread &t : th) t.join();
    for (i32 lane = 0; lane < 2; lane++)
        for (size_t j = 0; j < got[lane].size(); j++) {
            const size_t i = j % all.size(), k = lane ? all.size() - 1 - i : i;
            ASSERT_EQ(got[lane][j], want[k]) << lane << " " << j;
        }
}
