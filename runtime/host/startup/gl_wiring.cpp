#include "host/startup/gl_wiring.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/report/present_timing.h"
#include "gpu/renderer/renderer.h"
#include "host/frame/gl_presenter.h"
#include "host/frame/host_frame.h"
#include "host/host_services.h"
#include "host/menu/menu_provider.h"
#include "host/picture/present_shot.h"
#include "renderer_gl/diag/gl_default_queries.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/diag/gl_diag.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/present/gl_shown.h"
#include "renderer_gl/present/gl_swap.h"
#include "renderer_gl/thread/render_thread.h"
#include "texpacks/session/texpack_session.h"

namespace {

bool init_context(platform_sdl_window* window) { return gl_renderer_init_context(window) != 0; }
void set_swap_interval(int interval) { gl_renderer_set_swap_interval(interval); }
// The host hands the picture to show first (already the filtered movie picture when there is one).
void present_pixels(const uint32_t* pixels, int width, int height, int linear, int as_is, int, const uint32_t*,
                    const host_rect*) {
    gl_renderer_present(pixels, width, height, linear, as_is, 0, 0, nullptr);
}
bool present_wide_or_display(int display_x, int y, int height, int linear, int width, int display_height, int as_is,
                             int display_rect_x) {
    return gl_renderer_present_wide_or_display(display_x, y, height, linear, width, display_height, as_is,
                                               display_rect_x) != 0;
}
bool present_captured(int display_x, int y, int height, int linear) {
    return gl_renderer_present_wide(display_x, y, height, linear) != 0;
}
bool render_thread_running() { return render_thread_active() != 0; }
uint64_t frame_number() { return host_frame_state().frame; }
// A live change holds when the renderer runs at the asked scale afterwards.
int live_scale(int32_t scale) { return renderer_apply_internal_scale(int(scale)) == int(scale) ? 1 : 0; }
// The display filters reach the renderer as its texture filter; it draws no scanlines.
int display_filter(int texture_filter, float) {
    renderer_set_texture_filter(texture_filter);
    return 1;
}

// The back buffer as the window will show it, rows top-down, into a pending present shot.
void take_present_shot() {
    int w = 0, h = 0;
    gl_present_window_size(&w, &h);
    std::vector<uint8_t> read, rows;
    try {
        read.resize(size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0) * 3);
        rows.resize(read.size());
    } catch (const std::bad_alloc&) {
        return present_shot_write(nullptr, w, h);
    }
    if (read.empty() || !gl_read_picture_rgb(0, 0, 0, w, h, w, h, read.data())) return present_shot_write(nullptr, w, h);
    const size_t row = size_t(w) * 3;
    for (int y = 0; y < h; ++y) std::copy_n(&read[row * size_t(h - 1 - y)], row, &rows[row * size_t(y)]);
    present_shot_write(rows.data(), w, h);
}

// Around the presenter's swap: the present timing ring's stamps, and before the swap a
// pending present shot.
void present_stamp(int stage) {
    if (stage == 2 && present_shot_pending()) take_present_shot();
    debug_present_ring_stamp(stage);
}

bool thread_asked = false;
bool thread_requested() { return thread_asked; }
bool thread_start(int frames_in_flight) { return render_thread_start(frames_in_flight) != 0; }

const host_gl_presenter kTable = {init_context,
                                  gl_renderer_shutdown,
                                  set_swap_interval,
                                  gl_renderer_present_display,
                                  present_wide_or_display,
                                  present_captured,
                                  render_thread_running,
                                  present_pixels,
                                  gl_renderer_present_blank,
                                  gl_renderer_flush_cpu_uploads,
                                  gl_renderer_sync_cpu,
                                  display_filter};
const GlHostCallbacks kCallbacks = {nullptr, host_render_hook, frame_number, present_stamp,
                                    host_gl_overlays};

}  // namespace

void host_install_gl_renderer(bool render_thread) {
    gl_renderer_register();
    texpack_set_render_sync(render_thread_sync_framework);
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
    host_set_live_scale(live_scale);
}
