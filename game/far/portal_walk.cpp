// The portal walk's record, the portal's screen bounds, and the sector list's extension
// through the listed sectors' portals and its reorder into walk order.
#include "game/far/portal_walk.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <limits>

#include "game/far/far_internal.h"

namespace vantorque::far_rendering {
namespace {

using i128 = __int128;

// The game's 32-bit arithmetic, wrapping.
int32_t mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
int32_t sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
int32_t add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t square_sum(int32_t a, int32_t b) { return add(mul(a, a), mul(b, b)); }
// The ends may come in either order and do not count as between; if a equals b the answer is
// false.
bool strictly_between(int32_t v, int32_t a, int32_t b) { return std::min(a, b) < v && v < std::max(a, b); }

// A sector met a second time gets the full width, as one pair of bounds cannot describe two
// separate openings. It keeps its place in the order from the first visit. The id must be below
// 256.
void record_id(WalkRecord& w, int id, int left, int right) {
    if (w.set[size_t(id)]) {
        w.left[id] = 0, w.right[id] = kFullWidth;
        return;
    }
    w.left[id] = int16_t(left), w.right[id] = int16_t(right);
    w.set.set(size_t(id));
    if (w.count < 256) w.order[w.count++] = uint8_t(id);
}

// The sign of the offset from (px, pz) measured along the yaw vector: 1 ahead, -1 behind, 0
// exactly level with the point.
int side(YawVector yaw, int64_t x, int64_t z, int64_t px, int64_t pz) {
    const int64_t s = yaw.yb * (x - px) + yaw.ya * (z - pz);
    return (s > 0) - (s < 0);
}

// Compares a squared distance, kept as a fraction, with 128 squared without dividing; exactly 128
// still counts. The denominator must be positive.
bool in_reach(const i128& num, const i128& den) { return num <= den * 16384; }

struct Appender {
    const screens::Memory& m;
    SwapRecord& swap;
    std::bitset<256>& listed;
    uint32_t start, end, stride;
    int count;
    // At most 255 entries.
    bool room() const { return count < 255; }
    void append(int t) {
        // Refuses silently when the list or the swap record is full or the address is not RAM. A
        // caller that needs to know must look at listed afterwards.
        if (!room() || !in_ram(end, 8) || swap.count >= 256) return;
        const uint32_t index = (end - start) / stride;
        // The mark byte and the two list words are saved before they are overwritten, so that the
        // extension can be undone.
        swap.entries[swap.count++] = {uint8_t(t), uint8_t(m.read8(kSectorMarks + uint32_t(t))), index, end,
                                      m.read32(end), m.read32(end + 4)};
        m.write32(end, kFullWidth);
        m.write32(end + 4, uint32_t(t));
        m.write8(kSectorMarks + uint32_t(t), index & 0xFF);
        listed.set(size_t(t));
        ++count;
        end += stride;
    }
};

}  // namespace

// Zero stands for "no sector", both for an id from kNone upwards and for an empty table entry. The
// address is not checked here.
uint32_t sector_record(const screens::Memory& m, uint32_t id) {
    return id < kNone ? m.read32(kSectorRecords + 4 * id) : 0;
}

// A sector counts as open unless a readable door says otherwise: no door, or a door pointer that
// cannot be followed, gives true. The caller must have checked the record's range.
bool passable(const screens::Memory& m, uint32_t record) {
    const uint32_t door = m.read8(record + 41);
    if (door == kNone) return true;
    const uint32_t slot = m.read32(kDoorTable) + 4 * door;
    if (!in_ram(slot, 4)) return true;
    const uint32_t p = m.read32(slot);
    if (!aligned_ram(p) || !in_ram(p, 6)) return true;
    return m.read8(p + 1) != 0 || m.read8(p + 5) != 0;
}

PortalEdge edge_at(const screens::Memory& m, uint32_t e) {
    return {read16s(m, e), read16s(m, e + 2), read16s(m, e + 4), read16s(m, e + 6)};
}

// Two tables of 256 signed 16-bit values, 512 bytes apart, so every value of the yaw byte is a
// valid index.
YawVector yaw_vector(const screens::Memory& m) {
    const uint32_t yaw = m.read8(kYaw);
    return {read16s(m, 0x80057798u + 2 * yaw), read16s(m, 0x80057998u + 2 * yaw)};
}

// Near either end is enough; otherwise the perpendicular's foot must lie within the edge. With d =
// 65536 / length the shifts give true units: for the edge (0,0)-(0,256), d = 256 and the point
// (10,100), k is 65536, m is 2560 and fx is 10. The order of the shifts and the wrapping sums
// decide the result, so they must not be rearranged.
bool within_reach(const PortalEdge& e, int32_t px, int32_t pz, int32_t r, int32_t d) {
    const int32_t r2 = mul(r, r);
    if (square_sum(sub(px, e.x0), sub(pz, e.z0)) <= r2 || square_sum(sub(px, e.x1), sub(pz, e.z1)) <= r2) return true;
    const int32_t l = mul(d, sub(e.x0, e.x1)), k = mul(d, sub(e.z1, e.z0));
    const int32_t m = sub(sub(add(mul(l, pz), mul(k, px)), mul(k, e.x0)), mul(l, e.z0)) >> 8;
    const int32_t fx = mul(k >> 8, m) >> 16, fz = mul(l >> 8, m) >> 16;
    if (square_sum(fx, fz) > r2) return false;
    // An edge with equal x has no x range to lie in, so the foot is tested along z instead.
    if (e.x0 == e.x1) return strictly_between(sub(pz, fz), e.z0, e.z1);
    return strictly_between(sub(px, fx), e.x0, e.x1);
}

// Positive angles turn the x axis towards z: (100, 0) by 90 degrees becomes (0, 100).
Point rotate_point(Point p, double degrees) {
    const double a = degrees * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
    return {int32_t(std::lround(p.x * c - p.z * s)), int32_t(std::lround(p.z * c + p.x * s))};
}

int project_portal_x(Point p, YawVector yaw, int centre, ScaleX scale, int* depth) {
    const int64_t z = int64_t(yaw.ya) * p.z + int64_t(p.x) * yaw.yb;
    // A point behind the viewer or very close gets depth 1, which avoids dividing by zero or a
    // negative depth. For ya = 4096, yb = 0 and the point (100, 200), g is 3200 and x becomes
    // centre + 1600 * 160 / 3200 = centre + 80, before scaling and clamping.
    const int64_t g = z < 256 ? 1 : z >> 8;
    const int64_t x = centre + ((int64_t(p.x) * yaw.ya - int64_t(yaw.yb) * p.z) >> 8) * 160 / g;
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    if (depth) *depth = int(std::min<int64_t>(g, hi));
    return std::clamp(scale(int32_t(std::clamp(x, lo, hi))), 0, kFullWidth);
}

// Halves the way from p, which is off the border, to q, which is on it, and returns the on-border
// point it closes in on. If p is already there, or q does not reach it, p comes back unchanged.
Point refine_portal_edge(Point p, Point q, YawVector yaw, int centre, int border, ScaleX scale) {
    const auto at_border = [&](Point a) { return project_portal_x(a, yaw, centre, scale) == border; };
    if (at_border(p) || !at_border(q)) return p;
    for (int i = 0; i < 64; ++i) {
        const Point mid{int32_t(p.x + (int64_t(q.x) - p.x) / 2), int32_t(p.z + (int64_t(q.z) - p.z) / 2)};
        // Integer halving lands on p again once the two points are at most one unit apart, so
        // nothing is left to refine.
        if (mid == p) break;
        (at_border(mid) ? q : p) = mid;
    }
    return q;
}

// Each depth leaves a state for the portals behind it: 1 means they are clipped against this edge,
// 0 that they pass unclipped, 2 that they are cut off. Depth 0 starts a new record. A depth
// outside 0 to kMaxDepth is let through without being recorded.
bool record_portal_bounds(WalkRecord& w, int depth, int id, PortalEdge edge, const Neighbour& n, YawVector yaw,
                          ScaleX scale) {
    if (depth < 0 || depth > kMaxDepth) return true;
    int c = 0;
    if (depth == 0) {
        w.set.reset();
        w.count = 0;
        w.recorded = true;
        w.overflow = false;
    } else {
        c = w.state[depth - 1];
    }
    if (depth == 0 || c == 1) {
        c = int64_t(edge.x0) * edge.z1 - int64_t(edge.x1) * edge.z0 < 0 ? 1 : 0;
        if (depth > 0 && c == 1) {
            const PortalEdge& p = w.edge[depth - 1];
            // Keeps the inner of the two start rays and of the two end rays. With the parent
            // (-100,200)-(100,200) and the edge (-300,400)-(50,400), the start becomes the
            // parent's (-100,200) and the end stays (50,400).
            const bool parent_start = int64_t(edge.x0) * p.z0 - int64_t(edge.z0) * p.x0 < 0;
            const bool own_end = int64_t(edge.x1) * p.z1 - int64_t(edge.z1) * p.x1 < 1;
            edge = {parent_start ? p.x0 : edge.x0, parent_start ? p.z0 : edge.z0, own_end ? edge.x1 : p.x1,
                    own_end ? edge.z1 : p.z1};
            // After clipping, the start has passed the end: nothing of this portal shows through
            // its parent.
            if (int64_t(edge.z1) * edge.x0 - int64_t(edge.z0) * edge.x1 > 0) {
                w.state[depth] = 2;
                w.edge[depth] = edge;
                return false;
            }
        }
    }
    int d = 2;
    if (c == 2) {
        d = 2;
    } else if (id >= 256) {
        w.overflow = true;
        d = c;
    } else if (id == kNone) {
        d = c;
    } else if (n.exists) {
        int left = 0, right = kFullWidth;
        bool beside = false;
        // A sector already recorded needs no projection, since record_id will give it the full
        // width anyway.
        if (c == 1 && !w.set[size_t(id)]) {
            int gs = 0, ge = 0;
            const int xs = project_portal_x({edge.x0, edge.z0}, yaw, 160, scale, &gs);
            const int xe = project_portal_x({edge.x1, edge.z1}, yaw, 162, scale, &ge);
            // Eight units of slack on each side for a corner nearer than depth 128.
            const int l = gs < 128 ? std::max(xs - 8, 0) : xs, r = ge < 128 ? std::min(xe + 8, kFullWidth) : xe;
            beside = l >= kFullWidth || r <= 0;
            // Portals at depth 0 keep the full width; their projection serves only to find out
            // whether they lie beside the screen.
            if (depth > 0) left = l, right = r;
        }
        if (beside) {
            d = 2;
        } else {
            record_id(w, id, left, right);
            if (n.open)
                for (int x : n.extras)
                    if (x >= 0 && x < kNone) record_id(w, x, 0, kFullWidth);
            // A closed door lets the sector itself be recorded but cuts off what lies behind it.
            d = n.open ? c : 2;
        }
    }
    w.state[depth] = uint8_t(d);
    w.edge[depth] = edge;
    // Tests c, not d: a portal beside the screen or with a closed door still returns true, and its
    // state 2 takes effect on the next depth.
    return c != 2;
}

// exists is set from the table entry alone, so a record that cannot be read counts as existing but
// not open. The second extra sector is looked at only if the first is given.
Neighbour neighbour_of(const screens::Memory& m, int id) {
    Neighbour n;
    if (id >= kNone) return n;
    const uint32_t record = sector_record(m, uint32_t(id));
    n.exists = record != 0;
    if (!aligned_ram(record) || !in_ram(record, 48)) return n;
    n.open = passable(m, record);
    const uint32_t u = m.read8(record + 44), v = m.read8(record + 45);
    if (u == kNone) return n;
    if (sector_record(m, u) != 0) n.extras[0] = int(u);
    if (v != kNone && sector_record(m, v) != 0) n.extras[1] = int(v);
    return n;
}

bool walk_portal(const screens::Memory& m, WalkRecord& w, uint32_t depth, uint32_t edge_record, PortalEdge& edge,
                 YawVector yaw, ScaleX scale) {
    // 256 stands for an edge record that cannot be read; record_portal_bounds answers it with the
    // overflow flag.
    const int id = in_ram(edge_record, 16) ? int(m.read8(edge_record + 12)) : 256;
    const Neighbour n = neighbour_of(m, id);
    const PortalEdge game = edge;
    // Within this range a rotated corner still fits 16 bits signed: (16383, 16383) is about 23170
    // from the origin.
    const auto small = [](int32_t v) { return v >= -0x3FFF && v <= 0x3FFF; };
    if (int64_t(game.x0) * game.z1 - int64_t(game.x1) * game.z0 < 0 && small(game.x0) && small(game.z0) &&
        small(game.x1) && small(game.z1)) {
        // The two corners turn 6 degrees away from each other, which widens the portal. The result
        // is used only if it still faces the same way, as a very wide edge would turn over.
        const Point a = rotate_point({game.x0, game.z0}, 6.0), b = rotate_point({game.x1, game.z1}, -6.0);
        if (int64_t(a.x) * b.z - int64_t(a.z) * b.x < 0) edge = {a.x, a.z, b.x, b.z};
    }
    if (depth == 0) {
        // At depth 0 a widened corner is pulled back to where it just reaches the screen border;
        // one that does not reach it returns to the game's corner. The centres 160 and 162 must
        // match those in record_portal_bounds.
        const Point a = refine_portal_edge({game.x0, game.z0}, {edge.x0, edge.z0}, yaw, 160, 0, scale);
        const Point b = refine_portal_edge({game.x1, game.z1}, {edge.x1, edge.z1}, yaw, 162, kFullWidth, scale);
        edge = {a.x, a.z, b.x, b.z};
    }
    const bool visible = record_portal_bounds(w, int(std::min<uint32_t>(depth, 255)), id, edge, n, yaw, scale);
    // The walk also goes on into an existing neighbour whose portal was clipped away.
    return visible || n.exists;
}

// The squared distance as an exact fraction, with 128 bits for the squared cross product. For the
// edge (0,0)-(10,0) and the point (4,3) it is 900 / 100 = 9. When an end is nearest, or the edge
// has no length, the denominator is 1.
void segment_distance_sq(const PortalEdge& e, int64_t px, int64_t pz, i128* num, i128* den) {
    const i128 dx = int64_t(e.x1) - e.x0, dz = int64_t(e.z1) - e.z0, wx = px - e.x0, wz = pz - e.z0;
    const i128 t = wx * dx + wz * dz, len = dx * dx + dz * dz;
    *den = 1;
    if (len == 0 || t <= 0) {
        *num = wx * wx + wz * wz;
    } else if (t >= len) {
        const i128 ux = px - e.x1, uz = pz - e.z1;
        *num = ux * ux + uz * uz;
    } else {
        const i128 cross = wx * dz - wz * dx;
        *num = cross * cross;
        *den = len;
    }
}

// Handles a sector with exactly two portals that run in opposite directions and not on one line.
// The one within reach gives its neighbour; with both in reach the nearer wins, and a tie gives
// kNone.
int portal_neighbour_in_reach(const screens::Memory& m, uint32_t record, int32_t px, int32_t pz) {
    if (!in_ram(record, 24)) return kNone;
    const uint32_t edges = m.read32(record + 20);
    if (!in_ram(edges, 32) || m.read8(edges + 14) == kNone || m.read8(edges + 30) != kNone) return kNone;
    const PortalEdge a = edge_at(m, edges), b = edge_at(m, edges + 16);
    const int64_t ax = int64_t(a.x1) - a.x0, az = int64_t(a.z1) - a.z0, bx = int64_t(b.x1) - b.x0,
                  bz = int64_t(b.z1) - b.z0;
    if (ax * bz - az * bx != 0 || ax * bx + az * bz >= 0) return kNone;
    if ((int64_t(b.x0) - a.x0) * az - (int64_t(b.z0) - a.z0) * ax == 0) return kNone;
    i128 na, da, nb, db;
    segment_distance_sq(a, px, pz, &na, &da);
    segment_distance_sq(b, px, pz, &nb, &db);
    const bool ra = in_reach(na, da), rb = in_reach(nb, db);
    const int ida = int(m.read8(edges + 12)), idb = int(m.read8(edges + 28));
    if (ra != rb) return ra ? ida : idb;
    if (!ra) return kNone;
    const i128 l = na * db, r = nb * da;  // both within reach: the products fit
    return l == r ? kNone : l < r ? ida : idb;
}

uint32_t extend_sector_list(const screens::Memory& m, SwapRecord& swap, uint32_t start, uint32_t end, uint32_t stride,
                            int32_t px, int32_t pz, YawVector yaw, int f, ListExtras extras) {
    // Cleared before the checks, so a refused list leaves a swap record with nothing to undo.
    swap.count = 0;
    swap.neighbour = kNone;
    swap.old_end = swap.new_end = 0;
    if (stride == 0 || end < start || (end - start) % stride != 0 || (end - start) / stride > 255) return end;
    const uint32_t n = (end - start) / stride;
    std::bitset<256> listed;
    for (uint32_t i = 0; i < n; ++i) listed.set(m.read8(start + i * stride + 4));
    Appender list{m, swap, listed, start, end, stride, int(n)};
    // Runs over the original n entries only: sectors appended here do not have their own portals
    // followed.
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t t = m.read8(start + i * stride + 4);
        const uint32_t record = sector_record(m, t);
        if (t == kNone || !aligned_ram(record) || !in_ram(record, 48)) continue;
        if (passable(m, record)) {
            const uint32_t edges = m.read32(record + 20);
            for (uint32_t k = 0; k < 64; ++k) {
                const uint32_t e = edges + 16 * k;
                if (!in_ram(e, 16)) break;
                const uint32_t a = m.read8(e + 12);
                if (a != kNone && !listed[a] && list.room()) {
                    const PortalEdge edge = edge_at(m, e);
                    // The portal's ends must lie strictly on opposite sides of the line through
                    // the viewer across the yaw vector; an end exactly on that line does not
                    // count.
                    if (side(yaw, edge.x0, edge.z0, px, pz) * side(yaw, edge.x1, edge.z1, px, pz) < 0) {
                        i128 num, den;
                        segment_distance_sq(edge, px, pz, &num, &den);
                        if (in_reach(num, den) && sector_record(m, a) != 0) list.append(int(a));
                    }
                }
                if (m.read8(e + 14) == kNone) break;
            }
        } else if (int(t) == f) {
            // A closed sector is extended only if it is f, and then by one neighbour at most. That
            // neighbour is noted only if it is really in the list, since append may have refused
            // it.
            const int w = portal_neighbour_in_reach(m, record, px, pz);
            if (w == kNone || !aligned_ram(sector_record(m, uint32_t(w)))) continue;
            if (!listed[size_t(w)]) list.append(w);
            if (listed[size_t(w)]) swap.neighbour = w;
        }
    }
    for (int i = 0; i < extras.count; ++i) {
        const int x = extras.ids[i];
        if (x < kNone && !listed[size_t(x)] && sector_record(m, uint32_t(x)) != 0) list.append(x);
    }
    swap.old_end = end;
    swap.new_end = list.end;
    return list.end;
}

// Puts the 8-byte entries into the order of the walk and drops sectors it did not record. With the
// walk 5, 2 and the list 2, 9, 5 the result is 5, 2 and the end start + 16. An unusable record or
// a malformed list is left as it is.
uint32_t reorder_sector_list(const screens::Memory& m, const WalkRecord& w, uint32_t start, uint32_t end) {
    if (!walk_usable(w) || end < start || (end - start) % 8 != 0 || (end - start) / 8 > 256) return end;
    const uint32_t n = (end - start) / 8;
    if (!in_ram(start, 8 * n)) return end;
    uint32_t words[256][2];
    bool taken[256] = {};
    for (uint32_t i = 0; i < n; ++i) words[i][0] = m.read32(start + 8 * i), words[i][1] = m.read32(start + 8 * i + 4);
    const auto id_of = [&](uint32_t i) { return words[i][1] & 0xFF; };
    uint32_t order[256], out = 0;
    for (int k = 0; k < w.count; ++k)
        for (uint32_t i = 0; i < n; ++i)
            if (!taken[i] && id_of(i) == w.order[k]) {
                taken[i] = true, order[out++] = i;
                break;
            }
    // Entries with the id kNone and repeated entries of recorded sectors follow in their old
    // order.
    for (uint32_t i = 0; i < n; ++i)
        if (!taken[i] && (id_of(i) == kNone || w.set[id_of(i)])) order[out++] = i;
    uint32_t kept[256][2];
    for (uint32_t j = 0; j < out; ++j) kept[j][0] = words[order[j]][0], kept[j][1] = words[order[j]][1];
    for (uint32_t j = 0; j < out; ++j) {
        m.write32(start + 8 * j, kept[j][0]);
        m.write32(start + 8 * j + 4, kept[j][1]);
    }
    return start + 8 * out;
}

}  // namespace vantorque::far_rendering
