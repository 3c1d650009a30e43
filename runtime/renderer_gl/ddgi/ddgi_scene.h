// The scene of one pose: shadow casters from its light cards, frame lamps from emissive
// cards and the flash sum, sprite lamps; matched against the scene before.
#ifndef MORVELANT_DDGI_SCENE_H
#define MORVELANT_DDGI_SCENE_H
#include "renderer_gl/ddgi/ddgi_face.h"

enum { DDGI_CASTERS = 64, DDGI_FRAME_LAMPS = 24, DDGI_SCENE_LAMPS = 26, DDGI_SPRITE_LAMPS = 2 };

typedef struct ddgi_caster {
    float centre[3], half_w, half_h, depth;
    float loose_centre[3], loose_half_w, loose_half_h;
    float facing[2], facing_hint[2];
    int32_t kind;
    uint32_t mask[32];
    int32_t previous;
} ddgi_caster;

typedef struct ddgi_lamp {
    float position[3], range;
    float colour[3], power;
    float direction[3], fade;
    int32_t source, kind, previous;
} ddgi_lamp;

typedef struct ddgi_scene {
    uint32_t pose, previous_pose;
    int caster_count, lamp_count;
    ddgi_caster casters[DDGI_CASTERS];
    ddgi_lamp lamps[DDGI_SCENE_LAMPS];
    int sprite_lamp_count;
    ddgi_lamp sprite_lamps[DDGI_SPRITE_LAMPS];
} ddgi_scene;

extern "C" {
int ddgi_build_scene(uint32_t pose, ddgi_scene* out);
int ddgi_find_pose_slot(int row, const ddgi_face** triangles, int* count, uint32_t* pose);
float ddgi_pose_sky_angle(uint32_t pose);
void ddgi_reset_scene_history(void);
}
#endif
