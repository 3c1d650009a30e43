/* The HUD text overlay of squash mode: the game's small HUD text (on its 8-bit HUD page
 * at VRAM 320..479 x 0..239) is redrawn bolder with an outline, from an overlay image at
 * VRAM (512, 0) that a patch quad puts over the HUD picture, while the text rows of the
 * page are inpainted underneath. VRAM is put back as soon as anything else may need it,
 * keeping whatever the game wrote since. */
#ifndef MORVELANT_GPU_HUD_OVERLAY_H
#define MORVELANT_GPU_HUD_OVERLAY_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

enum {
    HUD_PAGE_X = 320, HUD_PAGE_W = 160, HUD_PAGE_H = 240,            /* halfwords, rows */
    HUD_TEXT_ROW = 15, HUD_TEXT_ROWS = 36, HUD_TEXT_COL = 59, HUD_TEXT_COLS = 207,
    HUD_OVERLAY_X = 512, HUD_OVERLAY_Y = 0,
    HUD_TEXT_COUNT = 2500,                                           /* texels that arm it */
};

typedef struct HudOverlayState {
    int armed, overlay_up, rows_up, saved;
    int clut_x, clut_y;
    int restore_pending;   /* after GP0 0xE3 until the first drawing command */
    int parts_seen;        /* picture parts since 0xE3: bit 0 part 1, bit 1 part 2 */
} HudOverlayState;
const HudOverlayState* gpu_hud_overlay_state(void);

/* A colour of the picture's CLUT is text coloured (5-bit channels). */
int gpu_hud_text_colour(uint16_t colour);
/* The end of the picture upload (320, 0, 160, 240): arms the overlay by its text. */
void gpu_hud_text_overlay_picture_uploaded(void);
void gpu_hud_text_overlay_update(void);
void gpu_hud_text_overlay_restore(void);
/* The draw area's top y, or 0 after a restore (the area touches what the overlay holds). */
int gpu_hud_text_overlay_check_draw_area(void);
/* A VRAM rectangle touching the page or the overlay area restores it; `disarm` for the
 * writers (fills, uploads, copy destinations). */
int gpu_hud_overlay_touches(int x, int y, int w, int h);
void gpu_hud_text_overlay_touch(int x, int y, int w, int h, int disarm);
void gpu_hud_overlay_set_clut(int x, int y);
void gpu_hud_overlay_note_draw_area_start(void);
/* Pre-draw hook 2: the first drawing command after 0xE3 (not a variable sprite). */
void gpu_hud_overlay_first_draw(void);
/* The variable sprite's picture-part steps; returns the part (1, 2) counted, else 0. */
int gpu_hud_overlay_sprite(int x, int y, int w, int h, int clut_x, int clut_y);
/* After a counted part: 1 when both parts were seen and the patch quad is due. */
int gpu_hud_overlay_part_drawn(int part);
/* Save states: flags forgotten without touching VRAM. */
void gpu_hud_overlay_forget(void);

/* The mask, overlay and inpainted rows of the last update (tests). */
const uint8_t* gpu_hud_overlay_mask(void);      /* 36 x 207 */
const uint16_t* gpu_hud_overlay_image(void);    /* 36 x 207 */
const uint16_t* gpu_hud_overlay_rows(void);     /* 36 x 160 */

#ifdef __cplusplus
}
#endif
#endif
