/*
 * Binds the view code to the running program: runtime() hands out one table of function pointers,
 * filled with the real renderer, GPU, GTE, controls and hook functions. The table is built at the
 * first call, and callers share it by reference.
 */
#include "game/far/view_runtime.h"

#include "devices/gte/gte.h"
#include "game/arena/render_arena.h"
#include "game/neighbours/neighbours.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_hooks.h"
#include "mods/hook_dispatch.h"
#include "renderer_gl/backend/gl_settings.h"

namespace vantorque::view {
namespace {
int pointer_active() { return menu_mouse::pointer_active() ? 1 : 0; }
}  // namespace

Runtime& runtime() {
    // The entries are matched to Runtime's fields by position alone. Neighbours such as the first
    // two have the same type, so swapping them would still compile and call the wrong function.
    static Runtime r{mod_game_entry_reached,
                     gl_renderer_get_smooth_fade,
                     gpu_packet_ranges_next_frame,
                     gpu_geometry_correction_enabled,
                     gpu_horizon_y,
                     gpu_set_horizon_y,
                     gpu_set_x_stretch_factor,
                     gpu_reset_x_stretch_factor,
                     gte_ctc2,
                     controls::look_update,
                     pointer_active,
                     gpu_set_x_stretch,
                     ws_scale_screen_x,
                     gpu_mark_packet_range,
                     gpu_mark_packet_range_band,
                     render_arena_copy_active,
                     render_arena_refresh,
                     mod_call_guest};
    return r;
}

}  // namespace vantorque::view
