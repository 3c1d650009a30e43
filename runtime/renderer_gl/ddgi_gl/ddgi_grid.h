/* The probe grid: 20 x 8 x 20 probes 400 apart round the camera, half of them traced a
 * frame (128 rays each) against the frame's and the level's faces, their irradiance and
 * distance kept in octahedral tiles; and the frame hierarchy's textures it traces. */
#ifndef MORVELANT_DDGI_GRID_H
#define MORVELANT_DDGI_GRID_H
#include <epoxy/gl.h>
#include <stdint.h>

#include "renderer_gl/ddgi/ddgi_frame.h"
#include "renderer_gl/ddgi/ddgi_frame_bvh.h"

enum {
    DDGI_NX = 20, DDGI_NY = 8, DDGI_NZ = 20, DDGI_PROBES = DDGI_NX * DDGI_NY * DDGI_NZ, DDGI_RAYS = 128,
    DDGI_IRR = 8, DDGI_DIST = 16
};
constexpr float kDdgiSpacing = 400.0f, kDdgiReach = 4000.0f;

struct DdgiGrid {
    GLuint trace = 0, blend = 0, state_program = 0;
    GLuint frame_nodes[2] = {0, 0}, frame_faces[2] = {0, 0};
    GLuint fresh_tex = 0;
    GLuint rays_tex = 0, rays_fbo = 0;
    GLuint irradiance_tex = 0, irradiance_fbo = 0;
    GLuint distance_tex = 0, distance_fbo = 0;
    GLuint state_tex = 0, state_fbo = 0;
    bool made = false;

    uint32_t counter = 0;
    bool valid = false, live = false, reset = true;
    double idle = -1.0;  // seconds without a probe lamp; -1 idle
    double last_time = -1.0;
    int corner[3] = {0, 0, 0};
    int cell[DDGI_PROBES][3] = {};
    uint8_t fresh[DDGI_PROBES] = {};
    int traced_half = 0;
};
extern DdgiGrid ddgi_grid;

/* Programs and textures, made together; false (all released) on failure. */
bool ddgi_grid_create(void);
void ddgi_grid_release(void);
void ddgi_grid_request_reset(void);
/* The frame build's rows into buffer b's two textures. */
void ddgi_frame_bvh_upload(const ddgi_frame_build* build, int b);

/* One update for the state (its frame hierarchy in buffer state->bvh_buffer) at `now`
 * seconds: the level textures when level_faces/level_nodes are not 0. */
struct DdgiGridInput {
    const ddgi_light_state* state;
    bool lamps_on;
    float lamp_strength;
    GLuint level_nodes, level_faces, vram;
};
void ddgi_probe_update(const DdgiGridInput* in, double now);
/* Probe light sampling is live: updated more than twice and not idle. */
bool ddgi_grid_live(void);

/* Ray i of 128 before the update's rotation; the rotation of update n (columns). */
void ddgi_ray_direction(int i, float out[3]);
void ddgi_update_rotation(uint32_t n, float columns[9]);
/* The grid's corner cell for a camera. */
void ddgi_grid_corner(const float camera[3], int out[3]);
#endif
