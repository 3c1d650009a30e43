/* The geometry method's draw recordings: while a frame is drawn into a scene target every
 * triangle is kept with its screen corners and appearance key, so that the capture can be
 * matched against the frame before. Eight recordings plus the two published meshes; the
 * large arrays are made on first use and move with their record. Drawing thread only,
 * except the published meshes (interp_mutex). */
#ifndef MORVELANT_RENDERER_GL_INTERP_RECORDS_H
#define MORVELANT_RENDERER_GL_INTERP_RECORDS_H
#include <stdint.h>

#include "renderer_gl/interp/mesh/mesh_face.h"

enum {
    RECORD_VERTICES = 49152,
    RECORD_VERTEX_FLOATS = 30,
    RECORD_FACES = 16384,
    RECORD_DRAWS = 2048,
    RECORD_DRAW_VERTICES = 8191,  // a draw with this many vertices or more is not recorded
    RECORD_SOLVE_ENTRY = 112,
    RECORD_ENTRIES = 8,
};

// Why a recording is not used (0: usable).
enum RecordAbandon {
    RECORD_MASK_CHECKED = 1,
    RECORD_LIMIT = 2,
    RECORD_SNAPSHOTS = 3,
    RECORD_OVERWRITTEN = 4,
    RECORD_OUTSIDE_BAND = 5,
};

typedef struct DrawRecord {
    int32_t first_vertex, vertex_count, first_face;
    int32_t textured, mode, blend_mode, set_mask, check_mask, filter_mode;
    int32_t texture_state[4];
    int32_t band_top, band_rows;
    int32_t snapshot;  // -1 untextured
    int32_t depth_flags[3], sprite_hold;
} DrawRecord;

typedef struct DrawRecording {
    uint32_t target;
    float* vertices;  // RECORD_VERTICES x RECORD_VERTEX_FLOATS
    MeshFace* faces;
    MeshFace* previous_faces;
    uint8_t* solve_work[2];  // RECORD_FACES x RECORD_SOLVE_ENTRY each
    int32_t* index;
    DrawRecord* draws;
    int32_t* correspondence;
    int vertex_count, face_count, draw_count;
    int active, abandon_reason, in_use;
    int band_top, band_rows, scene_width, height, origin_y, scale;
    uint8_t camera_block[48], camera_extra[8];
    int snapshot_at_begin;
    float clear_colour[4];
} DrawRecording;

typedef struct InterpRecords {
    DrawRecording entries[RECORD_ENTRIES];
    DrawRecording newest_mesh, previous_mesh;
} InterpRecords;

extern InterpRecords interp_records;

/* Whether draws are recorded now: interpolation on in the geometry method, not suspended,
 * geometry correction on, no widescreen ablation. */
bool interp_records_wanted(void);
/* A band of `target` is cleared: the frame's drawing starts. `camera` (48 + 8 bytes) may be
 * null. Returns the recording, or null when none is free or none is made. */
DrawRecording* interp_record_begin(uint32_t target, int band_top, int band_rows, uint16_t clear_word,
                                   const uint8_t* camera);
DrawRecording* interp_record_find(uint32_t target, int y, int height);
/* A draw of `vertex_count` vertices into rows top..top+rows-1 of `target`: the recording
 * that takes it, or null after abandoning what the draw spoils. */
DrawRecording* interp_record_admit(uint32_t target, int top, int rows, int vertex_count, int mode, int mask_check);
void interp_records_drop(void);
void interp_records_free(void);

extern "C" void interp_frame_target_overwritten(uint32_t target);

#endif
