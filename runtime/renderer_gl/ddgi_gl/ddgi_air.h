/* The air: a camera-centred volume of 64 x 16 x 64 cells of 256 units holding the light
 * the lamps scatter into it (fitted lamps with a history, frame lamps as shots), which
 * the lamp pass gathers along each view ray with the sun's. */
#ifndef MORVELANT_DDGI_AIR_H
#define MORVELANT_DDGI_AIR_H
#include <epoxy/gl.h>
#include <stdint.h>

#include "renderer_gl/ddgi/ddgi_frame.h"

enum { DDGI_AIR_W = 64, DDGI_AIR_H = 16, DDGI_AIR_D = 64, DDGI_AIR_VOLUMES = 4 };
constexpr float kDdgiAirCell = 256.0f;

struct DdgiAirParams {
    float density = 0, sun = 2.0f, lamps = 0.5f, shots = 1.0f;
    bool view = false, open = false;
    bool ends = false;  // the view rays' ends instead of their light (a reference)
};
/* The air's parameters with the air switch as it is (the PSX_DDGI_AIR_ variables read
 * once); density 0 turns the volume off. */
DdgiAirParams ddgi_air_params(bool air_on);

struct DdgiAirInput {
    const ddgi_light_state* state;
    bool lamps_on, shadows_on;
    float lamp_strength;
    int mission;
    GLuint frame_nodes, frame_faces, level_nodes, level_faces, vram;
};

struct DdgiAir {
    GLuint program = 0, fbo = 0;
    GLuint light[DDGI_AIR_VOLUMES] = {}, shots[DDGI_AIR_VOLUMES] = {};
    int mission[DDGI_AIR_VOLUMES] = {};
    bool failed = false;
    int current = -1;  // the volume written last; -1 none this frame
    float corner[3] = {0, 0, 0};
    float was_box[4] = {0, 0, 0, 0};  // the previous volume's corner and cell, w 0 without one
    uint32_t frames = 0;
};
extern DdgiAir ddgi_air;

/* The frame's volume; false (and no volume) when the air is off, has no lamp or failed. */
bool ddgi_air_volume(const DdgiAirInput* in, const DdgiAirParams& params);
void ddgi_air_release(void);
/* Tests: the environment is read again. */
void ddgi_air_reset(void);
/* The Halton number of `base` for n, less 0.5 (0 for n = 0). */
float ddgi_air_jitter(uint32_t n, uint32_t base);
#endif
