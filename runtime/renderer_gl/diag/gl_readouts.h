/* The back end's counters as the debug commands and the run report read them: batch
 * breaks, coherency flags, upload-flush totals, the primitive split and the GL debug
 * messages. Each reader takes the context first when the render thread runs. */
#ifndef MORVELANT_RENDERER_GL_READOUTS_H
#define MORVELANT_RENDERER_GL_READOUTS_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* Textured batches drawn, then the breaks by reason (immediate, semi key, set-mask,
 * filter word, backdrop, texture window, capacity). */
void gl_renderer_batch_diag(uint64_t out8[8]);
/* Each optional: GL VRAM newer than the CPU copy; the deferred draw lists as count and
 * the union of their areas (x1, y1, x2, y2; zeros without lists); the GPU-drawn
 * rectangle as valid flag, x1, y1, x2, y2. */
void gl_renderer_diag(int* gl_newer, int lists5[5], int drawn5[5]);
/* Upload flushes, rectangles, pixels, conversion, upload and draw ticks (counted while
 * PSX_RUNTIME_PERF_DIAG is on). */
void gl_renderer_runtime_diag(uint64_t out6[6]);
/* The draws whose bounds were noted; the share of them through the textured polygon
 * path in `textured_share` when given. */
uint64_t gl_renderer_perf_prim_split(double* textured_share);
/* The messages lost since the last call in `overflow`; the oldest waiting message, when
 * there is one, into the buffer with its id, severity class (2 high, 1 other) and the
 * interpolation-context flag, removed from the store: 1. Else 0. */
int gl_renderer_take_debug_message(char* text, int size, uint32_t* id, int* severity, int* flag, uint32_t* overflow);

/* Kept by the mirror and the textured path. */
void gl_upload_totals(uint64_t out6[6]);
/* PSX_RUNTIME_PERF_DIAG is read again at the next flush (read once otherwise). */
void gl_upload_diag_reread_environment(void);
void gl_note_textured_polygon(void);

#ifdef __cplusplus
}
#endif
#endif
