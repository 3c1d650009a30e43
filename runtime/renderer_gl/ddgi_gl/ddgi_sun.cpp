// The sun's terms for the frame and its coarse depth map over the whole level, redrawn
// only when the direction or the level's generation changes.
#include "renderer_gl/ddgi_gl/ddgi_sun.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "platform/clock.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/ddgi_gl/ddgi_gl_common.h"
#include "renderer_gl/ddgi_gl/ddgi_gl_shaders.h"

// One shared record holds the sun map, the sky atlas and the program that draws both, with the key
// each was drawn for. The updates below compare those keys and redraw on a mismatch, and
// ddgi_sun_release empties the record.
DdgiSunMap ddgi_sun_map;

namespace {

constexpr int kSunMap = 2048;
// Radians in one degree.
constexpr double kDegree = 0.017453292519943295;

double dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The vector must not be zero, as the length is divided by unchecked.
void normalise(double* v) {
    const double l = sqrt(dot3(v, v));
    for (int i = 0; i < 3; ++i) v[i] /= l;
}

// out must be a different array from a and b, because it is written while they are still being
// read.
void cross3(const double* a, const double* b, double* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// A depth texture of w x h with its framebuffer; says so and keeps nothing when it fails.
bool depth_target(GLuint* depth, GLuint* fbo, int w, int h) {
    *depth = gl_create_texture(GL_DEPTH_COMPONENT32F, w, h, GL_DEPTH_COMPONENT, GL_FLOAT);
    glGenFramebuffers(1, fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, *fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, *depth, 0);
    // The framebuffer has depth and no colour attachment, so both colour buffers are set to none;
    // some GL versions would otherwise call it incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool ok = *depth && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (ok) return true;
    printf("morvelant: GL probe lighting has no sun map, the sun lights no wall\n");
    // Both names go back to 0, because a nonzero framebuffer is what depth_target_due takes as
    // "already made".
    if (*fbo) gl_delete_framebuffers(1, fbo);
    if (*depth) gl_delete_textures(1, depth);
    *fbo = *depth = 0;
    return false;
}

// The level's faces into a depth target's tile with the map's rows (cleared first).
void draw_faces(GLuint program, GLuint fbo, int tile_x, int size, const float rows[12], GLuint level_faces,
                int face_count, GLuint vram, bool clear) {
    // Depth mask and depth function are not part of the frame's saved state in ddgi_render, so
    // they are put back here.
    GLboolean depth_mask = GL_TRUE;
    GLint depth_func = GL_LESS;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
    glGetIntegerv(GL_DEPTH_FUNC, &depth_func);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(tile_x, 0, size, size);
    // glClear ignores the viewport but obeys the scissor. This box is what keeps clearing one sky
    // tile from wiping its neighbours.
    glScissor(tile_x, 0, size, size);
    gl_cap_set(GL_SCISSOR_TEST, 1);
    gl_cap_set(GL_BLEND, 0);
    // Faces count from both sides, whichever way they wind.
    gl_cap_set(GL_CULL_FACE, 0);
    gl_cap_set(GL_STENCIL_TEST, 0);
    gl_cap_set(GL_DEPTH_TEST, 1);
    // Set before the clear, which writes no depth while the mask is off.
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glClearDepth(1.0);
    if (clear) glClear(GL_DEPTH_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glUseProgram(program);
    ddgi_sampler(program, "u_level_tris", 0, level_faces);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, vram);
    glUniform1i(glGetUniformLocation(program, "u_vram"), 1);
    const char* names[3] = {"u_row0", "u_row1", "u_row2"};
    for (int i = 0; i < 3; ++i) glUniform4fv(glGetUniformLocation(program, names[i]), 1, rows + 4 * i);
    glBindVertexArray(gl.vao_empty);
    // The empty vertex array supplies no attributes, so the corners come from the level's face
    // texture, three vertices a face.
    glDrawArrays(GL_TRIANGLES, 0, 3 * face_count);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(depth_mask);
    glDepthFunc((GLenum)depth_func);
    gl_cap_set(GL_DEPTH_TEST, 0);
    gl_cap_set(GL_SCISSOR_TEST, 0);
    ddgi_end_pass();
}

// Built once for sun and sky alike. A failed build is remembered, so it is not tried again each
// frame; releasing clears that mark.
bool map_program(DdgiSunMap& m) {
    if (m.program) return true;
    if (m.failed) return false;
    const std::string fragment = std::string(gl_shader_ddgi_common_glsl) + gl_shader_ddgi_map_frag;
    m.program = gl_build_program_vs_fs(gl_shader_ddgi_map_vert, fragment.c_str());
    m.failed = !m.program;
    return m.program != 0;
}

int max_texture_override = 0;
// Shared by the sun and sky targets: when one fails, creating the other waits too.
uint64_t retry_at = 0;  // after a depth target failed: not before then

bool depth_target_due(GLuint* depth, GLuint* fbo, int w, int h) {
    if (*fbo) return true;
    if (platform_monotonic_ns() < retry_at) return false;
    if (depth_target(depth, fbo, w, h)) return true;
    // One second in nanoseconds, which also limits how often the failure message prints.
    retry_at = platform_monotonic_ns() + 1000000000ull;
    return false;
}

}  // namespace

// Light, shade and spread are filled in even when the sun stays off; direction, strength and
// colour keep their defaults then. Callers go by t.on.
DdgiSunTerms ddgi_sun_terms(const DdgiMissionLight& m, float light_setting, float shade_setting, bool shadows_and_sun,
                            const ddgi_fit* fit, bool fit_sun, bool level_current) {
    DdgiSunTerms t;
    const bool mission = m.strength > 0.0f;
    t.light = mission ? light_setting * m.strength : light_setting;
    t.shade = mission ? shade_setting * m.shade : shade_setting;
    t.spread = mission ? m.spread : 1.0f;
    const bool exists = (fit && fit_sun) || mission;
    // A sun from the fit does not wait for the level here, while one from the mission does.
    if (!shadows_and_sun || !exists || !(!mission || level_current)) return t;
    double el, az;
    if (mission || m.direction_always) {
        el = m.elevation * kDegree;
        az = m.azimuth * kDegree;
    } else {
        // Up is negative y, hence the sign. The clamp keeps rounding just past 1 from making asin
        // return NaN. A fitted (0.6, -0.8, 0) gives about 53 degrees of elevation and 90 of
        // azimuth, and comes out below as the same vector.
        el = asin(std::clamp(-double(fit->sun_direction[1]), -1.0, 1.0));
        az = atan2(double(fit->sun_direction[0]), double(fit->sun_direction[2]));
    }
    // Keeps the elevation between 1 and 89 degrees. A fitted sun straight overhead, (0, -1, 0),
    // becomes about (0, -0.9998, 0.0175).
    el = std::clamp(el, 0.017453292, 1.553343);
    t.direction[0] = float(sin(az) * cos(el));
    t.direction[1] = float(-sin(el));
    t.direction[2] = float(cos(az) * cos(el));
    t.on = true;
    if (!mission) {
        t.strength = fit ? fit->sun_strength : 0.0f;
    } else {
        t.strength = 1.0f;
        for (int i = 0; i < 3; ++i) t.colour[i] = m.sky_colour[i];
        // t.light already holds the mission's strength. With a setting of 0.45, strength 2 and sky
        // strength 0.5 the result is 0.9 * 0.5 = 0.45.
        t.colour[3] = m.sky_strength * t.light;
    }
    return t;
}

// Full weight up to a distance of 3072, none from 4096 on, and a smooth step in the squared
// distance between: 16777216 is 4096 squared, and 7340032 is that less 3072 squared. At 3600 s is
// about 0.52 and the weight about 0.53.
float ddgi_detail_weight(float d) {
    const double s = std::min((16777216.0 - double(d) * d) / 7340032.0, 1.0);
    if (s <= 0.0) return 0.0f;
    return float(s * s * (3.0 - 2.0 * s));
}

// The path is a list of x, z pairs, and the shortest distance to its segments wins. With (0,0) and
// (10,0), the point (4,3) gives f = 0.4 and a distance of 3. An empty path returns 1e30.
float ddgi_path_distance(const float* path, int points, float x, float z) {
    double best = 1e30;
    for (int i = 0; i < points; ++i) {
        const double ax = path[2 * i], az = path[2 * i + 1];
        // The last point is paired with itself, so a single point works as well. Its zero length,
        // like that of repeated points, takes f = 0 instead of dividing.
        const double bx = i + 1 < points ? path[2 * i + 2] : ax, bz = i + 1 < points ? path[2 * i + 3] : az;
        const double dx = bx - ax, dz = bz - az, len2 = dx * dx + dz * dz;
        const double f = len2 > 0 ? std::clamp(((x - ax) * dx + (z - az) * dz) / len2, 0.0, 1.0) : 0.0;
        best = std::min(best, hypot(x - (ax + f * dx), z - (az + f * dz)));
    }
    return float(best);
}

// Makes three rows that take a world point to 0..1 across, down and in depth, with the whole box
// inside. The direction points toward the sun and must not be zero.
void ddgi_map_rows(const float direction[3], const float lo[3], const float hi[3], float rows[12]) {
    double d[3] = {direction[0], direction[1], direction[2]};
    normalise(d);
    // The helper axis turns from up to z when the direction is nearly vertical.
    const double helper[3] = {0.0, fabs(d[1]) >= 0.99 ? 0.0 : 1.0, fabs(d[1]) >= 0.99 ? 1.0 : 0.0};
    double u[3], v[3];
    cross3(helper, d, u);
    // The helper is not at right angles to d, so u needs scaling to length 1. v is the product of
    // two perpendicular unit vectors and already has it.
    normalise(u);
    cross3(d, u, v);
    // Depth grows away from the sun, so that the nearest face to it is kept.
    const double away[3] = {-d[0], -d[1], -d[2]};
    const double* axes[3] = {u, v, away};
    for (int a = 0; a < 3; ++a) {
        double mn = 1e30, mx = -1e30;
        // The bits of c choose low or high on each axis, which visits all eight corners of the
        // box.
        for (int c = 0; c < 8; ++c) {
            const double p[3] = {(c & 1) ? hi[0] : lo[0], (c & 2) ? hi[1] : lo[1], (c & 4) ? hi[2] : lo[2]};
            const double k = dot3(axes[a], p);
            mn = std::min(mn, k);
            mx = std::max(mx, k);
        }
        // A box reaching from 0 to 1000 along an axis gets a margin of 74 and a span of 1148, so
        // its ends land at about 0.064 and 0.936. The fixed 64 keeps the span above zero for a
        // flat box.
        const double margin = 0.01 * (mx - mn) + 64.0, from = mn - margin, span = mx + margin - from;
        for (int i = 0; i < 3; ++i) rows[4 * a + i] = float(axes[a][i] / span);
        rows[4 * a + 3] = float(-from / span);
    }
}

// True means the map can be used this frame, whether drawn now or earlier. It binds framebuffers
// and changes draw state when it draws, so it belongs inside the caller's save and restore.
bool ddgi_sun_map_update(const DdgiSunTerms& sun, GLuint level_faces, int face_count, uint64_t generation,
                         const float lo[3], const float hi[3], GLuint vram) {
    DdgiSunMap& m = ddgi_sun_map;
    if (!sun.on || m.failed || !level_faces || face_count <= 0) return false;
    // The direction is compared exactly, so the slightest change redraws. The box is not compared:
    // new bounds must come with a new generation.
    if (m.valid && m.generation == generation && std::equal(m.direction, m.direction + 3, sun.direction)) return true;
    if (!map_program(m) || !depth_target_due(&m.depth, &m.fbo, kSunMap, kSunMap)) return false;
    ddgi_map_rows(sun.direction, lo, hi, m.rows);
    draw_faces(m.program, m.fbo, 0, kSunMap, m.rows, level_faces, face_count, vram, true);
    // Marked valid after the draw, together with the key it was drawn for.
    m.valid = true;
    m.generation = generation;
    std::copy(sun.direction, sun.direction + 3, m.direction);
    if (getenv("PSX_DDGI"))
        fprintf(stderr, "ddgi %s map %d: %d faces toward %.2f %.2f %.2f\n", "sun", 0, face_count, sun.direction[0],
                sun.direction[1], sun.direction[2]);
    return true;
}

// The sky directions are fixed, so the level's generation alone decides on a redraw, and a moving
// sun costs nothing here.
bool ddgi_sky_maps_update(GLuint level_faces, int face_count, uint64_t generation, const float lo[3],
                          const float hi[3], GLuint vram) {
    DdgiSunMap& m = ddgi_sun_map;
    if (!level_faces || face_count <= 0) return false;
    if (m.sky_valid && m.sky_generation == generation) return true;
    GLint largest = max_texture_override;
    if (largest <= 0) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // The maps lie side by side in one wide texture. If the limit is narrower than that, there are
    // no sky maps at all rather than smaller ones.
    m.sky_impossible = largest < DDGI_SKY_ATLAS_W;
    if (m.sky_impossible || !map_program(m)) return false;
    if (!depth_target_due(&m.sky_depth, &m.sky_fbo, DDGI_SKY_ATLAS_W, DDGI_SKY_TILE)) return false;
    // Directions toward the sky: straight up, then four leaning 45 degrees to the sides.
    static const float kSky[DDGI_SKY_MAPS][3] = {
        {0, -1, 0}, {0.707107f, -0.707107f, 0}, {-0.707107f, -0.707107f, 0}, {0, -0.707107f, 0.707107f},
        {0, -0.707107f, -0.707107f}};
    for (int k = 0; k < DDGI_SKY_MAPS; ++k) {
        // Twelve floats a map, so map 3 starts at 36 and the five fill all 60.
        float* rows = m.sky_rows + 12 * k;
        ddgi_map_rows(kSky[k], lo, hi, rows);
        draw_faces(m.program, m.sky_fbo, k * DDGI_SKY_TILE, DDGI_SKY_TILE, rows, level_faces, face_count, vram, true);
        if (getenv("PSX_DDGI"))
            fprintf(stderr, "ddgi %s map %d: %d faces toward %.2f %.2f %.2f\n", "sky", k + 1, face_count, kSky[k][0],
                    kSky[k][1], kSky[k][2]);
    }
    m.sky_valid = true;
    m.sky_generation = generation;
    return true;
}

// Needs the owning context. Emptying the record also forgets failures and keys, and with retry_at
// at 0 the next update may build and draw at once.
void ddgi_sun_release(void) {
    DdgiSunMap& m = ddgi_sun_map;
    if (m.program) gl_delete_program(m.program);
    for (GLuint* f : {&m.fbo, &m.sky_fbo})
        if (*f) gl_delete_framebuffers(1, f);
    for (GLuint* t : {&m.depth, &m.sky_depth})
        if (*t) gl_delete_textures(1, t);
    m = DdgiSunMap{};
    retry_at = 0;
}

// Replaces the size GL reports; 0 or less goes back to asking GL. A sky atlas that is already
// valid is not checked again.
void ddgi_sun_set_max_texture(int size) { max_texture_override = size; }
