/* The painted sky of the outdoor scenes: drawn into a wide target right after the fill
 * that clears it for a new frame, behind everything the frame draws, when the game
 * layer reports a sky and its picture was registered (gl_game_data.h). A panorama that
 * turns with the camera (with the game's terrain and a rim), a cloud sky of three bands
 * with a lightning flash and smoke plumes, or a single band. For renderer_gl and
 * its tests. */
#ifndef MORVELANT_RENDERER_GL_SKY_H
#define MORVELANT_RENDERER_GL_SKY_H
#include <epoxy/gl.h>
#include <stdint.h>

#include <vector>

#include "renderer_gl/backend/gl_game_data.h"

/* The source identifiers the fill passes (its colour word): which query answers. */
enum { GL_SKY_SOURCE_OUTDOOR = 6308, GL_SKY_SOURCE_CLOUDS = 6774, GL_SKY_SOURCE_SINGLE = 18927 };

/* Resets `out` (no sky, stamp -1) and fills it from the game layer for this frame; only
 * a display height of 240 is answered. */
void gl_sky_query(GlSkyState* out, int source, int display_h, int scene);

/* The storm band's flash level (0..1000) at t ms into its 12-second cycle, and now. */
int gl_sky_flash_level(int t);
int gl_sky_flash_now(void);

/* 0 the outdoor class (kind >= 0), 1 the cloud sky (-1..-3), 2 the single band (-4),
 * -1 none. */
int gl_sky_kind_class(int kind);
/* How far the scene is into night (0 none). The game layer gives it for its night
 * scenes; until it does there is no night. */
float gl_sky_night_share(void);
/* The heading in 1/256 turns, its fraction included. */
float gl_sky_heading(const GlSkyState& s);
/* From `from` toward `to` by x (0..1) the short way round, in 0..256. */
float gl_sky_blend_heading(float from, float to, float x);
/* The smoke's time (0..1): the frame stamp's low 10 bits / 1024, blended from the
 * previous stamp when that is of the same kind and at most 1024 frames older. */
float gl_sky_smoke_time(const GlSkyState* previous, const GlSkyState& current, float x);
/* Whether an in-between frame must draw the cloud sky's smoke again. */
bool gl_smoke_plume_visible(const GlSkyState& previous, const GlSkyState& current, int view_w, float row_offset,
                            float focal_x, float focal_y);

/* Halves a 24-bit RGB picture by 2 x 2 averages while either side exceeds `limit`. */
void gl_sky_fit_picture(std::vector<uint8_t>& rgb, int* w, int* h, int limit);
/* The texture limit the instances fit their pictures to (tests; 0: the driver's). */
void gl_sky_inject_max_texture_size(int limit);

/* What a fill's sky draw needs of the frame. */
struct GlSkyFrame {
    int width = 0;         // the wide target's width in native columns
    float row_offset = 0;  // the first native row of the frame
    int scale = 1;
    float focal_x = 160.0f, focal_y = 160.0f;
    GLuint vram = 0;  // the native VRAM texture (the terrain's texels)
};

/* Draws the sky of `current` (blended from `previous` by x) into the bound target; the
 * instance set is 0 for the presenter's thread, 1 for frame interpolation. */
void gl_sky_draw(int set, const GlSkyState& current, const GlSkyState* previous, float x, const GlSkyFrame& frame);
/* The sky of a wide fill: the fill's fog and view values, then the draw; keeps the
 * record as the next fill's previous one. */
void gl_sky_fill(GlSkyState state, int first_row, int rows);
/* Whether the instance of a kind class is set up (false also after a failed set-up). */
bool gl_sky_instance_ready(int set, int kind_class);
/* Frees every instance (at the pipeline's release); they set up again when next drawn. */
void gl_sky_release(void);

#endif
