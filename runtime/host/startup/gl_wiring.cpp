#include "host/startup/gl_wiring.h"

#include "gpu/renderer/renderer.h"
#include "host/frame/gl_presenter.h"
#include "host/frame/host_frame.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/diag/gl_diag.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/present/gl_swap.h"
#include "renderer_gl/thread/render_thread.h"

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

bool thread_asked = false;
bool thread_requested() { return thread_asked; }
bool thread_start(int frames_in_flight) { return render_thread_start(frames_in_flight) != 0; }

const host_gl_presenter kTable = {init_context,      gl_renderer_shutdown, set_swap_interval,
                                  gl_renderer_present_display, present_pixels, gl_renderer_present_blank,
                                  gl_renderer_flush_cpu_uploads, gl_renderer_sync_cpu,     display_filter};
const GlHostCallbacks kCallbacks = {nullptr, nullptr, frame_number, nullptr};

}  // namespace

void host_install_gl_renderer(bool render_thread) {
    gl_renderer_register();
    // Asked for by the settings, the render thread stays on at every frame boundary;
    // otherwise PSX_RENDER_THREAD decides there.
    thread_asked = render_thread;
    if (render_thread) render_thread_set_enabled(1);
    host_frame_neighbours n = host_frame_neighbours_in_use();
    n.render_thread_requested = thread_requested;
    n.render_thread_start = thread_start;
    n.render_thread_frame_boundary = render_thread_frame_boundary;
    host_set_frame_neighbours(&n);
    gl_renderer_set_host_callbacks(&kCallbacks);
    host_set_gl_presenter(&kTable);
}
