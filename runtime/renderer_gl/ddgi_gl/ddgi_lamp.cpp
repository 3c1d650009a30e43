// The lamp pass and composite of one context: its programs, its three-attachment target
// sized from the shown rectangle, the caster and mask textures, and the frame's state
// packed into uniforms.
#include "renderer_gl/ddgi_gl/ddgi_lamp.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_shaders.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/ddgi_gl/ddgi_gl_common.h"
#include "renderer_gl/ddgi_gl/ddgi_gl_shaders.h"
#include "renderer_gl/ddgi_gl/ddgi_grid.h"
#include "renderer_gl/present/gl_present_internal.h"

// Draws the lamp, shadow, sun and air light of a frame into a reduced three-attachment target,
// then combines that with the picture during presentation. ddgi_lamp_input carries the frame's
// settings and textures and has to be filled before ddgi_lamp_pass; ddgi_composite reads its view
// flags and fog again. The pass builds its programs and target on demand, and its `drawn` flag
// decides whether the composite has anything to use. Each of the two contexts has its own entry in
// `contexts`, so a pass and its composite must be given the same index.
DdgiLampInput ddgi_lamp_input;

namespace {

// Held per context because GL does not share framebuffer and query objects between contexts.
struct Context {
    GLuint lamp = 0, composite = 0;
    // Stops further attempts, and further messages, until ddgi_lamp_release clears the entry.
    bool failed = false;
    GLuint fbo = 0, attachments[3] = {0, 0, 0};
    int w = 0, h = 0;
    bool drawn = false;  // this frame's pass ran
    bool air = false;    // and its air attachment holds light
    GLuint casters = 0, masks = 0;
    GLuint timer = 0;
    uint64_t passes = 0;
};
Context contexts[2];

// True when both programs exist. The composite is tried only if the lamp program was made, and
// after a failure both names go back to 0, so the composite's own check on them holds.
bool programs_for_context(Context& c) {
    if (c.lamp && c.composite) return true;
    if (c.failed) return false;
    c.lamp = ddgi_program(gl_shader_ddgi_lamp_frag);
    const GLuint vs = gl_compile_shader(GL_VERTEX_SHADER, gl_shader_present_vert);
    c.composite = vs && c.lamp ? gl_present_link_sampling(vs, gl_shader_ddgi_composite_frag) : 0;
    // The linked program no longer needs the shader object, so it goes whether or not linking
    // worked.
    if (vs) gl_delete_shader(vs);
    c.casters = gl_create_texture(GL_RGBA32F, 2, DDGI_CASTERS, GL_RGBA, GL_FLOAT);
    c.masks = gl_create_texture(GL_R32UI, 32, DDGI_CASTERS, GL_RED_INTEGER, GL_UNSIGNED_INT);
    if (c.lamp && c.composite && c.casters && c.masks) return true;
    printf("morvelant: GL probe lighting programs could not be made in a context\n");
    for (GLuint p : {c.lamp, c.composite})
        if (p) gl_delete_program(p);
    c.lamp = c.composite = 0;
    c.failed = true;
    return false;
}

void free_target(Context& c) {
    if (c.fbo) gl_delete_framebuffers(1, &c.fbo);
    gl_delete_textures(3, c.attachments);
    c.fbo = c.attachments[0] = c.attachments[1] = c.attachments[2] = 0;
    // A zero size cannot match a later request, so the next one builds a new target.
    c.w = c.h = 0;
}

// Rebuilds only on a change of size. The size is stored last, after the completeness check, and an
// incomplete target is freed, so the next pass tries again.
bool target(Context& c, int w, int h) {
    if (c.fbo && c.w == w && c.h == h) return true;
    free_target(c);
    glGenFramebuffers(1, &c.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, c.fbo);
    for (int i = 0; i < 3; ++i) {
        c.attachments[i] = gl_create_texture(GL_RGBA16F, w, h, GL_RGBA, GL_FLOAT);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + (GLenum)i, GL_TEXTURE_2D, c.attachments[i], 0);
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        printf("morvelant: GL FBO incomplete (0x%X)\n", status);
        free_target(c);
        return false;
    }
    c.w = w, c.h = h;
    return true;
}

// The pass size: the shown rectangle, within a third of the target unless asked full.
void pass_size(const float* rect, int width, int height, int* w, int* h) {
    // `rect` is in fractions of the output. At 1920 x 1080 with 0.125..0.875 across and full
    // height, the shown area is 1440 x 1080; the scale is min(1, 640/1440, 360/1080) = 1/3, giving
    // 480 x 360. One scale for both axes keeps the proportions, and the lower bound of 1 avoids
    // dividing by zero.
    const double sw = std::max(1.0, double(rect[2] - rect[0]) * width), sh = std::max(1.0, double(rect[3] - rect[1]) * height);
    double s = 1.0;
    // Only the variable's presence counts, whatever its value.
    if (!getenv("PSX_DDGI_LAMP_FULL")) s = std::min({1.0, width / 3.0 / sw, height / 3.0 / sh});
    *w = std::max(1, (int)lround(sw * s));
    *h = std::max(1, (int)lround(sh * s));
}

// Row i of both textures belongs to caster i: two float texels of loose bounds, facing and depth,
// and 32 mask words. Rows past caster_count are sent as zeros, so nothing of an earlier frame
// stays. caster_count must not exceed DDGI_CASTERS, the size of the local arrays.
void upload_casters(const Context& c, const ddgi_scene& s) {
    float texels[DDGI_CASTERS * 8] = {};
    uint32_t rows[DDGI_CASTERS * 32] = {};
    for (int i = 0; i < s.caster_count; ++i) {
        const ddgi_caster& k = s.casters[i];
        const float t[8] = {k.loose_half_w,    k.loose_half_h,    k.facing[0],       k.facing[1],
                            k.loose_centre[0], k.loose_centre[1], k.loose_centre[2], k.depth};
        std::copy(t, t + 8, texels + 8 * i);
        std::copy(k.mask, k.mask + 32, rows + 32 * i);
    }
    glBindTexture(GL_TEXTURE_2D, c.casters);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, DDGI_CASTERS, GL_RGBA, GL_FLOAT, texels);
    glBindTexture(GL_TEXTURE_2D, c.masks);
    // The integer format passes the mask words through bit for bit; a normalised format would turn
    // them into fractions.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 32, DDGI_CASTERS, GL_RED_INTEGER, GL_UNSIGNED_INT, rows);
}

// Two vec4 per caster: centre with half width, then half height, facing hint and kind. These are
// the plain bounds, where the texture has the loose ones.
void caster_uniforms(GLuint program, const ddgi_scene& s) {
    float v[DDGI_CASTERS * 8] = {};
    for (int i = 0; i < s.caster_count; ++i) {
        const ddgi_caster& k = s.casters[i];
        const float t[8] = {k.centre[0], k.centre[1],      k.centre[2],      k.half_w,
                            k.half_h,    k.facing_hint[0], k.facing_hint[1], float(k.kind)};
        std::copy(t, t + 8, v + 8 * i);
    }
    if (s.caster_count) glUniform4fv(glGetUniformLocation(program, "u_caster"), 2 * s.caster_count, v);
}

// The inverse view rotation's rows with the camera shift: world = R^-1 (c - t) + origin.
void back_uniforms(GLuint program, const ddgi_light_state& s) {
    const float* r = s.rotation;
    // A rotation's inverse is its transpose, so each row here takes every third element. This
    // holds only while s.rotation carries no scale.
    const float inv[9] = {r[0], r[3], r[6], r[1], r[4], r[7], r[2], r[5], r[8]};
    const char* names[3] = {"u_back0", "u_back1", "u_back2"};
    for (int i = 0; i < 3; ++i) {
        // The rows give positions relative to the origin, and u_offset supplies the origin
        // separately.
        const float shift = s.camera[i] - s.origin[i];
        ddgi_uniform4(program, names[i], inv[3 * i], inv[3 * i + 1], inv[3 * i + 2], shift);
    }
    ddgi_uniform4(program, "u_offset", s.origin[0], s.origin[1], s.origin[2], 0.0f);
}

// Used by both the pass and the composite. `program` must be the one in use, because glUniform
// calls act on the current program. The fog comes from the global input, not from an argument.
void view_uniforms(GLuint program, const float* view, int width, int height) {
    glUniform4fv(glGetUniformLocation(program, "u_proj"), 1, view);
    ddgi_uniform4(program, "u_texel", 1.0f / (float)width, 1.0f / (float)height, 0.0f, 1.0f);
    glUniform4fv(glGetUniformLocation(program, "u_fog"), 1, ddgi_lamp_input.fog);
}

// PSX_DDGI_AIR_DUMP: at pass PSX_DDGI_AIR_DUMP_AT, the air attachment and the sun map
// with a line of what they were made with.
void air_dump(const Context& c, uint64_t pass, const DdgiLampInput& in, bool air, bool sun) {
    const char* path = getenv("PSX_DDGI_AIR_DUMP");
    const char* at = getenv("PSX_DDGI_AIR_DUMP_AT");
    // The pass count is raised before this is called, so the first pass is number 1 and asking for
    // 0 matches none.
    if (!path || !*path || !at || strtoull(at, nullptr, 10) != pass) return;
    FILE* f = fopen(path, "wb");
    if (!f) return;
    const ddgi_light_state& s = in.state;
    fprintf(f,
            "air %d %d eye %.3f %.3f %.3f sun %.6f %.6f %.6f density %.6f sun_strength %.4f steps 24 far %.1f fog "
            "%.3f %.3f %.4f %d box %.1f %.1f %.1f %.1f level %d ends %d tint %.4f %.4f %.4f\n",
            c.w, c.h, s.camera[0], s.camera[1], s.camera[2], in.sun[0], in.sun[1], in.sun[2],
            air ? in.air_density : 0.0f, sun ? in.air_sun : 0.0f, 8000.0, in.fog[0], in.fog[1], in.fog[2],
            in.fog[3] > 0.5f ? 1 : 0, in.air_box[0], in.air_box[1], in.air_box[2], in.air_box[3],
            in.level_nodes && in.level_faces ? 1 : 0, air && in.air_ends ? 1 : 0, 1.0, 1.0, 1.0);
    std::vector<float> pixels((size_t)c.w * (size_t)c.h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, c.fbo);
    // The third attachment is the air light. The read buffer is part of the framebuffer's state,
    // so it is set back to the first one afterwards.
    glReadBuffer(GL_COLOR_ATTACHMENT2);
    glReadPixels(0, 0, c.w, c.h, GL_RGBA, GL_FLOAT, pixels.data());
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    fwrite(pixels.data(), sizeof(float), pixels.size(), f);
    // Without a sun the twelve row values are written as zeros, so this part of the file keeps its
    // length and only the depth block may be absent.
    const float none[12] = {};
    fwrite(sun ? in.sun_rows : none, sizeof none, 1, f);
    if (sun) {
        // The sun map has to be 2048 x 2048: glGetTexImage writes the whole level into this
        // buffer, whatever its size.
        std::vector<float> depth((size_t)2048 * 2048);
        glBindTexture(GL_TEXTURE_2D, in.sun_map);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        fwrite(depth.data(), sizeof(float), depth.size(), f);
    }
    fclose(f);
}

}  // namespace

// Each early return leaves `drawn` false, so ddgi_composite declines for this frame. The draw
// happens among the frame's own passes, which is why the blend function is saved around it.
void ddgi_lamp_pass(int context, GLuint picture, GLuint depth, const float* view, const float* rect, int width,
                    int height) {
    if (context < 0 || context > 1) return;
    Context& c = contexts[context];
    // Cleared before any check, or the composite would reuse the light of an earlier frame.
    c.drawn = c.air = false;
    const DdgiLampInput& in = ddgi_lamp_input;
    if (!(in.lamps || in.shadows) || !in.state.valid || width <= 0 || height <= 0) return;
    if (!programs_for_context(c)) return;
    int w = 0, h = 0;
    pass_size(rect, width, height, &w, &h);
    if (!target(c, w, h)) return;
    const ddgi_light_state& s = in.state;
    // Done before the samplers are set, because it binds its two textures to whichever unit is
    // active.
    upload_casters(c, s.scene);
    const GLuint p = c.lamp;
    glUseProgram(p);
    ddgi_sampler(p, "u_tex", 0, picture);
    ddgi_sampler(p, "u_nodes", 1, in.frame_nodes);
    ddgi_sampler(p, "u_depth", 2, depth);
    ddgi_sampler(p, "u_irr", 3, in.irradiance);
    ddgi_sampler(p, "u_dist", 4, in.distance);
    ddgi_sampler(p, "u_tris", 5, in.frame_faces);
    ddgi_sampler(p, "u_state", 6, in.probe_state);
    ddgi_sampler(p, "u_vram", 7, in.vram);
    ddgi_sampler(p, "u_level_nodes", 8, in.level_nodes);
    ddgi_sampler(p, "u_level_tris", 9, in.level_faces);
    ddgi_sampler(p, "u_cast", 10, c.casters);
    ddgi_sampler(p, "u_mask", 11, c.masks);
    ddgi_uniform4(p, "u_level", in.level_nodes && in.level_faces ? 1.0f : 0.0f, 0, 0, 0);
    glUniform4fv(glGetUniformLocation(p, "u_rect"), 1, rect);
    ddgi_uniform4(p, "u_size", (float)w, (float)h, 0, 0);
    view_uniforms(p, view, width, height);
    back_uniforms(p, s);
    ddgi_uniform4(p, "u_origin", in.grid_corner[0], in.grid_corner[1], in.grid_corner[2], 0);
    ddgi_uniform4(p, "u_ddgi", in.probes ? in.probe_strength : 0.0f, in.lamp_view ? 1.0f : 0.0f, kDdgiSpacing,
                  kDdgiReach);
    float lamps[DDGI_STATE_LAMPS * 12];
    // Fitted lamps come with the shadows and frame lamps with the lamps setting; with both on, the
    // shader gets both kinds in one array.
    const int count = ddgi_pack_lamps(&s, in.shadows, in.lamps, lamps);
    if (count) glUniform4fv(glGetUniformLocation(p, "u_lamp"), 3 * count, lamps);
    caster_uniforms(p, s.scene);
    ddgi_uniform4(p, "u_count", (float)s.scene.caster_count, (float)count, 0, in.shadow_fill * s.ambient);
    // A feature that is switched off is sent as strength zero, so one program serves all
    // combinations.
    ddgi_uniform4(p, "u_shadow", in.shadows ? in.shadow_strength * 0.85f : 0.0f, in.shadows ? in.contact * 0.45f : 0.0f,
                  0.8f, in.lamps ? in.lamp_strength : 0.0f);
    // A sun map is what turns the sun on. Without one, the flags and strengths below go out as
    // zero and the sky rows as zeros too.
    const bool sun = in.sun_map != 0;
    ddgi_sampler(p, "u_sunmap", 12, in.sun_map);
    const char* rows[3] = {"u_sunrow0", "u_sunrow1", "u_sunrow2"};
    for (int i = 0; i < 3; ++i) glUniform4fv(glGetUniformLocation(p, rows[i]), 1, in.sun_rows + 4 * i);
    ddgi_uniform4(p, "u_sun", in.sun[0], in.sun[1], in.sun[2], sun ? in.sun[3] : 0.0f);
    ddgi_uniform4(p, "u_sunlook", in.sun_look[0], in.sun_look[1], in.sun_look[2], sun ? 1.0f : 0.0f);
    glUniform4fv(glGetUniformLocation(p, "u_sun_colour"), 1, in.sun_colour);
    const float no_rows[60] = {};
    ddgi_sampler(p, "u_skymap", 13, in.sky_map);
    // Air needs both its light texture and a positive density; the result also tells the composite
    // whether the third attachment is worth reading.
    const bool air = in.air_light != 0 && in.air_density > 0.0f;
    ddgi_sampler(p, "u_air", 14, in.air_light);
    ddgi_sampler(p, "u_airshot", 15, in.air_shots);
    glUniform4fv(glGetUniformLocation(p, "u_airbox"), 1, in.air_box);
    // The 24 and the 8000 are repeated as literals in the line air_dump writes, so change them
    // together.
    ddgi_uniform4(p, "u_airlook", in.air_density, sun ? in.air_sun : 0.0f, 24.0f, std::min(8000.0f, 12000.0f));
    ddgi_uniform4(p, "u_airtint", 1.0f, 1.0f, 1.0f, 0.0f);
    ddgi_uniform4(p, "u_airmode", air ? 1.0f : 0.0f, 0.25f, in.air_open ? 1.0f : 0.0f,
                  air && in.air_ends ? 1.0f : 0.0f);
    glUniform4fv(glGetUniformLocation(p, "u_skyrow"), 15, sun && in.sky_map ? in.sky_rows : no_rows);
    // Inside the frame's own passes: what they blend with comes back after.
    const DdgiBlendFunc blend = ddgi_blend_func();
    ddgi_plain_draw_state();
    glBindFramebuffer(GL_FRAMEBUFFER, c.fbo);
    const GLenum buffers[3] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2};
    // Draw buffers belong to the bound framebuffer, so c.fbo is bound first. Without this call
    // only the first attachment would be written.
    glDrawBuffers(3, buffers);
    const bool timed = ddgi_timer_begin(&c.timer);
    gl_draw_fullscreen_into(c.fbo, w, h);
    if (timed) {
        const double ms = ddgi_timer_end(c.timer);
        // Passes 0, 120, 240 and so on print; the others are timed without a message.
        if (c.passes % 120 == 0) fprintf(stderr, "ddgi lamps %d: GPU %.3f ms a pass at %dx%d\n", context, ms, w, h);
    }
    ++c.passes;
    glDrawBuffers(1, buffers);
    ddgi_set_blend_func(blend);
    c.air = air;
    air_dump(c, c.passes, in, air, sun);
    ddgi_end_pass();
    // Set last, once all three attachments are complete.
    c.drawn = true;
}

// Draws into the framebuffer and viewport the caller has bound. False means nothing was drawn, so
// the caller has to present the picture another way. `drawn` is left set, so one lamp pass can
// serve several composites.
bool ddgi_composite(int context, GLuint picture, GLuint depth, GLuint shade, const float* view, const float* rect,
                    int width, int height, int box_x, int box_y, int mode, int factor, int linear) {
    if (context < 0 || context > 1) return false;
    Context& c = contexts[context];
    // The shade's debug views stay the renderer's own.
    if (!c.drawn || !c.composite || mode > 1) return false;
    const GLuint p = c.composite;
    glUseProgram(p);
    ddgi_sampler(p, "u_shade", 1, shade);
    ddgi_sampler(p, "u_depth", 2, depth);
    ddgi_sampler(p, "u_lamps", 7, c.attachments[0]);
    ddgi_sampler(p, "u_lamp_geo", 8, c.attachments[1]);
    ddgi_sampler(p, "u_lamp_air", 9, c.attachments[2]);
    // Bound last so that unit 0 is active and the filter calls below act on the picture, not on an
    // attachment.
    ddgi_sampler(p, "u_tex", 0, picture);
    const GLint f = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    glUniform4fv(glGetUniformLocation(p, "u_uv_rect"), 1, rect);
    glUniform4fv(glGetUniformLocation(p, "u_rect"), 1, rect);
    // The box offset counts only when factor is 0, and without a shade texture the mode is sent as
    // 0.
    ddgi_uniform4(p, "u_span", factor ? 0.0f : (float)box_x, factor ? 0.0f : (float)box_y, shade ? (float)mode : 0.0f,
                  (float)factor);
    ddgi_uniform4(p, "u_lit", 1.0f, ddgi_lamp_input.lamp_view ? 1.0f : 0.0f,
                  c.air && ddgi_lamp_input.air_view ? 1.0f : 0.0f, c.air ? 1.0f : 0.0f);
    view_uniforms(p, view, width, height);
    glBindVertexArray(gl_presenter.vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    // Clears the units above 0 and leaves the picture bound on unit 0, which becomes active again.
    for (int unit : {9, 8, 7, 2, 1}) {
        glActiveTexture(GL_TEXTURE0 + (GLenum)unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    return true;
}

// Both are 0 while the context has no target.
void ddgi_lamp_target_size(int context, int* w, int* h) {
    const Context& c = contexts[context & 1];
    *w = c.w;
    *h = c.h;
}

// It is 0 without a target, and a resize replaces the texture, so the name should be fetched anew
// and not kept.
GLuint ddgi_lamp_light_texture(int context) { return contexts[context & 1].attachments[0]; }

// The matching context must be current, since framebuffer and query names mean something only
// there. The fresh Context also clears `failed`, so a later pass builds everything again.
void ddgi_lamp_release(int context) {
    Context& c = contexts[context & 1];
    free_target(c);
    for (GLuint prog : {c.lamp, c.composite})
        if (prog) gl_delete_program(prog);
    for (GLuint t : {c.casters, c.masks})
        if (t) gl_delete_textures(1, &t);
    if (c.timer) gl_delete_queries(1, &c.timer);
    c = Context{};
}
