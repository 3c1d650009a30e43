// Face correspondence at the start of the solve: unique keys, then model-space translations
// (the chosen one, static and vertical variants, secondary ones near it), then alternate keys.
#ifndef MORVELANT_INTERP_MESH_FACE_MATCH_H
#define MORVELANT_INTERP_MESH_FACE_MATCH_H
#include <cstddef>
#include <cstdint>

#include "renderer_gl/interp/mesh/mesh_face.h"

// FaceMatchKind: how a current face found its previous face.
enum {
    MESH_KIND_NONE = 0,       // no match, or only the seed
    MESH_KIND_KEY = 1,        // unique key, chosen translation or alternate key
    MESH_KIND_SECONDARY = 2,  // a translation near the chosen one, or a sprite through the camera
    MESH_KIND_STATIC = 3,     // zero translation or a vertical variant of the chosen one
    MESH_KIND_RESCALED = 4,   // a sprite through the camera, rescaled
};

// One entry of the key table or of the model table.
// Key table: key, previous and current counts, last previous face, occupied.
// Model table: model hash (0 empty), previous face, faces under the hash (2: ambiguous),
// generation tag, consumed.
typedef struct MeshTableEntry {
    uint64_t key;
    int32_t first;
    int32_t second;
    int32_t index;
    int32_t flag;
} MeshTableEntry;

// Both tables in one allocation, kept by the caller between solves; only grown.
typedef struct MeshTableStorage {
    MeshTableEntry* entries;
    size_t capacity;  // bytes
} MeshTableStorage;

extern "C" {
// translation: in/out, previous minus current model coordinates; hint: three values or null.
int32_t mesh_match_faces(const MeshFace* prev, int32_t prev_count, const MeshFace* cur, int32_t cur_count,
                         const int32_t* seed, int32_t* match, int32_t* kind, int32_t translation[3],
                         const int32_t* hint, MeshTableStorage* storage);
void mesh_table_storage_free(MeshTableStorage* storage);
uint64_t mesh_model_hash(const MeshFace* face, const int32_t t[3]);
bool mesh_model_equal(const MeshFace* prev, const MeshFace* cur, const int32_t t[3]);
uint32_t mesh_key_slot(uint64_t key, uint32_t mask);
}
#endif
