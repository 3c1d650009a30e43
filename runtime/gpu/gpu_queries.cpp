// The GPU's read-outs. Most forward another module's answer; the empty blocks stand for
// statistics this build does not keep.
#include "gpu/gpu_queries.h"

#include <string.h>

#include <initializer_list>

#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/renderer/renderer.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_internal.h"
#include "gpu/wide/ws_model.h"
#include "gpu/wide/ws_site_records.h"

namespace {

// Copies values out of gpu_state, the renderer, the transfer logs and the widescreen model. put
// makes an out pointer optional, so a caller can ask for part of an answer. The download calls
// share one numbering: index 0 is the oldest record kept, and download_number turns it into the
// running number that the ring is asked for.
template <typename T>
void put(T* out, T value) {
    if (out) *out = value;
}

// Download index i counted from the oldest record kept.
uint64_t download_number(int index) {
    const uint64_t total = gpu_download_ring_count();
    const uint64_t kept = total < GPU_DOWNLOAD_RING_SIZE ? total : GPU_DOWNLOAD_RING_SIZE;
    // If the ring held 4 and 10 had been recorded, index 0 would be number 6 and index 3 number 9,
    // the newest. Until the ring fills, the index is the number.
    return total - kept + uint64_t(index);
}

}  // namespace

extern "C" {

uint16_t gpu_vram_pixel(int x, int y) {
    // Coordinates do not wrap: x = 1024 reads 0, not column 0.
    if (x < 0 || y < 0 || x >= 1024 || y >= 512) return 0;
    return renderer_vram_read(x, y);
}

void gpu_gp0_class_counts(uint64_t* nop, uint64_t* fill, uint64_t* draw, uint64_t* env, uint64_t* transfer) {
    const GpuState& g = gpu_state;
    put(nop, g.count_nop);
    put(fill, g.count_fill);
    put(draw, g.count_draw);
    put(env, g.count_env);
    put(transfer, g.count_transfer);
}

// The mask keeps the index within 0..255, so the caller must pass the opcode byte, not a whole
// command word.
uint32_t gpu_opcode_count(uint32_t opcode) { return gpu_state.opcode_counts[opcode & 0xFF]; }
int gpu_opcode_table_size(void) { return 12; }

int gpu_vk_stats_empty(uint32_t* a, uint32_t* b) {
    put(a, 0u);
    put(b, 0u);
    return 0;
}

void gpu_geometry_stats_empty(const void** a, const void** b, const void** c, const void** d, const void** e) {
    // The cast is needed because put deduces T from both arguments, and a bare nullptr has a type
    // of its own.
    for (const void** p : {a, b, c, d, e}) put(p, static_cast<const void*>(nullptr));
}

void gpu_display_ranges(int32_t* x1, int32_t* x2, int32_t* y1, int32_t* y2, int32_t* hres1, int32_t* hres2) {
    const GpuState& g = gpu_state;
    put(x1, g.hrange_x1);
    put(x2, g.hrange_x2);
    put(y1, g.vrange_y1);
    put(y2, g.vrange_y2);
    put(hres1, g.hres1);
    put(hres2, g.hres2);
}

void gpu_draw_area_info(GpuDrawAreaInfo* out) {
    const GpuState& g = gpu_state;
    // Initialised by position, so this order must follow the fields of GpuDrawAreaInfo.
    if (out) *out = GpuDrawAreaInfo{g.area_x1, g.area_y1, g.area_x2, g.area_y2, g.offset_x, g.offset_y};
}

int gpu_upload_log_args(int index, uint32_t* sp, uint32_t* ra, uint32_t* a0, uint32_t* a1) {
    GpuUploadRecord r;
    // The out values are written only after the record is found; on 0 they keep what the caller
    // had.
    if (!gpu_upload_log_record(index, &r)) return 0;
    put(sp, r.sp);
    put(ra, r.ra);
    put(a0, r.a0);
    put(a1, r.a1);
    return 1;
}

int gpu_upload_log_regs(int index, uint32_t* s1, uint32_t* s2, uint32_t stack[10]) {
    GpuUploadRecord r;
    if (!gpu_upload_log_record(index, &r)) return 0;
    put(s1, r.s1);
    put(s2, r.s2);
    // The length comes from the record's array. The parameter is a plain pointer, so the compiler
    // does not check the caller's room.
    if (stack) memcpy(stack, r.stack, sizeof r.stack);
    return 1;
}

int gpu_download_log_count(void) {
    const uint64_t total = gpu_download_ring_count();
    // Compared in 64 bits before narrowing, so a large running total cannot overflow the int.
    return int(total < GPU_DOWNLOAD_RING_SIZE ? total : GPU_DOWNLOAD_RING_SIZE);
}

uint64_t gpu_download_log_total(void) { return gpu_download_ring_count(); }

int gpu_download_log_record(int index, GpuDownloadRecord* out) {
    // A negative index must stop here: in download_number, -1 would name a dropped record or wrap
    // to a huge number.
    if (index < 0 || index >= gpu_download_log_count()) return 0;
    return gpu_download_ring_record(download_number(index), out);
}

uint32_t gpu_download_log_frame(int index) {
    GpuDownloadRecord r;
    // 0 can also be the frame of a real record; gpu_download_log_count tells which indexes exist.
    return gpu_download_log_record(index, &r) ? r.frame : 0;
}

int gpu_frame_is_2d_captured(void) { return ws_frame_is_2d(1); }
int gpu_ws_display_width(void) { return ws_display_width(); }

void gpu_ws_frame_counters(int* active, int* left_age, int* right_age) {
    put(active, ws_split_view_active());
    put(left_age, ws_model.age_left);
    put(right_age, ws_model.age_right);
}

int gpu_margin_suppressed(void) { return ws_model.suppressed; }

void gpu_ws_tag_stats(uint8_t* a, uint8_t* b) {
    if (a) memset(a, 0, 48);
    if (b) memset(b, 0, 48);
}

void gpu_ws_tag_counts(uint8_t* a, uint8_t* b) {
    // The copies below take their length from the struct, so growing it would overrun the callers'
    // 48-byte blocks.
    static_assert(sizeof(GpuTagCounts) == 48, "48-byte tag blocks");
    GpuTagCounts hud, background;
    gpu_packet_tag_counts(&hud, &background);
    if (a) memcpy(a, &hud, sizeof hud);
    if (b) memcpy(b, &background, sizeof background);
}

int gpu_aspect_cone_site_lookup(uint32_t address, GpuConeSiteRecord* out) {
    if (!out) return 0;
    // Dropping the top three bits lets 0x80012340, 0xA0012340 and 0x00012340 find the same site.
    // The answer is given in the 0x80000000 form whichever was asked for.
    const uint32_t a = address & 0x1FFFFFFFu;
    for (int i = 0; i < ws_sites.cone.count; ++i) {
        const WsConeSite& s = ws_sites.cone.item[i];
        if (s.addr != a) continue;
        out->address = a | 0x80000000u;
        memcpy(out->outcomes, s.outcomes, sizeof out->outcomes);
        return 1;
    }
    return 0;
}

int gpu_projection_correction_state(int* out) {
    // The slot gets 0 whatever the state; only the return value carries the correction.
    put(out, 0);
    return ws_model.projection_correction;
}

int gpu_tilemap_mode(void) { return 0; }
void gpu_note_precise_write(int, int) {}

}  // extern "C"
