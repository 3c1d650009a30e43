/* Read-outs of the GPU for the debug commands, the host and the game layer: counters,
 * display and draw-area values, the transfer logs by index, the widescreen answers and
 * the blocks that stay empty in this build. */
#ifndef MORVELANT_GPU_QUERIES_H
#define MORVELANT_GPU_QUERIES_H
#include <stdint.h>

#include "gpu/transfer/gpu_transfer_log.h"
#ifdef __cplusplus
extern "C" {
#endif

/* 0 outside VRAM, else the renderer's pixel. */
uint16_t gpu_vram_pixel(int x, int y);
void gpu_gp0_class_counts(uint64_t* nop, uint64_t* fill, uint64_t* draw, uint64_t* env, uint64_t* transfer);
uint32_t gpu_opcode_count(uint32_t opcode);
int gpu_opcode_table_size(void);
int gpu_vk_stats_empty(uint32_t* a, uint32_t* b);
void gpu_geometry_stats_empty(const void** a, const void** b, const void** c, const void** d, const void** e);
void gpu_display_ranges(int32_t* x1, int32_t* x2, int32_t* y1, int32_t* y2, int32_t* hres1, int32_t* hres2);
typedef struct GpuDrawAreaInfo {
    int32_t x1, y1, x2, y2, offset_x, offset_y;
} GpuDrawAreaInfo;
void gpu_draw_area_info(GpuDrawAreaInfo* out);

/* The upload log by index; 0 outside 0..count-1. */
int gpu_upload_log_args(int index, uint32_t* sp, uint32_t* ra, uint32_t* a0, uint32_t* a1);
int gpu_upload_log_regs(int index, uint32_t* s1, uint32_t* s2, uint32_t stack[10]);
/* The download ring, index 0 the oldest record kept. */
int gpu_download_log_count(void);
uint64_t gpu_download_log_total(void);
uint32_t gpu_download_log_frame(int index);
int gpu_download_log_record(int index, GpuDownloadRecord* out);

int gpu_frame_is_2d_captured(void);
int gpu_ws_display_width(void);
void gpu_ws_frame_counters(int* active, int* left_age, int* right_age);
int gpu_margin_suppressed(void);
/* 48-byte blocks: the tag statistics count nothing here; the tag counts are the packet
 * cache's lookups by the HUD anchors (a) and by the flat test (b). */
void gpu_ws_tag_stats(uint8_t* a, uint8_t* b);
void gpu_ws_tag_counts(uint8_t* a, uint8_t* b);
typedef struct GpuConeSiteRecord {
    uint32_t address;
    uint64_t outcomes[8];
} GpuConeSiteRecord;
int gpu_aspect_cone_site_lookup(uint32_t address, GpuConeSiteRecord* out);
int gpu_projection_correction_state(int* out);
int gpu_tilemap_mode(void);
void gpu_note_precise_write(int x, int y);

#ifdef __cplusplus
}
#endif
#endif
