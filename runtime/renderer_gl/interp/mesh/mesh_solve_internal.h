// What the motion solve's files share: the per-call state and its arrays in the workspace.
#ifndef MORVELANT_INTERP_MESH_SOLVE_INTERNAL_H
#define MORVELANT_INTERP_MESH_SOLVE_INTERNAL_H
#include "renderer_gl/interp/mesh/mesh_solve.h"

// Per-face flags.
enum : uint8_t { FACE_GEOMETRY = 1, FACE_USABLE = 2, FACE_OWN = 4, FACE_QUEUED = 8 };

struct MeshSolveRun {
    const MeshFace* prev = nullptr;
    int32_t prev_count = 0;
    const MeshFace* cur = nullptr;
    int32_t cur_count = 0;
    MeshFace* out = nullptr;
    MeshSolveStats* stats = nullptr;
    MeshWorkspace* ws = nullptr;
    CornerNode* nodes = nullptr;
    int32_t *match = nullptr, *kind = nullptr, *owner = nullptr, *queue = nullptr;
    int32_t *order = nullptr, *temp = nullptr, *weld = nullptr;
    uint8_t* flags = nullptr;
    uint64_t* keys = nullptr;
    MeshEdge* edges = nullptr;
    int32_t edge_count = 0, weld_count = 0;
    void* tail = nullptr;  // T-junction lists, then the camera fit's samples
    bool camera = false;
    bool inverse_ok = false;
    CameraModel model{}, inverse{};
    int32_t translation[3] = {0, 0, 0};
};

extern "C" {
// Steps 10 to 13: vertices, folding check, output and statistics; returns the changed count.
int32_t mesh_solve_vertices(MeshSolveRun* run);
// Step 14: the previous faces that vanished.
void mesh_solve_departures(MeshSolveRun* run, MeshFace* depart_from, MeshFace* depart_to, int32_t* depart_kind);
// The camera moves vertex r to where its root corner was; false when it cannot.
bool mesh_carry_vertex(MeshSolveRun* run, int32_t r);
}

inline double mesh_corner_x(const MeshFace* faces, int32_t c) { return faces[c / 3].x[c % 3]; }
inline double mesh_corner_y(const MeshFace* faces, int32_t c) { return faces[c / 3].y[c % 3]; }
#endif
