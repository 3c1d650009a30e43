// The GP0 port: gathers words into commands, streams polylines and pixel data, and
// hands whole commands to the executor.
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "core/time/vblank.h"
#include "devices/gte/gte_services.h"
#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "gpu/gpu_state.h"
#include "gpu/gpu_time.h"
#include "gpu/meta/gpu_hud_overlay.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/gpu_prims.h"
#include "gpu/port/gpu_decode.h"
#include "gpu/renderer/renderer.h"
#include "gpu/transfer/gpu_dma.h"
#include "gpu/transfer/gpu_transfer.h"
#include "gpu/transfer/gpu_transfer_log.h"
#include "gpu/transfer/vram_tracking.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_backdrop.h"
#include "gpu/wide/ws_ring.h"
#include "gpu/wide/ws_sites.h"

// Takes GP0 words one at a time or in packet runs, and gp0_mode decides who gets the next one: a
// new command, the one being gathered, a polyline or an upload. Ordinary commands fill cmd_words
// up to their length and are then dispatched, while polylines draw as their vertices arrive and
// bypass dispatch. Dispatch brackets each primitive with the widescreen begin and end calls and
// counts it before execution. The state here is shared with the handlers, the display code and the
// renderer setup.
GpuState gpu_state;

namespace {

alignas(64) uint16_t vram[GPU_VRAM_WIDTH * GPU_VRAM_HEIGHT];

// Only the top four bits of each halfword count, so 0x55555555 ends a polyline just as 0x50005000
// does.
constexpr uint32_t kPolylineTerminatorMask = 0xF000F000u;
constexpr uint32_t kPolylineTerminator = 0x50005000u;

// A length of -1 marks a polyline, which has no fixed end, and 0 an unknown code. Later ranges
// overwrite earlier ones, so the entry for 0x02 must stay after 0x00-0x1F. For transfers only the
// header words are counted.
struct WordCountTable {
    int8_t words[256];
    constexpr WordCountTable() : words() {
        struct Range {
            int first, last, words;
        };
        constexpr Range ranges[] = {
            {0x00, 0x1F, 1}, {0x02, 0x02, 3},  {0x20, 0x23, 4}, {0x24, 0x27, 7},  {0x28, 0x2B, 5},
            {0x2C, 0x2F, 9}, {0x30, 0x33, 6},  {0x34, 0x37, 9}, {0x38, 0x3B, 8},  {0x3C, 0x3F, 12},
            {0x40, 0x47, 3}, {0x48, 0x4F, -1}, {0x50, 0x57, 4}, {0x58, 0x5F, -1}, {0x60, 0x63, 3},
            {0x64, 0x67, 4}, {0x68, 0x6B, 2},  {0x6C, 0x6F, 3}, {0x70, 0x73, 2},  {0x74, 0x77, 3},
            {0x78, 0x7B, 2}, {0x7C, 0x7F, 3},  {0x80, 0x9F, 4}, {0xA0, 0xBF, 3},  {0xC0, 0xDF, 3},
            {0xE0, 0xEF, 1}, {0xF0, 0xFE, 0},  {0xFF, 0xFF, 1},
        };
        for (const Range& r : ranges)
            for (int op = r.first; op <= r.last; ++op) words[op] = (int8_t)r.words;
    }
};
constexpr WordCountTable kWordCounts;
static_assert(kWordCounts.words[0x02] == 3 && kWordCounts.words[0x1F] == 1);
static_assert(kWordCounts.words[0x3C] == 12 && kWordCounts.words[0xF5] == 0);

int abs32(int32_t v) { return v < 0 ? -v : v; }

// An opaque primitive settles the current capture slot.
void settle_capture_slot() {
    CaptureSlot& slot = gpu_state.capture[gpu_state.capture_current & 1];
    if (slot.pending) {
        slot.pending = 0;
        slot.state = 1;
    }
}

void mono_polyline_word(uint32_t word) {
    GpuState& g = gpu_state;
    // The end mark counts only after two vertices; before that, a word with the same bits is taken
    // as a vertex.
    if (g.poly_phase >= 2 && (word & kPolylineTerminatorMask) == kPolylineTerminator) {
        g.gp0_mode = GP0_IDLE;
        return;
    }
    const int32_t x = gpu_vertex_x(word) + g.offset_x;
    const int32_t y = gpu_vertex_y(word) + g.offset_y;
    // A segment that is too long is skipped, but its end still becomes the start of the next one.
    if (g.poly_phase > 0 && abs32(x - g.poly_prev_x) <= 1023 && abs32(y - g.poly_prev_y) <= 511)
        renderer_draw_line(g.poly_prev_x, g.poly_prev_y, x, y, g.poly_color);
    g.poly_prev_x = x;
    g.poly_prev_y = y;
    if (g.poly_phase < 2) ++g.poly_phase;
}

// Phase 0 takes the first vertex, then colours and vertices alternate. After the command word, the
// words vertex, colour, vertex, end mark pass through phases 0, 1, 2 and 3 and draw one segment.
// The end mark is looked for only in phase 3, where a colour would otherwise come.
void shaded_polyline_word(uint32_t word) {
    GpuState& g = gpu_state;
    const int32_t x = gpu_vertex_x(word) + g.offset_x;
    const int32_t y = gpu_vertex_y(word) + g.offset_y;
    switch (g.poly_phase) {
    case 0:
        g.poly_prev_x = x;
        g.poly_prev_y = y;
        g.poly_prev_color = g.poly_color;
        g.poly_phase = 1;
        break;
    case 2:
        if (abs32(x - g.poly_prev_x) < 1024 && abs32(y - g.poly_prev_y) < 512)
            renderer_draw_shaded_line(g.poly_prev_x, g.poly_prev_y, g.poly_prev_color, x, y,
                                      g.poly_color);
        g.poly_prev_color = g.poly_color;
        g.poly_prev_x = x;
        g.poly_prev_y = y;
        g.poly_phase = 3;
        break;
    case 3:
        if ((word & kPolylineTerminatorMask) == kPolylineTerminator) {
            g.gp0_mode = GP0_IDLE;
            break;
        }
        [[fallthrough]];
    default:  // phase 1: a colour, never a terminator
        g.poly_color = gpu_color15(word);
        g.poly_phase = 2;
        break;
    }
}

void start_polyline(uint32_t word) {
    GpuState& g = gpu_state;
    const uint32_t opcode = word >> 24;
    g.poly_semi = (word >> 25) & 1;
    // Both colours start from the command word: a flat polyline keeps using poly_color, and a
    // shaded one gives it to its first vertex.
    g.poly_color = g.poly_prev_color = gpu_color15(word);
    g.poly_phase = 0;
    renderer_set_semi_transparency(g.poly_semi, g.semi_mode);
    g.gp0_mode = (word & (1u << 28)) ? GP0_SHADED_POLYLINE : GP0_MONO_POLYLINE;
    // Since polylines never reach gpu_gp0_dispatch, settling the slot and counting the command
    // happen here.
    if (!g.poly_semi) settle_capture_slot();
    ++g.count_draw;
    ++g.opcode_counts[opcode];
}

// Some codes belong to no class, such as 0xE0 and 0x1F; they show up only in opcode_counts.
void count_class(uint32_t opcode) {
    GpuState& g = gpu_state;
    if (opcode <= 0x01)
        ++g.count_nop;
    else if (opcode == 0x02)
        ++g.count_fill;
    else if (opcode >= 0x20 && opcode <= 0x7F)
        ++g.count_draw;
    else if (opcode >= 0xE1 && opcode <= 0xE6)
        ++g.count_env;
    else if (opcode >= 0x80 && opcode <= 0xDF)
        ++g.count_transfer;
}

// A quad or sprite of a split view's ring item under the centre rule is drawn once per
// half of the view. A plain rectangle is not: nothing moves its copies, and drawn twice in
// one place a semi-transparent one would blend twice.
bool replayed_centred(uint32_t opcode) {
    const bool quad = (opcode >= 0x28 && opcode <= 0x2F) || (opcode >= 0x38 && opcode <= 0x3F);
    const bool sprite = opcode >= 0x60 && opcode <= 0x7F && (opcode & 0x04);
    if (!quad && !sprite) return false;
    if (!ws_native_wide_enabled() || ws_mode() == 2 || !ws_split_view_active() || ws_ring.count == 0) return false;
    const uint32_t a = gpu_state.cmd_packet_address;
    // An address of 0xFFFFFFFF is the reset value and means that no packet is known, so there is
    // no ring item to look up.
    if (a == 0xFFFFFFFFu || gpu_prim_cached_flat()) return false;
    const WsRingItem* item = ws_ring_lookup();
    return item && item->centre;
}

// Words the port can take as one parameter run starting with `first_word`.
uint32_t parameter_run(uint32_t first_word) {
    // Never returns 0. While a command is being gathered it is what is still missing, so 4 of 9
    // words leaves 5; polylines and uploads take one word at a time.
    const GpuState& g = gpu_state;
    if (g.gp0_mode == GP0_COLLECTING) {
        const int missing = g.cmd_capacity - g.cmd_count;
        return missing < 1 ? 1u : (uint32_t)missing;
    }
    if (g.gp0_mode != GP0_IDLE) return 1;
    const int words = gpu_gp0_command_length(first_word >> 24);
    return words <= 0 ? 1u : (uint32_t)words;
}

}  // namespace

extern "C" {

uint16_t* gpu_vram(void) { return vram; }

int gpu_gp0_command_length(uint32_t opcode) { return kWordCounts.words[opcode & 0xFF]; }

// Drops the low three bits of each channel and puts red lowest: 0x00FF8040 gives red 8, green 16
// and blue 31, which is 0x7E08. The top byte is ignored, so a command word can be passed whole.
uint16_t gpu_color15(uint32_t word) {
    return (uint16_t)(((word >> 3) & 0x1F) | ((word >> 11) & 0x1F) << 5 |
                      ((word >> 19) & 0x1F) << 10);
}

void gpu_set_packet_source(uint32_t address) { gpu_state.next_packet_address = address; }

uint32_t gpu_gp0_word_count(void) { return gpu_state.gp0_words_total; }

int gpu_gp0_idle(void) { return gpu_state.gp0_mode == GP0_IDLE; }

uint32_t gpu_gp0_words_wanted(uint32_t first_word) { return parameter_run(first_word); }

// Discards a half-gathered command or an upload in progress; the draw mode, area and offset stay
// as they were.
void gpu_gp0_abort(void) {
    gpu_state.gp0_mode = GP0_IDLE;
    gpu_state.cmd_count = 0;
    gpu_state.upload_words_left = 0;
}

void gpu_gp0_write(uint32_t word) {
    GpuState& g = gpu_state;
    ++g.gp0_words_total;
    switch (g.gp0_mode) {
    case GP0_UPLOADING: gpu_gp0_upload_word(word); return;
    case GP0_MONO_POLYLINE: mono_polyline_word(word); return;
    case GP0_SHADED_POLYLINE: shaded_polyline_word(word); return;
    case GP0_COLLECTING:
        if (g.cmd_count < 16) g.cmd_words[g.cmd_count] = word;
        if (++g.cmd_count >= g.cmd_capacity) {
            // Set before dispatch, so that a mode the handler chooses for the words that follow is
            // not overwritten.
            g.gp0_mode = GP0_IDLE;
            gpu_gp0_dispatch();
        }
        return;
    default: break;
    }
    const uint32_t opcode = word >> 24;
    const int words = gpu_gp0_command_length(opcode);
    if (words == 0) {
        // A console ignores these codes; the run goes on.
        gpu_note_bad_command(0, "unknown", opcode, word);
        return;
    }
    if (words < 0) {
        start_polyline(word);
        return;
    }
    // Taken at the first word, because the source address moves on while parameters arrive.
    g.cmd_packet_address = g.next_packet_address;
    g.cmd_words[0] = word;
    g.cmd_count = 1;
    g.cmd_capacity = words;
    if (words == 1)
        gpu_gp0_dispatch();
    else
        g.gp0_mode = GP0_COLLECTING;
}

void gpu_gp0_write_from_dma(uint32_t word) { gpu_gp0_write(word); }

// Returns how many words it took. 0 means the caller has to send the word through gpu_gp0_write,
// which is what happens for one-word commands, polylines, uploads and unknown codes.
uint32_t gpu_gp0_write_packet(uint32_t address, const uint32_t* words, uint32_t count) {
    if (count <= 1) return 0;
    const uint32_t run = parameter_run(words[0]);
    // Clipped so that a run never crosses into the next command: offered 20 words that start with
    // a 9-word quad, it takes 9.
    if (count > run) count = run;
    if (count <= 1) return 0;
    GpuState& g = gpu_state;
    if (g.gp0_mode == GP0_IDLE) {
        g.cmd_packet_address = address;
        g.cmd_capacity = (int32_t)run;
        g.gp0_mode = GP0_COLLECTING;
        g.cmd_count = 0;
    }
    // The clip above also bounds this copy, as count is at most what the command still lacks.
    memcpy(&g.cmd_words[g.cmd_count], words, count * sizeof(uint32_t));
    g.cmd_count += (int32_t)count;
    // Leaves the address of the last word taken: 9 words from 0x1000 give 0x1020.
    g.next_packet_address = address + 4 * count - 4;
    g.gp0_words_total += count;
    if (g.cmd_count >= g.cmd_capacity) {
        g.gp0_mode = GP0_IDLE;
        gpu_gp0_dispatch();
    }
    return count;
}

void gpu_gp0_dispatch(void) {
    const uint32_t opcode = gpu_state.cmd_words[0] >> 24;
    ++gpu_state.opcode_counts[opcode];
    const bool draw = opcode >= 0x20 && opcode <= 0x7F;
    if (draw) {
        ws_primitive_begin();
        // Variable sprites decide the overlay restore themselves.
        if (opcode < 0x64 || opcode > 0x67) gpu_hud_overlay_first_draw();
        // Opaque primitives, and textured polygons and rectangles, settle the capture slot.
        const bool is_line = opcode >= 0x40 && opcode <= 0x5F;
        // Bit 0x04 means a texture only outside the line codes, so semi-transparent 0x26 settles
        // the slot but 0x46 does not.
        if (!(opcode & 0x02) || ((opcode & 0x04) && !is_line)) settle_capture_slot();
        gpu_meta_note_draw(opcode);
        ws_note_offscreen_polygon(opcode);
        ws_backdrop_coverage(opcode);
    }
    count_class(opcode);
    if (draw) ws_primitive_draw();
    if (replayed_centred(opcode)) {
        // The two passes run one command twice, yet it was counted once above. Pass -1 must be
        // restored afterwards, or later primitives would still be placed for the second half.
        for (int pass = 0; pass < 2; ++pass) {
            ws_ring_set_pass(pass);
            gpu_gp0_execute(opcode);
        }
        ws_ring_set_pass(-1);
    } else {
        gpu_gp0_execute(opcode);
    }
    if (draw) ws_primitive_end();
}

void gpu_note_bad_command(int port, const char* what, uint32_t code, uint32_t word) {
    GpuState& g = gpu_state;
    ++g.bad_command_count;
    uint32_t* seen = port ? g.bad_gp1_seen : g.bad_gp0_seen;
    // One bit per code, kept separately for each port: 0xF3 is bit 19 of word 7. A repeat still
    // raises the count but prints nothing.
    code &= 0xFF;
    if (seen[code >> 5] & (1u << (code & 31))) return;
    seen[code >> 5] |= 1u << (code & 31);
    fprintf(stderr, "morvelant: WARNING: GPU GP%d %s command 0x%02X (word 0x%08X), skipped\n",
            port ? 1 : 0, what, code, word);
}

uint32_t gpu_bad_command_count(void) { return gpu_state.bad_command_count; }

void gpu_reset(int clear_vram) {
    GpuState& g = gpu_state;
    // Everything up to the capture slots resets; the slots and statistics stay.
    const int32_t pal_at_start = g.pal_at_start;
    // Field order in GpuState decides what is cleared: a field placed before capture is zeroed,
    // one from capture on survives.
    memset(&g, 0, offsetof(GpuState, capture));
    g.pal_at_start = pal_at_start;
    g.display_off = 1;
    g.hrange_x1 = 512;
    g.hrange_x2 = 3072;
    g.vrange_y1 = 16;
    g.vrange_y2 = 256;
    // Marks that no packet address is known until gpu_set_packet_source or a packet run gives one.
    g.cmd_packet_address = g.next_packet_address = 0xFFFFFFFFu;
    gpu_meta_reset();
    if (clear_vram) {
        memset(vram, 0, sizeof vram);
        vram_mark_all_written();
    }
    renderer_init(vram);
    // The renderer hears every reset value it keeps a copy of: a texture window or mask
    // left from before the reset would otherwise stay in force there.
    renderer_set_dither(0);
    renderer_set_texture_window(0);
    renderer_set_mask(0, 0);
    renderer_set_draw_area(0, 0, 0, 0);
    renderer_set_draw_offset(0, 0);
    ws_reset_frame_markers();
    ws_forget_list_state();
    gpu_reset_view_switches();
    gpu_display_changed();
    gpu_update_view_tilt();
}

void gpu_init(void) {
    gpu_register_io();
    dma_install_gpu_port(gpu_dma_port());
    vblank_set_hook(gpu_vblank);
    ws_install_interp_hooks();
    gte_set_vertex_note(ws_note_gte_count);
    gte_set_frame_predicates(ws_gte_frame_is_2d, ws_gte_margin_active);
    gpu_transfer_logs_clear();
    gpu_reset(1);
    // The reset carries over only pal_at_start, so the working value is copied from it and the
    // display is told again.
    gpu_state.pal = gpu_state.pal_at_start;
    gpu_display_changed();
}

void gpu_set_video_standard(int pal) {
    // Sets both fields, so that the choice survives a later gpu_init.
    gpu_state.pal_at_start = gpu_state.pal = pal ? 1 : 0;
    gpu_display_changed();
    gpu_time()->set_video_standard(gpu_state.pal);
}

}  // extern "C"
