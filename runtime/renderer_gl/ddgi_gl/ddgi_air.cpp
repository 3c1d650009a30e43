// The air volume of a frame: four light and four shot volumes used in turn, the newest
// mixing into the one before at the same world point unless a mission came between.
#include "renderer_gl/ddgi_gl/ddgi_air.h"

#include <math.h>
#include <stdlib.h>

#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/ddgi_gl/ddgi_gl_common.h"
#include "renderer_gl/ddgi_gl/ddgi_gl_shaders.h"

// Draws one light and one shot texture per frame into a ring of four, feeding the last light
// texture back in as history. ddgi_air_params settles the settings first, and ddgi_air_volume then
// creates the GL objects on first need, places the box around the camera and draws. All state sits
// in this one object; its `current` is both the result of the frame and the history of the next.
DdgiAir ddgi_air;

namespace {

// A volume is kept as a flat 2D texture: 64 * 16 = 1024 texels wide and 64 high.
constexpr int kTexW = DDGI_AIR_W * DDGI_AIR_H, kTexH = DDGI_AIR_D;

// The variables as the run gave them, read at the first volume.
struct AirEnvironment {
    // The has_ flags tell a variable that is unset from one set to 0.
    bool read = false;
    bool has_density = false, has_air = false, has_open = false, ends = false;
    float density = 0, air = 1, sun = 2.0f, lamps = 0.5f, shots = 1.0f, view = 0;
    int open = 0;
} env;

// An unset variable leaves *out at its default, while text that is not a number reads as 0.
void read_float(const char* name, float* out, bool* present = nullptr) {
    const char* v = getenv(name);
    if (present) *present = v != nullptr;
    if (v) *out = (float)atof(v);
}

GLuint volume_texture() {
    const GLuint t = gl_create_texture(GL_RGBA16F, kTexW, kTexH, GL_RGBA, GL_FLOAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return t;
}

bool make(DdgiAir& a) {
    if (a.program) return true;
    if (a.failed) return false;
    a.program = ddgi_program(gl_shader_ddgi_air_frag);
    bool ok = a.program != 0;
    for (int i = 0; i < DDGI_AIR_VOLUMES && ok; ++i) {
        a.light[i] = volume_texture();
        a.shots[i] = volume_texture();
        ok = a.light[i] && a.shots[i];
    }
    if (ok) {
        // One framebuffer serves all the volumes. Checking it with the first pair is enough, as
        // every texture has the same size and format.
        glGenFramebuffers(1, &a.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, a.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, a.light[0], 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, a.shots[0], 0);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    if (ok) return true;
    // The release resets the whole struct, failed included, so the flag can only be set after it.
    ddgi_air_release();
    ddgi_air.failed = true;  // off for good
    return false;
}

}  // namespace

DdgiAirParams ddgi_air_params(bool air_on) {
    if (!env.read) {
        env.read = true;
        read_float("PSX_DDGI_AIR_DENSITY", &env.density, &env.has_density);
        read_float("PSX_DDGI_AIR_SUN", &env.sun);
        read_float("PSX_DDGI_AIR_LAMPS", &env.lamps);
        read_float("PSX_DDGI_AIR_SHOTS", &env.shots);
        read_float("PSX_DDGI_AIR_VIEW", &env.view);
        read_float("PSX_DDGI_AIR", &env.air, &env.has_air);
        env.ends = getenv("PSX_DDGI_AIR_ENDS") != nullptr;
        if (const char* v = getenv("PSX_DDGI_AIR_OPEN")) {
            env.has_open = true;
            env.open = atoi(v);
        }
    }
    DdgiAirParams p;
    p.density = env.has_density ? env.density : 2 * 0.01f;
    // PSX_DDGI_AIR outranks the switch: at 0.5 the default density 0.02 becomes 0.01 even with
    // air_on false. Without the variable, the switch alone decides whether the density is 0.
    if (env.has_air)
        p.density *= env.air;
    else if (!air_on)
        p.density = 0;
    p.sun = env.sun;
    p.lamps = env.lamps;
    p.shots = env.shots;
    p.view = env.view > 0.5f;
    p.open = env.has_open && env.open != 0;
    p.ends = env.ends;
    return p;
}

// Mirrors the digits of n behind the point: n = 3 in base 2 sums 0.5 + 0.25 = 0.75 and returns
// 0.25. The base must be at least 2, or the loop cannot shrink i.
float ddgi_air_jitter(uint32_t n, uint32_t base) {
    if (n == 0) return 0.0f;
    double f = 1.0, r = 0.0;
    for (uint32_t i = n; i > 0; i /= base) {
        f /= base;
        r += f * (i % base);
    }
    return float(r - 0.5);
}

bool ddgi_air_volume(const DdgiAirInput* in, const DdgiAirParams& params) {
    DdgiAir& a = ddgi_air;
    const ddgi_light_state& s = *in->state;
    const int previous = a.current;
    // Cleared before the early returns, so a frame without a volume also leaves the next one
    // without history.
    a.current = -1;
    float lamps[DDGI_STATE_LAMPS * 12];
    const int count = ddgi_pack_lamps(&s, in->shadows_on, in->lamps_on, lamps);
    // make comes last, so nothing is created on the GPU while the air is off or has no lamps.
    if (a.failed || params.density <= 0.0f || count == 0 || !make(a)) return false;
    const uint32_t n = a.frames++;
    // The count moves on only for frames that get this far, so `previous` is always the
    // neighbouring volume in the ring and is never the texture being drawn into.
    const int v = (int)(n % DDGI_AIR_VOLUMES);
    const bool history = previous >= 0 && a.mission[previous] == in->mission;
    // The old corner must be saved before it is overwritten below; w 0 marks a history that may
    // not be used.
    for (int k = 0; k < 3; ++k) a.was_box[k] = a.corner[k];
    a.was_box[3] = history ? kDdgiAirCell : 0.0f;
    const float half[3] = {DDGI_AIR_W / 2, DDGI_AIR_H / 2, DDGI_AIR_D / 2};
    // Snapped to whole cells so that cells keep their world positions as the camera moves: camera
    // x 1000 lies in cell 3, and (3 - 32) * 256 puts the corner at -7424.
    for (int k = 0; k < 3; ++k) a.corner[k] = (floorf(s.camera[k] / kDdgiAirCell) - half[k]) * kDdgiAirCell;
    const GLuint p = a.program;
    glUseProgram(p);
    glBindFramebuffer(GL_FRAMEBUFFER, a.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, a.light[v], 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, a.shots[v], 0);
    const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, buffers);
    ddgi_sampler(p, "u_nodes", 0, in->frame_nodes);
    ddgi_sampler(p, "u_tris", 1, in->frame_faces);
    ddgi_sampler(p, "u_vram", 2, in->vram);
    ddgi_sampler(p, "u_was", 3, previous >= 0 ? a.light[previous] : 0);
    ddgi_sampler(p, "u_level_nodes", 6, in->level_nodes);
    ddgi_sampler(p, "u_level_tris", 7, in->level_faces);
    ddgi_uniform4(p, "u_level", in->level_nodes && in->level_faces ? 1.0f : 0.0f, 0, 0, 0);
    ddgi_uniform4(p, "u_layer", 0.0f, ddgi_air_jitter(n, 2), ddgi_air_jitter(n, 3), ddgi_air_jitter(n, 5));
    ddgi_uniform4(p, "u_box2", float(n % 65536), float(count), params.lamps, params.shots * in->lamp_strength);
    ddgi_uniform4(p, "u_box", a.corner[0], a.corner[1], a.corner[2], kDdgiAirCell);
    glUniform4fv(glGetUniformLocation(p, "u_was_box"), 1, a.was_box);
    // Each lamp is 12 floats, thus three vec4 values.
    glUniform4fv(glGetUniformLocation(p, "u_lamp"), 3 * count, lamps);
    ddgi_plain_draw_state();
    gl_draw_fullscreen_into(a.fbo, kTexW, kTexH);
    // Draw buffers are state of the bound framebuffer, so this has to run before ddgi_end_pass
    // unbinds it.
    glDrawBuffers(1, buffers);
    ddgi_end_pass();
    a.mission[v] = in->mission;
    a.current = v;
    return true;
}

// Also clears a half-made set when make fails. Counter, missions and `current` start over, so the
// next volume has no history.
void ddgi_air_release(void) {
    DdgiAir& a = ddgi_air;
    if (a.program) gl_delete_program(a.program);
    if (a.fbo) gl_delete_framebuffers(1, &a.fbo);
    gl_delete_textures(DDGI_AIR_VOLUMES, a.light);
    gl_delete_textures(DDGI_AIR_VOLUMES, a.shots);
    a = DdgiAir{};
}

void ddgi_air_reset(void) { env = AirEnvironment{}; }
