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
/* The one-pixel divider down the middle of a split view (screen x, y): drawn on the
 * normal target; true when it was. */
bool gp0_split_divider(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);
/* A covering element (VRAM x) that holds the native-wide window reaches over the margins
 * in mode 2. */
void gp0_widen_over_margins(int32_t* x0, int32_t* x1);

#endif
