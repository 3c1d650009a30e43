/* The lamp pass and the lighting composite, once per GL context (0 the game's, 1 the
 * presenter's): the frame's light worked out at a third of the shown size, then applied
 * to the picture at full size inside the ambient-occlusion pass. */
#ifndef MORVELANT_DDGI_LAMP_H
#define MORVELANT_DDGI_LAMP_H
#include <epoxy/gl.h>

#include "renderer_gl/ddgi/ddgi_frame.h"

/* What this frame's passes light with; ddgi_render fills it. */
struct DdgiLampInput {
    ddgi_light_state state{};
    bool lamps = false, shadows = false, probes = false;
    float shadow_strength = 1.8f, contact = 1.0f, lamp_strength = 1.5f, shadow_fill = 0.5f, probe_strength = 1.0f;
    bool lamp_view = false;
    GLuint level_nodes = 0, level_faces = 0, frame_nodes = 0, frame_faces = 0, vram = 0;
    GLuint irradiance = 0, distance = 0, probe_state = 0;
    float grid_corner[3] = {0, 0, 0};
    float fog[4] = {0, 0, 0, 0};  // start, length, side term, known
    // The sun: its map only while shadows and the sun are on and a sun exists.
    GLuint sun_map = 0;
    float sun_rows[12] = {};
    float sun[4] = {0, 0, 0, 0};         // toward the sun, strength
    float sun_look[3] = {0.45f, 0.4f, 1.0f};  // light, shade, spread
    float sun_colour[4] = {0, 0, 0, 0};
    GLuint sky_map = 0;  // with its rows, five maps of three
    float sky_rows[60] = {};
    // The air: its volume (0: none this frame) and what the view rays gather with.
    GLuint air_light = 0, air_shots = 0;
    float air_box[4] = {0, 0, 0, 256};
    float air_density = 0, air_sun = 0;
    bool air_open = false, air_view = false, air_ends = false;
};
extern DdgiLampInput ddgi_lamp_input;

/* view: focal x, focal y, centre x, centre y in depth texels; rect: the shown rectangle
 * in uv; width x height the picture's texels. */
void ddgi_lamp_pass(int context, GLuint picture, GLuint depth, const float* view, const float* rect, int width,
                    int height);
/* Draws the lit picture into the bound target; false leaves it to the caller's own. */
bool ddgi_composite(int context, GLuint picture, GLuint depth, GLuint shade, const float* view, const float* rect,
                    int width, int height, int box_x, int box_y, int mode, int factor, int linear);

/* The lamp target's size in a context (0 x 0 when none) and its light attachment. */
void ddgi_lamp_target_size(int context, int* w, int* h);
GLuint ddgi_lamp_light_texture(int context);
void ddgi_lamp_release(int context);
#endif
