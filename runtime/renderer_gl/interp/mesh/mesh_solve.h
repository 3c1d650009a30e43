// The motion solve: for every face of the current frame mesh, where its corners were in the
// previous frame. Corners at one place are welded into vertices, vertices gather the
// displacements matched faces propose, the camera model carries what stays unexplained, a
// folding check undoes what would fold a face, and vanished faces get a path out.
#ifndef MORVELANT_INTERP_MESH_SOLVE_H
#define MORVELANT_INTERP_MESH_SOLVE_H
#include <cstddef>
#include <cstdint>

#include "renderer_gl/interp/mesh/camera.h"
#include "renderer_gl/interp/mesh/cell_index.h"
#include "renderer_gl/interp/mesh/face_match.h"
#include "renderer_gl/interp/mesh/mesh_face.h"

typedef struct MeshSolveStats {
    int32_t vertices_sampled;
    int32_t vertices_welded;
    int32_t corners_moved_unowned;
    int32_t conflicting;
    int32_t held;
    int32_t t_junctions;
    int32_t camera_samples;
    int32_t camera_inliers;
    int32_t carried;
    int32_t departed;
    int32_t departed_corners_linked;
    int32_t translation_matches;
} MeshSolveStats;

// One per corner of the current mesh; a vertex is the set of corners under one root and its
// fields are the root's.
typedef struct CornerNode {
    int32_t parent, size;
    int32_t member_head, member_next;  // -1: none
    int32_t samples, conflicting, held, chained, chain_next;
    int32_t neighbour_head;  // -1: none
    int32_t votes, resolved;
    float depth;  // 0: none
    double min_dx, max_dx, min_dy, max_dy;
    double dx, dy;
    double X, Y, W;  // the homogeneous previous position when the camera resolved it
} CornerNode;

// Edge of a face with geometry, its first corner the smaller by x, then y.
typedef struct MeshEdge {
    int32_t first, second, face, direction;
} MeshEdge;

// Kept by the caller between solves; its buffers only grow.
typedef struct MeshWorkspace {
    CornerNode* nodes;
    size_t node_capacity;  // nodes
    void* scratch;
    size_t scratch_capacity;  // bytes
    void* corners;            // the departures' model-coordinate corner table
    size_t corner_capacity;   // bytes
    MeshTableStorage tables;
    FaceCellIndex prev_cells, cur_cells;
} MeshWorkspace;

extern "C" {
// Returns the number of current faces whose from-face differs from the face.
int32_t mesh_solve_motion(const MeshFace* prev, int32_t prev_count, const MeshFace* cur, int32_t cur_count,
                          const int32_t* seed, MeshFace* out, MeshSolveStats* stats, MeshFace* depart_from,
                          MeshFace* depart_to, int32_t* depart_kind, CameraModel* camera, MeshWorkspace* workspace,
                          const int32_t* hint);
void mesh_workspace_free(MeshWorkspace* workspace);

int32_t mesh_find(CornerNode* nodes, int32_t corner);
void mesh_weld(CornerNode* nodes, int32_t a, int32_t b);
bool mesh_corner_depths_agree(CornerNode* nodes, int32_t a, int32_t b);
// scratch: 4 ints per edge for the neighbour lists, then two u64 and two ints per edge.
void mesh_hold_t_junctions(const MeshFace* cur, int32_t corner_count, CornerNode* nodes, MeshEdge* edges,
                           int32_t edge_count, void* scratch, MeshSolveStats* stats);
// Returns a bit per corner that moved (x or y differs, or w is not 0).
int32_t mesh_face_from_corners(const MeshFace* cur, int32_t face, CornerNode* nodes, MeshFace* out);
// Sorts order[count] by keys[order[i]], ascending and stable; temp holds count ints.
void radix_sort_keys(const uint64_t* keys, int32_t* order, int32_t* temp, int32_t count);
// Grows a byte buffer to at least `bytes`, by half its size at least; false on failure.
bool scratch_reserve(MeshWorkspace* workspace, size_t bytes);
// An order-preserving unsigned form of a float; -0 counts as +0.
uint32_t mesh_float_order(float value);
}
#endif
