// The recordings' life: begin at a band clear, the limits a draw must keep, drops and frees.
#include "renderer_gl/interp/interp_records.h"

#include <stdlib.h>
#include <string.h>

#include <type_traits>

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/draw/gl_prim_meta.h"
#include "renderer_gl/enhance/gl_effect_neighbours.h"
#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/interp/interp_mesh.h"

InterpRecords interp_records;

namespace {

// Ranges are half open, so bands that only touch do not overlap: rows 0..239 and 240..479 are
// separate.
bool overlaps(const DrawRecording& r, int top, int rows) {
    return top < r.band_top + r.band_rows && r.band_top < top + rows;
}

// Each array once; a failure leaves the entry without recording (the frame falls back).
bool allocate(DrawRecording& r) {
    // An array that exists is kept, so calling this at each begin costs little. After a failure
    // the arrays already made stay in the record, and the next begin tries only for the missing
    // ones.
    const auto make = [](auto*& p, size_t count) {
        if (!p) p = static_cast<std::remove_reference_t<decltype(*p)>*>(calloc(count, sizeof(*p)));
        return p != nullptr;
    };
    return make(r.vertices, size_t(RECORD_VERTICES) * RECORD_VERTEX_FLOATS) && make(r.faces, RECORD_FACES) &&
           make(r.previous_faces, RECORD_FACES) && make(r.solve_work[0], size_t(RECORD_FACES) * RECORD_SOLVE_ENTRY) &&
           make(r.solve_work[1], size_t(RECORD_FACES) * RECORD_SOLVE_ENTRY) && make(r.index, RECORD_FACES) &&
           make(r.draws, RECORD_DRAWS) && make(r.correspondence, RECORD_FACES);
}

void release(DrawRecording& r, bool release_gl) {
    // Must come before the reset at the end, which wipes the texture names. Arrays never made are
    // null, which free() accepts.
    interp_record_snapshots_release(&r, release_gl);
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
    // 0x7C1F has red 31, green 0, blue 31 and bit 15 clear, giving 1, 0, 1 with alpha 0.
    out[0] = float(word & 31) / 31.0f;
    out[1] = float((word >> 5) & 31) / 31.0f;
    out[2] = float((word >> 10) & 31) / 31.0f;
    out[3] = (word & 0x8000) ? 1.0f : 0.0f;
}

// `index` counts 4-byte words. The copy avoids reading an int through a byte pointer that may not
// be aligned for it.
int32_t word(const uint8_t* block, int index) {
    int32_t v;
    memcpy(&v, block + 4 * index, sizeof v);
    return v;
}

// The renderer's projection as the frame begins: distance, second value, their ratio
// over the centre x, centre y.
void begin_projection(DrawRecording& r) {
    float camera[3];
    gl_prim_meta_camera(camera);
    const double centre_x = gl_prim_meta_view().centre_x;
    r.projection[0] = camera[1];
    r.projection[1] = camera[2];
    // A centre of zero or less would make the ratio meaningless or divide by zero, so 1 stands in
    // for it.
    r.projection[2] = centre_x > 0.0 ? float(camera[2] / centre_x) : 1.0f;
    r.projection[3] = camera[0] + 120.0f;
}

}  // namespace

bool interp_records_wanted(void) {
    const InterpState& s = interp_state;
    return s.enabled && s.mode == 2 && !s.suspended && gl.geometry_correction && gl_settings.ws_ablate == 0;
}

DrawRecording* interp_record_begin(uint32_t target, int band_top, int band_rows, uint16_t clear_word,
                                   const uint8_t* camera) {
    DrawRecording* chosen = nullptr;
    // An entry that last held this target and band start is preferred, even while active: its
    // arrays and snapshot textures are reused and its old frame is replaced. Entries with in_use
    // set are never taken.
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
    // The clear wipes what other recordings of this target drew in these rows, so they stop being
    // valid even if this begin then fails.
    for (DrawRecording& r : interp_records.entries)
        if (&r != chosen && !r.in_use && r.active && r.target == target && overlaps(r, band_top, band_rows))
            r.active = 0;
    DrawRecording& r = *chosen;
    r.target = target;
    // Stays 0 until recording is wanted and all arrays exist, so a failed begin leaves nothing for
    // interp_record_find() to return.
    r.active = 0;
    if (!interp_records_wanted() || !allocate(r)) return nullptr;
    r.active = 1;
    r.abandon_reason = 0;
    // Only the counts are reset; the arrays keep old contents, so nothing past a count may be
    // read.
    r.vertex_count = r.face_count = r.draw_count = 0;
    if (camera) {
        memcpy(r.camera_block, camera, sizeof r.camera_block);
        memcpy(r.camera_extra, camera + sizeof r.camera_block, sizeof r.camera_extra);
    } else {
        // A zeroed block has a fifth word of 0, so the test at the end takes no snapshot at begin.
        memset(r.camera_block, 0, sizeof r.camera_block);
        memset(r.camera_extra, 0, sizeof r.camera_extra);
    }
    begin_projection(r);
    r.anchor_state = 0;
    memset(r.anchor, 0, sizeof r.anchor);
    r.mark_count = 0;
    r.animation_key = -1;
    r.has_negative_marks = 0;
    r.backdrop_set = r.world_state_set = 0;
    // Needed before the snapshot at the end of this function, which would otherwise be added to
    // the previous frame's list.
    interp_record_snapshots_restart(&r);
    r.scene_width = gl.wide_width;
    r.scale = gl.scale;
    r.band_top = band_top;
    r.band_rows = band_rows;
    clear_colour(clear_word, r.clear_colour);
    r.visual_option = gl_settings.coverage_tint ? 0.55f : 0.0f;
    // A camera block with a view (first word not negative, fifth positive) is kept with
    // the VRAM it textured from.
    r.snapshot_at_begin = word(r.camera_block, 0) >= 0 && word(r.camera_block, 4) > 0 ? interp_record_vram_snapshot(&r) : -1;
    return &r;
}

DrawRecording* interp_record_find(uint32_t target, int y, int height) {
    // The rows must lie wholly inside the band. Abandoned recordings are returned too, so the
    // caller has to check abandon_reason.
    for (DrawRecording& r : interp_records.entries)
        if (!r.in_use && r.active && r.target == target && y >= r.band_top && y + height <= r.band_top + r.band_rows)
            return &r;
    return nullptr;
}

DrawRecording* interp_record_admit(uint32_t target, int top, int rows, int vertex_count, int mode, int mask_check) {
    if (!interp_records_wanted()) return nullptr;
    DrawRecording* found = interp_record_find(target, top, rows);
    if (!found) {
        // A draw that covers a band only in part cannot be replayed from one recording, so every
        // recording it touches is abandoned.
        for (DrawRecording& r : interp_records.entries)
            if (!r.in_use && r.active && r.target == target && overlaps(r, top, rows))
                r.abandon_reason = RECORD_OUTSIDE_BAND;
        return nullptr;
    }
    DrawRecording& r = *found;
    // A reason spoils the whole recording, not just one draw, and holds until the next begin
    // clears it.
    if (r.abandon_reason) return nullptr;
    if (mask_check) {
        r.abandon_reason = RECORD_MASK_CHECKED;
        return nullptr;
    }
    // A total of exactly RECORD_VERTICES still fits, while a single draw of 8191 vertices is
    // already refused. Modes 4 and 1 are GL_TRIANGLES and GL_LINES.
    if (r.draw_count >= RECORD_DRAWS || vertex_count >= RECORD_DRAW_VERTICES ||
        r.vertex_count + vertex_count > RECORD_VERTICES || (mode != 4 && mode != 1)) {
        r.abandon_reason = RECORD_LIMIT;
        return nullptr;
    }
    return &r;
}

extern "C" void interp_frame_target_overwritten(uint32_t target) {
    // Replaces an earlier reason, and also marks inactive entries, where it has no effect because
    // begin resets it.
    for (DrawRecording& r : interp_records.entries)
        if (!r.in_use && r.target == target) r.abandon_reason = RECORD_OVERWRITTEN;
}

// The renderer copied VRAM rows or a rectangle into a wide target.
void interp_frame_capture_stale(unsigned target) { interp_frame_target_overwritten(target); }

void interp_records_drop(void) {
    // Entries in use are left alone. Arrays and textures stay allocated; only the active flags go,
    // so recording can resume without new allocations.
    for (DrawRecording& r : interp_records.entries)
        if (!r.in_use) r.active = 0;
    interp_records.newest_mesh.active = 0;
    interp_records.previous_mesh.active = 0;
    ++interp_state.generation;
}

void interp_records_free(bool release_gl) {
    // Unlike a drop, this also releases entries that are in use, so nothing may still be reading
    // them.
    for (DrawRecording& r : interp_records.entries) release(r, release_gl);
    release(interp_records.newest_mesh, release_gl);
    release(interp_records.previous_mesh, release_gl);
    interp_records.current_mesh = nullptr;
    interp_mesh_release();
    interp_records.scenes = interp_records.fallback_captures = 0;
    interp_records.matched_triangles = interp_records.world_triangles = interp_records.mesh_moving = 0;
}

// The renderer clears a band of a wide scene target: a frame's drawing begins there.
void interp_frame_note_wide_fill(unsigned target, int y, int h, uint16_t colour15, const GlSkyState*) {
    // The returned recording is not needed: later draws find it by target and rows. With no camera
    // block there is no snapshot at begin.
    interp_record_begin(target, y, h, colour15, nullptr);
}
