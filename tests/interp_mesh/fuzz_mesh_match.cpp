// Fuzz entry of the geometry library's matching: two meshes of up to 512 faces decoded from
// the input (NaN, infinities and huge values among their numbers), through the seed match,
// face matching, the camera fit, its depth scale and inverse, sprite matching and the
// camera-guided lookups. The property: every index names a face and every kind is 0 to 4.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_mesh_decode.h"
#include "renderer_gl/interp/mesh/camera.h"
#include "renderer_gl/interp/mesh/cell_index.h"
#include "renderer_gl/interp/mesh/face_grid.h"
#include "renderer_gl/interp/mesh/face_match.h"
#include "renderer_gl/interp/mesh/sprite_match.h"

namespace {

using mesh_fuzz::Reader;

// Both ends are included. With an empty previous mesh the callers pass -1 as the high end too, so
// that only -1, no match, is accepted.
bool in_range(const std::vector<int32_t>& v, int32_t low, int32_t high) {
    for (int32_t i : v)
        if (i < low || i > high) return false;
    return true;
}

}  // namespace

bool fuzz_mesh_match(const uint8_t* data, size_t size) {
    Reader r{data, size};
    // The remainder by 513 gives counts from 0 to 512, so empty meshes come up as well. A reader
    // that has run out gives zeros, which makes very short inputs valid.
    const int32_t prev_count = ((r.byte() << 8) | r.byte()) % 513;
    const int32_t cur_count = ((r.byte() << 8) | r.byte()) % 513;
    // Byte 128 gives a pan of 0 and byte 140 a pan of 3 pixels, while the last five byte values
    // give NaN, infinities or huge pans.
    const float pan = mesh_fuzz::number(r.byte(), 0.25f, -32);
    const int32_t shift[3] = {int8_t(r.byte()), int8_t(r.byte()), int8_t(r.byte())};
    const uint8_t mode = r.byte();
    const mesh_fuzz::Meshes meshes = mesh_fuzz::decode_meshes(&r, prev_count, cur_count, pan, shift);
    const std::vector<MeshFace>& prev = meshes.prev;
    const std::vector<MeshFace>& cur = meshes.cur;
    // Failed checks gather here instead of returning at once, so that the frees at the end are
    // reached on every path.
    bool holds = true;
    FaceGrid prev_grid{}, cur_grid{};
    MeshSeedScratch scratch{};
    MeshTableStorage storage{};
    std::vector<int32_t> seed(cur.size(), -1), match(cur.size(), -1), kind(cur.size(), 0);
    // Without current faces the matching is skipped and its vectors stay empty, but the camera fit
    // below is still called with a count of 0.
    if (cur_count) {
        mesh_seed_match(&prev_grid, prev.data(), prev_count, &cur_grid, cur.data(), cur_count, &scratch, seed.data());
        holds = holds && in_range(seed, -1, prev_count - 1);
        // The decoder takes shift away from the model positions of copied faces, so shift is the
        // true translation between the meshes. Mode bits 1 and 2 choose whether x and z start at
        // it; y starts at 0. With shift 5, -3, 7 and mode 3 the start is 5, 0, 7, right on two
        // axes only.
        int32_t translation[3] = {mode & 1 ? shift[0] : 0, 0, mode & 2 ? shift[2] : 0};
        const int32_t result = mesh_match_faces(prev.data(), prev_count, cur.data(), cur_count, seed.data(),
                                                match.data(), kind.data(), translation, mode & 4 ? shift : nullptr,
                                                &storage);
        holds = holds && result >= 0 && result <= cur_count && in_range(match, -1, prev_count - 1) &&
                in_range(kind, 0, 4);
    }
    CameraModel previous{}, camera{};
    previous.params[0] = 320, previous.params[2] = 160 + pan, previous.params[5] = 240, previous.params[6] = 120;
    previous.inliers = mode & 8 ? 1 : 0;
    previous.scale = 1;
    if (camera_fit_from_matches(prev.data(), prev_count, cur.data(), cur_count, match.data(), kind.data(),
                                &previous, &camera)) {
        // A fit that reports success must rest on at least 24 corners, as many as eight whole
        // faces have.
        holds = holds && camera.inliers > 23 && camera.inliers <= camera.samples;
        const double scale = camera_depth_scale(camera.params, prev.data(), prev_count, cur.data(), cur_count,
                                                match.data(), kind.data());
        if (scale > 0) camera.scale = scale;
        CameraModel inverse{};
        const bool inverted = camera_invert(&camera, &inverse);
        std::vector<int32_t> owner(prev.size(), -1);
        for (int32_t k = 0; k < cur_count; ++k)
            if (match[size_t(k)] >= 0) owner[size_t(match[size_t(k)])] = k;
        // The sprite step gets a copy to write to, since cur must stay as decoded for the lookups
        // that follow.
        std::vector<MeshFace> out = cur;
        mesh_match_sprites(prev.data(), prev_count, cur.data(), cur_count, &camera, match.data(), kind.data(),
                           owner.data(), out.data());
        // The sprite step is handed match, kind and owner to change, so all three are checked
        // again, owner against the current mesh.
        holds = holds && in_range(match, -1, prev_count - 1) && in_range(kind, 0, 4) &&
                in_range(owner, -1, cur_count - 1);
        // An index belongs to one mesh and is kept from one lookup to the next, so the forward and
        // the inverse lookups each need their own.
        FaceCellIndex prev_index{}, cur_index{};
        for (int32_t k = 0; k < cur_count && k < 64; ++k) {
            const int32_t p = mesh_cell_index_find(&prev_index, prev.data(), prev_count, &camera, &cur[size_t(k)]);
            // The index may only save time: it must name the very face that a scan of the whole
            // mesh names, also where keys repeat. The limit of 64 lookups keeps these scans to
            // 32768 faces at most.
            holds = holds && p >= -1 && p < prev_count &&
                    p == mesh_find_face_linear(&camera, prev.data(), prev_count, &cur[size_t(k)]);
            // The way back need not end at face k, because several current faces can be copies of
            // one previous face. Only the upper bound is checked.
            if (inverted && p >= 0)
                holds = holds && mesh_cell_index_find(&cur_index, cur.data(), cur_count, &inverse,
                                                      &prev[size_t(p)]) < cur_count;
            double x, y, w;
            camera_project_vertex(&camera, out[size_t(k)].x[0], out[size_t(k)].y[0], out[size_t(k)].depth[0], &x, &y,
                                  &w);
        }
        mesh_cell_index_free(&prev_index);
        mesh_cell_index_free(&cur_index);
    }
    for (int32_t k = 0; k < cur_count && k < 64; ++k) {
        MeshRect rect;
        mesh_quad_rect(cur.data(), cur_count, k, &rect);
        // Guards the remainder below against division by zero.
        if (!prev_count) continue;
        MeshFace between;
        // A shorter previous mesh is gone through again: with 3 previous faces, k = 5 takes face 2
        // at fraction 5/64. The fraction runs from 0 to 63/64 and never reaches 1.
        mesh_face_lerp(&prev[size_t(k % prev_count)], &cur[size_t(k)], float(k) / 64, &between);
        mesh_face_winding_ok(&cur[size_t(k)], &between);
    }
    mesh_grid_free(&prev_grid);
    mesh_grid_free(&cur_grid);
    mesh_seed_scratch_free(&scratch);
    mesh_table_storage_free(&storage);
    return holds;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
// A broken property is a finding as much as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_mesh_match(data, size)) __builtin_trap();
    return 0;
}
#endif
