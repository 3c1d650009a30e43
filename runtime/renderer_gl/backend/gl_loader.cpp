// The context's capabilities, taken from its version and extension list before any
// optional function is called (epoxy aborts on one the context lacks).
#include <stdio.h>

#include "renderer_gl/backend/gl_utils.h"

namespace {

GlCapabilities loaded{};

int from_epoxy(const char* name, void*) { return epoxy_has_gl_extension(name) ? 1 : 0; }

const char* gl_text(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? (const char*)s : "?";
}

}  // namespace

extern "C" {

GlCapabilities gl_capabilities_for(int version, gl_extension_test has, void* user) {
    auto ext = [&](const char* name) { return has && has(name, user) != 0; };
    GlCapabilities c{};
    c.version = version;
    // Shaders with indexed fragment outputs, vertex arrays, sync objects and
    // framebuffer objects: all of it is core in 3.3.
    c.required = version >= 33 || (version >= 30 && ext("GL_ARB_blend_func_extended") && ext("GL_ARB_sync"));
    c.delete_vertex_arrays = version >= 30 || ext("GL_ARB_vertex_array_object");
    c.renderbuffer_multisample = version >= 30 || ext("GL_ARB_framebuffer_object");
    c.texture_multisample = version >= 32 || ext("GL_ARB_texture_multisample");
    if (ext("GL_ARB_texture_barrier"))
        c.texture_barrier = 1;
    else if (ext("GL_NV_texture_barrier"))
        c.texture_barrier = 2;
    c.sample_mask = c.texture_multisample && ext("GL_ARB_sample_shading");
    c.min_sample_shading = version >= 40 ? 1 : (ext("GL_ARB_sample_shading") ? 2 : 0);
    const bool above_42 = version > 42;
    c.copy_image = above_42 || ext("GL_ARB_copy_image");
    c.vertex_attrib_binding = above_42 || ext("GL_ARB_vertex_attrib_binding");
    c.timer_query = version >= 33 || ext("GL_ARB_timer_query");
    return c;
}

const GlCapabilities* gl_capabilities(void) { return &loaded; }

const char* gl_held_sprite_answer(const GlCapabilities* caps) {
    if (caps->texture_barrier && caps->sample_mask) return "yes";
    if (caps->texture_barrier) return "without multisampling only, the driver has no sample mask";
    return "no, the driver has no texture barrier";
}

int gl_load_entry_points(void) {
    loaded = gl_capabilities_for(epoxy_gl_version(), from_epoxy, nullptr);
    printf("morvelant: GL %s, %s, %s\n", gl_text(GL_VENDOR), gl_text(GL_RENDERER), gl_text(GL_VERSION));
    printf("morvelant: a held sprite reads the depth under it: %s\n", gl_held_sprite_answer(&loaded));
    return loaded.required;
}

}  // extern "C"
