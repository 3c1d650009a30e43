// The seed match: each face of a mesh in a coarse grid of 32-pixel cells by key, and the
// mutual unique nearest match between two meshes' grids.
#ifndef MORVELANT_INTERP_MESH_FACE_GRID_H
#define MORVELANT_INTERP_MESH_FACE_GRID_H
#include <cstddef>
#include <cstdint>

#include "renderer_gl/interp/mesh/mesh_face.h"

// One per mesh. head, next, cell_x and cell_y share one allocation.
typedef struct FaceGrid {
    const MeshFace* faces;
    int32_t count;
    uint32_t buckets;  // a power of two
    int32_t* head;     // per bucket, -1: empty
    int32_t* next;     // per face
    int32_t* cell_x;   // per face; MESH_NO_CELL when the face is not usable
    int32_t* cell_y;
    void* memory;
    size_t capacity;  // bytes
} FaceGrid;

// The seed match's cache of reverse answers, one per previous face; grown by half.
typedef struct MeshSeedScratch {
    int32_t* reverse;
    size_t capacity;  // bytes
} MeshSeedScratch;

enum : int32_t { MESH_NO_CELL = INT32_MIN, MESH_MAX_FACES = 16384, MESH_GRID_VISITS = 256 };

extern "C" {
FaceGrid* mesh_grid_build(FaceGrid* grid, const MeshFace* faces, int32_t count, uint32_t buckets);
int32_t mesh_grid_find_unique(const FaceGrid* searched, const FaceGrid* query, int32_t index);
void mesh_grid_free(FaceGrid* grid);
// seed[cur_count]: the previous face each current face surely is, or -1.
void mesh_seed_match(FaceGrid* prev_grid, const MeshFace* prev, int32_t prev_count, FaceGrid* cur_grid,
                     const MeshFace* cur, int32_t cur_count, MeshSeedScratch* scratch, int32_t* seed);
void mesh_seed_scratch_free(MeshSeedScratch* scratch);
uint64_t mesh_grid_hash(uint64_t v);
}
#endif
