// The GPU save-state section. One field list serves the size pass, the writer and
// the reader; a load is parsed into a copy, checked whole, and only then applied.
#include "gpu/gpu_save_state.h"

#include <string.h>

#include <initializer_list>

#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_hud_overlay.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/wide/ws_backdrop.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/gpu_time.h"
#include "gpu/renderer/renderer.h"

namespace {

// Runs a Cursor over the field list in one of three modes: with no pointer it adds up widths, with
// out it writes, with in it reads. Saving works on a copy of gpu_state and packs several depth24
// values into one flags word. Loading goes through decode_section, which fills a separate GpuState
// and checks it; gpu_check_state stops there, while gpu_load_state replaces gpu_state and then
// updates what depends on it. The order of the list is the format, so moving a field breaks
// existing sections.
constexpr uint32_t kFlagsOffset = 276;
constexpr uint32_t kFlagsEnd = GPU_STATE_BASE_SIZE;

// The cursor: a position (none in the size pass), the end, and the running size.
struct Cursor {
    uint8_t* out = nullptr;
    const uint8_t* in = nullptr;
    const uint8_t* end = nullptr;
    uint32_t size = 0;
    // Once false it stays false: later fields are skipped, and the caller needs to test it only
    // once, at the end.
    bool ok = true;

    void field(void* value, uint32_t width) {
        // Counted before the ok test, so size is the full length of the list even after a failure.
        size += width;
        if (!ok) return;
        uint8_t* bytes = (uint8_t*)value;
        if (out) {
            // Compares the bytes left instead of forming out + width, which could point past the
            // buffer. A field that does not fit is not written in part.
            if (end - out < (ptrdiff_t)width) {
                ok = false;
                return;
            }
            for (uint32_t i = 0; i < width; ++i) out[i] = bytes[i];
            out += width;
        } else if (in) {
            if (end - in < (ptrdiff_t)width) {
                ok = false;
                return;
            }
            for (uint32_t i = 0; i < width; ++i) bytes[i] = in[i];
            in += width;
        }
    }
    template <typename T>
    void operator()(T& v) {
        // A bool or a 64-bit member added to the list fails to compile here instead of changing
        // the layout unnoticed.
        static_assert(sizeof(T) == 2 || sizeof(T) == 4, "section fields are 16 or 32 bits");
        field(&v, sizeof(T));  // the host is little-endian, as the section is
    }
};

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the section is written as stored");

// The state is taken by plain reference because the same line reads it when saving and writes it
// when loading. The size pass and the writer therefore hand in copies.
template <typename IO>
void fields(IO& io, GpuState& g, uint32_t& flags) {
    // The list holds pointers because a list of values would hold copies, and a load would be lost
    // in them.
    for (int32_t* v : {&g.texpage_x, &g.texpage_y, &g.semi_mode, &g.tex_depth, &g.dither,
                       &g.draw_to_display, &g.texture_disable})
        io(*v);
    io(g.texture_window);
    for (int32_t* v : {&g.set_mask, &g.check_mask, &g.field_bit, &g.reverse, &g.area_x1,
                       &g.area_y1, &g.area_x2, &g.area_y2, &g.offset_x, &g.offset_y, &g.hres1,
                       &g.hres2, &g.vres, &g.pal, &g.depth24, &g.interlace, &g.display_off,
                       &g.irq, &g.dma_direction, &g.odd_field, &g.display_x, &g.display_y,
                       &g.hrange_x1, &g.hrange_x2, &g.vrange_y1, &g.vrange_y2})
        io(*v);
    io(g.gpuread_latch);
    io(g.gp0_mode);
    for (uint32_t& w : g.cmd_words) io(w);
    io(g.cmd_count);
    io(g.cmd_capacity);
    io(g.next_packet_address);
    io(g.cmd_packet_address);
    io(g.poly_color);
    io(g.poly_prev_x);
    io(g.poly_prev_y);
    io(g.poly_prev_color);
    io(g.poly_semi);
    io(g.poly_phase);
    for (uint16_t* v : {&g.upload_x, &g.upload_y, &g.upload_w, &g.upload_h, &g.upload_col,
                        &g.upload_row})
        io(*v);
    io(g.upload_words_left);
    io(g.download_active);
    for (uint16_t* v : {&g.download_x, &g.download_y, &g.download_w, &g.download_h,
                        &g.download_col, &g.download_row})
        io(*v);
    io(g.depth24_upload_right);
    // The depth24 hold, its active bit, the frame flag and the display right edge travel inside
    // this word, not as fields of their own.
    io(flags);
    io(g.last_visible_height);
}

// The tail: its version word, then the fields each version added, oldest first.
template <typename IO>
void tail_fields(IO& io, GpuState& g, uint32_t& version) {
    // Read as data here; decode_section compares it after the whole list has run.
    io(version);
    io(g.rect_flip_x);  // version 1
    io(g.rect_flip_y);
}

template <typename IO>
void all_fields(IO& io, GpuState& g, uint32_t& flags, uint32_t& version) {
    fields(io, g, flags);
    tail_fields(io, g, version);
}

uint32_t encode_flags(const GpuState& g) {
    // Hold 3, active, frame flag set and right edge 640 give 3 + 256 + 512 + 1024 + 640 * 2048 =
    // 1312515. A hold above 255 would keep only its low eight bits. The right edge has eleven bits
    // so that 1024 itself fits.
    return ((uint32_t)g.depth24_hold & 0xFF) | (uint32_t)(g.depth24_hold_active != 0) << 8 |
           1u << 9 | (uint32_t)(g.depth24_frame != 0) << 10 |
           ((uint32_t)g.depth24_display_right & 0x7FF) << 11;
}

void decode_flags(GpuState& g, uint32_t flags) {
    g.depth24_hold = (int32_t)(flags & 0xFF);
    // Sections from before bit 9 existed only had the countdown.
    g.depth24_hold_active = (flags & (1u << 9)) ? (int32_t)((flags >> 8) & 1) : (flags & 0xFF) != 0;
    // Needs g.depth24 from the same section, so the field list must have been read first. The
    // frame flag is dropped when the mode is not 24-bit.
    g.depth24_frame = g.depth24 ? (int32_t)((flags >> 10) & 1) : 0;
    const int32_t right = (int32_t)((flags >> 11) & 0x7FF);
    // Eleven bits can hold up to 2047. A value past 1024 is dropped to 0, not clamped: 1500
    // becomes 0, 1024 stays.
    g.depth24_display_right = right > 1024 ? 0 : right;
}

// Both bounds are inclusive. The 64-bit parameters let signed and unsigned fields share the test:
// an unsigned 0xFFFFFFFF stays 4294967295 and does not turn into -1.
bool in(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

bool is_bit(int32_t v) { return v == 0 || v == 1; }

// A transfer rectangle and its cursor: inside VRAM, and inside the rectangle while
// the transfer runs.
bool transfer_fits(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t col, uint16_t row,
                   bool running) {
    if (x >= GPU_VRAM_WIDTH || y >= GPU_VRAM_HEIGHT || w > GPU_VRAM_WIDTH || h > GPU_VRAM_HEIGHT)
        return false;
    // An idle cursor may rest on the end, and an empty rectangle passes with its cursor at 0, 0. A
    // running one must still point at a pixel, so there col == w is refused.
    if (!running) return col <= w && row <= h;
    return w >= 1 && h >= 1 && col < w && row < h;
}

bool port_fits(const GpuState& g) {
    // Relies on the enum order: a mode numbered after GP0_SHADED_POLYLINE would be refused until
    // this bound is moved.
    if (!in(g.gp0_mode, GP0_IDLE, GP0_SHADED_POLYLINE)) return false;
    if (!in(g.cmd_count, 0, 16) || !in(g.cmd_capacity, 0, 16) || !in(g.poly_phase, 0, 3) ||
        !is_bit(g.poly_semi))
        return false;
    // A polyline's last vertex is an 11-bit coordinate plus the drawing offset.
    if (!in(g.poly_prev_x, -2048, 2046) || !in(g.poly_prev_y, -2048, 2046)) return false;
    // Collecting means at least the first word is in and at least one is still due. The capacity
    // must match the length of the opcode in that first word, or the command would run with the
    // wrong number of words.
    if (g.gp0_mode == GP0_COLLECTING &&
        (g.cmd_capacity != gpu_gp0_command_length(g.cmd_words[0] >> 24) || g.cmd_count < 1 ||
         g.cmd_count >= g.cmd_capacity))
        return false;
    const bool uploading = g.gp0_mode == GP0_UPLOADING;
    if (!transfer_fits(g.upload_x, g.upload_y, g.upload_w, g.upload_h, g.upload_col, g.upload_row,
                       uploading))
        return false;
    // Two 16-bit pixels to a word, rounded up: a 3 by 3 upload has 9 pixels and needs at most 5
    // words.
    const uint32_t most_words = ((uint32_t)g.upload_w * g.upload_h + 1) / 2;
    // At least one word must be due during an upload; in the other modes a leftover count is
    // refused.
    if (uploading ? !in(g.upload_words_left, 1, most_words) : g.upload_words_left != 0)
        return false;
    return is_bit(g.download_active) &&
           transfer_fits(g.download_x, g.download_y, g.download_w, g.download_h, g.download_col,
                         g.download_row, g.download_active);
}

bool section_fits(const GpuState& g) {
    for (int32_t v : {g.texpage_y, g.dither, g.draw_to_display, g.texture_disable, g.set_mask, g.check_mask,
                      g.field_bit, g.reverse, g.hres2, g.vres, g.pal, g.depth24, g.interlace, g.display_off, g.irq,
                      g.odd_field, g.rect_flip_x, g.rect_flip_y})
        if (!is_bit(v)) return false;
    if (!in(g.texpage_x, 0, 15) || !in(g.semi_mode, 0, 3) || !in(g.tex_depth, 0, 3) ||
        !in(g.hres1, 0, 3) || !in(g.dma_direction, 0, 3) || g.texture_window > 0xFFFFF)
        return false;
    for (int32_t v : {g.area_x1, g.area_y1, g.area_x2, g.area_y2, g.vrange_y1, g.vrange_y2})
        if (!in(v, 0, 0x3FF)) return false;
    if (!in(g.offset_x, -1024, 1023) || !in(g.offset_y, -1024, 1023) ||
        !in(g.display_x, 0, GPU_VRAM_WIDTH - 1) || !in(g.display_y, 0, GPU_VRAM_HEIGHT - 1) ||
        !in(g.hrange_x1, 0, 0xFFF) || !in(g.hrange_x2, 0, 0xFFF))
        return false;
    if (!in(g.depth24_upload_right, 0, GPU_VRAM_WIDTH) || !in(g.last_visible_height, 0, 0x3FF))
        return false;
    return port_fits(g);
}

// A load sets gpu_state directly, with no drawing command to pass these settings on, so they are
// handed over here.
void tell_renderer(const GpuState& g) {
    renderer_set_draw_area(g.area_x1, g.area_y1, g.area_x2, g.area_y2);
    renderer_set_draw_offset(g.offset_x, g.offset_y);
    renderer_set_dither(g.dither);
    renderer_set_mask(g.set_mask, g.check_mask);
    renderer_set_texture_window(g.texture_window);
    renderer_set_transfer_active(g.gp0_mode == GP0_UPLOADING);
}

// On false, loaded may be partly filled and must be thrown away.
bool decode_section(const uint8_t* buffer, uint32_t size, GpuState& loaded) {
    const bool original = size == GPU_STATE_BASE_SIZE;
    // Just two lengths are accepted, the base section and the current full one; anything between
    // or beyond is refused before a byte is read.
    if (!buffer || (!original && size != gpu_state_size())) return false;
    Cursor reader;
    reader.in = buffer;
    reader.end = buffer + size;
    // Starts from the live state, so members outside the field list, such as the command counters,
    // keep their present values across a load.
    loaded = gpu_state;
    // version is preset because a base section has no version word and must still pass the shared
    // test below.
    uint32_t flags = 0, version = GPU_STATE_TAIL_VERSION;
    if (original) {
        // Sections from before the tail: no rectangle flip.
        fields(reader, loaded, flags);
        loaded.rect_flip_x = loaded.rect_flip_y = 0;
    } else {
        all_fields(reader, loaded, flags, version);
    }
    if (!reader.ok || version != GPU_STATE_TAIL_VERSION) return false;
    // Must come before section_fits is trusted as the last word, since it fills the depth24
    // members that the field list does not carry.
    decode_flags(loaded, flags);
    return section_fits(loaded);
}

}  // namespace

extern "C" {

uint32_t gpu_state_size(void) {
    // With neither pointer set, nothing is copied and the values do not matter, so the size
    // follows the list when a field is added.
    Cursor size_pass;
    GpuState scratch = gpu_state;
    uint32_t flags = 0, version = 0;
    all_fields(size_pass, scratch, flags, version);
    return size_pass.size;
}

int gpu_save_state(uint8_t* buffer, uint32_t size) {
    const uint32_t need = gpu_state_size();
    // A larger buffer is accepted; only the first need bytes are written, and a smaller one is
    // left untouched.
    if (!buffer || size < need) return 0;
    Cursor writer;
    writer.out = buffer;
    writer.end = buffer + need;
    // The saved VRAM holds the game's own pixels, not the HUD text overlay.
    gpu_hud_text_overlay_restore();
    GpuState copy = gpu_state;
    uint32_t flags = encode_flags(copy), version = GPU_STATE_TAIL_VERSION;
    all_fields(writer, copy, flags, version);
    return writer.ok;
}

// Parses and checks as a load does, then drops the result, so gpu_state stays as it was.
int gpu_check_state(const uint8_t* buffer, uint32_t size) {
    GpuState loaded;
    return decode_section(buffer, size, loaded);
}

int gpu_load_state(const uint8_t* buffer, uint32_t size) {
    GpuState loaded;
    if (!decode_section(buffer, size, loaded)) return 0;
    // Replaced before the calls below, so that those reading gpu_state see the loaded values.
    gpu_state = loaded;
    // The cached geometry is keyed by the generation; without this bump it would go on describing
    // the display mode from before the load.
    gpu_display_changed();
    gpu_meta_reset();  // packet caches and ranges name RAM the load replaced
    ws_reset_frame_markers();
    ws_forget_list_state();
    gpu_time()->set_video_standard(loaded.pal);
    tell_renderer(loaded);
    gpu_update_view_tilt();
    ws_apply_wide_target();
    return 1;
}

void gpu_state_hash_form(uint8_t* section) {
    // Clears from kFlagsOffset to the end of the base section, in place; a tail after it is kept.
    // No size is passed, so the buffer must hold at least GPU_STATE_BASE_SIZE bytes.
    if (section) memset(section + kFlagsOffset, 0, kFlagsEnd - kFlagsOffset);
}

}  // extern "C"
