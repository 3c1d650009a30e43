// The presenter's geometry target: single-sample, and multisampled while the renderer is.
#include <epoxy/gl.h>

#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/enhance/gl_depth_copy.h"
#include "renderer_gl/interp/interp_mesh_render.h"
#include "renderer_gl/present/gl_wide.h"

namespace {

// Keeps the offscreen target that geometry is drawn into: a colour and a depth-stencil texture,
// with a multisampled framebuffer beside them when at least two samples are asked for.
// interp_mesh_targets_ensure comes first and sizes both, interp_mesh_draw_framebuffer then picks
// the one to draw to, and interp_mesh_resolve copies a multisampled picture down into the
// textures. They share interp_geometry_target, where a zero msaa_framebuffer means drawing goes
// straight to the single-sampled one.
void msaa_release(InterpGeometryTarget& t) {
    if (t.msaa_framebuffer) gl_delete_framebuffers(1, &t.msaa_framebuffer);
    const GLuint textures[2] = {t.msaa_color_tex, t.msaa_depth_tex};
    const GLuint renderbuffers[2] = {t.msaa_color_rb, t.msaa_depth_rb};
    gl_delete_textures(2, textures);
    gl_delete_renderbuffers(2, renderbuffers);
    t.msaa_framebuffer = t.msaa_color_tex = t.msaa_color_rb = t.msaa_depth_tex = t.msaa_depth_rb = 0;
    t.msaa_height = 0;
}

// The multisampled pair `height` scaled rows tall; a failure is remembered so that the
// next pictures draw single-sampled instead of trying again every time.
void msaa_build(InterpGeometryTarget& t, int height) {
    msaa_release(t);
    glGenFramebuffers(1, &t.msaa_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t.msaa_framebuffer);
    gl_attach_msaa_color(&t.msaa_color_tex, &t.msaa_color_rb, t.samples, t.width, height);
    gl_attach_msaa_depth(&t.msaa_depth_tex, &t.msaa_depth_rb, t.samples, t.width, height);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The error check stands first so that it runs even when the framebuffer is incomplete.
    if (gl_check_error_context_lost() && complete) {
        t.msaa_height = height;
        return;
    }
    msaa_release(t);
    t.msaa_failed_height = height;
}

}  // namespace

bool interp_mesh_targets_ensure(int width, int rows, int scale) {
    InterpGeometryTarget& t = interp_geometry_target;
    const int w = width * scale, h = 512 * scale, samples = gl_msaa_samples();
    // Refused before anything is touched, so an existing target stays as it is. The limit of 512
    // rows matches h, which keeps the asked rows inside the textures.
    if (rows <= 0 || rows > 512 || w <= 0) return false;
    if (!t.framebuffer || t.width != w || t.height != h || t.scale != scale || t.samples != samples) {
        interp_mesh_targets_release();
        t.color = gl_create_texture(GL_RGBA8, w, h, GL_RGBA, GL_UNSIGNED_BYTE);
        t.depth_stencil = gl_create_depth_stencil_texture(w, h);
        if (!t.color || !t.depth_stencil || !gl_fbo_attach_color_depth(&t.framebuffer, t.color, t.depth_stencil)) {
            interp_mesh_targets_release();
            return false;
        }
        // Recorded only once everything exists; a failed attempt leaves the reset state, so the
        // next call tries again.
        t.width = w, t.height = h, t.scale = scale, t.samples = samples;
    }
    // At scale 4, 240 rows need 960. A pair 1024 rows tall is kept for that, while after a failure
    // at 960 only smaller heights are tried until a full release clears the mark.
    const int need = rows * scale;
    const bool failed = t.msaa_failed_height > 0 && need >= t.msaa_failed_height;
    if (t.samples >= 2 && t.msaa_height < need && !failed) msaa_build(t, need);
    return true;
}

void interp_mesh_targets_release(void) {
    InterpGeometryTarget& t = interp_geometry_target;
    msaa_release(t);
    if (t.framebuffer) gl_delete_framebuffers(1, &t.framebuffer);
    if (t.color) gl_delete_textures(1, &t.color);
    if (t.depth_stencil) gl_delete_textures(1, &t.depth_stencil);
    t = InterpGeometryTarget{};
}

GLuint interp_mesh_draw_framebuffer(int rows) {
    InterpGeometryTarget& t = interp_geometry_target;
    if (!t.msaa_framebuffer || t.msaa_height < rows * t.scale) return t.framebuffer;
    const int shading = gl_settings.sample_shading && gl_capabilities()->min_sample_shading ? 1 : 0;
    if (shading != t.sample_shading) {
        gl_set_sample_shading(shading);
        t.sample_shading = shading;
    }
    return t.msaa_framebuffer;
}

bool interp_mesh_resolve(GLuint drawn, int rows) {
    const InterpGeometryTarget& t = interp_geometry_target;
    // With no multisampled framebuffer both names can be 0, which the second test catches.
    if (drawn != t.msaa_framebuffer || !drawn) return true;
    const int h = rows * t.scale;
    gl_cap_set(GL_SCISSOR_TEST, 0);  // the blit is scissored too
    glBindFramebuffer(GL_READ_FRAMEBUFFER, drawn);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.framebuffer);
    // A multisampled blit needs source and destination rectangles of equal size, and depth allows
    // only GL_NEAREST. Stencil is not copied.
    glBlitFramebuffer(0, 0, t.width, h, 0, 0, t.width, h, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    return gl_check_error_context_lost() != 0;
}
