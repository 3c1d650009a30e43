/* The geometry method's capture side: a frame's recording taken for the capture, matched
 * against the mesh of the capture before, and published for the in-between pictures (or
 * the frame falls back to picture interpolation). */
#ifndef MORVELANT_RENDERER_GL_INTERP_MESH_H
#define MORVELANT_RENDERER_GL_INTERP_MESH_H
#include <stdint.h>

#include "renderer_gl/interp/interp_records.h"

// What the match needs of the newest published mesh, taken while it cannot change.
typedef struct MeshPrevSnapshot {
    int valid;
    const MeshFace* faces;
    int face_count;
    CameraModel camera;  // the retained model: where the next fit starts
    uint8_t camera_block[48];
    uint32_t anchor[3];
    int anchor_one, has_yaw, vertical_set;
    float yaw, vertical;
    int64_t animation_key;
} MeshPrevSnapshot;

/* The recording of (target, y..y+height) ready for a capture of that band, shifted to
 * its origin; null when the frame has no usable geometry. */
DrawRecording* interp_mesh_take(uint32_t target, int y, int width, int height);
void interp_mesh_prev_snapshot(const DrawRecording* r, int width, int height, MeshPrevSnapshot* out);
void interp_mesh_build(DrawRecording* r, const MeshPrevSnapshot* snapshot);
/* Take, snapshot and build in one, setting current_mesh (null when nothing was taken). */
void interp_mesh_build_inline(uint32_t target, int y, int width, int height);
/* At commit, interp_mutex held: the current mesh becomes the newest, or the frame falls
 * back. */
void interp_mesh_publish(uint32_t target, int y, int height);
/* The retained match state: the camera model and the solve's buffers. */
void interp_mesh_release(void);

#endif
