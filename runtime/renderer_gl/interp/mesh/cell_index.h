// Camera-guided lookups: the face of a mesh that stands where the camera model puts a face,
// through a hash of 4-pixel cells or, when that cannot be had, a plain scan.
#ifndef MORVELANT_INTERP_MESH_CELL_INDEX_H
#define MORVELANT_INTERP_MESH_CELL_INDEX_H
#include <cstddef>
#include <cstdint>

#include "renderer_gl/interp/mesh/camera.h"
#include "renderer_gl/interp/mesh/mesh_face.h"

typedef struct FaceCellIndex {
    const MeshFace* faces;  // the array it was built for; null: not built
    int32_t count;
    uint32_t buckets;
    int32_t* head;  // per bucket
    int32_t* next;  // per face
    int32_t failed;
    void* memory;
    size_t capacity;  // bytes
} FaceCellIndex;

extern "C" {
bool mesh_cell_index_build(FaceCellIndex* index, const MeshFace* faces, int32_t count);
int32_t mesh_cell_index_find(FaceCellIndex* index, const MeshFace* faces, int32_t count, const CameraModel* camera,
                             const MeshFace* query);
int32_t mesh_find_face_linear(const CameraModel* camera, const MeshFace* faces, int32_t count,
                              const MeshFace* query);
void mesh_cell_index_free(FaceCellIndex* index);
uint32_t mesh_cell_bucket(uint64_t key, int64_t cell_x, int64_t cell_y, uint32_t buckets);
}
#endif
