/* The GPU's control side: GP1, GPUSTAT, the displayed picture's geometry, the vblank
 * routine with its host callback, the 24-bit display read-out and displayed colours. */
#ifndef MORVELANT_GPU_DISPLAY_H
#define MORVELANT_GPU_DISPLAY_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

typedef struct GpuDisplayInfo {
    int32_t start_x, start_y;   /* display start in VRAM */
    int32_t width;              /* pixels, at most 640 */
    int32_t visible_height;     /* displayed VRAM lines, at most 512 */
    int32_t output_height;      /* lines of the output picture */
    int32_t top_offset;         /* output lines above the picture */
    int32_t vram_crop;          /* VRAM lines skipped at the top */
    int32_t centre_offset;      /* vertical centring offset */
    int32_t depth24;
    int32_t display_off;
} GpuDisplayInfo;

/* Ports. */
void gpu_gp1_write(uint32_t word);
uint32_t gpu_read_status(void);
/* GPUSTAT as the guest would read it, without the read's side effects. */
uint32_t gpu_status_word(void);
uint32_t gpu_read_data(void);

/* Geometry. */
void gpu_display_info(GpuDisplayInfo* out);
/* The same, without the copy: valid on this thread until the display mode changes. */
const GpuDisplayInfo* gpu_display_geometry(void);
/* Every writer of GpuState's display fields calls this after the change. */
void gpu_display_changed(void);
int gpu_display_width(void);
/* The visible height of gpu_display_info. */
int gpu_visible_height(void);
/* The recent display-start x values, oldest first; returns their count (0-4). */
int gpu_recent_display_starts(int32_t out[4]);

/* Vblank: called once per raised vblank. The callback runs last, directly. */
typedef void (*gpu_vblank_fn)(void);
void gpu_vblank(void);
void gpu_set_vblank_callback(gpu_vblank_fn fn);
void gpu_run_vblank_callbacks(void);
void gpu_clear_vblank_callbacks(void);
void gpu_vblank_callback_unlock(void);

/* 24-bit display. */
int gpu_display_is_24bit(void);
void gpu_flag_24bit_frame(void);
int gpu_depth24_frame(void);
int gpu_depth24_hold_active(void);
void gpu_depth24_hold_clear(void);
void gpu_depth24_upload_reset(void);
/* Opaque 0xFFRRGGBB rows of row_pixels; returns the rows converted (0 on bad
 * arguments). out_width, when given, receives the valid width. */
int gpu_display_read_rgb24(const GpuDisplayInfo* info, uint32_t* pixels, int row_pixels,
                           int right_margin, int* out_width);

/* Displayed colours after the screen model (0 raw, 1 crt, 2 composite, 3 trinitron;
 * PSX_SCREEN naming a model wins over the selected one). */
void gpu_display_pixel(const GpuDisplayInfo* info, int x, int y, uint8_t* r, uint8_t* g,
                       uint8_t* b);
uint32_t gpu_display_pixel_rgb(const GpuDisplayInfo* info, int x, int y);
void gpu_set_screen_model(int index);
/* The model in force after the last colour query (0 when the raw path is used). */
int gpu_screen_model_in_use(void);

#ifdef __cplusplus
}
#endif
#endif
