// The neighbours of the OpenGL back end in their plainest form: no probe lighting's
// passes.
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
VT_STAND_IN void ddgi_frame_update(float) {}
VT_STAND_IN void ddgi_render(float) {}

}  // extern "C"
