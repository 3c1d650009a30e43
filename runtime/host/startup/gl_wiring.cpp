#include "host/startup/gl_wiring.h"

#include "gpu/renderer/renderer.h"
#include "host/frame/gl_presenter.h"
#include "host/frame/host_frame.h"
#include "renderer_gl/gl_present.h"
#include "renderer_gl/gl_renderer.h"
#include "renderer_gl/gl_swap.h"

namespace {

bool init_context(platform_sdl_window* window) { return gl_renderer_init_context(window) != 0; }
void set_swap_interval(int interval) { gl_renderer_set_swap_interval(interval); }
// The host hands the picture to show first (already the filtered movie picture when there is one).
void present_pixels(const uint32_t* pixels, int width, int height, int linear, int as_is, int, const uint32_t*,
                    const host_rect*) {
    gl_renderer_present(pixels, width, height, linear, as_is, 0, 0, nullptr);
}
uint64_t frame_number() { return host_frame_state().frame; }
// The display filters reach the renderer as its texture filter; it draws no scanlines.
int display_filter(int texture_filter, float) {
    renderer_set_texture_filter(texture_filter);
    return 1;
}

const host_gl_presenter kTable = {
    init_context,   gl_renderer_shutdown,      set_swap_interval,       gl_renderer_present_display,
    present_pixels, gl_renderer_present_blank, gl_upload_pending_rects, gl_sync_cpu_vram,
    display_filter};
const GlHostCallbacks kCallbacks = {nullptr, nullptr, frame_number, nullptr};

}  // namespace

void host_install_gl_renderer() {
    gl_renderer_register();
    gl_renderer_set_host_callbacks(&kCallbacks);
    host_set_gl_presenter(&kTable);
}
