// A presented frame's light: the four pose slots the guest thread prepares for the
// render thread, the light state the passes read (lighting camera, scene, fitted lamps,
// sun terms) and the blend of two states for an in-between frame.
#ifndef MORVELANT_DDGI_FRAME_H
#define MORVELANT_DDGI_FRAME_H
#include "renderer_gl/ddgi/ddgi_fit.h"
#include "renderer_gl/ddgi/ddgi_scene.h"

enum { DDGI_FRAME_SLOTS = 4, DDGI_STATE_LAMPS = 26 };

typedef struct ddgi_frame_light {
    uint32_t pose;
    int count;
    int scene_built;
    gte_pose record;  // the pose itself (its key aside)
    uint32_t pose_again;
    float sky_angle;  // radians
    const ddgi_face* triangles;
    ddgi_face* own;  // DDGI_FRAME_FACES faces, made on first use
    ddgi_scene scene;
} ddgi_frame_light;

// A detail sun map a state was lit with: its stamp and weight.
typedef struct ddgi_detail_use {
    uint64_t stamp;
    float weight;
} ddgi_detail_use;

typedef struct ddgi_light_state {
    int valid;
    int bvh_buffer;
    uint32_t pose;
    float rotation[9], translation[3];  // the lighting camera, rotation / 4096
    float origin[3];
    float screen_y, h;
    float camera[3];
    int level_buffer;  // -1 none
    uint64_t level_generation;
    float sun_direction[3];
    float sun_strength;  // 0: no sun
    float sun_colour[4];
    float sun_light, sun_shade, sun_spread;
    int map_set;             // -1 none
    ddgi_detail_use detail[2];  // [1] only in a blended state
    float ambient;
    ddgi_scene scene;
} ddgi_light_state;

extern "C" {
// The guest thread's step: finds the pose for `row`; 0 when there is none or it is the
// one prepared last. `copy` copies the triangles into the slot's own buffer.
int ddgi_prepare_frame_light(ddgi_frame_light* slot, int row, int copy);
// Forgets the pose prepared last, so that the next frame prepares again.
void ddgi_forget_prepared_pose(void);
// Frees the slot's own buffer.
void ddgi_frame_light_release(ddgi_frame_light* slot);

// The lighting camera of a prepared slot: its pose turned by the sky angle.
void ddgi_light_camera(const ddgi_frame_light* slot, ddgi_light_state* state);
// camera = origin - inverse(rotation) x translation (identity when singular).
void ddgi_camera_from(const float rotation[9], const float translation[3], const float origin[3], float out[3]);

// The fitted lamps nearest the camera appended to state->scene's lamps with their
// fades (fades: one per fitted lamp, kept by the caller); the state's ambient.
void ddgi_select_fitted_lamps(const ddgi_fit* fit, float* fades, ddgi_light_state* state);
// The sprite lamps of the scene after the rest, up to DDGI_STATE_LAMPS.
void ddgi_append_sprite_lamps(ddgi_light_state* state);

void ddgi_blend_pose(const ddgi_light_state* older, const ddgi_light_state* newer, float t, ddgi_light_state* out);
}
#endif
