/* What a game tells the GPU about its HUD, over the HUD squash's settings: the guest word
 * that identifies the HUD's display list and its regions, the position HUD scaling
 * compares with while no list is identified, the text font, glyph cells and layout page,
 * and the region in use for the frame. */
#ifndef MORVELANT_GPU_HUD_FACTS_H
#define MORVELANT_GPU_HUD_FACTS_H
#include <stdint.h>

#include "gpu/wide/ws_squash.h"

#ifdef __cplusplus
extern "C" {
#endif

/* regions: count rows of six integers (left, top, right, bottom, anchor x, anchor y); at
 * most four are taken; returns how many. */
int gpu_set_hud_list(uint32_t word_address, int mode, const int32_t (*regions)[6], int count);
void gpu_set_hud_base(int32_t value);
int32_t gpu_hud_base(void);
void gpu_set_hud_font(int32_t palette_x, int32_t palette_y, int32_t page_x, int32_t page_y);
void gpu_set_hud_glyph_area(int32_t page_x, int32_t page_y, int32_t u, int32_t width, int32_t v, int32_t height);
void gpu_set_hud_text_page(int32_t page_x, int32_t page_y);
void gpu_mark_hud_region(int index);

#ifdef __cplusplus
}
#endif
#endif
