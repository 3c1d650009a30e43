// One streaming texture per image, made again when the image size or the renderer
// changes; the strip's top is h - round(d x alpha), d its height on screen.
#include "state/menu/overlay_draw.h"

#include <cmath>
#include <cstdint>

#include "state/menu/savestate_menu.h"
#include "state/rewind/rewind.h"

namespace {

struct Layer {
    platform_sdl_texture* texture = nullptr;
    platform_sdl_renderer* owner = nullptr;
    int width = 0, height = 0;
};
Layer strip, menu;

bool upload(Layer& l, platform_sdl_renderer* r, const uint32_t* pixels, int w, int h) {
    if (!l.texture || l.owner != r || l.width != w || l.height != h) {
        platform_sdl_texture_destroy(l.owner == r ? l.texture : nullptr);
        l = Layer{platform_sdl_texture_create(r, w, h, nullptr, 0), r, w, h};
        if (!l.texture) return false;
        platform_sdl_texture_set_blend(l.texture, 1);
    }
    return platform_sdl_texture_update(l.texture, nullptr, pixels, w * 4);
}

}  // namespace

extern "C" {

int rewind_overlay_draw(platform_sdl_renderer* r) {
    if (!r) return 0;
    int w = 0, h = 0;
    if (!platform_sdl_renderer_output_size(r, &w, &h) || w <= 0 || h <= 0) w = 640, h = 480;
    int drawn = 0;
    const uint32_t* px = nullptr;
    int iw = 0, ih = 0;
    if (rewind_overlay_image(&px, &iw, &ih) && upload(strip, r, px, iw, ih)) {
        int d = h * REWIND_STRIP_HEIGHT / 480;
        if (d < 8) d = REWIND_STRIP_HEIGHT;
        const float top = float(h - std::lround(double(d) * rewind_overlay_alpha()));
        const platform_sdl_frect to{0.0f, top, float(w), float(d)};
        drawn += platform_sdl_renderer_copy(r, strip.texture, nullptr, &to);
    }
    if (savestate_menu_image(&px, &iw, &ih) && upload(menu, r, px, iw, ih)) {
        const platform_sdl_frect to{0.0f, 0.0f, float(w), float(h)};
        drawn += platform_sdl_renderer_copy(r, menu.texture, nullptr, &to);
    }
    return drawn;
}

void rewind_overlay_draw_release(void) {
    platform_sdl_texture_destroy(strip.texture);
    platform_sdl_texture_destroy(menu.texture);
    strip = menu = Layer{};
}

}  // extern "C"
