// The recordings' life: begin at a band clear, the limits a draw must keep, drops and frees.
#include "renderer_gl/interp/interp_records.h"

#include <stdlib.h>
#include <string.h>

#include <type_traits>

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/enhance/gl_effect_neighbours.h"
#include "renderer_gl/interp/interp_frame.h"

InterpRecords interp_records;

namespace {

bool overlaps(const DrawRecording& r, int top, int rows) {
    return top < r.band_top + r.band_rows && r.band_top < top + rows;
}

// Each array once; a failure leaves the entry without recording (the frame falls back).
bool allocate(DrawRecording& r) {
    const auto make = [](auto*& p, size_t count) {
        if (!p) p = static_cast<std::remove_reference_t<decltype(*p)>*>(calloc(count, sizeof(*p)));
        return p != nullptr;
    };
    return make(r.vertices, size_t(RECORD_VERTICES) * RECORD_VERTEX_FLOATS) && make(r.faces, RECORD_FACES) &&
           make(r.previous_faces, RECORD_FACES) && make(r.solve_work[0], size_t(RECORD_FACES) * RECORD_SOLVE_ENTRY) &&
           make(r.solve_work[1], size_t(RECORD_FACES) * RECORD_SOLVE_ENTRY) && make(r.index, RECORD_FACES) &&
           make(r.draws, RECORD_DRAWS) && make(r.correspondence, RECORD_FACES);
}

void release(DrawRecording& r) {
    free(r.vertices);
    free(r.faces);
    free(r.previous_faces);
    free(r.solve_work[0]);
    free(r.solve_work[1]);
    free(r.index);
    free(r.draws);
    free(r.correspondence);
    r = DrawRecording{};
}

// Each 5-bit component over 31; bit 15 gives an opaque clear.
void clear_colour(uint16_t word, float* out) {
    out[0] = float(word & 31) / 31.0f;
    out[1] = float((word >> 5) & 31) / 31.0f;
    out[2] = float((word >> 10) & 31) / 31.0f;
    out[3] = (word & 0x8000) ? 1.0f : 0.0f;
}

}  // namespace

bool interp_records_wanted(void) {
    const InterpState& s = interp_state;
    return s.enabled && s.mode == 2 && !s.suspended && gl.geometry_correction && gl_settings.ws_ablate == 0;
}

DrawRecording* interp_record_begin(uint32_t target, int band_top, int band_rows, uint16_t clear_word,
                                   const uint8_t* camera) {
    DrawRecording* chosen = nullptr;
    for (DrawRecording& r : interp_records.entries)
        if (!r.in_use && r.target == target && r.band_top == band_top) {
            chosen = &r;
            break;
        }
    if (!chosen)
        for (DrawRecording& r : interp_records.entries)
            if (!r.in_use && !r.active) {
                chosen = &r;
                break;
            }
    if (!chosen) return nullptr;
    for (DrawRecording& r : interp_records.entries)
        if (&r != chosen && !r.in_use && r.active && r.target == target && overlaps(r, band_top, band_rows))
            r.active = 0;
    DrawRecording& r = *chosen;
    r.target = target;
    r.active = 0;
    if (!interp_records_wanted() || !allocate(r)) return nullptr;
    r.active = 1;
    r.abandon_reason = 0;
    r.vertex_count = r.face_count = r.draw_count = 0;
    if (camera) {
        memcpy(r.camera_block, camera, sizeof r.camera_block);
        memcpy(r.camera_extra, camera + sizeof r.camera_block, sizeof r.camera_extra);
    } else {
        memset(r.camera_block, 0, sizeof r.camera_block);
        memset(r.camera_extra, 0, sizeof r.camera_extra);
    }
    r.snapshot_at_begin = -1;
    r.band_top = band_top;
    r.band_rows = band_rows;
    clear_colour(clear_word, r.clear_colour);
    return &r;
}

DrawRecording* interp_record_find(uint32_t target, int y, int height) {
    for (DrawRecording& r : interp_records.entries)
        if (!r.in_use && r.active && r.target == target && y >= r.band_top && y + height <= r.band_top + r.band_rows)
            return &r;
    return nullptr;
}

DrawRecording* interp_record_admit(uint32_t target, int top, int rows, int vertex_count, int mode, int mask_check) {
    if (!interp_records_wanted()) return nullptr;
    DrawRecording* found = interp_record_find(target, top, rows);
    if (!found) {
        for (DrawRecording& r : interp_records.entries)
            if (!r.in_use && r.active && r.target == target && overlaps(r, top, rows))
                r.abandon_reason = RECORD_OUTSIDE_BAND;
        return nullptr;
    }
    DrawRecording& r = *found;
    if (r.abandon_reason) return nullptr;
    if (mask_check) {
        r.abandon_reason = RECORD_MASK_CHECKED;
        return nullptr;
    }
    if (r.draw_count >= RECORD_DRAWS || vertex_count >= RECORD_DRAW_VERTICES ||
        r.vertex_count + vertex_count > RECORD_VERTICES || (mode != 4 && mode != 1)) {
        r.abandon_reason = RECORD_LIMIT;
        return nullptr;
    }
    return &r;
}

extern "C" void interp_frame_target_overwritten(uint32_t target) {
    for (DrawRecording& r : interp_records.entries)
        if (!r.in_use && r.target == target) r.abandon_reason = RECORD_OVERWRITTEN;
}

// The renderer copied VRAM rows or a rectangle into a wide target.
void interp_frame_capture_stale(unsigned target) { interp_frame_target_overwritten(target); }

void interp_records_drop(void) {
    for (DrawRecording& r : interp_records.entries)
        if (!r.in_use) r.active = 0;
    interp_records.newest_mesh.active = 0;
    interp_records.previous_mesh.active = 0;
    ++interp_state.generation;
}

void interp_records_free(void) {
    for (DrawRecording& r : interp_records.entries) release(r);
    release(interp_records.newest_mesh);
    release(interp_records.previous_mesh);
}

// The renderer clears a band of a wide scene target: a frame's drawing begins there.
void interp_frame_note_wide_fill(unsigned target, int y, int h, uint16_t colour15, const GlSkyState*) {
    interp_record_begin(target, y, h, colour15, nullptr);
}
