// Departing faces: previous faces nothing matched get a path to where the camera says they
// are now, their corners tied to live corners of the same model point where those exist.
#include <cmath>

#include "renderer_gl/interp/mesh/mesh_alloc.h"
#include "renderer_gl/interp/mesh/mesh_internal.h"
#include "renderer_gl/interp/mesh/mesh_solve_internal.h"

namespace {

struct CornerSlot {
    uint64_t key;  // 0: empty
    int32_t corner;
    int32_t unused;
};

// The slot count is mask + 1, a power of two. Null slots mean the memory was refused, and
// departing corners are then only projected.
struct CornerTable {
    CornerSlot* slots;
    uint32_t mask;
};

// Packs three 21-bit two's complement fields at bits 0, 21 and 42, so -1 becomes 0x1FFFFF. The set
// top bit keeps a real key from being 0, the mark of an empty slot.
uint64_t model_key(int64_t x, int64_t y, int64_t z) {
    return (uint64_t(1) << 63) + ((uint64_t(x) & 0x1FFFFF) << 42) + ((uint64_t(y) & 0x1FFFFF) << 21) +
           (uint64_t(z) & 0x1FFFFF);
}

uint32_t slot_of(uint64_t key, uint32_t mask) { return uint32_t((key * 0x9e3779b97f4a7c15ull) >> 32) & mask; }

CornerTable build_table(MeshSolveRun* r) {
    // At least two slots per corner, so probing always reaches an empty slot and ends. 100 faces
    // have 300 corners, ask for 600 slots and get 1024.
    const uint32_t entries = mesh_pow2(2 * 3 * uint64_t(r->cur_count));
    MeshWorkspace* ws = r->ws;
    if (!mesh_grow(&ws->corners, &ws->corner_capacity, size_t(entries) * sizeof(CornerSlot), 0)) return {nullptr, 0};
    CornerTable t{static_cast<CornerSlot*>(ws->corners), entries - 1};
    // The buffer is kept between solves and still holds the last table, so every slot is emptied
    // first.
    for (uint32_t i = 0; i < entries; ++i) t.slots[i] = CornerSlot{};
    for (int32_t k = 0; k < r->cur_count; ++k) {
        const MeshFace& f = r->cur[k];
        if (!f.valid || !f.has_model) continue;
        for (int j = 0; j < 3; ++j) {
            const uint64_t key = model_key(f.model[3 * j], f.model[3 * j + 1], f.model[3 * j + 2]);
            uint32_t s = slot_of(key, t.mask);
            while (t.slots[s].key && t.slots[s].key != key) s = (s + 1) & t.mask;
            // The first corner at a model point keeps the slot; later corners with the same point
            // are dropped.
            if (!t.slots[s].key) t.slots[s] = {key, 3 * k + j, 0};
        }
    }
    return t;
}

int32_t lookup(const CornerTable& t, uint64_t key) {
    for (uint32_t s = slot_of(key, t.mask); t.slots[s].key; s = (s + 1) & t.mask)
        if (t.slots[s].key == key) return t.slots[s].corner;
    return -1;
}

// Ties corner j to the live corner of its model point when the camera put that corner
// within 1.5 pixels of where the previous face had it.
bool tie(MeshSolveRun* r, const CornerTable& t, const MeshFace& p, int j, MeshFace* from, MeshFace* to) {
    if (!t.slots || !p.has_model) return false;
    const int32_t* tr = r->translation;
    // The translation is previous minus current, so subtracting it turns the previous corner into
    // current model coordinates: 500 with a translation of 20 is looked up as 480.
    const int32_t c = lookup(t, model_key(int64_t(p.model[3 * j]) - tr[0], int64_t(p.model[3 * j + 1]) - tr[1],
                                          int64_t(p.model[3 * j + 2]) - tr[2]));
    if (c < 0) return false;
    const CornerNode& v = r->nodes[mesh_find(r->nodes, c)];
    if (!v.resolved || v.W == 0) return false;
    const double dx = v.X / v.W - p.x[j], dy = v.Y / v.W - p.y[j];
    // Written as a negated comparison so that a NaN distance is refused too.
    if (!(dx * dx + dy * dy <= 2.25)) return false;
    from->x[j] = float(v.X);
    from->y[j] = float(v.Y);
    from->w[j] = float(v.W);
    const MeshFace& live = r->cur[c / 3];
    to->x[j] = live.x[c % 3];
    to->y[j] = live.y[c % 3];
    to->depth[j] = live.depth[c % 3];
    // The end of the path is the live corner's plain screen position, while the start keeps the
    // solved X, Y and W.
    to->w[j] = 0;
    ++r->stats->departed_corners_linked;
    return true;
}

bool project(const MeshSolveRun* r, const MeshFace& p, int j, MeshFace* to) {
    double X, Y, W;
    camera_project_vertex(&r->inverse, p.x[j], p.y[j], p.depth[j], &X, &Y, &W);
    const double z = double(p.depth[j]) * W;
    // All four values are tested before the first is written, so a refused corner leaves the
    // target face as it was.
    if (!mesh_finite(X) || !mesh_finite(Y) || !mesh_finite(W) || !mesh_finite(z) || W == 0) return false;
    to->x[j] = float(X);
    to->y[j] = float(Y);
    to->w[j] = float(W);
    to->depth[j] = float(z);
    return true;
}

}  // namespace

// Reads the owners, the inverse camera and the solved corner nodes, so it must run after
// mesh_solve_vertices. Faces it skips keep the kind 0 that mesh_solve_motion gave them.
extern "C" void mesh_solve_departures(MeshSolveRun* r, MeshFace* depart_from, MeshFace* depart_to,
                                      int32_t* depart_kind) {
    const CornerTable table = build_table(r);
    for (int32_t p = 0; p < r->prev_count; ++p) {
        const MeshFace& face = r->prev[p];
        if (!face.valid || r->owner[p] >= 0) continue;
        MeshFace from = face, to = face;
        int32_t depths = 0;
        bool failed = false;
        for (int j = 0; j < 3 && !failed; ++j) {
            from.w[j] = 0;
            // A corner without depth cannot be projected and stays at its old screen position at
            // both ends of the path.
            if (face.depth[j] == 0) {
                to.w[j] = 0;
                continue;
            }
            // A depth that is set but out of range drops the whole face, unlike a depth of 0.
            if (!depth_valid(face.depth[j])) {
                failed = true;
                continue;
            }
            ++depths;
            if (!tie(r, table, face, j, &from, &to)) failed = !project(r, face, j, &to);
        }
        if (failed || depths == 0) continue;
        bool finite = true;
        for (int j = 0; j < 3; ++j) finite = finite && mesh_finite(to.x[j]) && mesh_finite(to.y[j]) && mesh_finite(to.w[j]);
        // A current face found through the inverse camera already stands for this one, and a
        // departing copy would show it twice.
        if (!finite ||
            mesh_cell_index_find(&r->ws->cur_cells, r->cur, r->cur_count, &r->inverse, &face) >= 0)
            continue;
        depart_from[p] = from;
        depart_to[p] = to;
        // Kind 1 has depth at all three corners; kind 2 has one or two corners that stay fixed on
        // the screen.
        depart_kind[p] = depths == 3 ? 1 : 2;
        ++r->stats->departed;
    }
}
