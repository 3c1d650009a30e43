/*
 * Binds the timing code to the real scheduler, disc, SPU, renderer and host through one table of
 * plain function pointers, handed out by runtime(). Small adapters stand in where the engine's
 * call has another shape than its slot. The table is shared and writable, so replacing an entry
 * changes it for every later caller.
 */
#include "game/timing/timing_runtime.h"

#include <chrono>

#include "core/time/sched.h"
#include "core/time/vblank.h"
#include "devices/cdrom/cdrom.h"
#include "devices/spu/spu_diag.h"
#include "game/glue/wake.h"
#include "game/timing/guest_block.h"
#include "gpu/meta/gpu_meta.h"
#include "host/dynres/dynres_feed.h"
#include "host/frame/frame_hooks.h"
#include "host/host_services.h"
#include "host/menu/menu_provider.h"
#include "mods/hook_dispatch.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/enhance/gl_zones.h"

namespace vantorque::timing {
namespace {

// Folds the voice's active field to exactly 0 or 1.
int voice_active(uint32_t voice) {
    spu_voice_view view{};
    spu_voice_info(voice, &view);
    return view.active != 0;
}

// A steady clock, so setting the system time cannot make it jump; only the difference between two
// readings means anything.
double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int host_feed_on() { return dynres_state().enabled ? 1 : 0; }
int game_awake() { return wake::awake() ? 1 : 0; }

}  // namespace

Runtime& runtime() {
    // Positional: the order must follow the fields of Runtime, and neighbours of one signature,
    // such as the two capture slot calls, would swap without a compile error.
    static Runtime r{sched_cycle_divisor,
                     sched_set_cycle_divisor,
                     timers_cycles_to_vblank,
                     mod_game_entry_reached,
                     game_awake,
                     voice_active,
                     cdrom_read_user_run,
                     debug_write_guest_block,
                     host_set_present_skip_query,
                     gl_renderer_gpu_busy_ms,
                     gl_renderer_set_gpu_timing,
                     gpu_frame_capture_slot_state,
                     gpu_frame_capture_slot_kind,
                     host_menu_render_request,
                     host_internal_scale,
                     host_set_internal_scale,
                     steady_seconds,
                     host_feed_on,
                     dynres_shutdown};
    return r;
}

}  // namespace vantorque::timing
