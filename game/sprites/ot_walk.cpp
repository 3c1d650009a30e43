// The ordering-table walks: what a packet is, which polygon hides the sprite, the quads
// carried along and the re-link. Nothing is written before a walk has succeeded.
#include "game/sprites/ot_walk.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/bus/mem.h"

namespace vantorque::sprites {
namespace {

// Walks the linked packets of the ordering table to find how far a sprite may move and which quads
// go with it. The list runs from higher entries to lower ones, so each walk starts at the farther
// entry. Chain yields one link at a time; ot_look_behind and ot_collect_between sort the packets
// with is_flat_quad and ot_polygon_blocks_sprite, which clips each triangle to the sprite's
// rectangle and compares depths. The links collected this way are what the unlink and insert
// functions later work on.
struct Step {
    uint32_t address, link;
    bool entry;
    int64_t index;
};

// Follows the links from one entry; entries are the words below it in the table.
class Chain {
public:
    Chain(const OtWalker& w, int64_t start) : w_(w), at_(w.entry(start)), start_(w.entry(start)) {}
    // False at a list end or past the link limit.
    bool next(Step& s) {
        // The limit also ends a walk through a list that loops back on itself.
        if (++links_ > kLinkLimit) return false;
        const uint32_t link = w_.ctx->read32(at_) & 0xFFFFFFu;
        if (link == kListEnd) return false;
        s.link = link;
        s.address = at_ = link_target(link);
        // Only table words below the start count as entries; any other address is treated as a
        // packet.
        s.entry = s.address >= w_.base && s.address < start_;
        s.index = s.entry ? int64_t((s.address - w_.base) / 4) : -1;
        return true;
    }

private:
    const OtWalker& w_;
    uint32_t at_, start_;
    int links_ = 0;
};

// Edges are inclusive, so rectangles that merely touch overlap.
bool overlaps(const ScreenRect& a, const ScreenRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

struct Vec {
    double x, y, z;
    Vec operator-(const Vec& o) const { return {x - o.x, y - o.y, z - o.z}; }
};
Vec cross(const Vec& a, const Vec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Each of the four clips adds at most one vertex to a convex polygon, so a triangle ends with at
// most seven.
constexpr int kMaxClipped = 8;
struct Polygon {
    ScreenVertex v[kMaxClipped];
    int n = 0;
};

// Keeps the part where inside(v) >= 0.
template <class Inside>
Polygon clip_side(const Polygon& p, Inside inside) {
    Polygon out;
    for (int i = 0; i < p.n; ++i) {
        const ScreenVertex& a = p.v[i];
        const ScreenVertex& b = p.v[(i + 1) % p.n];
        const double da = inside(a), db = inside(b);
        if (da >= 0 && out.n < kMaxClipped) out.v[out.n++] = a;
        if ((da >= 0) != (db >= 0) && out.n < kMaxClipped) {
            // The two distances lie on different sides of zero, so the divisor can't be 0: 3 and
            // -1 give t = 0.75. inverse_w is interpolated because 1 / depth, unlike depth, is
            // linear across the screen.
            const double t = da / (da - db);
            out.v[out.n++] = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                              a.inverse_w + (b.inverse_w - a.inverse_w) * t};
        }
    }
    return out;
}

}  // namespace

uint32_t link_target(uint32_t link) { return mem_dma_word_offset(link) | 0x80000000u; }

// Reads four vertices eight bytes apart, so it fits only packets that is_flat_quad has accepted.
ScreenRect packet_quad_bounds(cpu_state* ctx, uint32_t packet) {
    ScreenRect r{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (uint32_t at = 8; at <= 32; at += 8) {
        const uint32_t v = ctx->read32(packet + at);
        const int64_t x = int16_t(v & 0xFFFF), y = int16_t(v >> 16);
        r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x), std::max(r.bottom, y)};
    }
    return r;
}

// Nine words and a textured, unshaded quad code, whatever its two lowest bits. If the lookup knows
// the first vertex, the quad has real depth and is left to the polygon test; without a lookup the
// packet's form alone decides.
bool is_flat_quad(const OtWalker& w, uint32_t packet, uint32_t word) {
    if (word >> 24 != 9 || (w.ctx->read32(packet + 4) >> 24 & 0xFC) != 0x2C) return false;
    int32_t x, y;
    uint16_t z;
    return !w.lookup || w.lookup(packet + 8, w.ctx->read32(packet + 8), &x, &y, &z) != 0;
}

double clip_nearest_depth(const ScreenVertex (&triangle)[3], double left, double top, double right,
                          double bottom) {
    Polygon p;
    for (const ScreenVertex& v : triangle) p.v[p.n++] = v;
    p = clip_side(p, [&](const ScreenVertex& v) { return v.x - left; });
    // The rectangle's last pixel is inclusive, hence the 1: left 10 and right 10 keep the strip
    // from 10 to 11.
    p = clip_side(p, [&](const ScreenVertex& v) { return right + 1 - v.x; });
    p = clip_side(p, [&](const ScreenVertex& v) { return v.y - top; });
    p = clip_side(p, [&](const ScreenVertex& v) { return bottom + 1 - v.y; });
    if (p.n == 0) return 0;
    // A linear value peaks at a vertex, so checking the vertices finds the largest inverse_w and
    // with it the nearest depth. 0 means that nothing is left inside.
    double m = p.v[0].inverse_w;
    for (int i = 1; i < p.n; ++i) m = std::max(m, p.v[i].inverse_w);
    return m > 0 ? 1 / m : 0;
}

// 0 means the polygon doesn't hide the sprite, 1 a steep one in front, 2 a steep one whose plane
// also separates sprite and camera, and 3 a flat one such as a floor. A 2 from either triangle
// wins at once; otherwise the first nonzero answer stands.
int ot_polygon_blocks_sprite(const OtWalker& w, uint32_t packet, uint32_t word, const ScreenRect& rect,
                             const SpritePlane& plane) {
    if (!w.can_read() || !plane.valid || !w.lookup) return 0;
    const uint32_t code = w.ctx->read32(packet + 4) >> 24;
    if ((code & 0xE0) != 0x20) return 0;
    const int n = code & 8 ? 4 : 3;
    const bool textured = code & 4, shaded = code & 0x10;
    // The packet's length must fit its code: a textured, unshaded quad needs 2 * 4 + 0 + 1 = 9
    // words, a shaded one 12.
    if (int(word >> 24) != (textured ? 2 : 1) * n + (shaded ? n - 1 : 0) + 1) return 0;

    const double k = w.aspect, cy = w.centre_y;
    const uint32_t stride = 4 + (textured ? 4 : 0) + (shaded ? 4 : 0);
    ScreenVertex screen[4];
    Vec view[4];
    for (int i = 0; i < n; ++i) {
        const uint32_t at = packet + 8 + uint32_t(i) * stride;
        int32_t x, y;
        uint16_t z;
        // One vertex without a known depth rules out the whole polygon, and a zero depth couldn't
        // be inverted below.
        if (w.lookup(at, w.ctx->read32(at), &x, &y, &z) != 0 || z == 0) return 0;
        const double sx = x / 65536.0, sy = y / 65536.0, depth = z;
        screen[i] = {sx, sy, 1 / depth};
        // Undoes the projection around column 160 and row cy: x 240 at depth 1000 with aspect 1
        // becomes 80 * 1000 / 160 = 500.
        view[i] = {(sx - 160) * k * depth / 160, (sy - cy) * depth / 160, depth};
    }

    const double D = plane.depth;
    const Vec S{(plane.x - 160) * k * D / 160, (plane.y - cy) * D / 160, D};
    const double left = double(rect.left), top = double(rect.top), right = double(rect.right),
                 bottom = double(rect.bottom), middle = double(rect.top + (rect.bottom - rect.top) / 2);
    constexpr int kTriangles[2][3] = {{0, 1, 2}, {1, 3, 2}};
    int answer = 0;
    for (int t = 0; t < (n == 4 ? 2 : 1); ++t) {
        const int* c = kTriangles[t];
        const Vec N = cross(view[c[0]] - view[c[2]], view[c[1]] - view[c[2]]);
        const double L = std::sqrt(dot(N, N));
        // A triangle without area has no normal to judge.
        if (L == 0) continue;
        // Judged by the normal's y share: 0.5 of its length makes a wall, 0.8 a floor or ceiling.
        const bool steep = 0.6 * L > std::fabs(N.y);
        const ScreenVertex tri[3] = {screen[c[0]], screen[c[1]], screen[c[2]]};
        const double whole = clip_nearest_depth(tri, left, top, right, bottom);
        const double upper = clip_nearest_depth(tri, left, top, right, middle);
        // A flat triangle counts only over the sprite's upper half, so ground that is nearer just
        // around its lower part doesn't hide it by this test.
        const double near = steep ? whole : upper;
        // Sides of the triangle's plane: the sprite's centre and the camera at the origin.
        const double side_s = dot(N, S - view[c[2]]), side_camera = -dot(N, view[c[2]]);
        if (steep && near > 0 && side_s * side_camera < 0 && upper > 0 && upper < D) return 2;
        if (answer) continue;
        if (near > 0 && near < D - plane.half_width) {
            answer = steep ? 1 : 3;
        } else if (!steep && whole > 0 && whole < D - plane.half_width && side_s * side_camera > 0 &&
                   std::fabs(side_s) / std::fabs(N.y) < 0.75 * plane.half_height) {
            answer = 3;
        }
    }
    return answer;
}

int64_t ot_look_behind(const OtWalker& w, int32_t a, const ScreenRect& rect, const SpritePlane& plane) {
    const int64_t target = a >> 3;
    if (!plane.valid || a < 0 || target >= 509 || !w.can_read()) return -1;
    // Looks at most four entries behind: depth 45 lies in entry 5, so the walk starts at entry 9.
    const int64_t start = std::min<int64_t>(target + 4, 509);
    if (!w.entry_ok(start)) return -1;
    Chain chain(w, start);
    int64_t index = start, found = -1;
    for (Step s; chain.next(s);) {
        if (s.entry) {
            // A hit counts only once the walk has reached the target entry; a list that ends
            // sooner gives -1. Since found is set once, it names the farthest hit.
            if (s.index == target) return found;
            index = s.index;
        } else if (found < 0) {
            const uint32_t word = w.ctx->read32(s.address);
            if (!is_flat_quad(w, s.address, word) && ot_polygon_blocks_sprite(w, s.address, word, rect, plane) == 2)
                found = index;
        }
    }
    return -1;
}

Collected ot_collect_between(const OtWalker& w, int64_t from, int64_t to, const ScreenRect& rect,
                             const SpritePlane& plane, bool blocking, std::vector<uint32_t>* visited) {
    Collected out{false, from, {}};
    if (!w.can_read() || !w.entry_ok(from) || !w.entry_ok(to)) return out;
    const uint32_t goal = w.entry(to);
    // linking is the last word that stays in the list. It doesn't advance over collected quads, so
    // neighbouring ones share the same link_address, which ot_unlink_links relies on.
    uint32_t linking = w.entry(from);
    if (visited) visited->push_back(linking);
    int64_t index = from;
    Chain chain(w, from);
    for (Step s; chain.next(s);) {
        if (s.address == goal) {
            out.ok = true;
            out.destination = to;
            return out;
        }
        if (visited) visited->push_back(s.address);
        if (s.entry) {
            index = s.index;
            linking = s.address;
            continue;
        }
        const uint32_t word = w.ctx->read32(s.address);
        if (is_flat_quad(w, s.address, word)) {
            if (!overlaps(packet_quad_bounds(w.ctx, s.address), rect)) {
                // One quad too many abandons the whole move instead of carrying only some.
                linking = s.address;
            } else if (out.links.size() >= size_t(kQuadLimit)) {
                break;
            } else {
                out.links.push_back({linking, s.link, s.address, index});
            }
            continue;
        }
        const int answer = ot_polygon_blocks_sprite(w, s.address, word, rect, plane);
        if (answer == 0) {
            linking = s.address;
            continue;
        }
        if (!blocking) break;
        // A flat blocker keeps the sprite where it is: destination is still from, and no quad
        // moves.
        if (answer == 3) {
            out.links.clear();
        } else {
            // The sprite stops at the blocker's entry, so quads already in that entry stay there
            // and only those from farther entries are carried.
            std::erase_if(out.links, [&](const OtLink& l) { return l.index == index; });
            out.destination = index;
        }
        out.ok = true;
        return out;
    }
    // Reached at a list end, the link limit or a break; ok is still false, so no links are handed
    // out.
    out.links.clear();
    return out;
}

void ot_unlink_links(const OtWalker& w, const std::vector<OtLink>& links) {
    // Must run in list order. With L, q1, q2, X and both quads linked from L, the first step makes
    // L point to q2 and the second to X. The top byte of each word is kept.
    for (const OtLink& l : links) {
        const uint32_t word = w.ctx->read32(l.link_address);
        w.ctx->write32(l.link_address, (word & 0xFF000000u) | (w.ctx->read32(l.packet) & 0xFFFFFFu));
    }
}

void ot_insert_links(const OtWalker& w, uint32_t entry, const std::vector<OtLink>& links) {
    // Each packet goes to the head of the entry, so running backwards keeps the order: q1 and q2
    // end up as entry, q1, q2, old head.
    for (auto l = links.rbegin(); l != links.rend(); ++l) {
        const uint32_t head = w.ctx->read32(entry), word = w.ctx->read32(l->packet);
        w.ctx->write32(l->packet, (word & 0xFF000000u) | (head & 0xFFFFFFu));
        w.ctx->write32(entry, (head & 0xFF000000u) | l->link);
    }
}

// Collects the quads still between the two entries and merges them with those the depth store
// moved. Any blocker makes it fail, and every check comes before the first write, so false leaves
// the table unchanged.
bool ot_relink_sprite_entry(const OtWalker& w, int32_t stored, int32_t remapped, const ScreenRect& rect,
                            const SpritePlane& plane, const std::vector<OtLink>& moved) {
    if (!w.can_write()) return false;
    std::vector<uint32_t> visited;
    const Collected found = ot_collect_between(w, stored >> 3, remapped >> 3, rect, plane, false, &visited);
    if (!found.ok) return false;
    if (found.links.empty()) return true;

    // The quads the depth store moved must still lead the destination's chain.
    const uint32_t E = w.entry(remapped >> 3);
    // After the loop this is the first link beyond the moved quads, used below to cut them all
    // from the head in one write.
    uint32_t after = w.ctx->read32(E) & 0xFFFFFFu;
    for (const OtLink& m : moved) {
        if (after != m.link) return false;
        after = w.ctx->read32(m.packet) & 0xFFFFFFu;
    }

    // Both sets in the drawing order they had: a moved quad right after the word that
    // linked to it.
    using Key = std::tuple<size_t, int, size_t>;
    std::vector<std::pair<Key, OtLink>> items;
    const auto position = [&](uint32_t address) {
        return size_t(std::find(visited.begin(), visited.end(), address) - visited.begin());
    };
    for (size_t i = 0; i < moved.size(); ++i) {
        const size_t at = position(moved[i].link_address);
        if (at == visited.size()) return false;
        items.push_back({{at, 1, i}, moved[i]});
    }
    // Sorted by place in the walk, then 0 before 1: a collected quad at place 2 gets (2, 0, 0) and
    // a moved quad it linked to (2, 1, i), so the moved one follows it. i keeps moved quads with
    // the same linking word in order.
    for (const OtLink& l : found.links) items.push_back({{position(l.packet), 0, 0}, l});
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    ot_unlink_links(w, found.links);
    // Takes the moved quads off the entry before the merged list goes in; otherwise they would be
    // linked twice.
    w.ctx->write32(E, (w.ctx->read32(E) & 0xFF000000u) | after);
    std::vector<OtLink> order;
    for (const auto& item : items) order.push_back(item.second);
    ot_insert_links(w, E, order);
    return true;
}

}  // namespace vantorque::sprites
