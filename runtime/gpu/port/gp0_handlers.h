/* Drawing handlers of the GP0 executor, run on a complete command in cmd_words. */
#ifndef MORVELANT_GPU_GP0_HANDLERS_H
#define MORVELANT_GPU_GP0_HANDLERS_H
#include <stdint.h>

void gp0_polygon(uint32_t opcode);   /* 0x20-0x3F */
void gp0_rectangle(uint32_t opcode); /* 0x60-0x7F */
/* The texpage that sprites and rectangles pass: rebuilt from the draw mode. */
int gp0_draw_mode_texpage(void);
/* The rectangle flip of the draw mode as the renderer's flip bits. */
int gp0_draw_mode_flip(void);
/* One census record for the drawing command in cmd_words. */
void gpu_census_note(uint32_t opcode);

#endif
