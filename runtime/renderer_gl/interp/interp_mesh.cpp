// Take, previous-frame snapshot, build and publish of the geometry method's meshes.
#include "renderer_gl/interp/interp_mesh.h"

#include <math.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/interp/mesh/face_grid.h"

// Turns a frame's recording into a mesh matched face by face with the previous capture's mesh. The
// take shifts the recording to the captured band, the snapshot describes the newest published
// mesh, the build fills in correspondences, previous faces and camera, and the publish rotates the
// storage. The build reads faces through the snapshot's pointer and works in the shared retained
// buffers, so builds must not overlap and the publish has to wait for the build. The retained
// camera changes only at publish or release, so a build that is never published leaves the next
// fit's start alone.
static_assert(sizeof(MeshFace) == RECORD_SOLVE_ENTRY, "the solve's departure arrays hold faces");

namespace {

// What the matching keeps between frames: the camera model the next fit starts from and
// the buffers of the seed match and the solve, which only grow.
struct Retained {
    CameraModel camera;
    FaceGrid grids[2];
    MeshSeedScratch seeds;
    MeshWorkspace workspace;
} retained;

int fallbacks_printed = 0;

const float kPi = 3.14159265f;

// Works in place, so a second call would shift twice. Each vertex holds its y in two slots, and
// the second one's index depends on whether the draw is textured; with y = 240, a vertex on row
// 250 ends at 10 in both.
void shift_y(DrawRecording& r, int y) {
    const float dy = float(y);
    for (int i = 0; i < r.draw_count; ++i) r.draws[i].band_top -= y;
    for (int i = 0; i < r.draw_count; ++i) {
        const DrawRecord& d = r.draws[i];
        const int precise_y = d.textured ? 21 : 8;
        for (int k = 0; k < d.vertex_count; ++k) {
            float* v = r.vertices + size_t(d.first_vertex + k) * RECORD_VERTEX_FLOATS;
            v[1] -= dy;
            v[precise_y] -= dy;
        }
    }
    for (int i = 0; i < r.mark_count; ++i) r.marks[i].y -= dy;
    r.world_projection[1] -= dy;
    for (int i = 0; i < r.face_count; ++i)
        for (float& fy : r.faces[i].y) fy -= dy;
}

// The whole band must lie in the recorded rows; ending exactly on their last row still counts.
bool contains(const DrawRecording& r, int y, int height) { return y >= r.band_top && y + height <= r.band_top + r.band_rows; }

// The frame's yaw as an angle of a whole turn.
float yaw_of(const DrawRecording& r) { return atan2f(r.backdrop[0], r.backdrop[1]); }

// Previous minus current yaw, or 0 when either frame lacks a usable one.
float yaw_delta(const DrawRecording& r, const MeshPrevSnapshot& s) {
    if (!r.backdrop_set || !s.has_yaw) return 0.0f;
    const float p = 2.0f * kPi, current = yaw_of(r);
    if (!isfinite(current) || !isfinite(s.yaw)) return 0.0f;
    const float e = s.yaw - current;
    // Subtracting the nearest whole turn gives the short way round: previous 3.0 and current -3.0
    // differ by 6.0, which becomes about -0.28.
    return std::clamp(e - p * floorf(e / p + 0.5f), -12.0f, 12.0f);
}

// The diagnostic line of a capture that had no usable geometry.
void report_fallback(const DrawRecording* found, int y, int height) {
    if (!interp_state.diagnostics || fallbacks_printed >= 12) return;
    ++fallbacks_printed;
    fprintf(stderr,
            "morvelant: GL geometry fallback: builder=%d active=%d reason=%d commands=%d clear=%d+%d display=%d+%d\n",
            found ? 1 : 0, found ? found->active : 0, found ? found->abandon_reason : 0, found ? found->draw_count : 0,
            found ? found->band_top : 0, found ? found->band_rows : 0, y, height);
}

// Everything of `from` but the in-use flag, which the drawing thread reads meanwhile.
void move_storage(DrawRecording& to, const DrawRecording& from) {
    // The gap left out is one int wide, so in_use has to stay an int.
    constexpr size_t at = offsetof(DrawRecording, in_use), after = at + sizeof(int);
    memcpy(reinterpret_cast<char*>(&to), reinterpret_cast<const char*>(&from), at);
    memcpy(reinterpret_cast<char*>(&to) + after, reinterpret_cast<const char*>(&from) + after,
           sizeof(DrawRecording) - after);
}

}  // namespace

DrawRecording* interp_mesh_take(uint32_t target, int y, int width, int height) {
    if (!interp_records_wanted()) return nullptr;
    DrawRecording* found = interp_record_find(target, y, height);
    if (!found) return nullptr;
    DrawRecording& r = *found;
    // Every refusal comes before the first write, so a rejected recording keeps its unshifted
    // coordinates.
    if (r.abandon_reason || width != r.scene_width || gl.scale != r.scale || r.draw_count < 1) return nullptr;
    r.height = height;
    r.origin_y = y;
    // valid_faces here and seeded_faces in the build are summed onto these fields, so they must
    // start at zero.
    r.had_previous = r.seeded_faces = r.valid_faces = r.moving_triangles = r.camera_ok = 0;
    r.camera = r.camera_inverse = CameraModel{};
    r.yaw_delta = r.vertical_delta = 0.0f;
    r.stats = MeshSolveStats{};
    shift_y(r, y);
    for (int i = 0; i < r.face_count; ++i) r.valid_faces += r.faces[i].valid ? 1 : 0;
    return &r;
}

void interp_mesh_prev_snapshot(const DrawRecording* r, int width, int height, MeshPrevSnapshot* out) {
    *out = MeshPrevSnapshot{};
    // Corners are only comparable between captures of the same size, scale, visual option and
    // projection; on a mismatch the snapshot stays zeroed, with valid at 0.
    const DrawRecording& n = interp_records.newest_mesh;
    if (!n.active || n.scene_width != width || n.height != height || n.scale != r->scale ||
        n.visual_option != r->visual_option || n.projection[0] != r->projection[0] ||
        n.projection[1] != r->projection[1])
        return;
    out->valid = 1;
    // Points into the newest mesh rather than copying its faces.
    out->faces = n.faces;
    out->face_count = n.face_count;
    out->camera = retained.camera;
    memcpy(out->camera_block, n.camera_block, sizeof out->camera_block);
    memcpy(out->anchor, n.anchor, sizeof out->anchor);
    out->anchor_one = n.anchor_state == 1;
    out->has_yaw = n.backdrop_set;
    out->yaw = n.backdrop_set ? yaw_of(n) : 0.0f;
    out->animation_key = n.animation_key;
}

void interp_mesh_build(DrawRecording* rec, const MeshPrevSnapshot* s) {
    DrawRecording& r = *rec;
    const int count = r.face_count;
    // -1 marks a face without a counterpart.
    std::fill(r.correspondence, r.correspondence + count, -1);
    if (!s->valid) {
        // With equal previous and current faces nothing moves, and moving_triangles stays 0, so
        // interp_mesh_render declines this mesh.
        memcpy(r.previous_faces, r.faces, size_t(count) * sizeof(MeshFace));
        r.camera = r.camera_inverse = CameraModel{};
        r.camera_ok = 0;
        return;
    }
    r.had_previous = 1;
    // Seeds: faces each frame's grid finds only in the other, both ways.
    mesh_seed_match(&retained.grids[0], s->faces, s->face_count, &retained.grids[1], r.faces, count, &retained.seeds,
                    r.correspondence);
    // Counted before the solve gets the same array, so the figure covers the seeds alone.
    for (int i = 0; i < count; ++i) r.seeded_faces += r.correspondence[i] >= 0 ? 1 : 0;
    r.camera = s->camera;
    int32_t hint[3];
    bool hinted = s->anchor_one && r.anchor_state == 1;
    for (int k = 0; k < 3 && hinted; ++k) {
        // The words are read as signed and subtracted in 64 bits, so extreme values cannot
        // overflow: 0xFFFFFFFF against 1 gives -2. One axis beyond 65535 either way drops the
        // whole hint.
        const int64_t d = int64_t(int32_t(r.anchor[k])) - int64_t(int32_t(s->anchor[k]));
        hinted = d >= -65535 && d <= 65535;
        hint[k] = int32_t(d);
    }
    // The two work buffers end up holding where departing faces start and where they go, and index
    // flags them by previous face; interp_mesh_departed reads all three when drawing.
    r.moving_triangles = mesh_solve_motion(s->faces, s->face_count, r.faces, count, r.correspondence, r.previous_faces,
                                           &r.stats, reinterpret_cast<MeshFace*>(r.solve_work[0]),
                                           reinterpret_cast<MeshFace*>(r.solve_work[1]), r.index, &r.camera,
                                           &retained.workspace, hinted ? hint : nullptr);
    // A still mesh whose water or texture animation stepped on still moves.
    const int64_t step = r.animation_key - s->animation_key;
    // Keys below 0 mean no animation, and a step above 8 is taken as a jump, the same limit
    // interp_water_tick applies.
    if (r.moving_triangles == 0 && r.valid_faces > 0 && r.seeded_faces > 0 && r.animation_key >= 0 &&
        s->animation_key >= 0 && step >= 1 && step <= 8)
        r.moving_triangles = 1;
    // With fewer than 24 inliers the inversion is not even tried.
    r.camera_ok = r.camera.inliers > 23 && camera_invert(&r.camera, &r.camera_inverse);
    r.yaw_delta = yaw_delta(r, *s);
    r.vertical_delta = 0.0f;
}

void interp_mesh_build_inline(uint32_t target, int y, int width, int height) {
    DrawRecording* r = interp_mesh_take(target, y, width, height);
    // Stored even when null, which is how the publish learns that this frame falls back.
    interp_records.current_mesh = r;
    if (!r) return;
    MeshPrevSnapshot snapshot;
    interp_mesh_prev_snapshot(r, width, height, &snapshot);
    interp_mesh_build(r, &snapshot);
}

void interp_mesh_publish(uint32_t target, int y, int height) {
    InterpRecords& m = interp_records;
    DrawRecording* current = m.current_mesh;
    m.current_mesh = nullptr;
    if (current && current->active) {
        if (current->had_previous) {
            retained.camera = current->camera;
        } else {
            // A capture without a predecessor fitted no camera, so only the counts are cleared and
            // the older model's other values remain.
            retained.camera.samples = retained.camera.inliers = 0;
        }
        // The storage rotates: the entry records into what was the mesh before last.
        DrawRecording freed = m.previous_mesh;
        // Runs oldest first: the mesh before last is already saved in freed, then each newer one
        // moves down a place.
        m.previous_mesh = m.newest_mesh;
        m.newest_mesh = *current;
        m.newest_mesh.in_use = 0;
        freed.active = freed.abandon_reason = 0;
        freed.target = current->target;
        freed.band_top = current->band_top;
        // With zero rows, contains() rejects this entry for any positive height until rows are
        // recorded again.
        freed.band_rows = 0;
        move_storage(*current, freed);
        ++m.scenes;
        m.matched_triangles = m.newest_mesh.seeded_faces;
        m.world_triangles = m.newest_mesh.valid_faces;
        m.mesh_moving = m.newest_mesh.moving_triangles > 0;
        return;
    }
    // Only the drawing thread comes here without a recording, so only it looks for one.
    if (!current)
        for (DrawRecording& r : m.entries)
            if (!r.in_use && r.target == target && contains(r, y, height)) {
                current = &r;
                break;
            }
    // Has to come before active is cleared below, since the line prints it.
    report_fallback(current, y, height);
    // Dropping both meshes leaves the next capture without a predecessor, so in-betweens resume
    // only with the second good capture after a fallback.
    m.newest_mesh.active = m.previous_mesh.active = 0;
    if (current) current->active = 0;
    ++m.fallback_captures;
    m.matched_triangles = m.world_triangles = m.mesh_moving = 0;
}

void interp_mesh_release(void) {
    mesh_grid_free(&retained.grids[0]);
    mesh_grid_free(&retained.grids[1]);
    mesh_seed_scratch_free(&retained.seeds);
    mesh_workspace_free(&retained.workspace);
    // Resetting after the frees leaves no stale buffer pointers and also forgets the camera.
    retained = Retained{};
    fallbacks_printed = 0;
}
