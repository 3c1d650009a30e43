// Sprite quads matched through the camera model: a quad of the current frame finds the quad
// of the same identity nearest to where the camera puts it.
#ifndef MORVELANT_INTERP_MESH_SPRITE_MATCH_H
#define MORVELANT_INTERP_MESH_SPRITE_MATCH_H
#include <cstdint>

#include "renderer_gl/interp/mesh/camera.h"
#include "renderer_gl/interp/mesh/mesh_face.h"

extern "C" {
// owner[prev_count]: the current face matched to each previous face, or -1. out: the current
// faces' from-faces; rescaled quads are rewritten there.
void mesh_match_sprites(const MeshFace* prev, int32_t prev_count, const MeshFace* cur, int32_t cur_count,
                        const CameraModel* camera, int32_t* match, int32_t* kind, int32_t* owner, MeshFace* out);
}
#endif
