// Probe lighting's GL plumbing: programs, framebuffers, uniforms and packed lamps.
#include "renderer_gl/ddgi_gl/ddgi_gl_common.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_shaders.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/ddgi_gl/ddgi_gl_shaders.h"

namespace {
// Supplies the steps that probe lighting passes share: build a program, bind its inputs, set a
// plain state, draw one triangle over the target and unbind. The helpers act on the current GL
// context, so their order matters. This flag makes every later ddgi_program call return 0 until it
// is cleared.
bool program_fault = false;
}

void gl_draw_fullscreen_into(GLuint framebuffer, int w, int h) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, w, h);
    // No vertex data is bound: the three vertices come from the vertex shader alone, but a core
    // profile still needs a vertex array object for the draw.
    glBindVertexArray(gl.vao_empty);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void ddgi_plain_draw_state(void) {
    gl_cap_set(GL_BLEND, 0);
    gl_cap_set(GL_SCISSOR_TEST, 0);
    gl_cap_set(GL_DEPTH_TEST, 0);
    gl_cap_set(GL_STENCIL_TEST, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The back end's dual-source function makes a draw into more than one buffer fail,
    // blending off or not.
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
}

// Must be read before ddgi_plain_draw_state, which overwrites the function, if ddgi_set_blend_func
// is to restore it.
DdgiBlendFunc ddgi_blend_func(void) {
    DdgiBlendFunc f{};
    glGetIntegerv(GL_BLEND_SRC_RGB, &f.src_rgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &f.dst_rgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &f.src_a);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &f.dst_a);
    return f;
}

void ddgi_set_blend_func(const DdgiBlendFunc& f) {
    glBlendFuncSeparate((GLenum)f.src_rgb, (GLenum)f.dst_rgb, (GLenum)f.src_a, (GLenum)f.dst_a);
}

// Leaves the viewport, the colour mask and the textures on their units as the pass set them.
void ddgi_end_pass(void) {
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

GLuint ddgi_program(const char* body) {
    if (program_fault) return 0;
    // The common text goes first, so the body can use what it declares.
    const std::string fragment = std::string(gl_shader_ddgi_common_glsl) + body;
    return gl_build_program_vs_fs(gl_shader_fullscreen_vert, fragment.c_str());
}

void ddgi_inject_program_fault(int on) { program_fault = on != 0; }

// A zero texture leaves *framebuffer alone. An incomplete one still leaves the new name there, and
// deleting it is up to the caller.
bool ddgi_framebuffer(GLuint* framebuffer, GLuint texture) {
    if (!texture) return false;
    glGenFramebuffers(1, framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, *framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status == GL_FRAMEBUFFER_COMPLETE) return true;
    printf("morvelant: GL FBO incomplete (0x%X)\n", status);
    return false;
}

// Sets the program in use, so `program` must be current. A name the program lacks gives location
// -1, which GL ignores.
void ddgi_uniform4(GLuint program, const char* name, float x, float y, float z, float w) {
    glUniform4f(glGetUniformLocation(program, name), x, y, z, w);
}

void ddgi_uniform3v(GLuint program, const char* name, const float* v) {
    glUniform3fv(glGetUniformLocation(program, name), 1, v);
}

// Leaves `unit` as the active texture unit until ddgi_end_pass returns to unit 0.
void ddgi_sampler(GLuint program, const char* name, int unit, GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + (GLenum)unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(glGetUniformLocation(program, name), unit);
}

// The query is created on first use and kept by the caller. After a false return nothing is
// running, so ddgi_timer_end must not be called.
bool ddgi_timer_begin(GLuint* query) {
    if (!getenv("PSX_DDGI") || !gl_capabilities()->timer_query) return false;
    if (!*query) glGenQueries(1, query);
    glBeginQuery(GL_TIME_ELAPSED, *query);
    return true;
}

double ddgi_timer_end(GLuint query) {
    glEndQuery(GL_TIME_ELAPSED);
    GLuint64 ns = 0;
    // Waits until the GPU has finished the timed work; the nanoseconds are then returned as
    // milliseconds.
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &ns);
    return (double)ns / 1e6;
}

int ddgi_pack_lamps(const ddgi_light_state* s, bool fitted, bool frame, float out[DDGI_STATE_LAMPS * 12]) {
    int n = 0;
    for (int i = 0; i < s->scene.lamp_count && n < DDGI_STATE_LAMPS; ++i) {
        const ddgi_lamp& l = s->scene.lamps[i];
        const bool is_fitted = l.kind == 0;
        // Kind 0 follows the `fitted` switch and every other kind the `frame` switch; a lamp left
        // out takes no slot.
        if (is_fitted ? !fitted : !frame) continue;
        float* v = out + 12 * n++;
        // The sign carries the kind: a fade of 0.5 is packed as 0.5 for a fitted lamp and -0.5 for
        // a frame lamp.
        const float w = is_fitted ? l.fade : -l.fade;
        const float packed[12] = {l.position[0],  l.position[1],  l.position[2],  l.range,
                                  l.colour[0],    l.colour[1],    l.colour[2],    l.power,
                                  l.direction[0], l.direction[1], l.direction[2], w};
        for (int k = 0; k < 12; ++k) v[k] = packed[k];
    }
    return n;
}
