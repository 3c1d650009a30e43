/* The geometry method's draw recordings: while a frame is drawn into a scene target every
 * triangle is kept with its screen corners and appearance key, so that the capture can be
 * matched against the frame before. Eight recordings plus the two published meshes; the
 * large arrays are made on first use and move with their record. Drawing thread only,
 * except the published meshes (interp_mutex). */
#ifndef MORVELANT_RENDERER_GL_INTERP_RECORDS_H
#define MORVELANT_RENDERER_GL_INTERP_RECORDS_H
#include <stdint.h>

#include "renderer_gl/interp/mesh/camera.h"
#include "renderer_gl/interp/mesh/mesh_face.h"
#include "renderer_gl/interp/mesh/mesh_solve.h"

enum {
    RECORD_VERTICES = 49152,
    RECORD_VERTEX_FLOATS = 30,
    RECORD_FACES = 16384,
    RECORD_DRAWS = 2048,
    RECORD_DRAW_VERTICES = 8191,  // a draw with this many vertices or more is not recorded
    RECORD_SOLVE_ENTRY = 112,
    RECORD_ENTRIES = 8,
    RECORD_SNAPSHOTS_MAX = 128,
    RECORD_SNAPSHOTS_KEPT = 16,  // textures past these go after RECORD_QUIET_FRAMES quiet frames
    RECORD_QUIET_FRAMES = 600,
    RECORD_MARKS = 384,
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

// A vertex of a close face that carries its model coordinates.
typedef struct RecordMark {
    int32_t vertex;
    int16_t model[3];
    float x, y, weight;
} RecordMark;

// Copies of VRAM (R16UI, 1024 x 512) that the frame's textured draws sampled, each with
// the VRAM write serial it was brought up to.
typedef struct RecordSnapshots {
    uint32_t texture[RECORD_SNAPSHOTS_MAX];
    uint64_t sequence[RECORD_SNAPSHOTS_MAX];
    int used, quiet_frames;
} RecordSnapshots;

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
    float visual_option;  // 0.55 with the coverage tint on
    // The projection at begin: distance, second value, second / centre x, centre y.
    float projection[4];
    // The view's yaw of the frame (set by a backdrop vertex): sin, cos, centre x, focal.
    int backdrop_set;
    float backdrop[4];
    // The projection at the first textured draw: x centre, y centre, distance, centre y - 120.
    int world_state_set;
    float world_projection[4];
    int anchor_state;  // 0 none, 1 one common anchor, 2 several
    uint32_t anchor[3];
    int mark_count;
    RecordMark marks[RECORD_MARKS];
    int64_t animation_key;  // -1 none, -2 two different ones
    int has_negative_marks;
    RecordSnapshots snapshots;
    // The match against the frame before.
    int had_previous;  // matched against a valid snapshot of the mesh before
    int seeded_faces, valid_faces, moving_triangles, camera_ok;
    CameraModel camera, camera_inverse;
    float yaw_delta, vertical_delta;
    MeshSolveStats stats;
} DrawRecording;

typedef struct InterpRecords {
    DrawRecording entries[RECORD_ENTRIES];
    DrawRecording newest_mesh, previous_mesh;
    DrawRecording* current_mesh;  // built for the capture being committed, or null
    uint64_t scenes, fallback_captures;
    int matched_triangles, world_triangles, mesh_moving;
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
/* At shutdown: every array; the snapshot textures too with `release_gl` (the renderer's
 * context still current). */
void interp_records_free(bool release_gl = true);

/* After a batch flush or a fill that reaches a wide target: `vertices` in the renderer's
 * batch layout (30 floats textured, 10 untextured), `vertex_tags` one per vertex or null,
 * `face_states` 16 bytes per triangle or null. `texture_state` four words or null. */
void interp_frame_record_draw(const float* vertices, const uint64_t* vertex_tags, const uint32_t* face_states,
                              int vertex_count, int textured, int mode, int blend_mode, int set_mask,
                              int filter_mode, const int* texture_state, int widescreen_mode, int fill);
/* The renderer's placement of a recorded vertex on the wide target (screen and precise
 * slots both get it). */
void interp_record_place_vertex(float* vertex, int textured, int widescreen_mode, int fill);

/* The frame's snapshot of VRAM as it is now: its index, or -1 (reason 3) past the last. */
int interp_record_vram_snapshot(DrawRecording* r);
/* At begin: quiet-frame counting, the extra textures freed, the count restarted. */
void interp_record_snapshots_restart(DrawRecording* r);
void interp_record_snapshots_release(DrawRecording* r, bool release_gl);

extern "C" void interp_frame_target_overwritten(uint32_t target);

#endif
