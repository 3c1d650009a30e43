// One streaming texture per image, made again when the image size or the renderer
// changes; the strip's top is h - round(d x alpha), d its height on screen.
#include "state/menu/overlay_draw.h"

#include <cmath>
#include <cstdint>

#include "devices/cdrom/cdrom_roster.h"
#include "state/menu/savestate_menu.h"
#include "state/rewind/rewind.h"

namespace {

// Splits the overlay work into layout and drawing: overlay_layers turns the strip and menu images
// into placed layers without touching a renderer, and rewind_overlay_draw uploads each layer and
// copies it to the output. The textures stay cached between frames, one for the strip and one for
// the menu, tied to the renderer that made them. Hence the release call has to come while that
// renderer still exists.
struct Layer {
    platform_sdl_texture* texture = nullptr;
    platform_sdl_renderer* owner = nullptr;
    int width = 0, height = 0;
};
Layer strip, menu;

bool upload(Layer& l, platform_sdl_renderer* r, const uint32_t* pixels, int w, int h) {
    if (!l.texture || l.owner != r || l.width != w || l.height != h) {
        // A texture made by another renderer is dropped without a destroy, since SDL frees a
        // renderer's textures along with it.
        platform_sdl_texture_destroy(l.owner == r ? l.texture : nullptr);
        l = Layer{platform_sdl_texture_create(r, w, h, nullptr, 0), r, w, h};
        if (!l.texture) return false;
        platform_sdl_texture_set_blend(l.texture, 1);
    }
    return platform_sdl_texture_update(l.texture, nullptr, pixels, w * 4);
}

}  // namespace

extern "C" {

int overlay_layers(int w, int h, overlay_layer* out) {
    int n = 0;
    const uint32_t* px = nullptr;
    int iw = 0, ih = 0;
    if (rewind_overlay_image(&px, &iw, &ih)) {
        // Scales the 176-line strip from a 480-line screen: h = 960 gives d = 352, and at alpha
        // 0.5 top is 960 - 176 = 784. Below h = 22 the result would be under 8, so d falls back to
        // 176.
        int d = h * REWIND_STRIP_HEIGHT / 480;
        if (d < 8) d = REWIND_STRIP_HEIGHT;
        const float top = float(h - std::lround(double(d) * rewind_overlay_alpha()));
        if (out) out[n] = overlay_layer{OVERLAY_REWIND_STRIP, px, iw, ih, 0.0f, top, float(w), float(d)};
        ++n;
    }
    if (overlay_menu_image(&px, &iw, &ih)) {
        if (out) out[n] = overlay_layer{OVERLAY_SAVESTATE_MENU, px, iw, ih, 0.0f, 0.0f, float(w), float(h)};
        ++n;
    }
    return n;
}

int rewind_overlay_draw(platform_sdl_renderer* r) {
    if (!r) return 0;
    int w = 0, h = 0;
    if (!platform_sdl_renderer_output_size(r, &w, &h) || w <= 0 || h <= 0) w = 640, h = 480;
    overlay_layer layers[2];
    const int count = overlay_layers(w, h, layers);
    int drawn = 0;
    for (int i = 0; i < count; ++i) {
        const overlay_layer& l = layers[i];
        Layer& into = l.kind == OVERLAY_SAVESTATE_MENU ? menu : strip;
        if (!upload(into, r, l.pixels, l.width, l.height)) continue;
        const platform_sdl_frect to{l.x, l.y, l.w, l.h};
        drawn += platform_sdl_renderer_copy(r, into.texture, nullptr, &to);
    }
    return drawn;
}

void rewind_overlay_draw_release(void) {
    platform_sdl_texture_destroy(strip.texture);
    platform_sdl_texture_destroy(menu.texture);
    strip = menu = Layer{};
}

}  // extern "C"
