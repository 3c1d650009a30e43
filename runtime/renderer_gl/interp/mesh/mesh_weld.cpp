// Vertex sets of the motion solve: union-find over corners, the radix sort of the weld and
// edge lists, and the T-junction holds of a frame without a camera model.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "renderer_gl/interp/mesh/mesh_solve.h"

namespace {

// Groups mesh corners into vertices and marks those that must not follow their samples. mesh_weld
// joins sets that mesh_find then resolves to one root, and the fields of a set are kept at that
// root. mesh_hold_t_junctions needs the welding finished, since it rewrites the edges in terms of
// roots, sorts them with radix_sort_keys and searches the result for vertices lying on another
// edge. Holds are only ever raised here, so repeating one is harmless.
double corner_x(const MeshFace* cur, int32_t c) { return cur[c / 3].x[c % 3]; }
double corner_y(const MeshFace* cur, int32_t c) { return cur[c / 3].y[c % 3]; }

// Casting b to unsigned first keeps its sign bits out of the upper half. Keys sort by a, then b.
uint64_t pair_key(int32_t a, int32_t b) { return uint64_t(uint32_t(a)) << 32 | uint32_t(b); }

// Accepts the ends in either order, but the list must be ascending and hold the smaller root
// first.
bool has_edge(const uint64_t* sorted, int32_t count, int32_t a, int32_t b) {
    const uint64_t key = a < b ? pair_key(a, b) : pair_key(b, a);
    return std::binary_search(sorted, sorted + count, key);
}

void hold(CornerNode* nodes, int32_t r) { nodes[r].held = 1; }

}  // namespace

extern "C" {

// Inverting negatives makes larger magnitudes sort lower: -2 becomes 0x3FFFFFFF, -1 becomes
// 0x407FFFFF, 0 becomes 0x80000000 and 1 becomes 0xBF800000.
uint32_t mesh_float_order(float value) {
    if (value == 0) value = 0;  // -0 as +0
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}

int32_t mesh_find(CornerNode* nodes, int32_t c) {
    int32_t root = c;
    while (nodes[root].parent != root) root = nodes[root].parent;
    // Points each corner on the path straight at the root, so later lookups are short.
    while (nodes[c].parent != root) {
        const int32_t next = nodes[c].parent;
        nodes[c].parent = root;
        c = next;
    }
    return root;
}

void mesh_weld(CornerNode* nodes, int32_t a, int32_t b) {
    int32_t ra = mesh_find(nodes, a), rb = mesh_find(nodes, b);
    if (ra == rb) return;
    // A depth of 0 is unknown and joins any set, which then takes the known depth. Sets at 5 and 7
    // stay apart, so which weld comes first can matter.
    if (nodes[ra].depth > 0 && nodes[rb].depth > 0 && nodes[ra].depth != nodes[rb].depth) return;
    // The larger set keeps its root, which keeps the trees shallow. The root is therefore not
    // necessarily the lowest corner.
    if (nodes[ra].size < nodes[rb].size) std::swap(ra, rb);
    CornerNode& keep = nodes[ra];
    const CornerNode& gone = nodes[rb];
    nodes[rb].parent = ra;
    keep.size += gone.size;
    keep.held |= gone.held;
    keep.conflicting |= gone.conflicting;
    if (keep.depth == 0) keep.depth = gone.depth;
}

bool mesh_corner_depths_agree(CornerNode* nodes, int32_t a, int32_t b) {
    const int32_t ra = mesh_find(nodes, a), rb = mesh_find(nodes, b);
    if (nodes[ra].depth == 0 || nodes[rb].depth == 0 || nodes[ra].depth == nodes[rb].depth) return true;
    // Depths are compared exactly, and a mismatch marks both vertices, not just one.
    for (int32_t r : {ra, rb}) nodes[r].conflicting = nodes[r].held = 1;
    return false;
}

void radix_sort_keys(const uint64_t* keys, int32_t* order, int32_t* temp, int32_t count) {
    if (count < 2) return;
    int32_t* from = order;
    int32_t* to = temp;
    // Six passes of 11 bits, lowest digit first; each pass must be stable to preserve the order
    // made by the earlier ones.
    for (int shift = 0; shift < 64; shift += 11) {
        int32_t counts[2048] = {};
        for (int32_t i = 0; i < count; ++i) ++counts[(keys[from[i]] >> shift) & 2047];
        // A digit shared by all keys would change nothing, so its pass is skipped.
        if (counts[(keys[from[0]] >> shift) & 2047] == count) continue;
        int32_t at = 0;
        // Turns counts into start positions: 2, 0, 3 become 0, 2, 2.
        for (int32_t& n : counts) {
            const int32_t here = n;
            n = at;
            at += here;
        }
        for (int32_t i = 0; i < count; ++i) to[counts[(keys[from[i]] >> shift) & 2047]++] = from[i];
        std::swap(from, to);
    }
    // After an odd number of passes that moved data, the result lies in temp and is copied back.
    if (from != order) std::memcpy(order, from, size_t(count) * sizeof(int32_t));
}

void mesh_hold_t_junctions(const MeshFace* cur, int32_t corners, CornerNode* nodes, MeshEdge* edges, int32_t edge_count,
                           void* scratch, MeshSolveStats* stats) {
    int32_t* links = static_cast<int32_t*>(scratch);  // (neighbour, next) pairs, two per edge
    // The links take 16 bytes per edge, so the 64-bit keys keep the alignment of scratch.
    uint64_t* keys = reinterpret_cast<uint64_t*>(links + 4 * size_t(edge_count));
    uint64_t* sorted = keys + edge_count;
    int32_t* order = reinterpret_cast<int32_t*>(sorted + edge_count);
    int32_t* temp = order + edge_count;
    for (int32_t e = 0; e < edge_count; ++e) {
        int32_t a = mesh_find(nodes, edges[e].first), b = mesh_find(nodes, edges[e].second);
        if (b < a) std::swap(a, b);
        edges[e].first = a;
        edges[e].second = b;
        keys[e] = pair_key(a, b);
        order[e] = e;
    }
    radix_sort_keys(keys, order, temp, edge_count);
    // Distinct edges in order for the binary search; each links its two ends.
    int32_t distinct = 0, used = 0;
    uint64_t last = 0;
    for (int32_t i = 0; i < edge_count; ++i) {
        const uint64_t key = keys[order[i]];
        // An edge shared by several faces is linked once, which also keeps links within its two
        // pairs per edge.
        if (i > 0 && key == last) continue;
        last = key;
        sorted[distinct++] = key;
        const int32_t a = int32_t(key >> 32), b = int32_t(uint32_t(key));
        // Welding can collapse an edge to a single vertex, which must not become its own
        // neighbour.
        if (a == b) continue;
        for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
            links[used] = to;
            links[used + 1] = nodes[from].neighbour_head;
            nodes[from].neighbour_head = used;
            used += 2;
        }
    }
    for (int32_t c = 0; c < corners; ++c) {
        if (nodes[c].parent != c || nodes[c].member_head < 0 || !(nodes[c].depth > 0)) continue;
        int32_t list[16], n = 0;
        bool crowded = false;
        for (int32_t l = nodes[c].neighbour_head; l >= 0; l = links[l + 1]) {
            // A vertex with more than 16 neighbours is skipped, which limits the pair loop to 120
            // pairs.
            if (n == 16) {
                crowded = true;
                break;
            }
            list[n++] = links[l];
        }
        if (crowded) continue;
        const double px = corner_x(cur, c), py = corner_y(cur, c);
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = i + 1; j < n; ++j) {
                const int32_t a = list[i], b = list[j];
                const double da = nodes[a].depth, db = nodes[b].depth, dc = nodes[c].depth;
                if (!(da > 0) || !(db > 0) || !has_edge(sorted, distinct, a, b)) continue;
                const double ax = corner_x(cur, a), ay = corner_y(cur, a);
                const double dx = corner_x(cur, b) - ax, dy = corner_y(cur, b) - ay;
                const double L = dx * dx + dy * dy;
                if (!(L > 0)) continue;
                const double t = (dx * (px - ax) + dy * (py - ay)) / L;
                const double cross = dx * (py - ay) - dy * (px - ax);
                // The vertex must lie strictly between the ends and within 1/32 pixel of the line.
                // For an edge from (0,0) to (8,0) and a point (4,0.03), t is 0.5 and cross² is
                // 0.0576, under 64/1024 = 0.0625.
                if (!(t > 1e-6 && t < 0.999999) || !(cross * cross <= L / 1024)) continue;
                // Depth along a screen line interpolates by its reciprocal: halfway between 100
                // and 300 it is 150, not 200. The vertex must be within 2 of that.
                if (!(std::abs(1.0 / ((1 - t) / da + t / db) - dc) <= 2)) continue;
                // All three are held, since moving any one alone could open a gap along the edge.
                hold(nodes, a);
                hold(nodes, b);
                hold(nodes, c);
                ++stats->t_junctions;
            }
    }
}
}
