// The GP0 VRAM commands: fill, VRAM-to-VRAM copy, CPU-to-VRAM upload with its end
// step, and VRAM-to-CPU download through GPUREAD. Uploads land straight in the VRAM
// array and reach the renderer once, as a rectangle; everything else goes through it.
#include "core/report/picture_events.h"
#include <string.h>

#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_hud_overlay.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/renderer/mod_runtime_services.h"
#include "gpu/renderer/renderer.h"
#include "gpu/transfer/gpu_transfer.h"
#include "gpu/transfer/gpu_transfer_internal.h"
#include "gpu/transfer/vram_tracking.h"
#include "gpu/wide/ws_model.h"

namespace {

// The game's palette pair at (496, 480) and (496, 481): when an upload leaves them as
// these two tables, row 481 is the palette row 480 should have been.
constexpr uint16_t kPaletteA[16] = {0x032D, 0x8988, 0x1746, 0xBC17, 0x2D2D, 0xBC2D,
                                    0x17BC, 0x8365, 0x8317, 0x0365, 0x8303, 0x6517,
                                    0x6565, 0x89AC, 0x0765, 0x1783};
constexpr uint16_t kPaletteB[16] = {0x864F, 0x5B4F, 0x5718, 0x5757, 0x2EAE, 0x572E,
                                    0x572E, 0x1818, 0x2E4F, 0x1811, 0x2E4F, 0x4F57,
                                    0x0918, 0x094F, 0x4909, 0x0B4C};

// Holds one finished upload packed at the rectangle's own width, row after row, with no gap up to
// the VRAM stride. It is sized for a transfer of the whole VRAM, the largest transfer_rect
// returns.
uint16_t staging[GPU_VRAM_WIDTH * GPU_VRAM_HEIGHT];

struct Rect {
    int x, y, w, h;
};

// x, y from a word (10 and 9 bits); w, h from another, 0 meaning the whole VRAM.
Rect transfer_rect(uint32_t position, uint32_t size) {
    // The low half of the word is the width and the high half the height: 0x00F000A0 gives 160 by
    // 240. The masks turn a full size of 1024 or 512 into 0, which the next line turns back into
    // the whole VRAM.
    const int w = (int)(size & 0x3FF), h = (int)((size >> 16) & 0x1FF);
    return {(int)(position & 0x3FF), (int)((position >> 16) & 0x1FF), w ? w : GPU_VRAM_WIDTH,
            h ? h : GPU_VRAM_HEIGHT};
}

// A transfer's rectangle and its cursor at the start.
void begin_transfer(const Rect& r, uint16_t& x, uint16_t& y, uint16_t& w, uint16_t& h,
                    uint16_t& col, uint16_t& row) {
    x = (uint16_t)r.x;
    y = (uint16_t)r.y;
    w = (uint16_t)r.w;
    h = (uint16_t)r.h;
    col = row = 0;
}

// Both coordinates wrap, so a rectangle past the right or bottom edge goes on at column 0 or row
// 0. The pointer is good for a run of pixels only as far as the end of its row; loops that may
// cross the edge ask again for each pixel.
uint16_t* vram_at(int x, int y) {
    return gpu_vram() + (size_t)(y & 0x1FF) * GPU_VRAM_WIDTH + (size_t)(x & 0x3FF);
}

// The fallback keeps the slots' boxes from being empty while no visible height is known.
int captured_height() {
    const int h = gpu_visible_height();
    return h > 0 ? h : 240;
}

// A fill over a pending slot's whole display area settles it.
void settle_covered_slots(const Rect& r) {
    const int width = gpu_display_width(), height = captured_height();
    for (CaptureSlot& s : gpu_state.capture) {
        if (!s.pending) continue;
        // Only complete cover counts. With a 320 by 240 display and a slot at (0, 0), a fill of
        // 320 by 240 from (0, 0) settles it and one 304 wide does not.
        if (r.x <= s.x && r.x + r.w >= s.x + width && r.y <= s.y && r.y + r.h >= s.y + height) {
            s.pending = 0;
            s.state = 1;
        }
    }
}

// An upload over a slot's display area replaces what was captured there.
void overwrite_slots(const Rect& r) {
    const int width = gpu_display_width(), height = captured_height();
    for (CaptureSlot& s : gpu_state.capture) {
        // Any overlap is enough here, but rectangles that merely share an edge do not overlap. The
        // pending flag is left as it is.
        if (r.x < s.x + width && s.x < r.x + r.w && r.y < s.y + height && s.y < r.y + r.h) {
            s.state = 1;
            s.kind = 0;
        }
    }
}

// The game's HUD picture upload, tested at its end instead of at its start.
bool is_picture(const Rect& r) { return r.x == 320 && r.y == 0 && r.w == 160 && r.h == 240; }

bool pixels_equal(int x, int y, const uint16_t* table) {
    for (int i = 0; i < 16; ++i)
        if (*vram_at(x + i, y) != table[i]) return false;
    return true;
}

// Runs at the end of each upload and leaves at once unless the rectangle reaches columns 496 to
// 511 of row 480 or 481. All 32 pixels must match; after the repair row 480 holds the second
// table, so the test fails until the game uploads the first one again.
void fix_palette(const Rect& r) {
    if (!(r.x < 512 && r.x + r.w > 496 && r.y <= 481 && r.y + r.h > 480)) return;
    if (!pixels_equal(496, 480, kPaletteA) || !pixels_equal(496, 481, kPaletteB)) return;
    memcpy(vram_at(496, 480), vram_at(496, 481), 16 * sizeof(uint16_t));
    VramPageRecord* page = vram_page_record();
    if (page && !page->all) vram_mark_row_written(480);
    // The renderer already got the upload's rectangle with the old row 480, so the repaired pixels
    // are sent on their own.
    renderer_vram_upload(496, 480, 16, 1, vram_at(496, 480));
}

// Keeps the furthest right edge reached by wide uploads in 24-bit mode, once for all of them and
// once for those that cover the display's origin. Both values only grow here.
void track_depth24_upload(const Rect& r) {
    GpuState& g = gpu_state;
    if (!g.depth24 || r.w < 256 || g.depth24_hold > 0) return;
    const int right = r.x + r.w < GPU_VRAM_WIDTH ? r.x + r.w : GPU_VRAM_WIDTH;
    if (right > g.depth24_upload_right) g.depth24_upload_right = right;
    // The row difference is taken modulo 512, so an upload that wraps at the bottom still counts:
    // with y 500, height 32 and display row 4 it is 16, which is inside.
    if (g.display_x >= r.x && g.display_x < right && ((g.display_y - r.y) & 0x1FF) < r.h &&
        right > g.depth24_display_right)
        g.depth24_display_right = right;
}

void upload_pixel(uint16_t pixel) {
    GpuState& g = gpu_state;
    const int x = (g.upload_x + g.upload_col) & 0x3FF, y = (g.upload_y + g.upload_row) & 0x1FF;
    // The mask bit is read through the renderer, since drawn pixels go through it and not straight
    // into the VRAM array.
    if (!g.check_mask || !(renderer_vram_read(x, y) & 0x8000)) {
        *vram_at(x, y) = g.set_mask ? (uint16_t)(pixel | 0x8000) : pixel;
        vram_mark_row_written(y);
    }
    // The cursor moves on even when the mask kept the pixel, because the game's data still
    // contains a value for it.
    if (++g.upload_col >= g.upload_w) {
        g.upload_col = 0;
        ++g.upload_row;
    }
}

// Does not check for the end of the rectangle; gpu_read_data compares the row with the height
// before it asks for the second pixel.
uint16_t download_pixel() {
    GpuState& g = gpu_state;
    const uint16_t p = renderer_vram_read((g.download_x + g.download_col) & 0x3FF,
                                          (g.download_y + g.download_row) & 0x1FF);
    if (++g.download_col >= g.download_w) {
        g.download_col = 0;
        ++g.download_row;
    }
    return p;
}

}  // namespace

extern "C" {

void gpu_gp0_fill(void) {
    // A fill works in steps of 16 pixels: x is rounded down and the width up, so x 20 becomes 16
    // and width 17 becomes 32. A size of 0 stays 0 here, unlike in transfer_rect.
    const uint32_t* w = gpu_state.cmd_words;
    const Rect r = {(int)(w[1] & 0x3F0), (int)((w[1] >> 16) & 0x1FF),
                    (int)(((w[2] & 0x3FF) + 15) & ~15u), (int)((w[2] >> 16) & 0x1FF)};
    settle_covered_slots(r);
    gpu_hud_text_overlay_touch(r.x, r.y, r.w, r.h, 1);
    renderer_fill_rect(r.x, r.y, r.w, r.h, gpu_color15(w[0]));
    debug_display_ring_push(DISPLAY_EV_FILL, uint32_t(r.y) << 16 | uint32_t(r.x), uint32_t(r.h) << 16 | uint32_t(r.w));
    ws_wide_fill(r.x, r.y, r.h, gpu_color15(w[0]));
}

void gpu_gp0_copy(void) {
    const uint32_t* w = gpu_state.cmd_words;
    // Source and destination share the size word, so src.w and src.h serve for both below.
    const Rect src = transfer_rect(w[1], w[3]);
    const Rect dst = transfer_rect(w[2], w[3]);
    gpu_hud_text_overlay_touch(src.x, src.y, src.w, src.h, 0);
    gpu_hud_text_overlay_touch(dst.x, dst.y, dst.w, dst.h, 1);
    renderer_copy_rect(src.x, src.y, dst.x, dst.y, src.w, src.h);
    const int tw = gpu_display_width(), th = captured_height();
    switch (gpu_track_vram_copy(src.x, src.y, dst.x, dst.y, src.w, src.h, tw, th)) {
    case 1:
        // Rows are copied only when neither rectangle crosses an edge of the VRAM.
        if (src.x + src.w <= GPU_VRAM_WIDTH && dst.x + src.w <= GPU_VRAM_WIDTH && src.y + src.h <= GPU_VRAM_HEIGHT &&
            dst.y + src.h <= GPU_VRAM_HEIGHT)
            renderer_capture_copy_rows(src.x, src.y, dst.x, dst.y, src.h);
        break;
    case 2: {
        // The index is negative when no tracked rectangle contains the destination, and then there
        // is no captured picture to update.
        const int slot = gpu_tracked_rect_containing(dst.x, dst.y, src.w, src.h, tw, th);
        if (slot >= 0)
            renderer_capture_copy_rect(gpu_state.capture[slot].x, src.x, src.y, dst.x, dst.y, src.w, src.h);
        break;
    }
    default: break;
    }
}

void gpu_gp0_upload_start(void) {
    GpuState& g = gpu_state;
    const Rect r = transfer_rect(g.cmd_words[1], g.cmd_words[2]);
    // The HUD picture is left out here and reported by gpu_vram_upload_done, when its pixels are
    // in place.
    if (!is_picture(r)) gpu_hud_text_overlay_touch(r.x, r.y, r.w, r.h, 1);
    renderer_vram_transfer_begin(r.x, r.y, r.w, r.h);
    overwrite_slots(r);
    gpu_log_upload_start((uint16_t)r.x, (uint16_t)r.y, (uint16_t)r.w, (uint16_t)r.h);
    begin_transfer(r, g.upload_x, g.upload_y, g.upload_w, g.upload_h, g.upload_col, g.upload_row);
    // A word carries two pixels, so an odd count is rounded up: 3 by 3 is 9 pixels in 5 words.
    g.upload_words_left = (uint32_t)(r.w * r.h + 1) / 2;
    g.gp0_mode = GP0_UPLOADING;
}

void gpu_gp0_upload_word(uint32_t word) {
    GpuState& g = gpu_state;
    gpu_log_upload_word(word);
    upload_pixel((uint16_t)word);
    // With an odd pixel count the upper half of the last word is padding. Without this test it
    // would be written to the row below the rectangle.
    if (g.upload_row >= g.upload_h) {
        gpu_vram_upload_done();
        return;
    }
    upload_pixel((uint16_t)(word >> 16));
    if (g.upload_row >= g.upload_h || --g.upload_words_left == 0) gpu_vram_upload_done();
}

void gpu_vram_upload_done(void) {
    GpuState& g = gpu_state;
    const Rect r = {g.upload_x, g.upload_y, g.upload_w, g.upload_h};
    // The pixels are read back from the VRAM array and not taken from the game's words, so the set
    // mask bit is included, and a rectangle that wrapped is laid out in one piece.
    for (int j = 0; j < r.h; ++j)
        for (int i = 0; i < r.w; ++i)
            staging[(size_t)j * (size_t)r.w + (size_t)i] = *vram_at(r.x + i, r.y + j);
    renderer_vram_upload_end(r.x, r.y, r.w, r.h, staging);
    // Must follow the renderer's upload: the staged copy still has row 480 as the game sent it and
    // would undo the repair if it were sent later.
    fix_palette(r);
    track_depth24_upload(r);
    if (is_picture(r)) gpu_hud_text_overlay_picture_uploaded();
    g.gp0_mode = GP0_IDLE;
    g.upload_words_left = 0;
    mods_on_vram_upload(r.x, r.y, r.w, r.h);
}

// Only the renderer's transfer flag is cleared. The GP0 mode, the cursor and the pixels already
// written stay as they are.
void gpu_vram_upload_abandon(void) { renderer_set_transfer_active(0); }

void gpu_gp0_download_start(void) {
    GpuState& g = gpu_state;
    const Rect r = transfer_rect(g.cmd_words[1], g.cmd_words[2]);
    gpu_hud_text_overlay_touch(r.x, r.y, r.w, r.h, 0);
    gpu_log_download_start((uint16_t)r.x, (uint16_t)r.y, (uint16_t)r.w, (uint16_t)r.h);
    begin_transfer(r, g.download_x, g.download_y, g.download_w, g.download_h, g.download_col,
                   g.download_row);
    g.download_active = 1;
}

uint32_t gpu_read_data(void) {
    GpuState& g = gpu_state;
    // Outside a download the register repeats the last value read.
    if (!g.download_active) return g.gpuread_latch;
    uint32_t value = download_pixel();
    // For an odd pixel count the upper half of the last word stays 0.
    if (g.download_row < g.download_h) value |= (uint32_t)download_pixel() << 16;
    if (g.download_row >= g.download_h) g.download_active = 0;
    g.gpuread_latch = value;
    gpu_log_download_read(value, !g.download_active);
    return value;
}

}  // extern "C"
