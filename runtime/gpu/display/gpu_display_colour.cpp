// Displayed colours: the 24-bit read-out of movie frames and the 15-bit path through
// the screen model's colour table.
#include <stdlib.h>

#include "gpu/display/gpu_display.h"
#include "gpu/display/screen_model.h"
#include "gpu/gpu.h"
#include "gpu/gpu_state.h"

namespace {

constexpr int kRowBytes = GPU_VRAM_WIDTH * 2;

// table is owned here, and null means the plain 5-bit conversion. dirty starts true so that the
// first colour query settles the model.
struct ScreenModelState {
    int selected = 0;
    bool dirty = true;
    int in_use = 0;
    uint8_t* table = nullptr;
};
ScreenModelState screen;

// Each VRAM word holds two bytes, the low one first. The line wraps at 512, but byte is not
// wrapped, so callers must keep it below kRowBytes.
uint8_t vram_byte(int line, int byte) {
    const uint16_t v = gpu_vram()[(size_t)(line & 0x1FF) * GPU_VRAM_WIDTH + (size_t)(byte >> 1)];
    return (uint8_t)(byte & 1 ? v >> 8 : v);
}

// The table is rebuilt only after a change of selection. PSX_SCREEN is therefore read at that time
// too, and a later change to it has no effect until the selection changes again.
void refresh_screen_model() {
    if (!screen.dirty) return;
    screen.dirty = false;
    screen_table_free(screen.table);
    screen.table = nullptr;
    int model = screen.selected;
    int named;
    if (screen_model_from_name(getenv("PSX_SCREEN"), &named)) model = named;
    screen.in_use = 0;
    if (model == SCREEN_MODEL_RAW) return;
    const ScreenModelParams params = {model, -1.0};
    screen.table = screen_table_build(&params);
    // A table that alters nothing is dropped, so lookups take the plain path and in_use stays 0,
    // as it does when no table could be built.
    if (screen.table && screen_table_is_identity(screen.table)) {
        screen_table_free(screen.table);
        screen.table = nullptr;
    }
    if (screen.table) screen.in_use = model;
}

GpuDisplayInfo info_or_current(const GpuDisplayInfo* info) {
    GpuDisplayInfo current;
    if (info) return *info;
    gpu_display_info(&current);
    return current;
}

}  // namespace

extern "C" {

int gpu_display_read_rgb24(const GpuDisplayInfo* info, uint32_t* pixels, int row_pixels,
                           int right_margin, int* out_width) {
    if (!info || !pixels || row_pixels <= 0 || info->output_height <= 0) return 0;
    const size_t stride = (size_t)row_pixels;
    // Everything starts opaque black, so lines above and below the picture and columns without
    // data need no further care.
    for (size_t i = 0; i < stride * (size_t)info->output_height; ++i) pixels[i] = 0xFF000000u;
    int rows = 0;
    const int first_byte = (info->start_x & 0x3FF) * 2;
    if (info->top_offset < info->output_height) {
        rows = info->output_height - info->top_offset;
        if (info->visible_height < rows) rows = info->visible_height > 0 ? info->visible_height : 0;
        for (int i = 0; i < rows; ++i) {
            uint32_t* out = pixels + (size_t)(info->top_offset + i) * stride;
            const int line = info->vram_crop + info->start_y + i;
            // Pixels stop at the end of the VRAM line instead of wrapping: a start_x of 640 begins
            // at byte 1280 and leaves room for 256 pixels.
            for (int x = 0, b = first_byte; x < row_pixels && b + 3 <= kRowBytes; ++x, b += 3)
                out[x] = 0xFF000000u | (uint32_t)vram_byte(line, b) << 16 |
                         (uint32_t)vram_byte(line, b + 1) << 8 | vram_byte(line, b + 2);
        }
    }
    const bool margin = row_pixels > 7 && right_margin > 0 && right_margin < row_pixels;
    if (!out_width && !margin) return rows;
    // The valid width: what the movie's uploads covered, within the margin.
    const int right = out_width ? gpu_state.depth24_display_right : gpu_state.depth24_upload_right;
    const int extent = right - (info->start_x & 0x3FF);
    const int limit = margin ? row_pixels - right_margin : row_pixels;
    // A VRAM column holds 2 bytes and a pixel takes 3, so an extent of 480 columns is 320 pixels.
    int d = extent > 0 ? extent * 2 / 3 : 0;
    if (d > row_pixels) d = row_pixels;
    // Without a usable extent, or with one reaching into the margin, the limit is the width: a
    // 320-pixel row with a margin of 8 gives 312. Columns from there on are blacked out again
    // below.
    if (d == 0 || d > limit) d = limit;
    for (int i = 0; i < info->output_height; ++i)
        for (int x = d; x < row_pixels; ++x) pixels[(size_t)i * stride + (size_t)x] = 0xFF000000u;
    if (out_width) *out_width = d;
    return rows;
}

void gpu_display_pixel(const GpuDisplayInfo* given, int x, int y, uint8_t* r, uint8_t* g,
                       uint8_t* b) {
    const GpuDisplayInfo info = info_or_current(given);
    uint8_t rgb[3] = {0, 0, 0};
    if (info.depth24) {
        const int byte = (info.start_x & 0x3FF) * 2 + 3 * x;
        // A 24-bit pixel that would cross the end of the VRAM line stays black, while the 15-bit
        // path below wraps in both directions.
        if (byte >= 0 && byte + 2 < kRowBytes)
            for (int c = 0; c < 3; ++c) rgb[c] = vram_byte(info.start_y + y, byte + c);
    } else {
        const uint16_t p = gpu_vram()[(size_t)((info.start_y + y) & 0x1FF) * GPU_VRAM_WIDTH +
                                      (size_t)((info.start_x + x) & 0x3FF)];
        refresh_screen_model();
        if (screen.table) {
            screen_table_lookup(screen.table, p, &rgb[0], &rgb[1], &rgb[2]);
        } else {
            // Red sits in the lowest five bits, then green and blue. The shift fills the top of
            // each byte, so 31 becomes 248 rather than 255.
            for (int c = 0; c < 3; ++c) rgb[c] = (uint8_t)(((p >> (5 * c)) & 0x1F) << 3);
        }
    }
    if (r) *r = rgb[0];
    if (g) *g = rgb[1];
    if (b) *b = rgb[2];
}

uint32_t gpu_display_pixel_rgb(const GpuDisplayInfo* info, int x, int y) {
    uint8_t r, g, b;
    gpu_display_pixel(info, x, y, &r, &g, &b);
    return (uint32_t)r << 16 | (uint32_t)g << 8 | b;
}

void gpu_set_screen_model(int index) {
    // An index out of range selects the raw model. Choosing the current model again doesn't mark
    // the table for rebuilding.
    if (index < 0 || index > 3) index = 0;
    if (index != screen.selected) screen.dirty = true;
    screen.selected = index;
}

int gpu_screen_model_in_use(void) {
    // A pending selection is applied first, so the answer is right even before any pixel has been
    // asked for.
    refresh_screen_model();
    return screen.in_use;
}

}  // extern "C"
