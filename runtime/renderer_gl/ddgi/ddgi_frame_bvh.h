// The frame's own hierarchy: its faces with smoothed corner normals (welded by
// position, packed octahedrally into the texels' w), a median build, whole texel rows.
#ifndef MORVELANT_DDGI_FRAME_BVH_H
#define MORVELANT_DDGI_FRAME_BVH_H
#include <stdint.h>

#include "renderer_gl/ddgi/ddgi_bvh.h"

enum { DDGI_FRAME_ROWS = 64, DDGI_FRAME_NODES = 2 * (int)DDGI_FRAME_FACES };

// The CPU side of one build: references, nodes and the two texel images.
typedef struct ddgi_frame_build {
    ddgi_prim_ref refs[DDGI_FRAME_FACES];
    ddgi_bvh_node nodes[DDGI_FRAME_NODES];
    uint16_t normals[DDGI_FRAME_FACES][3];
    ddgi_texel face_texels[DDGI_FRAME_ROWS * (int)DDGI_TEXELS_WIDE];
    ddgi_texel node_texels[DDGI_FRAME_ROWS * (int)DDGI_TEXELS_WIDE];
    int faces, nodes_used;
    int face_rows, node_rows;  // whole rows to upload
} ddgi_frame_build;

extern "C" {
// A unit-sum vector folded to the octahedron: x byte low, y byte high; 0 for a zero sum.
uint16_t ddgi_encode_normal(const float n[3]);
// Each corner's normal: the unit normals of the faces at its welded position within 45
// degrees of its own face's, each face turned toward the camera.
void ddgi_frame_normals(const ddgi_face* faces, int count, const float camera[3], uint16_t (*out)[3]);
// The whole build; count is capped at DDGI_FRAME_FACES.
void ddgi_frame_bvh(const ddgi_face* faces, int count, const float camera[3], ddgi_frame_build* out);
}
#endif
