// The GP1 port and GPUSTAT.
#include "core/report/picture_events.h"
#include <stdlib.h>

#include "core/bus/irq.h"
#include "core/time/event_ring.h"
#include "gpu/gpu.h"
#include "gpu/gpu_state.h"
#include "gpu/gpu_time.h"
#include "gpu/port/gpu_control.h"
#include "gpu/renderer/renderer.h"
#include "gpu/transfer/gpu_transfer.h"
#include "gpu/wide/ws_model.h"

GpuControlState gpu_control = {0, -1, 0, nullptr, 0, 0};

namespace {

constexpr uint32_t kPollHackReads = 1000;

void reset_port() {
    GpuState& g = gpu_state;
    // The test reads the old mode, so it must come before the mode is set to idle.
    if (g.gp0_mode == GP0_UPLOADING) gpu_vram_upload_abandon();
    g.gp0_mode = GP0_IDLE;
    g.cmd_count = 0;
    g.cmd_capacity = 0;
    g.upload_words_left = 0;
}

// Keeps up to four distinct display x values, oldest first. With 0, 320, 640 and 960 stored, 512
// pushes out 0 and goes last. A value already in the list returns early and keeps its place.
void note_display_start(int32_t x) {
    GpuState& g = gpu_state;
    for (int i = 0; i < g.recent_display_count; ++i)
        if (g.recent_display_x[i] == x) return;
    if (g.recent_display_count == 4) {
        for (int i = 0; i < 3; ++i) g.recent_display_x[i] = g.recent_display_x[i + 1];
        g.recent_display_count = 3;
    }
    g.recent_display_x[g.recent_display_count++] = x;
}

void set_display_start(uint32_t word) {
    GpuState& g = gpu_state;
    const int32_t x = (int32_t)(word & 0x3FF), y = (int32_t)((word >> 10) & 0x1FF);
    // Compared before the new start is stored; afterwards the two would always match and a move
    // would go unnoticed.
    if (x != g.display_x || y != g.display_y) g.depth24_display_right = 0;
    g.display_x = x;
    g.display_y = y;
    note_display_start(x);
    debug_display_ring_push(DISPLAY_EV_DISP_START, uint32_t(x), uint32_t(y));
}

void set_horizontal_range(uint32_t word) {
    GpuState& g = gpu_state;
    const int32_t x1 = (int32_t)(word & 0xFFF), x2 = (int32_t)((word >> 12) & 0xFFF);
    if (x1 != g.hrange_x1 || x2 != g.hrange_x2) gpu_depth24_shape_changed();
    g.hrange_x1 = x1;
    g.hrange_x2 = x2;
}

void set_vertical_range(uint32_t word) {
    GpuState& g = gpu_state;
    const int32_t y1 = (int32_t)(word & 0x3FF), y2 = (int32_t)((word >> 10) & 0x3FF);
    if (y1 != g.vrange_y1 || y2 != g.vrange_y2) gpu_depth24_shape_changed();
    // An empty or reversed range counts as height 0 instead of going negative.
    const int32_t height = y2 > y1 ? y2 - y1 : 0;
    // A movie that changes its height in 24-bit mode re-uploads its frames: hold off.
    if (g.depth24 && g.last_visible_height != 0 && g.last_visible_height != height) {
        g.depth24_upload_right = 0;
        g.depth24_hold = 3;
    }
    g.vrange_y1 = y1;
    g.vrange_y2 = y2;
    // Height 0 is not remembered. After 16 to 256 (240 lines), a range of 16 to 16 in 24-bit mode
    // starts the hold but leaves 240 stored, so a return to 240 lines is not taken as another
    // change.
    if (height != 0) g.last_visible_height = height;
}

void set_display_mode(uint32_t word) {
    GpuState& g = gpu_state;
    const int32_t hres1 = (int32_t)(word & 3), vres = (int32_t)((word >> 2) & 1);
    const int32_t pal = (int32_t)((word >> 3) & 1), depth24 = (int32_t)((word >> 4) & 1);
    const int32_t interlace = (int32_t)((word >> 5) & 1), hres2 = (int32_t)((word >> 6) & 1);
    const int32_t reverse = (int32_t)((word >> 7) & 1);
    // Compares with the old mode, so it has to run before the fields are stored. Interlace and
    // reverse are left out: changing only those keeps the 24-bit tracking.
    if (depth24 != g.depth24 || hres1 != g.hres1 || hres2 != g.hres2 || vres != g.vres ||
        pal != g.pal)
        gpu_depth24_shape_changed();
    g.hres1 = hres1;
    g.vres = vres;
    g.pal = pal;
    gpu_time()->set_video_standard(pal);
    if (depth24 != g.depth24) g.depth24_upload_right = 0;
    // Brings the renderer's copy of VRAM up to date before the CPU-side read-out.
    if (depth24 && !g.depth24) (void)renderer_vram_read(0, 0);
    g.depth24 = depth24;
    g.interlace = interlace;
    // Without interlace there is no field to report, so status bit 13 goes back to 0.
    if (!interlace) g.field_bit = 0;
    g.hres2 = hres2;
    g.reverse = reverse;
}

// Only the low four bits select the value, and it waits in the GPUREAD latch. An index with no
// case leaves the latch as it was.
void gpu_info(uint32_t word) {
    GpuState& g = gpu_state;
    switch (word & 0xF) {
    case 2: g.gpuread_latch = g.texture_window; break;
    case 3: g.gpuread_latch = (uint32_t)g.area_y1 << 10 | (uint32_t)g.area_x1; break;
    case 4: g.gpuread_latch = (uint32_t)g.area_y2 << 10 | (uint32_t)g.area_x2; break;
    case 5:
        // The offsets are signed, so they are masked to 11 bits before packing. An offset_x of -1
        // becomes 0x7FF and doesn't spill into the y field above it.
        g.gpuread_latch = ((uint32_t)g.offset_y & 0x7FF) << 11 | ((uint32_t)g.offset_x & 0x7FF);
        break;
    case 7: g.gpuread_latch = 2; break;  // GPU version
    case 8: g.gpuread_latch = 0; break;
    default: break;
    }
}

bool poll_hack_on() {
    // A negative value means the environment hasn't been read yet. The first call stores 0 or 1,
    // so later changes to the variable have no effect; a value that doesn't start with 1 leaves
    // the option off.
    if (gpu_control.poll_hack < 0) {
        const char* v = getenv("PSX_POLLHACK_VBLANK");
        gpu_control.poll_hack = v && v[0] == '1';
    }
    return gpu_control.poll_hack != 0;
}

}  // namespace

// Forgets the tracked right edge and frame of 24-bit output. The range and mode setters call it
// when the picture's shape changes.
void gpu_depth24_shape_changed(void) {
    gpu_state.depth24_display_right = 0;
    gpu_state.depth24_frame = 0;
}

extern "C" {

void gpu_gp1_write(uint32_t word) {
    GpuState& g = gpu_state;
    // Only six bits of the command byte count, so 0x44 acts as 0x04.
    const uint32_t command = (word >> 24) & 0x3F;
    switch (command) {
    case 0x00: gpu_reset(0); break;
    case 0x01: reset_port(); break;
    case 0x02: g.irq = 0; break;
    case 0x03:
        // Turning the display off may reveal the wide buffers' sides: clear them first.
        if ((word & 1) && !g.display_off && ws_mode() == 2 && ws_clear_reveal()) ws_wide_fill_all();
        g.display_off = (int32_t)(word & 1);
        break;
    case 0x04: g.dma_direction = (int32_t)(word & 3); break;
    case 0x05: set_display_start(word); break;
    case 0x06: set_horizontal_range(word); break;
    case 0x07: set_vertical_range(word); break;
    case 0x08: set_display_mode(word); break;
    case 0x10 ... 0x1F: gpu_info(word); break;
    default:
        // 0x09-0x0F and 0x20-0x3F: a console takes them without effect here.
        gpu_note_bad_command(1, "unknown", command, word);
        break;
    }
    // Reached after every command, rejected ones included.
    gpu_display_changed();
}

uint32_t gpu_status_word(void) {
    const GpuState& g = gpu_state;
    const uint32_t dma = (uint32_t)g.dma_direction & 3;
    // Bits 26 and 28 are fixed at 1, and bit 25 is set for any nonzero DMA direction. With
    // direction 2 and all other fields 0 the word is 0x56000000. The mask on dma keeps it out of
    // bit 31, the odd field.
    return (uint32_t)g.texpage_x | (uint32_t)g.texpage_y << 4 | (uint32_t)g.semi_mode << 5 |
           (uint32_t)g.tex_depth << 7 | (uint32_t)g.dither << 9 |
           (uint32_t)g.draw_to_display << 10 | (uint32_t)g.set_mask << 11 |
           (uint32_t)g.check_mask << 12 | (uint32_t)g.field_bit << 13 |
           (uint32_t)g.reverse << 14 | (uint32_t)g.texture_disable << 15 |
           (uint32_t)g.hres2 << 16 | (uint32_t)g.hres1 << 17 | (uint32_t)g.vres << 19 |
           (uint32_t)g.pal << 20 | (uint32_t)g.depth24 << 21 | (uint32_t)g.interlace << 22 |
           (uint32_t)g.display_off << 23 | (uint32_t)g.irq << 24 | (dma != 0) << 25 | 1u << 26 |
           (uint32_t)g.download_active << 27 | 1u << 28 | dma << 29 | (uint32_t)g.odd_field << 31;
}

uint32_t gpu_read_status(void) {
    GpuState& g = gpu_state;
    // Counts status reads and starts over at 1000, whether or not the option is on.
    if (++gpu_control.status_reads >= kPollHackReads) {
        gpu_control.status_reads = 0;
        // A game that spins on GPUSTAT for the field bit gets its vblank.
        if (poll_hack_on()) {
            ++gpu_control.poll_hacks_fired;
            // Flipped before the status word is built, so the read that triggers this already
            // returns the new field bit.
            g.odd_field ^= 1;
            irq_raise(IRQ_VBLANK, 0);
            debug_event_ring_tap_value(EVENT_DEQ, EVENT_DEV_VBLANK, 0xFFFFFFFFu);
        }
    }
    return gpu_status_word();
}

}  // extern "C"
