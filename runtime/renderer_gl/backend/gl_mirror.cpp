// CPU writes into the mirror (pending rectangles and their upload), the readback into
// the CPU VRAM, and the 24-bit display rules that keep movie frames out of the mirror.
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "gpu/display/gpu_display.h"
#include "gpu/soft/sw_renderer.h"
#include "gpu/transfer/vram_tracking.h"
#include "platform/sdl/sdl_gl.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_coherency.h"
#include "renderer_gl/draw/gl_draw_lists.h"
#include "renderer_gl/backend/gl_neighbours.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/draw/gl_passes.h"

namespace {

// Moves VRAM contents between the CPU's 16-bit copy and the GL mirror. Writes reach the CPU copy
// at once and are only noted as rectangles; gl_upload_pending_rects later puts them into two
// native textures and draws them into the scaled target. gl_sync_cpu_vram goes the other way, and
// does so only when gl.gl_newer says the mirror is ahead. While the display is 24-bit, movie-sized
// uploads gather in gl.depth24_rect instead, and gl_end_24bit_display queues that area once the
// mode ends. The upload path also keeps optional timing totals.
struct UploadDiag {
    int on = -1;
    uint64_t flushes = 0, rects = 0, pixels = 0;
    uint64_t convert_ticks = 0, upload_ticks = 0, draw_ticks = 0;
};
UploadDiag diag;

// The environment is read once, while diag.on is negative. An unset or empty value, or one
// starting with 0, turns counting off.
bool perf_diag_on() {
    if (diag.on < 0) {
        const char* v = getenv("PSX_RUNTIME_PERF_DIAG");
        diag.on = v && v[0] && v[0] != '0';
    }
    return diag.on != 0;
}

// R, G, B in the top five bits of each byte, alpha the mask bit.
void convert_rows(const GlDirtyRect& r) {
    // Rectangle bounds are inclusive, hence the + 1. Rows are packed without gaps, so gl.staging
    // must hold w * h * 4 bytes.
    const int w = r.x2 - r.x1 + 1;
    uint8_t* out = gl.staging;
    for (int y = r.y1; y <= r.y2; ++y) {
        const uint16_t* row = gl.vram + (size_t)y * GL_VRAM_W + (size_t)r.x1;
        for (int i = 0; i < w; ++i, out += 4) {
            // For example, 0x801F becomes 248, 0, 0, 255 and 0x7FFF becomes 248, 248, 248, 0.
            const uint16_t p = row[i];
            out[0] = (uint8_t)((p & 31) << 3);
            out[1] = (uint8_t)(((p >> 5) & 31) << 3);
            out[2] = (uint8_t)(((p >> 10) & 31) << 3);
            out[3] = (p & 0x8000) ? 255 : 0;
        }
    }
}

// Performance-counter ticks since `since`, for the totals (0 when not counting).
uint64_t ticks_since(uint64_t since) { return diag.on > 0 ? platform_sdl_perf_counter() - since : 0; }
// Reads diag.on as it stands, so perf_diag_on must have run first; an undecided -1 counts as off.
uint64_t ticks_now() { return diag.on > 0 ? platform_sdl_perf_counter() : 0; }

// Each rectangle goes up twice: converted to RGBA for the copy program to draw from, and as raw
// 16-bit words for the integer texture.
void upload_native(const GlDirtyRect& r) {
    const int w = r.x2 - r.x1 + 1, h = r.y2 - r.y1 + 1;
    const uint64_t t0 = ticks_now();
    convert_rows(r);
    diag.convert_ticks += ticks_since(t0);
    const uint64_t t1 = ticks_now();
    // With an unpack buffer bound, GL would take the staging pointer as an offset into that
    // buffer.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, gl.native_color_tex);
    glTexSubImage2D(GL_TEXTURE_2D, 0, r.x1, r.y1, w, h, GL_RGBA, GL_UNSIGNED_BYTE, gl.staging);
    const uint16_t* first = gl.vram + (size_t)r.y1 * GL_VRAM_W + (size_t)r.x1;
    // The raw words are read straight out of VRAM, so GL must step a whole VRAM row between lines.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GL_VRAM_W);
    glBindTexture(GL_TEXTURE_2D, gl.native_vram_tex);
    if (gl.upload_pbo) {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, gl.upload_pbo);
        // The last row counts only w words, not a full stride. Otherwise a rectangle on the bottom
        // row with x1 above 0 would read past the end of VRAM.
        glBufferData(GL_PIXEL_UNPACK_BUFFER, ((GLsizeiptr)(h - 1) * GL_VRAM_W + w) * 2, first, GL_STREAM_DRAW);
        // With the buffer bound, the null pointer means offset 0.
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.x1, r.y1, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT, nullptr);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.x1, r.y1, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT, first);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    diag.upload_ticks += ticks_since(t1);
    interp_frame_note_vram_write(r.x1, r.y1, w, h);
}

void upload_stencil(int pass) { gl_stencil_write_mask_bit(pass == 2); }

// Visits the CPU VRAM rows under the 24-bit upload rectangle: f(row, index, width).
template <typename F>
void each_held_row(F&& f) {
    const GlDirtyRect& r = gl.depth24_rect;
    const size_t w = (size_t)(r.x2 - r.x1 + 1);
    for (int y = r.y1; y <= r.y2; ++y) f(gl.vram + (size_t)y * GL_VRAM_W + (size_t)r.x1, (size_t)(y - r.y1), w);
}

}  // namespace

void gl_use_copy_program(GLuint source, int mask_set, int source_div) {
    gl_bind_vram_target(0);
    gl_cap_set(GL_BLEND, 0);
    glUseProgram(gl.copy.program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    glUniform1i(gl.copy.src, 0);
    glUniform1i(gl.copy.maskset, mask_set);
    glUniform1i(gl.copy.src_div, source_div);
}

// Needs gl_use_copy_program first, since only the pass number is set here. The callback sets the
// stencil state before each of the two draws over the same quad.
void gl_copy_program_passes(int x, int y, int w, int h, void (*stencil)(int pass)) {
    const float x1 = (float)x, y1 = (float)y, x2 = (float)(x + w), y2 = (float)(y + h);
    const float quad[12] = {x1, y1, x2, y1, x1, y2, x2, y1, x1, y2, x2, y2};
    glBindVertexArray(gl.vao_copy);
    glBindBuffer(GL_ARRAY_BUFFER, gl.vbo_copy);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
    for (int pass = 1; pass <= 2; ++pass) {
        stencil(pass);
        glUniform1i(gl.copy.stp_pass, pass);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }
}

extern "C" void gl_upload_pending_rects(void) {
    if (!gl.ready || gl.pending.count == 0 || !gl.vram) return;
    const bool counting = perf_diag_on();
    // Primitives queued before these writes must be drawn before the writes cover them.
    gl_flush_untextured_batch();
    gl_flush_textured_batches();
    // Waiting draws keep sampling the texels as they were.
    gl_snapshot_vram_for_lists();
    // The list is copied and emptied first, so a nested call finds nothing pending and returns.
    const GlPendingRects list = gl.pending;
    gl.pending.count = 0;
    for (int i = 0; i < list.count; ++i) {
        const GlDirtyRect& r = list.rect[i];
        gl_coh_log(GL_COH_PENDING_UPLOADED, r.x1, r.y1, r.x2, r.y2);
        upload_native(r);
        if (counting) diag.pixels += (uint64_t)(r.x2 - r.x1 + 1) * (uint64_t)(r.y2 - r.y1 + 1);
    }
    if (counting) {
        ++diag.flushes;
        diag.rects += (uint64_t)list.count;
    }
    const uint64_t t0 = ticks_now();
    // The draws wait until all textures are uploaded, because upload_native leaves texture 0 bound
    // and would undo the source binding made here.
    gl_use_copy_program(gl.native_color_tex, 0, gl.scale);
    glUniform2i(gl.copy.src_off, 0, 0);
    for (int i = 0; i < list.count; ++i) {
        const GlDirtyRect& r = list.rect[i];
        const int w = r.x2 - r.x1 + 1, h = r.y2 - r.y1 + 1;
        gl_scissor_scaled(r.x1, r.y1, w, h);
        gl_copy_program_passes(r.x1, r.y1, w, h, upload_stencil);
    }
    diag.draw_ticks += ticks_since(t0);
    gl_reset_draw_state();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

extern "C" void gl_upload_diag_reread_environment(void) { diag.on = -1; }

extern "C" void gl_upload_totals(uint64_t out[6]) {
    const uint64_t v[6] = {diag.flushes, diag.rects, diag.pixels, diag.convert_ticks, diag.upload_ticks, diag.draw_ticks};
    memcpy(out, v, sizeof v);
}

extern "C" void gl_sync_cpu_vram(void) {
    if (!gl.ready || !gl.gl_newer || !gl.vram) return;
    // Order matters: queued draws, then CPU writes, then the resolve to native size. A write still
    // pending would be overwritten in the CPU copy by older texels.
    gl_flush_batches();
    gl_upload_pending_rects();
    gl_vram_resolve_native();
    // Movie frames held back from the mirror live only in the CPU VRAM: they survive
    // the readback.
    std::vector<uint16_t> held;
    if (gl.depth24_rect.present)
        each_held_row([&held](uint16_t* row, size_t i, size_t w) {
            // Rows arrive in order from index 0, so each resize adds one row and keeps the earlier
            // ones.
            held.resize((i + 1) * w);
            memcpy(&held[i * w], row, w * sizeof(uint16_t));
        });
    glBindFramebuffer(GL_FRAMEBUFFER, gl.native_fbo);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, GL_VRAM_W, GL_VRAM_H, GL_RED_INTEGER, GL_UNSIGNED_SHORT, gl.vram);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!held.empty())
        each_held_row([&held](uint16_t* row, size_t i, size_t w) { memcpy(row, &held[i * w], w * sizeof(uint16_t)); });
    // The readback replaced the whole CPU copy, so every page counts as written.
    vram_mark_pages_written(0, GL_VRAM_H);
    gl.gl_newer = false;
    gl_coh_log(GL_COH_READBACK, 0, 0, GL_VRAM_W - 1, GL_VRAM_H - 1);
}

void gl_end_24bit_display(void) {
    if (!gl.ready || !gl.depth24_rect.present) return;
    const GlDirtyRect r = gl.depth24_rect;
    // Cleared before the area is queued, with the bounds kept in r.
    gl.depth24_rect.present = false;
    // What the display showed is in the CPU VRAM: it re-enters the mirror from there
    // (clearing it would reach the CPU copy at the next readback).
    gl_note_cpu_upload_rect(r.x1, r.y1, r.x2, r.y2);
    gl_drawn_tiles_mark(r.x1, r.y1, r.x2, r.y2, 1);
}

// Acts only on a change of mode; otherwise it returns at one of the gl.depth24 tests.
void gl_track_24bit_display(void) {
    if (!gl_on_render_thread() && gpu_display_is_24bit()) {
        if (gl.depth24) return;
        // Writes made before the switch are the guest's: they go in, not away.
        gl_upload_pending_rects();
        gl.depth24_rect.present = false;
        gl.depth24 = true;
        return;
    }
    if (!gl.depth24) return;
    gl_upload_pending_rects();
    gl_end_24bit_display();
    gpu_depth24_upload_reset();
    gl.depth24 = false;
}

namespace {

// An upload the size of the displayed 24-bit picture is a movie frame.
bool movie_upload(int w, int h) {
    GpuDisplayInfo info{};
    gpu_display_info(&info);
    // Width in 16-bit words of a row of 3-byte pixels: 320 pixels take 480 words, and an upload
    // counts as wide from 360.
    int m = (info.width * 3 + 1) / 2;
    if (m < 8) m = 8;
    const int hv = info.visible_height;
    const bool wide = w >= 3 * m / 4;
    if (hv <= 0 && h <= 17 && wide) return true;
    // With 240 visible lines, wide uploads of 232 to 256 rows match.
    if (hv > 0 && hv - 8 <= h && h <= hv + 16 && wide) return true;
    // Failing that, half the picture's area is enough: 57600 words for 480 by 240.
    return (int64_t)w * h >= (int64_t)m * (hv <= 0 ? 1 : hv) / 2;
}

}  // namespace

void gl_vram_upload(int x, int y, int w, int h, const uint16_t* pixels) {
    // The CPU copy is written first, because the later upload reads its texels from there and not
    // from pixels.
    sw_renderer_vram_upload(x, y, w, h, pixels);
    gl_track_24bit_display();
    if (w <= 0 || h <= 0) return;
    if (gl.depth24 && !gl_on_render_thread() && gpu_display_is_24bit() && movie_upload(w, h))
        gl_dirty_rect_union(&gl.depth24_rect, x, y, x + w - 1, y + h - 1);
    else
        gl_note_cpu_upload_wrapped(x, y, w, h);
    gl_coh_log(GL_COH_VRAM_UPLOAD, x, y, x + w - 1, y + h - 1);
}

void gl_vram_write_pixel(int x, int y, uint16_t value) {
    sw_renderer_vram_write_pixel(x, y, value);
    gl_track_24bit_display();
    // Coordinates wrap as VRAM addresses do: x 1030 becomes 6 and y 512 becomes 0.
    gl_note_cpu_upload_rect(x & 0x3FF, y & 0x1FF, x & 0x3FF, y & 0x1FF);
}
