/* The arithmetic of a geometry in-between's vertices: the perspective-correct step of
 * one point, the depth order of a corner and the water animation's tick. */
#ifndef MORVELANT_RENDERER_GL_INTERP_MESH_LERP_H
#define MORVELANT_RENDERER_GL_INTERP_MESH_LERP_H
#include <stdint.h>

#include "renderer_gl/interp/mesh/mesh_face.h"

/* point = (x, y, weight) at the newer frame, (px, py) where it was: moved to `fraction`
 * with weight_ratio the older weight over the newer. */
void interp_persp_lerp(float px, float py, float weight_ratio, float fraction, float point[3]);
/* The clip depth of a corner at camera depth d: 1 - 32 / d beyond 16, else the nearest. */
float interp_depth_order(float depth);
/* The water tick between two animation keys (-1 none): 0 unless the newer is 0..8 past
 * the older; else the older's low 16 bits stepped by the fraction of the difference,
 * plus 1. */
float interp_water_tick(int previous_valid, int64_t previous_key, int64_t newest_key, double fraction);

/* A departing face between where it was and where it goes, at `fraction`: false when
 * its winding turned on the way, for then it shows its back. */
bool interp_departed_lerp(const MeshFace* from, const MeshFace* to, float fraction, MeshFace* out);
/* A sprite face that left may be drawn on its way out only where no sprite of the
 * newest frame stands: its corners' rectangle overlaps none of theirs. */
bool interp_sprite_may_depart(const MeshFace* face, const MeshFace* newest, int count);

#endif
