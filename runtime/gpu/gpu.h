/* The GPU: VRAM, the GP0 command port and its drawing commands. Every drawing
 * operation leaves through the current renderer table (gpu/renderer.h). */
#ifndef MORVELANT_GPU_H
#define MORVELANT_GPU_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* Lifecycle. gpu_reset(1) also clears VRAM and marks all of it written. */
void gpu_init(void);
void gpu_reset(int clear_vram);
/* The start-up video standard (the disc's region); the timers take it too. */
void gpu_set_video_standard(int pal);

/* The 1024x512 16-bit VRAM, row-major. */
uint16_t* gpu_vram(void);

/* GP0 port. */
void gpu_gp0_write(uint32_t word);
void gpu_gp0_write_from_dma(uint32_t word);
/* DMA block path: words taken as one parameter run (0: write them one by one). */
uint32_t gpu_gp0_write_packet(uint32_t address, const uint32_t* words, uint32_t count);
uint32_t gpu_gp0_words_wanted(uint32_t first_word);
int gpu_gp0_idle(void);
/* Words of a GP0 command by its opcode byte; -1 polyline, 0 invalid. */
int gpu_gp0_command_length(uint32_t opcode);
void gpu_set_packet_source(uint32_t address);
uint32_t gpu_gp0_word_count(void);
void gpu_gp0_dispatch(void);
void gpu_gp0_execute(uint32_t opcode);
/* Returns the port to idle, dropping a partial command or transfer. */
void gpu_gp0_abort(void);

/* The y draw offsets of the current frame (GP0 0xE5): lowest, highest, how many. */
typedef struct GpuOffsetYStats {
    int32_t min, max;
    uint32_t count;
} GpuOffsetYStats;
const GpuOffsetYStats* gpu_offset_y_stats(void);

/* The 15-bit form of a 24-bit colour word. */
uint16_t gpu_color15(uint32_t word);

/* Draw-area rejection and the triangle size test. */
int gpu_draw_area_extension(void);
int gpu_prim_outside_draw_area(const int32_t* xs, const int32_t* ys, int n);
int gpu_rect_outside_draw_area(int32_t x, int32_t y, int32_t w, int32_t h);
int gpu_triangle_too_large(const int32_t* xs, const int32_t* ys, int i0, int i1, int i2);

/* A GP0 or GP1 word the GPU does not serve: counted, reported once per port and code
 * on standard error ("GPU GP0 unknown command ..."), then skipped. */
void gpu_note_bad_command(int port, const char* what, uint32_t code, uint32_t word);
uint32_t gpu_bad_command_count(void);

/* GPU registers on the memory bus (0x1F801810 GP0/GPUREAD, 0x1F801814 GP1/GPUSTAT). */
void gpu_register_io(void);
/* GPUREAD, GPUSTAT and GP1 are in gpu/gpu_display.h. */

#ifdef __cplusplus
}
#endif
#endif
