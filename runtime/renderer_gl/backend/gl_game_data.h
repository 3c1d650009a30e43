/* The supported game's data that the tree cannot carry, handed in by the game layer
 * through registration functions: the three sky pictures (WebP), the terminal-panel
 * picture (PNG), the water-patch pairs and the sign picture; and the game layer's
 * queries of the sky and lighting, each answering "none" until the game layer fills
 * it. Without its data each effect stays off. */
#ifndef MORVELANT_RENDERER_GL_GAME_DATA_H
#define MORVELANT_RENDERER_GL_GAME_DATA_H
#include <stddef.h>
#include <stdint.h>

enum { GL_SKY_OUTDOOR = 0, GL_SKY_CLOUDS = 1, GL_SKY_SINGLE = 2, GL_SKY_CLASSES = 3 };
enum { GL_WATER_PAIRS = 345, GL_SIGN_WORDS = 390 };

/* Each copies what it is given; false for a null or empty picture, a wrong count or a
 * class out of range. A later registration replaces an earlier one for pictures not
 * yet made into textures. */
bool gl_register_sky_picture(int kind_class, const void* webp, size_t size);
bool gl_register_panel_picture(const void* png, size_t size);
/* (texel index, 16-bit value) pairs of the 96 x 36 water-patch texture, row-major. */
bool gl_register_water_patch(const uint32_t (*pairs)[2], int count);
/* 52 x 60 4-bit indices, eight to a word, the first in the low nibble. */
bool gl_register_sign_picture(const uint32_t* words, int count);
/* Forgets every registration (tests). */
void gl_game_data_clear(void);

/* The registered bytes of a sky picture; null when none. */
const uint8_t* gl_sky_picture(int kind_class, size_t* size);

struct GlGamePictures {
    int water_ready = 0, sign_ready = 0;
};
/* Binds the water patch (unit 13) and the sign picture (unit 12), making them on first
 * use; what is ready. */
const GlGamePictures& gl_game_pictures_bind(void);
/* The terminal-panel picture bound on unit 15: decoded once (64 x 320 only), false
 * after a failure. */
bool gl_builtin_tile_texture(void);
/* Deletes the GL objects made from the data (the registrations stay). */
void gl_game_pictures_release(void);

/* Unpack alignment 1, row length 0 and no unpack buffer on `unit` for an upload; the
 * previous values and active unit come back at the end of the scope. */
struct GlUnpackScope {
    int alignment = 4, row_length = 0, buffer = 0, unit = 0;
    explicit GlUnpackScope(unsigned target_unit);
    ~GlUnpackScope();
};

/* The sky state of one frame, filled by the game layer's sky queries. */
struct GlSkyState {
    int32_t word = -1;  // negative: no sky; heading, cover and openness levels packed
    int32_t camera[3] = {0, 0, 0};
    int32_t kind = 0;
    float fog_start = 0.0f, fog_end = 0.0f, heading_fraction = 0.0f, horizon = 0.0f;
    int32_t rim_flag = 0;
    int32_t flash = 0;
    int64_t stamp = -1;
};

/* The game layer's queries; a null entry answers "none". */
struct GlGameQueries {
    int32_t (*sky_outdoor)(int scene, GlSkyState* out, int32_t* rim_flag);
    int32_t (*sky_clouds)(int scene, GlSkyState* out, int64_t* stamp);
    int32_t (*sky_single)(int scene, GlSkyState* out);
    /* 24-byte vertices: position 3 floats, texture coordinates 2 floats, material 2 u16. */
    const void* (*sky_terrain)(int scene_kind, int* count);
    int (*mission_lighting)(int mission, void* record52);
    const uint8_t* (*hd_sky)(int width, int height, int horizon, const uint8_t* indices, size_t* length);
};
/* Null restores "none" everywhere. */
void gl_set_game_queries(const GlGameQueries* queries);
const GlGameQueries& gl_game_queries(void);

#endif
