/*
 * Holds the one process-wide copy of the presenter table and turns the menu's overlay layers into
 * the OpenGL presenter's image records.
 */
#include "host/frame/gl_presenter.h"

#include <cmath>

#include "host/frame/front_end_state.h"
#include "renderer_gl/present/gl_present.h"
#include "state/menu/overlay_draw.h"

namespace {

host_gl_presenter table{};

}  // namespace

// The entries are copied; null clears each one.
void host_set_gl_presenter(const host_gl_presenter* t) { table = t ? *t : host_gl_presenter{}; }
const host_gl_presenter& host_gl() { return table; }
bool host_gl_active() { return host_front().gl_context; }

// Null out returns the full count and ignores max; otherwise returns the records written.
int host_gl_overlays(GlOverlayImage* out, int max, int width, int height) {
    overlay_layer layers[2];
    const int count = overlay_layers(width, height, layers);
    if (!out) return count;
    int n = 0;
    for (int i = 0; i < count && n < max; ++i) {
        const overlay_layer& l = layers[i];
        // Positions round to whole pixels, so 10.6 becomes 11.
        out[n++] = GlOverlayImage{l.pixels,           l.width,           l.height, int(std::lround(l.x)),
                                  int(std::lround(l.y)), int(std::lround(l.w)), int(std::lround(l.h))};
    }
    return n;
}
