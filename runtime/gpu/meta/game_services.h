/* What the GPU asks of the game layer for a primitive. The game layer is not part of
 * this build: the bodies in game_stand_in.cpp give nothing (no plane for any quad), and
 * only tests put a provider in place. */
#ifndef MORVELANT_GPU_GAME_SERVICES_H
#define MORVELANT_GPU_GAME_SERVICES_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* The depth plane of a 4-vertex polygon: a value per vertex (the tag of a vertex whose
 * record has none) and its position (x, y in screen pixels, w). */
typedef struct GpuQuadPlane {
    uint64_t vertex_value[4];
    float positions[12];
} GpuQuadPlane;

/* 1 when the game layer supplies a plane for the quad whose packet words start at the
 * guest address `source`. */
int vantorque_quad_plane(uint32_t source, const uint32_t* words, GpuQuadPlane* out);

/* The primitive signature of the packet whose header lies at RAM offset key, its words
 * hashing to hash: the game layer's far-rendering fade value, -1 for none (without the
 * game layer, or where it is not linked whole: the hash itself). */
int32_t vantorque_far_prim_id(uint32_t key, uint32_t hash);

typedef int (*gpu_quad_plane_fn)(uint32_t source, const uint32_t* words, GpuQuadPlane* out);
void gpu_quad_plane_stand_in_set(gpu_quad_plane_fn fn);

#ifdef __cplusplus
}
#endif
#endif
