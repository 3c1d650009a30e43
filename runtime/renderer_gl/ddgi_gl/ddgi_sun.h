/* The sun of a level: its direction and terms from the fit (or the mission's light
 * description), and its depth map of the level's faces drawn along it, which the lamp
 * pass compares against to find what the sun reaches. */
#ifndef MORVELANT_DDGI_SUN_H
#define MORVELANT_DDGI_SUN_H
#include <epoxy/gl.h>
#include <stdint.h>

#include "renderer_gl/ddgi/ddgi_fit.h"

/* The mission's light description (all zero when the mission gives none). */
struct DdgiMissionLight {
    float azimuth = 0, elevation = 0;  // degrees
    float sky_colour[3] = {0, 0, 0};
    float strength = 0, shade = 0, spread = 0, sky_strength = 0;
    int direction_always = 0;
    const float* path = nullptr;  // ground points x, z
    int path_points = 0;
};

struct DdgiSunTerms {
    bool on = false;  // a direction was worked out
    float direction[3] = {0, 0, 0};  // toward the sun
    float strength = 0;
    float light = 0, shade = 0, spread = 1;
    float colour[4] = {0, 0, 0, 0};  // the mission's sky-light colour and strength x light
};

/* Sun light and shade settings, the switches, the fit (null: none) and whether a level
 * is current. */
DdgiSunTerms ddgi_sun_terms(const DdgiMissionLight& m, float light_setting, float shade_setting, bool shadows_and_sun,
                            const ddgi_fit* fit, bool fit_sun, bool level_current);
/* The detail maps' weight at distance d from the mission's sun path: full within 3072,
 * none from 4096. */
float ddgi_detail_weight(float d);
/* The distance from (x, z) to the nearest point of a path of ground points. */
float ddgi_path_distance(const float* path, int points, float x, float z);

/* The projection rows of an orthographic box along `direction` round the bounds. */
void ddgi_map_rows(const float direction[3], const float lo[3], const float hi[3], float rows[12]);

enum { DDGI_SKY_MAPS = 5, DDGI_SKY_ATLAS_W = 7168, DDGI_SKY_TILE = 1024 };

struct DdgiSunMap {
    GLuint program = 0, depth = 0, fbo = 0;
    bool valid = false, failed = false;
    uint64_t generation = 0;
    float direction[3] = {0, 0, 0};
    float rows[12] = {};
    // The sky atlas: five maps along fixed directions toward the sky, 1024 tiles in a
    // row of seven (the last two the sun's detail maps).
    GLuint sky_depth = 0, sky_fbo = 0;
    bool sky_valid = false, sky_impossible = false;
    uint64_t sky_generation = 0;
    float sky_rows[DDGI_SKY_MAPS * 12] = {};
};
extern DdgiSunMap ddgi_sun_map;

/* Draws the level's faces into the sun map when the direction or the level changed;
 * false when no map is bound this frame. */
bool ddgi_sun_map_update(const DdgiSunTerms& sun, GLuint level_faces, int face_count, uint64_t generation,
                         const float lo[3], const float hi[3], GLuint vram);
/* The five sky maps of the level (once per level); false without them. */
bool ddgi_sky_maps_update(GLuint level_faces, int face_count, uint64_t generation, const float lo[3],
                          const float hi[3], GLuint vram);
void ddgi_sun_release(void);
/* Tests: the driver's largest texture taken as `size` (0: ask the driver). */
void ddgi_sun_set_max_texture(int size);
#endif
