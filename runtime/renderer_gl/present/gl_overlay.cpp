// The host's overlay pictures blended over a present through the copy program: one
// texture per layer, filled again at every present that shows it (a menu's picture
// changes while it is open).
#include "renderer_gl/present/gl_overlay.h"

#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/present/gl_present_internal.h"

namespace {

constexpr int kLayers = 4;

// The size is that of the texture's storage, kept to tell whether the next picture fits it.
struct Layer {
    GLuint texture = 0;
    int width = 0, height = 0;
};
Layer layers[kLayers];

void upload(Layer& l, const GlOverlayImage& image) {
    // Storage is made anew only when the size changes; a picture of the same size reuses it and
    // just replaces the pixels.
    if (!l.texture || l.width != image.width || l.height != image.height) {
        if (l.texture) gl_delete_textures(1, &l.texture);
        l.texture = gl_create_texture(GL_RGBA8, image.width, image.height, GL_BGRA, GL_UNSIGNED_BYTE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        l.width = image.width;
        l.height = image.height;
    }
    glBindTexture(GL_TEXTURE_2D, l.texture);
    // Four-byte pixels keep rows aligned to 4 at any width; the call undoes whatever alignment an
    // earlier upload left.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, image.height, GL_BGRA, GL_UNSIGNED_BYTE, image.pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace

void gl_overlay_draw(const GlOverlayImage* images, int count, int window_width, int window_height) {
    const GlPresenter& p = gl_presenter;
    if (count <= 0 || !p.copy || !p.vao) return;
    // Images beyond the fourth are dropped, as there is one texture per index.
    if (count > kLayers) count = kLayers;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_cap_set(GL_SCISSOR_TEST, 0);
    gl_cap_set(GL_BLEND, 1);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    // Alpha is added with weight 1 instead of being multiplied by itself. Alpha 0.5 over an opaque
    // window gives 0.5 + 0.5 = 1; with the colour weights it would give 0.25 + 0.5 = 0.75 and
    // leave the window partly transparent.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (int i = 0; i < count; ++i) {
        const GlOverlayImage& image = images[i];
        // A skipped image still uses up its index, so the others stay with their own textures.
        if (!image.pixels || image.width <= 0 || image.height <= 0 || image.w <= 0 || image.h <= 0) continue;
        upload(layers[i], image);
        // The window's rows count from its top; GL's from its bottom.
        glViewport(image.x, window_height - image.y - image.h, image.w, image.h);
        gl_present_draw_texture(p.copy, layers[i].texture, uv);
    }
    // Presents draw with blending off over the whole window, so both are put back; the blend
    // function stays as set here.
    gl_cap_set(GL_BLEND, 0);
    glViewport(0, 0, window_width, window_height);
}

void gl_overlay_release() {
    for (Layer& l : layers) {
        if (l.texture) gl_delete_textures(1, &l.texture);
        // Clearing the size along with the name makes the next upload create a texture in the new
        // context.
        l = Layer{};
    }
}
