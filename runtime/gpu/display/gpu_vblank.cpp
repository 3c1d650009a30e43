// The GPU's vblank routine, the host vblank callback, and the 24-bit frame flags.
#include "core/report/picture_events.h"
#include "core/time/irq_delivery.h"
#include "gpu/display/gpu_display.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/port/gpu_control.h"
#include "gpu/renderer/mod_runtime_services.h"
#include "gpu/wide/ws_model.h"

extern "C" {

void gpu_vblank(void) {
    GpuState& g = gpu_state;
    g.odd_field ^= 1;
    if (g.interlace) g.field_bit = 1 - g.odd_field;
    g.depth24_hold_active = g.depth24_hold > 0;
    if (g.depth24_hold > 0) --g.depth24_hold;
    gpu_control.status_reads = 0;
    debug_display_ring_push(DISPLAY_EV_VBLANK, uint32_t(g.field_bit), 0);
    ws_end_frame();
    gpu_precision_vblank();
    ws_backdrop_counts_roll();
    mods_on_vblank();
    // Line 0 is already raised: vblank_check raises it once per field before calling here.
    // The host frame (events, presentation, pacing) runs here, before the guest goes on.
    if (gpu_control.vblank_callback) gpu_control.vblank_callback();
}

void gpu_set_vblank_callback(gpu_vblank_fn fn) { gpu_control.vblank_callback = fn; }

void gpu_run_vblank_callbacks(void) {
    GpuControlState& c = gpu_control;
    if (c.callbacks_running || c.deferred_vblanks <= 0 || irq_in_handler()) return;
    c.callbacks_running = 1;
    while (c.deferred_vblanks > 0 && c.vblank_callback) {
        --c.deferred_vblanks;
        c.vblank_callback();
    }
    c.callbacks_running = 0;
}

void gpu_clear_vblank_callbacks(void) {
    gpu_control.deferred_vblanks = 0;
    gpu_control.callbacks_running = 0;
}

void gpu_vblank_callback_unlock(void) { gpu_control.callbacks_running = 0; }

int gpu_display_is_24bit(void) { return gpu_state.depth24; }

void gpu_flag_24bit_frame(void) {
    if (gpu_state.depth24) gpu_state.depth24_frame = 1;
}

int gpu_depth24_frame(void) { return gpu_state.depth24_frame; }
int gpu_depth24_hold_active(void) { return gpu_state.depth24_hold_active; }

void gpu_depth24_hold_clear(void) {
    gpu_state.depth24_hold = 0;
    gpu_state.depth24_hold_active = 0;
}

void gpu_depth24_upload_reset(void) { gpu_state.depth24_upload_right = 0; }

}  // extern "C"
