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
/* The same with the replay script's entry the picture belongs to (-1 none). */
void gl_frame_shown_entry(int kind, float fraction, int script);
/* A shown picture into the frame log (see gl_shown_log_append_at): its index or -1. */
int frame_log_append(int between, float fraction, int width, int height, uint64_t time, uint64_t serial);
/* A capture just copied: recorded as a drawn picture with PSX_GL_SHOWN_DUMP_DRAWN=1. */
void shown_log_drawn(GLuint framebuffer, int x, int y, int width, int height);
/* The newest mesh's face count and solve counters (camera samples, camera inliers,
 * carried, held, conflicting, departed) as the last geometry redraw copied them. */
void gl_shown_set_mesh_stats(const int stats[7]);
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
