// Side-extended wide buffers: up to four, one per display start x, each W s x 512 s.
#include <stdlib.h>
#include <algorithm>

#include "gpu/soft/sw_internal.h"
#include "gpu/soft/sw_renderer.h"

namespace {

int wide_pixels_w() { return sw.wide_width * sw.scale; }
int wide_pixels_h() { return 512 * sw.scale; }

// The existing buffer of a display start x, or -1.
int find_slot(int display_x) {
    if (sw.wide_width <= 0) return -1;
    for (int i = 0; i < SW_WIDE_SLOTS; ++i)
        if (sw.wide[i].buffer && sw.wide[i].key == display_x) return i;
    return -1;
}

// The buffer of a display start x, created zero-filled in the first free slot.
int wide_buffer_for(int display_x) {
    if (sw.wide_width <= 0) return -1;
    const int found = find_slot(display_x);
    if (found >= 0) return found;
    for (int i = 0; i < SW_WIDE_SLOTS; ++i) {
        if (sw.wide[i].buffer) continue;
        auto* buffer =
            (uint16_t*)calloc((size_t)wide_pixels_w() * (size_t)wide_pixels_h(), sizeof(uint16_t));
        if (!buffer) return -1;
        sw.wide[i].buffer = buffer;
        sw.wide[i].key = display_x;
        return i;
    }
    return -1;
}

// Rows of a wide buffer covered by VRAM rows y..y+h-1.
void row_span(int y, int h, int* first, int* end) {
    *first = y * sw.scale > 0 ? y * sw.scale : 0;
    *end = sw.scale * (y + h < 512 ? y + h : 512);
}

void fill_columns(uint16_t* buffer, int y, int h, int x0, int x1, uint16_t value) {
    int first, end;
    row_span(y, h, &first, &end);
    const int w = wide_pixels_w();
    for (int r = first; r < end; ++r)
        for (int c = x0; c < x1; ++c) buffer[(size_t)r * (size_t)w + (size_t)c] = value;
}

}  // namespace

void sw_free_wide_buffers(void) {
    for (SwWideSlot& slot : sw.wide) {
        free(slot.buffer);
        slot = SwWideSlot{};
    }
    sw.wide_current = -1;
}

extern "C" {

void sw_renderer_set_wide_width(int width, int margin) {
    if (width <= 0) {
        sw_free_wide_buffers();
        sw.wide_width = sw.wide_margin = 0;
        return;
    }
    if (width != sw.wide_width) sw_free_wide_buffers();
    sw.wide_width = width;
    sw.wide_margin = margin;
}

void sw_renderer_set_wide_source(int on, int shift, int left_clip, int right_clip) {
    if (!on) shift = left_clip = right_clip = 0;
    sw.wide_source_on = on != 0;
    sw.wide_shift = shift;
    sw.wide_left_clip = left_clip;
    sw.wide_right_clip = right_clip;
}

void sw_renderer_begin_wide_target(int display_x) {
    sw.wide_current = wide_buffer_for(display_x);
    sw.wide_display_x = display_x;
}

void sw_renderer_end_wide_target(void) { sw.wide_current = -1; }

void sw_renderer_wide_fill_rows(int display_x, int y, int h, uint16_t value) {
    const int slot = wide_buffer_for(display_x);
    if (slot >= 0) fill_columns(sw.wide[slot].buffer, y, h, 0, wide_pixels_w(), value);
}

void sw_renderer_wide_fill_bands(int display_x, int y, int h, uint16_t value, int flags) {
    const int slot = wide_buffer_for(display_x);
    if (slot < 0) return;
    const int band = sw.wide_margin * sw.scale, w = wide_pixels_w();
    if (band <= 0 || 2 * band >= w) return;
    if (flags & 1) fill_columns(sw.wide[slot].buffer, y, h, 0, band, value);
    if (flags & 2) fill_columns(sw.wide[slot].buffer, y, h, w - band, w, value);
}

int sw_renderer_render_wide_display(uint32_t* out, int stride, int display_x, int y, int h) {
    const int slot = find_slot(display_x);
    if (slot < 0 || !out) return 0;
    // A row takes what the caller's pitch holds: a crop narrower than the target gets its
    // left part, never the next row's pixels or those past the buffer's end.
    const int w = std::min(wide_pixels_w(), stride / 4), rows = wide_pixels_h();
    int count = 0;
    for (int i = 0; i < h * sw.scale; ++i) {
        int row = y * sw.scale + i;
        row = row < 0 ? 0 : (row >= rows ? rows - 1 : row);
        uint32_t* line = (uint32_t*)((uint8_t*)out + (size_t)stride * (size_t)i);
        const uint16_t* src = &sw.wide[slot].buffer[(size_t)row * (size_t)w];
        for (int j = 0; j < w; ++j) line[j] = sw_pixel_argb(src[j]);
        count += w;
    }
    return count;
}

int sw_renderer_wide_dump_full(uint32_t* out, int capacity, int* width_out, int* height_out,
                               int display_x) {
    const int slot = find_slot(display_x);
    const int w = wide_pixels_w(), h = wide_pixels_h();
    if (slot < 0 || !out || capacity < w * h) return 0;
    for (int i = 0; i < w * h; ++i) out[i] = sw_pixel_argb(sw.wide[slot].buffer[i]);
    if (width_out) *width_out = w;
    if (height_out) *height_out = h;
    return w * h;
}

// Filled so that the table is complete; nothing calls it.
void sw_renderer_wide_copy(int, int, int, int, int, int, int, int, int, int, int, int) {}

const uint16_t* sw_renderer_wide_buffer(int display_x) {
    const int slot = find_slot(display_x);
    return slot < 0 ? nullptr : sw.wide[slot].buffer;
}

}  // extern "C"
