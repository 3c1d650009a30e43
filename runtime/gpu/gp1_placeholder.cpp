// The least of GP1 and GPUSTAT that the drawing side needs until the display module
// arrives: resets, the port abort, and a status word that always reports ready.
#include "gpu/gpu.h"
#include "gpu/gpu_state.h"
#include "gpu/gpu_transfer.h"

extern "C" {

void gpu_gp1_write(uint32_t word) {
    switch (word >> 24) {
    case 0x00: gpu_reset(0); break;
    case 0x01: gpu_gp0_abort(); break;
    default: break;
    }
}

uint32_t gpu_read_gpustat(void) {
    const GpuState& g = gpu_state;
    uint32_t s = (uint32_t)g.texpage_x | (uint32_t)g.texpage_y << 4 | (uint32_t)g.semi_mode << 5 |
                 (uint32_t)g.tex_depth << 7 | (uint32_t)g.dither << 9 |
                 (uint32_t)g.draw_to_display << 10 | (uint32_t)g.set_mask << 11 |
                 (uint32_t)g.check_mask << 12 | (uint32_t)g.texture_disable << 15 |
                 (uint32_t)g.display_off << 23;
    // Ready for a command word, for VRAM reads and for DMA blocks.
    s |= 1u << 26 | 1u << 27 | 1u << 28;
    return s;
}

uint32_t gpu_read_gpuread(void) { return gpu_state.gpuread_latch; }

int gpu_display_width(void) { return 0; }
int gpu_visible_height(void) { return 0; }

}  // extern "C"
