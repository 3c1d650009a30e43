/* The picture the presenter shows: a history slot whole, or the blend of the older and
 * the newer capture at a fraction, drawn into the window's default framebuffer. */
#ifndef MORVELANT_RENDERER_GL_INTERP_DRAW_H
#define MORVELANT_RENDERER_GL_INTERP_DRAW_H
#include <epoxy/gl.h>
#include <stdint.h>

/* Under interp_mutex with the default framebuffer bound; draws into (x, y, width,
 * height) and returns the fraction drawn (1 when it showed the slot whole). `vao` is
 * the calling context's own vertex array. */
double interp_draw_picture(double fraction, int slot, int show_whole, uint64_t start_deadline, int x, int y,
                           int width, int height, GLuint vao);

#endif
