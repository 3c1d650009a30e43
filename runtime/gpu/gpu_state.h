/* The GPU module's one state record. Field order follows the GPU save-state section;
 * add new fields at the end of their group's record only with that section in mind. */
#ifndef MORVELANT_GPU_STATE_H
#define MORVELANT_GPU_STATE_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

#define GPU_VRAM_WIDTH 1024
#define GPU_VRAM_HEIGHT 512

enum gp0_mode {
    GP0_IDLE = 0,
    GP0_COLLECTING = 1,
    GP0_UPLOADING = 2,
    GP0_MONO_POLYLINE = 3,
    GP0_SHADED_POLYLINE = 4,
};

typedef struct CaptureSlot {
    int32_t x, y, valid, state, kind, pending;
} CaptureSlot;

typedef struct GpuState {
    /* GP0 port */
    int32_t gp0_mode;
    uint32_t cmd_words[16];
    int32_t cmd_count;
    int32_t cmd_capacity;
    uint32_t next_packet_address;
    uint32_t cmd_packet_address;
    uint32_t gp0_words_total;
    /* polyline */
    uint16_t poly_color;
    uint16_t poly_prev_color;
    int32_t poly_prev_x, poly_prev_y;
    int32_t poly_semi;
    int32_t poly_phase;
    /* CPU-to-VRAM transfer */
    uint16_t upload_x, upload_y, upload_w, upload_h;
    uint16_t upload_col, upload_row;
    uint32_t upload_words_left;
    /* VRAM-to-CPU transfer */
    int32_t download_active;
    uint16_t download_x, download_y, download_w, download_h;
    uint16_t download_col, download_row;
    uint32_t gpuread_latch;
    /* draw mode */
    int32_t texpage_x, texpage_y, semi_mode, tex_depth;
    int32_t dither, draw_to_display, texture_disable;
    int32_t set_mask, check_mask;
    uint32_t texture_window;
    /* GP0 0xE1 bits 12-13: textured rectangles and sprites read their texels backwards in
     * x and y. GPUSTAT has no bits for them. */
    int32_t rect_flip_x, rect_flip_y;
    /* draw area and offset */
    int32_t area_x1, area_y1, area_x2, area_y2;
    int32_t offset_x, offset_y;
    /* display (writers call gpu_display_changed after a change) */
    int32_t display_x, display_y;
    int32_t hrange_x1, hrange_x2;
    int32_t vrange_y1, vrange_y2;
    int32_t hres1, hres2, vres, pal, pal_at_start, depth24, interlace, reverse;
    int32_t display_off, irq, dma_direction, field_bit, odd_field;
    int32_t recent_display_x[4];
    int32_t recent_display_count;
    int32_t depth24_upload_right, depth24_display_right, depth24_frame;
    int32_t depth24_hold, depth24_hold_active, last_visible_height;
    /* frame capture slots */
    CaptureSlot capture[2];
    int32_t capture_current;
    int32_t capture_enabled;
    /* statistics */
    uint64_t count_nop;      /* 0x00-0x01 */
    uint64_t count_fill;     /* 0x02 */
    uint64_t count_draw;     /* 0x20-0x7F, polylines included */
    uint64_t count_env;      /* 0xE1-0xE6 */
    uint64_t count_transfer; /* 0x80-0xDF */
    uint32_t opcode_counts[256];
    /* GP0/GP1 words that a console would take but this GPU does not serve: counted,
     * reported once per code, and skipped. */
    uint32_t bad_command_count;
    uint32_t bad_gp0_seen[8];
    uint32_t bad_gp1_seen[8];
} GpuState;

extern GpuState gpu_state;

#ifdef __cplusplus
}
#endif
#endif
