// The motion solve's first half: corners and edges, face matching, welds, the camera fit and
// the displacement samples the matched faces give their vertices.
#include "renderer_gl/interp/mesh/mesh_solve.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "renderer_gl/interp/mesh/face_grid.h"
#include "renderer_gl/interp/mesh/mesh_alloc.h"
#include "renderer_gl/interp/mesh/mesh_internal.h"
#include "renderer_gl/interp/mesh/mesh_solve_internal.h"
#include "renderer_gl/interp/mesh/sprite_match.h"

namespace {

// Looser than mesh_face_usable: thin or oddly weighted faces still get edges and welds.
bool has_geometry(const MeshFace& f) {
    if (!f.valid) return false;
    for (int j = 0; j < 3; ++j)
        if (!std::isfinite(f.x[j]) || !std::isfinite(f.y[j])) return false;
    return true;
}

// x fills the upper half and y the lower, so sorting brings corners at one position together.
uint64_t position_key(const MeshFace* cur, int32_t c) {
    return uint64_t(mesh_float_order(cur[c / 3].x[c % 3])) << 32 | mesh_float_order(cur[c / 3].y[c % 3]);
}

bool corner_before(const MeshFace& f, int a, int b) { return f.x[a] < f.x[b] || (f.x[a] == f.x[b] && f.y[a] < f.y[b]); }

// Carves the per-call arrays out of the workspace's byte buffer.
bool reserve(MeshSolveRun* r) {
    const size_t cc = size_t(r->cur_count), pc = size_t(r->prev_count), n = 3 * cc;
    // The counts must follow the carving below: match, kind and queue per current face, owner per
    // previous face, then weld, order and temp per corner. 10 current and 5 previous faces need 30
    // + 5 + 90 = 125 ints.
    const size_t ints = 3 * cc + pc + 3 * n;
    const size_t bytes = 8 * n + sizeof(MeshEdge) * n + 40 * n + 4 * ints + cc;
    MeshWorkspace* ws = r->ws;
    if (ws->node_capacity < n) {
        // The nodes are replaced, not grown, since make_corners fills them afresh. Allocating
        // before freeing leaves the workspace intact when memory is refused.
        CornerNode* grown = static_cast<CornerNode*>(mesh_alloc(n * sizeof(CornerNode)));
        if (!grown) return false;
        mesh_free(ws->nodes);
        ws->nodes = grown;
        ws->node_capacity = n;
    }
    if (!scratch_reserve(ws, bytes)) return false;
    auto* at = static_cast<uint8_t*>(ws->scratch);
    r->nodes = ws->nodes;
    r->keys = reinterpret_cast<uint64_t*>(at);
    r->edges = reinterpret_cast<MeshEdge*>(at + 8 * n);
    // Room of 40 bytes per corner that the camera fit uses as scratch, or the T-junction step when
    // there is no camera.
    r->tail = at + 8 * n + sizeof(MeshEdge) * n;
    int32_t* i = reinterpret_cast<int32_t*>(at + 8 * n + sizeof(MeshEdge) * n + 40 * n);
    r->match = i;
    r->kind = i + cc;
    r->queue = i + 2 * cc;
    r->owner = i + 3 * cc;
    r->weld = r->owner + pc;
    r->order = r->weld + n;
    r->temp = r->order + n;
    r->flags = reinterpret_cast<uint8_t*>(r->temp + n);
    return true;
}

void make_corners(MeshSolveRun* r) {
    const int32_t n = 3 * r->cur_count;
    for (int32_t c = 0; c < n; ++c) {
        CornerNode& v = r->nodes[c];
        // The nodes are left over from an earlier solve. Each corner starts as the root of its own
        // group, and -1 ends the lists.
        v = CornerNode{};
        v.parent = c;
        v.size = 1;
        v.member_head = v.member_next = v.chain_next = v.neighbour_head = -1;
        const float z = r->cur[c / 3].depth[c % 3];
        v.depth = depth_valid(z) ? z : 0;
    }
    r->edge_count = r->weld_count = 0;
    for (int32_t k = 0; k < r->cur_count; ++k) {
        const MeshFace& f = r->cur[k];
        r->flags[k] = 0;
        if (!has_geometry(f)) continue;
        r->flags[k] = FACE_GEOMETRY | (mesh_face_usable(&f, nullptr, nullptr) ? FACE_USABLE : 0);
        for (int j = 0; j < 3; ++j) {
            const int a = j, b = (j + 1) % 3;
            // Ends are ordered by position, so an edge shared by two faces sorts to the same
            // place. Neighbours of equal winding walk it in opposite ways: (0,0) to (4,0) gives 1
            // and (4,0) to (0,0) gives -1, both with (0,0) first.
            const bool swap = corner_before(f, b, a);
            r->edges[r->edge_count++] = {3 * k + (swap ? b : a), 3 * k + (swap ? a : b), k, swap ? -1 : 1};
            // Only corners with a valid depth can be welded by position and depth; the others can
            // still join through a shared edge.
            if (depth_valid(f.depth[j])) r->weld[r->weld_count++] = 3 * k + j;
        }
    }
}

// Sorts `count` indices by two keys, the second first, each filled in by `key`.
template <class Key1, class Key2>
void sort_by(MeshSolveRun* r, int32_t count, Key1 first, Key2 second) {
    for (int32_t i = 0; i < count; ++i) r->order[i] = i;
    for (int32_t i = 0; i < count; ++i) r->keys[i] = second(i);
    radix_sort_keys(r->keys, r->order, r->temp, count);
    // The order is not reset here: the second sort starts from the first one's result, which
    // leaves items with equal first keys arranged by the second.
    for (int32_t i = 0; i < count; ++i) r->keys[i] = first(i);
    radix_sort_keys(r->keys, r->order, r->temp, count);
}

// Faces matched as static are welded only among themselves, so a still face does not share a
// vertex with a moving one at the same place. This reads the kinds, so matching must come before
// the welds.
bool static_class(const MeshSolveRun* r, int32_t corner) { return r->kind[corner / 3] == MESH_KIND_STATIC; }

void weld_equal_corners(MeshSolveRun* r) {
    const MeshFace* cur = r->cur;
    const int32_t* weld = r->weld;
    sort_by(
        r, r->weld_count, [&](int32_t i) { return position_key(cur, weld[i]); },
        [&](int32_t i) { return uint64_t(mesh_float_order(cur[weld[i] / 3].depth[weld[i] % 3])); });
    // The last corner seen in each class. With classes 0, 1, 0 at one point, the third corner is
    // welded to the first and the second stays apart.
    int32_t last[2] = {-1, -1};
    uint64_t pos = 0;
    uint32_t depth = 0;
    for (int32_t i = 0; i < r->weld_count; ++i) {
        const int32_t c = weld[r->order[i]];
        const uint64_t p = position_key(cur, c);
        const uint32_t d = mesh_float_order(cur[c / 3].depth[c % 3]);
        if (i == 0 || p != pos || d != depth) last[0] = last[1] = -1;
        pos = p;
        depth = d;
        const int cls = static_class(r, c);
        if (last[cls] >= 0) mesh_weld(r->nodes, last[cls], c);
        last[cls] = c;
    }
}

// A corner without a valid depth contradicts nothing, so it may be welded to one that has depth.
bool own_depths_differ(const MeshFace* cur, int32_t a, int32_t b) {
    const float da = cur[a / 3].depth[a % 3], db = cur[b / 3].depth[b % 3];
    return depth_valid(da) && depth_valid(db) && da != db;
}

// Joins corners that position and depth alone could not. It runs after weld_equal_corners because
// it compares the depths of whole groups, not only those of the two corners.
void weld_shared_edges(MeshSolveRun* r) {
    const MeshFace* cur = r->cur;
    const MeshEdge* e = r->edges;
    sort_by(
        r, r->edge_count, [&](int32_t i) { return position_key(cur, e[i].first); },
        [&](int32_t i) { return position_key(cur, e[i].second); });
    for (int32_t i = 0; i < r->edge_count;) {
        int32_t end = i + 1;
        const uint64_t a1 = position_key(cur, e[r->order[i]].first), a2 = position_key(cur, e[r->order[i]].second);
        while (end < r->edge_count && position_key(cur, e[r->order[end]].first) == a1 &&
               position_key(cur, e[r->order[end]].second) == a2)
            ++end;
        const int32_t run = end - i;
        // Only an edge with exactly two sides is welded; with three or more at the same place the
        // partner is ambiguous.
        if (run == 2) {
            const MeshEdge& x = e[r->order[i]];
            const MeshEdge& y = e[r->order[i + 1]];
            const bool shared = x.face != y.face && x.direction != y.direction &&
                                static_class(r, x.first) == static_class(r, y.first);
            if (shared && !own_depths_differ(cur, x.first, y.first) && !own_depths_differ(cur, x.second, y.second)) {
                // Both ends are tested before either is welded, so an edge is not joined at one
                // end only.
                if (mesh_corner_depths_agree(r->nodes, x.first, y.first) &&
                    mesh_corner_depths_agree(r->nodes, x.second, y.second)) {
                    mesh_weld(r->nodes, x.first, y.first);
                    mesh_weld(r->nodes, x.second, y.second);
                } else {
                    // The corners' own depths allow the weld but their groups disagree, so all the
                    // groups involved are marked instead of joined.
                    for (int32_t c : {x.first, y.first, x.second, y.second}) {
                        CornerNode& v = r->nodes[mesh_find(r->nodes, c)];
                        v.conflicting = v.held = 1;
                    }
                }
            }
        }
        i = end;
    }
}

// Chains each geometry corner into the list of its group's root. A weld made after this would
// leave members on a node that is no longer a root, so all welds come first.
void member_lists(MeshSolveRun* r) {
    CornerNode* nodes = r->nodes;
    for (int32_t k = 0; k < r->cur_count; ++k) {
        if (!(r->flags[k] & FACE_GEOMETRY)) continue;
        for (int j = 0; j < 3; ++j) {
            const int32_t c = 3 * k + j, v = mesh_find(nodes, c);
            nodes[c].member_next = nodes[v].member_head;
            nodes[v].member_head = c;
        }
    }
    for (int32_t k = 0; k < r->cur_count; ++k) {
        // Faces with geometry that are not usable, such as thin ones, hold their vertices. A
        // static face with two corners in one group is exempt.
        if ((r->flags[k] & (FACE_GEOMETRY | FACE_USABLE)) != FACE_GEOMETRY) continue;
        const int32_t v[3] = {mesh_find(nodes, 3 * k), mesh_find(nodes, 3 * k + 1), mesh_find(nodes, 3 * k + 2)};
        if (r->kind[k] == MESH_KIND_STATIC && (v[0] == v[1] || v[1] == v[2] || v[0] == v[2])) continue;
        for (int32_t x : v) nodes[x].held = 1;
    }
}

void fit_camera(MeshSolveRun* r, CameraModel* camera) {
    double* scratch = static_cast<double*>(r->tail);
    r->camera = camera_fit_in(r->prev, r->prev_count, r->cur, r->cur_count, r->match, r->kind, camera, &r->model,
                              scratch);
    // The translation travels in the camera model, from which the next solve reads its starting
    // value.
    std::memcpy(r->model.translation, r->translation, sizeof r->translation);
    r->inverse_ok = false;
    if (r->camera) {
        const double s = camera_depth_scale_in(r->model.params, r->prev, r->prev_count, r->cur, r->cur_count,
                                               r->match, r->kind, scratch);
        // A result of 0 or less leaves the fitted scale alone. The scale is settled before the
        // inversion so that both models agree.
        if (s > 0) r->model.scale = s;
        r->inverse_ok = camera_invert(&r->model, &r->inverse);
        if (camera) *camera = r->model;
    } else if (camera) {
        camera->inliers = 0;
    }
    r->stats->camera_samples = r->model.samples;
    r->stats->camera_inliers = r->camera ? r->model.inliers : 0;
}

// Keeps the range of the displacements, not their sum; the first sample sets both ends.
void add_sample(CornerNode& v, double dx, double dy) {
    if (v.samples++ == 0) {
        v.min_dx = v.max_dx = dx;
        v.min_dy = v.max_dy = dy;
        return;
    }
    v.min_dx = std::fmin(v.min_dx, dx);
    v.max_dx = std::fmax(v.max_dx, dx);
    v.min_dy = std::fmin(v.min_dy, dy);
    v.max_dy = std::fmax(v.max_dy, dy);
}

// Every current corner lands within 0.75 pixel of the previous face's through the camera.
bool explained(const MeshSolveRun* r, const MeshFace& c, const MeshFace& p) {
    for (int j = 0; j < 3; ++j) {
        double px, py;
        // A corner without a valid depth cannot be projected, so its face counts as not explained.
        if (!depth_valid(c.depth[j]) || !camera_project_point(r->model.params, c.x[j], c.y[j], c.depth[j], &px, &py))
            return false;
        const double dx = px - p.x[j], dy = py - p.y[j];
        if (!(dx * dx + dy * dy <= 0.75 * 0.75)) return false;
    }
    return true;
}

// Turns each usable face's correspondence into evidence at its three vertices: a displacement when
// the face moved by itself, a vote when the camera accounts for it. It reads the matches when
// there is a camera and the seeds otherwise.
void gather_samples(MeshSolveRun* r, const int32_t* seed) {
    MeshWorkspace* ws = r->ws;
    for (int32_t k = 0; k < r->cur_count; ++k) {
        int32_t m = r->camera ? r->match[k] : seed[k];
        if (!(r->flags[k] & FACE_USABLE) || m < 0 || m >= r->prev_count) continue;
        const MeshFace& c = r->cur[k];
        bool moved = true, duplicate = false;
        if (r->camera) {
            if (!mesh_face_usable(&r->prev[m], nullptr, nullptr) || !mesh_face_shape_agrees(&r->prev[m], &c)) continue;
            const int32_t kind = r->kind[k];
            // Secondary, static and sprite matches count as moved without this test.
            if (kind <= MESH_KIND_KEY) moved = !explained(r, c, r->prev[m]);
            // A match between different keys is kept only if the camera explains it. Otherwise it
            // is undone, and its previous face is released so that it may depart.
            if (moved && kind == MESH_KIND_KEY && c.key != r->prev[m].key) {
                if (r->owner[m] == k) r->owner[m] = -1;
                r->match[k] = -1;
                r->kind[k] = MESH_KIND_NONE;
                continue;
            }
            if (moved && kind == MESH_KIND_NONE) {
                // A bare seed the camera does not explain is checked against the previous face at
                // the place where the camera puts this one. If there is one, it replaces the seed.
                const int32_t p = mesh_cell_index_find(&ws->prev_cells, r->prev, r->prev_count, &r->model, &c);
                if (p >= 0) {
                    m = p;
                    moved = false;
                } else if (r->inverse_ok) {
                    const int32_t q =
                        mesh_cell_index_find(&ws->cur_cells, r->cur, r->cur_count, &r->inverse, &r->prev[m]);
                    // The seed's previous face belongs to another current face, so this face votes
                    // for the camera but gets no FACE_OWN flag and takes no weights from it.
                    if (q >= 0 && q != k) duplicate = true, moved = false;
                }
            }
        } else if (!mesh_face_usable(&r->prev[m], nullptr, nullptr) || !mesh_face_similar(&r->prev[m], &c, false)) {
            continue;
        }
        if (!duplicate) r->flags[k] |= FACE_OWN;
        // For a rescaled sprite the source corners come from out, which mesh_match_sprites was
        // given to fill, not from the previous face.
        const MeshFace source = r->kind[k] == MESH_KIND_RESCALED ? r->out[k] : r->prev[m];
        for (int j = 0; j < 3; ++j) {
            CornerNode& v = r->nodes[mesh_find(r->nodes, 3 * k + j)];
            if (!duplicate) r->out[k].weight[j] = source.weight[j];
            if (moved)
                add_sample(v, double(source.x[j]) - c.x[j], double(source.y[j]) - c.y[j]);
            else
                ++v.votes;
        }
    }
}

}  // namespace

extern "C" {

// Growing may move the buffer, so pointers carved from it earlier must not be used afterwards.
bool scratch_reserve(MeshWorkspace* ws, size_t bytes) { return mesh_grow(&ws->scratch, &ws->scratch_capacity, bytes, 1); }

void mesh_workspace_free(MeshWorkspace* ws) {
    mesh_free(ws->nodes);
    mesh_free(ws->scratch);
    mesh_free(ws->corners);
    mesh_table_storage_free(&ws->tables);
    mesh_cell_index_free(&ws->prev_cells);
    mesh_cell_index_free(&ws->cur_cells);
    *ws = MeshWorkspace{};
}

// Fills out with the current faces and solves their motion back to the previous frame. With
// unusable arguments or refused scratch memory it returns 0 and leaves out a plain copy of cur.
int32_t mesh_solve_motion(const MeshFace* prev, int32_t prev_count, const MeshFace* cur, int32_t cur_count,
                          const int32_t* seed, MeshFace* out, MeshSolveStats* stats, MeshFace* depart_from,
                          MeshFace* depart_to, int32_t* depart_kind, CameraModel* camera, MeshWorkspace* workspace,
                          const int32_t* hint) {
    MeshSolveStats local_stats;
    if (!stats) stats = &local_stats;
    *stats = MeshSolveStats{};
    if (!depart_from || !depart_to) depart_kind = nullptr;
    // Cleared before the early returns, so the caller does not read kinds from an earlier frame.
    if (depart_kind && prev)
        for (int32_t p = 0; p < prev_count; ++p) depart_kind[p] = 0;
    if (!cur || !out || cur_count < 1) return 0;
    std::memcpy(out, cur, size_t(cur_count) * sizeof(MeshFace));
    if (!prev || !seed || prev_count < 1 || prev_count > MESH_MAX_FACES || cur_count > MESH_MAX_FACES) return 0;
    // Stands in when the caller keeps no workspace, and is freed before returning.
    MeshWorkspace temporary{};
    MeshSolveRun run{.prev = prev, .prev_count = prev_count, .cur = cur, .cur_count = cur_count, .out = out,
                     .stats = stats, .ws = workspace ? workspace : &temporary};
    // The lookups cache by array, and the caller's arrays hold new faces each call.
    run.ws->prev_cells.faces = run.ws->cur_cells.faces = nullptr;
    run.ws->prev_cells.failed = run.ws->cur_cells.failed = 0;
    int32_t changed = 0;
    if (reserve(&run)) {
        make_corners(&run);
        if (camera) std::memcpy(run.translation, camera->translation, sizeof run.translation);
        stats->translation_matches = mesh_match_faces(prev, prev_count, cur, cur_count, seed, run.match, run.kind,
                                                      run.translation, hint, &run.ws->tables);
        weld_equal_corners(&run);
        weld_shared_edges(&run);
        member_lists(&run);
        fit_camera(&run, camera);
        if (run.camera) {
            for (int32_t p = 0; p < prev_count; ++p) run.owner[p] = -1;
            // The reverse of match. If two current faces share a previous face, the later one owns
            // it.
            for (int32_t k = 0; k < cur_count; ++k)
                if (run.match[k] >= 0 && run.match[k] < prev_count) run.owner[run.match[k]] = k;
            mesh_match_sprites(prev, prev_count, cur, cur_count, &run.model, run.match, run.kind, run.owner, out);
        } else {
            // Matches between different keys rely on the camera to confirm them, so without one
            // they are dropped.
            if (hint)
                for (int32_t k = 0; k < cur_count; ++k)
                    if (run.kind[k] == MESH_KIND_KEY && run.match[k] >= 0 && prev[run.match[k]].key != cur[k].key) {
                        run.kind[k] = MESH_KIND_NONE;
                        run.match[k] = -1;
                    }
            mesh_hold_t_junctions(cur, 3 * cur_count, run.nodes, run.edges, run.edge_count, run.tail, stats);
        }
        gather_samples(&run, seed);
        changed = mesh_solve_vertices(&run);
        // inverse_ok implies a fitted camera, so the owners have been filled in by the time
        // departures read them.
        if (depart_kind && run.inverse_ok) mesh_solve_departures(&run, depart_from, depart_to, depart_kind);
    }
    if (!workspace) mesh_workspace_free(&temporary);
    return changed;
}
}
