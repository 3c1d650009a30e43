// The grid's update: which cells are fresh, the update's rotation, then the trace, state
// and blend passes into their targets. The grid scrolls without moving data: a world
// cell lives in the slot of its cell numbers modulo the grid's size.
#include "renderer_gl/ddgi_gl/ddgi_grid.h"

#include <math.h>

#include <algorithm>

#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/ddgi_gl/ddgi_gl_common.h"
#include "renderer_gl/ddgi_gl/ddgi_gl_shaders.h"

// Keeps a camera-centred grid of light probes up to date on the GPU, tracing every other probe in
// each update. ddgi_probe_update works out which world cell each slot now stands for, then draws
// three stages in order: rays into rays_tex, probe state from those rays, and irradiance and
// distance from the same rays. Results accumulate in their targets through blending, so history
// lives in the textures and a reset has to clear them. ddgi_grid holds the GL names as well as the
// counters, and ddgi_grid_create must have succeeded before uploads or updates do anything.
DdgiGrid ddgi_grid;

namespace {

// One tile per probe, 400 (DDGI_NX * DDGI_NZ) across and 8 down, each two texels wider and higher
// than its data: 4000 x 80 for irradiance, 7200 x 144 for distance.
constexpr int kIrrW = 400 * (DDGI_IRR + 2), kIrrH = DDGI_NY * (DDGI_IRR + 2);
constexpr int kDistW = 400 * (DDGI_DIST + 2), kDistH = DDGI_NY * (DDGI_DIST + 2);
// One row for each probe of the traced half, 1600 in all, with a column per ray.
constexpr int kRayRows = DDGI_PROBES / 2;

// Relies on gl_create_texture leaving the new texture bound, since the filters are set on the
// current binding.
GLuint filtered(GLenum internal, int w, int h, GLenum format) {
    const GLuint t = gl_create_texture(internal, w, h, format, GL_FLOAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return t;
}

// The C++ remainder takes the sign of `a`; this one stays in 0..n-1. For a = -3 and n = 20 it
// gives 17.
int positive_mod(int a, int n) { return ((a % n) + n) % n; }

void clear(GLuint fbo, int w, int h, float v) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, w, h);
    glClearColor(v, v, v, v);
    glClear(GL_COLOR_BUFFER_BIT);
}

void rotation_uniforms(GLuint program, const float c[9]) {
    ddgi_uniform3v(program, "u_rot0", c);
    ddgi_uniform3v(program, "u_rot1", c + 3);
    ddgi_uniform3v(program, "u_rot2", c + 6);
}

}  // namespace

// Walks a spiral down the unit sphere with equal steps in z, which gives the rays equal shares of
// its area. z runs from 0.992 at i = 0 to -0.992 at i = 127, so the 128 here has to equal
// DDGI_RAYS.
void ddgi_ray_direction(int i, float out[3]) {
    const double phi = 2.399963229728653 * i, z = 1.0 - (2.0 * i + 1.0) / 128.0;
    const double r = sqrt(std::max(0.0, 1.0 - z * z));
    out[0] = float(r * cos(phi));
    out[1] = float(r * sin(phi));
    out[2] = float(z);
}

// Turns the update number into three fractions in [0, 1) by 32-bit multiplication that wraps on
// purpose, keeping the top 24 bits. They form a unit quaternion (e, a, f, g), whose squares sum to
// (1 - b) + b = 1, and the matrix follows from it. The same n gives the same rotation, so the
// trace and blend passes can share one result.
void ddgi_update_rotation(uint32_t n, float c[9]) {
    const double b = double((n * 93762557u + 1107666780u) >> 8) / 16777216.0;
    const double a1 = double((795024139u - n * 401411623u) >> 8) / 16777216.0 * 6.2831855;
    const double a2 = double((n * 4085497349u - 984566546u) >> 8) / 16777216.0 * 6.2831855;
    const double e = sqrt(1 - b) * sin(a1), a = sqrt(1 - b) * cos(a1), f = sqrt(b) * sin(a2), g = sqrt(b) * cos(a2);
    const double m[9] = {1 - 2 * (a * a + f * f), 2 * (a * e - g * f),     2 * (g * a + f * e),
                         2 * (a * e + g * f),     1 - 2 * (e * e + f * f), 2 * (f * a - g * e),
                         2 * (f * e - g * a),     2 * (g * e + f * a),     1 - 2 * (e * e + a * a)};
    for (int i = 0; i < 9; ++i) c[i] = float(m[i]);
}

// floorf, not a plain cast, keeps cells equally wide below zero: x = -100 is cell -1, so the
// corner is -1 - 10 = -11. Casting would merge the cells on both sides of zero.
void ddgi_grid_corner(const float camera[3], int out[3]) {
    const int half[3] = {DDGI_NX / 2, DDGI_NY / 2, DDGI_NZ / 2};
    for (int a = 0; a < 3; ++a) out[a] = int(floorf(camera[a] / kDdgiSpacing)) - half[a];
}

// Calling it again once made costs nothing. Any failure releases what was already made, so there
// is no half-made grid, and success asks for a reset because the new targets have no defined
// contents.
bool ddgi_grid_create(void) {
    DdgiGrid& g = ddgi_grid;
    if (g.made) return true;
    g.trace = ddgi_program(gl_shader_ddgi_trace_frag);
    g.blend = ddgi_program(gl_shader_ddgi_probe_blend_frag);
    g.state_program = ddgi_program(gl_shader_ddgi_probe_state_frag);
    bool ok = g.trace && g.blend && g.state_program;
    for (int b = 0; b < 2 && ok; ++b) {
        g.frame_nodes[b] = gl_create_texture(GL_RGBA32F, DDGI_TEXELS_WIDE, DDGI_FRAME_ROWS, GL_RGBA, GL_FLOAT);
        g.frame_faces[b] = gl_create_texture(GL_RGBA32F, DDGI_TEXELS_WIDE, DDGI_FRAME_ROWS, GL_RGBA, GL_FLOAT);
        ok = g.frame_nodes[b] && g.frame_faces[b];
    }
    if (ok) {
        g.fresh_tex = gl_create_texture(GL_R8, 64, 64, GL_RED, GL_UNSIGNED_BYTE);
        g.rays_tex = gl_create_texture(GL_RGBA32F, DDGI_RAYS, kRayRows, GL_RGBA, GL_FLOAT);
        g.irradiance_tex = filtered(GL_RGBA16F, kIrrW, kIrrH, GL_RGBA);
        g.distance_tex = filtered(GL_RG32F, kDistW, kDistH, GL_RG);
        g.state_tex = gl_create_texture(GL_RGBA16F, 64, 64, GL_RGBA, GL_FLOAT);
        ok = g.fresh_tex && ddgi_framebuffer(&g.rays_fbo, g.rays_tex) &&
             ddgi_framebuffer(&g.irradiance_fbo, g.irradiance_tex) &&
             ddgi_framebuffer(&g.distance_fbo, g.distance_tex) && ddgi_framebuffer(&g.state_fbo, g.state_tex);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    ok = ok && gl_check_error_context_lost();
    if (!ok) {
        ddgi_grid_release();
        return false;
    }
    g.made = true;
    g.reset = true;
    return true;
}

void ddgi_grid_release(void) {
    DdgiGrid& g = ddgi_grid;
    for (GLuint p : {g.trace, g.blend, g.state_program})
        if (p) gl_delete_program(p);
    GLuint textures[] = {g.frame_nodes[0], g.frame_nodes[1], g.frame_faces[0], g.frame_faces[1], g.fresh_tex,
                         g.rays_tex,       g.irradiance_tex, g.distance_tex,   g.state_tex};
    for (GLuint t : textures)
        if (t) gl_delete_textures(1, &t);
    GLuint framebuffers[] = {g.rays_fbo, g.irradiance_fbo, g.distance_fbo, g.state_fbo};
    for (GLuint f : framebuffers)
        if (f) gl_delete_framebuffers(1, &f);
    // Back to the defaults, which also means not made, idle and with a reset pending.
    g = DdgiGrid{};
}

// Only sets a flag; the clearing waits for the next update, where the targets are drawn to anyway.
void ddgi_grid_request_reset(void) { ddgi_grid.reset = true; }

bool ddgi_grid_live(void) { return ddgi_grid.live && ddgi_grid.idle >= 0.0; }

void ddgi_frame_bvh_upload(const ddgi_frame_build* build, int b) {
    const DdgiGrid& g = ddgi_grid;
    if (!g.made) return;
    glBindTexture(GL_TEXTURE_2D, g.frame_faces[b]);
    if (build->face_rows > 0)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, DDGI_TEXELS_WIDE, build->face_rows, GL_RGBA, GL_FLOAT,
                        build->face_texels);
    glBindTexture(GL_TEXTURE_2D, g.frame_nodes[b]);
    // An empty frame still gets its root: a leaf of no faces.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, DDGI_TEXELS_WIDE, std::max(build->node_rows, 1), GL_RGBA, GL_FLOAT,
                    build->node_texels);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Does nothing before the grid is made. A pending reset is carried out even when no lamp is lit,
// and the idle check may then end the update before any tracing.
void ddgi_probe_update(const DdgiGridInput* in, double now) {
    DdgiGrid& g = ddgi_grid;
    if (!g.made) return;
    if (g.reset) {
        clear(g.irradiance_fbo, kIrrW, kIrrH, 0.0f);
        clear(g.distance_fbo, kDistW, kDistH, 0.0f);
        clear(g.state_fbo, 64, 64, 1.0f);
        // Restarting the count restarts the rotation sequence and holds back `live`, and clearing
        // `valid` marks all probes fresh below.
        g.counter = 0;
        g.valid = g.live = g.reset = false;
        g.idle = -1.0;
    }
    // The first update counts as 1/30 s. Later steps are clamped, so a two-second pause counts as
    // 0.25 s and a clock that runs backwards as 1/240 s.
    const double dt = std::clamp(g.last_time < 0.0 ? 1.0 / 30.0 : now - g.last_time, 1.0 / 240.0, 0.25);
    g.last_time = now;
    const ddgi_light_state& s = *in->state;
    float lamps[DDGI_STATE_LAMPS * 12];
    const int lamp_count = in->lamps_on ? ddgi_pack_lamps(&s, false, true, lamps) : 0;
    // After the last lamp goes out, updates continue for 1.2 s, so that the stored light can fade,
    // then stop. Once idle is -1, only an update with a lamp starts them again.
    if (lamp_count == 0) {
        if (g.idle >= 0.0) g.idle += dt;
        if (g.idle > 1.2) g.idle = -1.0;
        if (g.idle < 0.0) return;
    } else {
        g.idle = 0.0;
    }
    ddgi_grid_corner(s.camera, g.corner);
    uint8_t map[64 * 64] = {};
    for (int i = 0; i < DDGI_PROBES; ++i) {
        // Probe i is x + 20 * z + 400 * y: i = 425 is x 5, y 1, z 1.
        const int slot[3] = {i % 20, i / 400, (i / 20) % 20}, size[3] = {DDGI_NX, DDGI_NY, DDGI_NZ};
        int cell[3];
        // The one cell within the grid's span that falls in this slot. With the corner at -3 and
        // 20 cells, slot 18 holds cell -2; moving the corner to -2 changes only slot 17, from cell
        // -3 to 17.
        for (int a = 0; a < 3; ++a) cell[a] = g.corner[a] + positive_mod(slot[a] - g.corner[a], size[a]);
        // Set here but not cleared, so a probe whose half is not traced now stays fresh until its
        // turn.
        if (!g.valid || !std::equal(cell, cell + 3, g.cell[i])) g.fresh[i] = 1;
        std::copy(cell, cell + 3, g.cell[i]);
        map[i] = g.fresh[i] ? 255 : 0;
    }
    glBindTexture(GL_TEXTURE_2D, g.fresh_tex);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 64, 64, GL_RED, GL_UNSIGNED_BYTE, map);
    // Even counts trace the odd probes and odd counts the even ones, so two updates cover the
    // grid.
    const int half = 1 - int(g.counter % 2);
    g.traced_half = half;
    // Must come after the map's upload: the blend pass still has to see these probes as fresh in
    // this update.
    for (int i = half; i < DDGI_PROBES; i += 2) g.fresh[i] = 0;
    g.valid = true;
    float rot[9];
    ddgi_update_rotation(g.counter, rot);
    ++g.counter;
    // The share of old light that stays, with a time constant of 0.15 s. The factor 2 is there
    // because a probe is traced every second update: at dt = 1/30 this is exp(-0.444), about 0.64.
    const float kept = float(exp(-2.0 * dt / 0.15));

    ddgi_plain_draw_state();
    glUseProgram(g.trace);
    ddgi_sampler(g.trace, "u_nodes", 0, g.frame_nodes[s.bvh_buffer & 1]);
    ddgi_sampler(g.trace, "u_tris", 1, g.frame_faces[s.bvh_buffer & 1]);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, in->vram);
    glUniform1i(glGetUniformLocation(g.trace, "u_vram"), 2);
    const bool level = in->level_nodes && in->level_faces;
    ddgi_sampler(g.trace, "u_level_nodes", 6, in->level_nodes);
    ddgi_sampler(g.trace, "u_level_tris", 7, in->level_faces);
    ddgi_uniform4(g.trace, "u_level", level ? 1.0f : 0.0f, 0, 0, 0);
    ddgi_uniform4(g.trace, "u_origin", float(g.corner[0]), float(g.corner[1]), float(g.corner[2]), kDdgiSpacing);
    rotation_uniforms(g.trace, rot);
    ddgi_uniform4(g.trace, "u_camera", s.camera[0], s.camera[1], s.camera[2], -1.0f);
    ddgi_uniform4(g.trace, "u_sky", 0, 0, 0, kDdgiReach);
    ddgi_uniform4(g.trace, "u_view", 0, 0, 0, float(half));
    if (lamp_count) glUniform4fv(glGetUniformLocation(g.trace, "u_lamp"), lamp_count * 3, lamps);
    ddgi_uniform4(g.trace, "u_lamps", float(lamp_count), in->lamp_strength, 0, 0);
    gl_draw_fullscreen_into(g.rays_fbo, DDGI_RAYS, kRayRows);

    // From here the shader's alpha is the weight of the new value against the stored one, while
    // stored alpha is simply replaced. The trace above had to run unblended, as rays are not
    // accumulated.
    gl_cap_set(GL_BLEND, 1);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
    glUseProgram(g.state_program);
    ddgi_sampler(g.state_program, "u_rays", 0, g.rays_tex);
    ddgi_uniform4(g.state_program, "u_half", float(half), 0, 0, 0);
    gl_draw_fullscreen_into(g.state_fbo, 64, 64);

    glUseProgram(g.blend);
    ddgi_sampler(g.blend, "u_rays", 0, g.rays_tex);
    ddgi_sampler(g.blend, "u_fresh", 1, g.fresh_tex);
    rotation_uniforms(g.blend, rot);
    ddgi_uniform4(g.blend, "u_half", float(half), 0, 0, 0);
    ddgi_uniform4(g.blend, "u_mode", float(DDGI_IRR), 0.0f, kept, kDdgiReach);
    gl_draw_fullscreen_into(g.irradiance_fbo, kIrrW, kIrrH);
    // The same program again for the second atlas; u_mode switches the tile size and which
    // quantity it gathers.
    ddgi_uniform4(g.blend, "u_mode", float(DDGI_DIST), 1.0f, kept, kDdgiReach);
    gl_draw_fullscreen_into(g.distance_fbo, kDistW, kDistH);
    gl_cap_set(GL_BLEND, 0);
    ddgi_end_pass();
    // True from the third update after a reset, when both halves have been traced once.
    g.live = g.counter > 2;
}
