// The neighbours of the OpenGL back end in their plainest form: no frame interpolation,
// no probe lighting's passes.
#include "renderer_gl/backend/gl_neighbours.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/present/gl_present_internal.h"
#include "renderer_gl/thread/render_thread.h"

#define VT_STAND_IN __attribute__((weak))

extern "C" {

// The host's frame number and menu request come through the presenter's callback record;
// the render thread counts the frames it has finished instead of asking the host.
VT_STAND_IN uint64_t host_frame_number(void) {
    return gl_on_render_thread() ? render_thread_frame_number() : gl_host_frame_number();
}
VT_STAND_IN uint32_t host_menu_render_request(void) { return gl_host_menu_poll(); }
VT_STAND_IN void interp_frame_note_vram_write(int, int, int, int) {}
VT_STAND_IN void interp_frame_reset(void) {}
VT_STAND_IN void interp_frame_wait_idle(void) {}
VT_STAND_IN void ddgi_frame_update(float) {}
VT_STAND_IN void ddgi_render(float) {}
// Without interpolation no frame is taken: the presenter draws every one.
VT_STAND_IN int interp_frame_submit(unsigned, int, int, int, int, int, int, int, int) { return 0; }
VT_STAND_IN void interp_frame_prepare(int, int) {}
VT_STAND_IN void interp_frame_presented(int, int) {}

}  // extern "C"
