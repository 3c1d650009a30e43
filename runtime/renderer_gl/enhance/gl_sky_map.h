/* The game's own sky, captured by the game layer: the panorama's cells in VRAM, the
 * sky picture above them (8-bit indices, or a high-definition RGBA replacement) and
 * the animation period. The wide targets' draw programs sample it for sky tiles. */
#ifndef MORVELANT_RENDERER_GL_SKY_MAP_H
#define MORVELANT_RENDERER_GL_SKY_MAP_H
#include <epoxy/gl.h>
#include <stdint.h>

enum { GL_SKY_MAP_CELLS = 96 };

struct GlSkyMap {
    int mode = 0;  // PSX_SKY_MAP, 1 by default
    int rows = 0, columns = 0, steps = 0;
    uint32_t changes = 0;
    int irregular = 0;
    int texture_height = 0, horizon_row = 0, hd = 0;
    GLuint texture = 0, retired = 0;
    float angle_scale = 0.0f, height = 0.0f, frequency = 0.0f;
    int period_mode = 0;
    int32_t cells[GL_SKY_MAP_CELLS * 2] = {};  // x, y in VRAM pixels
};
extern GlSkyMap gl_sky_map;

/* The renderer table's sky slots. */
void gl_set_sky_map(int rows, int columns, uint32_t steps, int angle, int height, const void* cells, int irregular);
void gl_set_sky_texture(int width, int height, int horizon_row, const void* indices);
void gl_set_sky_period(int ms, int mode);
/* Deletes the sky textures and forgets the map (pipeline teardown). */
void gl_sky_map_release(void);

struct GlSkyUniforms {
    GLint sky = -1, frame = -1, cells = -1, shape = -1, irregular = -1, grown = -1, focal_scale = -1;
};
void gl_locate_sky_uniforms(GLuint program, GlSkyUniforms* out);
/* The sky uniforms of the bound draw program; the cells, shape and texture only when
 * the map changed since `cached`. frame: projection centre x and y, focal length, the
 * horizon's shift in rows. */
void gl_upload_sky_uniforms(const GlSkyUniforms& at, uint32_t* cached, const GlSkyMap& map, const float frame[4],
                            float focal_scale);
/* Whether texel (u + x_offset / 2, v + y_offset) lies in one of the map's cells, for a
 * tile of panorama column `column` (1-based) drawn at `scale` with `step`. */
bool gl_sky_map_contains(const GlSkyMap& map, float u, float v, float x_offset, float y_offset, float scale,
                         float step, float column);

#endif
