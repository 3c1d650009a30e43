// Software renderer state, its settings slots, its VRAM operations and its table.
#include "gpu/soft/sw_renderer.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "gpu/renderer/renderer.h"
#include "gpu/soft/sw_internal.h"
#include "gpu/transfer/vram_tracking.h"

// Keeps the one renderer state that the setters fill in and the drawing code reads, and carries
// out the VRAM fills, copies, uploads, readbacks and display conversion. The native 1024 x 512
// buffer is supplied by the caller, while the scaled copy is allocated and freed here and exists
// only above scale 1. A write goes to native VRAM, is repeated in the scaled copy, and has its
// rows reported to the VRAM tracking. Readbacks use native VRAM alone, so finer detail in the
// scaled copy shows up only in the high-resolution display. Without a VRAM pointer, fills, copies,
// uploads and readbacks do nothing.
SwState sw;

namespace {

constexpr int kW = 1024, kH = 512;

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Masking wraps both axes, negative values included: (-1, 512) is column 1023 of row 0. There is
// no null check here, so callers test sw.vram first.
uint16_t* vram_at(int x, int y) { return &sw.vram[(size_t)(y & 0x1FF) * kW + (size_t)(x & 0x3FF)]; }

// The s x s block of native pixel (x, y) in the scaled copy gets `value`.
void scaled_block(int x, int y, uint16_t value) {
    // Without a scaled copy this does nothing, so writers can call it unconditionally. At scale 2,
    // pixel (3, 1) fills columns 6 and 7 of rows 2 and 3.
    if (!sw.scaled) return;
    const int s = sw.scale;
    for (int i = 0; i < s; ++i) {
        uint16_t* row = &sw.scaled[(size_t)((y & 0x1FF) * s + i) * (size_t)sw.scaled_w];
        for (int j = 0; j < s; ++j) row[(x & 0x3FF) * s + j] = value;
    }
}

// Resets each scaled block to its native pixel, which discards any finer detail drawn in the
// scaled copy.
void rebuild_scaled() {
    if (!sw.scaled) return;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) scaled_block(x, y, sw.vram[(size_t)y * kW + (size_t)x]);
}

// A copied pixel lands unless the destination is masked; the set bit may be forced.
void copy_pixel(uint16_t* dst, uint16_t value) {
    // The test reads bit 15 of the very pixel being replaced, so within one scaled block some
    // pixels can be kept and others overwritten. A bit 15 already in the source is carried over
    // even when mask_set is 0.
    if (sw.mask_check && (*dst & 0x8000)) return;
    *dst = (uint16_t)(value | (sw.mask_set ? 0x8000 : 0));
}

// Copies native row g of a rectangle as s scaled rows, keeping their sub-pixel detail. The buffer
// must hold w * s * s pixels, laid out as s rows of w * s: at scale 2 and width 3 that is 12
// pixels, the second row starting at index 6.
void copy_scaled_row(int g, int sx, int sy, int dx, int dy, int w, std::vector<uint16_t>& buf) {
    const int s = sw.scale;
    const int sw_w = sw.scaled_w;
    for (int r = 0; r < s; ++r) {
        const uint16_t* src = &sw.scaled[(size_t)(((sy + g) & 0x1FF) * s + r) * (size_t)sw_w];
        for (int i = 0; i < w; ++i)
            for (int c = 0; c < s; ++c)
                buf[(size_t)r * (size_t)(w * s) + (size_t)(i * s + c)] =
                    src[((sx + i) & 0x3FF) * s + c];
    }
    // Writing starts only after all s rows have been read, so a source and destination that
    // overlap within this native row do not feed copied pixels back into the copy.
    for (int r = 0; r < s; ++r) {
        uint16_t* dst = &sw.scaled[(size_t)(((dy + g) & 0x1FF) * s + r) * (size_t)sw_w];
        for (int i = 0; i < w; ++i)
            for (int c = 0; c < s; ++c)
                copy_pixel(&dst[((dx + i) & 0x3FF) * s + c],
                           buf[(size_t)r * (size_t)(w * s) + (size_t)(i * s + c)]);
    }
}

}  // namespace

extern "C" {

// Repeating the top three bits below the five stretches 0..31 over the full 0..255: 31 becomes 248
// | 7 = 255 and 16 becomes 128 | 4 = 132. Bit 15 is dropped and alpha is always opaque.
uint32_t sw_pixel_argb(uint16_t p) {
    const uint32_t r = p & 0x1F, g = (p >> 5) & 0x1F, b = (p >> 10) & 0x1F;
    return 0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 3) | (g >> 2)) << 8 |
           ((b << 3) | (b >> 2));
}

// Stores the caller's pointer without taking ownership and resets the drawing settings. The scale,
// the scaled copy and the wide buffers are left as they are.
void sw_renderer_init(uint16_t* vram) {
    sw.vram = vram;
    sw.area_x1 = sw.area_y1 = 0;
    sw.area_x2 = 1023;
    sw.area_y2 = 511;
    sw.offset_x = sw.offset_y = 0;
    sw.semi_on = sw.semi_mode = 0;
    sw.mask_set = sw.mask_check = 0;
    sw.window_mask_x = sw.window_mask_y = sw.window_offset_x = sw.window_offset_y = 0;
    sw.raw = 0;
    sw.filter = 0;
    // 16 is what sw_renderer_set_color stores for a component of 128.
    sw.mod_r = sw.mod_g = sw.mod_b = 16;
}

void sw_renderer_set_vram(uint16_t* vram) { sw.vram = vram; }

void sw_renderer_set_scale(int n) {
    free(sw.scaled);
    sw.scaled = nullptr;
    // Wide buffers are addressed with the current scale, so they cannot outlive a change of it.
    sw_free_wide_buffers();
    n = clamp(n, 1, 8);
    // The scale 1 values are set before the allocation is tried, so a failed calloc leaves a
    // consistent scale 1 state instead of a size with no buffer behind it.
    sw.scale = 1;
    sw.scaled_w = kW;
    sw.scaled_h = kH;
    if (n == 1) return;
    // The cost grows with the square of the scale: at 4 the copy is 4096 x 2048 pixels, or 16 MiB.
    if (uint16_t* copy = (uint16_t*)calloc((size_t)kW * n * (size_t)kH * n, sizeof(uint16_t))) {
        sw.scaled = copy;
        sw.scale = n;
        sw.scaled_w = kW * n;
        sw.scaled_h = kH * n;
    }
}

int sw_renderer_scale(void) { return sw.scale; }
void sw_renderer_set_texture_filter(int mode) { sw.filter = mode != 0; }
int sw_renderer_texture_filter(void) { return sw.filter; }

void sw_renderer_set_semi_transparency(int on, int mode) {
    sw.semi_on = on != 0;
    // Only the low two bits count, so the stored mode is always 0 to 3; 5 is stored as 1.
    sw.semi_mode = mode & 3;
}

// Both flags act on rectangle copies through copy_pixel; fills and uploads write regardless of
// them.
void sw_renderer_set_mask(int set_bit, int check_bit) {
    sw.mask_set = set_bit != 0;
    sw.mask_check = check_bit != 0;
}

// Unpacks four 5-bit fields, which sw_fetch_texel later multiplies by 8 texels. For example 0x421
// gives mask x 1, mask y 1, offset x 1 and offset y 0.
void sw_renderer_set_texture_window(uint32_t word) {
    sw.window_mask_x = (int)(word & 0x1F);
    sw.window_mask_y = (int)((word >> 5) & 0x1F);
    sw.window_offset_x = (int)((word >> 10) & 0x1F);
    sw.window_offset_y = (int)((word >> 15) & 0x1F);
}

void sw_renderer_set_color(int r, int g, int b, int raw) {
    // Components arrive as 0..255 and are kept as 0..31, the range of a pixel's channels.
    sw.mod_r = r >> 3;
    sw.mod_g = g >> 3;
    sw.mod_b = b >> 3;
    sw.raw = raw != 0;
}

void sw_renderer_set_precise_xy(int on, int x0, int y0, int x1, int y1, int x2, int y2) {
    // The flag lasts for one triangle: drawing it clears the flag, even when a textured triangle
    // is dropped as collinear.
    sw.precise_on = on != 0;
    const int32_t values[6] = {x0, y0, x1, y1, x2, y2};
    memcpy(sw.precise, values, sizeof values);
}

void sw_renderer_fill_rect(int x, int y, int w, int h, uint16_t color) {
    if (!sw.vram || w <= 0 || h <= 0) return;
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) *vram_at(x + j, y + i) = color;
    // Only the start is wrapped here; the width and height are passed on as given, even when the
    // fill crosses an edge.
    vram_mark_rows_written(x & 0x3FF, y & 0x1FF, w, h);
    if (!sw.scaled) return;
    const int s = sw.scale;
    for (int i = 0; i < h * s; ++i) {
        // The modulo wraps a fill that crosses an edge: at scale 2, x 1023 with width 2 writes
        // columns 2046, 2047, 0 and 1.
        uint16_t* row =
            &sw.scaled[(size_t)(((y & 0x1FF) * s + i) % sw.scaled_h) * (size_t)sw.scaled_w];
        for (int j = 0; j < w * s; ++j) row[((x & 0x3FF) * s + j) % sw.scaled_w] = color;
    }
}

void sw_renderer_copy_rect(int sx, int sy, int dx, int dy, int w, int h) {
    if (!sw.vram || w <= 0 || h <= 0) return;
    std::vector<uint16_t> row((size_t)w);
    std::vector<uint16_t> scaled_row;
    bool scaled = sw.scaled != nullptr;
    if (scaled) {
        // If the larger buffer cannot be allocated, the native copy still goes ahead and only the
        // scaled part is left out.
        try {
            scaled_row.resize((size_t)w * (size_t)sw.scale * (size_t)sw.scale);
        } catch (...) {
            scaled = false;
        }
    }
    for (int g = 0; g < h; ++g) {
        // The whole row is read before any of it is written. Copying three pixels one column to
        // the right in place would otherwise smear the first pixel over all three.
        for (int i = 0; i < w; ++i) row[(size_t)i] = *vram_at(sx + i, sy + g);
        for (int i = 0; i < w; ++i) copy_pixel(vram_at(dx + i, dy + g), row[(size_t)i]);
        if (scaled) copy_scaled_row(g, sx, sy, dx, dy, w, scaled_row);
        vram_mark_row_written((dy + g) & 0x1FF);
    }
}

void sw_renderer_vram_upload(int x, int y, int w, int h, const uint16_t* src) {
    if (!src || !sw.vram || w <= 0 || h <= 0) return;
    // A full image needs no wrapping, so it is copied in one go and the scaled copy is rebuilt
    // from it.
    if (x == 0 && y == 0 && w == kW && h == kH) {
        memcpy(sw.vram, src, (size_t)kW * kH * sizeof(uint16_t));
        vram_mark_all_written();
        rebuild_scaled();
        return;
    }
    const int x0 = x & 0x3FF, y0 = y & 0x1FF;
    // Row-wise memcpy is valid only if no row runs past column 1023 or the last line. It also
    // skips the scaled copy, so it is used only when there is none.
    if (!sw.scaled && x0 + w <= kW && y0 + h <= kH) {
        for (int j = 0; j < h; ++j)
            memcpy(vram_at(x0, y0 + j), src + (size_t)j * (size_t)w, (size_t)w * sizeof(uint16_t));
        vram_mark_rows_written(x0, y0, w, h);
        return;
    }
    // The general path wraps each pixel separately and updates its scaled block. The source is
    // tightly packed, w pixels per row.
    for (int j = 0; j < h; ++j) {
        for (int k = 0; k < w; ++k) {
            const uint16_t value = src[(size_t)j * (size_t)w + (size_t)k];
            *vram_at(x + k, y + j) = value;
            scaled_block(x + k, y + j, value);
        }
        vram_mark_row_written((y + j) & 0x1FF);
    }
}

void sw_renderer_vram_transfer_out(int x, int y, int w, int h, uint16_t* dst) {
    if (!dst || !sw.vram || w <= 0 || h <= 0) return;
    if (x == 0 && y == 0 && w == kW && h == kH) {
        memcpy(dst, sw.vram, (size_t)kW * kH * sizeof(uint16_t));
        return;
    }
    const int x0 = x & 0x3FF, y0 = y & 0x1FF;
    // Unlike an upload, this needs no check for a scaled copy, because only native pixels are
    // read.
    if (x0 + w <= kW && y0 + h <= kH) {
        for (int j = 0; j < h; ++j)
            memcpy(dst + (size_t)j * (size_t)w, vram_at(x0, y0 + j), (size_t)w * sizeof(uint16_t));
        return;
    }
    for (int j = 0; j < h; ++j)
        for (int k = 0; k < w; ++k) dst[(size_t)j * (size_t)w + (size_t)k] = *vram_at(x + k, y + j);
}

int sw_renderer_render_display(uint32_t* out, int stride, int x, int y, int w, int h) {
    if (!out || !sw.vram || w <= 0 || h <= 0) return 0;
    for (int i = 0; i < h; ++i) {
        // The stride is counted in bytes, hence the step through a byte pointer.
        uint32_t* line = (uint32_t*)((uint8_t*)out + (size_t)stride * (size_t)i);
        for (int j = 0; j < w; ++j) line[j] = sw_pixel_argb(*vram_at(x + j, y + i));
    }
    return w * h;
}

int sw_renderer_render_display_hires(uint32_t* out, int stride, int x, int y, int w, int h) {
    const int s = sw.scale;
    // At scale 1 the output has native size, so callers should rely on the returned pixel count or
    // the scale for the dimensions.
    if (!sw.scaled || s <= 1) return sw_renderer_render_display(out, stride, x, y, w, h);
    if (!out || w <= 0 || h <= 0) return 0;
    for (int i = 0; i < h * s; ++i) {
        uint32_t* line = (uint32_t*)((uint8_t*)out + (size_t)stride * (size_t)i);
        const int row = (y * s + i) % sw.scaled_h;
        const uint16_t* src =
            &sw.scaled[(size_t)(row < 0 ? row + sw.scaled_h : row) * (size_t)sw.scaled_w];
        for (int j = 0; j < w * s; ++j) {
            int col = (x * s + j) % sw.scaled_w;
            if (col < 0) col += sw.scaled_w;
            line[j] = sw_pixel_argb(src[col]);
        }
    }
    return w * s * h * s;
}

void sw_renderer_vram_write_pixel(int x, int y, uint16_t value) {
    if (!sw.vram) return;
    *vram_at(x, y) = value;
    vram_mark_row_written(y & 0x1FF);
    scaled_block(x, y, value);
}

// A result of 0 can mean either a zero pixel or that no VRAM is set.
uint16_t sw_renderer_vram_read(int x, int y) { return sw.vram ? *vram_at(x, y) : 0; }

void sw_renderer_set_draw_area(int x1, int y1, int x2, int y2) {
    // Each edge is clamped separately and the pairs are not put in order. Both ends are inclusive,
    // so a right edge left of the left one gives an area in which triangle spans draw nothing.
    sw.area_x1 = clamp(x1, 0, 1023);
    sw.area_y1 = clamp(y1, 0, 511);
    sw.area_x2 = clamp(x2, 0, 1023);
    sw.area_y2 = clamp(y2, 0, 511);
}

void sw_renderer_get_draw_area(int* x1, int* y1, int* x2, int* y2) {
    if (x1) *x1 = sw.area_x1;
    if (y1) *y1 = sw.area_y1;
    if (x2) *x2 = sw.area_x2;
    if (y2) *y2 = sw.area_y2;
}

void sw_renderer_set_draw_offset(int x, int y) {
    // Stored without clamping; the fills, copies and pixel accesses here do not apply it.
    sw.offset_x = x;
    sw.offset_y = y;
}

const uint16_t* sw_renderer_scaled_vram(void) { return sw.scaled; }

}  // extern "C"

// Constant-initialised, so usable before any constructor runs. Empty slots are the
// OpenGL-only ones and those no renderer fills.
extern "C" constexpr RendererOps sw_renderer_ops = {
    .name = "software",
    .init = sw_renderer_init,
    .set_scale = sw_renderer_set_scale,
    .scale = sw_renderer_scale,
    .set_texture_filter = sw_renderer_set_texture_filter,
    .texture_filter = sw_renderer_texture_filter,
    .set_semi_transparency = sw_renderer_set_semi_transparency,
    .set_mask = sw_renderer_set_mask,
    .set_texture_window = sw_renderer_set_texture_window,
    .set_color = sw_renderer_set_color,
    .set_geometry_correction = nullptr,
    .set_prim_class = nullptr,
    .set_draw_band = nullptr,
    .set_sky_map = nullptr,
    .set_sky_texture = nullptr,
    .set_sprite_depth = nullptr,
    .set_sky_period = nullptr,
    .set_vertex_depths = nullptr,
    .set_vertex_aux = nullptr,
    .set_vertex_tags = nullptr,
    .set_object_plane = nullptr,
    .set_object_scale = nullptr,
    .set_object_transform = nullptr,
    .set_object_pose = nullptr,
    .set_object_tilt = nullptr,
    .set_vertex_positions = nullptr,
    .set_view_tilt = nullptr,
    .set_precise_xy = sw_renderer_set_precise_xy,
    .set_perspective_w = nullptr,
    .set_dither = nullptr,
    .fill_rect = sw_renderer_fill_rect,
    .copy_rect = sw_renderer_copy_rect,
    .draw_flat_triangle = sw_renderer_draw_flat_triangle,
    .draw_shaded_triangle = sw_renderer_draw_shaded_triangle,
    .draw_textured_triangle = sw_renderer_draw_textured_triangle,
    .draw_shaded_textured_triangle = sw_renderer_draw_shaded_textured_triangle,
    .draw_rect = sw_renderer_draw_rect,
    .draw_sprite = sw_renderer_draw_sprite,
    .draw_sprite_uv = sw_renderer_draw_sprite_uv,
    .draw_line = sw_renderer_draw_line,
    .draw_shaded_line = sw_renderer_draw_shaded_line,
    .render_display = sw_renderer_render_display,
    .render_display_hires = sw_renderer_render_display_hires,
    .vram_write_pixel = sw_renderer_vram_write_pixel,
    .vram_read = sw_renderer_vram_read,
    .vram_upload = sw_renderer_vram_upload,
    .vram_transfer_out = sw_renderer_vram_transfer_out,
    .set_draw_area = sw_renderer_set_draw_area,
    .get_draw_area = sw_renderer_get_draw_area,
    .set_draw_offset = sw_renderer_set_draw_offset,
    .set_wide_width = sw_renderer_set_wide_width,
    .set_wide_source = sw_renderer_set_wide_source,
    .begin_wide_target = sw_renderer_begin_wide_target,
    .end_wide_target = sw_renderer_end_wide_target,
    .wide_fill_rows = sw_renderer_wide_fill_rows,
    .wide_fill_bands = sw_renderer_wide_fill_bands,
    .capture_copy_rows = nullptr,
    .capture_copy_rect = nullptr,
    .render_wide_display = sw_renderer_render_wide_display,
    .wide_dump_full = sw_renderer_wide_dump_full,
    .set_vertex_pairs = nullptr,
    .reserved_60 = nullptr,
    .note_vram_write = nullptr,
    .set_transfer_active = nullptr,
    .wide_copy = sw_renderer_wide_copy,
};
