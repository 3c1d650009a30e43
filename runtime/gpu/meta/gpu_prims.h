/* Vertex decoding, drawing rules, the game layer's packet recorders and the per-draw
 * bookkeeping the GP0 port calls. */
#ifndef MORVELANT_GPU_PRIMS_H
#define MORVELANT_GPU_PRIMS_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"
#ifdef __cplusplus
extern "C" {
#endif

void gpu_decode_vertex(uint32_t word, int32_t* x, int32_t* y);
/* Smallest and largest vertex x of the current command (polygons); else both the
 * first vertex's x. */
void gpu_prim_x_range(uint32_t opcode, int32_t* min_x, int32_t* max_x);
int gpu_edge_too_long(int x0, int y0, int x1, int y1);
int gpu_grid_cell(uint32_t mode_word, uint32_t clut_word, uint32_t page_word);
int gpu_grid_phase(int32_t v, uint32_t clut);
int ws_unsquash_x(int x, int round_up);

/* Packet recorders for the game's display-list hooks (reads through ctx->read32). */
void gpu_record_draw_packet(cpu_state* ctx, uint32_t address, int32_t value);
void gpu_record_sky_sprite(cpu_state* ctx, uint32_t address);
void gpu_record_tagged_sprite(cpu_state* ctx, uint32_t a, uint32_t b, uint32_t c);
void gpu_set_sprite_anchor_address(uint32_t address);

/* Every drawing command (GP0 0x20-0x7F) before it draws. */
void gpu_meta_note_draw(uint32_t opcode);
void gpu_meta_note_shaded_polygon(void);

#ifdef __cplusplus
}
#endif
#endif
