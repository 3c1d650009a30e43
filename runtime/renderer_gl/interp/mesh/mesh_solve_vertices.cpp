// The motion solve's second half: each vertex's motion from its samples or the camera, the
// folding waves that undo motion a face cannot take, the from-faces and the statistics.
#include <cmath>

#include "renderer_gl/interp/mesh/mesh_internal.h"
#include "renderer_gl/interp/mesh/mesh_solve_internal.h"

namespace {

// Settles one motion per welded vertex and writes the previous-frame faces from it.
// mesh_solve_vertices runs its passes in a fixed order: resolve_vertices picks averaged samples, a
// camera position or neither, folding_check withdraws motion until no face is left to test, and
// the last loops fill r->out and the statistics. The passes share r->nodes, where a vertex's
// fields are valid only at its root corner, so other corners are looked up through mesh_find. The
// constant is a squared distance: (1/64)² = 1/4096.
constexpr double kConsistent = 1.0 / 4096;  // 2^-12: samples that agree to 1/64 pixel

// Measures the diagonal of the box around the sampled displacements. A box of 0.01 by 0.01 gives
// 0.0002, below 0.000244, and passes; a vertex without samples never does.
bool consistent(const CornerNode& v) {
    const double rx = v.max_dx - v.min_dx, ry = v.max_dy - v.min_dy;
    return v.samples > 0 && rx * rx + ry * ry <= kConsistent;
}

bool camera_may_carry(const MeshSolveRun* r, int32_t root) {
    return r->camera && r->kind[root / 3] != MESH_KIND_STATIC && r->nodes[root].depth > 0;
}

void resolve_vertices(MeshSolveRun* r) {
    for (int32_t c = 0; c < 3 * r->cur_count; ++c) {
        CornerNode& v = r->nodes[c];
        if (v.parent != c || v.member_head < 0) continue;
        const bool agree = consistent(v);
        // The camera goes first where samples disagree or are missing, and also where they agree
        // but votes is positive. Success clears an earlier hold; failure falls through to the
        // samples.
        if (camera_may_carry(r, c) && (!agree || v.votes > 0) && mesh_carry_vertex(r, c)) {
            v.conflicting = v.samples > 0 && !agree;
            v.held = 0;
            continue;
        }
        if (v.samples > 0 && !agree) {
            // dx and dy keep their earlier values here. Only agreeing samples at a vertex not yet
            // held are averaged, so 2.00 and 2.01 give 2.005.
            v.held = v.conflicting = 1;
        } else if (agree && !v.held) {
            v.dx = (v.min_dx + v.max_dx) / 2;
            v.dy = (v.min_dy + v.max_dy) / 2;
        }
    }
}

struct Target {
    double x, y, w;
};

// A w of 0 marks a plain screen position; otherwise x and y are homogeneous and still need
// dividing by w.
Target target_of(const MeshSolveRun* r, int32_t corner) {
    const CornerNode& v = r->nodes[mesh_find(r->nodes, corner)];
    if (v.resolved && v.W != 0) return {v.X, v.Y, v.W};
    return {mesh_corner_x(r->cur, corner) + v.dx, mesh_corner_y(r->cur, corner) + v.dy, 0};
}

bool face_passes(MeshSolveRun* r, int32_t k) {
    MeshFace test = r->out[k];
    bool all_camera = r->camera, finite = true, no_w = true;
    for (int j = 0; j < 3; ++j) {
        const Target t = target_of(r, 3 * k + j);
        test.x[j] = float(t.x);
        test.y[j] = float(t.y);
        test.w[j] = float(t.w);
        all_camera = all_camera && r->nodes[mesh_find(r->nodes, 3 * k + j)].resolved;
        finite = finite && mesh_finite(t.x) && mesh_finite(t.y) && mesh_finite(t.w);
        no_w = no_w && t.w == 0;
    }
    // Three finite camera positions pass without the usable and similarity tests below.
    if (all_camera && finite) return true;
    const int32_t m = r->match[k];
    // The exact flag handed to mesh_face_similar needs a static face with a valid match, no
    // homogeneous corner, and every corner within 1/64 pixel of the matched previous face.
    bool exact = r->kind[k] == MESH_KIND_STATIC && m >= 0 && m < r->prev_count && no_w;
    for (int j = 0; j < 3 && exact; ++j) {
        const double dx = double(test.x[j]) - r->prev[m].x[j], dy = double(test.y[j]) - r->prev[m].y[j];
        exact = dx * dx + dy * dy <= kConsistent;
    }
    return mesh_face_usable(&test, nullptr, nullptr) && mesh_face_similar(&r->cur[k], &test, exact);
}

// The ring has cur_count slots and cannot overflow, because callers queue a face only while
// FACE_QUEUED is clear.
void push(MeshSolveRun* r, int32_t* tail, int32_t k) {
    r->queue[*tail] = k;
    *tail = (*tail + 1) % r->cur_count;
    r->flags[k] |= FACE_QUEUED;
}

// Works in waves: failing faces only chain their vertices, and the changes follow once the wave is
// tested, so face order does not affect the verdicts within it. It ends because a vertex changes
// at most twice, first to a camera position, then to rest, and one at rest is not chained again.
void folding_check(MeshSolveRun* r) {
    int32_t head = 0, tail = 0, queued = 0;
    for (int32_t k = 0; k < r->cur_count; ++k)
        if (r->flags[k] & FACE_USABLE) push(r, &tail, k), ++queued;
    CornerNode* nodes = r->nodes;
    while (queued > 0) {
        int32_t chain = -1;
        for (int32_t wave = queued; wave > 0; --wave) {
            const int32_t k = r->queue[head];
            head = (head + 1) % r->cur_count;
            --queued;
            r->flags[k] &= uint8_t(~FACE_QUEUED);
            if (face_passes(r, k)) continue;
            bool all_camera = r->camera;
            for (int j = 0; j < 3; ++j) all_camera = all_camera && nodes[mesh_find(nodes, 3 * k + j)].resolved;
            for (int j = 0; j < 3; ++j) {
                const int32_t v = mesh_find(nodes, 3 * k + j);
                CornerNode& n = nodes[v];
                // In a face that mixes both kinds, camera-resolved corners stay and the others
                // give way. Camera positions are withdrawn only when all three corners have one.
                if (n.chained || (n.dx == 0 && n.dy == 0) || (n.resolved && !all_camera)) continue;
                n.chained = 1;
                n.chain_next = chain;
                chain = v;
            }
        }
        while (chain >= 0) {
            const int32_t v = chain;
            CornerNode& n = nodes[v];
            chain = n.chain_next;
            n.chained = 0;
            n.chain_next = -1;
            if (!(camera_may_carry(r, v) && !n.resolved && mesh_carry_vertex(r, v))) {
                // At rest: a camera position that folded the face is given up too.
                n.dx = n.dy = 0;
                n.held = 1;
                n.resolved = 0;
            }
            // Every usable face touching the vertex is tested again, including those that passed
            // before, since their shape has changed too.
            for (int32_t c = n.member_head; c >= 0; c = nodes[c].member_next) {
                const int32_t k = c / 3;
                if ((r->flags[k] & FACE_USABLE) && !(r->flags[k] & FACE_QUEUED)) push(r, &tail, k), ++queued;
            }
        }
    }
}

}  // namespace

extern "C" {

// On failure the vertex is left unchanged. On success dx and dy hold the projected displacement: X
// = 50 and W = 0.5 with x = 90 give 100 - 90 = 10.
bool mesh_carry_vertex(MeshSolveRun* r, int32_t root) {
    CornerNode& v = r->nodes[root];
    const double x = mesh_corner_x(r->cur, root), y = mesh_corner_y(r->cur, root);
    double X, Y, W;
    if (!camera_project_vertex(&r->model, float(x), float(y), v.depth, &X, &Y, &W) || W == 0) return false;
    v.X = X;
    v.Y = Y;
    v.W = W;
    v.dx = X / W - x;
    v.dy = Y / W - y;
    if (v.dx == 0 && v.dy == 0 && W != 1) v.dx = 1e-9;  // keeps a carried vertex from looking at rest
    v.resolved = 1;
    ++r->stats->carried;
    return true;
}

int32_t mesh_face_from_corners(const MeshFace* cur, int32_t k, CornerNode* nodes, MeshFace* out) {
    int32_t moved = 0;
    for (int j = 0; j < 3; ++j) {
        const CornerNode& v = nodes[mesh_find(nodes, 3 * k + j)];
        if (v.resolved && v.W != 0) {
            out->x[j] = float(v.X);
            out->y[j] = float(v.Y);
            out->w[j] = float(v.W);
        } else {
            out->x[j] = float(cur->x[j] + v.dx);
            out->y[j] = float(cur->y[j] + v.dy);
            out->w[j] = 0;
        }
        // The comparison uses the stored floats, so a displacement lost in rounding does not
        // count. A nonzero w counts even when x and y match. Corners 0 and 2 moving give 1 + 4 =
        // 5.
        if (out->x[j] != cur->x[j] || out->y[j] != cur->y[j] || out->w[j] != 0) moved |= 1 << j;
    }
    return moved;
}

int32_t mesh_solve_vertices(MeshSolveRun* r) {
    resolve_vertices(r);
    folding_check(r);
    int32_t changed = 0;
    MeshSolveStats* s = r->stats;
    for (int32_t k = 0; k < r->cur_count; ++k) {
        const uint8_t f = r->flags[k];
        // Faces that have geometry but are not usable are written only when there is a camera.
        // Skipped faces keep what r->out already held and are not counted as changed.
        if (!(f & FACE_USABLE) && !((f & FACE_GEOMETRY) && r->camera)) continue;
        MeshFace& out = r->out[k];
        const int32_t moved = mesh_face_from_corners(&r->cur[k], k, r->nodes, &out);
        for (int j = 0; j < 3; ++j)
            if ((moved >> j & 1) && !(f & FACE_OWN) && r->nodes[mesh_find(r->nodes, 3 * k + j)].samples > 0)
                ++s->corners_moved_unowned;
        bool weights_differ = false;
        for (int j = 0; j < 3; ++j) {
            // A face at rest takes its current weights back, replacing whatever r->out held.
            if (!moved) out.weight[j] = r->cur[k].weight[j];
            weights_differ = weights_differ || out.weight[j] != r->cur[k].weight[j];
        }
        changed += moved || weights_differ;
    }
    for (int32_t c = 0; c < 3 * r->cur_count; ++c) {
        const CornerNode& v = r->nodes[c];
        if (v.parent != c || v.member_head < 0) continue;
        s->vertices_sampled += v.samples > 0;
        s->vertices_welded += v.size > 1;
        s->conflicting += v.conflicting != 0;
        // A vertex with neither samples nor a camera position counts as held too.
        s->held += v.held || (v.samples == 0 && !v.resolved);
    }
    return changed;
}
}
