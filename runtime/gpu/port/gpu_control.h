// The control side's own state beside GpuState: the GPUSTAT poll counter and its
// vblank hack, the host vblank callback, and the 24-bit change helpers GP1 shares.
#pragma once
#include <stdint.h>

#include "gpu/display/gpu_display.h"

struct GpuControlState {
    uint32_t status_reads;      // GPUSTAT reads since the last vblank (wraps at 1000)
    int32_t poll_hack;          // -1 unread, else PSX_POLLHACK_VBLANK is "1"
    uint64_t poll_hacks_fired;
    gpu_vblank_fn vblank_callback;
    int32_t deferred_vblanks;   // never fed: the vblank routine calls the callback directly
    int32_t callbacks_running;
};
extern GpuControlState gpu_control;

// A change of the display picture's shape: the tracked 24-bit extents no longer apply.
void gpu_depth24_shape_changed(void);
