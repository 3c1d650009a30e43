// The sky slots, the sky uniforms of the draw programs and the sky-map test.
#include "renderer_gl/enhance/gl_sky_map.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <webp/decode.h>

#include <vector>

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_game_data.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/backend/gl_utils.h"

// Holds the captured sky in one global record and hands it to the draw programs. The setters flush
// queued textured batches before they change it, once GL is ready, so draws already queued still
// use the old values. Cells and picture raise the change counter, which tells
// gl_upload_sky_uniforms when to send them again; mode and period go out on each upload.
// gl_sky_map_contains checks a tile's texel against the same cells.
GlSkyMap gl_sky_map;

namespace {

constexpr float kTwoPi = 6.28318530718f;

// PSX_SKY_MAP, read once: `unset` when it is not there.
int sky_map_env(int unset) {
    // Later changes to the environment go unseen. An empty value counts as unset, while text that
    // is no number reads as 0, which is mode 0.
    static const int value = [] {
        const char* s = getenv("PSX_SKY_MAP");
        return s && *s ? atoi(s) : -1000000;
    }();
    return value == -1000000 ? unset : value;
}

// The game layer's high-definition picture for these indices, uploaded as RGBA8UI on the
// active unit; 0 when there is none or it does not fit.
GLuint hd_texture(int width, int height, int horizon, const uint8_t* indices) {
    const auto query = gl_game_queries().hd_sky;
    size_t length = 0;
    const uint8_t* webp = query ? query(width, height, horizon, indices, &length) : nullptr;
    int w = 0, h = 0;
    if (!webp || !length || !WebPGetInfo(webp, length, &w, &h)) return 0;
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    // Cross-multiplied in 64 bits to compare the proportions exactly: for 1024 x 128 indices, 4096
    // x 512 passes and 4096 x 500 does not.
    if (w <= 0 || h <= 0 || w > limit || h > limit || (int64_t)width * h != (int64_t)height * w) return 0;
    std::vector<uint8_t> rgba((size_t)w * h * 4);
    if (!WebPDecodeRGBAInto(webp, length, rgba.data(), rgba.size(), w * 4)) return 0;
    GLuint t = gl_create_texture(GL_RGBA8UI, w, h, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, rgba.data());
    GLint got = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &got);
    // Returning 0 makes the caller upload the plain indices instead.
    if (got != w) {
        gl_delete_textures(1, &t);
        return 0;
    }
    return t;
}

}  // namespace

void gl_set_sky_map(int rows, int columns, uint32_t steps, int angle, int height, const void* cells, int irregular) {
    if (gl.ready) gl_flush_textured_batches();
    GlSkyMap& m = gl_sky_map;
    const bool valid = rows > 0 && columns > 0 && rows * columns <= GL_SKY_MAP_CELLS && steps >= 1 && steps <= 256 &&
                       angle > 0 && height > 0 && cells;
    m.mode = sky_map_env(-1);
    if (m.mode < 0) m.mode = 1;
    // A refused call empties the map: zero rows make the upload send mode 0, and old cells stay
    // out of reach because the cell count is zero.
    m.rows = valid ? rows : 0;
    m.columns = valid ? columns : 0;
    m.steps = valid ? (int)steps : 0;
    if (valid) {
        // Angle units per radian: an angle of 4096 gives about 651.9.
        m.angle_scale = (float)angle / kTwoPi;
        m.height = (float)height;
        m.irregular = irregular ? 1 : 0;
        memcpy(m.cells, cells, sizeof(int32_t) * 2 * (size_t)(rows * columns));
    } else {
        m.angle_scale = m.height = 0.0f;
        m.irregular = 0;
    }
    ++m.changes;
}

void gl_set_sky_texture(int width, int height, int horizon_row, const void* indices) {
    if (!gl.ready) return;
    gl_flush_textured_batches();
    GlSkyMap& m = gl_sky_map;
    // One old texture survives one more change: a draw already queued may still read it.
    if (m.retired) gl_delete_textures(1, &m.retired);
    m.retired = m.texture;
    m.texture = 0;
    ++m.changes;
    // Cleared before the checks, so a refused picture or null indices leave the sky without a
    // texture; a height of 0 is how the upload knows.
    m.texture_height = m.horizon_row = m.hd = 0;
    if (width < 1 || width > 4096 || height < 1 || height > 512 || horizon_row < 0 || horizon_row >= height ||
        !indices)
        return;
    GLuint t = 0;
    int hd = 0;
    {
        GlUnpackScope scope(GL_TEXTURE14);
        t = hd_texture(width, height, horizon_row, (const uint8_t*)indices);
        if (t) {
            hd = 1;
        } else {
            t = gl_create_texture(GL_R8UI, width, height, GL_RED_INTEGER, GL_UNSIGNED_BYTE);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RED_INTEGER, GL_UNSIGNED_BYTE, indices);
        }
    }
    glActiveTexture(GL_TEXTURE0);
    // Waits for the upload to finish before the texture is put into the shared record.
    glFinish();
    m.texture = t;
    // Stays in rows of the index picture even when a larger replacement was uploaded.
    m.texture_height = height;
    m.horizon_row = horizon_row;
    m.hd = hd;
}

void gl_set_sky_period(int ms, int mode) {
    ms = ms < 250 ? 250 : (ms > 4000 ? 4000 : ms);
    // Nonzero modes other than 2 count as 1.
    mode = mode == 2 ? 2 : (mode ? 1 : 0);
    const float frequency = 1000.0f / (float)ms;
    GlSkyMap& m = gl_sky_map;
    if (frequency == m.frequency && mode == m.period_mode) return;
    if (gl.ready) gl_flush_textured_batches();
    m.frequency = frequency;
    m.period_mode = mode;
}

void gl_sky_map_release(void) {
    GlSkyMap& m = gl_sky_map;
    for (GLuint* t : {&m.texture, &m.retired})
        if (*t) gl_delete_textures(1, t);
    m = GlSkyMap{};
}

void gl_locate_sky_uniforms(GLuint program, GlSkyUniforms* out) {
    const auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
    out->sky = at("u_sky"), out->frame = at("u_sky_frame"), out->cells = at("u_sky_cells");
    out->shape = at("u_sky_shape"), out->irregular = at("u_sky_irregular"), out->grown = at("u_sky_grown");
    out->focal_scale = at("u_sky_focal_scale");
}

void gl_upload_sky_uniforms(const GlSkyUniforms& at, uint32_t* cached, const GlSkyMap& map, const float frame[4],
                            float focal_scale) {
    // A set PSX_SKY_MAP also overrides the game's period: frequency 1 and period mode 0.
    const bool env = sky_map_env(-1) != -1;
    const float frequency = env || map.frequency <= 0.0f ? 1.0f : map.frequency;
    glUniform4f(at.sky, map.rows ? (float)map.mode : 0.0f, map.angle_scale, frequency, map.height);
    glUniform4f(at.frame, frame[0], frame[1], frame[2], frame[3]);
    glUniform1f(at.focal_scale, focal_scale);
    glUniform3i(at.grown, map.texture_height, map.horizon_row, env ? 0 : map.period_mode);
    // Uniforms persist in their program, so each program needs its own cached counter; the texture
    // likewise stays bound on unit 14 between changes.
    if (*cached == map.changes) return;
    *cached = map.changes;
    if (map.texture_height > 0) {
        glActiveTexture(GL_TEXTURE14);
        glBindTexture(GL_TEXTURE_2D, map.texture);
        glActiveTexture(GL_TEXTURE0);
    }
    glUniform4i(at.shape, map.rows, map.columns, map.steps, map.hd);
    glUniform1i(at.irregular, map.irregular);
    if (map.rows * map.columns > 0) glUniform2iv(at.cells, map.rows * map.columns, map.cells);
}

bool gl_sky_map_contains(const GlSkyMap& map, float u, float v, float x_offset, float y_offset, float scale,
                         float step, float column) {
    if ((!map.rows || !map.mode) && scale == 1.0f) return false;
    if (lroundf(step) != 1) return false;
    const long c = lroundf(column);
    if (c < 1) return false;
    if (map.irregular && !map.hd && map.horizon_row <= 0 && scale == 1.0f && x_offset == 0.0f && y_offset == 0.0f)
        return false;
    // lroundf rounds halves away from zero: u 10 with x_offset 5 gives 12.5, so texel 13.
    const long tu = lroundf(u + x_offset / 2.0f), tv = lroundf(v + y_offset);
    const int cells = map.rows * map.columns;
    for (int k = 0; k < cells; ++k) {
        // Cells run row by row: with 4 columns, k 5 belongs to column 2.
        if (map.irregular && k % map.columns + 1 != c) continue;
        const int32_t x = map.cells[2 * k], y = map.cells[2 * k + 1];
        // The far edges are exclusive: a cell at x 640 takes texels 640 to 671.
        if (tu >= x && tu < x + 32 && tv >= y && tv < y + map.steps) return true;
    }
    return false;
}
