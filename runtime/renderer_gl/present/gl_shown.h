/* Every picture the renderer shows passes here before its swap: the snapshot of the
 * shown frame, the shown-picture log and counters, and the shown-frame recording
 * (pictures written as "shown_%04d.ppm" with a "shown.csv" index once all are taken). */
#ifndef MORVELANT_RENDERER_GL_SHOWN_H
#define MORVELANT_RENDERER_GL_SHOWN_H
#include <epoxy/gl.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

enum { GL_SHOWN_FRAME = 0, GL_SHOWN_BETWEEN = 1, GL_SHOWN_DRAWN = 2 };

/* A picture of `kind` is in the back buffer and about to be shown. */
void gl_frame_shown(int kind, float fraction);
/* Start-up: a recording asked for by PSX_GL_SHOWN_DUMP (with _WIDTH, _COUNT, _SKIP);
 * one already running goes on. */
void gl_shown_dump_from_environment(void);
/* The w x h rectangle at (x, y) of `framebuffer` (0: the back buffer) scaled to
 * out_w x out_h, RGB rows bottom-up; 0 when it could not be read. */
int gl_read_picture_rgb(GLuint framebuffer, int x, int y, int w, int h, int out_w, int out_h, uint8_t* out);

#ifdef __cplusplus
}
#endif
#endif
