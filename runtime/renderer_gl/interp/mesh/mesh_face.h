// The frame mesh: one record per triangle the game drew in a frame, and the tests on single
// faces that the matching, the camera fit and the in-between renderer share.
#ifndef MORVELANT_INTERP_MESH_FACE_H
#define MORVELANT_INTERP_MESH_FACE_H
#include <cstdint>

// Corner j of face k is corner 3k + j everywhere in the library.
typedef struct MeshFace {
    uint64_t key;        // appearance key; 0 is a key like any other
    float x[3];          // screen x in the 320-wide picture space
    float y[3];          // screen y in the 240-high picture space
    float weight[3];     // all 0 or all positive; -1 keeps the face out of matching
    int32_t valid;       // nonzero: the face takes part in matching
    float depth[3];      // valid when depth_valid
    int16_t model[9];    // model-space x, y, z of corners 0, 1, 2
    int32_t has_model;   // nonzero: model holds real coordinates
    int32_t sprite_id;   // 0 none, 1 sprite quad without identity, else its identity
    float w[3];          // 0: x, y plain; else x, y hold X = x*W and Y = y*W
    uint64_t alt_key;    // 0: none
} MeshFace;

// A sprite identity with this bit may be rescaled; identities are compared without it.
enum { MESH_SPRITE_RESCALE = 0x400000 };

typedef struct MeshRect {
    double left, top, right, bottom;
} MeshRect;

extern "C" {
uint64_t mesh_face_key(uint64_t seed, const uint32_t* first_vertex, int32_t stride, uint64_t* alt_key);
uint64_t mesh_hash_vertex_attrs(uint64_t hash, const uint32_t* vertex, uint32_t code);
bool depth_valid(float z);
bool mesh_face_usable(const MeshFace* face, int32_t* cell_x, int32_t* cell_y);
bool mesh_face_shape_agrees(const MeshFace* a, const MeshFace* b);
bool mesh_face_similar(const MeshFace* a, const MeshFace* b, bool relaxed);
bool mesh_quad_rect(const MeshFace* faces, int32_t count, int32_t index, MeshRect* rect);
void mesh_face_lerp(const MeshFace* from, const MeshFace* to, float fraction, MeshFace* out);
bool mesh_face_winding_ok(const MeshFace* reference, const MeshFace* candidate);
// Twice the signed area in double precision; its sign is the winding.
double mesh_face_area2(const MeshFace* face);
}
#endif
