// Burrows with an earthworm or a digging mole, and the roots hanging down
// from the surface. Worms wave and crawl, moles bob and paw and throw earth
// behind them; roots sway only with their position.
#include <atomic>
#include <cmath>
#include <cstring>

#include "underground/ug_internal.h"

namespace {

// Burrows sit on a grid of cells ROW_H rows deep and COL_W columns wide, at most one burrow to a
// cell; roots use their own one-row grid of cells ROOT_W columns wide.
constexpr i32 ROW_H = 28, COL_W = 70;
constexpr i32 ROOT_W = 34;

}  // namespace

// About one cell in five holds a burrow: the row's salt and the column give hash H. The negated
// test also rejects a value that compares false, such as NaN. The anchor lies 16 to 16+38 columns
// into the cell and 6 to 6+16 rows below the cell's top depth ROW_H * r.
bool u_burrow_cell(const pl_world *W, i64 r, i64 c, u_burrow *b) {
    const u32 row_salt = ((u32)(r + 64) * PL_G) ^ 0x3017C0u;
    const u32 H = cell_hash(salt_key(W->seed, row_salt), (i32)c);
    if (!(hash01(H, 0) <= 0.2f)) return false;
    b->key = H;
    b->wx = COL_W * c + 16 + (i32)(38.0f * hash01(H, 1));
    b->d = ROW_H * r + 6 + (i32)(16.0f * hash01(H, 2));
    return true;
}

bool u_burrow_dropped(const pl_world *W, const u_burrow *b, const u_lists *L) {
    const i64 wx = b->wx;
    const i64 d = b->d;
    // A burrow is dropped if it is shallower than 10 - u_gh at its column, or if it comes near a
    // cave, a piece or a find.
    if (d < 10 - u_gh(W, wx)) return true;
    for (i32 k = 0; k < L->n_cave; ++k) {
        const u_cave &cv = L->cave[k];
        const i64 adx = cv.x > wx ? cv.x - wx : wx - cv.x;
        // The cave's box is widened by 20 columns on each side and runs from 9 rows above its roof
        // to 9 rows below its floor.
        if (adx < cv.half_w + 20 && cv.row - cv.roof_h - 9 < d && d < cv.row + cv.floor_d + 9) return true;
    }
    for (i32 k = 0; k < L->n_piece; ++k) {
        const u_piece &p = L->piece[k];
        if (p.x0 - 20 < wx && wx < p.x1 + 20 && p.y0 - 10 < d && d - 10 < p.y1) return true;
    }
    // Find candidates nearby, present by their own hash alone.
    const i64 fr0 = u_fdiv(d, 30), fc0 = u_fdiv(wx, 40);
    for (i64 fr = fr0 - 1; fr <= fr0 + 1; ++fr)
        for (i64 fc = fc0 - 1; fc <= fc0 + 1; ++fc) {
            u_find f;
            if (!u_find_cell(W, fr, fc, &f)) continue;
            const i64 adx = f.wx > wx ? f.wx - wx : wx - f.wx;
            const i64 add = f.d > d ? f.d - d : d - f.d;
            if (adx <= 21 && add < 9) return true;
        }
    return false;
}

// Segment i of a worm of length L: the first two segments take the head colour, a pale band takes
// n from B+1 to B+3, and every third segment elsewhere is darker. For example, L = 15 gives B = 6,
// so segments 6, 7 and 8 are pale.
u32 u_worm_colour(i32 i, i32 L) {
    const i32 n = i + 1, B = (4 * L) / 10;
    if (n < 3) return 0xD27E88u;
    if (B < n && n <= B + 3) return 0xF2C0BCu;
    if (i % 3 == 2) return 0xC8707Cu;
    return 0xE89AA4u;
}

// A length below 1 draws nothing. A horizontal worm crawls up to 3 columns along dir and back; a
// vertical worm does not crawl. The tunnel ellipse is painted first so the body lies on it.
void u_worm(pl_world *W, i64 sx, i64 y, i32 dir, i32 L, bool vertical, f32 ph, f32 t) {
    if (L < 1) return;
    const u32 T = mulc(pal_dirt0(W), 0.62f);
    const i32 crawl = vertical ? 0 : (i32)std::floor(3.0f * std::sin(0.35f * t + ph) + 0.5f) * dir;
    const f32 half = (f32)L / 2.0f;
    if (vertical)
        u_ell(W, sx, y + L / 2, 2.6f, half + 3.0f, T);
    else
        u_ell(W, sx + crawl + (L * dir) / 2, y, half + 3.5f, 3.0f, T);
    i64 hx = sx, hy = y;
    // Segments go from tail to head, so at a crossing the segment nearer the head is on top. The
    // wave amplitude grows toward the head: about 0.8 at the tail and 2.1 at the head.
    for (i32 i = L - 1; i >= 0; --i) {
        const f32 amp = (1.0f - (f32)i / (f32)L) * 1.3f + 0.8f;
        const i32 wi = (i32)std::floor(amp * std::sin(0.62f * (f32)i - 3.4f * t + ph) + 0.5f);
        const i64 px = vertical ? sx + wi : sx + crawl + (i64)dir * i;
        const i64 py = vertical ? y + i : y + wi;
        const u32 c = u_worm_colour(i, L);
        u_px(W, px, py, c);
        if (vertical)
            u_px(W, px + 1, py, mulc(c, 0.84f));
        else
            u_px(W, px, py + 1, mulc(c, 0.84f));
        if (i == 0) {
            hx = px;
            hy = py;
        }
    }
    // The tip pixel goes just past the head, on the side away from the body: above it when
    // vertical, at hx - dir otherwise. The dark head pixel is painted after it.
    if (vertical)
        u_px(W, hx, hy - 1, 0xC8707Cu);
    else
        u_px(W, hx - dir, hy, 0xC8707Cu);
    u_px(W, hx, hy, 0x5A2A30u);
}

// The paw stroke, floor(1.6 sin + 0.5), takes only the values -2 to 2.
i32 u_mole_stroke(f32 t, f32 ph) { return (i32)std::floor(1.6f * std::sin(6.0f * t + ph) + 0.5f); }

void u_mole(pl_world *W, i64 sx, i64 y, i32 dir, f32 ph, f32 t) {
    // The bob b is -1, 0 or 1. s2 = s / 2 truncates, so it also stays within -1 to 1.
    const i32 b = (i32)std::floor(0.6f * std::sin(3.0f * t + ph) + 0.5f);
    const i32 s = u_mole_stroke(t, ph);
    const i32 s2 = s / 2;
    // A column span a..b of the right-facing mole, mirrored for dir = -1.
    auto span = [&](i32 a, i32 bb, i64 r0, i64 r1, u32 c) {
        const i32 lo = dir > 0 ? a : -bb, hi = dir > 0 ? bb : -a;
        u_rect(W, sx + lo, y + r0, hi - lo + 1, r1 - r0 + 1, c);
    };
    auto px = [&](i32 a, i64 r, u32 c) { u_px(W, sx + (i64)a * dir, y + r, c); };
    auto ell = [&](i32 a, i64 r, f32 ra, f32 rb, u32 c) { u_ell(W, sx + (i64)a * dir, y + r, ra, rb, c); };
    const u32 hole = mulc(pal_dirt0(W), 0.55f);
    // The hole ellipses come first and the body and head are drawn over them.
    ell(-15, 1, 14.0f, 3.0f, hole);
    ell(1, 0, 10.5f, 7.0f, hole);
    px(-9, 1, 0x34303Eu);
    px(-10, 0, 0x34303Eu);
    px(-11, -1, 0x34303Eu);
    ell(-2, 1 + b, 6.5f, 4.2f, 0x4C4658u);
    ell(-3, -1 + b, 4.5f, 2.2f, 0x6C6680u);
    ell(5, b, 3.6f, 3.2f, 0x4C4658u);
    span(7, 9, b - 1, b, 0xF0A0AAu);
    span(10, 10, b - 1, b + 1, 0xFFB8C0u);
    px(10, b, 0xE0687Au);
    px(6, b - 2, 0x0A0810u);
    span(3, 4, b - 3, b - 3, 0x34303Eu);
    // The paw sits one column further back while the stroke is 0 or below.
    const bool back = s < 1;
    span(back ? 5 : 6, back ? 9 : 10, s2 + 2, s2 + 3, 0xF2B8B0u);
    span(back ? 8 : 9, back ? 10 : 11, s2 + 2, s2 + 2, 0xFFE0D8u);
    span(back ? 10 : 11, back ? 10 : 11, s2 + 2, s2 + 3, 0xFFFFFFu);
    px(back ? 9 : 10, s2 + 4, 0xFFFFFFu);
    span(back ? 4 : 3, back ? 7 : 6, 3, 4, 0xE0A098u);
    // Four clods each follow their own phase f, which for a non-negative argument runs 0..1 three
    // times per time unit. Each clod moves 0 to 4 columns out and along row 3 + (i32)(6f²) -
    // (i32)(4f). At f = 0.5 that is row 3 + 1 - 2 = 2, the top of its arc.
    for (i32 k = 0; k < 4; ++k) {
        const f32 f = std::fmod(3.0f * t + 0.27f * (f32)k + ph, 1.0f);
        px(11 + (i32)(5.0f * f), 3 + (i32)(6.0f * f * f) - (i32)(4.0f * f),
           (k & 1) ? pal_dirt2(W) : mulc(pal_dirt0(W), 0.85f));
    }
}

void u_burrow_range(const pl_world *W, i64 cx, i64 *r0, i64 *r1, i64 *c0, i64 *c1) {
    // gs is the ground's canvas row. The rows cover the canvas 24 rows beyond each edge, never
    // fewer than 8 rows deep, so r0 is at least 0. The columns reach 20 past each edge, using
    // floor division.
    const i64 gs = (i64)W->ground_y + W->cam_dy;
    *r0 = (-24 - gs > 8 ? -24 - gs : 8) / ROW_H, *r1 = (W->h - gs + 24) / ROW_H;
    *c0 = u_fdiv(cx - 20, COL_W), *c1 = u_fdiv(cx + W->w + 20, COL_W);
}

// Kept burrows are listed row by row. The list returns -1 as soon as a burrow would be number cap
// + 1, leaving out only partly filled; it returns 0 if there are none.
i32 u_burrow_items(const pl_world *W, i64 r0, i64 r1, i64 c0, i64 c1, const u_lists *L, u_burrow *out, i32 cap) {
    i32 n = 0;
    for (i64 r = r0; r <= r1; ++r)
        for (i64 c = c0; c <= c1; ++c) {
            u_burrow b;
            if (!u_burrow_cell(W, r, c, &b) || u_burrow_dropped(W, &b, L)) continue;
            if (n == cap) return -1;
            out[n++] = b;
        }
    return n;
}

namespace {

// One burrow's worm or mole, unless nothing of it reaches the canvas.
inline void draw_burrow(pl_world *W, i64 cx, const u_burrow &b, f32 t) {
    // A worm or a mole stays within 40 columns and rows of its anchor.
    const i64 sx = b.wx - cx, y = (i64)W->ground_y + b.d;
    // The picture is skipped when the 81 by 81 box around the anchor misses the canvas.
    if (u_off(W, sx - 40, sx + 40, y - 40, y + 40)) return;
    const u32 H = b.key;
    // Independent draws of H choose the burrow: a worm 58% of the time, 11 to 19 segments long and
    // vertical 30% of the time; otherwise a mole.
    const i32 dir = hash01(H, 3) < 0.5f ? 1 : -1;
    const f32 ph = 6.28f * hash01(H, 4);
    if (hash01(H, 5) < 0.58f)
        u_worm(W, sx, y, dir, 11 + (i32)(9.0f * hash01(H, 6)), hash01(H, 7) < 0.3f, ph, t);
    else
        u_mole(W, sx, y, dir, ph, t);
}

}  // namespace

void u_draw_burrow_items(pl_world *W, i64 cx, const u_burrow *b, i32 n, f32 t) {
    for (i32 k = 0; k < n; ++k) draw_burrow(W, cx, b[k], t);
}

void u_draw_burrows(pl_world *W, i64 cx, const u_lists *L, f32 t) {
    i64 r0, r1, c0, c1;
    u_burrow_range(W, cx, &r0, &r1, &c0, &c1);
    for (i64 r = r0; r <= r1; ++r)
        for (i64 c = c0; c <= c1; ++c) {
            u_burrow b;
            if (!u_burrow_cell(W, r, c, &b)) continue;
            const i64 sx = b.wx - cx, y = (i64)W->ground_y + b.d;
            // This is the same walk as u_burrow_items followed by drawing, but the cheap canvas
            // test runs first, so a burrow out of view never pays for the cave, piece and find
            // scans.
            if (u_off(W, sx - 40, sx + 40, y - 40, y + 40) || u_burrow_dropped(W, &b, L)) continue;
            draw_burrow(W, cx, b, t);
        }
}

namespace {

// A root's sway, the column offset of each of its rows, depends on its key
// alone: the shapes of the roots in view are remembered from frame to
// frame, in sets by key, four to a set, the longest unused making way.
// Whoever finds the memory in use by another thread works its root out
// afresh.
constexpr i32 ROOT_ROWS = 37, ROOT_SETS = 64, ROOT_WAYS = 4;  // rows 0..n + 11 with n <= 25
// Holds the sway of all ROOT_ROWS rows, so one entry serves a root of any length n.
struct root_shape {
    u32 key;
    bool valid;
    uint64_t used;  // when last drawn
    int8_t dx[ROOT_ROWS];
};
// busy guards clock and every slot; clock orders the slots by last use.
struct root_memory {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    uint64_t clock;
    root_shape slot[ROOT_SETS * ROOT_WAYS];
};
root_memory ROOTS;

void root_sway(u32 H, i32 rows, int8_t *dx) {
    const f32 ph = 6.0f * hash01(H, 3);
    // Each row's offset floor(2 sin + 0.5) lies in -2..2.
    for (i32 i = 0; i < rows; ++i) dx[i] = (int8_t)(i32)std::floor(2.0f * std::sin(0.33f * (f32)i + ph) + 0.5f);
}

}  // namespace

void u_root(pl_world *W, i64 sx, i64 y0, u32 H, u32 Q) {
    const u32 Qe = mulc(Q, 0.8f);
    // n is 0 to 25. The root covers rows 0..n+11, and its last three rows are darker.
    const i32 n = (i32)(26.0f * hash01(H, 2));
    int8_t sway[ROOT_ROWS];
    if (!ROOTS.busy.test_and_set(std::memory_order_acquire)) {
        // The set comes from lowbias32(H). A way whose key matches is taken at once; otherwise the
        // choice is an empty way, or else the one used longest ago.
        root_shape *set = ROOTS.slot + ROOT_WAYS * (lowbias32(H) % ROOT_SETS);
        i32 pick = 0;
        for (i32 i = 0; i < ROOT_WAYS; ++i) {
            if (set[i].valid && set[i].key == H) {
                pick = i;
                break;
            }
            if (!set[i].valid || (set[pick].valid && set[i].used < set[pick].used)) pick = i;
        }
        root_shape &s = set[pick];
        if (!s.valid || s.key != H) {
            root_sway(H, ROOT_ROWS, s.dx);
            s.key = H;
            s.valid = true;
        }
        // The shape is copied out before the flag is cleared, since another caller may then
        // replace the slot.
        s.used = ++ROOTS.clock;
        std::memcpy(sway, s.dx, sizeof sway);
        ROOTS.busy.clear(std::memory_order_release);
    } else {
        // With the memory busy, only the n + 12 rows that are drawn are worked out.
        root_sway(H, n + 12, sway);
    }
    // Only the rows on the canvas; a root whose columns (sway -2..2, the
    // side shoots three more) all lie on it is stored without a test.
    const i64 w = W->w, ys = y0 + W->cam_dy;
    // ia and ib bound the rows on the canvas. A root wholly above the canvas gives ia = n + 12,
    // and one wholly below gives ib = -1; either way the loop is empty.
    const i32 ia = ys < 0 ? (i32)(-ys < n + 12 ? -ys : n + 12) : 0;
    const i32 ib = ys + n + 11 >= W->h ? (i32)(W->h - 1 - ys < -1 ? -1 : W->h - 1 - ys) : n + 11;
    // Sway reaches 2 columns either way and a shoot 3 more to the right, so columns sx-2..sx+5
    // cover every write.
    const bool inside = sx - 2 >= 0 && sx + 5 < w;
    for (i32 i = ia; i <= ib; ++i) {
        const i64 x = sx + sway[i];
        u32 *const row = W->px + (ys + i) * w;
        if (inside) {
            row[x] = i > n + 8 ? Qe : Q;
            // Rows 13 and 29 get a three-pixel side shoot to the right.
            if (i % 16 == 13) row[x + 1] = row[x + 2] = row[x + 3] = Q;
            continue;
        }
        if (x >= 0 && x < w) row[x] = i > n + 8 ? Qe : Q;
        if (i % 16 == 13)
            for (i32 e = 1; e <= 3; ++e)
                if (x + e >= 0 && x + e < w) row[x + e] = Q;
    }
}

// Draws the same picture as u_root, through u_px, without the memory or the row bounds.
void u_root_direct(pl_world *W, i64 sx, i64 y0, u32 H, u32 Q) {
    const u32 Qe = mulc(Q, 0.8f);
    const i32 n = (i32)(26.0f * hash01(H, 2));
    int8_t sway[ROOT_ROWS];
    root_sway(H, n + 12, sway);
    for (i32 i = 0; i <= n + 11; ++i) {
        const i64 x = sx + sway[i];
        u_px(W, x, y0 + i, i > n + 8 ? Qe : Q);
        if (i % 16 == 13)
            for (i32 e = 1; e <= 3; ++e) u_px(W, x + e, y0 + i, Q);
    }
}

void u_root_range(const pl_world *W, i64 cx, i64 *c0, i64 *c1) {
    *c0 = u_fdiv(cx - 6, ROOT_W), *c1 = u_fdiv(cx + W->w + 6, ROOT_W);
}

namespace {

// The root of cell c (salted key m), if the cell holds one on dry ground.
inline bool root_of_cell(const pl_world *W, u32 m, i64 c, u_root_item *r) {
    // About 42% of cells hold a root, at a column inside the cell; a cell where u_gh is negative
    // holds none.
    const u32 H = cell_hash(m, (i32)c);
    if (!(hash01(H, 0) <= 0.42f)) return false;
    const i64 wx = ROOT_W * c + (i32)(34.0f * hash01(H, 1));
    const i32 gh = u_gh(W, wx);
    if (gh < 0) return false;
    *r = {H, gh, wx};
    return true;
}

// Root r drawn with colour Q where it reaches the canvas.
inline void draw_root_item(pl_world *W, i64 cx, const u_root_item &r, u32 Q) {
    // The root starts 5 rows below the ground line, raised by gh. The test box spans 17 columns
    // and 41 rows.
    const i64 y0 = (i64)W->ground_y + 5 - r.gh;
    if (u_off(W, r.wx - cx - 8, r.wx - cx + 8, y0, y0 + 40)) return;
    u_root(W, r.wx - cx, y0, r.key, Q);
}

inline u32 root_colour(const pl_world *W) { return lerpc(pal_trunk(W), pal_dirt2(W), 0.35f); }

}  // namespace

i32 u_root_items(const pl_world *W, i64 c0, i64 c1, u_root_item *out, i32 cap) {
    const u32 m = salt_key(W->seed, 0x2007u);
    i32 n = 0;
    for (i64 c = c0; c <= c1; ++c) {
        u_root_item r;
        if (!root_of_cell(W, m, c, &r)) continue;
        if (n == cap) return -1;
        out[n++] = r;
    }
    return n;
}

i32 u_draw_root_items(pl_world *W, i64 cx, const u_root_item *R, i32 n) {
    // With the ground more than 59 rows above the canvas top, even the lowest root row stays above
    // it. Otherwise the result is the number of items given, not the number drawn.
    if ((i64)W->ground_y + W->cam_dy < -59) return 0;
    const u32 Q = root_colour(W);
    for (i32 k = 0; k < n; ++k) draw_root_item(W, cx, R[k], Q);
    return n;
}

i32 u_draw_roots(pl_world *W, i64 cx) {
    if ((i64)W->ground_y + W->cam_dy < -59) return 0;
    const u32 Q = root_colour(W);
    const u32 m = salt_key(W->seed, 0x2007u);
    i64 c0, c1;
    u_root_range(W, cx, &c0, &c1);
    i32 drawn = 0;
    for (i64 c = c0; c <= c1; ++c) {
        u_root_item r;
        if (!root_of_cell(W, m, c, &r)) continue;
        // Every root cell is counted, including those that do not reach the canvas.
        ++drawn;
        draw_root_item(W, cx, r, Q);
    }
    return drawn;
}
