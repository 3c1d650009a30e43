/* Which parts of VRAM changed where: the drawn-tile bitmap (16 x 16 tiles), the
 * GPU-drawn rectangle still to be written back into the native VRAM texture, the
 * pending CPU rectangles still to be uploaded, the write-back itself, and the journal of
 * coherency events. */
#ifndef MORVELANT_RENDERER_GL_COHERENCY_H
#define MORVELANT_RENDERER_GL_COHERENCY_H
#include <stdint.h>

#include "renderer_gl/backend/gl_backend.h"

enum GlCohKind {
    GL_COH_PENDING_UPLOADED = 1,
    GL_COH_FILL = 2,
    GL_COH_COPY_SOURCE = 3,
    GL_COH_COPY_DEST = 4,
    GL_COH_DRAWN = 5,
    GL_COH_WRITTEN_BACK = 6,
    GL_COH_READBACK = 7,
    GL_COH_PRESENTED = 8,
    GL_COH_VRAM_UPLOAD = 9,
    GL_COH_DEBUG_READ = 10,
    GL_COH_COMPARE = 11,
};

#define GL_COH_RING 65536

struct GlCohEntry {
    uint32_t frame;
    uint8_t kind;
    int16_t x1, y1, x2, y2;
};

void gl_coh_log(int kind, int x1, int y1, int x2, int y2);
/* Events logged since start; entry i (of the last GL_COH_RING) is at i % GL_COH_RING. */
uint64_t gl_coh_count(void);
const GlCohEntry* gl_coh_ring(void);
/* Events of `kind` among those still in the ring. */
int gl_coh_count_kind(int kind);

void gl_drawn_tiles_mark(int x1, int y1, int x2, int y2, int set);
int gl_drawn_tiles_any(int x1, int y1, int x2, int y2);
void gl_drawn_tiles_set_all(void);

void gl_note_gpu_draw_bounds(const int* xs, const int* ys, int count, int flag);
void gl_dirty_rect_union(GlDirtyRect* record, int x1, int y1, int x2, int y2);
void gl_note_cpu_upload_rect(int x1, int y1, int x2, int y2);
/* A rectangle placed as VRAM addressing places it: (x, y) wrapped, w and h capped at
 * the VRAM size, cut at the right and bottom edges into up to four inclusive pieces
 * (the parts past an edge continue at x 0 or y 0). */
struct GlWrapped {
    int x, y, w, h;
    GlDirtyRect piece[4];
    int count;
};
GlWrapped gl_wrap_rect(int x, int y, int w, int h);
/* Enters a rectangle that may pass the VRAM edges as its wrapped pieces. */
void gl_note_cpu_upload_wrapped(int x, int y, int w, int h);
void gl_vram_resolve_native(void);

#endif
