// The back end's counters for the debug commands.
#include "renderer_gl/diag/gl_readouts.h"

#include <stdio.h>
#include <string.h>

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/draw/gl_draw_lists.h"
#include "renderer_gl/diag/gl_debug.h"

namespace {

// Copies back-end counters into buffers the caller supplies. Each reader first passes its own name
// to gl_render_sync and, when that fails, leaves the output arrays as they were; the primitive
// split alone reports zeros instead. The one counter kept here is raised through
// gl_note_textured_polygon and read only as the numerator of that split.
uint64_t textured_polygons = 0;

}  // namespace

extern "C" {

void gl_note_textured_polygon(void) { ++textured_polygons; }

void gl_renderer_batch_diag(uint64_t out8[8]) {
    if (!gl_render_sync("gl_renderer_batch_diag") || !out8) return;
    memcpy(out8, gl.breaks, sizeof gl.breaks);
}

void gl_renderer_diag(int* gl_newer, int lists5[5], int drawn5[5]) {
    if (!gl_render_sync("gl_renderer_diag")) return;
    if (gl_newer) *gl_newer = gl.gl_newer ? 1 : 0;
    if (lists5) lists5[0] = gl_deferred_lists_state(&lists5[1]);
    if (drawn5) {
        const GlDirtyRect& d = gl.drawn;
        const int v[5] = {d.present ? 1 : 0, d.x1, d.y1, d.x2, d.y2};
        memcpy(drawn5, v, sizeof v);
    }
}

void gl_renderer_runtime_diag(uint64_t out6[6]) {
    if (!gl_render_sync("gl_renderer_runtime_diag") || !out6) return;
    gl_upload_totals(out6);
}

uint64_t gl_renderer_perf_prim_split(double* textured_share) {
    if (!gl_render_sync("gl_renderer_perf_prim_split")) {
        if (textured_share) *textured_share = 0.0;
        return 0;
    }
    const uint64_t noted = gl.primitives_drawn;
    // With nothing noted the share is 0 instead of a division by zero; 30 textured out of 120
    // noted gives 0.25.
    if (textured_share) *textured_share = noted ? (double)textured_polygons / (double)noted : 0.0;
    return noted;
}

int gl_renderer_take_debug_message(char* text, int size, uint32_t* id, int* severity, int* flag, uint32_t* overflow) {
    if (!gl_render_sync("gl_renderer_take_debug_message")) return 0;
    GlDebugMessage m;
    unsigned lost = 0;
    const int taken = gl_debug_message_take(&m, &lost);
    // Written before the early return, so the caller learns of lost messages even when none is
    // waiting.
    if (overflow) *overflow = lost;
    if (!taken) return 0;
    // Longer text is cut to size - 1 characters and still terminated.
    if (text && size > 0) snprintf(text, (size_t)size, "%s", m.text);
    if (id) *id = m.id;
    if (severity) *severity = m.severity;
    if (flag) *flag = m.from_interpolation;
    return 1;
}

}  // extern "C"
