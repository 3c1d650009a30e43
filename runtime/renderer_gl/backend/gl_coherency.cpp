// Drawn tiles, the GPU-drawn rectangle, pending CPU rectangles, the write-back into the
// native VRAM texture and the coherency journal.
#include "renderer_gl/backend/gl_coherency.h"

#include "renderer_gl/draw/gl_draw_lists.h"

#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_neighbours.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/draw/gl_passes.h"

namespace {

// Everything counts as drawn until presented.
struct Tiles {
    // One word per band of 16 lines and one bit per 16 columns: 32 x 16 covers 512 lines, 64 x 16
    // covers 1024 columns.
    uint64_t band[32];
    Tiles() {
        for (uint64_t& b : band) b = ~0ull;
    }
} drawn_tiles;
uint64_t (&tiles)[32] = drawn_tiles.band;
GlCohEntry journal[GL_COH_RING];
uint64_t journal_count = 0;

// Clips to VRAM; false when nothing is left.
bool clip(int& x1, int& y1, int& x2, int& y2) {
    if (x2 > GL_VRAM_W - 1) x2 = GL_VRAM_W - 1;
    if (x1 < 0) x1 = 0;
    if (y2 > GL_VRAM_H - 1) y2 = GL_VRAM_H - 1;
    if (y1 < 0) y1 = 0;
    // A rectangle wholly outside ends up reversed: columns 1030 to 1040 become 1030 to 1023 and
    // are refused.
    return x1 <= x2 && y1 <= y2;
}

uint64_t column_mask(int x1, int x2) {
    const int a = x1 / 16, b = x2 / 16;
    // Sets bits a to b. For columns 20 to 50, a is 1 and b is 3: upto_b is binary 1111, and
    // clearing bit 0 leaves 1110. A b of 63 is handled apart because shifting a 64-bit value by 64
    // is undefined. The inputs must be clipped first, so that both tile numbers stay within 0 to
    // 63.
    const uint64_t upto_b = b >= 63 ? ~0ull : (1ull << (b + 1)) - 1;
    return upto_b & ~((1ull << a) - 1);
}

bool inside(const GlDirtyRect& outer, int x1, int y1, int x2, int y2) {
    return x1 >= outer.x1 && x2 <= outer.x2 && y1 >= outer.y1 && y2 <= outer.y2;
}

// Folds the new rectangle into a pending entry when the rules allow; true when it did.
bool merge(GlDirtyRect& e, int x1, int y1, int x2, int y2) {
    if (inside(e, x1, y1, x2, y2)) return true;
    // The new rectangle covers the entry, so it takes the entry's place.
    if (x1 <= e.x1 && x2 >= e.x2 && y1 <= e.y1 && y2 >= e.y2) {
        e = {x1, y1, x2, y2, true};
        return true;
    }
    // Same rows, with columns that overlap or touch: an entry of 0 to 15 takes in 16 to 31, since
    // 15 + 1 reaches 16, but not 17 to 31. The union is then an exact rectangle and adds no pixel
    // that neither of them had.
    if (y1 == e.y1 && y2 == e.y2 && e.x2 + 1 >= x1 && x2 >= e.x1 - 1) {
        e.x1 = x1 < e.x1 ? x1 : e.x1;
        e.x2 = x2 > e.x2 ? x2 : e.x2;
        return true;
    }
    if (x1 == e.x1 && x2 == e.x2 && e.y2 + 1 >= y1 && y2 >= e.y1 - 1) {
        e.y1 = y1 < e.y1 ? y1 : e.y1;
        e.y2 = y2 > e.y2 ? y2 : e.y2;
        return true;
    }
    // For other shapes a bounding box could take in pixels of neither rectangle, so they stay
    // separate entries.
    return false;
}

}  // namespace

void gl_coh_log(int kind, int x1, int y1, int x2, int y2) {
    GlCohEntry& e = journal[journal_count % GL_COH_RING];
    e = {(uint32_t)host_frame_number(), (uint8_t)kind, (int16_t)x1, (int16_t)y1, (int16_t)x2, (int16_t)y2};
    ++journal_count;
    // These four kinds also mark their tiles as drawn; the other kinds leave just a journal entry.
    if (kind == GL_COH_PENDING_UPLOADED || kind == GL_COH_FILL || kind == GL_COH_COPY_DEST || kind == GL_COH_DRAWN)
        gl_drawn_tiles_mark(x1, y1, x2, y2, 1);
}

uint64_t gl_coh_count(void) { return journal_count; }
const GlCohEntry* gl_coh_ring(void) { return journal; }

int gl_coh_count_kind(int kind) {
    // Until the ring has filled once, only the first journal_count entries hold events.
    const uint64_t n = journal_count < GL_COH_RING ? journal_count : GL_COH_RING;
    int found = 0;
    for (uint64_t i = 0; i < n; ++i) found += journal[i].kind == kind;
    return found;
}

void gl_drawn_tiles_mark(int x1, int y1, int x2, int y2, int set) {
    if (!clip(x1, y1, x2, y2)) return;
    const uint64_t mask = column_mask(x1, x2);
    for (int band = y1 / 16; band <= y2 / 16; ++band) tiles[band] = set ? tiles[band] | mask : tiles[band] & ~mask;
}

int gl_drawn_tiles_any(int x1, int y1, int x2, int y2) {
    if (!clip(x1, y1, x2, y2)) return 0;
    const uint64_t mask = column_mask(x1, x2);
    for (int band = y1 / 16; band <= y2 / 16; ++band)
        if (tiles[band] & mask) return 1;
    return 0;
}

void gl_drawn_tiles_set_all(void) {
    for (uint64_t& t : tiles) t = ~0ull;
}

void gl_dirty_rect_union(GlDirtyRect* r, int x1, int y1, int x2, int y2) {
    if (!clip(x1, y1, x2, y2)) return;
    // An absent record holds old or default coordinates, and a union with the default 0, 0 would
    // stretch the box to the origin.
    if (!r->present) {
        *r = {x1, y1, x2, y2, true};
        return;
    }
    if (x1 < r->x1) r->x1 = x1;
    if (y1 < r->y1) r->y1 = y1;
    if (x2 > r->x2) r->x2 = x2;
    if (y2 > r->y2) r->y2 = y2;
}

void gl_note_gpu_draw_bounds(const int* xs, const int* ys, int count, int) {
    // The first point is read before the loop, so an empty list has to leave here; it does not
    // count as a primitive either.
    if (count <= 0) return;
    ++gl.primitives_drawn;
    int x1 = xs[0], x2 = xs[0], y1 = ys[0], y2 = ys[0];
    for (int i = 1; i < count; ++i) {
        x1 = xs[i] < x1 ? xs[i] : x1;
        x2 = xs[i] > x2 ? xs[i] : x2;
        y1 = ys[i] < y1 ? ys[i] : y1;
        y2 = ys[i] > y2 ? ys[i] : y2;
    }
    // Drawing is limited to the drawing area, so the bounds are too. A primitive wholly outside it
    // leaves a reversed rectangle, which gl_dirty_rect_union drops.
    x1 = x1 < gl.area_x1 ? gl.area_x1 : x1;
    y1 = y1 < gl.area_y1 ? gl.area_y1 : y1;
    x2 = x2 > gl.area_x2 ? gl.area_x2 : x2;
    y2 = y2 > gl.area_y2 ? gl.area_y2 : y2;
    gl_dirty_rect_union(&gl.drawn, x1, y1, x2, y2);
    gl.gl_newer = true;
    gl_coh_log(GL_COH_DRAWN, x1, y1, x2, y2);
}

void gl_note_cpu_upload_rect(int x1, int y1, int x2, int y2) {
    if (!clip(x1, y1, x2, y2)) return;
    GlPendingRects& p = gl.pending;
    for (int i = 0; i < p.count; ++i)
        if (merge(p.rect[i], x1, y1, x2, y2)) return;
    if (p.count == GL_PENDING_MAX) {
        // Before the renderer is ready the list is not uploaded, so the 16 entries and the new one
        // collapse into a single bounding box.
        if (!gl.ready) {
            GlDirtyRect all = p.rect[0];
            for (int i = 1; i < p.count; ++i)
                gl_dirty_rect_union(&all, p.rect[i].x1, p.rect[i].y1, p.rect[i].x2, p.rect[i].y2);
            gl_dirty_rect_union(&all, x1, y1, x2, y2);
            p.rect[0] = all;
            p.count = 1;
            return;
        }
        // Makes room by uploading; the append below relies on the count having dropped below
        // GL_PENDING_MAX.
        gl_upload_pending_rects();
    }
    p.rect[p.count++] = {x1, y1, x2, y2, true};
}

GlWrapped gl_wrap_rect(int x, int y, int w, int h) {
    GlWrapped r{};
    // The mask wraps because both VRAM sizes are powers of two: 1030 becomes 6 and -1 becomes
    // 1023.
    r.x = x & (GL_VRAM_W - 1);
    r.y = y & (GL_VRAM_H - 1);
    r.w = w > GL_VRAM_W ? GL_VRAM_W : w;
    r.h = h > GL_VRAM_H ? GL_VRAM_H : h;
    // An empty size returns with count 0, so a loop over the pieces does nothing.
    if (r.w <= 0 || r.h <= 0) return r;
    const int right = r.x + r.w > GL_VRAM_W ? GL_VRAM_W - r.x : r.w;
    const int bottom = r.y + r.h > GL_VRAM_H ? GL_VRAM_H - r.y : r.h;
    // For x 1000 and width 100, right is 24: the spans are 1000 to 1023 and 0 to 75. Without a
    // wrap the second span is 0 to -1, which the test below drops.
    const int xs[2][2] = {{r.x, r.x + right - 1}, {0, r.w - right - 1}};
    const int ys[2][2] = {{r.y, r.y + bottom - 1}, {0, r.h - bottom - 1}};
    for (const auto& py : ys)
        for (const auto& px : xs)
            if (px[1] >= px[0] && py[1] >= py[0]) r.piece[r.count++] = {px[0], py[0], px[1], py[1], true};
    return r;
}

void gl_note_cpu_upload_wrapped(int x, int y, int w, int h) {
    const GlWrapped r = gl_wrap_rect(x, y, w, h);
    for (int i = 0; i < r.count; ++i)
        gl_note_cpu_upload_rect(r.piece[i].x1, r.piece[i].y1, r.piece[i].x2, r.piece[i].y2);
}

void gl_vram_resolve_native(void) {
    if (!gl.ready) return;
    // Flushed before gl.drawn is tested, so that drawing noted by the flush is part of this
    // write-back.
    gl_deferred_lists_flush();
    if (!gl.drawn.present) return;
    const GlDirtyRect r = gl.drawn;
    gl.drawn.present = false;
    gl_coh_log(GL_COH_WRITTEN_BACK, r.x1, r.y1, r.x2, r.y2);
    interp_frame_note_vram_write(r.x1, r.y1, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1);
    glBindFramebuffer(GL_FRAMEBUFFER, gl.native_fbo);
    glViewport(0, 0, GL_VRAM_W, GL_VRAM_H);
    gl_cap_set(GL_SCISSOR_TEST, 1);
    // The viewport spans all of VRAM and the scissor confines the draw to the rectangle. Its ends
    // are inclusive, hence the + 1: columns 10 to 19 are 10 wide.
    glScissor(r.x1, r.y1, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1);
    gl_cap_set(GL_BLEND, 0);
    gl_cap_set(GL_STENCIL_TEST, 0);
    glUseProgram(gl.resolve);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gl.scaled_tex);
    glUniform1i(gl.resolve_hr, 0);
    glUniform1i(gl.resolve_scale, gl.scale);
    // Core-profile GL refuses a draw without a bound vertex array, even when no attribute is read.
    glBindVertexArray(gl.vao_empty);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
    gl_cap_set(GL_SCISSOR_TEST, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
