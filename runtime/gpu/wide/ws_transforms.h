/* The mode-2 transforms of 2D primitives: a full-screen backdrop stretched over the wide
 * picture, HUD elements moved to the wide edges, capture-slot elements squashed about
 * the centre, and the split-view divider test. Vertex x values are screen x (before the
 * draw offset). */
#ifndef MORVELANT_WS_TRANSFORMS_H
#define MORVELANT_WS_TRANSFORMS_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* 1 when the quad is a full-screen backdrop and its x values were stretched. */
int ws_stretch_fullscreen_quad(int32_t x[4], const int32_t y[4]);
/* A backdrop sprite's screen x and width stretched over the wide picture; 1 when
 * applied (mode 2 outside 2D frames). */
int ws_stretch_backdrop_span(int32_t* x, int32_t* width);
/* Pixels to add to an element from x_min, `width` wide: -E in the left third, +E in the
 * right third, 0 in the middle or when HUD corners do not apply. */
int ws_hud_shift(int x_min, int width);
/* The current packet lies in the left-HUD packet range. */
int ws_in_left_hud_range(void);
/* A capture slot's element squashed about 160, else the HUD shift on every x. */
void ws_shift_vertices(int32_t x[], int count);
/* x about 160 by den/num, rounded away from the element's centre; an element that
 * already spans the screen stays. */
void ws_squash_about_centre(int32_t x[], int count, int den, int num);
/* The rectangle is the one-pixel divider down the middle of a native-wide split view. */
int ws_is_split_divider(int x0, int y0, int x1, int y1, int flag1, int flag2);

#ifdef __cplusplus
}
#endif
#endif
