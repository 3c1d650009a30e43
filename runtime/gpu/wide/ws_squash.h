/* HUD squash and HUD scale: in squash mode the 2D elements are squeezed back by den'/num'
 * about an anchor (their screen edge, their group or the centre) so that the stretched
 * picture shows them in their own shape, and optionally scaled toward their corner.
 * Screen x is taken before the draw offset. Nothing moves while the squash ratio is 1 or
 * in a 2D frame. */
#ifndef MORVELANT_WS_SQUASH_H
#define MORVELANT_WS_SQUASH_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

typedef struct WsHudBox {
    int32_t x0, y0, x1, y1, anchor_x, anchor_y;
} WsHudBox;

/* x squeezed about a, rounded half away. */
int32_t ws_squash_about(int32_t x, int32_t a);
/* den'/num' while squash is asked for and the frame is not 2D, else 1. */
double ws_squash_factor(void);

/* Rectangles and sprites: the new width, 0 when not handled; y and h may change too. */
int ws_squash_rect(int32_t* x, int32_t* y, int32_t w, int32_t* h);
/* Quads and vertex lists of the auto UI ring; 1 when handled. */
int ws_squash_quad(int32_t x[4], int32_t y[4]);
int ws_squash_vertices(int32_t x[], int32_t y[], int count);
/* An axis-aligned quad inside its owner's HUD box. */
int ws_box_squash_quad(int32_t x[4], int32_t y[4]);
int ws_squash_text_run(int32_t* x, int32_t w);
int32_t ws_anchor_by_position(int32_t x, int32_t w);
int ws_hud_scale_rect(int32_t* x, int32_t* y, int32_t* w, int32_t* h);
/* A capture slot's element squeezed about 160; returns the width. */
int ws_capture_slot_rect(int32_t* x, int32_t w);
int ws_anchor_from_packet_cache(int32_t* anchor);

/* The sub-pixel fractions of the last text run (1 while one is pending; taking it clears). */
int ws_take_text_tilt(float* left, float* right);
/* The last ws_squash_rect placed its element by a HUD box or the HUD scale. */
int ws_squash_rect_scaled(void);

/* Settings of the game layer. */
int ws_set_hud_boxes(uint32_t owner_pointer_address, uint32_t window_length, const WsHudBox* boxes, int count);
void ws_set_hud_text_width(int32_t width);
void ws_set_hud_font_page(int32_t x, int32_t y);
void ws_set_hud_text_stroke(int32_t palette_x, int32_t palette_y, int32_t page_x, int32_t page_y);
void ws_set_hud_text_stroke_style(int32_t page_x, int32_t page_y, int32_t box_u, int32_t box_v, int32_t box_w,
                                  int32_t box_h);
void ws_set_hud_squash(int on);
int ws_hud_squash(void);

typedef struct WsHudText {
    int32_t width, font_x, font_y;
    int32_t stroke[4], style[6];
    int stroke_set, style_set;
} WsHudText;
const WsHudText* ws_hud_text(void);
/* Forgets the text width, font page, stroke and style. */
void ws_clear_hud_text(void);

/* The end of a GPU list walk: the list's cached text anchor goes. */
void ws_squash_list_end(void);
void ws_squash_reset(void);

#ifdef __cplusplus
}
#endif
#endif
