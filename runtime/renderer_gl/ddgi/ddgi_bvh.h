// The bounding-volume hierarchy over faces that probe lighting's rays meet, its texel
// images and the CPU's any-hit query.
#ifndef MORVELANT_DDGI_BVH_H
#define MORVELANT_DDGI_BVH_H
#include <stdint.h>

#include "renderer_gl/ddgi/ddgi_face.h"

typedef struct ddgi_prim_ref {
    float min[3], max[3], centroid[3];
    uint32_t face;
} ddgi_prim_ref;

typedef struct ddgi_bvh_node {
    float min[3], max[3];
    uint32_t first, count;  // count 0: inner node, children at first and first + 1
} ddgi_bvh_node;

typedef struct ddgi_texel {
    float v[4];
} ddgi_texel;

enum { DDGI_TEXELS_WIDE = 1024, DDGI_LEVEL_FACES = 98304, DDGI_FRAME_FACES = 13000 };

extern "C" {
// A reference per face: its box and centroid.
void ddgi_bvh_refs(const ddgi_face* faces, int count, ddgi_prim_ref* refs);
// The binned surface-area build of refs[start, start + count) at `node`; `*next` is the
// next free node index (1 before the root's build). Returns the nodes used.
void ddgi_bvh_build(ddgi_bvh_node* nodes, ddgi_prim_ref* refs, uint32_t node, uint32_t start, uint32_t count,
                    int depth, uint32_t* next);
void ddgi_bvh_build_median(ddgi_bvh_node* nodes, ddgi_prim_ref* refs, uint32_t node, uint32_t start,
                           uint32_t count, uint32_t* next);
int ddgi_bvh_any_hit(const ddgi_bvh_node* nodes, const ddgi_prim_ref* refs, const ddgi_face* faces,
                     const float origin[3], const float direction[3], float tmin, float tmax);
// The five texels of a face (the level's form: both w zero).
void ddgi_face_texels(const ddgi_face* face, ddgi_texel out[5]);
// The two texels of node n.
void ddgi_node_texels(const ddgi_bvh_node* node, ddgi_texel out[2]);
}
#endif
